// The receipt without a printer: the line kinds at a paper width (byte lengths, Hangul two bytes
// each), the frame and bodies the builder lays out, the port and line-setting texts, and the
// simulated printer's reading of the bytes and its picture of the paper.
#include <cairo.h>
#include <gtest/gtest.h>

#include <numeric>

#include "pos/printer/receipt_builder.h"
#include "pos/printer/receipt_lines.h"
#include "pos/printer/serial_settings.h"
#include "sim/printer/receipt_decoder.h"
#include "sim/printer/receipt_render.h"
#include "tests/support/cp949.h"
#include "tests/support/temp_dir.h"

using velka_test::K;
namespace receipt = pos::receipt;

namespace {

std::string Shown(const std::optional<std::string>& line) { return line ? *line : "<none>"; }

// Each case is a label and value laid out at a byte width, with CP949 Hangul at two bytes each.
// For example, "승 인 번 호:" is four syllables (8 bytes) plus three blanks and a colon, 12 bytes in
// all; with the 8-digit number, 42 − 12 − 8 leaves 22 blanks. Below label plus value, as at width
// 19 or 0, the line falls back to the label, ": " and the value, with no padding.
TEST(ReceiptLines, RightAlignedKindsFillThePaperOrFallBack) {
  // The outputs are compared as strings, so an absent line must be turned into text (see Shown) to
  // sit beside the present ones.
  const struct {
    std::string got;
    std::string want;
  } cases[] = {
      // 12-byte label, 8-digit number, flush right in exactly 42 bytes.
      {Shown(receipt::Text(K("승 인 번 호:"), "12345678", 42)),
       K("승 인 번 호:") + std::string(22, ' ') + "12345678"},
      // Exactly as wide as label and value: no blank between them.
      {Shown(receipt::Text(K("승 인 번 호:"), "12345678", 20)), K("승 인 번 호:") + "12345678"},
      // One byte narrower: "label: value".
      {Shown(receipt::Text(K("승 인 번 호:"), "12345678", 19)), K("승 인 번 호:: 12345678")},
      {Shown(receipt::Text(K("매 입 사:"), "", 42)), "<none>"},
      // Amounts: grouped, negative for a cancel, left out below 1.
      {Shown(receipt::Amount(K("신용카드"), "1234567", 20, false)),
       K("신용카드") + std::string(3, ' ') + "1,234,567"},
      {Shown(receipt::Amount(K("신용카드"), "9500", 16, true)), K("신용카드") + "  -9,500"},
      {Shown(receipt::Amount(K("벨카포인트"), "0", 42, false)), "<none>"},
      {Shown(receipt::Amount(K("벨카쿠폰"), "", 42, true)), "<none>"},
      {Shown(receipt::Amount(K("벨카쿠폰"), "-300", 42, false)), "<none>"},
      {Shown(receipt::Amount(K("합 계 금 액:"), "12000", 0, false)), K("합 계 금 액:: 12,000")},
      // Instalments.
      {Shown(receipt::Instalments(K("할 부 개 월:"), "0", 20)),
       K("할 부 개 월:") + "  " + K("일시불")},
      {Shown(receipt::Instalments(K("할 부 개 월:"), "00", 20)),
       K("할 부 개 월:") + "  " + K("일시불")},
      {Shown(receipt::Instalments(K("할 부 개 월:"), "03", 20)),
       K("할 부 개 월:") + "  03" + K("개월")},
      {Shown(receipt::Instalments(K("할 부 개 월:"), "", 20)), "<none>"},
      // Date and time; a short value keeps what it has instead of reading past its end.
      {Shown(receipt::DateTime(K("승 인 일 시:"), "20261216143005", 31)),
       K("승 인 일 시:") + "2026-12-16 14:30:05"},
      {Shown(receipt::DateTime(K("승 인 일 시:"), "2026121614", 42)),
       K("승 인 일 시:") + std::string(15, ' ') + "2026-12-16 14::"},
      {Shown(receipt::DateTime(K("승 인 일 시:"), "", 42)), "<none>"},
      // Plain pairs and separators.
      {Shown(receipt::PlainPair(K("가 맹 점 명:"), K("상점"))), K("가 맹 점 명: 상점")},
      {Shown(receipt::PlainPair(K("가 맹 점 명:"), "")), "<none>"},
      {receipt::Separator(5), "-----"},
      {receipt::Separator(0), ""},
      {receipt::Separator(-3), ""},
      // Registration numbers.
      {receipt::RegisterNumber("1234567890"), "123-45-67890"},
      {receipt::RegisterNumber("123456"), "123-45-6"},
      {receipt::RegisterNumber("12345"), "12345"},
      {receipt::RegisterNumber(""), ""},
  };
  // Looping by index lets a failure name the case number.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

// The parts add up: card 9500, point 1500 and coupon 1000 make the held 12000, and taxable 10909
// plus VAT 1091 make it too. The fixed issued_at keeps the built bytes the same on every run.
pos::ReceiptInput CardInput(bool cancel, int paper) {
  pos::ReceiptInput in;
  in.cancel = cancel;
  in.paper = paper;
  in.held_amount = "12000";
  in.register_number = "1234567890";
  in.issued_at = "2026-12-16 14:30:09";
  in.result.ServiceType = "CARD";
  in.result.MerchantName = K("벨카 테스트 상점");
  in.result.ApprovalAmount = "9500";
  in.result.PointAmt = "1500";
  in.result.CouponAmt = "1000";
  in.result.ApprovalNo = "12345678";
  in.result.ApprovalDatetime = "20261216143005";
  in.result.InstallmentPeriod = "00";
  in.result.TotalTaxableAmount = "10909";
  in.result.TotalVatAmount = "1091";
  return in;
}

// The text lines of the receipt as the printer prints them.
std::vector<sim::PrintedLine> Lines(const std::vector<std::string>& writes) {
  // The decoder reads one byte stream, not separate writes, so the writes are joined first.
  const std::string bytes = std::accumulate(writes.begin(), writes.end(), std::string());
  const std::vector<sim::PrintedReceipt> receipts = sim::DecodeReceipts(bytes);
  // A built receipt holds exactly one cut. On no receipt an empty list is returned, so callers
  // fail on their own checks instead of indexing past the end.
  EXPECT_EQ(receipts.size(), 1u);
  return receipts.empty() ? std::vector<sim::PrintedLine>() : receipts[0].lines;
}

// A mode below zero matches a line of any print mode.
bool HasLine(const std::vector<sim::PrintedLine>& lines, const std::string& text, int mode = -1) {
  for (const sim::PrintedLine& l : lines)
    if (l.text == text && (mode < 0 || l.mode == mode)) return true;
  return false;
}

TEST(ReceiptBuilder, FrameAndEndBlock) {
  const std::vector<std::string> writes = pos::ReceiptWrites(CardInput(false, 42));
  // At least the opening initialise, the issue line, the end block and the closing initialise.
  ASSERT_GE(writes.size(), 4u);
  EXPECT_EQ(writes.front(), "\x1b@");
  EXPECT_EQ(writes.back(), "\x1b@");
  // The end block: five line feeds, the cut, zero bytes, 256 in one write.
  const std::string& end = writes[writes.size() - 2];
  ASSERT_EQ(end.size(), pos::kReceiptEndBlockBytes);
  // Five CR LF pairs (10 bytes) plus ESC i (2 bytes) make the first 12 bytes; the rest of the
  // block is zero bytes, up to kReceiptEndBlockBytes.
  EXPECT_EQ(end.substr(0, 12), "\r\n\r\n\r\n\r\n\r\n\x1bi");
  EXPECT_EQ(end.find_first_not_of('\0', 12), std::string::npos);
  // Third from last is the issue-time line, printed in mode 2 (ESC ! 0x02).
  const std::string issue = writes[writes.size() - 3];
  EXPECT_EQ(issue, "\x1b!\x02" + K("발행일시: 2026-12-16 14:30:09") + "\r\n");

  const std::vector<sim::PrintedLine> lines = Lines(writes);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].text, K("신용카드전표 - 보관용"));
  // Mode 23 is 0x17, and align 1 is centred, as the decoder test reads ESC a 1.
  EXPECT_EQ(lines[0].mode, 23);
  EXPECT_EQ(lines[0].align, 1);
  EXPECT_TRUE(HasLine(lines, K("사업자 번호: 123-45-67890")));
  EXPECT_TRUE(HasLine(lines, std::string(42, '-'), 2));
  // Right-aligned lines are exactly the paper wide.
  for (const sim::PrintedLine& l : lines) {
    // rfind at position 0 is a prefix test; lines starting with these labels are the right-aligned
    // ones.
    if (l.text.rfind(K("승 인"), 0) == 0 || l.text.rfind(K("합 계"), 0) == 0) {
      EXPECT_EQ(l.text.size(), 42u) << l.text;
    }
  }
}

