// Pictures of receipts (not a test): a card approval with point and coupon parts, a card cancel
// and a TMONEY approval, each printed by a real console run (the real library, the simulated
// agent, real clicks on a private Xvfb) on a pseudo-terminal printer of 42-byte paper, drawn by
// the simulated printer as PNG paper strips; and the console's notice of a printer that jammed on
// a receipt, over the console (receipt_failure_notice.png), with the receipt its reprint printed.
//
//   printer_screens [folder]   (default <build>/screenshots/pos)
#include <cstdio>
#include <filesystem>
#include <string>

#include "sim/printer/receipt_decoder.h"
#include "sim/printer/receipt_render.h"
#include "tests/gui/gui_harness.h"
#include "tests/pos/printer_runs.h"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : std::string(VELKA_BUILD_DIR) + "/screenshots/pos";
  std::filesystem::create_directories(folder);
  if (!guitest::StartDisplay()) {
    std::fprintf(stderr, "Xvfb or GTK did not start\n");
    return 1;
  }
  int failed = 0;
  using printer_test::Trade;
  for (Trade trade : {Trade::kCardApproval, Trade::kCardCancel, Trade::kTmoneyApproval}) {
    const std::string path = folder + "/receipt_" + printer_test::TradeName(trade) + ".png";
    sim::PtyPrinter printer;
    std::string error;
    if (!printer.Open(&error)) {
      std::fprintf(stderr, "printer: %s\n", error.c_str());
      return 1;
    }
    const printer_test::RunResult run = printer_test::RunTrade(trade, 42, printer);
    const std::vector<sim::PrintedReceipt> receipts =
        sim::DecodeReceipts(printer.WaitQuiet(300, 10000));
    if (!run.ok || receipts.size() != 1 || !receipts[0].cut) {
      std::fprintf(stderr, "%s: %s (%zu receipts)\n", path.c_str(),
                   run.ok ? "no whole receipt" : run.error.c_str(), receipts.size());
      ++failed;
      continue;
    }
    const bool ok = sim::RenderReceiptPng(receipts[0], path, &error);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", path.c_str());
    if (!ok) {
      std::fprintf(stderr, "%s\n", error.c_str());
      ++failed;
    }
  }
  {  // A printer that jams on the approval's receipt: the notice over the console, the reprint.
    const std::string notice_path = folder + "/receipt_failure_notice.png";
    const std::string reprint_path = folder + "/receipt_reprinted.png";
    sim::PtyPrinter printer;
    std::string error;
    bool shot = false;
    printer_test::RunOptions options;
    options.printer_jams = true;
    options.reprint_after = true;
    options.on_notice = [&](const ObjDialog& notice, const ObjDialog& console) {
      shot = guitest::SaveOver(notice, console, notice_path);
    };
    if (!printer.Open(&error) || !printer.Hold(true)) {
      std::fprintf(stderr, "printer: %s\n", error.c_str());
      return 1;
    }
    const printer_test::RunResult run =
        printer_test::RunTrade(Trade::kCardApproval, 42, printer, options);
    const std::vector<sim::PrintedReceipt> receipts = sim::DecodeReceipts(run.reprinted);
    if (!run.ok || !shot || receipts.size() != 1 ||
        !sim::RenderReceiptPng(receipts[0], reprint_path, &error)) {
      std::fprintf(stderr, "%s: %s %s\n", notice_path.c_str(), run.error.c_str(), error.c_str());
      ++failed;
    } else {
      std::printf("saved %s\nsaved %s\n", notice_path.c_str(), reprint_path.c_str());
    }
  }
  return failed == 0 ? 0 : 1;
}
