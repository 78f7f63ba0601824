// The picture table: every picture of both deliverables' windows, their sizes and captions as the
// windows lay them out. Window backgrounds keep the places of the controls drawn over them free
// (or give them the colour those controls are drawn on), so controls and pictures line up.
#include "resources/pictures/picture_table.h"

#include <utility>

#include "resources/pictures/confirm_rows.h"
#include "resources/pictures/picture_palette.h"

namespace pictures {
namespace {

using namespace palette;
using E = Element;
using T = Element::Type;

PictureDef Button(int number, int w, int h, Style style, State state, Rgb back, std::string caption,
                  double font_px, Glyph glyph = Glyph::kNone) {
  PictureDef p;
  p.number = number;
  p.width = w;
  p.height = h;
  p.kind = Kind::kButton;
  p.style = style;
  p.state = state;
  p.back = back;
  p.caption = std::move(caption);
  p.font_px = font_px;
  p.glyph = glyph;
  return p;
}

// A normal and a pressed face of one button.
void Pair(std::vector<PictureDef>* t, int normal, int down, int w, int h, Style style, Rgb back,
          const std::string& caption, double font_px, Glyph glyph = Glyph::kNone) {
  t->push_back(Button(normal, w, h, style, State::kNormal, back, caption, font_px, glyph));
  t->push_back(Button(down, w, h, style, State::kDown, back, caption, font_px, glyph));
}

PictureDef Background(int number, int w, int h, std::vector<Element> elements) {
  PictureDef p;
  p.number = number;
  p.width = w;
  p.height = h;
  p.kind = Kind::kBackground;
  p.elements = std::move(elements);
  return p;
}

E Make(T type, int x, int y, int w, int h, int r, Rgb fill, Rgb stroke = 0) {
  E e;
  e.type = type;
  e.x = x;
  e.y = y;
  e.w = w;
  e.h = h;
  e.radius = r;
  e.fill = fill;
  e.stroke = stroke;
  return e;
}

E Fill(Rgb c) { return Make(T::kFill, 0, 0, 0, 0, 0, c); }
E Card(int x, int y, int w, int h, int r = 18, Rgb fill = kCard, Rgb stroke = kCardLine) {
  return Make(T::kCard, x, y, w, h, r, fill, stroke);
}
E Box(int x, int y, int w, int h, int r, Rgb fill) { return Make(T::kBox, x, y, w, h, r, fill); }
E Line(int x, int y, int w, Rgb c = kCardLine) { return Make(T::kLine, x, y, w, 1, 0, c); }
E Text(int x, int y, int w, int h, std::string text, double px, Rgb colour = kInk,
       bool bold = false, Align align = Align::kLeft) {
  E e = Make(T::kText, x, y, w, h, 0, colour);
  e.text = std::move(text);
  e.font_px = px;
  e.bold = bold;
  e.align = align;
  return e;
}

// A text standing on the row `baseline` instead of centred in its box.
E OnRow(E text, int baseline) {
  text.baseline = baseline;
  return text;
}

// A white popup: a thin frame (the popups have no title bar) and an accent bar at the top.
std::vector<E> PopupFrame(int w, int h, Rgb accent) {
  return {Fill(kCard), Card(0, 0, w, h, 0, kCard, kCardLine), Box(0, 0, w, 6, 0, accent)};
}

void Backgrounds(std::vector<PictureDef>* t) {
  // Console: a header band across the top (shop name and key are drawn over it on white, the close
  // button sits at its right end), a payment pane on the left and a cancel pane on the right, a
  // footer row of small buttons on the page.
  t->push_back(
      Background(329, 800, 600,
                 {Fill(kPage), Box(0, 0, 800, 152, 0, kCard), Line(0, 151, 800),
                  Text(72, 36, 300, 20, "VELKA 결제", 14, kInkSoft, true), Card(40, 164, 345, 366),
                  Card(415, 164, 345, 366), Text(70, 186, 200, 36, "결제", 28, kInk, true),
                  Text(70, 232, 280, 22, "금액을 입력하고 결제합니다.", 15, kInkSoft),
                  Box(70, 276, 36, 5, 2, kPrimary), Text(445, 186, 200, 36, "취소", 28, kInk, true),
                  Text(445, 232, 280, 22, "승인번호로 결제를 취소합니다.", 15, kInkSoft),
                  Box(445, 276, 36, 5, 2, kDanger),
                  Text(320, 560, 160, 20, "VELKA POS", 13, kInkSoft, true, Align::kCenter)}));

  // Amount keypad, normal mode: one dark amount box (the amount is drawn in white over it).
  const std::vector<E> keypad_right = {Text(443, 84, 290, 30, "금액 입력", 20, kInk, true),
                                       Card(428, 128, 324, 412)};
  std::vector<E> amount = {
      Fill(kPage),
      Card(20, 20, 400, 560),
      Text(50, 60, 360, 38, "결제금액을 입력해주세요.", 26, kInk, true),
      Text(50, 106, 360, 22, "키패드로 금액을 입력한 뒤 확인을 누르세요.", 15, kInkSoft),
      Text(50, 196, 200, 24, "총 주문금액", 17, kInk, true),
      Box(40, 228, 330, 64, 12, kDarkBox),
      Text(50, 330, 80, 24, "빠른 입력", 15, kInkSoft)};
  amount.insert(amount.end(), keypad_right.begin(), keypad_right.end());
  t->push_back(Background(170, 800, 600, amount));

  // Amount keypad, split mode: total, remainder, the turn and the dark box of this turn's amount.
  std::vector<E> split = {
      Fill(kPage), Card(20, 20, 400, 560), Text(50, 60, 360, 38, "분할결제", 26, kInk, true),
      Text(50, 106, 360, 22, "이번 회차에 결제할 금액을 입력하세요.", 15, kInkSoft),
      Text(50, 158, 200, 22, "총 주문금액", 16, kInkSoft, true),
      Text(380, 185, 30, 25, "원", 19, kInk), Line(50, 219, 350),
      Text(50, 224, 200, 22, "남은 금액", 16, kInkSoft, true),
      Text(380, 250, 30, 25, "원", 19, kInk), Line(50, 284, 350),
      // The turn number is drawn from x 200: its label ends just before.
      Text(50, 340, 142, 25, "회차", 19, kInk, true, Align::kRight),
      Text(50, 366, 200, 20, "결제할 금액", 15, kInkSoft, true),
      Box(40, 388, 330, 58, 12, kDarkBox), Text(50, 478, 80, 24, "빠른 입력", 15, kInkSoft)};
  split.insert(split.end(), keypad_right.begin(), keypad_right.end());
  t->push_back(Background(199, 800, 600, split));

  // Cancel entry: approval date and number over two dark boxes, keypad on the right.
  t->push_back(Background(
      210, 800, 600,
      {Fill(kPage), Card(20, 20, 400, 560),
       Text(50, 60, 360, 38, "결제정보를 입력해주세요.", 26, kInk, true),
       Text(50, 106, 360, 22, "영수증의 승인날짜와 승인번호를 입력하세요.", 15, kInkSoft),
       Text(70, 198, 200, 24, "승인날짜", 17, kInk, true), Box(65, 228, 330, 64, 12, kDarkBox),
       Text(70, 352, 200, 24, "승인번호", 17, kInk, true), Box(65, 382, 330, 64, 12, kDarkBox),
       Text(70, 460, 330, 20, "영수증에 표기된 8자리 승인번호를 입력하세요.", 14, kInkSoft),
       Text(443, 84, 290, 30, "승인 정보 입력", 20, kInk, true), Card(428, 128, 324, 412)}));

  // Message popup and wait dialog (520x384): text from y 64, one wide button at the bottom.
  {
    std::vector<E> e = PopupFrame(520, 384, kPrimary);
    e.push_back(Text(35, 22, 450, 26, "알림", 18, kPrimary, true));
    e.push_back(Line(35, 54, 450));
    t->push_back(Background(212, 520, 384, e));
  }
  // Split summary (610x450). Labels and units stand on the rows the popup draws its amounts on.
  {
    namespace rows = confirm_rows;
    std::vector<E> e = PopupFrame(610, 450, kPrimary);
    for (E x :
         {Text(0, 44, 610, 36, "분할결제가 완료되었습니다.", 24, kInk, true, Align::kCenter),
          OnRow(Text(85, 124, 180, 22, "총 주문금액", 17, kInkSoft), rows::kSummary[0]),
          OnRow(Text(rows::kUnitX, 124, 30, 22, "원", 17), rows::kSummary[0]),
          OnRow(Text(85, 161, 180, 22, "결제 완료 금액", 17, kInkSoft), rows::kSummary[1]),
          OnRow(Text(rows::kUnitX, 161, 30, 22, "원", 17), rows::kSummary[1]), Line(85, 198, 440),
          OnRow(Text(85, 211, 180, 22, "분할 결제", 17, kInkSoft), rows::kSummary[2]),
          OnRow(Text(rows::kUnitX, 211, 30, 22, "회", 17), rows::kSummary[2]),
          Box(75, 262, 460, 66, 10, 0xF5F7FA)})
      e.push_back(x);
    t->push_back(Background(244, 610, 450, e));
  }
  // Stop-split question (610x450).
  {
    namespace rows = confirm_rows;
    std::vector<E> e = PopupFrame(610, 450, kDanger);
    for (E x :
         {Text(0, 44, 610, 36, "분할결제를 중단하시겠습니까?", 24, kInk, true, Align::kCenter),
          OnRow(Text(85, 128, 180, 22, "총 주문금액", 17, kInkSoft), rows::kStopSplit[0]),
          OnRow(Text(rows::kUnitX, 128, 30, 22, "원", 17), rows::kStopSplit[0]),
          OnRow(Text(85, 159, 180, 22, "결제 완료 금액", 17, kInkSoft), rows::kStopSplit[1]),
          OnRow(Text(rows::kUnitX, 159, 30, 22, "원", 17), rows::kStopSplit[1]), Line(85, 198, 440),
          OnRow(Text(85, 214, 180, 22, "남은 결제 금액", 17, kInk, true), rows::kStopSplit[2]),
          OnRow(Text(rows::kUnitX, 214, 30, 22, "원", 17), rows::kStopSplit[2]),
          Text(0, 270, 610, 22, "남은 금액은 다른 결제수단으로 결제하세요.", 16, kInkSoft, false,
               Align::kCenter)})
      e.push_back(x);
    t->push_back(Background(204, 610, 450, e));
  }
  // Customer-centre card (312x159). The telephone number is a setting: the card leaves the band
  // at y 50..94 free and the dialog draws the number there.
  t->push_back(
      Background(334, 312, 159,
                 {Fill(kPrimary), Text(24, 18, 264, 26, "고객센터", 18, 0xFFFFFF, true),
                  Text(24, 102, 264, 20, "결제 문의는 고객센터로 연락해 주세요.", 13, 0xFFFFFF),
                  Text(24, 126, 264, 18, "화면을 누르면 닫힙니다.", 12, 0xC9D4FA)}));

  // Sales summary: today's and yesterday's panels with rows, counts and amounts.
  {
    std::vector<E> e = {Fill(kPage), Text(50, 54, 400, 40, "매출 현황", 28, kInk, true)};
    for (int top : {126, 326}) {
      const bool today = top == 126;
      const int r0 = today ? 146 : 346;
      e.push_back(Card(50, top, 700, 140));
      e.push_back(Text(80, r0, 200, 26, today ? "당일 매출" : "전일 매출", 20, kInk, true));
      const char* rows[] = {"승인", "취소", "합계"};
      const int dy[] = {0, 43, 87};
      for (int i = 0; i < 3; ++i) {
        const int y = r0 + dy[i];
        e.push_back(Text(300, y, 60, 21, rows[i], 16, i == 2 ? kInk : kInkSoft, i == 2));
        e.push_back(Text(472, y, 24, 21, "건", 16, kInkSoft));
        e.push_back(Text(686, y, 24, 21, "원", 16, kInkSoft));
      }
      e.push_back(Line(300, r0 + 34, 420));
      e.push_back(Line(300, r0 + 77, 420));
    }
    t->push_back(Background(246, 800, 600, e));
  }

  // The library's error popup (520x290): text at 30,70 460x120, button 1007/1008 at 180,214.
  {
    std::vector<E> e = PopupFrame(520, 290, kDanger);
    e.push_back(Text(30, 22, 460, 26, "VELKA 알림", 18, kInk, true));
    e.push_back(Line(30, 56, 460));
    t->push_back(Background(1006, 520, 290, e));
  }
}

void Buttons(std::vector<PictureDef>* t) {
  // Console.
  Pair(t, 161, 160, 285, 76, Style::kPrimary, kCard, "결제", 26);
  Pair(t, 168, 167, 285, 76, Style::kOutline, kCard, "분할결제", 24);
  Pair(t, 163, 164, 285, 76, Style::kDanger, kCard, "취소", 26);
  Pair(t, 165, 162, 285, 76, Style::kOutlineDanger, kCard, "직전거래 취소", 24);
  Pair(t, 156, 157, 93, 33, Style::kGhost, kCard, "매출확인 >", 13);
  Pair(t, 336, 337, 118, 33, Style::kGhost, kCard, "영수증 재출력 >", 13);
  Pair(t, 158, 155, 132, 34, Style::kNeutral, kPage, "도움말", 15);
  Pair(t, 330, 331, 132, 34, Style::kNeutral, kPage, "장애신고", 15);
  Pair(t, 332, 333, 132, 34, Style::kNeutral, kPage, "고객센터", 15);
  t->push_back(Button(166, 60, 60, Style::kGhost, State::kNormal, kCard, "", 20, Glyph::kClose));
  // The automatic-mode switch sits in the white header.
  t->push_back(Button(252, 118, 40, Style::kSwitchOn, State::kNormal, kCard, "", 15));
  t->push_back(Button(253, 118, 40, Style::kSwitchOff, State::kNormal, kCard, "", 15));
  t->push_back(Button(159, 64, 37, Style::kBadge, State::kNormal, kCard, "BIZ", 16));

  // Keypad (amount and cancel entry).
  const struct {
    int normal, down;
    const char* caption;
  } keys[] = {{265, 266, "1"}, {267, 268, "2"}, {269, 270, "3"},  {271, 272, "4"},
              {273, 274, "5"}, {275, 276, "6"}, {277, 278, "7"},  {279, 280, "8"},
              {281, 282, "9"}, {283, 284, "0"}, {261, 262, "00"}, {258, 259, "000"}};
  for (const auto& k : keys) Pair(t, k.normal, k.down, 92, 70, Style::kKey, kCard, k.caption, 30);
  Pair(t, 285, 286, 92, 68, Style::kKey, kCard, "", 30, Glyph::kBackspace);
  Pair(t, 287, 288, 192, 68, Style::kPrimary, kCard, "확인", 24);
  t->push_back(Button(335, 24, 24, Style::kGhost, State::kNormal, kPage, "", 12, Glyph::kClose));
  Pair(t, 254, 255, 130, 60, Style::kNeutral, kCard, "+1,000원", 19);
  Pair(t, 256, 257, 130, 60, Style::kNeutral, kCard, "+10,000원", 19);
  Pair(t, 201, 202, 130, 60, Style::kNeutral, kCard, "남은금액", 19);
  Pair(t, 203, 200, 130, 60, Style::kNeutral, kCard, "직전금액", 19);
  Pair(t, 196, 197, 92, 61, Style::kNeutral, kCard, "뒤로", 19);
  Pair(t, 198, 195, 192, 61, Style::kPrimary, kCard, "확인", 24);

  // Popups.
  Pair(t, 214, 213, 280, 54, Style::kPrimary, kCard, "확인", 21);
  Pair(t, 208, 207, 150, 54, Style::kNeutral, kCard, "아니오", 19);
  Pair(t, 206, 205, 150, 54, Style::kDanger, kCard, "분할결제 중단", 17);
  Pair(t, 338, 339, 150, 54, Style::kDanger, kCard, "망취소", 19);  // interrupted payment

  // Sales summary.
  Pair(t, 250, 249, 134, 40, Style::kOutline, kPage, "상세 내역 확인", 14);
  Pair(t, 248, 247, 240, 60, Style::kPrimary, kPage, "확인", 22);

  // Icon window: large and small.
  t->push_back(Button(133, 72, 72, Style::kAppIcon, State::kNormal, kPrimary, "결제", 15));
  t->push_back(Button(152, 48, 48, Style::kAppIcon, State::kNormal, kPrimary, "결제", 11));

  // The library's OK button: 1007 is its normal, over and disabled face, 1008 the pressed one.
  t->push_back(Button(1007, 160, 50, Style::kPrimary, State::kNormal, kCard, "확인", 20));
  t->push_back(Button(1008, 160, 50, Style::kPrimary, State::kDown, kCard, "확인", 20));

  // Gallery page for the screenshots of the button states.
  {
    PictureDef g = Background(9000, 800, 610,
                              {Fill(kPage), Text(30, 20, 700, 30, "버튼 상태", 22, kInk, true),
                               Text(30, 220, 700, 30, "화면 버튼 (보통 / 눌림)", 22, kInk, true),
                               // The product's buttons sit on white cards in their windows.
                               Card(20, 262, 760, 340, 12)});
    g.sample_only = true;
    t->push_back(g);
  }
  // Gallery set: one face in all four states without a caption (the control draws its caption).
  for (auto [n, s] : {std::pair{9010, State::kNormal},
                      {9011, State::kDown},
                      {9012, State::kOver},
                      {9013, State::kDisabled}}) {
    PictureDef p = Button(n, 160, 48, Style::kNeutral, s, kPage, "", 18);
    p.sample_only = true;
    t->push_back(p);
  }
}

}  // namespace

const std::vector<PictureDef>& PictureTable() {
  static const std::vector<PictureDef>* table = [] {
    auto* t = new std::vector<PictureDef>();
    Backgrounds(t);
    Buttons(t);
    return t;
  }();
  return *table;
}

}  // namespace pictures
