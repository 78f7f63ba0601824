// See log_mask.h.
#include "nfc/agent/log_mask.h"

#include <cctype>
#include <vector>

#include "nfc/agent/command_codes.h"

namespace nfc {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The position after a comment that opens at t[i] ("//" to the line end, "/* */"), or i when none
// opens there. The agent's reader allows comments wherever blanks may stand.
std::size_t CommentEnd(const std::string& t, std::size_t i) {
  if (i + 1 >= t.size() || t[i] != '/') return i;
  if (t[i + 1] == '/') {
    const std::size_t nl = t.find('\n', i + 2);
    return nl == std::string::npos ? t.size() : nl + 1;
  }
  if (t[i + 1] == '*') {
    const std::size_t close = t.find("*/", i + 2);
    return close == std::string::npos ? t.size() : close + 2;
  }
  return i;
}

// Blanks, and with `comments` also comments.
std::size_t SkipBlanks(const std::string& t, std::size_t i, bool comments) {
  for (;;) {
    while (i < t.size() && IsBlank(t[i])) ++i;
    const std::size_t after = comments ? CommentEnd(t, i) : i;
    if (after == i) return i;
    i = after;
  }
}

// The position after the string that opens at t[i]; the end of the text for one cut short.
std::size_t StringEnd(const std::string& t, std::size_t i) {
  for (++i; i < t.size(); ++i) {
    if (t[i] == '\\') {
      ++i;  // an escaped byte, the quote included
    } else if (t[i] == '"') {
      return i + 1;
    }
  }
  return t.size();
}

// The position after the value that starts at t[i]: a string, an object or array (brackets
// counted, strings and with `comments` also comments skipped), or a bare number, true, false or
// null.
std::size_t ValueEnd(const std::string& t, std::size_t i, bool comments) {
  if (i >= t.size()) return i;
  if (t[i] == '"') return StringEnd(t, i);
  if (t[i] == '{' || t[i] == '[') {
    int depth = 0;
    while (i < t.size()) {
      const char c = t[i];
      if (c == '"') {
        i = StringEnd(t, i);
        continue;
      }
      const std::size_t after = comments ? CommentEnd(t, i) : i;
      if (after != i) {
        i = after;
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return i + 1;
      ++i;
    }
    return t.size();
  }
  while (i < t.size() && !IsBlank(t[i]) && t[i] != ',' && t[i] != '}' && t[i] != ']' &&
         !(comments && CommentEnd(t, i) != i))
    ++i;
  return i;
}

// A string's text as the reader takes it: its escapes undone. A \u escape outside ASCII stays as
// written; the names compared with it are ASCII.
std::string Unescaped(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 >= raw.size()) {
      out.push_back(raw[i]);
      continue;
    }
    const char c = raw[++i];
    switch (c) {
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'u': {
        unsigned code = 0;
        std::size_t digits = 0;
        while (digits < 4 && i + 1 + digits < raw.size() &&
               isxdigit(static_cast<unsigned char>(raw[i + 1 + digits]))) {
          const char h = raw[i + 1 + digits];
          code = code * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
          ++digits;
        }
        if (digits == 4 && code < 0x80) {
          out.push_back(static_cast<char>(code));
          i += 4;
        } else {
          out.append("\\u");
        }
        break;
      }
      default:
        out.push_back(c);  // \" \\ \/ and whatever else stands for itself
    }
  }
  return out;
}

// One member of a JSON text: its name as the reader takes it and where its value lies.
struct Member {
  std::string name;
  std::size_t value_begin, value_end;
};

// Every member at any depth, found by the text alone: a string followed by ":" is a member name.
// A text that does not parse (cut short, garbage around it) still gives the members it has. With
// `comments`, comments are skipped like blanks (a quote inside one would otherwise be taken for a
// string's start); without, a text that is no JSON at all (a reply's headers) is read as it is.
std::vector<Member> MembersOf(const std::string& t, bool comments) {
  std::vector<Member> members;
  std::size_t i = 0;
  while (i < t.size()) {
    const std::size_t after_comment = comments ? CommentEnd(t, i) : i;
    if (after_comment != i) {
      i = after_comment;
      continue;
    }
    if (t[i] != '"') {
      ++i;
      continue;
    }
    const std::size_t end = StringEnd(t, i);
    const std::size_t colon = SkipBlanks(t, end, comments);
    if (end == t.size() || colon >= t.size() || t[colon] != ':') {
      i = end;
      continue;
    }
    const std::size_t value = SkipBlanks(t, colon + 1, comments);
    const std::size_t value_end = ValueEnd(t, value, comments);
    members.push_back(
        {Unescaped(std::string_view(t).substr(i + 1, end - i - 2)), value, value_end});
    // Members inside an object or array value are read on; a string value is never a name.
    i = value < t.size() && (t[value] == '{' || t[value] == '[') ? value + 1 : value_end;
  }
  return members;
}

// The members of both readings: hiding what either finds never shows more.
std::vector<Member> AllMembersOf(const std::string& t) {
  std::vector<Member> members = MembersOf(t, false);
  if (t.find('/') != std::string::npos) {
    std::vector<Member> more = MembersOf(t, true);
    members.insert(members.end(), more.begin(), more.end());
  }
  return members;
}

// Asterisks over the value of `m`: the bytes between the quotes or brackets, or the bare word.
void Hide(std::string* t, const Member& m) {
  std::size_t begin = m.value_begin, end = m.value_end;
  if (begin >= end) return;
  const char open = (*t)[begin];
  if (open == '"' || open == '{' || open == '[') {
    ++begin;
    const char close = open == '"' ? '"' : open == '{' ? '}' : ']';
    if (end > begin && (*t)[end - 1] == close) --end;
  }
  for (std::size_t i = begin; i < end; ++i) (*t)[i] = '*';
}

// The text of a string value as the reader takes it.
std::string StringValue(const std::string& t, const Member& m) {
  if (m.value_begin >= m.value_end || t[m.value_begin] != '"') return {};
  std::size_t end = m.value_end;
  if (end - m.value_begin >= 2 && t[end - 1] == '"') --end;
  return Unescaped(std::string_view(t).substr(m.value_begin + 1, end - m.value_begin - 1));
}

}  // namespace

bool IsPinDataName(std::string_view name) { return name == "PinData" || name == "EncPinData"; }

std::string HiddenForLog(const std::string& value) { return std::string(value.size(), '*'); }

std::string LoggedValue(std::string_view key, const std::string& value) {
  return IsPinDataName(key) ? HiddenForLog(value) : value;
}

std::string LoggedEventData(std::string_view event, const std::string& data) {
  return IsPinDataName(event) ? HiddenForLog(data) : data;
}

std::string LoggedEventData(int event, const std::string& data) {
  return event == kEventPinData || event == kEventEncPinData ? HiddenForLog(data) : data;
}

std::string MaskPinDataForLog(const std::string& json_text) {
  const std::vector<Member> members = AllMembersOf(json_text);
  bool pin_event = false;
  for (const Member& m : members) {
    if (m.name == "ResEvent" && IsPinDataName(StringValue(json_text, m))) pin_event = true;
  }
  std::string out = json_text;
  for (const Member& m : members) {
    if (IsPinDataName(m.name) || (pin_event && m.name == "ResEventData")) Hide(&out, m);
  }
  return out;
}

std::string MaskJsonMemberForLog(const std::string& json_text, std::string_view name) {
  std::string out = json_text;
  for (const Member& m : AllMembersOf(json_text)) {
    if (m.name == name) Hide(&out, m);
  }
  return out;
}

}  // namespace nfc
