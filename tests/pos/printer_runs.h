// Test support for receipts: a real console run (the real library, the simulated agent over TLS,
// real clicks on a private Xvfb) in a shop whose receipt printer is a pseudo-terminal, for the
// three receipts a shop sees most: a card approval with point and coupon parts, a card cancel,
// and a TMONEY approval.
#ifndef VELKA_TESTS_POS_PRINTER_RUNS_H_
#define VELKA_TESTS_POS_PRINTER_RUNS_H_

#include <string>

#include "sim/printer/pty_printer.h"

namespace printer_test {

enum class Trade { kCardApproval, kCardCancel, kTmoneyApproval };

struct RunResult {
  bool ok = false;            // the console ran its script and ended as expected
  std::string error;          // why not
  std::string console_log;    // the console's log of the run (CP949)
  std::string last_trade_no;  // ApprovalNo of VELKA_RESULT.ini after the run (empty: none)
};

// "card_approval", "card_cancel", "tmoney_approval".
const char* TradeName(Trade trade);

// Runs the trade at a console whose [VELKA_POS] names `printer` with PRT_BAUD 9600 and
// PRT_PAPER `paper`. A cancel leaves the console open; the run closes it with a click once it is
// idle again, so a console that stopped answering fails the run.
RunResult RunTrade(Trade trade, int paper, sim::PtyPrinter& printer);

// The printer's bytes with the issue time (the moment of printing) as "0000-00-00 00:00:00", so
// two runs compare byte for byte.
std::string MaskIssueTime(std::string bytes);

}  // namespace printer_test

#endif  // VELKA_TESTS_POS_PRINTER_RUNS_H_
