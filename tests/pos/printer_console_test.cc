// Receipts from real console runs (the real library, the simulated agent over TLS, real clicks on
// a private Xvfb) on a pseudo-terminal printer: the bytes of a card approval with point and
// coupon, a card cancel and a TMONEY approval at two paper widths against golden files; a
// printer that stops taking bytes, which must never hold the console or change the trade, of
// which the clerk is told, and whose lost receipt the console's reprint prints again; and the
// shop's registered name on a receipt whose answer named no shop.
//
// VELKA_UPDATE_GOLDEN=1 writes the golden files from the runs instead of comparing (read them
// before keeping them: tests/pos/golden/README).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/codepage.h"
#include "sim/printer/receipt_decoder.h"
#include "tests/pos/console_fixture.h"
#include "tests/pos/printer_runs.h"
#include "tests/support/temp_dir.h"

using console_test::K;
using printer_test::Trade;

namespace {

std::string GoldenPath(Trade trade, int paper) {
  return std::string(VELKA_GOLDEN_DIR) + "/receipt_" + printer_test::TradeName(trade) + "_" +
         std::to_string(paper) + ".bin";
}

// The lines of the printed receipt, as UTF-8 text for a readable failure.
std::string AsText(const std::string& bytes) {
  std::string text;
  for (const sim::PrintedReceipt& r : sim::DecodeReceipts(bytes))
    for (const sim::PrintedLine& l : r.lines) text += platform::Cp949ToUtf8(l.text) + "\n";
  return text;
}

TEST(ReceiptPrinting, RealConsoleRunsPrintTheGoldenReceipts) {
  const bool update = std::getenv("VELKA_UPDATE_GOLDEN") != nullptr;
  for (Trade trade : {Trade::kCardApproval, Trade::kCardCancel, Trade::kTmoneyApproval}) {
    for (int paper : {42, 33}) {
      SCOPED_TRACE(std::string(printer_test::TradeName(trade)) + " at " + std::to_string(paper));
      sim::PtyPrinter printer;
      std::string error;
      ASSERT_TRUE(printer.Open(&error)) << error;
      const printer_test::RunResult run = printer_test::RunTrade(trade, paper, printer);
      ASSERT_TRUE(run.ok) << run.error;
      // The receipt is written before the console goes on, so it has all arrived or soon will.
      const std::string bytes = printer_test::MaskIssueTime(printer.WaitQuiet(300, 10000));
      const std::string path = GoldenPath(trade, paper);
      if (update) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        continue;
      }
      const std::string golden = velka_test::ReadFile(path);
      ASSERT_FALSE(golden.empty()) << "no golden file " << path;
      EXPECT_EQ(bytes, golden) << "printed:\n" << AsText(bytes) << "golden:\n" << AsText(golden);

      // What the golden files must hold, checked apart from them.
      const std::vector<sim::PrintedReceipt> receipts = sim::DecodeReceipts(bytes);
      ASSERT_EQ(receipts.size(), 1u);
      EXPECT_TRUE(receipts[0].cut);
      const size_t cut = bytes.find("\x1bi");
      ASSERT_NE(cut, std::string::npos);
      const size_t end_block = cut - 10;
      EXPECT_EQ(bytes.substr(end_block, 10), "\r\n\r\n\r\n\r\n\r\n");
      EXPECT_EQ(bytes.substr(end_block + 256), "\x1b@") << "256-byte end block, then initialise";
      size_t separators = 0, full_width = 0;
      for (const sim::PrintedLine& l : receipts[0].lines) {
        separators += l.text == std::string(paper, '-');
        // Right-aligned lines (padded with blanks) are exactly the paper wide.
        if (l.text.find("   ") != std::string::npos) {
          EXPECT_EQ(l.text.size(), static_cast<size_t>(paper)) << platform::Cp949ToUtf8(l.text);
        }
        full_width += l.text.size() == static_cast<size_t>(paper);
      }
      EXPECT_EQ(separators, 5u);
      EXPECT_GT(full_width, 8u);
      const std::string text = AsText(bytes);
      EXPECT_EQ(text.find("봉 사 료"), std::string::npos) << "a \"0\" total is left out";
      if (trade == Trade::kCardApproval) {
        EXPECT_NE(text.find("일시불"), std::string::npos);
        EXPECT_NE(text.find("벨카포인트"), std::string::npos);
        EXPECT_NE(text.find("1,500"), std::string::npos);
      }
      if (trade == Trade::kCardCancel) {
        EXPECT_NE(text.find("-12,000"), std::string::npos);
      }
      if (trade == Trade::kTmoneyApproval) {
        EXPECT_NE(text.find("87654321"), std::string::npos);
        EXPECT_EQ(text.find("2026121687654321"), std::string::npos) << "no date prefix";
        EXPECT_EQ(text.find("벨카포인트"), std::string::npos);
      }
      // The company name does not fit 33 bytes with its label: it falls back.
      const std::string company = "승 인 기 관:: 벨카페이";
      if (trade != Trade::kTmoneyApproval) {
        EXPECT_EQ(text.find(company) != std::string::npos, paper == 33);
      }
    }
  }
}

