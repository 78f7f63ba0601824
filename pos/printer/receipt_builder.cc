// The bytes of a receipt; see receipt_builder.h.
#include "pos/printer/receipt_builder.h"

#include <optional>

#include "pos/base/console_text.h"
#include "pos/printer/receipt_lines.h"

namespace pos {
namespace {

// Print modes (ESC ! n) of the lines.
constexpr int kModeNormal = 2;
constexpr int kModeTitle = 23;
constexpr int kModeLarge = 24;

class Writes {
 public:
  explicit Writes(int paper) : paper_(paper) {}

  void Raw(std::string bytes) { out_.push_back(std::move(bytes)); }
  void Initialise() { Raw("\x1b@"); }
  void Centre() { Raw(std::string("\x1b\x61\x01", 3)); }
  void Left() { Raw(std::string("\x1b\x61\x00", 3)); }
  // Feed(n) is a single write of n line ends; an n of zero or less still adds an element, an empty
  // string.
  void Feed(int n) {
    std::string bytes;
    for (int i = 0; i < n; ++i) bytes += "\r\n";
    Raw(bytes);
  }
  // Every line opens with its own three bytes, ESC, '!' and the mode, so a line never depends on
  // the mode the previous line left behind; the text and a closing CR LF follow in the same write.
  void Line(const std::string& text, int mode = kModeNormal) {
    Raw(std::string{'\x1b', '!', static_cast<char>(mode)} + text + "\r\n");
  }
  // The helpers in receipt:: return no value for an empty or zero field, and this overload then
  // writes nothing at all, not even a blank line.
  void Line(const std::optional<std::string>& text, int mode = kModeNormal) {
    if (text) Line(*text, mode);
  }
  // Dashes across the full paper width; a paper of 0 or less gives a line that carries only the
  // mode bytes and the line end.
  void Separator() { Line(receipt::Separator(paper_)); }
  // Five line ends (10 bytes) and the two bytes that the header calls the cut make 12 bytes;
  // resize pads them with 244 zero bytes to reach kReceiptEndBlockBytes (256) in one write.
  void EndBlock() {
    std::string bytes;
    for (int i = 0; i < 5; ++i) bytes += "\r\n";
    bytes += "\x1bi";
    bytes.resize(kReceiptEndBlockBytes, '\0');
    Raw(bytes);
  }

  int paper() const { return paper_; }
  // Moves the collected writes out; ReceiptWrites calls it once, as its last step.
  std::vector<std::string> Take() { return std::move(out_); }

