// Helpers for the JSON-lines journals the simulators write and the tests read: one JSON object
// per line, appended with a single write so concurrent writers never interleave, plus the
// encodings a record needs (Base64 of raw bytes, UTF-8 checking, time stamps).
//
// Thread safety: JsonLinesWriter is safe for concurrent use; the free functions are too.
#ifndef VELKA_SIM_COMMON_RECORDS_H_
#define VELKA_SIM_COMMON_RECORDS_H_

#include <json/json.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sim/common/unique_fd.h"

namespace sim {

// Appends one compact JSON object per line to a file. An empty path writes nothing.
class JsonLinesWriter {
 public:
  JsonLinesWriter() = default;
  // Opens (creating) `path` for appending; false (and nothing written later) when it cannot.
  bool Open(const std::string& path, std::string* error);
  void Append(const Json::Value& record);
  const std::string& path() const { return path_; }

 private:
  std::mutex mu_;
  UniqueFd fd_;
  std::string path_;
};

// The compact one-line JSON text of `value` (no trailing line feed). Non-ASCII UTF-8 is kept
// as it is, so Korean stays readable in the journals.
std::string CompactJson(const Json::Value& value);

// Parses `text` as JSON (comments allowed). False with `*error` on failure.
bool ParseJson(std::string_view text, Json::Value* out, std::string* error);

// Reads every line of a JSON-lines file; a line that does not parse is skipped.
std::vector<Json::Value> ReadJsonLines(const std::string& path);

// Standard Base64 of `bytes`.
std::string Base64(std::string_view bytes);
// The inverse; "" for text that is not Base64.
std::string Base64Decode(std::string_view text);
bool IsValidUtf8(std::string_view bytes);
// `bytes` as UTF-8 with every invalid sequence replaced by U+FFFD, fit for a JSON string.
std::string ToUtf8Lossy(std::string_view bytes);

// Local time as "YYYY-MM-DDThh:mm:ss.mmm".
std::string NowText();

// Reads a whole file; false when it cannot be read.
bool ReadFile(const std::string& path, std::string* out);
// Writes a file through a temporary name and a rename, so readers never see a part of it.
bool WriteFileAtomically(const std::string& path, std::string_view content, int mode = 0644);

}  // namespace sim

#endif  // VELKA_SIM_COMMON_RECORDS_H_
