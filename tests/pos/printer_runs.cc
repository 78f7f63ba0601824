// Receipt runs at the console; see printer_runs.h.
#include "tests/pos/printer_runs.h"

#include <cstdlib>

#include "platform/ini_file.h"
#include "pos/console/approval_records.h"
#include "pos/console/receipt_reprint.h"
#include "pos/console/start_dialog.h"
#include "pos/printer/receipt_store.h"
#include "tests/pos/console_fixture.h"
#include "ui/popup_dialog.h"

namespace printer_test {
namespace {

// Passed to each of the two RunConsole calls, so a trade run and a reprint run each get their own
// 60,000 ms.
constexpr int kRunTimeoutMs = 60000;
// One 14-digit time for both agent answers and for the approval record saved before a cancel, so
// the record and the agent's answer carry the same approval time.
constexpr char kApprovalTime[] = "20261216143005";

using console_test::K;

// Agent answer for both card trades. Its approval number "12345678" is the one the cancel path
// saves. Its parts add up twice to one total: 9,500 by card + 1,500 points + 1,000 coupon =
// 12,000, and taxable 10,909 + VAT 1,091 = 12,000, the amount the card path types as "1", "2",
// "000".
Json::Value CardResult() {
  Json::Value r = console_test::Approved("12345678");
  r["ApprovalDatetime"] = kApprovalTime;
  r["ApprovalAmount"] = "9500";
  r["PointAmt"] = "1500";
  r["CouponAmt"] = "1000";
  // "00" for the approval; RunTrade overwrites it with "03" for a cancel.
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

// TMONEY answer whose figures agree: 4,545 + 455 = 5,000 approved, which is also the balance drop
// 20,000 → 15,000 and the "5", "000" the path types.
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

// The switch names all three enumerators. The trailing "" is reached only by a value outside them.
// printer_screens builds its PNG names from these texts.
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

namespace {

// Window geometry in the order GetWindowRect fills it: position, then size.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

Rect RectOf(const ObjDialog& d) {
  Rect r;
  d.GetWindowRect(&r.x, &r.y, &r.w, &r.h);
  return r;
}

// For example, w 400, h 200, x 10, y 20 gives "400x200+10+20".
std::string Show(const Rect& r) {
  return std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) + "+" +
         std::to_string(r.y);
}

// The console's notice of a receipt cut short: read it, where it stands, then let the printer
// take bytes again (forgetting the part it got) and confirm the notice.
void JamSteps(guitest::Script& script, pos::StartDialog& console, sim::PtyPrinter& printer,
              const RunOptions& run, RunResult* out) {
  script
      .WaitFor("the clerk is told",
               [&] {
                 // The popup must be open, found as a window by class name, and shown before the
                 // notice counts as up.
                 return console.message_popup().IsOpen() &&
                        console_test::FindWindow("PopupDialog") != nullptr &&
                        guitest::WaitShown(console.message_popup());
               })
      .Do("read the notice",
          [&console, out] {
            const PopupDialog& popup = console.message_popup();
            out->notice = console_test::ControlText(popup, PopupDialog::IDC_TEXT);
            const Rect p = RectOf(popup), c = RectOf(console);
            // Offset between the two centres, in integer pixels. For a console 800 wide at x 0 and
            // a popup 301 wide at x 250: 250 + 150 = 400 and 0 + 400 = 400, so dx is 0. The ±1
            // tolerance absorbs halving an odd width.
            const int dx = (p.x + p.w / 2) - (c.x + c.w / 2);
            const int dy = (p.y + p.h / 2) - (c.y + c.h / 2);
            out->notice_over_console =
                std::abs(dx) <= 1 && std::abs(dy) <= 1 &&
                guitest::IsAbove(popup.GetGtkWindow(), console.GetGtkWindow());
            out->notice_place = "popup " + Show(p) + " console " + Show(c);
          })
      .Do("look at the notice",
          [&console, &run] {
            // Optional, and called while the popup is still open and the printer still held, so a
            // picture shows the notice as the clerk sees it.
            if (run.on_notice) run.on_notice(console.message_popup(), console);
          })
      .Do("the printer takes bytes again",
          [&printer] {
            // Release first, let whatever was queued drain until the printer goes quiet, then drop
            // it. Later reads start empty, and bytes sent after the notice can then be told apart.
            printer.Hold(false);
            printer.WaitQuiet(200, 3000);
            printer.Clear();
          })
      .Do("confirm the notice",
          [&console] { console_test::ClickControl(console.message_popup(), IDOK); });
}

}  // namespace

// Builds the agent's answer and printer settings, opens a shop with them, then runs a scripted
// console. With reprint_after it runs a second console for the reprint. Status, log and ApprovalNo
// are collected at the end.
RunResult RunTrade(Trade trade, int paper, sim::PtyPrinter& printer, const RunOptions& run) {
  RunResult out;
  Json::Value result = trade == Trade::kTmoneyApproval ? TmoneyResult() : CardResult();
  if (trade == Trade::kCardCancel) result["InstallmentPeriod"] = "03";
  if (run.without_merchant_name) result.removeMember("MerchantName");
  console_test::ConsoleShop shop;
  const console_test::ShopOptions options{.pos_settings = {"PRT_PORT=" + printer.slave_path(),
                                                           "PRT_BAUD=9600",
                                                           "PRT_PAPER=" + std::to_string(paper)}};
  // The scenario holds exactly one agent answer. If the shop fails to open, the result comes back
  // with ok false and the shop's error.
  if (!shop.Open(console_test::Scenario({result}), options)) {
    out.error = shop.error();
    return out;
  }
  pos::StartDialog console;
  guitest::Script script;
  script.WaitFor("console shown",
                 [&] { return console_test::FindWindow("StartDialog") != nullptr; });
  // Both paths expect the console to end with kEndClosed. The approval path adds no close step of
  // its own.
  int expected = pos::StartDialog::kEndClosed;
  if (trade == Trade::kCardCancel) {
    // The approval being cancelled, as the console saved it: 9,500 by card, 1,500 in points
    // and 1,000 by coupon.
    const pos::ApprovalRecord saved{kApprovalTime, "CARD", "12345678", "9500", "1000", "1500"};
    pos::SaveApprovalRecord(shop.dir(), console_test::Today(), saved);
    script
        .Do("press last-trade cancel",
            [&] { console_test::ClickControl(console, pos::StartDialog::IDC_LAST_CANCEL); })
        .WaitFor("cancelled", [&] { return shop.MessagesOf("VelkaRun").size() == 1; });
    if (run.printer_jams) JamSteps(script, console, printer, run, &out);
    script.WaitFor("idle", [&] { return !console.busy(); }).Do("close", [&] {
      console_test::ClickControl(console, pos::StartDialog::IDC_CLOSE);
    });
  } else {
    const std::vector<std::string> keys = trade == Trade::kTmoneyApproval
                                              ? std::vector<std::string>{"5", "000", "ok"}
                                              : std::vector<std::string>{"1", "2", "000", "ok"};
    script.Do("press pay", [&] { console_test::ClickControl(console, pos::StartDialog::IDC_PAY); })
        .WaitFor("keypad", [&] { return console_test::FindWindow("AmountDialog") != nullptr; })
        .Do("type the amount", [keys] { console_test::TypeAmount(keys); });
    // In both paths the jam steps come after the trade is started, since the held printer only
    // matters once the receipt is sent.
    if (run.printer_jams) JamSteps(script, console, printer, run, &out);
  }
  ::testing::AssertionResult ran =
      console_test::RunConsole(console, script, kRunTimeoutMs, expected);
  // The reprint runs only after a successful first run.
  if (ran && run.reprint_after) {
    // The clerk's answer to the jammed printer: the console again (as after a click on the
    // icon), its reprint, and closed once the printer is quiet.
    const std::string before = printer.WaitQuiet(300, 10000);
    printer.Clear();
    pos::StartDialog again;
    guitest::Script reprint;
    reprint
        .WaitFor("console shown",
                 [&] { return console_test::FindWindow("StartDialog") != nullptr; })
        .Do("press reprint",
            [&] { console_test::ClickControl(again, pos::ReceiptReprintButton::IDC_REPRINT); })
        .WaitFor("printed", [&] { return printer.Bytes().find("\x1bi") != std::string::npos; })
        .Do("close", [&] { console_test::ClickControl(again, pos::StartDialog::IDC_CLOSE); });
    ran = console_test::RunConsole(again, reprint, kRunTimeoutMs, pos::StartDialog::kEndClosed);
    out.reprinted = printer.WaitQuiet(300, 10000);
    // Overrides only a passing reprint, so a reprint failure keeps its own message.
    if (run.printer_jams && !before.empty() && ran)
      ran = ::testing::AssertionFailure() << "the printer got bytes after the notice";
    std::vector<std::string> writes;
    // `kept` stays empty unless the kept receipt is found. Its writes are joined in file order.
    if (pos::LoadKeptReceipt(pos::ApprovalFolder(shop.dir()), &writes) == pos::KeptReceipt::kFound)
      for (const std::string& w : writes) out.kept += w;
  }
  out.ok = static_cast<bool>(ran);
  if (!out.ok) out.error = ran.message();
  out.console_log = shop.ConsoleLog();
  // "" when the ini or the key is missing.
  out.last_trade_no =
      platform::IniRead(shop.Path("Velka_Approval/VELKA_RESULT.ini"), "COMMON", "ApprovalNo", "");
  return out;
}

// Copies the bytes, then overwrites the 19 bytes after each label with "0000-00-00 00:00:00", the
// same length as "YYYY-MM-DD HH:MM:SS". With the label ending at byte 40 of 100, bytes 40 to 58
// are replaced.
std::string MaskIssueTime(std::string bytes) {
  const std::string label = K("발행일시: ");
  // Searching again from at + 1 finds every occurrence. The replacement keeps the size, so the
  // positions stay valid.
  for (size_t at = bytes.find(label); at != std::string::npos; at = bytes.find(label, at + 1)) {
    const size_t time = at + label.size();
    // A label with fewer than 19 bytes after it is left as it is.
    if (time + 19 <= bytes.size()) bytes.replace(time, 19, "0000-00-00 00:00:00");
  }
  return bytes;
}

}  // namespace printer_test
