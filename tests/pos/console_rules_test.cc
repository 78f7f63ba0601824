// The console's rules that need no window: the request fields of a run, the TMONEY number rule, the
// result record, the split summary text, the failure report's version check and the text helpers.
#include <gtest/gtest.h>

#include <map>

#include "pos/base/console_text.h"
#include "pos/console/failure_report.h"
#include "pos/console/split_summary.h"
#include "pos/console/trade_run.h"
#include "tests/support/cp949.h"

using velka_test::K;

namespace {

using Fields = std::vector<pos::RequestField>;

pos::TradeRequest Approval(const std::string& amount) {
  pos::TradeRequest r;
  r.trade_method = "APPROVAL";
  r.amount = amount;
  r.pos_version = "1.0.0.1";
  r.auto_mode = "N";
  return r;
}

// The whole list is compared, so the order and every fixed value (van code, POS type, solution
// name) are pinned; only the amount, the POS version and the auto mode come from the request.
TEST(RequestFields, ApprovalInOrder) {
  const Fields expected = {
      {"TotalAmount", "12000"},
      {"VanCode", "QRX"},
      {"ProductName", K("단일상품")},
      {"TradeMethod", "APPROVAL"},
      {"ErrEndPopYN", "N"},
      {"ASyncEndEventID", "1000"},
      {"PosType", "SAPOS"},
      {"PosSolutionName", "VelkaPos"},
      {"PosSolutionVersion", "1.0.0.1"},
      {"PosDevCorpName", "VELKA"},
      {"mTrnPosAutoMode", "N"},
  };
  EXPECT_EQ(pos::RequestFields(Approval("12000")), expected);
}

// A cancel grows the list from 11 to 15 fields: ServiceType, ApprovalDatetime, ApprovalAmount and
// ApprovalNo take positions 10 to 13, and mTrnPosAutoMode moves to 14.
TEST(RequestFields, CancelAddsTheTradeBeforeTheAutoMode) {
  const struct {
    const char* service;
    const char* number_sent;
  } cases[] = {
      {"CARD", "12345678"},
      {"TMONEY", "2024010512345678"},  // the first 8 characters of the date in front
      {"", "12345678"},
  };
  for (const auto& c : cases) {
    pos::TradeRequest r = Approval("10500");
    r.trade_method = "CANCEL";
    r.cancel_service_type = c.service;
    r.cancel_date = "20240105093015";
    // For TMONEY, the first 8 characters of cancel_date go in front of this number: 20240105 +
    // 12345678 gives 2024010512345678. CARD and an empty service type send it unchanged.
    r.cancel_no = "12345678";
    // Differs from the total of 10500, so the checks show that ApprovalAmount comes from
    // cancel_amount and TotalAmount from amount.
    r.cancel_amount = "10000";
    r.auto_mode = "Y";
    const Fields fields = pos::RequestFields(r);
    ASSERT_EQ(fields.size(), 15u);
    EXPECT_EQ(fields[3], pos::RequestField("TradeMethod", "CANCEL"));
    EXPECT_EQ(fields[10], pos::RequestField("ServiceType", c.service));
    EXPECT_EQ(fields[11], pos::RequestField("ApprovalDatetime", "20240105093015"));
    EXPECT_EQ(fields[12], pos::RequestField("ApprovalAmount", "10000"));
    EXPECT_EQ(fields[13], pos::RequestField("ApprovalNo", c.number_sent)) << c.service;
    EXPECT_EQ(fields[14], pos::RequestField("mTrnPosAutoMode", "Y"));
    EXPECT_EQ(fields[0], pos::RequestField("TotalAmount", "10500"));
  }
}

TEST(ResultRecord, CardAndTmoneyTakeTheirOwnFields) {
  std::map<std::string, std::string> store = {
      {"TradeMethod", "APPROVAL"}, {"ServiceType", "CARD"},
      {"ApprovalNo", "12345678"},  {"ApprovalDatetime", "20240105093015"},
      {"ApprovalAmount", "10000"}, {"CouponAmt", "200"},
      {"PointAmt", "300"},         {"CardMerchantNo", "CM1"},
      {"BuyCompanyName", "B"},     {"BuyTypeName", "T"},
      {"TradeBeforeAmount", "9"},  {"TradeAfterAmount", "8"},
      {"TotalVatAmount", "909"},   {"CardNo", "1234-****"},
  };
  std::vector<std::string> asked;
  // Records each key asked for, and answers an empty string for keys not in the store.
  auto get = [&](const char* key) {
    asked.push_back(key);
    auto it = store.find(key);
    return it == store.end() ? std::string() : it->second;
  };
  // The second argument is true in every call but the last; with it, a TMONEY number loses its
  // 8-character date prefix.
  pos::ResultRecord card = pos::ReadResultRecord(get, true);
  EXPECT_EQ(card.ApprovalNo, "12345678") << "only TMONEY numbers carry a date prefix";
  EXPECT_EQ(card.CouponAmt, "200");
  EXPECT_EQ(card.CardMerchantNo, "CM1");
  // Present in the store but never asked for on a card, so it stays empty.
  EXPECT_EQ(card.TradeBeforeAmount, "") << "not read for a card";
  EXPECT_EQ(card.TotalVatAmount, "909");
  // Asked for but not stored, so the getter's empty answer comes through.
  EXPECT_EQ(card.TotalTaxableAmount, "");
  const std::vector<std::string> card_keys = {"TradeMethod",       "PaymentMethodName",
                                              "ServiceType",       "ApprovalNo",
                                              "ApprovalDatetime",  "ApprovalAmount",
                                              "InstallmentPeriod", "ApprovalCompanyName",
                                              "MerchantName",      "CardNo",
                                              "CouponAmt",         "PointAmt",
                                              "CardMerchantNo",    "BuyCompanyName",
                                              "BuyTypeName",       "TotalTaxableAmount",
                                              "TotalVatAmount",    "TotalServiceAmount"};
  // The exact read list for a card, with its coupon, point and merchant fields and no before or
  // after trade amounts.
  EXPECT_EQ(asked, card_keys);

  store["ServiceType"] = "TMONEY";
  store["ApprovalNo"] = "2024010587654321";
  pos::ResultRecord tmoney = pos::ReadResultRecord(get, true);
  // 2024010587654321 without the prefix 20240105 leaves 87654321.
  EXPECT_EQ(tmoney.ApprovalNo, "87654321");
  EXPECT_EQ(tmoney.CouponAmt, "") << "a TMONEY trade has no coupon or point part";
  EXPECT_EQ(tmoney.TradeBeforeAmount, "9");
  EXPECT_EQ(tmoney.TradeAfterAmount, "8");
  // Exactly 8 characters, all prefix, so the stripped number is empty; with false it is kept as
  // is.
  store["ApprovalNo"] = "20240105";
  EXPECT_EQ(pos::ReadResultRecord(get, true).ApprovalNo, "") << "nothing after the prefix";
  EXPECT_EQ(pos::ReadResultRecord(get, false).ApprovalNo, "20240105");
}

TEST(SplitSummary, OneOrTwoLinesAndDots) {
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // Twelve items. Five take the first line (45 bytes), four more take the second (2 + 4 × 9 = 38
  // bytes), and a fifth would bring it to 44, over 43, so "..." ends the text.
  const std::vector<std::string> ten(12, "10,000");
  const struct {
    std::vector<std::string> amounts;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{"10,000"}, "10,000"},
      {{"10,000", "10,000", "10,000"}, "10,000 / 10,000 / 10,000"},
      // 5 items fill 45 bytes; the sixth opens the second line, which takes 4 more ("\r\n"
      // counted), and the next one is dropped with the rest.
      {ten, repeat("10,000 / ", 5) + "\r\n" + repeat("10,000 / ", 4) + "..."},
      {std::vector<std::string>(7, "10,000"), repeat("10,000 / ", 5) + "\r\n10,000 / 10,000"},
      // Exactly 46 bytes stay on the first line; 47 do not.
      {{"10", "10", "10", "10", "10", "10", "10", "10", "10", "1"}, repeat("10 / ", 9) + "1"},
      {{"10", "10", "10", "10", "10", "10", "10", "10", "10", "12"}, repeat("10 / ", 9) + "\r\n12"},
      // The second line holds 43 bytes with its line break.
      {{std::string(43, 'x'), std::string(37, 'y'), "z"},
       std::string(43, 'x') + " / \r\n" + std::string(37, 'y') + " / z"},
      {{std::string(43, 'x'), std::string(38, 'y'), "z"},
       std::string(43, 'x') + " / \r\n" + std::string(38, 'y') + " / ..."},
  };
  // An empty list gives an empty string, and a single item gets no separator.
  for (const auto& c : cases) {
    EXPECT_EQ(pos::SplitSummaryText(c.amounts), c.text) << c.amounts.size() << " items";
  }
}

