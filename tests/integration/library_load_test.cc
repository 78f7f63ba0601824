// The library as a host program sees it: loaded by file name from a shop folder, every export bound
// by name, the day's log written beside it, and nothing exported but the interface.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "tests/support/temp_dir.h"

using velka_test::ReadFile;
using velka_test::TempDir;
using velka_test::WriteFile;

namespace {

// Build output folder; the library copied into each shop folder and the shared object that nm
// lists both come from here.
const std::string kOut = VELKA_OUT_DIR;

// Collects the names in the export map. Only lines with leading whitespace, a name of letters
// alone and a semicolon count, so section labels and wildcard lines are skipped. A map that cannot
// be opened gives an empty set, which the count check in the first test rejects.
std::set<std::string> ExportNamesFromMap() {
  std::set<std::string> names;
  std::ifstream in(std::string(VELKA_SOURCE_DIR) + "/nfc/exports/exports.map");
  std::regex entry(R"(^\s+([A-Za-z]+);$)");
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, m, entry)) names.insert(m[1]);
  return names;
}

// Six digits, two each for year, month and day: tm_year counts from 1900, so the remainder by 100
// is the year's last two digits, and tm_mon counts from zero, hence the added one.
std::string TodayStamp() {
  time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  char buf[16];
  snprintf(buf, sizeof buf, "%02d%02d%02d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

// A shop folder with its own copy of the library, loaded like a POS program loads it.
class ShopFolder {
 public:
  // The library gets its own temporary folder, with VELKA_ENV.ini written only when text is given.
  // RTLD_NOW binds every symbol at once, so a failed load shows here as a null handle, which the
  // tests check together with dlerror.
  explicit ShopFolder(const std::string& env) {
    std::filesystem::copy_file(kOut + "/VelkaNfc.dll", dir_ / "VelkaNfc.dll");
    if (!env.empty()) WriteFile(dir_ / "VELKA_ENV.ini", env);
    handle_ = dlopen((dir_ / "VelkaNfc.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  ~ShopFolder() { Unload(); }
  // Clearing the handle makes a second call do nothing, so the destructor that follows an explicit
  // Unload does not close the library twice.
  void Unload() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
  }
  // The caller names the exact function type; dlsym carries no type, so a wrong signature is not
  // caught here.
  template <typename Fn>
  Fn Bind(const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle_, name));
  }
  void* handle() const { return handle_; }
  // The folder and file names use the full year: a stamp YYMMDD gives
  // Log/VelKaLog/20YYMMDD/POS_DLL_20YYMMDD.log under the shop folder.
  std::string LogPath() const {
    const std::string stamp = TodayStamp();
    return dir_ / ("Log/VelKaLog/20" + stamp + "/POS_DLL_20" + stamp + ".log");
  }
  std::string Log() const { return ReadFile(LogPath()); }

 private:
  TempDir dir_;
  void* handle_ = nullptr;
};

TEST(LibraryLoad, ExportsExactlyTheInterface) {
  const std::set<std::string> want = ExportNamesFromMap();
  // The fixed count shows the whole map was read, so the comparison below is against the full
  // interface.
  ASSERT_EQ(want.size(), 113u);
  FILE* p = popen(("nm -D --defined-only " + kOut + "/libVelkaNfc.so").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> got;
  char line[512];
  // nm prints each defined dynamic symbol as address, type and name; lines without all three
  // fields are skipped.
  while (fgets(line, sizeof line, p) != nullptr) {
    char addr[64], type[8], name[400];
    if (sscanf(line, "%63s %7s %399s", addr, type, name) == 3) got.insert(name);
  }
  pclose(p);
  EXPECT_EQ(got, want);

  // The copied file, loaded by path, must then resolve every name in the map.
  ShopFolder shop("");
  ASSERT_NE(shop.handle(), nullptr) << dlerror();
  for (const std::string& name : want)
    EXPECT_NE(dlsym(shop.handle(), name.c_str()), nullptr) << name;
}

TEST(LibraryLoad, StartsLogsAndStops) {
  ShopFolder shop("[COMMON]\r\nENV_MODE=R\r\nLOG_LEVEL=4\r\n");
  ASSERT_NE(shop.handle(), nullptr) << dlerror();
  auto NfcInit = shop.Bind<void (*)()>("NfcInit");
  auto SetTotalAmount = shop.Bind<void (*)(const char*)>("SetTotalAmount");
  auto SetErrEndPopYN = shop.Bind<void (*)(const char*)>("SetErrEndPopYN");
  auto NfcRun = shop.Bind<void (*)()>("NfcRun");
  auto GetVelkaDataEx = shop.Bind<const char* (*)(const char*, const char*)>("GetVelkaDataEx");
  auto GetCouponAmt = shop.Bind<const char* (*)()>("GetCouponAmt");
  auto GetResCd = shop.Bind<const char* (*)()>("GetResCd");

  NfcInit();
  EXPECT_STREQ(GetCouponAmt(), "0");
  // The amount goes in with a thousands separator and is read back, and logged, as 12000.
  SetTotalAmount("12,000");
  SetErrEndPopYN("N");
  NfcRun();
  EXPECT_STREQ(GetVelkaDataEx("SET", "TotalAmount"), "12000");
  EXPECT_STREQ(GetResCd(), "C0004") << "a run that cannot reach the agent fails";

  std::string log = shop.Log();
  const std::regex set_line(
      R"(\[\d\d:\d\d:\d\d\.\d\d\d\]\[INFO \] DLLCALL - SetTotalAmount\(12000\)\r\n)");
  EXPECT_TRUE(std::regex_search(log, set_line)) << log;
  for (const char* line :
       {"[DEBUG] ==========CSimpleLog START !!===========",
        "[INFO ] ==========NFCDLL START !!===========", "[INFO ] LOG_LEVEL : [4]",
        "[INFO ] ENV_MODE : [R]", "[INFO ] DLL Version : [" VELKA_PROJECT_VERSION "]"})
    EXPECT_NE(log.find(line), std::string::npos) << line;

  // The stop lines are written while the library unloads, so the log is read again afterwards. The
  // library's stop must come first, and the log's own stop line must end the file.
  shop.Unload();
  log = shop.Log();
  const std::size_t stop = log.find("[TRACE] ==========NFCDLL STOP Start !!===========");
  ASSERT_NE(stop, std::string::npos);
  EXPECT_LT(stop, log.find("[DEBUG] ==========NFCDLL STOP !!      ==========="));
  EXPECT_EQ(log.rfind("==========CSimpleLog STOP !!===========\r\n"),
            log.size() - strlen("==========CSimpleLog STOP !!===========\r\n"));
}

// The day's log lives under the library's own folder; with no log folder possible (the folder is
// a file) the library still loads and answers.
TEST(LibraryLoad, WorksWithoutALog) {
  TempDir dir;
  std::filesystem::copy_file(kOut + "/VelkaNfc.dll", dir / "VelkaNfc.dll");
  // A regular file named Log takes the place where the log folder would be made.
  WriteFile(dir / "Log", "a file where the log folder should be");
  void* h = dlopen((dir / "VelkaNfc.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  auto GetPointAmt = reinterpret_cast<const char* (*)()>(dlsym(h, "GetPointAmt"));
  EXPECT_STREQ(GetPointAmt(), "0");
  dlclose(h);
}

}  // namespace
