// The JSON message model; see obj_model.h.
#include "common/json/obj_model.h"

#include <json/reader.h>

#include <charconv>
#include <cstdlib>
#include <exception>

#include "common/json/json_text.h"
#include "common/log/simple_log.h"
#include "platform/codepage.h"

namespace velka {
namespace {

// A text becomes a typed value: kJsonInt uses atoi, so "12x" gives 12 and "abc" gives 0. kJsonBool
// is true only for the exact text "true". kJsonReal uses strtod, and any other type keeps the
// text.
Json::Value Typed(const std::string& value, int value_type) {
  switch (value_type) {
    case kJsonInt:
      return Json::Value(atoi(value.c_str()));
    case kJsonBool:
      return Json::Value(value == "true");
    case kJsonReal:
      return Json::Value(strtod(value.c_str(), nullptr));
    default:
      return Json::Value(value);
  }
}

// The member `key` of `v`; null when `v` is no object or has no such member. (Indexing a value
// that is no object throws in the JSON library, and an answer may be anything.)
const Json::Value* Member(const Json::Value& v, const std::string& key) {
  if (!v.isObject()) return nullptr;
  // find returns a pointer into v, or null when the member is absent, and never adds a member the
  // way operator[] on a non-const value would.
  return v.find(key.data(), key.data() + key.size());
}

// A text that is exactly a decimal integer of the 64-bit range, as its canonical decimal text.
bool DecimalText(const std::string& text, std::string* out) {
  long long n = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, n);
  // from_chars rejects a leading "+" or blank, ptr != end rejects trailing text such as "12a", and
  // out-of-range digits fail. "0042" passes and becomes "42".
  if (ec != std::errc() || ptr != end || text.empty()) return false;
  *out = std::to_string(n);
  return true;
}

bool ReadAs(const Json::Value& v, int kind, std::string* out) {
  switch (kind) {
    case kJsonReadText:
      if (v.isString()) {
        *out = v.asString();
        return true;
      }
      // A text read also accepts a 64-bit integral number as its decimal text; booleans, nulls,
      // arrays, objects and fractional numbers fail.
      if (v.isInt64()) {
        *out = std::to_string(v.asInt64());
        return true;
      }
      return false;
    case kJsonReadInt:
      if (v.isInt64()) {  // integers, and real numbers without a fraction, of the 64-bit range
        *out = std::to_string(v.asInt64());
        return true;
      }
      return v.isString() && DecimalText(v.asString(), out);
    default:
      return false;
  }
}

}  // namespace

bool ObjModel::SetModel(const std::string& text) {
  // Conversion comes first, so the log line and the parser both see the CP949 text.
  const std::string received = ReceiveText(text);
  g_Log.WriteLog(LOG_DEBUG, "RECV_DATA : [%s]", received.c_str());
  if (!JsonReadData(received)) {
    g_Log.WriteLog(LOG_WARN, "JsonReadData FAIL");
    return false;
  }
  return true;
}

void ObjModel::SetJsonData(const std::string& key, const std::string& key2,
                           const std::string& value, int value_type, int attach, int depth) {
  // For example, ("items","a","1",kJsonInt,0,0) and then ("items","b","x",kJsonString,1,0) give
  // request {"items":[{"a":1,"b":"x"}]}. The element then starts empty again, and the list keeps
  // growing until GetJsonData.
  Json::Value v = Typed(value, value_type);
  if (depth == 1) {
    m_jsonRequest[key] = v;
  } else if (depth == 0) {
    m_jsonListElem[key2] = v;
    if (attach != 0) {
      m_jsonList.append(m_jsonListElem);
      m_jsonRequest[key] = m_jsonList;
      m_jsonListElem = Json::Value();
    }
  } else {
    // At this depth every non-string type goes through atoi, so "1.5" is stored as 1 and "true" as
    // 0.
    m_jsonRequest[key][key2] =
        value_type != kJsonString ? Json::Value(atoi(value.c_str())) : Json::Value(value);
  }
}

std::string ObjModel::GetJsonData() {
  // A request with no member set is still written as an object, "{}".
  std::string text =
      StyledJson(m_jsonRequest.isNull() ? Json::Value(Json::objectValue) : m_jsonRequest);
  m_jsonRequest = Json::Value();
  // The list goes back to an empty array, not null, so the next append starts a fresh list.
  m_jsonList = Json::Value(Json::arrayValue);
  m_jsonListElem = Json::Value();
  m_jsonResponse = Json::Value();
  return text;
}

