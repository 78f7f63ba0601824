// The JSON model both deliverables share: the indented request layout, the reads of a parsed
// answer by kind (a missing or mistyped value is a failure, never an empty figure), the column
// walk over an array and its split, and parsing that fails instead of crashing on hostile input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json/obj_model.h"
#include "common/log/simple_log.h"
#include "tests/support/temp_dir.h"

using velka::kJsonReadInt;
using velka::kJsonReadText;
using velka::ObjModel;

namespace {

// The tests parse answers through JsonReadData, the path the window takes with an answer text.
bool Parse(ObjModel* m, const std::string& text) { return m->JsonReadData(text); }

TEST(SalesModelTest, RequestIsWrittenInTheIndentedLayoutWithSortedMembersAndThenEmptied) {
  ObjModel m;
  // Each value is set as a top-level member; the kind decides whether it is written as a string or
  // a number.
  m.SetJsonData("registrationNumber", "", "1234567890", velka::kJsonString, 0, 1);
  m.SetJsonData("posTid", "", "P1", velka::kJsonString, 0, 1);
  m.SetJsonData("endYmd", "", "20241216", velka::kJsonString, 0, 1);
  // Text given with the int kind is written as its leading number, so "12abc" appears as 12.
  m.SetJsonData("count", "", "12abc", velka::kJsonInt, 0, 1);
  // The CP949 bytes pass through unchanged, while the quote is escaped in the output.
  m.SetJsonData("name", "", "\xC7\xD1\"q", velka::kJsonString, 0, 1);  // CP949 stays as it is
  // Members come out in name order, indented by three spaces, with " : " between name and value
  // and a newline at the end.
  EXPECT_EQ(m.GetJsonData(),
            "{\n"
            "   \"count\" : 12,\n"
            "   \"endYmd\" : \"20241216\",\n"
            "   \"name\" : \"\xC7\xD1\\\"q\",\n"
            "   \"posTid\" : \"P1\",\n"
            "   \"registrationNumber\" : \"1234567890\"\n"
            "}\n");
  // Reading the request empties the model, so a second read gives only "{}\n".
  EXPECT_EQ(m.GetJsonData(), "{}\n");
}

TEST(SalesModelTest, ValuesAreReadOnlyWhenTheyAreOfTheAskedKind) {
  ObjModel m;
  // One object holds every kind of value the cases read: strings, integers, reals, values too big
  // for an int, digit strings, a bool, a null, an array and a nested object.
  ASSERT_TRUE(Parse(&m, R"({"s":"OK","n":12,"neg":-5,"r":12.0,"f":12.5,"big":123456789012,
      "huge":18446744073709551615,"digits":"0042","minus":"-7","mixed":"12a","blank":" 1",
      "b":true,"nul":null,"arr":[1],"obj":{"t":"2024","o":{}}})"));
  struct Case {
    const char* key;
    const char* key2;
    int kind;
    bool found;
    const char* value;
  } cases[] = {
      {"s", nullptr, kJsonReadText, true, "OK"},
      {"n", nullptr, kJsonReadText, true, "12"},
      {"b", nullptr, kJsonReadText, false, ""},
      {"nul", nullptr, kJsonReadText, false, ""},
      {"arr", nullptr, kJsonReadText, false, ""},
      {"absent", nullptr, kJsonReadText, false, ""},
      {"n", nullptr, kJsonReadInt, true, "12"},
      {"neg", nullptr, kJsonReadInt, true, "-5"},
      {"r", nullptr, kJsonReadInt, true, "12"},
      {"f", nullptr, kJsonReadInt, false, ""},
      {"big", nullptr, kJsonReadInt, true, "123456789012"},  // beyond 32 bits, not cut
      {"huge", nullptr, kJsonReadInt, false, ""},
      {"digits", nullptr, kJsonReadInt, true, "42"},
      {"minus", nullptr, kJsonReadInt, true, "-7"},
      {"mixed", nullptr, kJsonReadInt, false, ""},
      {"blank", nullptr, kJsonReadInt, false, ""},
      {"s", nullptr, kJsonReadInt, false, ""},
      {"obj", "t", kJsonReadText, true, "2024"},
      {"obj", "o", kJsonReadText, false, ""},
      {"obj", "absent", kJsonReadText, false, ""},
      {"s", "t", kJsonReadText, false, ""},  // below a text: nothing, no throw
      {"arr", "t", kJsonReadText, false, ""},
      {"s", nullptr, 7, false, ""},  // an unknown kind reads nothing
  };
  for (const Case& c : cases) {
    // "untouched" shows that a failed read leaves the output as it was.
    std::string out = "untouched";
    const bool found =
        c.key2 ? m.GetJsonValue(c.key, c.key2, c.kind, &out) : m.GetJsonValue(c.key, c.kind, &out);
    EXPECT_EQ(found, c.found) << c.key << "/" << (c.key2 ? c.key2 : "") << " kind " << c.kind;
    EXPECT_EQ(out, c.found ? c.value : "untouched") << c.key;
  }
}

// A column is the element count, then each element's value, each followed by "|": two elements
// give "2|20241216|20241215|", and an empty array gives "0|".
TEST(SalesModelTest, ColumnWalkCollectsOneFieldOfEveryElementOrFails) {
  struct Case {
    const char* answer;
    const char* field;
    int kind;
    const char* column;
  } cases[] = {
      {R"({"r":{"l":[{"d":"20241216","n":3},{"d":"20241215","n":"4"}]}})", "d", kJsonReadText,
       "2|20241216|20241215|"},
      {R"({"r":{"l":[{"d":"20241216","n":3},{"d":"20241215","n":"4"}]}})", "n", kJsonReadInt,
       "2|3|4|"},
      {R"({"r":{"l":[]}})", "n", kJsonReadInt, "0|"},
      {R"({"r":{"l":[{"n":3},{"n":"x"}]}})", "n", kJsonReadInt, ""},
      {R"({"r":{"l":[{"n":3},{}]}})", "n", kJsonReadInt, ""},
      {R"({"r":{"l":[{"n":3},7]}})", "n", kJsonReadInt, ""},
      {R"({"r":{"l":{"n":3}}})", "n", kJsonReadInt, ""},
      {R"({"r":{"l":null}})", "n", kJsonReadInt, ""},
      {R"({"r":[{"l":[]}]})", "n", kJsonReadInt, ""},
      {R"({"r":"text"})", "n", kJsonReadInt, ""},
      {R"({})", "n", kJsonReadInt, ""},
      {R"([1,2])", "n", kJsonReadInt, ""},
  };
  for (const Case& c : cases) {
    ObjModel m;
    ASSERT_TRUE(Parse(&m, c.answer)) << c.answer;
    EXPECT_EQ(m.GetJsonColumn("r", "l", c.field, c.kind), c.column) << c.answer;
  }
}

// The count must be plain decimal digits with no sign or leading zero and must equal the number of
// "|"-terminated values.
TEST(SalesModelTest, SplitTakesOnlyACountFollowedByExactlyThatManyValues) {
  struct Case {
    const char* column;
    bool ok;
    std::vector<std::string> values;
  } cases[] = {
      {"2|20241216|20241215|", true, {"20241216", "20241215"}},
      {"3|a||c|", true, {"a", "", "c"}},
      {"0|", true, {}},
      {"2|a|b|c|", false, {}},  // a value holding "|" shifts nothing: the count disagrees
      {"2|a|", false, {}},
      {"2|a|b", false, {}},  // the last value lacks its "|"
      {"", false, {}},
      {"|a|", false, {}},
      {"x|a|", false, {}},
      {"-1|", false, {}},
      {"01|a|", false, {}},
      {"99999999999999999999|", false, {}},
  };
  for (const Case& c : cases) {
    // "stale" shows that the vector is replaced on every call and left empty on failure, never
    // holding a partial split.
    std::vector<std::string> values = {"stale"};
    EXPECT_EQ(velka::SplitColumn(c.column, &values), c.ok) << c.column;
    EXPECT_EQ(values, c.values) << c.column;
  }
}

TEST(SalesModelTest, HostileAnswersFailToParseAndLogWhy) {
  velka_test::TempDir dir;
  g_Log.StartLog(dir.path().c_str(), "T_");
  // 100,000 nested arrays, deeper than the reader accepts.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const char* const bad[] = {"", "{", "{\"a\":}", "\xFF\xFE", "[1,"};
  for (const std::string& text : std::vector<std::string>(std::begin(bad), std::end(bad))) {
    ObjModel m;
    // After a failed parse, the parsed answer is not an object, so no stale data from the text
    // remains.
    EXPECT_FALSE(m.SetModel(text)) << text;
    EXPECT_FALSE(m.parsed_response().isObject());
  }
  ObjModel m;
  // The parse error text is kept, so a failure can be explained afterwards.
  EXPECT_FALSE(m.SetModel(deep)) << "nesting beyond the reader's limit is a failure, no crash";
  EXPECT_FALSE(m.parse_error().empty());
  // An answer after a failed one is read normally.
  EXPECT_TRUE(m.SetModel("{\"message\":\"\xEC\xA0\x95\xEC\x83\x81\"}"));  // UTF-8 on the wire
  std::string message;
  ASSERT_TRUE(m.GetJsonValue("message", kJsonReadText, &message));
  EXPECT_EQ(message, "\xC1\xA4\xBB\xF3") << "kept in CP949";
  const std::string log = velka_test::ReadFile(g_Log.CurrentFilePath());
  // The log is stopped only after it has been read, so the checks below see everything written
  // during the test.
  g_Log.Stop();
  EXPECT_NE(log.find("PARSING FAIL MGS : ["), std::string::npos);
  EXPECT_NE(log.find("[WARN ] JsonReadData FAIL"), std::string::npos);
  // The received data is logged after conversion, in CP949 and not as it came off the wire.
  EXPECT_NE(log.find("[DEBUG] RECV_DATA : [{\"message\":\"\xC1\xA4\xBB\xF3\"}]"),
            std::string::npos);
}

}  // namespace
