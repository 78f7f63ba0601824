// ObjModel: the JSON message model of both deliverables. It builds one request object field by
// field and writes it in the indented layout, parses an answer, and reads values of the parsed
// answer: one value by its key (or by an object key and a key below it), or one field of every
// element of an array (the column walk). The library derives its agent models from it; the
// console uses it for its server queries.
//
// Every read of the parsed answer says whether it found a value of the asked kind: an answer is
// outside input, and a missing or mistyped value must reach the caller as a failure, never as an
// empty or zero figure.
//
// Thread safety: none; a model is used by one thread.
#ifndef VELKA_COMMON_JSON_OBJ_MODEL_H_
#define VELKA_COMMON_JSON_OBJ_MODEL_H_

#include <json/value.h>

#include <string>
#include <vector>

namespace velka {

// Value types of SetJsonData.
enum JsonValueType { kJsonString = 0, kJsonInt = 1, kJsonBool = 2, kJsonReal = 3 };

// Value kinds of the reads of a parsed answer.
enum JsonReadKind {
  // A text; an integral number gives its decimal text.
  kJsonReadText = 18,
  // An integer (64-bit) as decimal text: a JSON integer, a real number without a fraction, or a
  // text that is exactly a decimal integer ("-12", "0042").
  kJsonReadInt = 19,
};

class ObjModel {
 public:
  ObjModel() = default;
  virtual ~ObjModel() = default;
  ObjModel(const ObjModel&) = delete;
  ObjModel& operator=(const ObjModel&) = delete;

  virtual void SetMode(int code) { (void)code; }
  // Takes a received answer (UTF-8): converts it to CP949, keeps it, logs "RECV_DATA : [%s]"
  // (DEBUG) and parses it; "JsonReadData FAIL" (WARN) and false when it is no JSON document.
  virtual bool SetModel(const std::string& text);

  // Sets one member of the request. Depth 1: request[key] = value. Depth 0: builds a list element
  // (request[key] becomes the whole list when `attach` is set). Other depths:
  // request[key][key2] = value.
  void SetJsonData(const std::string& key, const std::string& key2, const std::string& value,
                   int value_type, int attach, int depth);
  // The request as JSON text; empties the request, the list and the parsed answer.
  std::string GetJsonData();
  // Parses `text` in full (comments allowed); on failure keeps the reader's messages, logs them
  // ("PARSING FAIL MGS : [%s]", DEBUG) and returns false. Nesting too deep for the reader is a
  // failure like any other.
  bool JsonReadData(const std::string& text);

  // root[key], or root[key][key2], of the parsed answer as `kind` (JsonReadKind). False (and
  // `*out` untouched) when the path does not lead to a value of that kind.
  bool GetJsonValue(const std::string& key, int kind, std::string* out) const;
  bool GetJsonValue(const std::string& key, const std::string& key2, int kind,
                    std::string* out) const;
  // The column walk: field `field` of every element of the array root[object_key][array_key], as
  // "count|" followed by each value and "|" ("2|20241216|20241215|"). Empty when root[object_key]
  // is no object, the array is missing or no array, or an element is no object or lacks a value
  // of `kind` in `field`. SplitColumn turns the text into the values.
  std::string GetJsonColumn(const std::string& object_key, const std::string& array_key,
                            const std::string& field, int kind) const;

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

// Splits a column text of GetJsonColumn into its values. False (and `*values` empty) unless the
// text is a count followed by "|" and exactly that many values, each ended by "|"; a value that
// itself holds a "|" therefore fails the split instead of shifting the values after it.
bool SplitColumn(const std::string& column, std::vector<std::string>* values);

}  // namespace velka

#endif  // VELKA_COMMON_JSON_OBJ_MODEL_H_
