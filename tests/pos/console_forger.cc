// A program of the same user that is not the console: it sends one WM_COPYDATA to a window of the
// console's process, as any program on the desktop can, to show the console drops what it did not
// get from its own library.
//   console_forger <window handle, hex> <dwData> <text>
// Prints "RESULT <n>" with the receiver's answer and exits 0 once the message was delivered, 1 when
// it was not (no such window, no answer within the layer's bound).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/msg/message_layer.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: console_forger <hwnd hex> <dwData> <text>\n");
    return 2;
  }
  const HWND target = strtoull(argv[1], nullptr, 16);
  const std::string text = argv[3];
  COPYDATASTRUCT cds{};
  cds.dwData = strtoul(argv[2], nullptr, 10);
  cds.cbData = static_cast<uint32_t>(text.size() + 1);
  cds.lpData = const_cast<char*>(text.c_str());
  LRESULT result = 0;
  const bool delivered = platform::SendMessageTimeout(
      target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), platform::SendOptions{}, &result);
  printf("RESULT %" PRIdPTR "\n", static_cast<intptr_t>(result));
  return delivered ? 0 : 1;
}