TEST(ReceiptBuilder, ApprovalAndCancelBodies) {
  const std::vector<sim::PrintedLine> approval = Lines(pos::ReceiptWrites(CardInput(false, 42)));
  // 8 bytes of label, 29 blanks and "9,500" (5 bytes) make 42. The line is in print mode 24.
  EXPECT_TRUE(HasLine(approval, K("신용카드") + std::string(29, ' ') + "9,500", 24));
  EXPECT_TRUE(HasLine(approval, K("벨카포인트") + std::string(27, ' ') + "1,500", 24));
  EXPECT_TRUE(HasLine(approval, K("*** 승인정보 ***")));
  // 12 + 24 + 6 bytes for "일시불" make 42; an instalment of "00" prints as 일시불.
  EXPECT_TRUE(HasLine(approval, K("할 부 개 월:") + std::string(24, ' ') + K("일시불")));
  EXPECT_TRUE(HasLine(approval, K("합 계 금 액:") + std::string(24, ' ') + "12,000"));
  // An empty or "0" part is no line at all.
  for (const sim::PrintedLine& l : approval)
    EXPECT_EQ(l.text.find(K("봉 사 료")), std::string::npos);

  const std::vector<sim::PrintedLine> cancel = Lines(pos::ReceiptWrites(CardInput(true, 42)));
  // The cancel's minus sign takes one blank: 8 + 28 + 6 bytes for "-9,500".
  EXPECT_TRUE(HasLine(cancel, K("신용카드") + std::string(28, ' ') + "-9,500", 24));
  EXPECT_TRUE(HasLine(cancel, K("벨카쿠폰") + std::string(28, ' ') + "-1,000", 24));
  EXPECT_TRUE(HasLine(cancel, K("*** 승인취소정보 ***")));
  EXPECT_TRUE(HasLine(cancel, K("부 가 세 액:") + std::string(24, ' ') + "-1,091"));
  // 12 + 23 + 7 bytes for "-12,000" make 42.
  EXPECT_TRUE(HasLine(cancel, K("합 계 금 액:") + std::string(23, ' ') + "-12,000"));

  // Built on the cancel input, so the amounts paid print negative while the card balances stay
  // positive.
  pos::ReceiptInput tmoney = CardInput(true, 42);
  tmoney.result.ServiceType = "TMONEY";
  tmoney.result.TradeBeforeAmount = "20000";
  tmoney.result.TradeAfterAmount = "8000";
  const std::vector<sim::PrintedLine> t = Lines(pos::ReceiptWrites(tmoney));
  // 6 + 30 + 6 make 42.
  EXPECT_TRUE(HasLine(t, K("티머니") + std::string(30, ' ') + "-9,500", 24));
  // The card's balances are never negative; what was paid is.
  EXPECT_TRUE(HasLine(t, K("결제전잔액:") + std::string(25, ' ') + "20,000"));
  EXPECT_TRUE(HasLine(t, K("결 제 금 액:") + std::string(23, ' ') + "-12,000"));
  EXPECT_TRUE(HasLine(t, K("결제후잔액:") + std::string(26, ' ') + "8,000"));
  for (const sim::PrintedLine& l : t) {
    // CardInput sets PointAmt and InstallmentPeriod, yet a TMONEY receipt prints neither.
    EXPECT_EQ(l.text.find(K("벨카포인트")), std::string::npos) << "no card parts on TMONEY";
    EXPECT_EQ(l.text.find(K("할 부")), std::string::npos);
  }
}

