// Without any runtime folder: a service account without XDG_RUNTIME_DIR, whose home is no folder,
// and whose /tmp/velka-<uid> another user holds. Copies of the message layer in one process never
// hand out the same handle and still reach each other's windows; a payment through the real
// library and the simulated agent reaches the host's window and ends; a payment whose
// notifications cannot be delivered ends too, and the log stays small.
//
// The program sets this up for itself before any test runs (see main): in a mount namespace of its
// own, /tmp/velka-<uid> is covered by a folder of another user for this process and the agents it
// starts, and nothing outside changes.
#include <dlfcn.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/msg/message_layer.h"
#include "platform/msg/runtime_folder.h"
#include "tests/integration/msg_helpers/peer_process.h"
#include "tests/support/shop.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace mi = platform::msg_internal;
using ::testing::HasSubstr;

// What the host's copy of the layer (this program's) and the library's copies see of each other.
struct Copy {
  void* lib = nullptr;
  HWND (*create)(const char*) = nullptr;
  LRESULT (*send)(HWND, const char*) = nullptr;
  void (*last_text)(char*, int) = nullptr;

  // Loads the test's second copy of the layer from its own file name (one copy per file).
  bool Load(const std::string& path) {
    lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return false;
    create = reinterpret_cast<HWND (*)(const char*)>(dlsym(lib, "SecondCopyCreate"));
    send = reinterpret_cast<LRESULT (*)(HWND, const char*)>(dlsym(lib, "SecondCopySend"));
    last_text = reinterpret_cast<void (*)(char*, int)>(dlsym(lib, "SecondCopyLastText"));
    return create != nullptr && send != nullptr && last_text != nullptr;
  }
  std::string LastText() const {
    char buf[256];
    last_text(buf, sizeof buf);
    return buf;
  }
};

LRESULT TakeCopyData(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COPYDATA) return 99;
  return platform::DefWindowProc(hwnd, msg, wparam, lparam);
}

// The second copy's module under a name of its own, so dlopen gives one more copy.
std::string CopyOfModule(const velka_test::TempDir& dir, const std::string& name) {
  const std::string path = dir / name;
  fs::copy_file(MSG_SECOND_COPY_PATH, path, fs::copy_options::overwrite_existing);
  return path;
}

TEST(MsgNoFolder, CopiesInOneProcessNeverShareAHandleAndReachEachOther) {
  ASSERT_TRUE(platform::RegisterWindowClass("NoFolderHost", TakeCopyData));
  velka_test::TempDir dir;
  Copy library, another;
  ASSERT_TRUE(library.Load(CopyOfModule(dir, "library_copy.so"))) << dlerror();
  ASSERT_TRUE(another.Load(CopyOfModule(dir, "another_copy.so"))) << dlerror();

  // Windows made in turn by three copies: the first window of each copy once got the same number.
  std::vector<HWND> host_windows, library_windows, other_windows;
  for (int i = 0; i < 4; ++i) {
    host_windows.push_back(platform::CreateWindow("NoFolderHost"));
    library_windows.push_back(library.create("NoFolderSession"));
    other_windows.push_back(another.create("NoFolderOther"));
  }
  std::set<HWND> all;
  for (const auto* list : {&host_windows, &library_windows, &other_windows}) {
    for (HWND hwnd : *list) {
      EXPECT_NE(hwnd, 0u);
      EXPECT_EQ(platform::WindowProcessId(hwnd), getpid());
      all.insert(hwnd);
    }
  }
  EXPECT_EQ(all.size(), 12u) << "a handle was handed out twice";
  std::set<int> copies = {mi::HandleCopy(host_windows[0]), mi::HandleCopy(library_windows[0]),
                          mi::HandleCopy(other_windows[0])};
  EXPECT_EQ(copies.size(), 3u);
  EXPECT_EQ(platform::RuntimeFolder(), "") << "the test environment left a runtime folder";
  EXPECT_FALSE(platform::CrossProcessAvailable());
  EXPECT_THAT(platform::RuntimeFolderNote(), HasSubstr("no runtime folder"));

  // The library's copy reaches the host's window (the job worker's delivery) and the host's copy
  // reaches the library's window, each on its handle, with no folder between them.
  EXPECT_EQ(library.send(host_windows[0], "event"), 99);
  char text[] = "to the session";
  COPYDATASTRUCT cds{35001, sizeof text, text};
  EXPECT_EQ(
      platform::SendMessage(library_windows[1], WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)),
      1000 + static_cast<LRESULT>(sizeof text));
  EXPECT_EQ(library.LastText(), "to the session");
  EXPECT_EQ(another.LastText(), "") << "delivered to the window named, in no other copy";

  // A copy that goes frees its number; one that comes later takes a number nobody living holds.
  ASSERT_EQ(dlclose(another.lib), 0);
  EXPECT_EQ(library.send(other_windows[0], "nobody"), 0) << "a window of an unloaded copy";
  Copy late;
  ASSERT_TRUE(late.Load(CopyOfModule(dir, "late_copy.so"))) << dlerror();
  const HWND late_window = late.create("NoFolderLate");
  ASSERT_NE(late_window, 0u);
  EXPECT_NE(mi::HandleCopy(late_window), mi::HandleCopy(host_windows[0]));
  EXPECT_NE(mi::HandleCopy(late_window), mi::HandleCopy(library_windows[0]));
  EXPECT_EQ(late.send(host_windows[3], "late"), 99);
  dlclose(late.lib);
  dlclose(library.lib);
  for (HWND hwnd : host_windows) platform::DestroyWindow(hwnd);
}

