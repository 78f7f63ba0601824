// The console program under test; see pos_program.h.
#include "tests/pos/pos_program.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/thread/qrx_proc_man.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "sim/testing/sim_testing.h"

// Declared for posix_spawnp in Run, so each tool inherits the test program's current environment,
// including a DISPLAY set by EnsureDisplay.
extern char** environ;

namespace posprog {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// DISPLAY as the test program found it: a different value later means that this program started
// its own Xvfb (guitest::StartDisplay), which is then used.
const std::string g_initial_display = [] {
  const char* d = std::getenv("DISPLAY");
  return std::string(d ? d : "");
}();

// With -displayfd, Xvfb picks a free display and writes its number and a newline to the pipe once
// it accepts clients. Reading up to the newline therefore both learns the number and waits for
// readiness. If exec fails, _exit closes the child's write end; the read then sees end of file and
// the result is empty.
std::string StartXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return "";
  const std::string fd = std::to_string(fds[1]);
  const pid_t pid = fork();
  if (pid == 0) {
    // The server ends with the test program however that ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent's copy of the write end must be closed. Otherwise a child that died without
    // writing would leave the read below blocked forever instead of at end of file.
    close(fds[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (pid <= 0 || number.empty()) return "";
  // A static copy, because a lambda passed to atexit cannot capture. EnsureDisplay keeps a
  // successful result and never calls StartXvfb again, so this hook is registered once.
  static const pid_t server = pid;
  std::atexit([] {
    kill(server, SIGTERM);
    int status;
    waitpid(server, &status, 0);
  });
  return ":" + number;
}

// A line that does not parse is skipped, for example a record still being written. A missing file
// gives an empty list.
std::vector<Json::Value> ReadJsonLines(const std::string& path) {
  std::vector<Json::Value> out;
  std::ifstream in(path);
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (std::string line; std::getline(in, line);) {
    Json::Value v;
    std::string err;
    if (reader->parse(line.data(), line.data() + line.size(), &v, &err)) out.push_back(v);
  }
  return out;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// "KEY=value" lines of xdotool's --shell output.
int ShellValue(const std::string& text, const std::string& key, int fallback) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // rfind(…, 0) == 0 is a prefix test, and the '=' keeps "X" from matching "WIDTH=…". For
    // "X=120", atoi reads from after the '=' and gives 120.
    if (line.rfind(key + "=", 0) == 0) return std::atoi(line.c_str() + key.size() + 1);
  }
  return fallback;
}

// A TCP port on 127.0.0.1 free at the moment of the call.
uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  uint16_t port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  if (fd >= 0) close(fd);
  return port;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string LogStamp() {
  const std::string today = Today();
  // Cuts the century from yyyymmdd; Log and LibraryLog put the "20" back in the folder and file
  // names.
  return today.substr(2);  // yymmdd
}

}  // namespace

// A DISPLAY that is set, non-empty and different from the value at startup was set in this process
// by guitest::StartDisplay, and it is used. A DISPLAY equal to the inherited value is never used,
// so the user's display stays untouched. Instead a private Xvfb is started and cached. A failure
// is not cached, so the next call tries again.
std::string EnsureDisplay() {
  static std::string display;
  const char* now = std::getenv("DISPLAY");
  if (now != nullptr && *now != '\0' && g_initial_display != now) return now;
  if (display.empty()) {
    display = StartXvfb();
    if (display.empty()) return "";
    setenv("DISPLAY", display.c_str(), 1);
  }
  return display;
}

std::string Today() {
  const time_t t = time(nullptr);
  struct tm tm;
  localtime_r(&t, &tm);
  // The result has eight characters plus the terminator, so 16 bytes is enough.
  char buf[16];
  strftime(buf, sizeof buf, "%Y%m%d", &tm);
  return buf;
}

// The child's stdin is /dev/null and its stdout goes to the pipe; stderr is inherited. The pipe is
// O_CLOEXEC, so only the copy placed on fd 1 survives the exec. Reading stops at end of file, an
// error, or the deadline. The exit is then polled every 5 ms until the same deadline. The status
// maps as in a shell: a tool killed by signal 9 gives 137. A failed spawn or a tool that overruns
// gives -1, and *out is left as it was.
int Run(const std::vector<std::string>& argv, std::string* out, int timeout_ms) {
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, so that read() returns 0 once the child and its
  // descendants close stdout.
  close(pipefd[1]);
  if (rc != 0) {
    close(pipefd[0]);
    return -1;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string text;
  char buf[4096];
  for (;;) {
    // Recomputed on every pass, so all the waits together stay within timeout_ms.
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (left <= 0) break;
    pollfd p{pipefd[0], POLLIN, 0};
    if (poll(&p, 1, left) <= 0) break;
    const ssize_t n = read(pipefd[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(pipefd[0]);
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);  // a tool that hangs fails the step, not the test run
      waitpid(pid, &status, 0);
      return -1;
    }
    Pause(5);
  }
  if (out != nullptr) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The predicate is tested once more after the deadline, so a condition that came true during the
// last 20 ms pause still counts.
bool PosProgram::WaitFor(const std::function<bool()>& pred, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (pred()) return true;
    if (Clock::now() > deadline) return pred();
    Pause(20);
  }
}

PosProgram::PosProgram(const ShopOptions& options) : options_(options) {
  // A failed Layout leaves its reason in error_, and ok() then reports false. Start and StartCopy
  // refuse to run in that state.
  if (!Layout(options)) return;
}

// The program ends first, while the agent and servers it talks to are still up. Then the agent
// started here, then any agent the library started from the shop folder, and finally the servers.
PosProgram::~PosProgram() {
  if (program_) Stop(5000);
  program_.reset();
  agent_.reset();  // the agent started here (by pid)
  EndShopAgents();
  servers_.reset();
}

void PosProgram::EndShopAgents() {
  // dir_ is empty only when Layout stopped before making the shop folder; no agent can have
  // started from it then.
  if (dir_.empty()) return;
  // Agents the library started from this shop's folder: ours by their file, never by name alone.
  CQRXProcMan processes(dir_);
  processes.KillProcessTreeByName("Velka.exe");
  // The wait is bounded at 5 s, and its result is ignored.
  WaitFor([&] { return !processes.IsProcessAlive("Velka.exe"); }, 5000);
}

// The steps run in order, and the first failure sets error_ and stops. The display comes first,
// because the agent and the program need it. The agent starts before VELKA_ENV.ini is written,
// because TLS_PORT must name the port it listens on.
bool PosProgram::Layout(const ShopOptions& options) {
  display_ = EnsureDisplay();
  if (display_.empty()) {
    error_ = "no Xvfb display";
    return false;
  }
  shop_ = std::make_unique<sim::testing::TempDir>();
  work_ = std::make_unique<sim::testing::TempDir>();
  runtime_ = std::make_unique<sim::testing::TempDir>();
  dir_ = shop_->path();
  const std::string out = VELKA_OUT_DIR;
  const std::string certs = sim::testing::CertFolder();
  if (certs.empty()) {
    error_ = "the certificate tool failed";
    return false;
  }
  std::error_code ec;
  // `ec` keeps the first copy error; each later copy runs only while it is clear. The library is
  // copied only when options.library is set.
  fs::copy_file(out + "/VelkaPos.exe", Path("VelkaPos.exe"), ec);
  if (options.library && !ec) fs::copy_file(out + "/VelkaNfc.dll", Path("VelkaNfc.dll"), ec);
  if (!ec) fs::copy_file(out + "/Velka.exe", Path("Velka.exe"), ec);
  if (ec) {
    error_ = "cannot copy the programs from " + out + ": " + ec.message();
    return false;
  }
  // The agent package's other files; the library repairs a package that lacks them.
  WriteFile("VelkaUpdate.exe", "updater");
  WriteFile("VelkaNfcLib.dll", "library");
  fs::create_directories(Path("trust"));
  fs::copy_file(certs + "/VelkaNfc-rootca.crt", Path("trust/VelkaNfc-rootca.crt"), ec);

  // The INI files use CRLF line ends. Without servers, VELKA_SERVICE.ini holds only the bare
  // [SERVICE] header.
  std::string service = "[SERVICE]\r\n";
  if (options.servers) {
    servers_ = std::make_unique<sim::testing::ServersProcess>();
    fs::create_directories(work_->path() + "/files");
    if (!servers_->Start(work_->path(), work_->path() + "/files", options.servers_config)) {
      error_ = "servers: " + servers_->error();
      return false;
    }
    https_port_ = servers_->https_port();
    const std::string https = "https://localhost:" + std::to_string(https_port_);
    const std::string fallback = "https://localhost:" + std::to_string(servers_->fallback_port());
    const std::string http = "http://localhost:" + std::to_string(servers_->http_port());
    // The process id in the tokens keeps the addresses of test programs running side by side
    // apart.
    webhook_test_ = https + "/hooks/TEST-TOKEN-" + std::to_string(getpid());
    webhook_real_ = https + "/hooks/REAL-TOKEN-" + std::to_string(getpid());
    service += "DEPLOY_STATUS_DEV=" + https + "\r\nDEPLOY_STATUS_REAL=" + https + "\r\n";
    service += "WEBHOOK_TEST=" + webhook_test_ + "\r\nWEBHOOK_REAL=" + webhook_real_ + "\r\n";
    service += "LOG_SERVICE=" + http + "/v2/log\r\nLOG_APP_KEY=VELKAPOSTEST0001\r\n";
    service += "BOT_ICON=" + https + "/bot/icon.png\r\n";
    service += "DOWNLOAD_SERVER=" + https + "/velka/offline/pos\r\n";
    service += "FALLBACK_SERVER=" + fallback + "/stdev/Velka_EXE\r\n";
    service += "SOUND_SERVER=" + https + "/sounds\r\nHELP_PAGE=" + https + "/help/manual.html\r\n";
    service += "CS_PHONE=1588-0000\r\n";
  }
  WriteFile("VELKA_SERVICE.ini", service);

  uint16_t port = 0;
  if (options.start_agent) {
    agent_ = std::make_unique<sim::testing::AgentProcess>();
    // The agent gets the same runtime folder that ProgramEnv gives the program.
    agent_->set_env({"XDG_RUNTIME_DIR=" + runtime_->path(), "VELKA_SIM_TIME_LIMIT_S=900"});
    if (!agent_->Start(dir_, options.scenario, {}, Path("Velka.exe"))) {
      error_ = "agent: " + agent_->error();
      return false;
    }
    port = agent_->port();
  } else {
    port = FreePort();  // for the agent the library starts
  }
  // A null scenario writes no file, although ProgramEnv still names its path.
  if (!options.scenario.isNull()) {
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = true;
    WriteFile("velka_scenario.json", Json::writeString(builder, options.scenario));
  }
  agent_port_ = port;

  std::string env = "[COMMON]\r\nLOG_LEVEL=4\r\nENV_MODE=" + options.env_mode +
                    "\r\nTLS_PORT=" + std::to_string(port) + "\r\n[VELKA_POS]\r\n";
  // Keys are written in the given order. A key given twice is written twice.
  for (const auto& kv : options.velka_pos) env += kv.first + "=" + kv.second + "\r\n";
  WriteFile("VELKA_ENV.ini", env);
  if (options.shop_info) {
    // The merchant name is written in CP949, the encoding the product reads this file in.
    WriteFile("VELKA_SHOPINFO.ini",
              "[COMMON]\r\nregisternumber=1234567890\r\nvanPosTid=1000000001\r\nposTid=POS0000001"
              "\r\nmerchantName=" +
                  platform::Utf8ToCp949("벨카 테스트 상점") +
                  "\r\nmerchantKey=MK00000000000001\r\n");
  }
  if (!options.daily_run)
    WriteFile("Velka_Resource/UPDATE_DATE.ini", "[COMMON]\r\nUPDATE_DATE=" + Today() + "\r\n");
  return true;
}

// The file is truncated and rewritten whole. The throwing overload of create_directories means a
// folder that cannot be made raises filesystem_error; a failed write is silent.
void PosProgram::WriteFile(const std::string& relative, const std::string& content) const {
  const fs::path path = Path(relative);
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string PosProgram::ReadFile(const std::string& relative) const {
  return Slurp(Path(relative));
}

void PosProgram::SetIni(const std::string& relative, const std::string& section,
                        const std::string& key, const std::string& value) const {
  platform::IniWrite(Path(relative), section, key, value);
}

// Only the part up to and including the first '=' is compared. So "DISPLAY=" removes the default
// "DISPLAY=:N" and adds an empty DISPLAY.
std::vector<std::string> PosProgram::ProgramEnv(const std::vector<std::string>& env) const {
  std::vector<std::string> all = {
      "XDG_RUNTIME_DIR=" + runtime_->path(),
      "DISPLAY=" + display_,
      "GDK_BACKEND=x11",
      "NO_AT_BRIDGE=1",
      "GTK_THEME=Adwaita",
      // An agent the library starts finds its script, journal and certificates here.
      "VELKA_SIM_SCENARIO=" + Path("velka_scenario.json"),
      "VELKA_SIM_JOURNAL=" + Path("velka_agent_journal.jsonl"),
      "VELKA_SIM_CERT_DIR=" + sim::testing::CertFolder(),
      "VELKA_SIM_TIME_LIMIT_S=900",
  };
  // The test's own entries replace these defaults ("DISPLAY=" means no display).
  for (const std::string& e : env) {
    const std::string name = e.substr(0, e.find('=') + 1);
    std::erase_if(all, [&](const std::string& a) { return a.rfind(name, 0) == 0; });
    all.push_back(e);
  }
  return all;
}

// Only a program that is still running blocks this. A finished one is replaced, which is what
// makes Start after Kill or Stop work.
bool PosProgram::Start(const std::vector<std::string>& env) {
  if (!ok()) return false;
  if (program_ && program_->running()) {
    error_ = "VelkaPos.exe runs already";
    return false;
  }
  program_ = std::make_unique<sim::testing::ChildProcess>();
  if (!program_->Start({Path("VelkaPos.exe")}, dir_, ProgramEnv(env))) {
    error_ = "VelkaPos.exe did not start";
    return false;
  }
  return true;
}

// Uses the same folder and environment as Start, but `child` is not kept in program_. Kill, Stop
// and the destructor do not reach it.
bool PosProgram::StartCopy(sim::testing::ChildProcess* child, const std::vector<std::string>& env) {
  return ok() && child->Start({Path("VelkaPos.exe")}, dir_, ProgramEnv(env));
}

pid_t PosProgram::pid() const { return program_ ? program_->pid() : -1; }

bool PosProgram::running() { return program_ && program_->running(); }

int PosProgram::WaitExit(int timeout_ms) { return program_ ? program_->WaitExit(timeout_ms) : -1; }

// The default signal 9 is SIGKILL. The wait is bounded at 20 s, and a program still running then
// gives -1.
int PosProgram::Kill(int sig) {
  if (!program_) return -1;
  const pid_t p = program_->pid();
  if (p > 0) ::kill(p, sig);
  return program_->WaitExit(20000);
}

int PosProgram::Stop(int grace_ms) { return program_ ? program_->Stop(grace_ms) : -1; }

// With --all, xdotool reports only windows that match the pid, the name and visibility together.
// The ^…$ anchors make the match exact, so "PopupDialog" does not match a longer title. The output
// is one decimal id per line; a line that is not a number gives 0 and is skipped, and a failing
// xdotool gives an empty list.
std::vector<unsigned long> PosProgram::Windows(const std::string& title) {
  std::vector<unsigned long> ids;
  const pid_t p = pid();
  if (p <= 0) return ids;
  std::string out;
  Run({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(p), "--name",
       "^" + title + "$"},
      &out, 10000);
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const unsigned long id = std::strtoul(line.c_str(), nullptr, 10);
    if (id != 0) ids.push_back(id);
  }
  return ids;
}

unsigned long PosProgram::WaitWindow(const std::string& title, int timeout_ms) {
  unsigned long id = 0;
  WaitFor(
      [&] {
        const std::vector<unsigned long> ids = Windows(title);
        // Takes the last id xdotool lists. The other functions taking a title use the same choice.
        id = ids.empty() ? 0 : ids.back();
        return id != 0;
      },
      timeout_ms);
  if (id != 0) Pause(150);  // mapped; let it draw
  return id;
}

bool PosProgram::WaitWindowGone(const std::string& title, int timeout_ms) {
  return WaitFor([&] { return Windows(title).empty(); }, timeout_ms);
}

bool PosProgram::WindowRectOf(unsigned long window, Rect* rect) {
  std::string out;
  if (Run({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)}, &out) != 0)
    return false;
  rect->x = ShellValue(out, "X", 0);
  rect->y = ShellValue(out, "Y", 0);
  rect->width = ShellValue(out, "WIDTH", 0);
  rect->height = ShellValue(out, "HEIGHT", 0);
  // A missing WIDTH falls back to 0, so a malformed answer counts as failure.
  return rect->width > 0;
}

bool PosProgram::WindowRect(const std::string& title, Rect* rect) {
  const std::vector<unsigned long> ids = Windows(title);
  return !ids.empty() && WindowRectOf(ids.back(), rect);
}

bool PosProgram::MovePointer(int x, int y) {
  std::string out;
  Run({"xdotool", "getmouselocation", "--shell"}, &out);
  // --sync waits for a move, so a move to where the pointer already is would never end.
  if (ShellValue(out, "X", -1) == x && ShellValue(out, "Y", -1) == y) return true;
  const bool ok =
      Run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}) == 0;
  Pause(30);
  return ok;
}