TEST(FailureReport, MinimumVersionIs2210) {
  const struct {
    const char* version;
    pos::ReportVersion expected;
  } cases[] = {
      {"2.1.9.9", pos::ReportVersion::kTooOld},  {"2.2.0.0", pos::ReportVersion::kTooOld},
      {"2.2.0.99", pos::ReportVersion::kTooOld}, {"2.2.1.0", pos::ReportVersion::kOk},
      {"2.3.0.0", pos::ReportVersion::kOk},      {"10.0.0.0", pos::ReportVersion::kOk},
      {"2.2.1.0.7", pos::ReportVersion::kOk},    {"1.0.0.5", pos::ReportVersion::kTooOld},
      {"x.y.z.w", pos::ReportVersion::kTooOld},  // no digits count as 0
      {"2.3.0", pos::ReportVersion::kUnknown},   {"", pos::ReportVersion::kUnknown},
      {"2230", pos::ReportVersion::kUnknown},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pos::CheckReportVersion(c.version), c.expected) << c.version;
}

TEST(ConsoleText, ShortenCountsTwoByteCharactersOnce) {
  const struct {
    std::string text;
    int limit;
    std::string expected;
  } cases[] = {
      {"ABCDEFGHIJKLM", 13, "ABCDEFGHIJKLM"},
      {"ABCDEFGHIJKLMN", 13, "ABCDEFGHIJKL..."},
      {K("벨카 테스트 상점"), 13, K("벨카 테스트 상점")},
      {K("가나다라마바사아자차카타파하"), 13, K("가나다라마바사아자차카타") + "..."},
      {K("가") + "A" + K("나다"), 3, K("가") + "A..."},
      {"", 13, ""},
  };
  // The limit counts characters, not bytes. A text at the limit is unchanged, and a longer one
  // keeps limit − 1 characters plus "...": 14 Hangul characters at limit 13 keep 12, and 4
  // characters at limit 3 keep 2.
  for (const auto& c : cases) EXPECT_EQ(pos::ShortenText(c.text, c.limit), c.expected);
}

