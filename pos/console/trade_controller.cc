// The console's trade flow; see trade_controller.h.
#include "pos/console/trade_controller.h"

#include <cstdint>

#include "common/log/simple_log.h"
#include "common/settings/pos_config.h"
#include "pos/base/console_text.h"
#include "pos/console/amount_entry.h"
#include "pos/console/approval_records.h"
#include "pos/console/program_version.h"
#include "pos/console/split_summary.h"
#include "ui/group_digits.h"

namespace pos {
namespace {

constexpr char kUserCancelled[] = "C0500";  // the customer cancelled on the agent
constexpr char kAgentFailed[] = "C0005";
constexpr char kCode1025[] = "C1025";
// dwData of a run's end event (the console's event base).
constexpr int kEndEventData = 1000;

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

class LoadedLibrary : public TradeLibrary {
 public:
  std::string MissingExport() override { return TradeRun::MissingExport(); }
  TradeRun::StartResult Start(const std::string& approval_folder,
                              const TradeRequest& request) override {
    return TradeRun::Start(approval_folder, request);
  }
  void Finish(const std::string& approval_folder) override { TradeRun::Finish(approval_folder); }
  std::string Get(const char* key) override { return TradeRun::Get(key); }
  bool SendASyncEnd() override { return TradeRun::SendASyncEnd(); }
};

}  // namespace

TradeLibrary& TheTradeLibrary() {
  static LoadedLibrary library;
  return library;
}

TradeController::TradeController(TradeView* view, TradeLibrary* library)
    : view_(view), library_(library) {}

void TradeController::SetFolders(const std::string& program_folder,
                                 const std::string& approval_folder) {
  program_folder_ = program_folder;
  approval_folder_ = approval_folder;
}

PendingTrade TradeController::SentCopies() const {
  PendingTrade copies;
  copies.trade_method = sent_trade_method_;
  copies.amount = amount_;
  copies.approval_no = sent_cancel_no_;
  return copies;
}

void TradeController::OnNormalPayment() {
  view_->ArmWaitPopup();
  busy_ = true;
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
  if (!ask) ask = AutoMode() && ask_amount_once_;
  amount_.clear();
  if (ask) {
    view_->AskAmount(nullptr, &amount_);
  } else {
    amount_ = fixed;
    g_Log.WriteLog(LOG_TRACE, POS_TEXT("[VELKA POS] 저장된 금액 : [%s]").c_str(), fixed.c_str());
  }
  if (amount_.empty()) {
    busy_ = false;
    return;
  }
  if (config.GetFixedAmountUse() == "Y") config.SetFixedAmount(amount_);
  split_ = false;
  trade_method_ = kTradeApproval;
  ask_amount_once_ = false;
  g_Log.WriteLog(LOG_TRACE, POS_TEXT("[VELKA POS] 일반결제 금액 : [%s]").c_str(), amount_.c_str());
  StartRun();
}

void TradeController::OnSplitPayment() {
  turn_amounts_.clear();
  busy_ = true;
  amount_.clear();
  view_->AskAmount(nullptr, &amount_);  // the total order amount
  if (amount_.empty()) {
    busy_ = false;
    return;
  }
  split_ = true;
  trade_method_ = kTradeApproval;
  total_ = remain_ = AmountOf(amount_);
  turn_ = 1;
  previous_ = 0;
  LogSplit(true, 1, total_, remain_, previous_);
  AskSplitTurn();
}

void TradeController::OnSplitTurnResult(bool approved) {
  if (!split_) return;  // the split payment was stopped meanwhile
  if (approved) {
    const int amount = AmountOf(amount_);
    previous_ = amount;
    turn_amounts_.push_back(ui::GroupDigits(amount));
    remain_ -= amount;
    if (remain_ <= 0) {
      const int turns = turn_ - 1;
      turn_ -= 1;
      split_ = false;
      busy_ = false;
      view_->ShowSplitSummary(total_, turns, SplitSummaryText(turn_amounts_));
      view_->CloseConsole();
      return;
    }
  } else {
    turn_ -= 1;  // the same turn is asked again
  }
  LogSplit(false, turn_, total_, remain_, previous_);
  trade_method_ = kTradeApproval;
  AskSplitTurn();
}

void TradeController::AskSplitTurn() {
  SplitTurn split;
  split.turn = turn_;
  split.total = total_;
  split.remaining = remain_;
  split.previous = previous_;
  ++turn_;
  amount_.clear();
  if (!view_->AskAmount(&split, &amount_) || amount_.empty()) {
    // Stopped by the clerk (before the first turn or later): what is left is paid some other way.
    amount_.clear();
    split_ = false;
    busy_ = false;
    view_->CloseConsole();
    return;
  }
  StartRun();
}

void TradeController::OnCancelLastTrade() {
  busy_ = true;
  view_->ArmWaitPopup();
  ApprovalRecord last;
  if (ReadLastTrade(program_folder_, &last)) {
    cancel_date_ = last.trade_date;
    cancel_no_ = last.approval_no;
    cancel_amount_ = last.approval_amount;
    // The amount stored with that trade, as the cancel by number sends it; the amount of an
    // earlier payment belongs to another trade.
    amount_ = CancelTotal(last);
    cancel_service_type_ = last.service_type;
    trade_method_ = kTradeCancel;
    StartRun();
    return;
  }
  g_Log.WriteLog(LOG_INFO, "%s", POS_TEXT("[VELKA POS] 직전 거래 내역 없음").c_str());
  view_->ShowMessage(POS_TEXT("직전 거래 내역이 없습니다."), "");
  busy_ = false;
}

void TradeController::OnCancelByNumber() {
  g_Log.WriteLog(LOG_INFO, "%s", POS_TEXT("[VELKA POS] 거래 취소 BUTTON 입력").c_str());
  if (busy_) return;
  busy_ = true;
  view_->ArmWaitPopup();
  std::string date, number;
  if (!view_->AskCancelKeys(&date, &number)) {
    busy_ = false;
    return;
  }
  trade_method_ = kTradeCancel;
  ApprovalRecord record;
  if (FindApprovalRecord(program_folder_, date, number, &record) == RecordLookup::kFound) {
    cancel_date_ = record.trade_date;
    cancel_no_ = number;
    cancel_amount_ = record.approval_amount;
    amount_ = CancelTotal(record);
    cancel_service_type_ = record.service_type;
    StartRun();
    return;
  }
  g_Log.WriteLog(LOG_INFO, "%s", POS_TEXT("[VELKA POS] 과거 거래 내역 없음").c_str());
  view_->ShowMessage(POS_TEXT("거래 내역이 없습니다."), "");
  busy_ = false;
}

void TradeController::TakeOver(const TradeRequest& request) {
  busy_ = true;
  trade_under_way_ = true;
  split_ = false;
  late_ = true;
  taken_over_ = true;
  trade_method_ = request.trade_method;
  amount_ = request.amount;
  cancel_service_type_ = request.cancel_service_type;
  cancel_date_ = request.cancel_date;
  cancel_no_ = request.cancel_no;
  cancel_amount_ = request.cancel_amount;
  sent_trade_method_ = request.trade_method;
  sent_cancel_no_ = request.trade_method == kTradeCancel
                        ? CancelNoAsSent(cancel_service_type_, cancel_date_, cancel_no_)
                        : std::string();
  g_Log.WriteLog(LOG_WARN,
                 "[VELKA POS] the %s handed to the library before is still under way: the "
                 "console waits for its end",
                 trade_method_.c_str());
}

void TradeController::StartRun() {
  const std::string missing = library_->MissingExport();
  if (!missing.empty()) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] %s missing from the library: %s not started",
                   missing.c_str(), trade_method_.c_str());
    split_ = false;
    view_->ShowMessage(POS_TEXT("VELKA 결제를 진행할 수 없습니다.\n(VelkaNfc.dll 파일 확인)"),
                       missing);
    busy_ = false;
    return;
  }
  TradeRequest request;
  request.trade_method = trade_method_;
  request.amount = amount_;
  request.pos_version = ProgramVersion();
  request.auto_mode = TheConfig().m_strAutoModeYN;
  sent_trade_method_ = trade_method_;
  if (trade_method_ == kTradeCancel) {
    request.cancel_service_type = cancel_service_type_;
    request.cancel_date = cancel_date_;
    request.cancel_no = cancel_no_;
    request.cancel_amount = cancel_amount_;
    sent_cancel_no_ = CancelNoAsSent(cancel_service_type_, cancel_date_, cancel_no_);
  }
  // Set first: the library may report a failed start before the start returns.
  trade_under_way_ = true;
  late_ = false;
  taken_over_ = false;
  const TradeRun::StartResult started = library_->Start(approval_folder_, request);
  if (started == TradeRun::StartResult::kStarted) return;
  trade_under_way_ = false;
  split_ = false;
  if (started == TradeRun::StartResult::kNotRecorded) {
    // Were the program to end during the trade, nothing would tell that it ran.
    view_->ShowMessage(
        POS_TEXT("거래 기록을 저장할 수 없어\n거래를 시작하지 않았습니다.\n저장 공간을 "
                 "확인해 주세요."),
        "");
  } else if (started == TradeRun::StartResult::kNoReceiver) {
    view_->ShowMessage(POS_TEXT("VELKA 결제를 진행할 수 없습니다."), "");
  }
  busy_ = false;
}

