// SalesDialog: the window; the query is in sales_query.cc and the answer's checks in
// sales_answer.cc. See sales_dialog.h.
#include "pos/sales/sales_dialog.h"

#include <ctime>
#include <utility>

#include "common/log/simple_log.h"
#include "pos/base/console_text.h"
#include "pos/sales/merchant_page.h"

namespace pos {
namespace {

// Rows of the two panels on picture 246: approvals, cancels, totals.
constexpr int kTodayRows[3] = {146, 189, 233};
// These are the y positions of yesterday's three rows, indexed by row in the same way as
// kTodayRows.
constexpr int kYesterdayRows[3] = {346, 390, 434};

std::string NoShopMessage() { return POS_TEXT("상점등록 후에 가능합니다."); }
std::string NetworkMessage() {
  return POS_TEXT("네트워크 오류가 발생 하였습니다. 잠시후 다시 시도하거나 대리점에 문의하세요.");
}

}  // namespace

// The dialog has no title bar, so these window texts serve only to find the windows.
SalesDialog::SalesDialog(std::string program_folder)
    : m_strProgramFolder(std::move(program_folder)) {
  // Tests and the shell find the windows by these titles (there is no title bar).
  SetWindowText("SalesDialog");
  m_popup.SetWindowText("PopupDialog");
}

SalesDialog::~SalesDialog() = default;

int SalesDialog::DoModal(ObjDialog* owner) {
  int w, h;
  // GetWindowRect fills m_nLeft and m_nTop. ShowMessage reuses them later to centre the popup over
  // the summary.
  m_bOverOwner = owner != nullptr && owner->GetWindowRect(&m_nLeft, &m_nTop, &w, &h);
  if (m_bOverOwner) {
    MoveWindow(m_nLeft, m_nTop);  // the summary covers the console
  } else {
    CenterWindow();
  }
  return ObjDialog::DoModal(owner);
}

bool SalesDialog::OnInitDialog() {
  ObjDialog::OnInitDialog();
  m_bDragEnabled = true;
  g_Log.WriteLog(LOG_INFO, "%s", POS_TEXT("[VELKA POS] 매출 현황 Dialog").c_str());
  SetBackground(246);
  SetWindowSize(800, 600);
  LayOut();

  // The dates are taken once, so the query and the yesterday label shown by Fill use the same pair
  // even across midnight.
  const SalesDates dates = SalesDatesAt(std::time(nullptr));
  const SalesQueryResult result = QuerySales(m_strProgramFolder, dates);
  switch (result.outcome) {
    case SalesOutcome::kShown:
      // Returns without EndDialog, so the dialog stays open with its figures filled.
      Fill(result.answer, dates);
      return true;
    case SalesOutcome::kNoShop:
      ShowMessage(NoShopMessage(), "");
      break;
    case SalesOutcome::kNetworkError:
      ShowMessage(NetworkMessage(), "");
      break;
    case SalesOutcome::kRejected:
      // The service's result code is shown prefixed with "S", next to the service's own message.
      ShowMessage(result.answer.message, "S" + result.answer.result_code);
      break;
  }
  // Every outcome other than kShown ends the dialog with kEndFailed once its popup is closed, so
  // the window is never left unfilled.
  EndDialog(kEndFailed);
  return true;
}

void SalesDialog::LayOut() {
  const COLORREF ink = RGB(0x23, 0x23, 0x23);
  const COLORREF soft = RGB(0x6B, 0x72, 0x80);
  for (CFontStatic* label : {&m_stQueryTime, &m_stYesterday}) {
    label->ConfigureTextFont("Verdana", 14, soft, CFontStatic::kAntialias);
    label->m_bTransparent = true;
  }
  AddControl(&m_stQueryTime, IDC_QUERY_TIME, 80, 178, 200, 20);
  AddControl(&m_stYesterday, IDC_YESTERDAY, 80, 378, 200, 20);

  // Counts end before the unit 건, amounts before 원.
  for (int i = 0; i < 12; ++i) {
    // In the loop, indices 0–5 belong to today and 6–11 to yesterday, with each count followed by
    // its amount. For example, i = 9 is yesterday, row 1 (cancels), amount: id 1028 + 3 = 1031, at
    // x 500 and y 390.
    const bool today = i < 6;
    const int row = (i % 6) / 2;
    const bool amount = i % 2 == 1;
    CFontStatic* figure = &m_stFigure[i];
    figure->ConfigureTextFont(
        "Verdana", 19, ink,
        CFontStatic::kRight | CFontStatic::kAntialias | (row == 2 ? CFontStatic::kBold : 0u));
    figure->m_bTransparent = true;
    const int y = today ? kTodayRows[row] : kYesterdayRows[row];
    AddControl(figure, (today ? IDC_TODAY_FIRST : IDC_YESTERDAY_FIRST) + i % 6, amount ? 500 : 367,
               y, amount ? 180 : 100, 21);
  }

  m_btnMerchantPage.ApplySkinPictures(250, 249, 250, 250);
  AddControl(&m_btnMerchantPage, IDC_MERCHANT_PAGE, 619, 60, 134, 40);
  m_btnClose.ApplySkinPictures(248, 247, 248, 248);
  // The close button uses IDCANCEL, which OnCommand passes on to ObjDialog::OnCommand.
  AddControl(&m_btnClose, IDCANCEL, 280, 516, 240, 60);
}

void SalesDialog::Fill(const SalesAnswer& answer, const SalesDates& dates) {
  for (int f = 0; f < 6; ++f) {
    // Index f is today and 6 + f is yesterday, matching the order of the controls in LayOut.
    m_stFigure[f].SetWindowText(FigureText(answer.today.figures[f]));
    m_stFigure[6 + f].SetWindowText(FigureText(answer.yesterday.figures[f]));
  }
  m_stQueryTime.SetWindowText(QueryTimeLabel(answer.query_time));
  m_stYesterday.SetWindowText(DateLabel(dates.yesterday));
}

void SalesDialog::ShowMessage(const std::string& message, const std::string& code) {
  m_popup.SetMessage(message);
  m_popup.SetCode(code);
  // In the middle of where the summary stands (a failure comes before it is shown).
  if (m_bOverOwner) {
    // The popup is 520x384 centred in the 800x600 summary, which puts it at offsets of 140 and 108
    // from the owner's corner.
    m_popup.MoveWindow(m_nLeft + (800 - 520) / 2, m_nTop + (600 - 384) / 2);
  } else {
    m_popup.CenterWindow();
  }
  m_popup.DoModal(this);
}

void SalesDialog::OnCommand(int id) {
  if (id == IDC_MERCHANT_PAGE) {
    g_Log.WriteLog(LOG_INFO, "%s", POS_TEXT("[VELKA POS] 상세 내역 확인 BUTTON 입력").c_str());
    // The dialog stays open whatever happens. A failed launch is only logged by OpenMerchantPage.
    OpenMerchantPage(m_strProgramFolder);
    return;
  }
  ObjDialog::OnCommand(id);
}

}  // namespace pos
