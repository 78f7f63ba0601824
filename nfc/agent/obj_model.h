// ObjModel (library): the message model of the agent conversation. The JSON model itself (request
// building, the agent's indented layout, parsing, reads of an answer) is shared with the console
// (common/json/obj_model.h); the library adds what is its own: the session interface, the
// identifiers of GetModelData and the flattening of an answer into the response store.
// StartVelkaModel (one per payment session) and StartProcessModel (the orchestrator's) derive from
// it and decide what they keep of an answer.
//
// Thread safety: none; a model is used by one thread (the host program's).
#ifndef VELKA_NFC_AGENT_OBJ_MODEL_H_
#define VELKA_NFC_AGENT_OBJ_MODEL_H_

#include <string>

#include "common/json/obj_model.h"

namespace nfc {

class StartVelkaInterface;

// Identifiers of GetModelData.
inline constexpr int kModelStatus = 210;
inline constexpr int kModelVelkaTrid = 211;

// Value types of SetJsonData.
using velka::JsonValueType;
using velka::kJsonBool;
using velka::kJsonInt;
using velka::kJsonReal;
using velka::kJsonString;

class ObjModel : public velka::ObjModel {
 public:
  // Takes a received answer (UTF-8), converts, logs, parses and keeps what the command needs.
  bool SetModel(const std::string& text) override = 0;
  virtual void SetInterface(StartVelkaInterface* session) = 0;
  virtual std::string GetModelData(int id) = 0;

  // Replaces the response store's entries with the flattened parsed answer.
  void JsonParseToMap();
};

}  // namespace nfc

#endif  // VELKA_NFC_AGENT_OBJ_MODEL_H_
