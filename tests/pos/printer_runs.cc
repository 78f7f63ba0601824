// Receipt runs at the console; see printer_runs.h.
#include "tests/pos/printer_runs.h"

#include "platform/ini_file.h"
#include "pos/console/approval_records.h"
#include "pos/console/start_dialog.h"
#include "tests/pos/console_fixture.h"

namespace printer_test {
namespace {

constexpr int kRunTimeoutMs = 60000;
constexpr char kApprovalTime[] = "20261216143005";

using console_test::K;

Json::Value CardResult() {
  Json::Value r = console_test::Approved("12345678");
  r["ApprovalDatetime"] = kApprovalTime;
  r["ApprovalAmount"] = "9500";
  r["PointAmt"] = "1500";
  r["CouponAmt"] = "1000";
  r["InstallmentPeriod"] = "00";
  // Wider than 33 bytes with its label: at that paper it falls back to "label: value".
  r["ApprovalCompanyName"] = "벨카페이 주식회사 (VELKA PAY)";
  r["CardNo"] = "9410-12**-****-3456";
  r["CardMerchantNo"] = "8800123456";
  r["BuyCompanyName"] = "벨카카드";
  r["BuyTypeName"] = "벨카페이";
  r["TotalTaxableAmount"] = "10909";
  r["TotalVatAmount"] = "1091";
  r["TotalServiceAmount"] = "0";
  return r;
}

Json::Value TmoneyResult() {
  // A TMONEY number comes with the date in front; the receipt shows it without.
  Json::Value r = console_test::Approved("2026121687654321", "TMONEY");
  r["ApprovalDatetime"] = kApprovalTime;
  r["ApprovalAmount"] = "5000";
  r["ApprovalCompanyName"] = "티머니";
  r["CardNo"] = "1010-****-****-2020";
  r["TradeBeforeAmount"] = "20000";
  r["TradeAfterAmount"] = "15000";
  r["TotalTaxableAmount"] = "4545";
  r["TotalVatAmount"] = "455";
  return r;
}

}  // namespace

const char* TradeName(Trade trade) {
  switch (trade) {
    case Trade::kCardApproval:
      return "card_approval";
    case Trade::kCardCancel:
      return "card_cancel";
    case Trade::kTmoneyApproval:
      return "tmoney_approval";
  }
  return "";
}

RunResult RunTrade(Trade trade, int paper, sim::PtyPrinter& printer) {
  RunResult out;
  Json::Value result = trade == Trade::kTmoneyApproval ? TmoneyResult() : CardResult();
  if (trade == Trade::kCardCancel) result["InstallmentPeriod"] = "03";
  console_test::ConsoleShop shop;
  const console_test::ShopOptions options{.pos_settings = {"PRT_PORT=" + printer.slave_path(),
                                                           "PRT_BAUD=9600",
                                                           "PRT_PAPER=" + std::to_string(paper)}};
  if (!shop.Open(console_test::Scenario({result}), options)) {
    out.error = shop.error();
    return out;
  }
  pos::StartDialog console;
  guitest::Script script;
  script.WaitFor("console shown",
                 [&] { return console_test::FindWindow("StartDialog") != nullptr; });
  int expected = pos::StartDialog::kEndClosed;
  if (trade == Trade::kCardCancel) {
    // The approval being cancelled, as the console saved it: 9,500 by card, 1,500 in points
    // and 1,000 by coupon.
    const pos::ApprovalRecord saved{kApprovalTime, "CARD", "12345678", "9500", "1000", "1500"};
    pos::SaveApprovalRecord(shop.dir(), console_test::Today(), saved);
    script
        .Do("press last-trade cancel",
            [&] { console_test::ClickControl(console, pos::StartDialog::IDC_LAST_CANCEL); })
        .WaitFor("cancelled", [&] { return shop.MessagesOf("VelkaRun").size() == 1; })
        .WaitFor("idle", [&] { return !console.busy(); })
        .Do("close", [&] { console_test::ClickControl(console, pos::StartDialog::IDC_CLOSE); });
  } else {
    const std::vector<std::string> keys = trade == Trade::kTmoneyApproval
                                              ? std::vector<std::string>{"5", "000", "ok"}
                                              : std::vector<std::string>{"1", "2", "000", "ok"};
    script.Do("press pay", [&] { console_test::ClickControl(console, pos::StartDialog::IDC_PAY); })
        .WaitFor("keypad", [&] { return console_test::FindWindow("AmountDialog") != nullptr; })
        .Do("type the amount", [keys] { console_test::TypeAmount(keys); });
  }
  const ::testing::AssertionResult ran =
      console_test::RunConsole(console, script, kRunTimeoutMs, expected);
  out.ok = static_cast<bool>(ran);
  if (!out.ok) out.error = ran.message();
  out.console_log = shop.ConsoleLog();
  out.last_trade_no =
      platform::IniRead(shop.Path("Velka_Approval/VELKA_RESULT.ini"), "COMMON", "ApprovalNo", "");
  return out;
}

std::string MaskIssueTime(std::string bytes) {
  const std::string label = K("발행일시: ");
  for (size_t at = bytes.find(label); at != std::string::npos; at = bytes.find(label, at + 1)) {
    const size_t time = at + label.size();
    if (time + 19 <= bytes.size()) bytes.replace(time, 19, "0000-00-00 00:00:00");
  }
  return bytes;
}

}  // namespace printer_test
