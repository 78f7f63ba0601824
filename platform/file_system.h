// Plain operations on files and open descriptors that the code above platform/ asks of the
// operating system: sizes and times, renames and removals, flushing, writing and closing. A file
// is an int descriptor as the C library numbers it; the reasons given are the system's own texts.
//
// Thread safety: each function touches only what it is given; callable from any thread.
#ifndef VELKA_PLATFORM_FILE_SYSTEM_H_
#define VELKA_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <string>

namespace platform {

// The size of the regular file at `path` (a link is followed); -1 when there is no regular file.
long long RegularFileSize(const std::string& path);

// The last-write time, in seconds since the epoch, of the entry at `path` itself: a link's own
// time, never its target's. False when there is no entry.
bool EntryWriteTime(const std::string& path, long long* seconds);

// Flushes what was written to `fd` to the disk. False, with the reason in *why, when the disk
// did not take it.
bool SyncFile(int fd, std::string* why);

// Gives `from` the name `to`, replacing a file there in one step. False, with the reason.
bool RenameFile(const std::string& from, const std::string& to, std::string* why);

// Removes the file `path`; a file already gone is no error worth telling.
void RemoveFile(const std::string& path);

// Closes a descriptor. Safe for -1.
void CloseFile(int fd);

// One write of `size` bytes to `fd` (appended whole on a file opened for appending). Returns the
// bytes written, or -1.
long long WriteOnce(int fd, const char* data, std::size_t size);

// The file open at `from` takes over the descriptor number `onto` in one step (the file `onto`
// named is closed), not inherited by programs started later; `from` stays open. False when the
// system refused.
bool MoveDescriptor(int from, int onto);

}  // namespace platform

#endif  // VELKA_PLATFORM_FILE_SYSTEM_H_
