// An idle library costs nothing: loads VelkaNfc.dll like a host, waits, and counts the voluntary
// context switches of every thread the library started over 10 seconds.
// Run from the build folder: bench/idle_library_bench (--help: what it measures, how long).
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace {

// Builds a map from thread id to that thread's voluntary context switch count by reading the
// status file of each entry under /proc/self/task. The text after the 24-character prefix
// "voluntary_ctxt_switches:" is parsed with stol, which skips the leading whitespace.
std::map<int, long> VoluntarySwitches() {
  std::map<int, long> out;
  DIR* d = opendir("/proc/self/task");
  // When the folder cannot be opened, d is null and the loop never runs, so the result is an empty
  // map.
  while (dirent* e = d ? readdir(d) : nullptr) {
    // Skips the "." and ".." entries, which are not thread ids.
    if (e->d_name[0] == '.') continue;
    std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        out[std::stoi(e->d_name)] = std::stol(line.substr(24));
  }
  if (d) closedir(d);
  return out;
}

constexpr char kUsage[] =
    "usage: idle_library_bench\n"
    "\n"
    "Loads VelkaNfc.dll of this build like a host program (from a copy in a temporary folder),\n"
    "lets it settle for 1 s, then counts the voluntary context switches of every thread the\n"
    "library started over 10 s: an idle library should cost next to none.\n"
    "\n"
    "Takes about 11 s. Exit status 1 when the library cannot be loaded.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    std::fputs(kUsage, help ? stdout : stderr);
    return help ? 0 : 2;
  }
  namespace fs = std::filesystem;
  // The pid in the folder name keeps runs started at the same time from sharing a folder.
  const fs::path dir = fs::temp_directory_path() / ("velka-idle-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::copy_file(std::string(VELKA_OUT_DIR) + "/VelkaNfc.dll", dir / "VelkaNfc.dll");
  // Taken before dlopen: every thread listed here belongs to the host, not to the library.
  const auto before_load = VoluntarySwitches();
  // RTLD_NOW resolves every symbol at load, so a missing one makes dlopen fail here.
  void* lib = dlopen((dir / "VelkaNfc.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    std::printf("FAILED: the library could not be loaded: %s\n", dlerror());
    fs::remove_all(dir);
    return 1;
  }
  // The library's start-up work falls in this first second, before the counted window.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto start = VoluntarySwitches();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const auto end = VoluntarySwitches();
  long total = 0;
  int threads = 0;
  for (const auto& [tid, count] : end) {
    // On Linux the main thread's id equals the pid.
    if (before_load.count(tid) || tid == getpid()) continue;  // not the library's
    ++threads;
    total += count - start.at(tid);
    printf("library thread %d: %ld voluntary switches in 10 s\n", tid, count - start.at(tid));
  }
  // The average is over the 10 s window: 35 switches in all prints 3.5.
  printf("idle library: %d threads, %.1f voluntary switches per second in all\n", threads,
         total / 10.0);
  // The library is unloaded before its folder is deleted.
  dlclose(lib);
  fs::remove_all(dir);
  return 0;
}
