// Request layout and answer flattening; see json_text.h.
#include "nfc/agent/json_text.h"

#include <json/writer.h>

#include <cstdio>

namespace nfc {
namespace {

// A scalar as the response store keeps it: integers in decimal, a real number cut at its point,
// booleans as true/false; objects, arrays and null as an empty text.
std::string ScalarText(const Json::Value& v) {
  switch (v.type()) {
    case Json::stringValue:
      return v.asString();
    case Json::intValue:
      return std::to_string(v.asLargestInt());
    case Json::uintValue:
      return std::to_string(v.asLargestUInt());
    case Json::realValue: {
      char buf[512];
      snprintf(buf, sizeof buf, "%f", v.asDouble());
      std::string s = buf;
      return s.substr(0, s.find('.'));
    }
    case Json::booleanValue:
      return v.asBool() ? "true" : "false";
    default:
      return "";
  }
}

// An element of a nested list: its string, the JSON text of a number, or true/false.
std::string ItemText(const Json::Value& v) {
  switch (v.type()) {
    case Json::stringValue:
      return v.asString();
    case Json::intValue:
      return std::to_string(v.asLargestInt());
    case Json::uintValue:
      return std::to_string(v.asLargestUInt());
    case Json::realValue:
      return Json::valueToString(v.asDouble());
    case Json::booleanValue:
      return v.asBool() ? "true" : "false";
    default:
      return "";
  }
}

bool IsList(const Json::Value& v) { return v.isArray() || v.isNull(); }

}  // namespace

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
          for (const Json::Value& item : field)
            map.emplace(name + i + m + std::to_string(j++), ItemText(item));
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
