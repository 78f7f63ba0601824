// Helpers for the JSON-lines journals of the simulators.
#include "sim/common/records.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

namespace sim {

bool JsonLinesWriter::Open(const std::string& path, std::string* error) {
  std::lock_guard<std::mutex> lock(mu_);
  path_ = path;
  // An empty path leaves fd_ invalid and returns true, so every later Append is a no-op.
  if (path.empty()) return true;
  // O_APPEND makes each write land at the current end of the file, whoever else writes to it; new
  // files get 0644 before the umask.
  fd_.Reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!fd_.valid()) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void JsonLinesWriter::Append(const Json::Value& record) {
  // The text is built before taking the lock, keeping the critical section to the write.
  std::string line = CompactJson(record) + "\n";
  std::lock_guard<std::mutex> lock(mu_);
  // A writer whose Open failed or was never called drops records silently.
  if (!fd_.valid()) return;
  // One write per line: O_APPEND keeps lines of several processes whole as well.
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(fd_.get(), line.data() + done, line.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Any error other than EINTR abandons the rest of the record.
      return;
    }
    done += static_cast<size_t>(n);
  }
}

std::string CompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  // An empty indentation puts the whole value on one line.
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

bool ParseJson(std::string_view text, Json::Value* out, std::string* error) {
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  // Comments are accepted but discarded.
  builder["collectComments"] = false;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errs;
  // Parsing into a local leaves `*out` untouched when parsing fails.
  Json::Value value;
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errs)) {
    if (error) *error = errs;
    return false;
  }
  *out = std::move(value);
  return true;
}

std::vector<Json::Value> ReadJsonLines(const std::string& path) {
  std::vector<Json::Value> out;
  // A missing or unreadable file makes getline fail at once, giving an empty vector.
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    Json::Value v;
    // Blank lines and lines that do not parse are skipped without a message.
    if (!line.empty() && ParseJson(line, &v, nullptr)) out.push_back(std::move(v));
  }
  return out;
}

std::string Base64(std::string_view bytes) {
  // g_base64_encode returns a newly allocated string that must be released with g_free.
  gchar* enc = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(enc);
  g_free(enc);
  return out;
}

std::string Base64Decode(std::string_view text) {
  // g_base64_decode reads a NUL-terminated string, which a string_view does not promise, hence the
  // copy.
  std::string copy(text);
  gsize len = 0;
  guchar* dec = g_base64_decode(copy.c_str(), &len);
  // The length comes from `len`, so decoded NUL bytes are kept.
  std::string out(reinterpret_cast<const char*>(dec), len);
  g_free(dec);
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  return g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
}

std::string ToUtf8Lossy(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  // Only invalid input is copied through g_utf8_make_valid; valid input is returned as it is.
  gchar* fixed = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string out(fixed);
  g_free(fixed);
  return out;
}

std::string NowText() {
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  tm t{};
  ::localtime_r(&tv.tv_sec, &t);
  char buf[64];
  // The milliseconds are the microseconds divided by 1000, e.g. tv_usec 123456 gives ".123".
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                static_cast<int>(tv.tv_usec / 1000));
  return buf;
}

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  *out = ss.str();
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view content, int mode) {
  // The pid and a per-process counter keep temporary names apart across processes and threads.
  static std::atomic<unsigned> counter{0};
  std::string tmp =
      path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
  UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!fd.valid()) return false;
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd.get(), content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  ::fchmod(fd.get(), static_cast<mode_t>(mode));
  // The file is closed before the rename; the fchmod above sets the exact mode, since the mode
  // given to open is reduced by the umask.
  fd.Reset();
  // The temporary sits in the same folder as `path`, so the rename replaces the old file in one
  // step; on failure the temporary is removed.
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace sim
