// Reading the version record (ELF section .velka_version) of one of our binaries from the file on
// disk: the stand-in for a file's version resource.
//
// Safe for concurrent use.
#ifndef VELKA_PLATFORM_VERSION_RECORD_H_
#define VELKA_PLATFORM_VERSION_RECORD_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct FileVersion {
  uint16_t part[4] = {0, 0, 0, 0};
  std::string file_version_text;  // the FileVersion text as the build wrote it
};

// False when the file cannot be read, is not ELF, or carries no valid record.
bool ReadFileVersion(const std::string& path, FileVersion* out);
// The same for a file's whole content already in memory.
bool ParseFileVersion(std::string_view image, FileVersion* out);

// "%d.%d.%d.%d" of the four parts, most significant first.
std::string FormatFileVersion(const FileVersion& v);

// Both at once: the file's version as "%d.%d.%d.%d"; false when it carries no record.
bool FileVersionText(const std::string& path, std::string* out);

}  // namespace platform

#endif  // VELKA_PLATFORM_VERSION_RECORD_H_