void TradeController::OnEndEvent(const std::string& text) {
  if (!trade_under_way_) {
    // A second end event, or one of a run this console did not start: taking it would show a
    // second popup or start a second payment.
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] end event [%s] without a trade under way: ignored",
                   ForLog(text).c_str());
    return;
  }
  trade_under_way_ = false;
  g_Log.WriteLog(LOG_INFO,
                 "[Start_Dialog::OnCopyData] pCopyDataStruct->dwData : %d(TYPE_COPY_DATA_END), "
                 "Call OnVelkaRunEnd(), strMethodType : %s",
                 kEndEventData, ForLog(text).c_str());
  library_->SendASyncEnd();
  // The outcome is known now: nothing that says the trade still runs or failed stays on screen.
  view_->CloseWaitPopup();
  view_->DropFailureNotice();
  const bool late = late_;
  if (text == kTradeApproval) {
    g_Log.WriteLog(LOG_DEBUG, "%s", POS_TEXT("OnVelkaResponse() 실행").c_str());
    OnApprovalResult();
    g_Log.WriteLog(LOG_DEBUG, "%s", POS_TEXT("OnVelkaResponse() 실행 완료").c_str());
    library_->Finish(approval_folder_);
    late_ = taken_over_ = false;
    // The split payment goes on in OnSplitTurnResult; the console stays busy between turns.
    if (split_) return;
  } else {
    OnCancelResult();
    library_->Finish(approval_folder_);
    late_ = taken_over_ = false;
    // After a cancel the console stays open.
    last_code_ = kUserCancelled;
  }
  busy_ = false;
  g_Log.WriteLog(LOG_DEBUG, "%s", POS_TEXT("결과 코드 처리").c_str());
  const std::string code = last_code_;
  last_code_.clear();
  // A trade the clerk had given up on starts no next payment by itself.
  if (AutoMode() && !late && code != kUserCancelled && code != kAgentFailed) {
    // The next payment starts once this event has returned to the library.
    view_->PostNextPayment();
  } else if (code != kUserCancelled && code != kCode1025) {
    view_->CloseConsole();
  }
}

