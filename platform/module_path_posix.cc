// dladdr and /proc/self/exe tell where our files lie; see module_path.h.
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/module_path.h"
#include "platform/private_files.h"

namespace platform {
namespace {

std::string FolderOf(const std::string& file) {
  std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return file.substr(0, slash);
}

std::string Canonical(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : p.string();
}

}  // namespace

std::string ModuleFileOf(const void* symbol) {
  Dl_info info{};
  if (dladdr(symbol, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0')
    return {};
  std::string file = info.dli_fname;
  // The main program reports the name it was started by; make it a full path.
  if (file.find('/') == std::string::npos) return ProgramFile();
  return Canonical(file);
}

std::string ModuleFolderOf(const void* symbol) { return FolderOf(ModuleFileOf(symbol)); }

std::string ProgramFile() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = '\0';
  return buf;
}

std::string ProgramFolder() { return FolderOf(ProgramFile()); }

bool IsSystemLibraryFolder(const std::string& folder) {
  for (const char* prefix : {"/lib", "/usr/lib", "/usr/local/lib"}) {
    std::string p = prefix;
    if (folder.compare(0, p.size(), p) != 0) continue;
    // "/lib", "/lib64", "/lib/x86_64-linux-gnu", "/usr/lib32", ... but not "/library".
    std::string rest = folder.substr(p.size());
    std::size_t i = 0;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i;
    if (i == rest.size() || rest[i] == '/') return true;
  }
  return false;
}

std::string SystemFallbackFolder() { return "/opt/velka"; }

bool PinLoadedLibrary(const char* file_name) {
  // RTLD_NOLOAD finds the loaded copy; RTLD_NODELETE keeps it for the process's life. The extra
  // reference this takes is never dropped on purpose.
  return dlopen(file_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(const std::string& path) { return MakePrivateDirectory(path); }

bool MakeDirectories(const std::string& path) { return MakePrivateDirectories(path); }

bool CopyFileIfAbsent(const std::string& from, const std::string& to) {
  return CopyPrivateFileIfAbsent(from, to);
}

}  // namespace platform
