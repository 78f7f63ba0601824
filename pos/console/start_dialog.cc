// StartDialog: the window, its layout, closing (with the wait dialog and the failure notice),
// automatic mode, the help page, the contact card and the failure report. The trades are in
// start_dialog_trade.cc.
#include "pos/console/start_dialog.h"

#include <algorithm>

#include "common/log/simple_log.h"
#include "common/settings/pos_config.h"
#include "common/settings/service_settings.h"
#include "platform/ini_file.h"
#include "platform/module_path.h"
#include "platform/msg/message_layer.h"
#include "platform/open_url.h"
#include "pos/base/console_text.h"
#include "pos/base/nfc_library.h"
#include "pos/console/approval_records.h"
#include "pos/console/failure_report.h"
#include "pos/console/sounds.h"
#include "pos/console/trade_receiver.h"
#include "pos/sales/sales_dialog.h"
#include "ui/text_measure.h"

namespace pos {
namespace {

void Skin(CxSkinButton* button, int normal, int down) {
  button->ApplySkinPictures(normal, down, normal, normal);
}

}  // namespace

StartDialog::StartDialog() {
  // Tests and the shell find the console's windows by these titles (there is no title bar).
  SetWindowText("StartDialog");
  m_dlgMessage.SetWindowText("PopupDialog");
  m_dlgOutcome.SetWindowText("PopupDialog");
  m_dlgFailure.SetWindowText("CPopupWaitDialog");
  m_dlgSummary.SetWindowText("PopupConfirmDialog");
  m_dlgContact.SetWindowText("PopupContactHelpDialog");
}

StartDialog::~StartDialog() {
  // OnDestroy is ours: a window still open goes while this object is whole.
  DestroyWindow();
  if (m_pWaitDlg) m_pWaitDlg->DestroyWindow();
}

std::string StartDialog::EnvValue(const char* key, const char* fallback) const {
  return platform::IniRead(m_strProgramFolder + "/VELKA_ENV.ini", "VELKA_POS", key, fallback, 200);
}

bool StartDialog::OnInitDialog() {
  ObjDialog::OnInitDialog();
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] MAIN Dialog");

  m_strProgramFolder = TheConfig().program_folder();
  m_strApprovalFolder = ApprovalFolder(m_strProgramFolder);
  platform::MakeDirectories(m_strApprovalFolder);
  m_trade.SetFolders(m_strProgramFolder, m_strApprovalFolder);

  if (platform::FileExists(TheConfig().GetShopInfoPath())) {
    InitConsole();
    JoinTrade();
    return true;
  }
  // The shop is not registered yet: the agent asks the service and writes VELKA_SHOPINFO.ini.
  g_Log.WriteLog(LOG_INFO, "%s", POS_TEXT("[VELKA POS] 가맹점 등록 문의 실행!!").c_str());
  auto* query = TheLibrary().Get<nfc_export::NfcRegisterQueryRun>("NfcRegisterQueryRun");
  if (query == nullptr) {
    g_Log.WriteLog(LOG_WARN, "%s", POS_TEXT("[VELKA POS] 함수 호출 오류!! ").c_str());
    CloseConsole();
    return true;
  }
  const int result = query();
  g_Log.WriteLog(LOG_INFO, POS_TEXT("[VELKA POS] 가맹점 등록 문의 완료!! [%d]").c_str(), result);
  if (result != 0) {
    TheConfig().LoadSettings();
    InitConsole();
    JoinTrade();
  } else {
    CloseConsole();
  }
  return true;
}

