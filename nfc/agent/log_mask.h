// The log forms of PIN data and credentials: what a log line shows of a value, of an event's data
// and of a JSON text that may carry them. Every log site that can meet PIN data writes through
// these, so the rule lives in one place.
//
// Thread safety: pure functions; safe from any thread.
#ifndef VELKA_NFC_AGENT_LOG_MASK_H_
#define VELKA_NFC_AGENT_LOG_MASK_H_

#include <string>
#include <string_view>

namespace nfc {

// PIN data never reaches a log line, in any environment: every line that can carry it writes it
// through one of the functions below. A hidden value is written as asterisks of the same length in
// bytes, so a support engineer still sees that a value was there and how long it was. What goes to
// the agent and to the host program is never changed by them.

// True for the names of PIN data: the keys "PinData" and "EncPinData" of a request or an answer,
// and the agent events of the same names.
bool IsPinDataName(std::string_view name);
// `value` as the log shows it: asterisks of its length.
std::string HiddenForLog(const std::string& value);
// The value of `key` as the log shows it: hidden when `key` names PIN data.
std::string LoggedValue(std::string_view key, const std::string& value);
// The data of the agent event `event` (its name, or its number as the host program receives it)
// as the log shows it: hidden for the PinData and EncPinData events.
std::string LoggedEventData(std::string_view event, const std::string& data);
std::string LoggedEventData(int event, const std::string& data);

// A JSON text in any layout (a request, an agent's answer, also one cut short) as the log shows
// it: the value of every member named PinData or EncPinData, at any depth, is hidden, and so is
// the value of ResEventData when the text carries a PinData or EncPinData event. Everything else
// is kept byte for byte.
std::string MaskPinDataForLog(const std::string& json_text);
// A JSON text with the value of every member named `name` hidden: a credential inside a message
// body that is logged.
std::string MaskJsonMemberForLog(const std::string& json_text, std::string_view name);

}  // namespace nfc

#endif  // VELKA_NFC_AGENT_LOG_MASK_H_
