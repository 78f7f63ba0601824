// Receipts on the serial printer; see receipt.h.
#include "pos/console/receipt.h"

#include <ctime>

#include "common/log/simple_log.h"
#include "common/settings/pos_config.h"
#include "platform/ini_file.h"
#include "pos/console/console_text.h"
#include "pos/console/held_values.h"
#include "pos/printer/comm_ctrl.h"
#include "pos/printer/receipt_builder.h"
#include "pos/printer/serial_settings.h"

namespace pos {
namespace {

constexpr size_t kSettingBuffer = 50;

std::string LocalTimeText() {
  const time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

}  // namespace

int PrintReceipt(const ResultRecord& result) {
  const bool cancel = Held().receipt_trade_method != kTradeApproval;
  const char* kind = cancel ? "cancel" : "approval";
  const std::string env = TheConfig().program_folder() + "/VELKA_ENV.ini";
  const std::string port = platform::IniRead(env, "VELKA_POS", "PRT_PORT", "", kSettingBuffer);
  const std::string baud = platform::IniRead(env, "VELKA_POS", "PRT_BAUD", "", kSettingBuffer);
  const std::string paper = platform::IniRead(env, "VELKA_POS", "PRT_PAPER", "", kSettingBuffer);
  if (port.empty() || baud.empty() || paper.empty()) {
    g_Log.WriteLog(LOG_INFO, "[VELKA POS] %s receipt not printed: no printer configured", kind);
    return 0;
  }
  const std::string device = PrinterDevicePath(port);
  if (device.empty()) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] %s receipt not printed: PRT_PORT [%s] names no device",
                   kind, ForLog(port).c_str());
    return 0;
  }
  ReceiptInput input;
  input.cancel = cancel;
  input.result = result;
  input.held_amount = Held().amount;
  input.register_number = platform::IniRead(TheConfig().GetShopInfoPath(), "COMMON",
                                            "registernumber", "", kSettingBuffer);
  input.issued_at = LocalTimeText();
  // A width beyond any paper would make lines of that many bytes (a mistyped PRT_PAPER could
  // ask for gigabytes).
  const long long width = LeadingInt(paper);
  input.paper = static_cast<int>(width > kMaxReceiptPaper ? kMaxReceiptPaper
                                 : width < 0              ? 0
                                                          : width);
  if (width > kMaxReceiptPaper)
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] PRT_PAPER [%s] wider than any paper: %d used",
                   ForLog(paper).c_str(), kMaxReceiptPaper);

  CommCtrl printer(device, baud);
  std::string error;
  if (!printer.Open(&error)) {
    g_Log.WriteLog(LOG_WARN,
                   "[VELKA POS] %s receipt not printed: printer port [%s] not opened (%s)", kind,
                   ForLog(device).c_str(), ForLog(error).c_str());
    return 0;
  }
  const std::vector<std::string> writes = ReceiptWrites(input);
  size_t sent = 0;
  while (sent < writes.size() && printer.Write(writes[sent])) ++sent;
  // The last parts may still wait in the driver: a printer that stops now loses them too.
  const bool drained = printer.Close();
  if (sent < writes.size() || !drained) {
    // The rest would only wait on the same printer, a second per line, while the console
    // stands still: the receipt stops here; the trade itself is done.
    g_Log.WriteLog(LOG_WARN,
                   "[VELKA POS] %s receipt cut short on [%s]: %zu of %zu parts written%s (the "
                   "trade stands)",
                   kind, ForLog(device).c_str(), sent, writes.size(),
                   drained ? "" : ", the unsent rest discarded");
    return 0;
  }
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] %s receipt printed on [%s] (%s, paper %d)", kind,
                 ForLog(device).c_str(), ForLog(baud).c_str(), input.paper);
  return 1;
}

}  // namespace pos