bool PosProgram::Click(const std::string& title, int x, int y, int button) {
  Rect r;
  // Offsets are added to the window's screen origin. A window at X=100, Y=50 clicked at (20, 20)
  // receives the click at screen point (120, 70).
  if (!WindowRect(title, &r) || !MovePointer(r.x + x, r.y + y)) return false;
  return Run({"xdotool", "click", std::to_string(button)}) == 0;
}

bool PosProgram::DoubleClick(const std::string& title, int x, int y) {
  Rect r;
  if (!WindowRect(title, &r) || !MovePointer(r.x + x, r.y + y)) return false;
  return Run({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"}) == 0;
}

bool PosProgram::Drag(const std::string& title, int x, int y, int dx, int dy) {
  Rect r;
  if (!WindowRect(title, &r) || !MovePointer(r.x + x, r.y + y)) return false;
  if (Run({"xdotool", "mousedown", "1"}) != 0) return false;
  Pause(50);
  const int steps = 8;
  bool ok = true;
  for (int i = 1; i <= steps && ok; ++i) {
    // The integer division gives eight points ending exactly at the target. For dx = 100 the x
    // offsets are 12, 25, 37, 50, 62, 75, 87 and 100.
    ok = MovePointer(r.x + x + dx * i / steps, r.y + y + dy * i / steps);
    Pause(20);
  }
  // The button is released even after a failed move, so no later step starts with it held. The
  // result is false in that case.
  return Run({"xdotool", "mouseup", "1"}) == 0 && ok;
}

bool PosProgram::FocusWindow(unsigned long window) {
  // No window manager moves the focus on the test's display: the window takes it itself.
  return Run({"xdotool", "windowfocus", "--sync", std::to_string(window)}, nullptr, 5000) == 0;
}

bool PosProgram::Key(const std::string& title, const std::string& keys) {
  const std::vector<unsigned long> ids = Windows(title);
  if (ids.empty() || !FocusWindow(ids.back())) return false;
  // --clearmodifiers keeps modifiers held at the moment (Shift, Ctrl) from changing the keys sent.
  return Run({"xdotool", "key", "--clearmodifiers", keys}) == 0;
}

bool PosProgram::Type(const std::string& title, const std::string& text) {
  const std::vector<unsigned long> ids = Windows(title);
  if (ids.empty() || !FocusWindow(ids.back())) return false;
  return Run({"xdotool", "type", "--delay", "60", text}) == 0;
}

bool PosProgram::Screenshot(const std::string& title, const std::string& png_path) {
  const std::vector<unsigned long> ids = Windows(title);
  if (ids.empty()) return false;
  // ImageMagick's import writes the format the file name's extension names.
  return Run({"import", "-window", std::to_string(ids.back()), png_path}) == 0;
}

std::vector<Json::Value> PosProgram::AgentMessages() const {
  std::vector<Json::Value> out;
  for (Json::Value& v : ReadJsonLines(Path("velka_agent_journal.jsonl")))
    if (v["kind"].asString() == "message") out.push_back(v);
  return out;
}

std::vector<Json::Value> PosProgram::AgentMessagesOf(const std::string& cmd) const {
  std::vector<Json::Value> out;
  for (Json::Value& v : AgentMessages())
    if (v["cmd"].asString() == cmd) out.push_back(v);
  return out;
}

std::vector<Json::Value> PosProgram::ServerRecords() const {
  return servers_ ? servers_->Records() : std::vector<Json::Value>();
}

std::vector<Json::Value> PosProgram::WebhookPosts() const {
  std::vector<Json::Value> out;
  for (Json::Value& v : ServerRecords())
    if (v["method"].asString() == "POST" && v["path"].asString().rfind("/hooks/", 0) == 0)
      out.push_back(v);
  return out;
}

std::string PosProgram::Log() const {
  // The date is read on each call, so the file is always that of the day the call is made.
  const std::string stamp = LogStamp();
  return Slurp(Path("Log/VelKaLog/20" + stamp + "/VelkaPOS_20" + stamp + ".log"));
}

std::string PosProgram::LogUtf8() const { return platform::Cp949ToUtf8(Log()); }

std::string PosProgram::LibraryLog() const {
  const std::string stamp = LogStamp();
  return Slurp(Path("Log/VelKaLog/20" + stamp + "/POS_DLL_20" + stamp + ".log"));
}

}  // namespace posprog
