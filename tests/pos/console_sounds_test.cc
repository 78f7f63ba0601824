// The result sounds of automatic mode: fetched over HTTPS from the simulated servers into
// pos_wav, found again under any letter case, and silent when a file is missing.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/log/simple_log.h"
#include "pos/console/sounds.h"
#include "sim/testing/sim_testing.h"
#include "tests/support/temp_dir.h"

using velka_test::ReadFile;
using velka_test::TempDir;
using velka_test::WriteFile;

namespace fs = std::filesystem;

namespace {

// Tests downloading and playing result sounds against a simulated HTTPS server process. SetUp
// starts the log in the shop folder, lays out two source WAV files in the server's file tree, and
// copies the simulator's root certificate into the shop's trust folder. StartServers must run
// before any download, because it writes VELKA_SERVICE.ini with the port the server took.
// Requested reads back the paths the server recorded, and LogText reads the current log file, so
// tests can check both what was fetched and what was logged. TearDown stops the log that SetUp
// started.
class SoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(shop_ / "log");
    g_Log.StartLog((shop_ / "log").c_str(), "T_");
    fs::create_directories(files_ / "velka/offline/pos_limited/wav");
    WriteFile(files_ / "velka/offline/pos_limited/wav/Succ.wav", "RIFF-success");
    WriteFile(files_ / "velka/offline/pos_limited/wav/fail.wav", "RIFF-failure");
    const std::string certs = sim::testing::CertFolder();
    // Without the simulator's certificate folder there is nothing to copy into the trust folder,
    // so the test stops here.
    ASSERT_FALSE(certs.empty());
    fs::create_directories(shop_ / "trust");
    fs::copy_file(certs + "/VelkaNfc-rootca.crt", shop_ / "trust/VelkaNfc-rootca.crt");
  }
  void TearDown() override { g_Log.Stop(); }

  void StartServers(const Json::Value& config) {
    ASSERT_TRUE(servers_.Start(work_.path(), files_.path(), config)) << servers_.error();
    // Written only after the start, since the port is known only then; the path points at the wav
    // folder laid out in SetUp.
    WriteFile(shop_ / "VELKA_SERVICE.ini", "[SERVICE]\r\nSOUND_SERVER=https://localhost:" +
                                               std::to_string(servers_.https_port()) +
                                               "/velka/offline/pos_limited/wav\r\n");
  }
  std::vector<std::string> Requested() {
    std::vector<std::string> paths;
    for (const Json::Value& r : servers_.Records()) paths.push_back(r["path"].asString());
    return paths;
  }
  std::string LogText() { return ReadFile(g_Log.CurrentFilePath()); }

  TempDir shop_, files_, work_;
  sim::testing::ServersProcess servers_;
};

TEST_F(SoundsTest, BothFilesAreFetchedInOrder) {
  StartServers(Json::Value());
  ASSERT_TRUE(pos::DownloadSounds(shop_.path()));
  EXPECT_EQ(ReadFile(shop_ / "pos_wav/Succ.wav"), "RIFF-success");
  EXPECT_EQ(ReadFile(shop_ / "pos_wav/fail.wav"), "RIFF-failure");
  const std::vector<std::string> expected = {"/velka/offline/pos_limited/wav/Succ.wav",
                                             "/velka/offline/pos_limited/wav/fail.wav"};
  EXPECT_EQ(Requested(), expected);
  // Present now, under another letter case too: nothing is fetched again.
  fs::rename(shop_ / "pos_wav", shop_ / "Pos_Wav");
  ASSERT_TRUE(pos::DownloadSounds(shop_.path()));
  // Still 2 records: the second call found both files through the case-insensitive lookup and made
  // no request.
  EXPECT_EQ(Requested().size(), 2u);
  EXPECT_EQ(pos::FindNoCase(shop_.path(), "POS_WAV"), shop_ / "Pos_Wav");
  EXPECT_EQ(pos::FindNoCase(shop_ / "Pos_Wav", "SUCC.WAV"), shop_ / "Pos_Wav/Succ.wav");
}

TEST_F(SoundsTest, AFailedFirstDownloadEndsTheOperation) {
  Json::Value config;
  // A 404 on the success sound, which is fetched first.
  config["faults"][0]["match"] = "Succ.wav";
  config["faults"][0]["kind"] = "404";
  StartServers(config);
  EXPECT_FALSE(pos::DownloadSounds(shop_.path()));
  EXPECT_FALSE(fs::exists(shop_ / "pos_wav/Succ.wav"));
  const std::vector<std::string> expected = {"/velka/offline/pos_limited/wav/Succ.wav"};
  EXPECT_EQ(Requested(), expected) << "the failure sound is not tried after the first failed";
  EXPECT_NE(LogText().find("[VELKA POS] Error : Succ Wave file download error"), std::string::npos);
}

// A cut answer, or one whose length was never announced, leaves no file: a sound is fetched only
// while it is missing, so a short or empty one would stay for good.
class SoundsBadAnswerTest : public SoundsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SoundsBadAnswerTest, LeavesNoFile) {
  Json::Value config;
  config["faults"][0]["match"] = "fail.wav";
  config["faults"][0]["kind"] = GetParam();
  config["faults"][0]["bytes"] = 3;
  StartServers(config);
  EXPECT_FALSE(pos::DownloadSounds(shop_.path()));
  // The success sound comes first and is kept; only the faulty fail.wav is missing.
  EXPECT_EQ(ReadFile(shop_ / "pos_wav/Succ.wav"), "RIFF-success");
  EXPECT_FALSE(fs::exists(shop_ / "pos_wav/fail.wav"));
  EXPECT_NE(LogText().find("[VELKA POS] Error : Fail Wave file download error"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Answers, SoundsBadAnswerTest,
                         ::testing::Values("cut", "no_content_length", "chunked"));

TEST_F(SoundsTest, WithoutASoundServerNothingIsFetched) {
  // StartServers is never called, so no VELKA_SERVICE.ini exists and the download fails before any
  // request.
  EXPECT_FALSE(pos::DownloadSounds(shop_.path()));
  EXPECT_FALSE(fs::exists(shop_ / "pos_wav/Succ.wav"));
  EXPECT_NE(LogText().find("SOUND_SERVER not set"), std::string::npos);
}

TEST_F(SoundsTest, AMissingFilePlaysNothingAndOnlyAutomaticModePlays) {
  // No pos_wav folder exists in this test, so each lookup fails whatever the program name.
  EXPECT_FALSE(pos::PlaySoundFile(shop_.path(), "VelkaPos", "Succ.wav"));
  EXPECT_FALSE(pos::PlaySoundFile(shop_.path(), "KIOSK", "fail.wav"));
  EXPECT_FALSE(pos::PlaySoundFile(shop_ / "nowhere", "", "fail.wav"));
  // Outside automatic mode the result sound is not even looked for.
  const std::size_t before = LogText().size();
  // With auto mode N, the call returns without writing anything to the log.
  pos::PlayResultSound(shop_.path(), "N", true);
  EXPECT_EQ(LogText().size(), before);
  // Y with false looks for fail.wav and logs that it is missing.
  pos::PlayResultSound(shop_.path(), "Y", false);
  EXPECT_NE(LogText().find("sound fail.wav not found", before), std::string::npos);
}

}  // namespace