TEST(ConsoleText, LiteralsAreCp949) {
  EXPECT_EQ(POS_TEXT("거래 내역이 없습니다."), K("거래 내역이 없습니다."));
  // With the second argument true, the given bytes come back unchanged.
  EXPECT_EQ(pos::Cp949Literal("\xB0\xA1", true), "\xB0\xA1");
}

TEST(ConsoleText, LeadingIntAndMask) {
  EXPECT_EQ(pos::LeadingInt("12000"), 12000);
  // Leading spaces are skipped and reading stops at the first non-digit.
  EXPECT_EQ(pos::LeadingInt(" 12abc"), 12);
  EXPECT_EQ(pos::LeadingInt("-5"), -5);
  EXPECT_EQ(pos::LeadingInt(""), 0);
  EXPECT_EQ(pos::LeadingInt("abc"), 0);
  // No digits give 0, and a value past the 64-bit range is clamped to INT64_MAX.
  EXPECT_EQ(pos::LeadingInt("99999999999999999999999"), INT64_MAX);
  // An 8-character number keeps its first and last two characters; a 7-character one is left
  // unmasked.
  EXPECT_EQ(pos::MaskApprovalNo("12345678"), "12****78");
  EXPECT_EQ(pos::MaskApprovalNo("1234567"), "1234567");
  // CR and LF each become one '?', so a logged value stays on one line.
  EXPECT_EQ(pos::ForLog("a\r\nb"), "a??b");
}

}  // namespace
