// StartDialog: the trades. Normal and split payment, the two cancels, the start of a run and the
// handling of its end event (the result takeover, the approval records and the next step).
#include <cstdint>
#include <cstring>

#include "common/log/simple_log.h"
#include "common/settings/pos_config.h"
#include "platform/msg/message_layer.h"
#include "pos/base/console_text.h"
#include "pos/console/amount_dialog.h"
#include "pos/console/amount_entry.h"
#include "pos/console/approval_records.h"
#include "pos/console/cancel_popup_dialog.h"
#include "pos/console/held_values.h"
#include "pos/console/program_version.h"
#include "pos/console/receipt.h"
#include "pos/console/sounds.h"
#include "pos/console/split_summary.h"
#include "pos/console/start_dialog.h"
#include "pos/console/trade_receiver.h"
#include "pos/console/trade_run.h"
#include "ui/group_digits.h"

namespace pos {
namespace {

constexpr char kUserCancelled[] = "C0500";  // the customer cancelled on the agent
constexpr char kAgentFailed[] = "C0005";
constexpr char kCode1025[] = "C1025";
// Events of the library after the end event's number: 4 PinData, 5 EncPinData.
constexpr uintptr_t kEventPinData = 4;
constexpr uintptr_t kEventEncPinData = 5;

bool AutoMode() { return TheConfig().m_strAutoModeYN == "Y"; }

int AmountOf(const std::string& digits) {
  const long long v = LeadingInt(digits);
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}

// The split bookkeeping as the log shows it at the start (`start`) and after each turn.
void LogSplit(bool start, int turn, int total, int remain, int previous) {
  g_Log.WriteLog(LOG_TRACE,
                 start ? POS_TEXT("================== [%d회] ==================").c_str()
                       : POS_TEXT("================== [%d회]msg ==================").c_str(),
                 turn);
  g_Log.WriteLog(LOG_TRACE,
                 start ? POS_TEXT("총금액   : [%d]").c_str() : POS_TEXT("총금액 : [%d]").c_str(),
                 total);
  g_Log.WriteLog(LOG_TRACE, POS_TEXT("남음금액 : [%d]").c_str(), remain);
  g_Log.WriteLog(LOG_TRACE, POS_TEXT("이전금액 : [%d]").c_str(), previous);
  g_Log.WriteLog(LOG_TRACE, "============================================\r\n");
}

}  // namespace

void StartDialog::OnNormalPayment() {
  m_bWaitArmed = 1;
  m_bBusy = 1;
  CConfig& config = TheConfig();
  const std::string fixed_use = config.GetFixedAmountUse();
  const std::string fixed = config.GetFixedAmount();
  bool ask = fixed_use != "Y" || fixed == "0" || fixed.empty();
  // A fixed amount is held to the keypad's own limit: one past it is asked for instead.
  if (!ask && !AmountWithinCap(fixed)) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] FIXED_AMOUNT [%s] is no amount of 1 to %s: asked for",
                   ForLog(fixed).c_str(), ui::GroupDigits(kMaxAmount).c_str());
    ask = true;
  }
  // A fixed amount is in use: automatic mode still asks once after the console opened.
  if (!ask) ask = AutoMode() && m_bAskAmountOnce;
  if (ask) {
    Held().amount.clear();
    AmountDialog amount;
    amount.SetWindowText("AmountDialog");
    amount.DoModal(this);
  } else {
    Held().amount = fixed;
    g_Log.WriteLog(LOG_TRACE, POS_TEXT("[VELKA POS] 저장된 금액 : [%s]").c_str(), fixed.c_str());
  }
  if (Held().amount.empty()) {
    m_bBusy = 0;
    return;
  }
  if (config.GetFixedAmountUse() == "Y") config.SetFixedAmount(Held().amount);
  m_bSplit = 0;
  m_strTradeMethod = kTradeApproval;
  m_bAskAmountOnce = 0;
  g_Log.WriteLog(LOG_TRACE, POS_TEXT("[VELKA POS] 일반결제 금액 : [%s]").c_str(),
                 Held().amount.c_str());
  StartRun();
}

