// The other process of the message layer's cross-process tests. It owns one window of the class
// given and reports on stdout what reached it.
//   msg_peer <class> serve          answers WM_COPYDATA with dwData + cbData, quits on WM_CLOSE
//   msg_peer <class> die            dies while it handles WM_COPYDATA
//   msg_peer <class> hang           never returns from WM_COPYDATA
//   msg_peer <class> send <target> <text>
//                                   sends "<text>" + NUL with dwData 777 to the window of class
//                                   <target> and prints the result
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/msg/message_layer.h"

namespace {

const char* g_mode = "serve";

LRESULT PeerProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COPYDATA) {
    if (strcmp(g_mode, "die") == 0) _exit(3);
    if (strcmp(g_mode, "hang") == 0) {
      for (;;) pause();
    }
    auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lparam);
    printf("COPY %" PRIuPTR " %u ", cds->dwData, cds->cbData);
    const auto* bytes = static_cast<const unsigned char*>(cds->lpData);
    for (uint32_t i = 0; i < cds->cbData; ++i) printf("%02x", bytes[i]);
    printf("\n");
    fflush(stdout);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  g_mode = argv[2];
  platform::RegisterWindowClass(argv[1], PeerProc);
  HWND hwnd = platform::CreateWindow(argv[1]);
  if (hwnd == 0) return 4;
  printf("READY %016" PRIx64 "\n", hwnd);
  fflush(stdout);
  if (strcmp(g_mode, "send") == 0 && argc >= 5) {
    HWND target = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((target = platform::FindWindow(argv[3])) == 0 && std::chrono::steady_clock::now() < end) {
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
