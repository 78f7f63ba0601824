// INI reader and writer with the private-profile rules; see ini_file.h. The file itself is read
// and replaced by the system's half (ini_file_io.h).
#include "platform/ini_file.h"

#include <cctype>

#include "platform/ini_file_io.h"

namespace platform {
namespace {

constexpr std::size_t npos = std::string::npos;

std::string_view Trim(std::string_view s) {
  const char* blanks = " \t\r\n\v\f";
  std::size_t b = s.find_first_not_of(blanks);
  if (b == npos) return {};
  std::size_t e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Names compare without regard to the case of ASCII letters; every other byte must be equal, a NUL
// too (a C string compare would stop there) and CP949 bytes whatever the locale says of them.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// The name of a section header line ("[name]"), or false when the line is not one.
bool SectionName(std::string_view line, std::string_view* name) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return false;
  std::size_t close = line.find(']');
  std::string_view inner = close == npos ? line.substr(1) : line.substr(1, close - 1);
  *name = Trim(inner);
  return true;
}

// Splits a "key=value" line; false for blank lines, comments and lines without '='.
bool KeyValue(std::string_view line, std::string_view* key, std::string_view* value) {
  std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';') return false;
  std::size_t eq = t.find('=');
  if (eq == npos) return false;
  *key = Trim(t.substr(0, eq));
  *value = Trim(t.substr(eq + 1));
  return true;
}

// Loads the document for a change; a missing file is an empty document, anything else that
// cannot be read is refused so that the file is never replaced by less than it held.
IniStatus LoadForChange(const std::string& path, IniDocument* doc) {
  IniStatus st = CheckIniWritable(path);
  if (st != IniStatus::kOk) return st;
  st = doc->Load(path);
  return st == IniStatus::kMissing ? IniStatus::kOk : st;
}

}  // namespace

const char* IniStatusText(IniStatus status) {
  switch (status) {
    case IniStatus::kOk:
      return "ok";
    case IniStatus::kMissing:
      return "file missing";
    case IniStatus::kTooLarge:
      return "file too large";
    case IniStatus::kReadError:
      return "file not readable";
    case IniStatus::kWriteError:
      return "file not writable";
    case IniStatus::kReadOnly:
      return "file read-only";
  }
  return "unknown";
}

IniStatus IniDocument::Load(const std::string& path) {
  lines_.clear();
  std::string text;
  const IniStatus status = ReadIniText(path, &text);
  if (status != IniStatus::kOk) return status;
  Parse(text);
  return IniStatus::kOk;
}

void IniDocument::Parse(std::string_view text) {
  lines_.clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == npos ? npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.push_back(Line{std::string(line)});
    if (nl == npos) break;
    pos = nl + 1;
  }
}

std::size_t IniDocument::FindSection(std::string_view section) const {
  std::string_view want = Trim(section);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::string_view name;
    if (SectionName(lines_[i].text, &name) && SameName(name, want)) return i;
  }
  return npos;
}

std::size_t IniDocument::SectionEnd(std::size_t header) const {
  std::size_t i = header + 1;
  std::string_view name;
  while (i < lines_.size() && !SectionName(lines_[i].text, &name)) ++i;
  return i;
}

std::size_t IniDocument::FindKey(std::size_t header, std::string_view key) const {
  std::string_view want = Trim(key);
  std::size_t end = SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    std::string_view k, v;
    if (KeyValue(lines_[i].text, &k, &v) && SameName(k, want)) return i;
  }
  return npos;
}

std::string IniDocument::Get(std::string_view section, std::string_view key,
                             std::string_view fallback) const {
  std::size_t header = FindSection(section);
  if (header != npos) {
    std::size_t at = FindKey(header, key);
    if (at != npos) {
      std::string_view k, v;
      KeyValue(lines_[at].text, &k, &v);
      return std::string(v);
    }
  }
  return std::string(Trim(fallback));
}

bool IniDocument::Has(std::string_view section, std::string_view key) const {
  std::size_t header = FindSection(section);
  return header != npos && FindKey(header, key) != npos;
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  std::string line = std::string(Trim(key)) + "=" + std::string(value);
  std::size_t header = FindSection(section);
  if (header == npos) {
    lines_.push_back(Line{"[" + std::string(Trim(section)) + "]"});
    lines_.push_back(Line{std::move(line)});
    return;
  }
  std::size_t at = FindKey(header, key);
  if (at != npos) {
    lines_[at].text = std::move(line);
    return;
  }
  // New keys go after the last non-blank line of the section, before any blank separator.
  std::size_t end = SectionEnd(header);
  std::size_t insert = end;
  while (insert > header + 1 && Trim(lines_[insert - 1].text).empty()) --insert;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert), Line{std::move(line)});
}

bool IniDocument::RemoveKey(std::string_view section, std::string_view key) {
  std::size_t header = FindSection(section);
  if (header == npos) return false;
  std::size_t at = FindKey(header, key);
  if (at == npos) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

bool IniDocument::RemoveSection(std::string_view section) {
  std::size_t header = FindSection(section);
  if (header == npos) return false;
  std::size_t end = SectionEnd(header);
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
               lines_.begin() + static_cast<std::ptrdiff_t>(end));
  return true;
}

std::string IniDocument::Serialize() const {
  std::string out;
  for (const Line& l : lines_) {
    out += l.text;
    out += "\r\n";
  }
  return out;
}

std::string IniRead(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view fallback, std::size_t max_chars) {
  IniDocument doc;
  doc.Load(path);  // anything but kOk leaves the document empty: the default comes back
  std::string value = doc.Get(section, key, fallback);
  if (max_chars == 0) return {};
  if (value.size() > max_chars - 1) value.resize(max_chars - 1);
  return value;
}

IniStatus IniWrite(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value) {
  IniDocument doc;
  IniStatus st = LoadForChange(path, &doc);
  if (st != IniStatus::kOk) return st;
  doc.Set(section, key, value);
  return ReplaceFileAtomically(path, doc.Serialize());
}

IniStatus IniDeleteKey(const std::string& path, std::string_view section, std::string_view key) {
  IniDocument doc;
  IniStatus st = LoadForChange(path, &doc);
  if (st != IniStatus::kOk) return st;
  if (!doc.RemoveKey(section, key)) return IniStatus::kOk;
  return ReplaceFileAtomically(path, doc.Serialize());
}

IniStatus IniDeleteSection(const std::string& path, std::string_view section) {
  IniDocument doc;
  IniStatus st = LoadForChange(path, &doc);
  if (st != IniStatus::kOk) return st;
  if (!doc.RemoveSection(section)) return IniStatus::kOk;
  return ReplaceFileAtomically(path, doc.Serialize());
}

}  // namespace platform
