// Payments through the library loaded like a POS program loads it, against the simulated agent
// over real TLS: the asynchronous run with its notifications, the synchronous run, the auxiliary
// commands, and what the agent received.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <regex>

#include "tests/support/shop.h"

using velka_test::Notification;
using velka_test::Shop;

namespace {

// Windows of these tests are announced in a runtime folder of their own.

// A card payment: the card is detected, an item selected, then the approved result with a list.
Json::Value PaymentScenario() {
  // One run with two events before the End, so the asynchronous test expects three notifications
  // and two reconnects. CouponAmt is empty here, yet GetCouponAmt is expected to read back "0".
  return velka_test::ParseJson(R"({
    "status": "Ready",
    "runs": [{
      "events": [
        {"ResEvent": "CardDetect", "ResEventData": "CARD"},
        {"ResEvent": "Select", "ResEventData": "1"},
        {"ResEvent": "End", "ResEventData": ""}
      ],
      "result": {
        "ResCd": "0", "ResMsg": "정상승인", "ApprovalNo": "12345678",
        "ApprovalDatetime": "20261216093000", "ApprovalAmount": "12000",
        "TradeRequestNo": "TR0001", "CouponAmt": "",
        "ItemList": [{"Name": "아메리카노", "Amt": 4500, "Opt": ["샷", "얼음"]},
                     {"Name": "라떼", "Amt": 7500}]
      }
    }]
  })");
}

// Prepares each run: NfcInit comes ahead of the setters. The amount is given with a thousands
// separator, and the run test expects it to reach the agent as "12000".
void FillRequest(const Shop& shop) {
  shop.Bind<void (*)()>("NfcInit")();
  shop.Set("SetTotalAmount", "12,000");
  shop.Set("SetMethodType", "PAY");
  shop.Set("SetProductName", "\xBE\xC6\xB8\xDE\xB8\xAE\xC4\xAB\xB3\xEB");  // CP949 "아메리카노"
  shop.Set("SetErrEndPopYN", "N");
}

TEST(Payment, AsynchronousRunDeliversEveryEventThenTheResult) {
  Shop shop(PaymentScenario());
  ASSERT_TRUE(shop.loaded());
  FillRequest(shop);
  shop.Bind<void (*)(uint64_t)>("NfcASyncRun")(shop.host_window());
  ASSERT_TRUE(shop.WaitForEnd()) << shop.Log();

  const std::vector<Notification>& got = shop.notifications();
  // With the default base 35000, each event adds its kind's number: CardDetect gives 35001 and
  // Select gives 35002. The End uses the base 35000 itself, so it is always last.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].dwData, 35001u);
  EXPECT_EQ(got[0].text, "CARD");
  EXPECT_EQ(got[0].cbData, 5u) << "length + 1 with the NUL";
  EXPECT_EQ(got[1].dwData, 35002u);
  EXPECT_EQ(got[1].text, "1");
  EXPECT_EQ(got[2].dwData, 35000u);
  EXPECT_EQ(got[2].text, "PAY") << "the end carries the trade method";

  EXPECT_STREQ(shop.Get("GetResCd"), "0");
  EXPECT_STREQ(shop.Get("GetResMsg"), "\xC1\xA4\xBB\xF3\xBD\xC2\xC0\xCE") << "CP949";
  EXPECT_STREQ(shop.Get("GetApprovalNo"), "12345678");
  EXPECT_STREQ(shop.Get("GetTradeRequestNo"), "TR0001");
  EXPECT_STREQ(shop.Get("GetCouponAmt"), "0");
  // List values come back as text. Index 1 is the second ItemList entry, whose Amt 7500 reads
  // "7500". The Second variant goes one level deeper: entry 0's Opt array at position 1.
  EXPECT_STREQ(shop.Bind<const char* (*)(const char*)>("GetVelkaListCount")("ItemList"), "2");
  EXPECT_STREQ(shop.Bind<const char* (*)(int, const char*, const char*)>("GetVelkaListData")(
                   1, "ItemList", "Amt"),
               "7500");
  EXPECT_STREQ(shop.Bind<const char* (*)(int, const char*, const char*, int)>(
                   "GetVelkaListDataSecond")(0, "ItemList", "Opt", 1),
               "\xBE\xF3\xC0\xBD");  // "얼음"

  // What the agent received.
  const auto status = shop.JournalOf("Status");
  ASSERT_FALSE(status.empty());
  // The Status request must match styled JSON output exactly: three-space indent, " : " separators
  // and a closing newline. Keys must come in the order Cmd, VelkaMode, VelkaTRID.
  EXPECT_TRUE(
      std::regex_match(status[0]["json_text"].asString(),
                       std::regex("\\{\n   \"Cmd\" : \"Status\",\n   \"VelkaMode\" : "
                                  "\"[0-9.]+\",\n   \"VelkaTRID\" : \"\\d{17}_\\d{8,}\"\n\\}\n")))
      << status[0]["json_text"].asString();
  const auto runs = shop.JournalOf("VelkaRun");
  ASSERT_EQ(runs.size(), 1u);
  const Json::Value& run = runs[0]["json"];
  EXPECT_EQ(run["TotalAmount"].asString(), "12000");
  EXPECT_EQ(run["TradeMethod"].asString(), "PAY");
  EXPECT_EQ(run["ProductName"].asString(), "아메리카노") << "Korean reaches the agent as UTF-8";
  EXPECT_EQ(run["AsyncRunYN"].asString(), "Y");
  EXPECT_EQ(run["ErrEndPopYN"].asString(), "N");
  // The host window handle travels as uppercase hexadecimal of at least two digits.
  EXPECT_TRUE(std::regex_match(run["ReqWinHandle"].asString(), std::regex("[0-9A-F]{2,}")));
  const std::string raw = runs[0]["raw"].asString();
  // The run is sent as a GET whose JSON_DATA query holds a JSON array. The request ends with an
  // empty line and carries no body.
  EXPECT_EQ(raw.rfind("GET /?JSON_DATA=[{", 0), 0u);
  EXPECT_NE(raw.find("\r\nser-Agent: Mozilla/5.0 (Windows NT 6.1; Win64; x64; Trident/7.0; "
                     "rv:11.0) like Gecko\r\n"),
            std::string::npos);
  EXPECT_EQ(raw.substr(raw.size() - 4), "\r\n\r\n");
  const auto reconnects = shop.JournalOf("VelkaReConnect");
  // Each event before the End is followed by one reconnect. Every reconnect must carry the same
  // VelkaTRID as the run it continues.
  ASSERT_EQ(reconnects.size(), 2u) << "one after each event before the end";
  for (const Json::Value& r : reconnects)
    EXPECT_EQ(r["json"]["VelkaTRID"].asString(), run["VelkaTRID"].asString());
}

