/* A host program in plain C on the message layer's C face: one window, its loop, and the answers
   a POS program gives. Prints "READY <handle>" once the window exists, "COPY <dwData> <text>" for
   each WM_COPYDATA (answered with 1), and ends with code 7 on WM_CLOSE. */
#include <inttypes.h>
#include <stdio.h>

#include "platform/msg/msg_c_api.h"

static LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COPYDATA) {
    const COPYDATASTRUCT* cds = (const COPYDATASTRUCT*)lparam;
    printf("COPY %" PRIuPTR " %s\n", cds->dwData, cds->cbData ? (const char*)cds->lpData : "");
    fflush(stdout);
    return 1;
  }
  if (msg == WM_CLOSE) {
    VelkaMsgDestroyWindow(hwnd);
    VelkaMsgQuit(7);
    return 0;
  }
  return VelkaMsgDefWindowProc(hwnd, msg, wparam, lparam);
}

int main(int argc, char** argv) {
  const char* class_name = argc > 1 ? argv[1] : "CPosHost";
  if (!VelkaMsgRegisterClass(class_name, HostProc)) return 2;
  HWND hwnd = VelkaMsgCreateWindow(class_name, NULL);
  if (hwnd == 0) return 3;
  printf("READY %016" PRIx64 "\n", hwnd);
  fflush(stdout);
  return VelkaMsgRunLoop();
}
