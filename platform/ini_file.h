// INI files with the rules of the Windows private-profile functions, which the settings files,
// the approval records and the update lists were written for: a missing file, section or key
// gives the caller's default; blanks around names and values are removed; section and key names
// compare without regard to letter case; a write creates the file, section or key; a whole
// section can be deleted; bytes are kept as they are (CP949); written lines end in CR LF; and a
// write replaces the file atomically, so an interrupted write leaves the old file whole. What is
// written is readable by our own user only (0600).
//
// Thread safety: an IniDocument is a plain value (external synchronisation). The free functions
// touch only the file they are given and may be called from any thread.
#ifndef VELKA_PLATFORM_INI_FILE_H_
#define VELKA_PLATFORM_INI_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class IniStatus {
  kOk,
  kMissing,     // no such file: every read gives its default
  kTooLarge,    // larger than kIniMaxBytes: treated as missing for reads, never rewritten
  kReadError,   // exists but cannot be read
  kWriteError,  // the new content could not be put in place; the old file is untouched
  kReadOnly,    // the file is marked read-only (no owner write bit)
};

const char* IniStatusText(IniStatus status);

// Files past this size are not settings files; they are neither parsed nor rewritten.
inline constexpr std::size_t kIniMaxBytes = 4 * 1024 * 1024;

// The parsed lines of one INI file, kept byte for byte so that a rewrite changes only what the
// caller changed.
class IniDocument {
 public:
  // Reads and parses `path`. On any status but kOk the document is empty.
  IniStatus Load(const std::string& path);
  void Parse(std::string_view text);

  // The value of [section] key with blanks around it removed, or `fallback` when the section or
  // key is missing. The first matching section and key win, as on Windows.
  std::string Get(std::string_view section, std::string_view key, std::string_view fallback) const;
  bool Has(std::string_view section, std::string_view key) const;

  // Sets [section] key=value, adding the section or key when missing.
  void Set(std::string_view section, std::string_view key, std::string_view value);
  // Removes the key; false when it was not there.
  bool RemoveKey(std::string_view section, std::string_view key);
  // Removes the section header and every line up to the next section; false when missing.
  bool RemoveSection(std::string_view section);

  // The whole text with CR LF line ends.
  std::string Serialize() const;

 private:
  struct Line {
    std::string text;  // without its line end
  };
  // Index of the header line of the first section named `section`, or npos.
  std::size_t FindSection(std::string_view section) const;
  // End (exclusive) of the section whose header is at `header`.
  std::size_t SectionEnd(std::size_t header) const;
  std::size_t FindKey(std::size_t header, std::string_view key) const;

  std::vector<Line> lines_;
};

// One-key operations in the manner of GetPrivateProfileString and WritePrivateProfileString.
// `max_chars` is the reader's buffer size including its terminator: a longer value is cut to
// max_chars - 1 bytes, as the platform function cuts it.
std::string IniRead(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view fallback, std::size_t max_chars = 256);

IniStatus IniWrite(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value);
IniStatus IniDeleteKey(const std::string& path, std::string_view section, std::string_view key);
IniStatus IniDeleteSection(const std::string& path, std::string_view section);

// Writes `content` to `path` through a temporary file in the same folder and a rename, so that a
// reader or a crash sees either the old or the new file, never a part of one. The temporary file
// is "<file name>.tmp.XXXXXX", locked by its writer until it has its final name; each write first
// removes from the folder such files that a killed writer left behind (of our user, unlocked and
// at least a minute old), so kills never pile up files. A live writer's file is never touched.
// The file is the shop's alone whatever the umask: a new one gets 0600, a rewritten one keeps its
// owner's bits and loses those of group and others.
IniStatus ReplaceFileAtomically(const std::string& path, std::string_view content);

}  // namespace platform

#endif  // VELKA_PLATFORM_INI_FILE_H_
