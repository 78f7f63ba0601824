// See log_mask.h.
#include "nfc/agent/log_mask.h"

#include <vector>

#include "nfc/agent/command_codes.h"

namespace nfc {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::size_t SkipBlanks(const std::string& t, std::size_t i) {
  while (i < t.size() && IsBlank(t[i])) ++i;
  return i;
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
// counted, strings skipped), or a bare number, true, false or null.
std::size_t ValueEnd(const std::string& t, std::size_t i) {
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
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return i + 1;
      ++i;
    }
    return t.size();
  }
  while (i < t.size() && !IsBlank(t[i]) && t[i] != ',' && t[i] != '}' && t[i] != ']') ++i;
  return i;
}

// One member of a JSON text: its name as written and where its value lies.
struct Member {
  std::string_view name;
  std::size_t value_begin, value_end;
};

// Every member at any depth, found by the text alone: a string followed by ":" is a member name.
// A text that does not parse (cut short, garbage around it) still gives the members it has.
std::vector<Member> MembersOf(const std::string& t) {
  std::vector<Member> members;
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] != '"') {
      ++i;
      continue;
    }
    const std::size_t end = StringEnd(t, i);
    const std::size_t colon = SkipBlanks(t, end);
    if (end == t.size() || colon >= t.size() || t[colon] != ':') {
      i = end;
      continue;
    }
    const std::size_t value = SkipBlanks(t, colon + 1);
    const std::size_t value_end = ValueEnd(t, value);
    members.push_back({std::string_view(t).substr(i + 1, end - i - 2), value, value_end});
    // Members inside an object or array value are read on; a string value is never a name.
    i = value < t.size() && (t[value] == '{' || t[value] == '[') ? value + 1 : value_end;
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

// The text of a string value, as written between its quotes.
std::string_view StringValue(const std::string& t, const Member& m) {
  if (m.value_begin >= m.value_end || t[m.value_begin] != '"') return {};
  std::size_t end = m.value_end;
  if (end - m.value_begin >= 2 && t[end - 1] == '"') --end;
  return std::string_view(t).substr(m.value_begin + 1, end - m.value_begin - 1);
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
  const std::vector<Member> members = MembersOf(json_text);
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
  for (const Member& m : MembersOf(json_text)) {
    if (m.name == name) Hide(&out, m);
  }
  return out;
}

}  // namespace nfc
