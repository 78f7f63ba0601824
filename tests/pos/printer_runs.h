// Test support for receipts: a real console run (the real library, the simulated agent over TLS,
// real clicks on a private Xvfb) in a shop whose receipt printer is a pseudo-terminal, for the
// three receipts a shop sees most: a card approval with point and coupon parts, a card cancel,
// and a TMONEY approval.
#ifndef VELKA_TESTS_POS_PRINTER_RUNS_H_
#define VELKA_TESTS_POS_PRINTER_RUNS_H_

#include <functional>
#include <string>

#include "sim/printer/pty_printer.h"

class ObjDialog;

namespace printer_test {

enum class Trade { kCardApproval, kCardCancel, kTmoneyApproval };

struct RunOptions {
  // The agent's answer carries no MerchantName (the receipt takes the shop's registered name).
  bool without_merchant_name = false;
  // The printer stops taking bytes during the trade: the run waits for the console's notice,
  // reads it, lets the printer take bytes again (forgetting what it got) and confirms the notice.
  bool printer_jams = false;
  // With printer_jams: called while the notice stands over the console (for its picture).
  std::function<void(const ObjDialog& notice, const ObjDialog& console)> on_notice;
  // After the trade, the console is opened again in the same shop and its reprint pressed; the
  // bytes the printer got from the reprint are the result's `reprinted`.
  bool reprint_after = false;
};

struct RunResult {
  bool ok = false;            // the console ran its script and ended as expected
  std::string error;          // why not
  std::string console_log;    // the console's log of the run (CP949)
  std::string last_trade_no;  // ApprovalNo of VELKA_RESULT.ini after the run (empty: none)
  // With printer_jams: the text of the console's message popup (CP949), and whether it stood
  // centred on the console and above it.
  std::string notice;
  bool notice_over_console = false;
  std::string notice_place;  // "popup WxH+X+Y console WxH+X+Y", for a failure message
  // With reprint_after: what the printer got from the reprint, and the kept receipt's writes
  // joined (the file the reprint read).
  std::string reprinted;
  std::string kept;
};

// "card_approval", "card_cancel", "tmoney_approval".
const char* TradeName(Trade trade);

// Runs the trade at a console whose [VELKA_POS] names `printer` with PRT_BAUD 9600 and
// PRT_PAPER `paper`. A cancel leaves the console open; the run closes it with a click once it is
// idle again, so a console that stopped answering fails the run.
RunResult RunTrade(Trade trade, int paper, sim::PtyPrinter& printer,
                   const RunOptions& options = RunOptions());

// The printer's bytes with the issue time (the moment of printing) as "0000-00-00 00:00:00", so
// two runs compare byte for byte.
std::string MaskIssueTime(std::string bytes);

}  // namespace printer_test

#endif  // VELKA_TESTS_POS_PRINTER_RUNS_H_