void StartDialog::InitConsole() {
  m_bDragEnabled = true;
  SetBackground(329);
  SetWindowSize(800, 600);

  Skin(&m_btnPay, 161, 160);
  Skin(&m_btnSplit, 168, 167);
  Skin(&m_btnCancel, 163, 164);
  Skin(&m_btnLastCancel, 165, 162);
  Skin(&m_btnSales, 156, 157);
  Skin(&m_btnHelp, 158, 155);
  Skin(&m_btnLogsend, 330, 331);
  Skin(&m_btnContact, 332, 333);
  Skin(&m_btnClose, 166, 166);
  AddControl(&m_btnPay, IDC_PAY, 70, 339, 285, 76);
  AddControl(&m_btnSplit, IDC_SPLIT, 70, 427, 285, 76);
  AddControl(&m_btnCancel, IDC_CANCEL, 445, 339, 285, 76);
  AddControl(&m_btnLastCancel, IDC_LAST_CANCEL, 445, 427, 285, 76);
  AddControl(&m_btnSales, IDC_SALES, 72, 106, 93, 33);
  AddControl(&m_btnHelp, IDC_HELP, 638, 552, 132, 34);
  AddControl(&m_btnLogsend, IDC_LOGSEND, 30, 552, 132, 34);
  AddControl(&m_btnContact, IDC_CONTACT, 168, 552, 132, 34);
  AddControl(&m_btnClose, IDC_CLOSE, 720, 30, 60, 60);
  m_reprint.Place(this);
  // Only their pictures show.
  m_btnHelp.SetWindowText("");
  m_btnLogsend.SetWindowText("");
  m_btnContact.SetWindowText("");

  const bool auto_mode = TheConfig().m_strAutoModeYN == "Y";
  PlaceAutoModeSwitch(auto_mode);
  m_btnSplit.ShowWindow(!auto_mode);
  m_btnLastCancel.ShowWindow(!auto_mode);

  if (EnvValue("SCREEN", "POS") == "BIZ") {
    m_bmpBizLeft.LoadFixedPicture();
    m_bmpBizRight.LoadFixedPicture();
    AddControl(&m_bmpBizLeft, IDC_BIZ_LEFT, 278, 165, 64, 37);
    AddControl(&m_bmpBizRight, IDC_BIZ_RIGHT, 620, 165, 64, 37);
    m_bmpBizLeft.ShowWindow(true);
    m_bmpBizRight.ShowWindow(true);
  }
  if (EnvValue("PARTITION_YN", "Y") == "N") m_btnSplit.ShowWindow(false);
  PlaceShopTexts();
}

void StartDialog::PlaceShopTexts() {
  const std::string name = ShortenText(TheConfig().m_strMerchantName, 13);
  const std::string key = ShortenText(TheConfig().m_strMerchantKey, 20);
  const int name_width = ui::TextPixelWidth(name, "Verdana", 36, ui::kWeightBold);
  m_stShopName.ConfigureTextFont("Verdana", 36, RGB(0, 0, 0), CFontStatic::kBold);
  m_stShopName.SetWeight(700);
  m_stShopName.m_bBackColour = true;
  m_stShopName.m_crBack = RGB(0xFF, 0xFF, 0xFF);
  AddControl(&m_stShopName, IDC_SHOP_NAME, 72, 64, name_width, 35);
  m_stShopName.SetWindowText(name);
  // 0x887d7d as the layout gives it (blue byte highest).
  m_stShopKey.ConfigureTextFont("Verdana", 16, 0x887d7d, 0);
  m_stShopKey.m_bBackColour = true;
  m_stShopKey.m_crBack = RGB(0xFF, 0xFF, 0xFF);
  // 120 pixels as laid out, wider when the key needs it: our face draws wider than the one the
  // layout was made for, and a key broken over two lines cannot be read out to the service.
  const int key_width =
      std::max(120, ui::TextPixelWidth(key, "Verdana", 16, ui::kWeightNormal) + 2);
  AddControl(&m_stShopKey, IDC_SHOP_KEY, 82 + name_width, 68, key_width, 25);
  m_stShopKey.SetWindowText(key);
}

