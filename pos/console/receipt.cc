// Receipts on the serial printer and the reprint of the last one; see receipt.h.
#include "pos/console/receipt.h"

#include <ctime>

#include "common/log/simple_log.h"
#include "common/settings/pos_config.h"
#include "common/time/time_text.h"
#include "platform/ini_file.h"
#include "pos/base/console_text.h"
#include "pos/console/approval_records.h"
#include "pos/printer/comm_ctrl.h"
#include "pos/printer/receipt_builder.h"
#include "pos/printer/receipt_store.h"
#include "pos/printer/serial_settings.h"

namespace pos {
namespace {

constexpr size_t kSettingBuffer = 50;

std::string LocalTimeText() {
  return velka::LocalTimeText(time(nullptr), velka::TimeForm::kDashedDateTime);
}

struct Printer {
  std::string device;
  std::string baud;
  std::string paper;
};

// The printer of the shop's settings; false (logged) when none is set up. `what` names the
// receipt in the log ("approval receipt", "cancel receipt", "kept receipt").
bool ConfiguredPrinter(const char* what, Printer* out) {
  const std::string env = TheConfig().program_folder() + "/VELKA_ENV.ini";
  const std::string port = platform::IniRead(env, "VELKA_POS", "PRT_PORT", "", kSettingBuffer);
  out->baud = platform::IniRead(env, "VELKA_POS", "PRT_BAUD", "", kSettingBuffer);
  out->paper = platform::IniRead(env, "VELKA_POS", "PRT_PAPER", "", kSettingBuffer);
  if (port.empty() || out->baud.empty() || out->paper.empty()) {
    g_Log.WriteLog(LOG_INFO, "[VELKA POS] %s not printed: no printer configured", what);
    return false;
  }
  out->device = PrinterDevicePath(port);
  if (out->device.empty()) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] %s not printed: PRT_PORT [%s] names no device", what,
                   ForLog(port).c_str());
    return false;
  }
  return true;
}

// Sends the writes in order; a printer that stops taking bytes ends the receipt there.
ReceiptOutcome Send(const char* what, const Printer& p, const std::vector<std::string>& writes) {
  CommCtrl printer(p.device, p.baud);
  std::string error;
  if (!printer.Open(&error)) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] %s not printed: printer port [%s] not opened (%s)", what,
                   ForLog(p.device).c_str(), ForLog(error).c_str());
    return ReceiptOutcome::kNotOpened;
  }
  size_t sent = 0;
  while (sent < writes.size() && printer.Write(writes[sent])) ++sent;
  // The last parts may still wait in the driver: a printer that stops now loses them too.
  const bool drained = printer.Close();
  if (sent < writes.size() || !drained) {
    // The rest would only wait on the same printer, a second per line, while the console
    // stands still: the receipt stops here; the trade itself is done.
    g_Log.WriteLog(LOG_WARN,
                   "[VELKA POS] %s cut short on [%s]: %zu of %zu parts written%s (the trade "
                   "stands; the receipt is kept for a reprint)",
                   what, ForLog(p.device).c_str(), sent, writes.size(),
                   drained ? "" : ", the unsent rest discarded");
    return ReceiptOutcome::kCutShort;
  }
  return ReceiptOutcome::kPrinted;
}

}  // namespace

ReceiptOutcome PrintReceipt(const ResultRecord& result, const std::string& trade_method,
                            const std::string& amount) {
  const bool cancel = trade_method != kTradeApproval;
  const char* what = cancel ? "cancel receipt" : "approval receipt";
  Printer printer;
  if (!ConfiguredPrinter(what, &printer)) return ReceiptOutcome::kNoPrinter;
  const std::string shop_info = TheConfig().GetShopInfoPath();
  ReceiptInput input;
  input.cancel = cancel;
  input.result = result;
  // The agent's answer names the shop as the service knows it; without that name the receipt
  // carries the name of the shop's own registration.
  if (input.result.MerchantName.empty())
    input.result.MerchantName =
        platform::IniRead(shop_info, "COMMON", "merchantName", "", kSettingBuffer);
  input.held_amount = amount;
  input.register_number =
      platform::IniRead(shop_info, "COMMON", "registernumber", "", kSettingBuffer);
  input.issued_at = LocalTimeText();
  // A width beyond any paper would make lines of that many bytes (a mistyped PRT_PAPER could
  // ask for gigabytes).
  const long long width = LeadingInt(printer.paper);
  input.paper = static_cast<int>(width > kMaxReceiptPaper ? kMaxReceiptPaper
                                 : width < 0              ? 0
                                                          : width);
  if (width > kMaxReceiptPaper)
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] PRT_PAPER [%s] wider than any paper: %d used",
                   ForLog(printer.paper).c_str(), kMaxReceiptPaper);

  const std::vector<std::string> writes = ReceiptWrites(input);
  // Kept before it prints: a printer that jams on it is what the reprint is for.
  std::string error;
  if (!KeepReceipt(ApprovalFolder(TheConfig().program_folder()), writes, &error))
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] %s not kept for a reprint (%s)", what, error.c_str());
  const ReceiptOutcome outcome = Send(what, printer, writes);
  if (outcome == ReceiptOutcome::kPrinted)
    g_Log.WriteLog(LOG_INFO, "[VELKA POS] %s printed on [%s] (%s, paper %d)", what,
                   ForLog(printer.device).c_str(), ForLog(printer.baud).c_str(), input.paper);
  return outcome;
}

ReceiptOutcome ReprintLastReceipt() {
  const char* what = "kept receipt";
  std::vector<std::string> writes;
  const KeptReceipt kept = LoadKeptReceipt(ApprovalFolder(TheConfig().program_folder()), &writes);
  if (kept != KeptReceipt::kFound) {
    g_Log.WriteLog(kept == KeptReceipt::kNone ? LOG_INFO : LOG_WARN,
                   "[VELKA POS] no receipt to print again (%s)",
                   kept == KeptReceipt::kNone ? "none kept" : "the kept file is damaged");
    return ReceiptOutcome::kNoneKept;
  }
  Printer printer;
  if (!ConfiguredPrinter(what, &printer)) return ReceiptOutcome::kNoPrinter;
  const ReceiptOutcome outcome = Send(what, printer, writes);
  if (outcome == ReceiptOutcome::kPrinted)
    g_Log.WriteLog(LOG_INFO, "[VELKA POS] kept receipt printed again on [%s] (%s)",
                   ForLog(printer.device).c_str(), ForLog(printer.baud).c_str());
  return outcome;
}

std::string ReceiptNotice(ReceiptOutcome outcome, bool reprint) {
  if (!reprint) {
    if (outcome != ReceiptOutcome::kCutShort) return std::string();
    return POS_TEXT(
        "영수증 출력 실패\n거래는 정상 처리되었습니다.\n프린터를 확인한 뒤 [영수증 재출력]을 "
        "눌러 주세요.");
  }
  switch (outcome) {
    case ReceiptOutcome::kPrinted:
      return std::string();
    case ReceiptOutcome::kNoPrinter:
      return POS_TEXT("영수증 프린터가 설정되어 있지 않습니다.");
    case ReceiptOutcome::kNotOpened:
      return POS_TEXT("영수증 출력 실패\n프린터 연결을 확인해 주세요.");
    case ReceiptOutcome::kCutShort:
      return POS_TEXT("영수증 출력 실패\n프린터를 확인한 뒤 다시 눌러 주세요.");
    case ReceiptOutcome::kNoneKept:
      return POS_TEXT("다시 출력할 영수증이 없습니다.");
  }
  return std::string();
}

}  // namespace pos
