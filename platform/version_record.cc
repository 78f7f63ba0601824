// Finds the section .velka_version in an ELF64 file and checks its record, and tells whether a file
// is a program of this machine; see version_record.h.
#include "platform/version_record.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/unique_fd.h"
#include "platform/version_record_format.h"

namespace platform {
namespace {

// The ELF header fields of this machine's programs.
#if defined(__x86_64__)
constexpr uint16_t kNativeMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kNativeMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr uint16_t kNativeMachine = EM_386;
#elif defined(__arm__)
constexpr uint16_t kNativeMachine = EM_ARM;
#else
#error "the ELF machine of this processor is not known here"
#endif
constexpr unsigned char kNativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kNativeData = ELFDATA2LSB;
#else
constexpr unsigned char kNativeData = ELFDATA2MSB;
#endif

// Finds and checks the record in a file or image of `size` bytes. `read_at(offset, buf, len)`
// fills `buf` with bytes the caller has already checked to lie inside those `size`; it returns
// false when it could not read them all.
template <typename ReadAt>
bool FindRecord(uint64_t size, const ReadAt& read_at, FileVersion* out) {
  auto read = [&](uint64_t offset, void* buf, size_t len) {
    if (offset > size || len > size - offset) return false;
    return read_at(offset, buf, len);
  };

  Elf64_Ehdr eh;
  if (!read(0, &eh, sizeof eh)) return false;
  if (memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return false;
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shnum > 4096 ||
      eh.e_shstrndx >= eh.e_shnum)
    return false;

  std::vector<Elf64_Shdr> sh(eh.e_shnum);
  if (!read(eh.e_shoff, sh.data(), sh.size() * sizeof(Elf64_Shdr))) return false;
  const Elf64_Shdr& strtab = sh[eh.e_shstrndx];
  if (strtab.sh_size > (1u << 20)) return false;
  std::vector<char> names(strtab.sh_size + 1, '\0');
  if (!read(strtab.sh_offset, names.data(), strtab.sh_size)) return false;

  for (const Elf64_Shdr& s : sh) {
    if (s.sh_name >= strtab.sh_size) continue;
    if (strcmp(&names[s.sh_name], VELKA_VERSION_SECTION) != 0) continue;
    if (s.sh_size < sizeof(VelkaVersionRecord)) return false;
    VelkaVersionRecord rec;
    if (!read(s.sh_offset, &rec, sizeof rec)) return false;
    if (memcmp(rec.magic, VELKA_VERSION_MAGIC, sizeof VELKA_VERSION_MAGIC) != 0) return false;
    rec.file_version[sizeof rec.file_version - 1] = '\0';
    for (int i = 0; i < 4; ++i) out->part[i] = rec.part[i];
    out->file_version_text = rec.file_version;
    return true;
  }
  return false;
}

// The kind of an ELF file from its identification bytes and header; the header's layout up to
// e_machine is the same for both word sizes.
ProgramKind KindOfHeader(const unsigned char* head, size_t size) {
  if (size < EI_NIDENT || memcmp(head, ELFMAG, SELFMAG) != 0) return ProgramKind::kNotExecutable;
  if (size < sizeof(Elf32_Ehdr)) return ProgramKind::kNotExecutable;
  if (head[EI_CLASS] != kNativeClass || head[EI_DATA] != kNativeData)
    return ProgramKind::kOtherMachine;
  if (head[EI_VERSION] != EV_CURRENT) return ProgramKind::kNotExecutable;
  Elf32_Half type = 0, machine = 0;  // the same offsets in Elf64_Ehdr
  memcpy(&type, head + offsetof(Elf32_Ehdr, e_type), sizeof type);
  memcpy(&machine, head + offsetof(Elf32_Ehdr, e_machine), sizeof machine);
  if (machine != kNativeMachine) return ProgramKind::kOtherMachine;
  // A program is ET_EXEC, or ET_DYN when it is position-independent; a shared library is ET_DYN.
  if (type != ET_EXEC && type != ET_DYN) return ProgramKind::kNotLoadable;
  return ProgramKind::kProgram;
}

}  // namespace

ProgramKind CheckProgramFile(const std::string& path, FileVersion* version) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return ProgramKind::kUnreadable;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ProgramKind::kUnreadable;
  unsigned char head[sizeof(Elf64_Ehdr)] = {};
  const ssize_t n = pread(fd.get(), head, sizeof head, 0);
  if (n < EI_NIDENT) return n < 0 ? ProgramKind::kUnreadable : ProgramKind::kNotExecutable;
  const ProgramKind kind = KindOfHeader(head, static_cast<size_t>(n));
  if (kind != ProgramKind::kProgram) return kind;
  auto read_file = [&fd](uint64_t offset, void* buf, size_t len) {
    ssize_t got = pread(fd.get(), buf, len, static_cast<off_t>(offset));
    return got == static_cast<ssize_t>(len);
  };
  FileVersion found;
  if (!FindRecord(static_cast<uint64_t>(st.st_size), read_file, &found))
    return ProgramKind::kNoVersion;
  if (version != nullptr) *version = found;
  return ProgramKind::kProgram;
}

const char* ProgramKindText(ProgramKind kind) {
  switch (kind) {
    case ProgramKind::kProgram:
      return "a program of this machine";
    case ProgramKind::kUnreadable:
      return "missing or unreadable";
    case ProgramKind::kNotExecutable:
      return "not an executable";
    case ProgramKind::kOtherMachine:
      return "built for another machine";
    case ProgramKind::kNotLoadable:
      return "an executable that cannot be run or loaded";
    case ProgramKind::kNoVersion:
      return "no version record";
  }
  return "unknown";
}

bool ReadFileVersion(const std::string& path, FileVersion* out) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  auto read_file = [&fd](uint64_t offset, void* buf, size_t len) {
    ssize_t n = pread(fd.get(), buf, len, static_cast<off_t>(offset));
    return n == static_cast<ssize_t>(len);
  };
  return FindRecord(static_cast<uint64_t>(st.st_size), read_file, out);
}

bool ParseFileVersion(std::string_view image, FileVersion* out) {
  auto read_image = [image](uint64_t offset, void* buf, size_t len) {
    if (len > 0) memcpy(buf, image.data() + offset, len);
    return true;
  };
  return FindRecord(image.size(), read_image, out);
}

int CompareFileVersions(const FileVersion& a, const FileVersion& b) {
  for (int i = 0; i < 4; ++i) {
    if (a.part[i] != b.part[i]) return a.part[i] < b.part[i] ? -1 : 1;
  }
  return 0;
}

std::string FormatFileVersion(const FileVersion& v) {
  char buf[32];
  snprintf(buf, sizeof buf, "%d.%d.%d.%d", v.part[0], v.part[1], v.part[2], v.part[3]);
  return buf;
}

bool FileVersionText(const std::string& path, std::string* out) {
  FileVersion v;
  if (!ReadFileVersion(path, &v)) return false;
  *out = FormatFileVersion(v);
  return true;
}

}  // namespace platform
