/* The message layer's C face inside this tree: the public VelkaMsg.h (libVelkaMsg.so for host
   programs) together with the layer's own names (HWND, COPYDATASTRUCT, WM_COPYDATA), for the C
   programs of the tree that link the static platform library. Both sets of names are the same
   types and numbers; msg_c_api.cc checks that at compile time.

   Thread safety: as the C++ functions of platform/msg/message_layer.h that each one calls. */
#ifndef VELKA_PLATFORM_MSG_MSG_C_API_H_
#define VELKA_PLATFORM_MSG_MSG_C_API_H_

#include "VelkaMsg.h"
#include "platform/msg/msg_types.h"

#endif /* VELKA_PLATFORM_MSG_MSG_C_API_H_ */
