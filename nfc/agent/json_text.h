// The JSON text forms the agent conversation uses: the indented request layout the agent was
// written against (shared with the console, common/json/json_text.h), and the flattening of an
// answer into the response store's keys.
//
// Texts are CP949 bytes; bytes of 0x80 and above (Korean text) pass through unchanged.
#ifndef VELKA_NFC_AGENT_JSON_TEXT_H_
#define VELKA_NFC_AGENT_JSON_TEXT_H_

#include <json/value.h>

#include <string>

#include "common/json/json_text.h"
#include "nfc/exports/field_stores.h"

namespace nfc {

using velka::QuoteJson;
using velka::StyledJson;

// Called for every array or null root member after it was flattened: its name and group count.
using FlattenCountLog = void (*)(const std::string& name, const std::string& count);

// The response store's keys of an answer (see the key scheme in the list exports): scalars under
// their names; arrays as numbered groups "NMi", nested arrays as "NiMj" with the count "NiM", and
// the group count under "N". The first value written for a key stays.
FieldMap FlattenAnswer(const Json::Value& root, FlattenCountLog log = nullptr);

}  // namespace nfc

#endif  // VELKA_NFC_AGENT_JSON_TEXT_H_
