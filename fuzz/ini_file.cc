// Fuzz target: INI files (platform/ini_file), the settings files, the approval records and the
// package list the download server sends.
//
// Input: "section\0key\0value\0" and then the file's text (without three NULs the whole input is
// the text and a fixed key is used). The text is read from a file and from memory, queried,
// changed and written out again. Beside memory faults it checks that
//  - reading a file and parsing the same bytes give the same document,
//  - a written document reads back to itself (a rewrite changes only what the caller changed),
//  - a value that was set is what a read of its key gives, also after a rewrite.
#include "platform/ini_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"

namespace {

std::string_view Trim(std::string_view s) {
  const char* blanks = " \t\r\n\v\f";
  const std::size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// Names and a value that a file can hold on one line each, as the private-profile functions
// take them: no line breaks; no ']' in a section name; no '=' in a key, which also does not start
// like a comment or a section header. Others are still set, but their read-back is not checked.
bool Writable(std::string_view section, std::string_view key, std::string_view value) {
  for (std::string_view s : {section, key, value}) {
    if (s.find_first_of("\r\n") != std::string_view::npos) return false;
  }
  if (section.find(']') != std::string_view::npos) return false;
  if (key.find('=') != std::string_view::npos) return false;
  const std::string_view k = Trim(key);
  return k.empty() || (k.front() != ';' && k.front() != '[');
}

// The document read through the file functions: the bytes in an anonymous file.
std::string LoadThroughFile(std::string_view text) {
  const int fd = memfd_create("fuzz_ini", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0, "memfd_create failed");
  FUZZ_CHECK(write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()),
             "write to the anonymous file failed");
  platform::IniDocument doc;
  const platform::IniStatus status = doc.Load("/proc/self/fd/" + std::to_string(fd));
  close(fd);
  FUZZ_CHECK(status == platform::IniStatus::kOk, "Load said %s", platform::IniStatusText(status));
  return doc.Serialize();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view section = "COMMON", key = "LOG_LEVEL", value = "3";
  std::string_view parts[3];
  std::size_t at = 0;
  int found = 0;
  for (; found < 3; ++found) {
    const std::size_t nul = input.find('\0', at);
    if (nul == std::string_view::npos) break;
    parts[found] = input.substr(at, nul - at);
    at = nul + 1;
  }
  if (found == 3) {
    section = parts[0];
    key = parts[1];
    value = parts[2];
    input.remove_prefix(at);
  }

  platform::IniDocument doc;
  doc.Parse(input);
  const std::string written = doc.Serialize();
  if (input.size() <= platform::kIniMaxBytes) {
    FUZZ_CHECK(LoadThroughFile(input) == written, "a file and the same bytes parsed differ");
  }
  platform::IniDocument again;
  again.Parse(written);
  FUZZ_CHECK(again.Serialize() == written, "a written document did not read back to itself");

  // Reads of whatever the text names, and the changes a program makes.
  doc.Get(section, key, "fallback");
  doc.Has(section, key);
  doc.Set(section, key, value);
  const bool writable = Writable(section, key, value);
  if (writable) {
    FUZZ_CHECK(doc.Get(section, key, "\x01missing") == Trim(value), "a set value reads back wrong");
    again.Parse(doc.Serialize());
    FUZZ_CHECK(again.Get(section, key, "\x01missing") == Trim(value),
               "a set value reads back wrong after a rewrite");
  }
  doc.RemoveKey(section, key);
  doc.RemoveSection(section);
  if (writable) {
    again.Parse(doc.Serialize());
    FUZZ_CHECK(again.Serialize() == doc.Serialize(),
               "a changed document did not read back to itself");
  }
  return 0;
}
