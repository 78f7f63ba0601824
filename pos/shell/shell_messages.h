// The messages the icon window sends to the hidden main window of the console program.
#ifndef VELKA_POS_SHELL_SHELL_MESSAGES_H_
#define VELKA_POS_SHELL_SHELL_MESSAGES_H_

#include "platform/msg/msg_types.h"

namespace pos {

// Posted by the icon on a click: update check, then the payment console.
inline constexpr UINT WM_SHOW_CONSOLE = 9026;  // 0x2342
// Posted by the icon on a right click or a close request: the program ends.
inline constexpr UINT WM_EXIT_PROGRAM = 9027;  // 0x2343

}  // namespace pos

#endif  // VELKA_POS_SHELL_SHELL_MESSAGES_H_
