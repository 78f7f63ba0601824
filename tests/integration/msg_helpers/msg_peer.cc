// The other process of the message layer's cross-process tests. It owns one window of the class
// given and reports on stdout what reached it.
//   msg_peer [options] <class> serve   answers WM_COPYDATA with dwData + cbData, quits on WM_CLOSE
//   msg_peer [options] <class> die     dies while it handles WM_COPYDATA
//   msg_peer [options] <class> hang    never returns from WM_COPYDATA
//   msg_peer [options] <class> send <target> <text>
//                                      sends "<text>" + NUL with dwData 777 to the window of class
//                                      <target> and prints the result
// Options (before the class):
//   --limits=<pending bytes>,<connections>,<idle ms>,<frame deadline ms>
//                                      the server's limits (the layer's knob for tests)
//   --tmp-base=<folder>                the folder that stands for /tmp
//   --folder                           after READY prints "FOLDER <runtime folder>" and
//                                      "NOTE <why it is not the usual one>"
//   --quiet                            serve without printing each WM_COPYDATA
//   --find-ms=<n>                      how long send looks for its target (default 10000)
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/msg/ipc_server.h"
#include "platform/msg/message_layer.h"
#include "platform/msg/runtime_folder.h"

namespace {

const char* g_mode = "serve";
bool g_quiet = false;
int g_find_ms = 10000;

LRESULT PeerProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COPYDATA) {
    if (strcmp(g_mode, "die") == 0) _exit(3);
    if (strcmp(g_mode, "hang") == 0) {
      for (;;) pause();
    }
    auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lparam);
    if (!g_quiet) {
      printf("COPY %" PRIuPTR " %u ", cds->dwData, cds->cbData);
      const auto* bytes = static_cast<const unsigned char*>(cds->lpData);
      for (uint32_t i = 0; i < cds->cbData; ++i) printf("%02x", bytes[i]);
      printf("\n");
      fflush(stdout);
    }
    return static_cast<LRESULT>(cds->dwData + cds->cbData);
  }
  if (msg == WM_CLOSE) {
    printf("CLOSE\n");
    fflush(stdout);
    platform::PostQuitMessage(0);
    return 0;
  }
  return platform::DefWindowProc(hwnd, msg, wparam, lparam);
}

bool TakeOption(const char* arg, bool* print_folder) {
  namespace mi = platform::msg_internal;
  if (strncmp(arg, "--limits=", 9) == 0) {
    mi::ServerLimits limits;
    unsigned long long pending = 0, connections = 0;
    int idle = 0, deadline = 0;
    if (sscanf(arg + 9, "%llu,%llu,%d,%d", &pending, &connections, &idle, &deadline) != 4) {
      return false;
    }
    limits.max_pending_bytes = pending;
    limits.max_connections = connections;
    limits.idle_ms = idle;
    limits.frame_deadline_ms = deadline;
    mi::SetServerLimitsForTests(limits);
    return true;
  }
  if (strncmp(arg, "--tmp-base=", 11) == 0) {
    mi::SetTempBaseForTests(arg + 11);
    return true;
  }
  if (strcmp(arg, "--folder") == 0) {
    *print_folder = true;
    return true;
  }
  if (strcmp(arg, "--quiet") == 0) {
    g_quiet = true;
    return true;
  }
  if (strncmp(arg, "--find-ms=", 10) == 0) {
    g_find_ms = atoi(arg + 10);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  bool print_folder = false;
  int first = 1;
  while (first < argc && strncmp(argv[first], "--", 2) == 0) {
    if (!TakeOption(argv[first], &print_folder)) return 2;
    ++first;
  }
  argc -= first - 1;
  argv += first - 1;
  if (argc < 3) return 2;
  g_mode = argv[2];
  platform::RegisterWindowClass(argv[1], PeerProc);
  HWND hwnd = platform::CreateWindow(argv[1]);
  if (hwnd == 0) return 4;
  printf("READY %016" PRIx64 "\n", hwnd);
  if (print_folder) {
    printf("FOLDER %s\nNOTE %s\n", platform::RuntimeFolder().c_str(),
           platform::RuntimeFolderNote().c_str());
  }
  fflush(stdout);
  if (strcmp(g_mode, "send") == 0 && argc >= 5) {
    HWND target = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_find_ms);
    while ((target = platform::FindWindow(argv[3])) == 0 &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::string text = argv[4];
    COPYDATASTRUCT cds{777, static_cast<uint32_t>(text.size() + 1), text.data()};
    LRESULT r = platform::SendMessage(target, WM_COPYDATA, hwnd, reinterpret_cast<LPARAM>(&cds));
    printf("RESULT %" PRIdPTR "\n", r);
    fflush(stdout);
    return 0;
  }
  return platform::RunMessageLoop();
}
