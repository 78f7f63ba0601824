// Opening an address (a help or web page) in the desktop's own program for it, so the windows
// above need no desktop interface of their own.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_UI_OPEN_URI_H_
#define VELKA_UI_OPEN_URI_H_

#include <string>

namespace ui {

// Hands `uri` to the desktop's default program for it. False, with the desktop's reason in *error
// ("unknown" when it gives none), when nothing could be started.
bool OpenUri(const std::string& uri, std::string* error);

}  // namespace ui

#endif  // VELKA_UI_OPEN_URI_H_
