// ObjModel: the message model of the agent conversation. It builds one request object field by
// field, writes it as the agent's JSON text, parses an answer, and flattens it into the response
// store. StartVelkaModel (one per payment session) and StartProcessModel (the orchestrator's)
// derive from it and decide what they keep of an answer.
//
// Thread safety: none; a model is used by one thread (the host program's).
#ifndef VELKA_NFC_AGENT_OBJ_MODEL_H_
#define VELKA_NFC_AGENT_OBJ_MODEL_H_

#include <json/value.h>

#include <string>

namespace nfc {

class StartVelkaInterface;

// Identifiers of GetModelData.
inline constexpr int kModelStatus = 210;
inline constexpr int kModelVelkaTrid = 211;

// Value types of SetJsonData.
enum JsonValueType { kJsonString = 0, kJsonInt = 1, kJsonBool = 2, kJsonReal = 3 };

class ObjModel {
 public:
  ObjModel() = default;
  virtual ~ObjModel() = default;
  ObjModel(const ObjModel&) = delete;
  ObjModel& operator=(const ObjModel&) = delete;

  virtual void SetMode(int code) { (void)code; }
  // Takes a received answer (UTF-8), converts, logs, parses and keeps what the command needs.
  virtual bool SetModel(const std::string& text) = 0;
  virtual void SetInterface(StartVelkaInterface* session) = 0;
  virtual std::string GetModelData(int id) = 0;

  // Sets one member of the request. Depth 1: request[key] = value. Depth 0: builds a list element
  // (request[key] becomes the whole list when `attach` is set). Other depths:
  // request[key][key2] = value.
  void SetJsonData(const std::string& key, const std::string& key2, const std::string& value,
                   int value_type, int attach, int depth);
  // The request as JSON text; empties the request, the list and the parsed answer.
  std::string GetJsonData();
  // Parses `text` in full (comments allowed); on failure keeps the reader's messages.
  bool JsonReadData(const std::string& text);
  // Replaces the response store's entries with the flattened parsed answer.
  void JsonParseToMap();

  const Json::Value& parsed_response() const { return m_jsonResponse; }
  const std::string& parse_error() const { return m_strParseError; }
  const std::string& received_text() const { return m_strRecvData; }

 protected:
  // A root member of the parsed answer as text; empty when absent, null or not a scalar.
  std::string RootText(const char* name) const;
  // Converts a received UTF-8 text to CP949 and keeps it as the received text.
  std::string ReceiveText(const std::string& utf8);

 private:
  Json::Value m_jsonRequest;
  Json::Value m_jsonList{Json::arrayValue};
  Json::Value m_jsonListElem;
  Json::Value m_jsonResponse;
  std::string m_strParseError;
  std::string m_strRecvData;
};

}  // namespace nfc

#endif  // VELKA_NFC_AGENT_OBJ_MODEL_H_
