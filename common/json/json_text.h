// The indented JSON layout both deliverables write: the agent was written against it, and the
// console's server queries use the same writer. Texts are CP949 bytes; bytes of 0x80 and above
// (Korean text) pass through unchanged, where a UTF-8 writer would mangle them.
//
// Pure; safe anywhere.
#ifndef VELKA_COMMON_JSON_JSON_TEXT_H_
#define VELKA_COMMON_JSON_JSON_TEXT_H_

#include <json/value.h>

#include <string>

namespace velka {

// "{", one member per line indented by three blanks as "name" : value, members in ascending byte
// order of their names, "}" and a line feed. An empty object is "{}".
std::string StyledJson(const Json::Value& value);

// The quoted form of a text: \" \\ \b \f \n \r \t, \uXXXX (upper-case) for other bytes 1..31,
// every other byte unchanged.
std::string QuoteJson(const std::string& text);

}  // namespace velka

#endif  // VELKA_COMMON_JSON_JSON_TEXT_H_
