// A file written as its bytes arrive (a download), so that it is never held in memory whole: the
// bytes go to a temporary file beside it ("<path>.tmp.XXXXXX", locked while it is written, the
// naming whose leftovers the INI writer clears after a crash) and the file takes its name only
// when Commit says it is complete. Until then a reader finds the old file or none, never half of
// one; a StreamedFile dropped without Commit removes its temporary file.
//
// Every file the downloads of both deliverables write is created here, with one creation mode.
//
// Thread safety: an object is used by one thread at a time.
#ifndef VELKA_COMMON_FILE_STREAMED_FILE_H_
#define VELKA_COMMON_FILE_STREAMED_FILE_H_

#include <cstddef>
#include <string>
#include <utility>

namespace velka {

class StreamedFile {
 public:
  explicit StreamedFile(std::string path) : path_(std::move(path)) {}
  ~StreamedFile() { Abandon(); }
  StreamedFile(const StreamedFile&) = delete;
  StreamedFile& operator=(const StreamedFile&) = delete;

  // Creates the temporary file. False (with the reason in *error) when it cannot be made.
  bool Open(std::string* error);
  // Appends bytes; false when the disk refused them (the file is then abandoned by the caller).
  bool Append(const char* data, std::size_t size);
  // Flushes to disk and gives the file its name (replacing one there). False (with the reason)
  // when that failed; the temporary file is gone either way.
  bool Commit(std::string* error);
  // Removes the temporary file; nothing happens to a file under the name itself.
  void Abandon();

  const std::string& path() const { return path_; }
  std::size_t written() const { return written_; }

 private:
  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  std::size_t written_ = 0;
};

}  // namespace velka

#endif  // VELKA_COMMON_FILE_STREAMED_FILE_H_