// A card payment whose agent sends two events before its end.
Json::Value PaymentScenario() {
  return velka_test::ParseJson(R"({
    "status": "Ready",
    "runs": [{
      "events": [
        {"ResEvent": "CardDetect", "ResEventData": "CARD"},
        {"ResEvent": "Select", "ResEventData": "1"},
        {"ResEvent": "End", "ResEventData": ""}
      ],
      "result": {"ResCd": "0", "ResMsg": "OK", "ApprovalNo": "12345678",
                 "ApprovalDatetime": "20261216093000", "ApprovalAmount": "5000"}
    }]
  })");
}

void StartPayment(const velka_test::Shop& shop, HWND host) {
  shop.Bind<void (*)()>("NfcInit")();
  shop.Set("SetTotalAmount", "5,000");
  shop.Set("SetMethodType", "PAY");
  shop.Set("SetASyncEndEventID", "5000");
  shop.Set("SetErrEndPopYN", "N");
  shop.Bind<void (*)(uint64_t)>("NfcASyncRun")(host);
}

// The bound a payment has here: the library waits up to 10 s for the window of an agent it started,
// which it cannot see without a folder, then the payment itself.
constexpr int kPaymentBoundMs = 60000;
// A run writes some tens of kilobytes; a loop wrote a gigabyte in a minute.
constexpr std::size_t kLogBound = 1024 * 1024;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The job worker's deliveries: "Send CopyData Event [dwData][event][data] !!".
int Deliveries(const std::string& log) {
  const std::regex line(R"(OnSendCopyData\] Send CopyData Event \[-?\d+\]\[)");
  return static_cast<int>(
      std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator()));
}

TEST(MsgNoFolder, APaymentReachesTheHostWindowAndEnds) {
  velka_test::Shop shop(PaymentScenario());
  ASSERT_TRUE(shop.loaded());
  const auto start = std::chrono::steady_clock::now();
  StartPayment(shop, shop.host_window());
  ASSERT_TRUE(shop.WaitForEnd(5000, kPaymentBoundMs)) << shop.Log().substr(0, 20000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kPaymentBoundMs));
  EXPECT_STREQ(shop.Get("GetResCd"), "0");

  std::vector<uintptr_t> events;
  for (const velka_test::Notification& n : shop.notifications()) events.push_back(n.dwData);
  EXPECT_EQ(events, (std::vector<uintptr_t>{5001, 5002, 5000}));
  // Nothing more arrives afterwards: the session sent nothing to itself.
  velka_test::Shop::Pump([] { return false; }, 500);
  EXPECT_EQ(shop.notifications().size(), 3u);

  const std::string log = shop.Log();
  EXPECT_LT(log.size(), kLogBound);
  EXPECT_THAT(log, HasSubstr("no runtime folder, windows are reached only inside the process"));
  EXPECT_EQ(Deliveries(log), 3) << "one delivery per event";
  EXPECT_EQ(Count(log, "] not taken by hwnd["), 0);
}

