// The indented JSON layout; see json_text.h.
#include "common/json/json_text.h"

#include <json/writer.h>

#include <cstdio>

namespace velka {
namespace {

// Each level adds three blanks, so depth 2 gives six.
void Indent(std::string* out, int depth) { out->append(static_cast<std::size_t>(depth) * 3, ' '); }

void WriteValue(const Json::Value& v, int depth, std::string* out);

void WriteObject(const Json::Value& v, int depth, std::string* out) {
  // An empty object is written inline as "{}" at any depth, with no line break or indent.
  if (v.empty()) {
    out->append("{}");
    return;
  }
  out->append("{\n");
  const Json::Value::Members names = v.getMemberNames();  // ascending byte order
  for (std::size_t i = 0; i < names.size(); ++i) {
    Indent(out, depth + 1);
    out->append(QuoteJson(names[i]));
    out->append(" : ");
    WriteValue(v[names[i]], depth + 1, out);
    // Every member but the last gets a comma, so the output has no trailing comma after the final
    // member.
    if (i + 1 < names.size()) out->push_back(',');
    out->push_back('\n');
  }
  Indent(out, depth);
  out->push_back('}');
}

void WriteArray(const Json::Value& v, int depth, std::string* out) {
  if (v.empty()) {
    out->append("[]");
    return;
  }
  out->append("[\n");
  for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
    Indent(out, depth + 1);
    WriteValue(v[i], depth + 1, out);
    if (i + 1 < v.size()) out->push_back(',');
    out->push_back('\n');
  }
  Indent(out, depth);
  out->push_back(']');
}

void WriteValue(const Json::Value& v, int depth, std::string* out) {
  switch (v.type()) {
    case Json::nullValue:
      out->append("null");
      break;
    case Json::intValue:
      // Integers are printed from their 64-bit value, so large numbers keep every digit.
      out->append(std::to_string(v.asLargestInt()));
      break;
    case Json::uintValue:
      out->append(std::to_string(v.asLargestUInt()));
      break;
    case Json::realValue:
      // Real numbers go through the JSON library's own number text instead of a fixed printf
      // format.
      out->append(Json::valueToString(v.asDouble()));
      break;
    case Json::stringValue:
      out->append(QuoteJson(v.asString()));
      break;
    case Json::booleanValue:
      out->append(v.asBool() ? "true" : "false");
      break;
    case Json::arrayValue:
      WriteArray(v, depth, out);
      break;
    case Json::objectValue:
      WriteObject(v, depth, out);
      break;
  }
}

}  // namespace

std::string QuoteJson(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  // Bytes are read as unsigned char, so 0x80 and above compare as large values and reach the
  // default branch, which keeps them unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      default:
        if (c >= 1 && c <= 31) {
          char buf[8];
          snprintf(buf, sizeof buf, "\\u%04X", c);
          out.append(buf);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string StyledJson(const Json::Value& value) {
  std::string out;
  WriteValue(value, 0, &out);
  // A single line feed ends the whole document, not each nested value.
  out.push_back('\n');
  return out;
}

}  // namespace velka
