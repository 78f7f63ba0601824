// Test support: a folder whose writes really fail, for the console's records on a full disk. The
// folder gets a small tmpfs of its own, which the test fills to the last byte (or turns read-only);
// where this program may not mount (no privilege), the folder loses its write permission instead,
// which fails the same writes for a user who is not root. Each fault is checked after it is made:
// a file that can still be written there fails the step, so a test never passes without it.
//
// Thread safety: one SmallDisk per test, used on the test's thread.
#ifndef VELKA_TESTS_POS_CONSOLE_DISK_H_
#define VELKA_TESTS_POS_CONSOLE_DISK_H_

#include <cstddef>
#include <string>

namespace console_test {

class SmallDisk {
 public:
  SmallDisk() = default;
  // Unmounts the tmpfs (lazily: a file still open does not keep it) or gives the permission back.
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Puts `folder` (made when missing; empty before) on a disk of `bytes`. False with error().
  bool Mount(const std::string& folder, std::size_t bytes = 256 * 1024);
  // No byte is left: a new file's content cannot be written (tmpfs), or no file can be made
  // (read-only folder). False with error() when a write still succeeds.
  bool Fill();
  // Nothing can be written, removed or shortened there any more: the tmpfs is remounted
  // read-only (or the folder and its files lose their write permission). False with error().
  bool MakeReadOnly();

  // "tmpfs" or "read-only folder", for the test's messages.
  const char* fault() const { return mounted_ ? "tmpfs" : "read-only folder"; }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  // True when a new file with some bytes can be written into the folder.
  bool CanWrite() const;

  std::string folder_;
  bool mounted_ = false;
  bool chmodded_ = false;
  std::string error_;
};

}  // namespace console_test

#endif  // VELKA_TESTS_POS_CONSOLE_DISK_H_