void StartDialog::OnSplitPayment() {
  m_arrTurnAmounts.clear();
  m_bBusy = 1;
  Held().amount.clear();
  AmountDialog amount;
  amount.SetWindowText("AmountDialog");
  amount.DoModal(this);  // the total order amount
  if (Held().amount.empty()) {
    m_bBusy = 0;
    return;
  }
  m_bSplit = 1;
  m_strTradeMethod = kTradeApproval;
  m_nTotal = m_nRemain = AmountOf(Held().amount);
  m_nTurn = 1;
  m_nPrevAmount = 0;
  LogSplit(true, 1, m_nTotal, m_nRemain, m_nPrevAmount);
  AskSplitTurn();
}

void StartDialog::OnSplitTurnResult(bool approved) {
  if (!m_bSplit) return;  // the split payment was stopped meanwhile
  if (approved) {
    const int amount = AmountOf(Held().amount);
    m_nPrevAmount = amount;
    m_arrTurnAmounts.push_back(ui::GroupDigits(amount));
    m_nRemain -= amount;
    if (m_nRemain <= 0) {
      const int turns = m_nTurn - 1;
      m_nTurn -= 1;
      m_bSplit = 0;
      m_bBusy = 0;
      m_dlgSummary.SetMode(PopupConfirmDialog::kSplitSummary);
      m_dlgSummary.SetAmounts(m_nTotal, m_nTotal, turns);
      m_dlgSummary.SetListText(SplitSummaryText(m_arrTurnAmounts));
      m_dlgSummary.DoModal(this);
      if (m_dlgContact.IsOpen()) m_dlgContact.EndDialog(IDCANCEL);
      CloseConsole();
      return;
    }
  } else {
    m_nTurn -= 1;  // the same turn is asked again
  }
  LogSplit(false, m_nTurn, m_nTotal, m_nRemain, m_nPrevAmount);
  m_strTradeMethod = kTradeApproval;
  AskSplitTurn();
}

void StartDialog::AskSplitTurn() {
  AmountDialog amount;
  amount.SetWindowText("AmountDialog");
  amount.SetSplit(m_nTurn, m_nTotal, m_nRemain, m_nPrevAmount);
  ++m_nTurn;
  Held().amount.clear();
  const int code = amount.DoModal(this);
  if (code != AmountDialog::kEndConfirmed || Held().amount.empty()) {
    // Stopped by the clerk (before the first turn or later): what is left is paid some other way.
    m_bSplit = 0;
    m_bBusy = 0;
    CloseConsole();
    return;
  }
  StartRun();
}

void StartDialog::OnCancelLastTrade() {
  m_bBusy = 1;
  m_bWaitArmed = 1;
  ApprovalRecord last;
  if (ReadLastTrade(m_strProgramFolder, &last)) {
    Held().cancel_date = last.trade_date;
    Held().cancel_no = last.approval_no;
    Held().cancel_amount = last.approval_amount;
    // The amount stored with that trade, as the cancel by number sends it; the amount the
    // console last held may belong to another trade, or be empty after a restart.
    Held().amount = CancelTotal(last);
    m_strCancelServiceType = last.service_type;
    m_strTradeMethod = kTradeCancel;
    StartRun();
    return;
  }
  g_Log.WriteLog(LOG_INFO, "%s", POS_TEXT("[VELKA POS] 직전 거래 내역 없음").c_str());
  ShowMessage(POS_TEXT("직전 거래 내역이 없습니다."));
  m_bBusy = 0;
}

void StartDialog::OnCancelByNumber() {
  g_Log.WriteLog(LOG_INFO, "%s", POS_TEXT("[VELKA POS] 거래 취소 BUTTON 입력").c_str());
  if (m_bBusy) return;
  m_bBusy = 1;
  m_bWaitArmed = 1;
  {
    CancelPopupDialog cancel;
    cancel.SetWindowText("CancelPopupDialog");
    if (cancel.DoModal(this) != CancelPopupDialog::kEndConfirmed) {
      m_bBusy = 0;
      return;
    }
  }
  m_strTradeMethod = kTradeCancel;
  ApprovalRecord record;
  if (FindApprovalRecord(m_strProgramFolder, Held().cancel_date, Held().cancel_no, &record) ==
      RecordLookup::kFound) {
    Held().cancel_date = record.trade_date;
    Held().cancel_amount = record.approval_amount;
    Held().amount = CancelTotal(record);
    m_strCancelServiceType = record.service_type;
    StartRun();
    return;
  }
  g_Log.WriteLog(LOG_INFO, "%s", POS_TEXT("[VELKA POS] 과거 거래 내역 없음").c_str());
  ShowMessage(POS_TEXT("거래 내역이 없습니다."));
  m_bBusy = 0;
}