void StartDialog::PlaceAutoModeSwitch(bool auto_mode) {
  // In the header, across from the sales button: a console that starts every payment by itself
  // says so where the clerk looks first, and the clerk can stop it there. (The footer place the
  // layout first gave it lies under the help button.)
  const int switch_picture = auto_mode ? 252 : 253;
  Skin(&m_btnAutoMode, switch_picture, switch_picture);
  AddControl(&m_btnAutoMode, IDC_AUTO_MODE, 640, 102, 118, 40);
  m_stAutoMode.ConfigureTextFont("Verdana", 17, RGB(0x33, 0x33, 0x33),
                                 CFontStatic::kBold | CFontStatic::kRight);
  m_stAutoMode.SetVerticalCentre(true);
  m_stAutoMode.m_bBackColour = true;
  m_stAutoMode.m_crBack = RGB(0xFF, 0xFF, 0xFF);
  AddControl(&m_stAutoMode, IDC_AUTO_MODE_LABEL, 520, 110, 112, 25);
  m_stAutoMode.SetWindowText(POS_TEXT("자동모드"));
}

void StartDialog::OnCommand(int id) {
  switch (id) {
    case IDC_PAY:
      if (!m_trade.busy()) m_trade.OnNormalPayment();
      return;
    case IDC_SPLIT:
      if (!m_trade.busy()) m_trade.OnSplitPayment();
      return;
    case IDC_CANCEL:
      m_trade.OnCancelByNumber();
      return;
    case IDC_LAST_CANCEL:
      if (!m_trade.busy()) m_trade.OnCancelLastTrade();
      return;
    case IDC_CLOSE:
      OnClose();
      return;
    case IDC_AUTO_MODE:
      OnAutoMode();
      return;
    case IDC_LOGSEND:
      if (!m_trade.busy()) OnFailureReport();
      return;
    case IDC_SALES:
      OnSalesSummary();
      return;
    case IDC_HELP:
      OnHelpPage();
      return;
    case IDC_CONTACT:
      OnContactCard();
      return;
    case ReceiptReprintButton::IDC_REPRINT:
      if (!m_trade.busy())
        m_reprint.OnPress([this](const std::string& text) { ShowMessage(text); });
      return;
    default:
      ObjDialog::OnCommand(id);
  }
}

LRESULT StartDialog::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_COPYDATA:
      return OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lparam));
    case WM_SPLIT_TURN_RESULT:
      m_trade.OnSplitTurnResult(wparam == 1);
      return 0;
    case WM_NEXT_PAYMENT:
      // Still idle and open: nothing started in between.
      if (!m_trade.busy() && IsOpen()) m_trade.OnNormalPayment();
      return 0;
    case WM_TIMER:
      if (wparam == kWaitTimer) {
        OnTimer(wparam);
        return 0;
      }
      break;
    default:
      break;
  }
  return ObjDialog::WindowProc(msg, wparam, lparam);
}

void StartDialog::OnDestroy() {
  TheTradeReceiver().Detach(GetSafeHwnd());
  platform::KillTimer(GetSafeHwnd(), kWaitTimer);
  if (m_pWaitDlg) {
    m_pWaitDlg->DestroyWindow();
    m_pWaitDlg.reset();
  }
}

bool StartDialog::ShowMessage(const std::string& message, const std::string& code) {
  if (m_dlgMessage.IsOpen()) {
    g_Log.WriteLog(LOG_INFO, "Dialog Duplicate!! ignore");
    return false;
  }
  m_dlgMessage.SetMessage(message);
  m_dlgMessage.SetCode(code);
  m_dlgMessage.DoModal(this);
  return true;
}

void StartDialog::OnClose() {
  if (!m_trade.busy()) {
    CloseConsole();
    return;
  }
  OnCloseWhileBusy();
}

