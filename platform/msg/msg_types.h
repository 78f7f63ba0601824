/* Window handles, message numbers and the WM_COPYDATA record of the message layer. Plain C, so the
   library's public header and C host programs use the same widths as the C++ code. */
#ifndef VELKA_PLATFORM_MSG_MSG_TYPES_H_
#define VELKA_PLATFORM_MSG_MSG_TYPES_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A window: the owner's process id in the high 32 bits, the copy of the message layer in bits
   24..31 and a counter in the low 24 bits, so a handle is unique across processes. 0 is no window.
 */
#ifndef VELKA_HWND_DEFINED
#define VELKA_HWND_DEFINED
typedef uint64_t HWND;
#endif

typedef uint32_t UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t UINT_PTR;

/* A window procedure; it runs on the thread that created the window. */
typedef LRESULT (*WNDPROC)(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

/* WM_COPYDATA's lParam. Across processes the receiver's lpData points to a copy of the sender's
   bytes that stays valid for the length of the call; with cbData 0 it is NULL. */
typedef struct tagCOPYDATASTRUCT {
  uintptr_t dwData;
  uint32_t cbData;
  void* lpData;
} COPYDATASTRUCT;

#define WM_CREATE 0x0001u /* lParam: the create parameter of CreateWindow */
#define WM_DESTROY 0x0002u
#define WM_CLOSE 0x0010u /* crosses processes (post or send) */
#define WM_QUIT 0x0012u
#define WM_COPYDATA 0x004Au /* crosses processes (send only); wParam: the sender's window */
#define WM_TIMER 0x0113u    /* wParam: the timer's id */
#define WM_USER 0x0400u

#ifdef __cplusplus
}
#endif

#endif /* VELKA_PLATFORM_MSG_MSG_TYPES_H_ */
