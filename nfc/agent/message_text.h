// Helpers of the agent messages: the transaction identifier of a request, the scrambled log form
// of an agent's answer, and the log form of a request (PIN data hidden).
#ifndef VELKA_NFC_AGENT_MESSAGE_TEXT_H_
#define VELKA_NFC_AGENT_MESSAGE_TEXT_H_

#include <string>

namespace nfc {

// "yyyymmddhhmmssmmm_PPPPRRRR": local time with milliseconds, the process id (at least four
// digits) and a pseudo-random number 0..9999. Fresh for every command but "VelkaReConnect".
std::string MakeVelkaTRID();

// The byte that ScrambleLogText combines with every byte of a logged answer. Whoever reads such a
// log uses the same byte.
inline constexpr unsigned char kLogMask = 0x5A;

// Every byte XOR `mask`, then standard Base64: answers of the production environment reach the log
// only in this form.
std::string ScrambleLogText(const std::string& text, unsigned char mask = kLogMask);
// The inverse, for support tools and tests.
std::string UnscrambleLogText(const std::string& scrambled, unsigned char mask = kLogMask);

// The request text as the log shows it: the value of every "PinData" member replaced by asterisks
// of the same length.
std::string MaskPinDataForLog(const std::string& json_text);

}  // namespace nfc

#endif  // VELKA_NFC_AGENT_MESSAGE_TEXT_H_
