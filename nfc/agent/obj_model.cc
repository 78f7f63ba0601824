// The message model; see obj_model.h.
#include "nfc/agent/obj_model.h"

#include <json/reader.h>

#include <cstdlib>

#include "common/log/simple_log.h"
#include "nfc/agent/json_text.h"
#include "nfc/exports/field_stores.h"
#include "platform/codepage.h"

namespace nfc {
namespace {

Json::Value Typed(const std::string& value, int value_type) {
  switch (value_type) {
    case kJsonInt: return Json::Value(atoi(value.c_str()));
    case kJsonBool: return Json::Value(value == "true");
    case kJsonReal: return Json::Value(strtod(value.c_str(), nullptr));
    default: return Json::Value(value);
  }
}

void LogCount(const std::string& name, const std::string& count) {
  g_Log.WriteLog(LOG_DEBUG, "----jsonParse Count : key[%s] value[%s]", name.c_str(),
                 count.c_str());
}

}  // namespace

void ObjModel::SetJsonData(const std::string& key, const std::string& key2,
                           const std::string& value, int value_type, int attach, int depth) {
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
    m_jsonRequest[key][key2] = value_type != kJsonString ? Json::Value(atoi(value.c_str()))
                                                         : Json::Value(value);
  }
}

std::string ObjModel::GetJsonData() {
  std::string text = StyledJson(m_jsonRequest.isNull() ? Json::Value(Json::objectValue)
                                                       : m_jsonRequest);
  m_jsonRequest = Json::Value();
  m_jsonList = Json::Value(Json::arrayValue);
  m_jsonListElem = Json::Value();
  m_jsonResponse = Json::Value();
  return text;
}

bool ObjModel::JsonReadData(const std::string& text) {
  m_strRecvData = text;
  Json::Reader reader(Json::Features::all());
  Json::Value parsed;
  if (!reader.parse(text, parsed, false)) {
    m_strParseError = reader.getFormattedErrorMessages();
    g_Log.WriteLog(LOG_DEBUG, "PARSING FAIL MGS : [%s]", m_strParseError.c_str());
    return false;
  }
  m_jsonResponse = std::move(parsed);
  return true;
}

void ObjModel::JsonParseToMap() { SendData().Replace(FlattenAnswer(m_jsonResponse, LogCount)); }

std::string ObjModel::RootText(const char* name) const {
  if (!m_jsonResponse.isObject()) return {};
  const Json::Value& v = m_jsonResponse[name];
  if (v.isString()) return v.asString();
  if (v.isBool()) return v.asBool() ? "true" : "false";
  if (v.isIntegral()) return std::to_string(v.asLargestInt());
  if (v.isDouble()) return std::to_string(v.asDouble());
  return {};
}

std::string ObjModel::ReceiveText(const std::string& utf8) {
  m_strRecvData = platform::Utf8ToCp949(utf8);
  return m_strRecvData;
}

}  // namespace nfc