void StartDialog::JoinTrade() {
  TradeReceiver& receiver = TheTradeReceiver();
  if (receiver.trade_under_way()) {
    // An earlier console was closed while the library still ran this trade: this one is busy
    // with it until its end, which it takes as its own.
    m_bBusy = 1;
    m_bTradeUnderWay = true;
    m_bSplit = 0;
    m_bWaitArmed = 1;
    m_bLate = true;
    m_bTakenOver = true;
    m_strTradeMethod = receiver.trade_method();
    g_Log.WriteLog(LOG_WARN,
                   "[VELKA POS] the %s handed to the library before is still under way: the "
                   "console waits for its end",
                   m_strTradeMethod.c_str());
  }
  receiver.Attach(GetSafeHwnd());
}

void StartDialog::StartRun() {
  const std::string missing = TradeRun::MissingExport();
  if (!missing.empty()) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] %s missing from the library: %s not started",
                   missing.c_str(), m_strTradeMethod.c_str());
    m_bSplit = 0;
    ShowMessage(POS_TEXT("VELKA 결제를 진행할 수 없습니다.\n(VelkaNfc.dll 파일 확인)"), missing);
    m_bBusy = 0;
    return;
  }
  TradeRequest request;
  request.trade_method = m_strTradeMethod;
  request.amount = Held().amount;
  request.pos_version = ProgramVersion();
  request.auto_mode = TheConfig().m_strAutoModeYN;
  Held().receipt_trade_method = m_strTradeMethod;
  if (m_strTradeMethod == kTradeCancel) {
    request.cancel_service_type = m_strCancelServiceType;
    request.cancel_date = Held().cancel_date;
    request.cancel_no = Held().cancel_no;
    request.cancel_amount = Held().cancel_amount;
    Held().receipt_cancel_no =
        CancelNoAsSent(m_strCancelServiceType, Held().cancel_date, Held().cancel_no);
  }
  // Set first: the library may report a failed start before NfcASyncRun returns.
  m_bTradeUnderWay = true;
  m_bLate = false;
  m_bTakenOver = false;
  const TradeRun::StartResult started = TradeRun::Start(m_strApprovalFolder, request);
  if (started == TradeRun::StartResult::kStarted) return;
  m_bTradeUnderWay = false;
  m_bSplit = 0;
  if (started == TradeRun::StartResult::kNotRecorded) {
    // Were the program to end during the trade, nothing would tell that it ran.
    ShowMessage(
        POS_TEXT("거래 기록을 저장할 수 없어\n거래를 시작하지 않았습니다.\n저장 공간을 "
                 "확인해 주세요."));
  } else if (started == TradeRun::StartResult::kNoReceiver) {
    ShowMessage(POS_TEXT("VELKA 결제를 진행할 수 없습니다."));
  }
  m_bBusy = 0;
}