void StartDialog::OnCloseWhileBusy() {
  if (m_pWaitDlg) return;
  if (m_bWaitArmed) {
    const std::string phone = velka::ServiceSetting(m_strProgramFolder, "CS_PHONE");
    if (phone.empty())
      g_Log.WriteLog(LOG_WARN,
                     "[VELKA POS] CS_PHONE not set in VELKA_SERVICE.ini: no number shown");
    m_pWaitDlg = std::make_unique<CPopupWaitDialog>();
    m_pWaitDlg->SetWindowText("CPopupWaitDialog");
    m_pWaitDlg->SetTexts(POS_TEXT("결제가 진행 중입니다. 잠시만 기다려 주세요."),
                         POS_TEXT("알람창이 자주 발생한다면 고객센터로 연락해 주세요."),
                         phone.empty() ? std::string() : POS_TEXT("고객센터 : ") + phone);
    if (!m_pWaitDlg->Create(this)) {
      m_pWaitDlg.reset();
      return;
    }
    m_nWaitTicks = 0;
    m_bDragEnabled = false;
    platform::SetTimer(GetSafeHwnd(), kWaitTimer, 1000);
    return;
  }
  // The wait has run out once during this trade: the clerk must check the payment. Should the
  // end come after all, its outcome is shown on its own (and this notice goes).
  m_bDragEnabled = false;
  const bool was_under_way = m_trade.trade_under_way();
  if (was_under_way) m_trade.MarkLate();
  m_dlgFailure.SetMode(0);
  m_dlgFailure.SetTexts(POS_TEXT("VELKA 결제가 실패 되었습니다!"),
                        POS_TEXT("반드시 결제 내역을 확인하시고 다시 결제해 주세요."), "C9010");
  const int result = m_dlgFailure.DoModal(this);
  m_bDragEnabled = true;
  // The end came while the notice was open: its handling has decided the next step.
  if (was_under_way && !m_trade.trade_under_way()) return;
  const bool auto_mode = TheConfig().m_strAutoModeYN == "Y";
  if (auto_mode && result == IDOK) {
    CloseConsole();
  } else if (!auto_mode && m_trade.busy()) {
    CloseConsole();
  }
}

void StartDialog::OnTimer(UINT_PTR id) {
  ++m_nWaitTicks;
  if (m_nWaitTicks < 10) {
    if (m_pWaitDlg)
      platform::SendMessage(m_pWaitDlg->GetSafeHwnd(), WM_WAIT_COUNTDOWN, 0, 10 - m_nWaitTicks);
    return;
  }
  platform::KillTimer(GetSafeHwnd(), kWaitTimer);
  if (m_pWaitDlg) CloseWaitDialog();
}

void StartDialog::CloseWaitDialog() {
  platform::KillTimer(GetSafeHwnd(), kWaitTimer);
  if (m_pWaitDlg) {
    m_pWaitDlg->DestroyWindow();
    m_pWaitDlg.reset();
  }
  m_bDragEnabled = true;
  g_Log.WriteLog(LOG_DEBUG, "[VELKA POS]  close Wait Dialog");
  m_bWaitArmed = 0;
}

void StartDialog::CloseConsole() {
  if (m_dlgContact.IsOpen()) m_dlgContact.EndDialog(IDCANCEL);
  if (m_dlgMessage.IsOpen()) {
    g_Log.WriteLog(LOG_INFO, "Dialog not closed! End event ignore");
    return;
  }
  if (m_trade.trade_under_way()) {
    // The library still runs the trade: the clerk may not know whether the customer paid.
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] console closed while a %s was under way",
                   m_trade.trade_method().c_str());
    // A trade taken over from an earlier console was reported when that one closed.
    EndDialog(m_trade.taken_over() ? kEndClosed : kEndInterrupted);
    return;
  }
  EndDialog(kEndClosed);
}

