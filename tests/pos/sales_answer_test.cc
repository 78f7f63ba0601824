// The sales service's answer as outside input: accepted only for "OK" and "0", and shown only when
// it is a complete summary of today and yesterday (a figure that is no number, a missing list,
// another number of days, a foreign or doubled day, a short query time or a huge body fail it as
// a whole). Also the figures' grouping, the labels, the dates, the server choice and the body.
#include "pos/sales/sales_answer.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <ctime>
#include <string>

#include "pos/sales/sales_query.h"

using pos::SalesAnswer;
using pos::SalesAnswerStatus;

namespace {

// Fixed dates handed to ReadSalesAnswer, so the tests do not depend on the clock.
constexpr char kToday[] = "20241216";
constexpr char kYesterday[] = "20241215";

// Figures scale linearly. Scale 2 gives 24, 2,469,134, 2, 69,134, 22 and 2,400,000, the yesterday
// values expected below.
Json::Value Day(const std::string& ymd, int scale) {
  Json::Value d;
  d["basisYmd"] = ymd;
  d["totalPaymentCount"] = 12 * scale;
  d["totalPaymentAmount"] = 1234567 * scale;
  d["cancelCount"] = scale;
  d["cancelAmount"] = 34567 * scale;
  d["netPaymentCount"] = 11 * scale;
  d["netPaymentAmount"] = 1200000 * scale;
  return d;
}

// Base answer that each case changes. summaryInfo[0] is yesterday and [1] is today, which the
// indexes in the cases below rely on.
Json::Value Good() {
  Json::Value a;
  a["message"] = "OK";
  a["resultCode"] = "0";
  a["result"]["queryDateTime"] = "20241216093015";
  a["result"]["summaryInfo"].append(Day(kYesterday, 2));  // the order does not matter
  a["result"]["summaryInfo"].append(Day(kToday, 1));
  return a;
}

// FastWriter gives single-line JSON with a trailing newline.
std::string Text(const Json::Value& v) { return Json::FastWriter().write(v); }

// A local string receives `why` when the caller passes none.
SalesAnswerStatus Read(const std::string& body, SalesAnswer* answer, std::string* why = nullptr) {
  std::string w;
  return pos::ReadSalesAnswer(body, kToday, kYesterday, answer, why ? why : &w);
}

TEST(SalesAnswerTest, ACompleteAnswerFillsBothDays) {
  SalesAnswer a;
  ASSERT_EQ(Read(Text(Good()), &a), SalesAnswerStatus::kAccepted);
  EXPECT_EQ(a.query_time, "20241216093015");
  EXPECT_EQ(a.today.basis_ymd, kToday);
  EXPECT_EQ(a.yesterday.basis_ymd, kYesterday);
  // Expected texts in the order Day sets the fields; failures are labelled with
  // kSalesFigureFields[f].
  const char* today[6] = {"12", "1234567", "1", "34567", "11", "1200000"};
  const char* yesterday[6] = {"24", "2469134", "2", "69134", "22", "2400000"};
  for (int f = 0; f < 6; ++f) {
    EXPECT_EQ(a.today.figures[f], today[f]) << pos::kSalesFigureFields[f];
    EXPECT_EQ(a.yesterday.figures[f], yesterday[f]) << pos::kSalesFigureFields[f];
  }
  // Figures as decimal texts and a numeric result code are read as well.
  Json::Value v = Good();
  // Index 0 is yesterday, so this is yesterday's figures[3]. It is given as text here.
  v["result"]["summaryInfo"][0]["cancelAmount"] = "-500";
  // A double above the 32-bit range that is still whole is accepted and printed without a
  // fraction.
  v["result"]["summaryInfo"][1]["netPaymentAmount"] = 3000000000.0;
  ASSERT_EQ(Read(Text(v), &a), SalesAnswerStatus::kAccepted);
  EXPECT_EQ(a.yesterday.figures[3], "-500");
  EXPECT_EQ(a.today.figures[5], "3000000000");
}

TEST(SalesAnswerTest, TheServiceSaysNoUnlessMessageIsOkAndCodeIsZero) {
  struct Case {
    Json::Value message, code;
  } cases[] = {
      {"FAIL", "0"}, {"OK", "9999"},       {"ok", "0"},           {"OK ", "0"},
      {"OK", "00"},  {Json::Value(), "0"}, {"OK", Json::Value()}, {"OK", true},
  };
  for (const Case& c : cases) {
    Json::Value v = Good();
    v.removeMember("message");
    v.removeMember("resultCode");
    // A null in a case means the key is left out altogether.
    if (!c.message.isNull()) v["message"] = c.message;
    if (!c.code.isNull()) v["resultCode"] = c.code;
    SalesAnswer a;
    std::string why;
    EXPECT_EQ(Read(Text(v), &a, &why), SalesAnswerStatus::kRejected) << Text(v);
    // Even a rejected answer keeps a string message and code; any other type leaves them "".
    EXPECT_EQ(a.message, c.message.isString() ? c.message.asString() : "");
    EXPECT_EQ(a.result_code, c.code.isString() ? c.code.asString() : "");
    EXPECT_TRUE(a.query_time.empty() && a.today.figures[0].empty()) << "nothing to show";
    // Every refusal reason must name resultCode.
    EXPECT_NE(why.find("resultCode"), std::string::npos);
  }
  // Rejected before its contents are looked at: a refusal has no summary to check.
  SalesAnswer a;
  // No result object at all, yet the status is kRejected rather than kUnusable, so the code is
  // checked first.
  EXPECT_EQ(Read(R"({"message":"점검 중","resultCode":"E01"})", &a), SalesAnswerStatus::kRejected);
  EXPECT_EQ(a.message, "\xC1\xA1\xB0\xCB \xC1\xDF") << "the message in CP949 for the popup";
}

TEST(SalesAnswerTest, AnythingButACompleteSummaryOfTheTwoDaysIsUnusable) {
  struct Case {
    const char* what;
    void (*change)(Json::Value*);
  } cases[] = {
      {"figure not a number",
       [](Json::Value* v) { (*v)["result"]["summaryInfo"][0]["cancelCount"] = "1,000"; }},
      {"figure with a fraction",
       [](Json::Value* v) { (*v)["result"]["summaryInfo"][1]["totalPaymentAmount"] = 10.5; }},
      {"figure missing",
       [](Json::Value* v) { (*v)["result"]["summaryInfo"][1].removeMember("netPaymentCount"); }},
      {"figure null",
       [](Json::Value* v) {
         (*v)["result"]["summaryInfo"][0]["netPaymentAmount"] = Json::Value();
       }},
      {"figure beyond 64 bits",
       [](Json::Value* v) {
         (*v)["result"]["summaryInfo"][0]["cancelAmount"] = "99999999999999999999";
       }},
      {"no summaryInfo", [](Json::Value* v) { (*v)["result"].removeMember("summaryInfo"); }},
      {"summaryInfo not a list",
       [](Json::Value* v) { (*v)["result"]["summaryInfo"] = Day(kToday, 1); }},
      {"no result", [](Json::Value* v) { v->removeMember("result"); }},
      {"result a list",
       [](Json::Value* v) {
         // Wraps the whole result object in a one-element array.
         Json::Value r(Json::arrayValue);
         r.append((*v)["result"]);
         (*v)["result"] = r;
       }},
      {"one day", [](Json::Value* v) { (*v)["result"]["summaryInfo"].resize(1); }},
      {"no day",
       [](Json::Value* v) { (*v)["result"]["summaryInfo"] = Json::Value(Json::arrayValue); }},
      {"three days",
       [](Json::Value* v) { (*v)["result"]["summaryInfo"].append(Day("20241214", 3)); }},
      {"today twice",
       [](Json::Value* v) { (*v)["result"]["summaryInfo"][0]["basisYmd"] = kToday; }},
      {"another day",
       [](Json::Value* v) { (*v)["result"]["summaryInfo"][0]["basisYmd"] = "20241214"; }},
      {"day with a bar",
       [](Json::Value* v) { (*v)["result"]["summaryInfo"][0]["basisYmd"] = "2024|1215"; }},
      {"entry not an object",
       [](Json::Value* v) { (*v)["result"]["summaryInfo"][0] = "20241215"; }},
      {"no query time", [](Json::Value* v) { (*v)["result"].removeMember("queryDateTime"); }},
      {"short query time", [](Json::Value* v) { (*v)["result"]["queryDateTime"] = "2024121609"; }},
      {"query time not digits",
       [](Json::Value* v) { (*v)["result"]["queryDateTime"] = "2024-12-16 09:30"; }},
  };
  for (const Case& c : cases) {
    Json::Value v = Good();
    c.change(&v);
    SalesAnswer a;
    std::string why;
    // One bad field out of the whole answer is enough for kUnusable, with a reason given.
    EXPECT_EQ(Read(Text(v), &a, &why), SalesAnswerStatus::kUnusable) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    EXPECT_TRUE(a.query_time.empty()) << c.what;
    // No figure of either day may be filled, even the ones read before the fault.
    for (int f = 0; f < 6; ++f) {
      EXPECT_TRUE(a.today.figures[f].empty() && a.yesterday.figures[f].empty())
          << c.what << ": never half a summary";
    }
  }
}

// Bodies that are not JSON, are JSON but not an object, nest a million deep, or are too large all
// give kNotJson. The padding alone is kMaxSalesAnswerBytes, so the whole body exceeds that limit.
TEST(SalesAnswerTest, NoJsonOrAHugeBodyIsNoAnswer) {
  Json::Value huge = Good();
  huge["padding"] = std::string(pos::kMaxSalesAnswerBytes, 'x');
  const std::string cases[] = {"",
                               "<html>502 Bad Gateway</html>",
                               "{\"message\":\"OK\"",
                               "500 Internal Server Error\n",
                               "[{\"message\":\"OK\"}]",
                               "\"OK\"",
                               std::string(1000000, '['),
                               Text(huge)};
  for (const std::string& body : cases) {
    SalesAnswer a;
    EXPECT_EQ(Read(body, &a), SalesAnswerStatus::kNotJson) << body.substr(0, 40);
  }
}

TEST(SalesAnswerTest, FiguresAreGroupedAndLabelsCutFromTheirDates) {
  // Groups of three from the right, with the sign kept in front: "-34567" gives "-34,567".
  EXPECT_EQ(pos::FigureText("1234567"), "1,234,567");
  EXPECT_EQ(pos::FigureText("0"), "0");
  EXPECT_EQ(pos::FigureText("999"), "999");
  EXPECT_EQ(pos::FigureText("1000"), "1,000");
  EXPECT_EQ(pos::FigureText("-34567"), "-34,567");
  EXPECT_EQ(pos::FigureText("3000000000"), "3,000,000,000");
  // Seconds are dropped, and a 12-digit time without seconds gives the same label.
  EXPECT_EQ(pos::QueryTimeLabel("20241216093015"), "2024.12.16 09:30");
  EXPECT_EQ(pos::QueryTimeLabel("202412160930"), "2024.12.16 09:30");
  EXPECT_EQ(pos::DateLabel("20241215"), "2024.12.15");
}

// mktime reads local time. Half past midnight on 1 January makes yesterday fall in the previous
// year, 20241231.
TEST(SalesQueryTest, DatesServerChoiceAndBody) {
  struct tm tm {};
  tm.tm_year = 2025 - 1900;
  tm.tm_mon = 0;
  tm.tm_mday = 1;
  tm.tm_hour = 0;
  tm.tm_min = 30;
  tm.tm_isdst = -1;
  const pos::SalesDates dates = pos::SalesDatesAt(std::mktime(&tm));
  EXPECT_EQ(dates.today, "20250101");
  EXPECT_EQ(dates.yesterday, "20241231");

  const struct {
    const char* mode;
    const char* key;
  } modes[] = {{"T", "SALES_SERVER_TEST"},    {"TEST", "SALES_SERVER_TEST"},
               {"B", "SALES_SERVER_STAGING"}, {"Beta", "SALES_SERVER_STAGING"},
               {"R", "SALES_SERVER_REAL"},    {"", "SALES_SERVER_REAL"},
               {"t", "SALES_SERVER_REAL"},    {"X", "SALES_SERVER_REAL"}};
  // Only "T", "TEST", "B" and "Beta" choose test or staging. Lower case, empty and unknown modes
  // all go to the real server.
  for (const auto& m : modes) EXPECT_STREQ(pos::SalesServerKey(m.mode), m.key) << m.mode;

  // Yesterday is startYmd and today is endYmd. The keys come in alphabetical order with
  // three-space indentation, so the expected body is compared character by character.
  EXPECT_EQ(pos::SalesQueryBody("1234567890", "P1", "V1", dates),
            "{\n"
            "   \"endYmd\" : \"20250101\",\n"
            "   \"posTid\" : \"P1\",\n"
            "   \"registrationNumber\" : \"1234567890\",\n"
            "   \"startYmd\" : \"20241231\",\n"
            "   \"vanPosTid\" : \"V1\"\n"
            "}\n");
}

}  // namespace