// A printer that stops taking bytes never holds the console or changes the trade, and the clerk
// is told on the console (the notice stands centred over it); the console's reprint then prints
// the lost receipt again, byte for byte the receipt the trade made (its issue time included) and
// the golden receipt once that time is masked.
TEST(ReceiptPrinting, AJammedPrinterIsToldAndTheReprintPrintsTheSameReceipt) {
  for (Trade trade : {Trade::kCardApproval, Trade::kCardCancel}) {
    SCOPED_TRACE(printer_test::TradeName(trade));
    sim::PtyPrinter printer;
    std::string error;
    ASSERT_TRUE(printer.Open(&error)) << error;
    ASSERT_TRUE(printer.Hold(true));
    // The approval closes the console by itself once it is done; the cancel leaves it open and
    // the run closes it with a click, which a console stuck in a write would never take.
    const printer_test::RunResult run =
        printer_test::RunTrade(trade, 42, printer, {.printer_jams = true, .reprint_after = true});
    ASSERT_TRUE(run.ok) << run.error;
    if (trade == Trade::kCardApproval) {
      EXPECT_EQ(run.last_trade_no, "12345678") << "the approval stands and is recorded";
      EXPECT_NE(run.console_log.find(K("승인완료")), std::string::npos);
    } else {
      EXPECT_EQ(run.last_trade_no, "") << "the cancel stands: the last trade is gone";
      EXPECT_NE(run.console_log.find(K("취소완료")), std::string::npos);
    }
    EXPECT_NE(run.console_log.find("receipt cut short"), std::string::npos) << run.console_log;
    EXPECT_EQ(run.console_log.find("receipt printed on"), std::string::npos);

    // The clerk is told, over the console.
    EXPECT_EQ(run.notice.rfind(K("영수증 출력 실패"), 0), 0u) << platform::Cp949ToUtf8(run.notice);
    EXPECT_NE(run.notice.find(K("영수증 재출력")), std::string::npos)
        << platform::Cp949ToUtf8(run.notice);
    EXPECT_TRUE(run.notice_over_console) << run.notice_place;

    // The reprint: the kept bytes exactly, and the golden receipt of the trade.
    ASSERT_FALSE(run.kept.empty()) << "no receipt kept";
    EXPECT_EQ(run.reprinted, run.kept);
    const std::string golden = velka_test::ReadFile(GoldenPath(trade, 42));
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(printer_test::MaskIssueTime(run.reprinted), golden)
        << "printed:\n"
        << AsText(run.reprinted) << "golden:\n"
        << AsText(golden);
    EXPECT_NE(run.console_log.find("kept receipt printed again"), std::string::npos);
  }
}

// The agent's answer without MerchantName: the receipt names the shop as VELKA_SHOPINFO.ini
// registers it (merchantName), which here is the name the golden receipt carries.
TEST(ReceiptPrinting, TheShopsRegisteredNameStandsInForAMissingMerchantName) {
  sim::PtyPrinter printer;
  std::string error;
  ASSERT_TRUE(printer.Open(&error)) << error;
  const printer_test::RunResult run =
      printer_test::RunTrade(Trade::kCardApproval, 42, printer, {.without_merchant_name = true});
  ASSERT_TRUE(run.ok) << run.error;
  const std::string bytes = printer_test::MaskIssueTime(printer.WaitQuiet(300, 10000));
  const std::string golden = velka_test::ReadFile(GoldenPath(Trade::kCardApproval, 42));
  EXPECT_EQ(bytes, golden) << "printed:\n" << AsText(bytes) << "golden:\n" << AsText(golden);
  EXPECT_NE(AsText(bytes).find("가 맹 점 명: 벨카 테스트 상점"), std::string::npos);
}

}  // namespace
