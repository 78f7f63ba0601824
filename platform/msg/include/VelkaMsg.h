/* VelkaMsg: windows, messages and timers for POS programs on Linux (libVelkaMsg.so, pkg-config
   velka-msg). A host program makes the window that the payment bridge VelkaNfc.dll sends its
   payment events to, and runs that window's loop.

   A window is a 64-bit handle with a class and a window procedure; it is unique across processes
   and prints with %llX. Every process of one user that owns windows announces them in the
   runtime folder ($XDG_RUNTIME_DIR/velka, else /tmp/velka-<uid>). The bridge keeps its own copy of
   this layer inside VelkaNfc.dll; the two copies in your process reach each other's windows by
   handle even without a runtime folder, so the bridge's events reach your window in any case.
   Only processes of the same user can reach a window; WM_COPYDATA (sent) and WM_CLOSE cross
   processes, nothing else does.

   Threading contract:
   - A window belongs to the thread that created it; its procedure only ever runs on that thread,
     inside that thread's GLib main context: the thread's pushed thread-default context if it has
     one, else (on the main thread) the global default context.
   - On the main thread a GLib or GTK program needs nothing more: its own main loop (gtk_main,
     g_main_loop_run, g_application_run) serves the windows. A program without a loop of its own
     runs VelkaMsgRunLoop until VelkaMsgQuit.
   - Create the window, call NfcASyncRun and run the loop on one thread. The bridge's session
     window is created by NfcASyncRun on the calling thread and served by the same context as
     the host's window, so that thread must go on running its loop until the end event. On a
     thread other than the main one, push a GMainContext as the thread-default
     (g_main_context_push_thread_default) before the first window: without it the host's copy and
     the bridge's copy would each make a private context and the bridge's one would never run.
   - VelkaMsgPostMessage and VelkaMsgSendMessage may be called from any thread; a send from
     another thread waits until the owner thread has handled the message. Every other function
     acts on the calling thread's windows and loop.

   Texts that the bridge sends (WM_COPYDATA) are CP949 bytes with a NUL at the end; cbData counts
   the NUL. The bytes stay valid only for the length of the call: copy what you keep. */
#ifndef VELKAMSG_H_
#define VELKAMSG_H_

#include <stdint.h>

#ifdef VELKAMSG_BUILDING
#define VELKAMSG_API __attribute__((visibility("default")))
#else
#define VELKAMSG_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A window handle: the owner's process id in the high 32 bits, a counter below. 0 is no window.
   The same type as VelkaNfc.h's VELKA_HWND. */
typedef uint64_t VELKA_HWND;

/* A window procedure. It runs on the thread that created the window. */
typedef intptr_t (*VELKA_WNDPROC)(VELKA_HWND hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam);

/* WM_COPYDATA's lParam. dwData: the bridge's event base plus the event number; lpData: cbData
   bytes, the text and its NUL (NULL when cbData is 0). */
typedef struct VELKA_COPYDATA {
  uintptr_t dwData;
  uint32_t cbData;
  void* lpData;
} VELKA_COPYDATA;

#define VELKA_WM_CREATE 0x0001u /* lParam: VelkaMsgCreateWindow's create_param */
#define VELKA_WM_DESTROY 0x0002u
#define VELKA_WM_CLOSE 0x0010u    /* crosses processes; the default procedure destroys the window */
#define VELKA_WM_COPYDATA 0x004Au /* lParam: const VELKA_COPYDATA*; answer 1 when handled */
#define VELKA_WM_TIMER 0x0113u    /* wParam: the timer's id */
#define VELKA_WM_USER 0x0400u     /* first number free for a program's own messages */

/* Registers (or re-registers) a window class; names compare without regard to letter case.
   1 registered, 0 for an empty name or a null procedure. */
VELKAMSG_API int VelkaMsgRegisterClass(const char* class_name, VELKA_WNDPROC proc);

/* A window of a registered class, owned by the calling thread. Its procedure first gets
   VELKA_WM_CREATE with lParam = create_param (also the window's first user data); a result of -1
   refuses the window. 0 for an unknown class or a refused window. */
VELKAMSG_API VELKA_HWND VelkaMsgCreateWindow(const char* class_name, void* create_param);

/* Destroys a window: VELKA_WM_DESTROY, then its timers and announcement go. Only on the owner
   thread; 1 done, 0 otherwise. */
VELKAMSG_API int VelkaMsgDestroyWindow(VELKA_HWND hwnd);

/* The newest window of the class (null or "" matches any), first in this process, then among
   other processes of the same user; 0 when there is none. */
VELKAMSG_API VELKA_HWND VelkaMsgFindWindow(const char* class_name);

/* 1 when the handle names a living window here or in another process. */
VELKAMSG_API int VelkaMsgIsWindow(VELKA_HWND hwnd);

/* Queues a message for the window's owner thread; any thread. To another process only
   VELKA_WM_CLOSE is carried. 1 queued, 0 otherwise. */
VELKAMSG_API int VelkaMsgPostMessage(VELKA_HWND hwnd, uint32_t msg, uintptr_t wparam,
                                     intptr_t lparam);

/* Calls the window's procedure on its owner thread and returns its result; any thread. A caller
   that waits for another thread keeps handling what is sent to its own windows. To another
   process only VELKA_WM_COPYDATA (its bytes are copied) and VELKA_WM_CLOSE are carried, and a
   peer that does not answer within 30 s gives 0. 0 also for a missing window. */
VELKAMSG_API intptr_t VelkaMsgSendMessage(VELKA_HWND hwnd, uint32_t msg, uintptr_t wparam,
                                          intptr_t lparam);

/* The default handling: VELKA_WM_CLOSE destroys the window, everything else gives 0. */
VELKAMSG_API intptr_t VelkaMsgDefWindowProc(VELKA_HWND hwnd, uint32_t msg, uintptr_t wparam,
                                            intptr_t lparam);

/* VELKA_WM_TIMER (wParam = id) every elapse_ms on the owner thread; the same id again replaces
   the timer. Returns the id, 0 for no such window of the calling process or id 0. */
VELKAMSG_API uintptr_t VelkaMsgSetTimer(VELKA_HWND hwnd, uintptr_t id, uint32_t elapse_ms);
VELKAMSG_API int VelkaMsgKillTimer(VELKA_HWND hwnd, uintptr_t id);

/* A pointer of the program's own kept with a window of this process (NULL when none). */
VELKAMSG_API void VelkaMsgSetUserData(VELKA_HWND hwnd, void* data);
VELKAMSG_API void* VelkaMsgGetUserData(VELKA_HWND hwnd);

/* Runs the calling thread's context, serving its windows, until VelkaMsgQuit on that thread;
   returns the code given to VelkaMsgQuit. Not needed under a GLib or GTK main loop. */
VELKAMSG_API int VelkaMsgRunLoop(void);
/* Ends the calling thread's innermost VelkaMsgRunLoop (or the next one to start) with `code`. */
VELKAMSG_API void VelkaMsgQuit(int code);

#ifdef __cplusplus
}
#endif

#endif /* VELKAMSG_H_ */
