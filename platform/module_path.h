// Where our own files lie: the folder of the shared object or program that holds a given symbol,
// and the rule that moves a library installed among the system's libraries to its own folder.
#ifndef VELKA_PLATFORM_MODULE_PATH_H_
#define VELKA_PLATFORM_MODULE_PATH_H_

#include <string>

namespace platform {

// Full path of the file (shared object or executable) that contains `symbol`; empty on failure.
std::string ModuleFileOf(const void* symbol);
// Folder of that file, without a trailing '/'; empty on failure.
std::string ModuleFolderOf(const void* symbol);
// The running program's file and folder (from /proc/self/exe); empty on failure.
std::string ProgramFile();
std::string ProgramFolder();

// True for the system's library folders (/lib..., /usr/lib..., /lib64, /usr/local/lib...), where a
// library must not keep its settings, logs and agent files.
bool IsSystemLibraryFolder(const std::string& folder);

// Keeps an already loaded shared library (by its file name, "libgtk-3.so.0") loaded for the rest
// of the process, even after the library that brought it in is unloaded. False when it is not
// loaded.
bool PinLoadedLibrary(const char* file_name);

// The folder that stands in for the system library folder: "/opt/velka".
std::string SystemFallbackFolder();

// Folders and files. What these make is the shop's alone (folders 0700, files 0600, see
// private_files.h); what exists keeps its mode.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates one folder (parents are not created); an existing folder is not an error.
bool MakeDirectory(const std::string& path);
// Creates the folder and its parents.
bool MakeDirectories(const std::string& path);
// Copies `from` to `to` only when `to` does not exist yet; false when nothing was copied.
bool CopyFileIfAbsent(const std::string& from, const std::string& to);

}  // namespace platform

#endif  // VELKA_PLATFORM_MODULE_PATH_H_