void TradeController::OnApprovalResult() {
  const std::string code = library_->Get("ResCd");
  const std::string message = library_->Get("ResMsg");
  last_code_ = code;
  bool approved = false;
  if (code != "0") {
    if (code != kUserCancelled) {
      view_->PlayResultSound(false);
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
      if (!view_->ShowMessage(message, "")) return;
    }
  } else {
    result_ = ReadResultRecord([this](const char* key) { return library_->Get(key); }, true);
    const bool saved = SaveResult();
    const ReceiptOutcome printed = view_->PrintReceipt(result_, sent_trade_method_, amount_);
    if (auto n = ReceiptNotice(printed, false); !n.empty()) view_->ShowMessage(n, "");
    view_->PlayResultSound(true);
    g_Log.WriteLog(LOG_TRACE, POS_TEXT("결제금액 : [%s] 승인완료\r\n").c_str(), amount_.c_str());
    approved = true;
    const std::string amount = result_.ApprovalAmount.empty() ? amount_ : result_.ApprovalAmount;
    if (!saved) {
      ShowOutcome(POS_TEXT("결제는 승인되었습니다."),
                  POS_TEXT("기록을 저장하지 못했으니 적어 두세요."), result_.ApprovalNo, amount);
    } else if (late_) {
      ShowOutcome(POS_TEXT("VELKA 결제가 승인되었습니다!"),
                  POS_TEXT("앞서 본 실패 안내는 무시하세요."), result_.ApprovalNo, amount);
    }
  }
  if (split_) view_->PostSplitTurnResult(approved);
}

