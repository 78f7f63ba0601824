// pos_bench: figures of the running console program (not a test).
//   - idle wake-ups: context switches of every thread of VelkaPos.exe over 10 s with the icon
//     shown and nothing happening (goal: at most 1 per second);
//   - icon click -> console drawn: from the click until the console's window is on screen.
// Runs VelkaPos.exe in a shop of its own with the simulated agent and servers on a private Xvfb.
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/pos/pos_program.h"

namespace {

struct ThreadSwitches {
  std::string name;
  long long voluntary = 0, involuntary = 0;
};

// Every thread of the process: its name and context switches so far.
std::map<int, ThreadSwitches> Switches(pid_t pid) {
  std::map<int, ThreadSwitches> out;
  const std::string task = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(task.c_str());
  if (d == nullptr) return out;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(task + "/" + e->d_name + "/status");
    ThreadSwitches t;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("Name:", 0) == 0) t.name = line.substr(6);
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) t.voluntary = std::stoll(line.substr(24));
      if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        t.involuntary = std::stoll(line.substr(27));
    }
    out[std::atoi(e->d_name)] = t;
  }
  closedir(d);
  return out;
}

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main() {
  posprog::PosProgram pos;
  if (!pos.ok() || !pos.Start() || pos.WaitWindow("IconDialog") == 0) {
    std::fprintf(stderr, "pos_bench: the program did not start: %s\n", pos.error().c_str());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(3));  // start-up settles

  const int seconds = 10;
  const auto before = Switches(pos.pid());
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const auto after = Switches(pos.pid());
  long long total = 0;
  std::printf("idle wake-ups of VelkaPos.exe with the icon shown, over %d s:\n", seconds);
  for (const auto& [tid, t] : after) {
    const auto it = before.find(tid);
    const long long v0 = it == before.end() ? 0 : it->second.voluntary;
    const long long i0 = it == before.end() ? 0 : it->second.involuntary;
    const long long n = (t.voluntary - v0) + (t.involuntary - i0);
    total += n;
    std::printf("  thread %-7d %-16s %lld\n", tid, t.name.c_str(), n);
  }
  std::printf("  total %lld (%.2f per second, %zu threads)\n", total,
              static_cast<double>(total) / seconds, after.size());

  std::vector<double> opens;
  for (int i = 0; i < 5; ++i) {
    posprog::Rect icon;
    if (!pos.WindowRect("IconDialog", &icon)) break;
    pos.MovePointer(icon.x + 20, icon.y + 20);
    const auto t0 = std::chrono::steady_clock::now();
    posprog::Run({"xdotool", "click", "1"});
    if (pos.WaitWindow("StartDialog", 20000) == 0) break;
    // WaitWindow lets the window draw for a moment after it is found; that is not counted.
    opens.push_back(Ms(std::chrono::steady_clock::now() - t0) - 150);
    pos.Key("StartDialog", "Escape");
    pos.WaitWindowGone("StartDialog");
    pos.WaitWindow("IconDialog");
  }
  std::sort(opens.begin(), opens.end());
  if (!opens.empty()) {
    std::printf(
        "icon click -> console on screen (%zu runs): min %.0f ms, median %.0f ms, "
        "max %.0f ms\n",
        opens.size(), opens.front(), opens[opens.size() / 2], opens.back());
  }
  // Where the time of the last opening went, from the console's log.
  const std::string log = pos.LogUtf8();
  const std::size_t from = log.rfind("[ 메인 아이콘 종료 ! ]");
  if (from != std::string::npos) {
    const std::size_t line = log.rfind('\n', from);
    std::printf("the last opening in the console's log:\n%s\n",
                log.substr(line == std::string::npos ? 0 : line + 1, 1500).c_str());
  }
  // The library's part: its unload (end report, threads) on the last opening.
  const std::string lib = pos.LibraryLog();
  const std::size_t start = lib.rfind("[CNFCDLLApp::ExitInstance] Start !!");
  const std::size_t stop =
      lib.find("==========NFCDLL STOP !!", start == std::string::npos ? 0 : start);
  auto line_of = [&](std::size_t at) {
    const std::size_t b = lib.rfind('\n', at);
    const std::size_t e = lib.find('\n', at);
    return lib.substr(b == std::string::npos ? 0 : b + 1, e == std::string::npos ? e : e - b - 1);
  };
  if (start != std::string::npos && stop != std::string::npos) {
    std::printf("the library's last unload:\n%s\n%s\n", line_of(start).c_str(),
                line_of(stop).c_str());
  }
  return 0;
}
