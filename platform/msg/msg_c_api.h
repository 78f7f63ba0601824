/* The message layer for host programs written in C: register a class, make the window the library
   sends its notifications to, and run the thread's loop. A host links the static platform library
   (velka_platform) into its program; its copy of the layer reaches the library's copy through the
   runtime folder like any other process would.

   Thread safety: as the C++ functions of platform/msg/message_layer.h that each one calls. */
#ifndef VELKA_PLATFORM_MSG_MSG_C_API_H_
#define VELKA_PLATFORM_MSG_MSG_C_API_H_

#include "platform/msg/msg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1 registered, 0 refused (empty name, null procedure). */
int VelkaMsgRegisterClass(const char* class_name, WNDPROC proc);
/* A window of the class, owned by the calling thread; 0 on failure. */
HWND VelkaMsgCreateWindow(const char* class_name, void* create_param);
int VelkaMsgDestroyWindow(HWND hwnd);
HWND VelkaMsgFindWindow(const char* class_name);
int VelkaMsgIsWindow(HWND hwnd);
int VelkaMsgPostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT VelkaMsgSendMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT VelkaMsgDefWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
UINT_PTR VelkaMsgSetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms);
int VelkaMsgKillTimer(HWND hwnd, UINT_PTR id);
void* VelkaMsgGetUserData(HWND hwnd);
/* Runs the calling thread's loop until VelkaMsgQuit on that thread; returns the quit code. */
int VelkaMsgRunLoop(void);
void VelkaMsgQuit(int code);

#ifdef __cplusplus
}
#endif

#endif /* VELKA_PLATFORM_MSG_MSG_C_API_H_ */