void TradeController::ShowOutcome(const std::string& headline, const std::string& second,
                                  const std::string& approval_no, const std::string& amount) {
  const std::string text = headline + "\n" + second + "\n" + POS_TEXT("승인번호 [") + approval_no +
                           "]\n" + POS_TEXT("금액 [") + ui::GroupDigits(LeadingInt(amount)) +
                           POS_TEXT("원]");
  g_Log.WriteLog(LOG_WARN, "[VELKA POS] outcome shown: %s [%s] amount[%s]",
                 ForLog(headline).c_str(), MaskApprovalNo(approval_no).c_str(), amount.c_str());
  view_->ShowOutcome(text);
}

bool TradeController::SaveResult() {
  ApprovalRecord record;
  record.trade_date = result_.ApprovalDatetime;
  record.service_type = result_.ServiceType;
  record.approval_no = result_.ApprovalNo;
  record.approval_amount = result_.ApprovalAmount;
  record.coupon_amt = result_.CouponAmt;
  record.point_amt = result_.PointAmt;
  // The folder is today's date where the console stands, not the date inside the result.
  return SaveApprovalRecord(program_folder_, TodayStamp(), record);
}

void TradeController::OnCancelResult() {
  const std::string code = library_->Get("ResCd");
  const std::string message = library_->Get("ResMsg");
  last_code_ = code;
  view_->CloseWaitPopup();
  if (code != "0") {
    g_Log.WriteLog(LOG_WARN, "%s ResCd [%s]  msg[%s] %s", "[VELKA POS] ", code.c_str(),
                   message.c_str(), " \r\n");
    // The sound (automatic mode only) as the failure happens, and its notice in every mode but
    // for the customer's own cancel in automatic mode.
    if (code != kUserCancelled) view_->PlayResultSound(false);
    if (!AutoMode() || code != kUserCancelled) view_->ShowMessage(message, "");
    return;
  }
  result_ = ReadResultRecord([this](const char* key) { return library_->Get(key); }, true);
  // The cancelled approval's record is marked, so the same trade is never cancelled twice; a
  // missing record only skips the mark.
  const RecordLookup marked =
      MarkRecordCancelled(program_folder_, cancel_date_.substr(0, 8), cancel_no_);
  const RecordLookup cleared = ClearLastTradeIfCancelled(program_folder_, cancel_date_, cancel_no_);
  const ReceiptOutcome printed = view_->PrintReceipt(result_, sent_trade_method_, amount_);
  if (auto n = ReceiptNotice(printed, false); !n.empty()) view_->ShowMessage(n, "");
  g_Log.WriteLog(LOG_TRACE, POS_TEXT("취소금액 : [%s] 취소완료\r\n").c_str(), amount_.c_str());
  view_->PlayResultSound(true);
  const std::string amount =
      result_.ApprovalAmount.empty() ? cancel_amount_ : result_.ApprovalAmount;
  if (marked == RecordLookup::kFailed || cleared == RecordLookup::kFailed) {
    ShowOutcome(POS_TEXT("취소가 완료되었습니다."),
                POS_TEXT("기록을 저장하지 못했으니 적어 두세요."), cancel_no_, amount);
  } else if (late_) {
    ShowOutcome(POS_TEXT("VELKA 취소가 완료되었습니다!"),
                POS_TEXT("앞서 본 실패 안내는 무시하세요."), cancel_no_, amount);
  }
}

}  // namespace pos
