// UPDATE_FILE_LIST.ini in "Velka_Resource": the files the console's self-update fetches. The
// version check writes it anew before every console opening (UPDATE_LIST with one download address
// per file, COMMON with the count and the shop's keys for readers outside this program); the
// download thread reads the addresses back.
//
// Thread safety: file operations only; the check writes on the user-interface thread and the
// download thread reads afterwards, never at the same time.
#ifndef VELKA_POS_SHELL_UPDATE_LIST_H_
#define VELKA_POS_SHELL_UPDATE_LIST_H_

#include <map>
#include <string>
#include <vector>

#include "common/file/file_swap.h"

namespace pos {

inline constexpr char kUpdateResourceFolder[] = "Velka_Resource";
inline constexpr char kUpdateListFile[] = "UPDATE_FILE_LIST.ini";

// <program folder>/Velka_Resource/UPDATE_FILE_LIST.ini
std::string UpdateListPath(const std::string& program_folder);

// "%s/%s/%s/%s": the server's base address, the environment folder, "base" or "dll", the file.
std::string UpdateAddress(const std::string& server, const std::string& env_folder,
                          const std::string& name);

// Writes key "<prefix>_<n>" (n from 0) = address into `section` for each file in name order (the
// map's byte order) and returns how many were written.
int WriteUpdateList(const std::string& section, const std::string& prefix,
                    const std::string& list_path, const std::map<std::string, std::string>& files);

// The COMMON keys: UPDATE_COUNT, POS_TYPE, UPDATE_TASKNO_AFTER, POS_TID, REGISTER_NUMBER,
// PKG_VERSION (the agent's file version, "0.0.0.0" when it has none).
void WriteUpdateCommon(const std::string& list_path, int count, const std::string& pos_tid,
                       const std::string& register_number, const std::string& pkg_version);

// One file to fetch as the download thread reads it back.
struct UpdateEntry {
  std::string name;  // the text after the address's last "/"
  std::string address;
};

// What ReadUpdateList found.
struct UpdateList {
  int count = 0;                     // UPDATE_COUNT as written
  std::vector<UpdateEntry> entries;  // the non-empty UPDATE_n of n < count, in order
  // The name of the first entry whose name is not a plain file name ("" when all are): such a
  // list fails the run before anything is downloaded.
  std::string bad_name;
  bool bad = false;
};
UpdateList ReadUpdateList(const std::string& list_path);

// A name from outside that becomes a file name must stay inside its folder: not empty, not "." or
// "..", no "/" or "\" and no NUL (the check the library's package installer makes of its list).
using velka::IsPlainFileName;

}  // namespace pos

#endif  // VELKA_POS_SHELL_UPDATE_LIST_H_
