// Files and folders our programs make for themselves are the shop's alone: readable and writable
// by the user the program runs as and by nobody else (files 0600, folders 0700), whatever the
// process's umask. The umask belongs to the program that loaded us and is never changed; every
// mode here is set explicitly on what was just made.
//
// Installed programs are the exception: a program put in place keeps the mode it was given
// (0755), so other tools can still run it.
//
// Thread safety: the functions touch only the paths they are given; callable from any thread.
#ifndef VELKA_PLATFORM_PRIVATE_FILES_H_
#define VELKA_PLATFORM_PRIVATE_FILES_H_

#include <cstddef>
#include <string>

namespace platform {

// Permission bits of a file or folder, as an octal number (0600).
using FileMode = unsigned int;

inline constexpr FileMode kPrivateFileMode = 0600;
inline constexpr FileMode kPrivateFolderMode = 0700;

// How OpenPrivateFile writes an existing file.
enum class WriteMode {
  kAppend,    // after what is there
  kTruncate,  // over it, emptied first
};

// Creates one folder (its parent must exist) with mode 0700. An existing folder is not an error and
// keeps its mode: it may be one a person set up on purpose. False when there is no folder there.
bool MakePrivateDirectory(const std::string& path);

// Creates the folder and each missing folder above it, every one made 0700; folders that exist
// keep their modes. False when the folder is not there afterwards.
bool MakePrivateDirectories(const std::string& path);

// Opens `path` for writing: `flags` adds what the caller needs (O_APPEND, O_TRUNC, O_EXCL, ...;
// O_WRONLY or O_RDWR, O_CREAT and O_CLOEXEC are implied). A file made here gets mode 0600; an
// existing regular file of our user loses its group and other bits, since what is written to it
// from now on is the shop's own. Returns the descriptor, or -1 with errno set.
int OpenPrivateFile(const std::string& path, int flags);
// The same, with what the caller needs named instead of given as system flags.
int OpenPrivateFile(const std::string& path, WriteMode mode);

// Creates a new file whose name is `*name` with its trailing "XXXXXX" made unique (written back
// into `*name`), mode 0600, not inherited by programs started later. The file is locked while it
// stays open: the sign that its writer still lives, so it is never taken for a crash's leftover.
// Returns the descriptor, or -1 with the system's reason in *why.
int CreatePrivateTemporary(std::string* name, std::string* why);

// Writes all `size` bytes to a blocking descriptor, going on after short writes and interrupts.
// False (errno set) when the file takes no more (a full disk, a size limit).
bool WriteAll(int fd, const char* data, std::size_t size);

// Takes group and other bits off an open regular file of our user (a file of another user is left
// as it is). False when the file could not be examined or changed.
bool MakeOpenFilePrivate(int fd);

// Copies `from` to `to` only when `to` does not exist yet; the copy has mode 0600. False when
// nothing was copied.
bool CopyPrivateFileIfAbsent(const std::string& from, const std::string& to);

// The mode for a downloaded file that takes the place of `installed`: the installed file's own
// permission bits when it is there (an installed program keeps its mode), else 0755 for a program
// and 0600 for any other file.
FileMode ReplacementMode(const std::string& installed, bool program);

// Gives `path` the permission bits `mode`. False when they could not be set.
bool SetFileMode(const std::string& path, FileMode mode);

}  // namespace platform

#endif  // VELKA_PLATFORM_PRIVATE_FILES_H_