 private:
  int paper_;
  std::vector<std::string> out_;
};

// Texts from the agent or the settings reach the printer as text only: a control byte in them
// would be taken as a printer command (a cut, a mode change).
ResultRecord Printable(ResultRecord r) {
  // Every string field of the record listed here passes through ForLog before any line uses it. A
  // field added to ResultRecord and printed must be added to this list too. The record is taken by
  // value, so the caller's copy stays as it was.
  for (std::string* field : {&r.TradeMethod,
                             &r.PaymentMethodName,
                             &r.ServiceType,
                             &r.ApprovalNo,
                             &r.ApprovalDatetime,
                             &r.ApprovalAmount,
                             &r.InstallmentPeriod,
                             &r.ApprovalCompanyName,
                             &r.MerchantName,
                             &r.CardMerchantNo,
                             &r.CardNo,
                             &r.BuyCompanyName,
                             &r.BuyTypeName,
                             &r.CouponAmt,
                             &r.PointAmt,
                             &r.TradeBeforeAmount,
                             &r.TradeAfterAmount,
                             &r.TotalTaxableAmount,
                             &r.TotalVatAmount,
                             &r.TotalServiceAmount})
    *field = ForLog(*field);
  return r;
}

void Body(const ReceiptInput& in, const ResultRecord& r, Writes* w) {
  using namespace receipt;
  const int width = w->paper();
  // On a cancel every sum prints negative; only the TMONEY balances are passed false instead of
  // minus.
  const bool minus = in.cancel;
  const std::string header =
      in.cancel ? POS_TEXT("*** 승인취소정보 ***") : POS_TEXT("*** 승인정보 ***");
  // The header block ends on Left() so that the label lines after it are not centred.
  auto header_block = [&] {
    w->Separator();
    w->Feed(2);
    w->Centre();
    w->Line(header);
    w->Left();
  };
  // The same ServiceType test that ReadResultRecord uses to fill the record, so each branch prints
  // only fields that could have been filled.
  if (r.ServiceType != kServiceTmoney) {
    w->Line(Amount(POS_TEXT("신용카드"), r.ApprovalAmount, width, minus), kModeLarge);
    w->Line(Amount(POS_TEXT("벨카포인트"), r.PointAmt, width, minus), kModeLarge);
    w->Line(Amount(POS_TEXT("벨카쿠폰"), r.CouponAmt, width, minus), kModeLarge);
    header_block();
    w->Line(Text(POS_TEXT("승 인 기 관:"), r.ApprovalCompanyName, width));
    w->Line(Text(POS_TEXT("신용카드번호:"), r.CardNo, width));
    w->Line(Instalments(POS_TEXT("할 부 개 월:"), r.InstallmentPeriod, width));
    w->Line(Text(POS_TEXT("승 인 번 호:"), r.ApprovalNo, width));
    w->Line(DateTime(POS_TEXT("승 인 일 시:"), r.ApprovalDatetime, width));
    w->Line(Text(POS_TEXT("가 맹 번 호:"), r.CardMerchantNo, width));
    w->Line(Text(POS_TEXT("매 입 사:"), r.BuyCompanyName, width));
    w->Line(Text(POS_TEXT("매 입 처:"), r.BuyTypeName, width));
  } else {
    w->Line(Amount(POS_TEXT("티머니"), r.ApprovalAmount, width, minus), kModeLarge);
    header_block();
    w->Line(Text(POS_TEXT("승 인 기 관:"), r.ApprovalCompanyName, width));
    w->Line(Text(POS_TEXT("신용카드번호:"), r.CardNo, width));
    // The card's balances are what they are: never shown negative.
    w->Line(Amount(POS_TEXT("결제전잔액:"), r.TradeBeforeAmount, width, false));
    // The paid amount and the total use the amount the console held, not the ApprovalAmount the
    // agent returned.
    w->Line(Amount(POS_TEXT("결 제 금 액:"), in.held_amount, width, minus));
    w->Line(Amount(POS_TEXT("결제후잔액:"), r.TradeAfterAmount, width, false));
    w->Line(Text(POS_TEXT("승 인 번 호:"), r.ApprovalNo, width));
    w->Line(DateTime(POS_TEXT("승 인 일 시:"), r.ApprovalDatetime, width));
  }
  w->Separator();
  w->Line(Amount(POS_TEXT("판 매 금 액:"), r.TotalTaxableAmount, width, minus));
  w->Line(Amount(POS_TEXT("부 가 세 액:"), r.TotalVatAmount, width, minus));
  w->Line(Amount(POS_TEXT("봉 사 료 액:"), r.TotalServiceAmount, width, minus));
  w->Line(Amount(POS_TEXT("합 계 금 액:"), in.held_amount, width, minus));
}

}  // namespace

std::vector<std::string> ReceiptWrites(const ReceiptInput& input) {
  const ResultRecord r = Printable(input.result);
  ReceiptInput in = input;
  in.held_amount = ForLog(input.held_amount);
  Writes w(in.paper);
  // The receipt opens and closes with the same Initialise write; the end block comes before the
  // closing one.
  w.Initialise();
  w.Centre();
  w.Line(POS_TEXT("신용카드전표 - 보관용"), kModeTitle);
  w.Left();
  w.Feed(3);
  w.Line(POS_TEXT("[VELKA 영수증 출력]"));
  w.Separator();
  // PlainPair puts no right alignment on these lines and drops a line whose value is empty.
  w.Line(receipt::PlainPair(POS_TEXT("가 맹 점 명:"), r.MerchantName));
  // The register number passes through ForLog before it is split into groups, e.g. "1234567890"
  // prints as "123-45-67890".
  w.Line(receipt::PlainPair(POS_TEXT("사업자 번호:"),
                            receipt::RegisterNumber(ForLog(in.register_number))));
  w.Separator();
  Body(in, r, &w);
  w.Separator();
  w.Feed(7);
  w.Line(POS_TEXT("발행일시: ") + in.issued_at);
  w.EndBlock();
  w.Initialise();
  return w.Take();
}

}  // namespace pos
