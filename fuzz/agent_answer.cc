// Fuzz target: the local agent's answers (nfc/agent), as the read thread hands them over: the
// reply is cut after "Connection: close" (a reply without it is taken whole here, so the JSON
// handling is reached either way), converted to CP949, masked and scrambled for the log, parsed,
// and flattened into the response store as a payment event; the same body is also read as the
// answer to a status request.
//
// Beside memory faults it checks what reaches the log: the masked text keeps every byte but the
// hidden ones (which become '*'), its scrambled form unscrambles to it, and when the answer is
// JSON the masked text still carries no PIN data: every PinData and EncPinData member, and the
// ResEventData of a PinData or EncPinData event, reads as asterisks.
#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "fuzz/fuzz_check.h"
#include "nfc/agent/command_codes.h"
#include "nfc/agent/log_mask.h"
#include "nfc/agent/message_text.h"
#include "nfc/agent/start_process_model.h"
#include "nfc/agent/start_velka_model.h"
#include "nfc/exports/field_stores.h"

namespace {

bool Hidden(const std::string& value) { return value.find_first_not_of('*') == std::string::npos; }

// Whether some member ResEvent, at any depth, names a PIN event.
bool HasPinEvent(const Json::Value& v) {
  if (v.isObject()) {
    for (const std::string& name : v.getMemberNames()) {
      const Json::Value& member = v[name];
      if (name == "ResEvent" && member.isString() && nfc::IsPinDataName(member.asString()))
        return true;
      if (HasPinEvent(member)) return true;
    }
  } else if (v.isArray()) {
    for (const Json::Value& element : v) {
      if (HasPinEvent(element)) return true;
    }
  }
  return false;
}

// Checks that no PIN value is readable in the parsed log text `v`.
void CheckNoPin(const Json::Value& v, bool pin_event) {
  if (v.isObject()) {
    for (const std::string& name : v.getMemberNames()) {
      const Json::Value& member = v[name];
      if (member.isString() &&
          (nfc::IsPinDataName(name) || (pin_event && name == "ResEventData"))) {
        FUZZ_CHECK(Hidden(member.asString()), "the log shows %s [%s]", name.c_str(),
                   member.asString().c_str());
      }
      CheckNoPin(member, pin_event);
    }
  } else if (v.isArray()) {
    for (const Json::Value& element : v) CheckNoPin(element, pin_event);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);
  std::string body;
  if (!nfc::CutReplyBody(reply, &body)) body = reply;

  // A payment event, as the session window takes it. Its callers catch what the JSON reader
  // throws (it refuses nesting past its limit by throwing), so the target does too.
  nfc::StartVelkaModel session;
  session.SetMode(nfc::kCmdVelkaRun);
  try {
    if (session.SetModel(body)) {
      const std::string event = nfc::SendData().GetDataCopy("ResEvent");
      const std::string event_data = nfc::SendData().GetDataCopy("ResEventData");
      const std::string logged = nfc::LoggedEventData(event, event_data);
      if (nfc::IsPinDataName(event)) FUZZ_CHECK(Hidden(logged), "event data logged in the clear");
    }
  } catch (const std::exception&) {
  }
  // The answer to a status request.
  nfc::StartVelkaModel status;
  status.SetMode(nfc::kCmdStatus);
  try {
    status.SetModel(body);
  } catch (const std::exception&) {
  }
  status.GetModelData(nfc::kModelStatus);
  status.GetModelData(nfc::kModelVelkaTrid);

  // What the log gets of the received text.
  const std::string& received = session.received_text();
  const std::string masked = nfc::MaskPinDataForLog(received);
  FUZZ_CHECK(masked.size() == received.size(), "masking changed the length");
  for (std::size_t i = 0; i < masked.size(); ++i) {
    FUZZ_CHECK(masked[i] == received[i] || masked[i] == '*', "masking changed byte %zu", i);
  }
  FUZZ_CHECK(nfc::UnscrambleLogText(nfc::ScrambleLogText(masked)) == masked,
             "the scrambled log text does not unscramble");
  nfc::StartVelkaModel reader;
  bool parsed = false;
  try {
    parsed = reader.JsonReadData(masked);
  } catch (const std::exception&) {
  }
  if (parsed) CheckNoPin(reader.parsed_response(), HasPinEvent(reader.parsed_response()));
  nfc::SendData().Clear();
  return 0;
}
