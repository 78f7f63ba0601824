// The library's message model; see obj_model.h.
#include "nfc/agent/obj_model.h"

#include "common/log/simple_log.h"
#include "nfc/agent/json_text.h"
#include "nfc/exports/field_stores.h"

namespace nfc {
namespace {

// Passed to FlattenAnswer as its FlattenCountLog, so each array or null root member's group count
// shows at debug level.
void LogCount(const std::string& name, const std::string& count) {
  g_Log.WriteLog(LOG_DEBUG, "----jsonParse Count : key[%s] value[%s]", name.c_str(), count.c_str());
}

}  // namespace

// Replace drops whatever an earlier answer left in the response store.
void ObjModel::JsonParseToMap() { SendData().Replace(FlattenAnswer(parsed_response(), LogCount)); }

}  // namespace nfc
