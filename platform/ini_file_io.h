// What the INI reader and writer ask of the file system: one file per system behind it
// (ini_file_posix.cc). Internal to platform/.
//
// Thread safety: safe for concurrent use; writers of one file are ordered by the atomic replace.
#ifndef VELKA_PLATFORM_INI_FILE_IO_H_
#define VELKA_PLATFORM_INI_FILE_IO_H_

#include <string>

#include "platform/ini_file.h"

namespace platform {

// kOk when `path` may be replaced (or does not exist), kReadOnly or kReadError when not.
IniStatus CheckIniWritable(const std::string& path);

// The whole of the regular file `path` into *out: kMissing when there is none, kTooLarge past
// kIniMaxBytes (also when it grows while read), kReadError for anything else.
IniStatus ReadIniText(const std::string& path, std::string* out);

}  // namespace platform

#endif  // VELKA_PLATFORM_INI_FILE_IO_H_