TEST(ReceiptBuilder, TextsFromOutsideCannotBecomePrinterCommands) {
  pos::ReceiptInput in = CardInput(false, 42);
  // ESC and GS inside the name come out as '?', so the decoder still finds one cut only.
  in.result.MerchantName =
      "SHOP\x1bi\x1d"
      "V";  // a cut and a cutter command inside a name
  in.result.CardNo = "1234\r\n\x1b@";
  const std::vector<std::string> writes = pos::ReceiptWrites(in);
  const std::string bytes = std::accumulate(writes.begin(), writes.end(), std::string());
  const std::vector<sim::PrintedReceipt> receipts = sim::DecodeReceipts(bytes);
  ASSERT_EQ(receipts.size(), 1u) << "one cut only";
  EXPECT_TRUE(HasLine(receipts[0].lines, K("가 맹 점 명: ") + "SHOP?i?V"));
  EXPECT_NE(bytes.find("1234???@"), std::string::npos);
}

// COMn maps to ttyS(n−1) regardless of case, and COM0 has no device. Names that are not a COM
// number get a "/dev/" prefix unless already absolute. Any name with ".." and the empty name give
// no path.
TEST(SerialSettings, PortNamesSpeedsAndLineTexts) {
  const std::pair<std::string, std::string> ports[] = {
      {"COM3", "/dev/ttyS2"},
      {"COM1", "/dev/ttyS0"},
      {"com10", "/dev/ttyS9"},
      {"COM0", ""},
      {"ttyUSB0", "/dev/ttyUSB0"},
      {"/dev/pts/7", "/dev/pts/7"},
      {"", ""},
      {"../etc/passwd", ""},
      {"usb/../../tmp/x", ""},
      {"..", ""},
      {"COMX", "/dev/COMX"},
  };
  for (const auto& [port, path] : ports) EXPECT_EQ(pos::PrinterDevicePath(port), path) << port;

  // 28800 and 33600 are taken as 38400. PCI_ names set board_rate with their own rate. Unknown
  // names, including the lowercase "pci_9600", give rate 0.
  const struct {
    const char* name;
    unsigned rate;
    bool board;
  } speeds[] = {
      {"9600", 9600, false},    {"14400", 14400, false},   {"28800", 38400, false},
      {"33600", 38400, false},  {"56000", 56000, false},   {"256000", 256000, false},
      {"PCI_9600", 1075, true}, {"PCI_500K", 56000, true}, {"9601", 0, false},
      {"", 0, false},           {"pci_9600", 0, false},
  };
  for (const auto& s : speeds) {
    EXPECT_EQ(pos::SpeedOf(s.name).rate, s.rate) << s.name;
    EXPECT_EQ(pos::SpeedOf(s.name).board_rate, s.board) << s.name;
  }
  // Spellings outside those accepted, such as "none", give kUnchanged; a data-bits name that
  // cannot be read gives 0.
  EXPECT_EQ(pos::ParityOf("NONE"), pos::Parity::kNone);
  EXPECT_EQ(pos::ParityOf("Even"), pos::Parity::kEven);
  EXPECT_EQ(pos::ParityOf("ODD"), pos::Parity::kOdd);
  EXPECT_EQ(pos::ParityOf("none"), pos::Parity::kUnchanged);
  EXPECT_EQ(pos::DataBitsOf("7 Bit"), 7);
  EXPECT_EQ(pos::DataBitsOf("8BIT"), 8);
  EXPECT_EQ(pos::DataBitsOf("9BIT"), 0);
  EXPECT_EQ(pos::StopBitsOf("1.5BIT"), pos::StopBits::kOneAndHalf);
  EXPECT_EQ(pos::StopBitsOf("2 Bit"), pos::StopBits::kTwo);
  EXPECT_EQ(pos::StopBitsOf("3BIT"), pos::StopBits::kUnchanged);
}

