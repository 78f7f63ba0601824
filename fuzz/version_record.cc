// Fuzz target: version records (platform/version_record), read from the programs and libraries
// of the agent package, which the download server delivers.
//
// The input is a whole file. It is read from memory and from a file (an anonymous one), and both
// must agree; a record that is found has a FileVersion text of at most 51 bytes and prints as four
// numbers.
#include "platform/version_record.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view image(reinterpret_cast<const char*>(data), size);
  platform::FileVersion parsed;
  const bool found = platform::ParseFileVersion(image, &parsed);

  const int fd = memfd_create("fuzz_version", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0, "memfd_create failed");
  FUZZ_CHECK(write(fd, data, size) == static_cast<ssize_t>(size), "write failed");
  platform::FileVersion read;
  const bool found_in_file =
      platform::ReadFileVersion("/proc/self/fd/" + std::to_string(fd), &read);
  close(fd);

  FUZZ_CHECK(found == found_in_file, "memory says %d, the file says %d", found, found_in_file);
  if (!found) return 0;
  FUZZ_CHECK(parsed.file_version_text == read.file_version_text, "the texts differ");
  for (int i = 0; i < 4; ++i) FUZZ_CHECK(parsed.part[i] == read.part[i], "part %d differs", i);
  FUZZ_CHECK(parsed.file_version_text.size() <= 51, "text of %zu bytes",
             parsed.file_version_text.size());
  const std::string text = platform::FormatFileVersion(parsed);
  FUZZ_CHECK(text.size() >= 7 && text.size() <= 23, "printed as [%s]", text.c_str());
  return 0;
}