void StartDialog::OnAutoMode() {
  g_Log.WriteLog(LOG_INFO, "%s", POS_TEXT("[VELKA POS] 자동모드 BUTTON 입력").c_str());
  CConfig& config = TheConfig();
  // Automatic mode keeps the console busy from one payment to the next, so the clerk may always
  // switch it off: the payment under way ends as it would, and no next one starts by itself.
  // Switching it on waits until the console is idle.
  if (m_trade.busy() && config.m_strAutoModeYN != "Y") {
    g_Log.WriteLog(LOG_INFO, "[VELKA POS]mTRN check");
    return;
  }
  if (config.m_strAutoModeYN != "Y") {
    g_Log.WriteLog(LOG_INFO, "[VELKA POS] Auto Mode On");
    config.WriteEnvValue("VELKA_POS", "AUTO_MODE_YN", "Y");
    config.WriteEnvValue("VELKA_POS", "FIXED_AMOUNT_USE", "Y");
    config.WriteEnvValue("VELKA_POS", "FIXED_AMOUNT", "0");
    config.WriteEnvValue("VELKA_POS", "PARTITION_YN", " N");
    config.WriteEnvValue("VELKA_POS", "PRE_TRADECANCEL_YN", "N");
    config.WriteEnvValue("COMMON", "PAY_COMPLETE_AUTO", "X");
    Skin(&m_btnAutoMode, 252, 252);
    m_btnSplit.ShowWindow(false);
    m_btnLastCancel.ShowWindow(false);
    m_trade.AskAmountOnce();
    if (!DownloadSounds(m_strProgramFolder)) g_Log.WriteLog(LOG_WARN, "ERROR : WAVE File DownLoad");
  } else {
    g_Log.WriteLog(LOG_INFO, "[VELKA POS] Auto Mode Off");
    config.WriteEnvValue("VELKA_POS", "AUTO_MODE_YN", "N");
    config.WriteEnvValue("VELKA_POS", "FIXED_AMOUNT_USE", "N");
    config.WriteEnvValue("VELKA_POS", "PARTITION_YN", " Y");
    config.WriteEnvValue("VELKA_POS", "PRE_TRADECANCEL_YN", "Y");
    config.WriteEnvValue("COMMON", "PAY_COMPLETE_AUTO", "N");
    Skin(&m_btnAutoMode, 253, 253);
    m_btnSplit.ShowWindow(true);
    m_btnLastCancel.ShowWindow(true);
  }
  m_btnAutoMode.Invalidate();
  RedrawChildArea(&m_btnAutoMode);
  config.LoadSettings();
}

void StartDialog::OnHelpPage() {
  const std::string page = velka::ServiceSetting(m_strProgramFolder, "HELP_PAGE");
  if (page.empty()) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] HELP_PAGE not set in VELKA_SERVICE.ini: no help page");
    return;
  }
  std::string error;
  if (!platform::OpenUrlInBrowser(page, &error)) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] help page [%s] not opened: %s", page.c_str(),
                   error.c_str());
    return;
  }
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] help page opened [%s]", page.c_str());
}

void StartDialog::OnContactCard() {
  int x = 0, y = 0, w = 0, h = 0;
  GetWindowRect(&x, &y, &w, &h);
  const std::string phone = velka::ServiceSetting(m_strProgramFolder, "CS_PHONE");
  if (phone.empty())
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] CS_PHONE not set in VELKA_SERVICE.ini: no number shown");
  m_dlgContact.SetOwnerPosition(x, y);
  m_dlgContact.SetContactNumber(phone);
  m_bDragEnabled = false;
  m_dlgContact.DoModal(this);
  m_bDragEnabled = true;
}

void StartDialog::OnSalesSummary() {
  g_Log.WriteLog(LOG_INFO, "%s", POS_TEXT("[VELKA POS] 매출확인 BUTTON 입력").c_str());
  SalesDialog sales(m_strProgramFolder);
  m_bDragEnabled = false;
  sales.DoModal(this);
  m_bDragEnabled = true;
}

void StartDialog::OnFailureReport() {
  SendFailureReport(
      m_strProgramFolder,
      [this](const std::string& message, const std::string& code) { ShowMessage(message, code); });
}

}  // namespace pos