TEST(ReceiptDecoder, ReadsCommandsLinesAndCuts) {
  using namespace std::string_literals;  // the bytes hold zeros
  // The stream has init, centre, mode 0x17, TITLE, left, an empty line, mode 2, "A  B", an unknown
  // ESC q with one parameter, C, the cut, ten zero bytes, then init and NEXT with no cut.
  const std::string bytes = "\x1b@\x1b\x61\x01\x1b!\x17TITLE\r\n\x1b\x61\x00"s +
                            "\r\n\x1b!\x02"
                            "A  B\r\n\x1bq\x05"
                            "C\r\n\x1bi"s +
                            std::string(10, '\0') + "\x1b@NEXT";
  const std::vector<sim::PrintedReceipt> r = sim::DecodeReceipts(bytes);
  ASSERT_EQ(r.size(), 2u);
  // TITLE, the empty line, "A  B" and C are the four lines; the zero bytes after the cut are not
  // lines.
  ASSERT_EQ(r[0].lines.size(), 4u);
  EXPECT_TRUE(r[0].cut);
  EXPECT_EQ(r[0].lines[0].text, "TITLE");
  EXPECT_EQ(r[0].lines[0].mode, 0x17);
  EXPECT_EQ(r[0].lines[0].align, 1);
  EXPECT_EQ(r[0].lines[1].text, "");
  EXPECT_EQ(r[0].lines[2].text, "A  B");
  EXPECT_EQ(r[0].lines[2].align, 0);
  EXPECT_EQ(r[0].lines[3].text, "C") << "an unknown command is skipped with its parameter";
  // Bytes after the last cut still form a receipt, marked uncut; NEXT counts as a line without CR
  // LF.
  EXPECT_FALSE(r[1].cut);
  EXPECT_EQ(r[1].lines[0].text, "NEXT");
}

}  // namespace