TEST(MsgNoFolder, APaymentWhoseNotificationsCannotBeDeliveredEndsWithItsResult) {
  velka_test::Shop shop(PaymentScenario());
  ASSERT_TRUE(shop.loaded());
  // The host's window is gone before the payment starts: every notification is refused.
  const HWND gone = platform::CreateWindow("TestPosHost");
  ASSERT_NE(gone, 0u);
  ASSERT_TRUE(platform::DestroyWindow(gone));
  const auto start = std::chrono::steady_clock::now();
  StartPayment(shop, gone);
  ASSERT_TRUE(velka_test::Shop::Pump(
      [&] {
        const char* code = shop.Get("GetResCd");
        return code != nullptr && code[0] != '\0';
      },
      kPaymentBoundMs))
      << shop.Log().substr(0, 20000);
  EXPECT_STREQ(shop.Get("GetResCd"), "0");
  // The end notification goes out (to nobody) after the result is in.
  velka_test::Shop::Pump([&] { return Count(shop.Log(), "Send CopyData Event [5000]") > 0; },
                         10000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kPaymentBoundMs));
  velka_test::Shop::Pump([] { return false; }, 1000);  // anything that would go on goes on now

  EXPECT_TRUE(shop.notifications().empty());
  const std::string log = shop.Log();
  EXPECT_LT(log.size(), kLogBound);
  EXPECT_EQ(Deliveries(log), 3) << "each event tried once, no loop";
  EXPECT_EQ(Count(log, "Send CopyData Event [5000]"), 1);
  EXPECT_EQ(shop.JournalOf("VelkaRun").size(), 1u);
}

// The example host program in C: its window from libVelkaMsg.so, the library loaded by file name,
// an asynchronous payment, a synchronous one and a cancel, all in one process without a folder.
TEST(MsgNoFolder, TheExampleHostOnLibVelkaMsgTakesItsPayments) {
  std::ifstream in(VELKA_OUT_DIR "/demo/demo_scenario.json");
  const std::string scenario((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  velka_test::Shop shop(velka_test::ParseJson(scenario));
  ASSERT_TRUE(shop.loaded());
  shop.Unload();  // the example loads its own
  msg_test::Peer host({shop.dir()}, POS_HOST_PATH);
  std::vector<std::string> lines;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string line = host.ReadLine(1000);
    if (!line.empty()) lines.push_back(line);
    if (line.rfind("5. unloaded the bridge", 0) == 0) break;
  }
  const int status = host.WaitExit();
  const std::string output = ::testing::PrintToString(lines);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  auto has = [&](const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(has("event 5001 (number 1)")) << output;
  EXPECT_TRUE(has("event 5000 (number 0)  cbData=4  data=\"PAY\"")) << output;
  EXPECT_TRUE(has("all runs ended with ResCd 0")) << output;
  EXPECT_FALSE(has("no end event")) << output;
  EXPECT_LT(shop.Log().size(), kLogBound);
}

}  // namespace

namespace {

// Covers /tmp/velka-<uid> with a folder of another user for this process (and what it starts), in
// a mount namespace of its own: as root a folder given to user 65534; otherwise, in a user
// namespace that maps only our own id, a folder of root, which shows as another user there.
// Returns an empty text on success, else why it failed.
std::string CoverSharedFolder(const std::string& stand_in) {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (uid == 0) {
    if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + strerror(errno);
  } else {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return std::string("unshare: ") + strerror(errno);
    velka_test::WriteFile("/proc/self/setgroups", "deny");
    velka_test::WriteFile("/proc/self/uid_map",
                          std::to_string(uid) + " " + std::to_string(uid) + " 1");
    velka_test::WriteFile("/proc/self/gid_map",
                          std::to_string(gid) + " " + std::to_string(gid) + " 1");
  }
  // Nothing done here reaches the mounts of the machine.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("private mounts: ") + strerror(errno);
  const std::string shared = "/tmp/velka-" + std::to_string(uid);
  struct stat st {};
  if (lstat(shared.c_str(), &st) != 0) {
    // The folder any program of ours makes there; it stays for them.
    if (mkdir(shared.c_str(), 0700) != 0 && errno != EEXIST)
      return "mkdir " + shared + ": " + strerror(errno);
  } else if (!S_ISDIR(st.st_mode) || st.st_uid != uid) {
    return "";  // taken already
  }
  std::string source = "/usr";
  if (uid == 0) {
    if (mkdir(stand_in.c_str(), 0755) != 0 || chown(stand_in.c_str(), 65534, 65534) != 0)
      return "stand-in " + stand_in + ": " + strerror(errno);
    source = stand_in;
  }
  if (mount(source.c_str(), shared.c_str(), nullptr, MS_BIND, nullptr) != 0)
    return "bind " + source + " on " + shared + ": " + strerror(errno);
  if (lstat(shared.c_str(), &st) != 0 || st.st_uid == uid) return shared + " is still ours";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything runs: the message layer looks for its folder at its first window.
  static velka_test::TempDir setup;
  const std::string why = CoverSharedFolder(setup / "other-users-folder");
  if (!why.empty()) {
    fprintf(stderr, "cannot take the runtime folders away from this test: %s\n", why.c_str());
    return 1;
  }
  unsetenv("XDG_RUNTIME_DIR");
  // A home that is a file: no private folder can be made under it.
  velka_test::WriteFile(setup / "home", "not a folder");
  setenv("HOME", (setup / "home").c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
