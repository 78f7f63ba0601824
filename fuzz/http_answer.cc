// Fuzz target: HTTP answers of the download and fallback servers (common/net/request_control),
// the head of a file download's answer as its first read holds it.
//
// Beside memory faults it checks the rules a download lives by: only a status line
// "HTTP/1.x 200" says success, wherever else "200 OK" may stand; only a Content-Length line of the
// header block announces a length, not the same letters in a value or in the body.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/net/request_control.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  const velka::FileAnswerHead head = velka::ParseFileAnswerHead(answer);
  constexpr std::size_t npos = std::string::npos;

  const std::size_t first_line_end = answer.find("\r\n");
  if (head.status_ok) {
    FUZZ_CHECK(first_line_end != npos, "success without a whole status line");
    const std::string_view line = answer.substr(0, first_line_end);
    FUZZ_CHECK(line.substr(0, 7) == "HTTP/1." && line.substr(8, 4) == " 200" &&
                   (line.size() == 12 || line[12] == ' '),
               "success from the status line [%.*s]", static_cast<int>(line.size()), line.data());
  }
  FUZZ_CHECK(head.status_line.size() <= 128 && head.status_line.find("\r\n") == npos &&
                 answer.substr(0, head.status_line.size()) == head.status_line,
             "the status line for the log is not the answer's first line");

  FUZZ_CHECK(head.header_end == answer.find("\r\n\r\n"), "the header block ends elsewhere");
  if (head.length_start == npos) {
    FUZZ_CHECK(!head.length_announced && head.content_length == 0,
               "a length without a Content-Length line");
    return 0;
  }
  constexpr std::string_view kName = "Content-Length:";
  FUZZ_CHECK(head.header_end != npos && head.length_start >= 2 &&
                 head.length_start <= head.header_end &&
                 answer.substr(head.length_start - 2, 2) == "\r\n",
             "Content-Length taken from outside the header lines (at %zu, block ends at %zu)",
             head.length_start, head.header_end);
  FUZZ_CHECK(answer.size() - head.length_start >= kName.size() &&
                 strncasecmp(answer.data() + head.length_start, kName.data(), kName.size()) == 0,
             "the length line is not a Content-Length line");
  FUZZ_CHECK(head.length_end != npos && head.length_end >= head.length_start + kName.size() &&
                 head.length_end <= head.header_end,
             "the length line does not end inside the header block");
  FUZZ_CHECK(head.length_text == answer.substr(head.length_start + kName.size(),
                                               head.length_end - head.length_start - kName.size()),
             "the length text is not the line's value");
  return 0;
}