bool ObjModel::JsonReadData(const std::string& text) {
  m_strRecvData = text;
  // Features::all allows comments. The third argument, false, drops comments instead of attaching
  // them to values.
  Json::Reader reader(Json::Features::all());
  Json::Value parsed;
  bool ok = false;
  try {
    ok = reader.parse(text, parsed, false);
    if (!ok) m_strParseError = reader.getFormattedErrorMessages();
  } catch (const std::exception& e) {
    // The reader throws instead of failing when arrays and objects nest past its limit.
    m_strParseError = e.what();
  }
  if (!ok) {
    g_Log.WriteLog(LOG_DEBUG, "PARSING FAIL MGS : [%s]", m_strParseError.c_str());
    return false;
  }
  // The parsed answer is replaced only on success; after a failure the previous answer stays
  // readable, although m_strRecvData already holds the new text.
  m_jsonResponse = std::move(parsed);
  return true;
}

bool ObjModel::GetJsonValue(const std::string& key, int kind, std::string* out) const {
  const Json::Value* v = Member(m_jsonResponse, key);
  return v != nullptr && ReadAs(*v, kind, out);
}

bool ObjModel::GetJsonValue(const std::string& key, const std::string& key2, int kind,
                            std::string* out) const {
  const Json::Value* object = Member(m_jsonResponse, key);
  // Both levels must exist, and the outer one must be an object; a missing outer key fails before
  // key2 is looked at.
  const Json::Value* v = object != nullptr ? Member(*object, key2) : nullptr;
  return v != nullptr && ReadAs(*v, kind, out);
}

std::string ObjModel::GetJsonColumn(const std::string& object_key, const std::string& array_key,
                                    const std::string& field, int kind) const {
  const Json::Value* object = Member(m_jsonResponse, object_key);
  const Json::Value* array = object != nullptr ? Member(*object, array_key) : nullptr;
  if (array == nullptr || !array->isArray()) return {};
  // The count comes from the array size before the walk. Any element that fails returns empty, so
  // a partial column is never produced.
  std::string column = std::to_string(array->size()) + "|";
  for (const Json::Value& element : *array) {
    const Json::Value* v = Member(element, field);
    std::string text;
    // An element that is no object gives null from Member, so it fails here like a missing field.
    if (v == nullptr || !ReadAs(*v, kind, &text)) return {};
    column += text;
    column += '|';
  }
  return column;
}

std::string ObjModel::RootText(const char* name) const {
  if (!m_jsonResponse.isObject()) return {};
  // The const operator[] yields a null value for an absent member, which falls through every test
  // below to the empty result.
  const Json::Value& v = m_jsonResponse[name];
  if (v.isString()) return v.asString();
  if (v.isBool()) return v.asBool() ? "true" : "false";
  // An unsigned number above the signed range has no signed form (the library throws for it).
  if (v.isInt64()) return std::to_string(v.asInt64());
  if (v.isUInt64()) return std::to_string(v.asUInt64());
  // to_string prints six decimals, so 1.5 gives "1.500000".
  if (v.isDouble()) return std::to_string(v.asDouble());
  return {};
}

std::string ObjModel::ReceiveText(const std::string& utf8) {
  m_strRecvData = platform::Utf8ToCp949(utf8);
  return m_strRecvData;
}

bool SplitColumn(const std::string& column, std::vector<std::string>* values) {
  values->clear();
  const std::size_t bar = column.find('|');
  std::string count_text;
  // The count must already be in canonical form: "042|..." and "+2|..." fail because DecimalText
  // would rewrite them.
  if (bar == std::string::npos || !DecimalText(column.substr(0, bar), &count_text) ||
      count_text != column.substr(0, bar))
    return false;
  const long long count = std::stoll(count_text);
  std::vector<std::string> parts;
  std::size_t start = bar + 1;
  // "2|a||" yields "a" and an empty value; each value ends at the next bar.
  while (start < column.size()) {
    const std::size_t end = column.find('|', start);
    if (end == std::string::npos) return false;  // a value without its closing "|"
    parts.push_back(column.substr(start, end - start));
    start = end + 1;
  }
  // A negative count such as "-1|" fails here, since the number of values is never negative.
  if (count < 0 || static_cast<unsigned long long>(count) != parts.size()) return false;
  *values = std::move(parts);
  return true;
}

}  // namespace velka
