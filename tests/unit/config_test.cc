// The settings holders of the library and of the console.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/log/simple_log.h"
#include "common/settings/nfc_config.h"
#include "common/settings/pos_config.h"
#include "platform/ini_file.h"
#include "platform/module_path.h"
#include "tests/support/cp949.h"
#include "tests/support/temp_dir.h"

using velka_test::ReadFile;
using velka_test::TempDir;
using velka_test::WriteFile;

namespace {

// The library's holder writes its report to the log; each test reads it back.
class NfcConfigTest : public ::testing::Test {
 protected:
  // The holder looks for its files in the temporary folder, and the log is started inside it so
  // each test can read back what the holder reported; the log folder is created before StartLog is
  // called.
  void SetUp() override {
    cfg_.set_base_folder(dir_.path());
    platform::MakeDirectory(dir_ / "log");
    g_Log.StartLog((dir_ / "log").c_str(), "T_");
  }
  // Stopping the process-wide log here ends each test's log before the fixture's folder goes away,
  // and lets the next test start its own.
  void TearDown() override { g_Log.Stop(); }
  std::string LogText() { return ReadFile(g_Log.CurrentFilePath()); }

  TempDir dir_;
  nfc::CConfig cfg_;
};

// With neither file present every value is a default: port 32411, mode R, level 4 and empty shop
// fields. Passing true asks for the report lines checked below, and the loaded level is also
// applied to the global log.
TEST_F(NfcConfigTest, MissingFilesGiveTheDefaults) {
  cfg_.LoadSettings(true);
  EXPECT_EQ(cfg_.tls_port(), "32411");
  EXPECT_EQ(cfg_.env_mode(), "R");
  EXPECT_EQ(cfg_.log_level(), 4);
  EXPECT_EQ(cfg_.register_number(), "");
  EXPECT_EQ(cfg_.cfg_file(), dir_ / "VELKA_SHOPINFO.ini");
  const std::string log = LogText();
  for (const char* line :
       {"[INFO ] CFG_FILE : [", "[INFO ] LOG_LEVEL : [4]", "[INFO ] TLS_PORT : [32411]",
        "[INFO ] ENV_MODE : [R]", "[INFO ] POS TID       : []", "[INFO ] Registration  : []"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  EXPECT_EQ(g_Log.level(), 4);
}

TEST_F(NfcConfigTest, ReadsBothFilesAndReportsOnlyWhenAsked) {
  // "3abc" yields level 3, because only the leading digits are read.
  WriteFile(dir_ / "VELKA_ENV.ini",
            "[COMMON]\r\nLOG_LEVEL=3abc\r\nENV_MODE=T\r\nTLS_PORT=32421\r\n");
  WriteFile(dir_ / "VELKA_SHOPINFO.ini",
            "[COMMON]\r\nregisternumber=1234567890\r\nvanPosTid=T001\r\nmerchantName=\xB0\xA1"
            "\r\nmerchantKey=MK\r\n");
  // false suppresses the report, so no TLS_PORT line reaches the log.
  cfg_.LoadSettings(false);
  EXPECT_EQ(LogText().find("TLS_PORT"), std::string::npos);
  EXPECT_EQ(cfg_.log_level(), 3) << "leading digits";
  EXPECT_EQ(cfg_.env_mode(), "T");
  EXPECT_EQ(cfg_.tls_port(), "32421");
  EXPECT_EQ(cfg_.register_number(), "1234567890");
  EXPECT_EQ(cfg_.van_pos_tid(), "T001");
  // The shop name keeps its raw CP949 bytes, with no conversion.
  EXPECT_EQ(cfg_.merchant_name(), "\xB0\xA1");
  EXPECT_EQ(cfg_.merchant_key(), "MK");
}

TEST_F(NfcConfigTest, SaveTlsPortOnlyIntoAnExistingFile) {
  cfg_.LoadSettings(false);
  // Without VELKA_ENV.ini the new port is neither taken in memory nor written, and the file is not
  // created; only a warning is logged.
  cfg_.SaveTlsPort("32421");
  EXPECT_EQ(cfg_.tls_port(), "32411") << "no settings file: nothing changes";
  EXPECT_NE(LogText().find(
                velka_test::K("[WARN ] [DLL] 환경 파일 없음 [" + (dir_ / "VELKA_ENV.ini") + "]!!")),
            std::string::npos);
  EXPECT_FALSE(platform::FileExists(dir_ / "VELKA_ENV.ini"));

  WriteFile(dir_ / "VELKA_ENV.ini", "[COMMON]\r\nENV_MODE=T\r\n");
  // Once the file exists, the port is both written and held in memory, and reloading reads it back
  // while ENV_MODE stays as written.
  cfg_.SaveTlsPort("32421");
  EXPECT_EQ(cfg_.tls_port(), "32421");
  cfg_.LoadSettings(false);
  EXPECT_EQ(cfg_.tls_port(), "32421") << "the next run reads the new port back";
  EXPECT_EQ(cfg_.env_mode(), "T");
}

TEST_F(NfcConfigTest, PackageVersionsFromTheBaseFolder) {
  // One real binary that has a version record and one fake: the first yields the project version
  // and the second an empty string.
  std::filesystem::copy_file(std::string(VELKA_OUT_DIR) + "/VelkaNfc.dll", dir_ / "VelkaNfc.dll");
  WriteFile(dir_ / "Velka.exe", "no version record");
  cfg_.ReadPackageVersions();
  EXPECT_EQ(cfg_.ver_nfc_dll(), VELKA_PROJECT_VERSION);
  EXPECT_EQ(cfg_.ver_velka(), "");
  std::string v;
  // With true a bare name is found in the base folder; with false the full path is given.
  EXPECT_TRUE(cfg_.GetFileVersionText("VelkaNfc.dll", &v, true));
  EXPECT_TRUE(cfg_.GetFileVersionText(dir_ / "VelkaNfc.dll", &v, false));
  EXPECT_FALSE(cfg_.GetFileVersionText("Velka.exe", &v, true));
}

// The two holders read the shop's registration and judge a settings file the same way; each names
// an unusable file with its own tag.
TEST_F(NfcConfigTest, BothHoldersReadTheShopFileAlike) {
  // 300 digits overflow the 256-byte buffers, so both holders keep the first 255. The padded " T9
  // " comes back trimmed as "T9".
  const std::string long_number(300, '7');
  WriteFile(dir_ / "VELKA_SHOPINFO.ini", "[COMMON]\r\nregisternumber=" + long_number +
                                             "\r\nvanPosTid= T9 \r\nmerchantName=\xB0\xA1"
                                             "\r\nmerchantKey=K2\r\n");
  // Past the size of a settings file: neither holder parses it.
  WriteFile(dir_ / "VELKA_ENV.ini",
            "[COMMON]\r\nTLS_PORT=1\r\n" + std::string(4 * 1024 * 1024, ';'));
  // The console holder is pointed at the folder through set_program_folder, but reads the same two
  // files.
  pos::CConfig console;
  console.set_program_folder(dir_.path());
  cfg_.LoadSettings(false);
  console.LoadSettings();

  const std::string cut(255, '7');  // both read into 256-byte buffers
  struct Row {
    std::string library, console;
  };
  const Row rows[] = {
      {cfg_.register_number(), console.m_strRegisterNumber},
      {cfg_.van_pos_tid(), console.m_strVanPosTid},
      {cfg_.merchant_name(), console.m_strMerchantName},
      {cfg_.merchant_key(), console.m_strMerchantKey},
      {cfg_.tls_port(), console.m_strTlsPort},
  };
  // The values are in row order. The port is the default 32411 because the oversized env file is
  // skipped whole, TLS_PORT=1 included.
  const std::string expected[] = {cut, "T9", "\xB0\xA1", "K2", "32411"};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].library, expected[i]) << i;
    EXPECT_EQ(rows[i].console, expected[i]) << i;
  }
  // Each holder names the skipped file under its own tag, and both lines land in the shared log.
  const std::string log = LogText();
  const std::string env = dir_ / "VELKA_ENV.ini";
  for (const std::string& line :
       {"[WARN ] [CConfig::LoadSettings] file too large [" + env + "] : defaults used",
        "[WARN ] [VELKA POS] file too large [" + env + "] : defaults used"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

// Console keys come from both the VELKA_POS and COMMON sections. Keys left unset give the
// defaults: FIXED_AMOUNT_USE "N", PreTradeCancel "Y" and port 32411. " N" is read trimmed.
TEST(PosConfig, ConsoleSettings) {
  TempDir dir;
  pos::CConfig cfg;
  cfg.set_program_folder(dir.path());
  WriteFile(dir / "VELKA_ENV.ini",
            "[VELKA_POS]\r\nPARTITION_YN= N\r\nFIXED_AMOUNT=5000\r\n[COMMON]\r\nKIOSK_POS=Y\r\n");
  WriteFile(dir / "VELKA_SHOPINFO.ini", "[COMMON]\r\nposTid=P1\r\nmerchantName=Shop\r\n");
  cfg.LoadSettings();
  EXPECT_EQ(cfg.m_strPartitionYN, "N");
  EXPECT_EQ(cfg.m_strFixedAmount, "5000");
  EXPECT_EQ(cfg.m_strFixedAmountUse, "N");
  EXPECT_EQ(cfg.m_strPreTradeCancelYN, "Y");
  EXPECT_EQ(cfg.m_strTlsPort, "32411");
  EXPECT_EQ(cfg.m_strKioskPos, "Y");
  EXPECT_EQ(cfg.m_strPosTid, "P1");
  EXPECT_EQ(cfg.m_strMerchantName, "Shop");
  EXPECT_EQ(cfg.GetShopInfoPath(), dir / "VELKA_SHOPINFO.ini");

  // SetFixedAmount writes straight through to the env file.
  cfg.SetFixedAmount("12000");
  EXPECT_EQ(platform::IniRead(dir / "VELKA_ENV.ini", "VELKA_POS", "FIXED_AMOUNT", ""), "12000");
  cfg.WriteEnvValue("VELKA_POS", "FIXED_AMOUNT_USE", "Y");
  // The stale member shows that the getters read the file again instead of returning the member;
  // GetFixedAmountUse also refreshes its member.
  cfg.m_strFixedAmount = "stale";
  EXPECT_EQ(cfg.GetFixedAmount(), "12000");
  EXPECT_EQ(cfg.GetFixedAmountUse(), "Y");
  EXPECT_EQ(cfg.m_strFixedAmountUse, "Y");
  // The single-key readers hold 49 characters.
  cfg.WriteEnvValue("VELKA_POS", "FIXED_AMOUNT", std::string(80, '9'));
  // An 80-character value is cut rather than refused.
  EXPECT_EQ(cfg.GetFixedAmount(), std::string(49, '9'));
}

}  // namespace
