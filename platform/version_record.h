// Reading the version record (ELF section .velka_version) of one of our binaries from the file on
// disk: the stand-in for a file's version resource; and the check that a file offered as one of
// our programs is one: an executable of this machine's kind carrying a record. The ELF forms live
// here; a Windows build puts the PE forms (version resource, machine field) behind the same names.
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
// -1, 0 or 1 as `a` is older than, as old as or newer than `b` (the four numbers, in order).
int CompareFileVersions(const FileVersion& a, const FileVersion& b);

// Both at once: the file's version as "%d.%d.%d.%d"; false when it carries no record.
bool FileVersionText(const std::string& path, std::string* out);

// What a file offered as a program (or a library loaded by one) turned out to be.
enum class ProgramKind {
  kProgram,        // an executable or shared object of this machine with a version record
  kUnreadable,     // missing, not a regular file, or shorter than a file header
  kNotExecutable,  // not an executable of any kind known here (a web page, a script, junk)
  kOtherMachine,   // an executable, but for another processor, word size or byte order
  kNotLoadable,    // an executable of this machine that cannot be run or loaded (an object file)
  kNoVersion,      // an executable of this machine without a valid version record
};

// Checks `path` without running or loading it; `*version` (when given) gets the record of a
// kProgram. Reads the header and the section table only, whatever the file's size.
ProgramKind CheckProgramFile(const std::string& path, FileVersion* version);
// A short English text for the log ("not an executable", "built for another machine", ...).
const char* ProgramKindText(ProgramKind kind);

}  // namespace platform

#endif  // VELKA_PLATFORM_VERSION_RECORD_H_
