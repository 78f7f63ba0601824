// Request layout and answer flattening; see json_text.h.
#include "nfc/agent/json_text.h"

#include <json/writer.h>

#include <cstdio>

namespace nfc {
namespace {

void Indent(std::string* out, int depth) { out->append(static_cast<std::size_t>(depth) * 3, ' '); }

void WriteValue(const Json::Value& v, int depth, std::string* out);

void WriteObject(const Json::Value& v, int depth, std::string* out) {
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
    case Json::nullValue: out->append("null"); break;
    case Json::intValue: out->append(std::to_string(v.asLargestInt())); break;
    case Json::uintValue: out->append(std::to_string(v.asLargestUInt())); break;
    case Json::realValue: out->append(Json::valueToString(v.asDouble())); break;
    case Json::stringValue: out->append(QuoteJson(v.asString())); break;
    case Json::booleanValue: out->append(v.asBool() ? "true" : "false"); break;
    case Json::arrayValue: WriteArray(v, depth, out); break;
    case Json::objectValue: WriteObject(v, depth, out); break;
  }
}

// A scalar as the response store keeps it: integers in decimal, a real number cut at its point,
// booleans as true/false; objects, arrays and null as an empty text.
std::string ScalarText(const Json::Value& v) {
  switch (v.type()) {
    case Json::stringValue: return v.asString();
    case Json::intValue: return std::to_string(v.asLargestInt());
    case Json::uintValue: return std::to_string(v.asLargestUInt());
    case Json::realValue: {
      char buf[512];
      snprintf(buf, sizeof buf, "%f", v.asDouble());
      std::string s = buf;
      return s.substr(0, s.find('.'));
    }
    case Json::booleanValue: return v.asBool() ? "true" : "false";
    default: return "";
  }
}

// An element of a nested list: its string, the JSON text of a number, or true/false.
std::string ItemText(const Json::Value& v) {
  switch (v.type()) {
    case Json::stringValue: return v.asString();
    case Json::intValue: return std::to_string(v.asLargestInt());
    case Json::uintValue: return std::to_string(v.asLargestUInt());
    case Json::realValue: return Json::valueToString(v.asDouble());
    case Json::booleanValue: return v.asBool() ? "true" : "false";
    default: return "";
  }
}

bool IsList(const Json::Value& v) { return v.isArray() || v.isNull(); }

}  // namespace

std::string QuoteJson(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (unsigned char c : text) {
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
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
  out.push_back('\n');
  return out;
}

FieldMap FlattenAnswer(const Json::Value& root, FlattenCountLog log) {
  FieldMap map;
  if (!root.isObject()) return map;
  for (const std::string& name : root.getMemberNames()) {
    const Json::Value& member = root[name];
    if (!IsList(member)) {
      map.emplace(name, ScalarText(member));
      continue;
    }
    int groups = 0;
    for (const Json::Value& element : member) {
      if (!element.isObject() && !element.isNull()) continue;  // not numbered
      const std::string i = std::to_string(groups);
      if (element.isObject()) {
        for (const std::string& m : element.getMemberNames()) {
          const Json::Value& field = element[m];
          if (!IsList(field)) {
            map.emplace(name + m + i, ScalarText(field));
            continue;
          }
          int j = 0;
          for (const Json::Value& item : field) map.emplace(name + i + m + std::to_string(j++), ItemText(item));
          map.emplace(name + i + m, std::to_string(field.size()));
        }
      }
      ++groups;
    }
    const std::string count = std::to_string(groups);
    map.emplace(name, count);
    if (log != nullptr) log(name, count);
  }
  return map;
}

}  // namespace nfc