LRESULT StartDialog::OnCopyData(const COPYDATASTRUCT* cds) {
  if (cds == nullptr) return 1;
  if (!EventFromLibrary(cds)) return 1;
  std::string text;
  if (cds->lpData != nullptr && cds->cbData > 0) {
    const char* data = static_cast<const char*>(cds->lpData);
    text.assign(data, strnlen(data, cds->cbData));
  }
  // PIN data reaches no log line: the PinData and EncPinData events show only their length.
  const bool pin = cds->dwData == kCopyDataEnd + kEventPinData ||
                   cds->dwData == kCopyDataEnd + kEventEncPinData;
  g_Log.WriteLog(LOG_INFO, "[Start_Dialog::OnCopyData] Start - %s",
                 pin ? std::string(text.size(), '*').c_str() : ForLog(text).c_str());
  if (cds->dwData != kCopyDataEnd) return 1;
  if (!m_bTradeUnderWay) {
    // A second end event, or one of a run this console did not start: taking it would show a
    // second popup or start a second payment.
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] end event [%s] without a trade under way: ignored",
                   ForLog(text).c_str());
    return 1;
  }
  m_bTradeUnderWay = false;
  g_Log.WriteLog(LOG_INFO,
                 "[Start_Dialog::OnCopyData] pCopyDataStruct->dwData : %d(TYPE_COPY_DATA_END), "
                 "Call OnVelkaRunEnd(), strMethodType : %s",
                 static_cast<int>(cds->dwData), ForLog(text).c_str());
  TradeRun::SendASyncEnd();
  // The outcome is known now: nothing that says the trade still runs or failed stays on screen.
  if (m_pWaitDlg) CloseWaitDialog();
  DropFailureNotice();
  const bool late = m_bLate;
  if (text == kTradeApproval) {
    g_Log.WriteLog(LOG_DEBUG, "%s", POS_TEXT("OnVelkaResponse() 실행").c_str());
    OnVelkaResponse();
    g_Log.WriteLog(LOG_DEBUG, "%s", POS_TEXT("OnVelkaResponse() 실행 완료").c_str());
    TradeRun::Finish(m_strApprovalFolder);
    m_bLate = m_bTakenOver = false;
    // The split payment goes on in OnSplitTurnResult; the console stays busy between turns.
    if (m_bSplit) return 1;
  } else {
    OnCancelResult();
    TradeRun::Finish(m_strApprovalFolder);
    m_bLate = m_bTakenOver = false;
    // After a cancel the console stays open.
    m_strLastResCd = kUserCancelled;
  }
  m_bBusy = 0;
  g_Log.WriteLog(LOG_DEBUG, "%s", POS_TEXT("결과 코드 처리").c_str());
  const std::string code = m_strLastResCd;
  m_strLastResCd.clear();
  // A trade the clerk had given up on starts no next payment by itself.
  if (AutoMode() && !late && code != kUserCancelled && code != kAgentFailed) {
    // The next payment starts once this message has returned to the library.
    platform::PostMessage(GetSafeHwnd(), WM_NEXT_PAYMENT, 0, 0);
  } else if (code != kUserCancelled && code != kCode1025) {
    CloseConsole();
  }
  return 1;
}

void StartDialog::OnVelkaResponse() {
  const std::string code = TradeRun::Get("ResCd");
  const std::string message = TradeRun::Get("ResMsg");
  m_strLastResCd = code;
  bool approved = false;
  if (code != "0") {
    if (code != kUserCancelled) {
      PlayResultSound(m_strProgramFolder, TheConfig().m_strAutoModeYN, false);
      g_Log.WriteLog(LOG_WARN, "%s", POS_TEXT("[VELKA POS] 승인 에러").c_str());
      g_Log.WriteLog(LOG_WARN, "%s ResCd [%s]  msg[%s] %s", "[VELKA POS] ", code.c_str(),
                     message.c_str(), " \r\n");
    } else {
      g_Log.WriteLog(LOG_TRACE, "%s [%s]  msg[%s] %s",
                     POS_TEXT("[VELKA POS] 승인 취소 - 사용자 취소").c_str(), code.c_str(),
                     message.c_str(), " \r\n");
    }
    // Automatic mode too: a failure the shop only hears (or, without sound files, not at all)
    // leaves the clerk guessing why the next payment started. The customer's own cancel stops
    // the automatic payments and is no failure. An open popup means this result came while
    // another was shown: nothing more of it.
    if (!AutoMode() || code != kUserCancelled) {
      if (!ShowMessage(message)) return;
    }
  } else {
    m_result = ReadResultRecord(&TradeRun::Get, true);
    const bool saved = SaveResult();
    if (auto n = ReceiptNotice(PrintReceipt(m_result), false); !n.empty()) ShowMessage(n);
    PlayResultSound(m_strProgramFolder, TheConfig().m_strAutoModeYN, true);
    g_Log.WriteLog(LOG_TRACE, POS_TEXT("결제금액 : [%s] 승인완료\r\n").c_str(),
                   Held().amount.c_str());
    approved = true;
    const std::string amount =
        m_result.ApprovalAmount.empty() ? Held().amount : m_result.ApprovalAmount;
    if (!saved) {
      ShowOutcome(POS_TEXT("결제는 승인되었습니다."),
                  POS_TEXT("기록을 저장하지 못했으니 적어 두세요."), m_result.ApprovalNo, amount);
    } else if (m_bLate) {
      ShowOutcome(POS_TEXT("VELKA 결제가 승인되었습니다!"),
                  POS_TEXT("앞서 본 실패 안내는 무시하세요."), m_result.ApprovalNo, amount);
    }
  }
  if (m_bSplit) platform::PostMessage(GetSafeHwnd(), WM_SPLIT_TURN_RESULT, approved ? 1 : 0, 0);
}