namespace {

// Dark pixels of one pixel row of a PNG, as the columns where they are.
std::vector<int> DarkColumns(cairo_surface_t* png, int y) {
  std::vector<int> dark;
  const unsigned char* row =
      cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png);
  for (int x = 0; x < cairo_image_surface_get_width(png); ++x) {
    // Cairo ARGB32 pixels are native-endian 32-bit words; the green channel below 100 counts as
    // dark.
    const uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
    if (((pixel >> 8) & 0xff) < 100) dark.push_back(x);
  }
  return dark;
}

TEST(ReceiptRender, AFullLineFillsTheStripAndCentredTextSitsInTheMiddle) {
  velka_test::TempDir dir;
  sim::PrintedReceipt receipt;
  // A line as wide as the paper in columns, left-aligned in mode 2, then two dashes centred.
  receipt.lines.push_back({std::string(sim::kPaperColumns, '-'), 0, 2});
  receipt.lines.push_back({"--", 1, 2});
  receipt.cut = true;
  std::string error;
  ASSERT_TRUE(sim::RenderReceiptPng(receipt, dir / "r.png", &error)) << error;
  cairo_surface_t* png = cairo_image_surface_create_from_png((dir / "r.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  // Cairo requires a flush before the pixel data is read directly.
  cairo_surface_flush(png);
  const int width = cairo_image_surface_get_width(png);
  // The middle rows of the two lines (24 dots high, 6 apart, from a 24-dot margin).
  const std::vector<int> full = DarkColumns(png, 24 + 12);
  const std::vector<int> centred = DarkColumns(png, 24 + 30 + 12);
  cairo_surface_destroy(png);
  ASSERT_FALSE(full.empty());
  ASSERT_FALSE(centred.empty());
  // The full line must start within the first tenth of the strip and end within the last tenth.
  EXPECT_LT(full.front(), width / 10) << "from the left margin";
  EXPECT_GT(full.back(), width - width / 10) << "to the right margin";
  // The centred dashes' midpoint lies within a twentieth of the width from the strip's centre.
  EXPECT_NEAR((centred.front() + centred.back()) / 2.0, width / 2.0, width / 20.0);
}

}  // namespace