TEST(Payment, OwnEventBaseAndTheEndMessage) {
  Shop shop(PaymentScenario());
  FillRequest(shop);
  // A custom end event ID moves the whole base: with 7000, CardDetect arrives as 7001, and
  // WaitForEnd must look for 7000 rather than 35000.
  shop.Set("SetASyncEndEventID", "7000");
  shop.Bind<void (*)(uint64_t)>("NfcASyncRun")(shop.host_window());
  ASSERT_TRUE(shop.WaitForEnd(7000));
  EXPECT_EQ(shop.notifications().front().dwData, 7001u);
  EXPECT_EQ(shop.Bind<int (*)()>("NfcSendASyncEnd")(), 1);
  EXPECT_EQ(shop.JournalOf("VelkaEnd").size(), 1u);
}

TEST(Payment, SynchronousRunWithoutADisplay) {
  // Removing DISPLAY changes this process's environment, so it also holds for any test that runs
  // after this one. The synchronous run must still finish.
  unsetenv("DISPLAY");
  Shop shop(PaymentScenario());
  FillRequest(shop);
  shop.Bind<void (*)()>("NfcRun")();  // returns once the session has ended
  EXPECT_STREQ(shop.Get("GetResCd"), "0");
  EXPECT_STREQ(shop.Get("GetApprovalAmount"), "12000");
  EXPECT_TRUE(shop.notifications().empty()) << "a synchronous run notifies no window";
  EXPECT_EQ(shop.JournalOf("VelkaRun")[0]["json"]["AsyncRunYN"].asString(), "N");
}

TEST(Payment, AuxiliaryCommands) {
  Json::Value scenario = PaymentScenario();
  // The scenario's "answers" map gives the agent a canned reply for one command. Its ResCd is then
  // read back through the same GetResCd getter a payment uses.
  scenario["answers"]["VelkaNetworkCancel"] =
      velka_test::ParseJson(R"({"ResCd": "0", "ResMsg": "망취소 완료"})");
  Shop shop(scenario);
  EXPECT_EQ(shop.Bind<int (*)()>("NfcSendNetworkCancel")(), 1);
  EXPECT_STREQ(shop.Get("GetResCd"), "0");
  EXPECT_EQ(shop.Bind<int (*)()>("NfcRegisterQueryRun")(), 1);
  // A register query leaves VELKA_SHOPINFO.ini in the shop's folder.
  EXPECT_TRUE(std::filesystem::exists(shop.dir() + "/VELKA_SHOPINFO.ini"));
  shop.Bind<void (*)()>("NfcDailyRun")();
  EXPECT_EQ(shop.JournalOf("DailyRun").size(), 1u);
  shop.Bind<void (*)(const char*)>("NfcSendBarcode")("8801234567890");
  ASSERT_EQ(shop.JournalOf("SendBarcode").size(), 1u) << shop.Log();
  EXPECT_EQ(shop.JournalOf("SendBarcode")[0]["json"]["Barcode"].asString(), "8801234567890");
  shop.Bind<void (*)(const char*, const char*, const char*, const char*)>("NfcSendPinData")(
      "0", "4", "1234", "");
  ASSERT_EQ(shop.JournalOf("SendPinData").size(), 1u);
  EXPECT_EQ(shop.JournalOf("SendPinData")[0]["json"]["PinData"].asString(), "1234");
  // The PIN reaches the agent inside the SendPinData JSON. The log must never hold it followed by
  // a quote, which is how it would appear in serialized JSON.
  EXPECT_EQ(shop.Log().find("1234\""), std::string::npos) << "PIN data never in the log";
}

}  // namespace
