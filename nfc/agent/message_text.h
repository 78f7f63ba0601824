// Helpers of the agent messages: the transaction identifier of a request and the scrambled log form
// of an agent's answer. What is scrambled is masked first, so the masking (log_mask.h) comes with
// this header.
#ifndef VELKA_NFC_AGENT_MESSAGE_TEXT_H_
#define VELKA_NFC_AGENT_MESSAGE_TEXT_H_

#include <string>

#include "nfc/agent/log_mask.h"

namespace nfc {

// "yyyymmddhhmmssmmm_PPPPRRRR": local time with milliseconds, the process id (at least four
// digits) and a pseudo-random number 0..9999. Fresh for every command but "VelkaReConnect".
std::string MakeVelkaTRID();

// The byte that ScrambleLogText combines with every byte of a logged answer. Whoever reads such a
// log uses the same byte.
inline constexpr unsigned char kLogMask = 0x5A;

// Every byte XOR `mask`, then standard Base64: answers of the production environment reach the log
// only in this form. The scrambling is reversible by anyone who has the log, so what it covers is
// masked (MaskPinDataForLog) before it is scrambled.
std::string ScrambleLogText(const std::string& text, unsigned char mask = kLogMask);
// The inverse, for support tools and tests.
std::string UnscrambleLogText(const std::string& scrambled, unsigned char mask = kLogMask);

}  // namespace nfc

#endif  // VELKA_NFC_AGENT_MESSAGE_TEXT_H_