void StartDialog::ShowOutcome(const std::string& headline, const std::string& second,
                              const std::string& approval_no, const std::string& amount) {
  const std::string text = headline + "\n" + second + "\n" + POS_TEXT("승인번호 [") + approval_no +
                           "]\n" + POS_TEXT("금액 [") + ui::GroupDigits(LeadingInt(amount)) +
                           POS_TEXT("원]");
  g_Log.WriteLog(LOG_WARN, "[VELKA POS] outcome shown: %s [%s] amount[%s]",
                 ForLog(headline).c_str(), MaskApprovalNo(approval_no).c_str(), amount.c_str());
  // Its own popup: the shared one may be open, and this must never be skipped as a duplicate.
  m_dlgOutcome.SetMessage(text);
  m_dlgOutcome.SetCode("");
  m_dlgOutcome.DoModal(this);
}

void StartDialog::DropFailureNotice() {
  if (!m_dlgFailure.IsOpen()) return;
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] failure notice closed: the trade's end has come");
  // Hidden at once: its modal run ends only when this handling returns to it.
  m_dlgFailure.ShowWindow(false);
  m_dlgFailure.EndDialog(-1);
}

bool StartDialog::SaveResult() {
  ApprovalRecord record;
  record.trade_date = m_result.ApprovalDatetime;
  record.service_type = m_result.ServiceType;
  record.approval_no = m_result.ApprovalNo;
  record.approval_amount = m_result.ApprovalAmount;
  record.coupon_amt = m_result.CouponAmt;
  record.point_amt = m_result.PointAmt;
  // The folder is today's date where the console stands, not the date inside the result.
  return SaveApprovalRecord(m_strProgramFolder, TodayStamp(), record);
}

void StartDialog::OnCancelResult() {
  const std::string code = TradeRun::Get("ResCd");
  const std::string message = TradeRun::Get("ResMsg");
  m_strLastResCd = code;
  if (m_pWaitDlg) CloseWaitDialog();
  if (code != "0") {
    g_Log.WriteLog(LOG_WARN, "%s ResCd [%s]  msg[%s] %s", "[VELKA POS] ", code.c_str(),
                   message.c_str(), " \r\n");
    // The sound (automatic mode only) as the failure happens, and its notice in every mode but
    // for the customer's own cancel in automatic mode.
    if (code != kUserCancelled)
      PlayResultSound(m_strProgramFolder, TheConfig().m_strAutoModeYN, false);
    if (!AutoMode() || code != kUserCancelled) ShowMessage(message);
    return;
  }
  m_result = ReadResultRecord(&TradeRun::Get, true);
  // The cancelled approval's record is marked, so the same trade is never cancelled twice; a
  // missing record only skips the mark.
  const RecordLookup marked =
      MarkRecordCancelled(m_strProgramFolder, Held().cancel_date.substr(0, 8), Held().cancel_no);
  const RecordLookup cleared =
      ClearLastTradeIfCancelled(m_strProgramFolder, Held().cancel_date, Held().cancel_no);
  if (auto n = ReceiptNotice(PrintReceipt(m_result), false); !n.empty()) ShowMessage(n);
  g_Log.WriteLog(LOG_TRACE, POS_TEXT("취소금액 : [%s] 취소완료\r\n").c_str(),
                 Held().amount.c_str());
  PlayResultSound(m_strProgramFolder, TheConfig().m_strAutoModeYN, true);
  const std::string amount =
      m_result.ApprovalAmount.empty() ? Held().cancel_amount : m_result.ApprovalAmount;
  if (marked == RecordLookup::kFailed || cleared == RecordLookup::kFailed) {
    ShowOutcome(POS_TEXT("취소가 완료되었습니다."),
                POS_TEXT("기록을 저장하지 못했으니 적어 두세요."), Held().cancel_no, amount);
  } else if (m_bLate) {
    ShowOutcome(POS_TEXT("VELKA 취소가 완료되었습니다!"),
                POS_TEXT("앞서 본 실패 안내는 무시하세요."), Held().cancel_no, amount);
  }
}

}  // namespace pos
