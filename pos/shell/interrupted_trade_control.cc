// InterruptedTradeControl; see interrupted_trade_control.h.
#include "pos/shell/interrupted_trade_control.h"

#include "common/log/simple_log.h"
#include "common/settings/pos_config.h"
#include "platform/module_path.h"
#include "pos/base/console_text.h"
#include "pos/base/nfc_library.h"
#include "pos/shell/interrupted_trade.h"

namespace pos {
namespace {

// Fetches the GetVelkaData export on every call and returns "" when the export is missing or it
// answers null, so callers can store ResCd and ResMsg without checking either case.
std::string LibraryText(const char* key) {
  auto* get = TheLibrary().Get<nfc_export::GetVelkaData>("GetVelkaData");
  if (get == nullptr) return {};
  const char* value = get(key);
  return value != nullptr ? value : "";
}

}  // namespace

// Both exports are required because NetworkCancel calls NfcSendASyncEnd before
// NfcSendNetworkCancel; with only one present, a pressed 망취소 would send nothing.
bool InterruptedTradeControl::NetworkCancelAvailable() {
  return TheLibrary().Get<nfc_export::NfcSendNetworkCancel>("NfcSendNetworkCancel") != nullptr &&
         TheLibrary().Get<nfc_export::NfcSendASyncEnd>("NfcSendASyncEnd") != nullptr;
}

void InterruptedTradeControl::HandleAtStart(const std::string& program_folder,
                                            const std::string& approval_folder, ObjDialog* owner) {
  InterruptedRecord record;
  const bool readable = ReadPendingTrade(approval_folder, &record.trade);
  if (!readable) {
    // No unreadable record and no file at all means the last run left no trade under way: no
    // report and no popup.
    if (!platform::FileExists(PendingTradePath(approval_folder))) return;
    // A record without its trade method is still a trade that may have been charged.
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] pending trade record unreadable [%s]",
                   PendingTradePath(approval_folder).c_str());
    // "UNKNOWN" gives the report and popup a method text, and the checks below then route the
    // record to kCancelUnreadable.
    record.trade.trade_method = "UNKNOWN";
  }
  g_Log.WriteLog(LOG_WARN, "[VELKA POS] trade under way when the program last ended : %s",
                 record.trade.trade_method.c_str());
  record.cause = kCauseProgramEnded;
  record.reported_at = PendingTradeStamp();
  record.outcome = kOutcomeUnsettled;
  // Decided before the record moves: the move itself changes the approval folder.
  if (!readable ||
      (record.trade.trade_method != "APPROVAL" && record.trade.trade_method != "CANCEL")) {
    // The checks run in order and the first match wins: an unreadable record or unknown method,
    // then a cancel (never reversed this way), then a later record in the approval folder, then
    // missing exports; only an approval that passes all four is offered the network cancel.
    record.network_cancel = kCancelUnreadable;
  } else if (record.trade.trade_method == "CANCEL") {
    record.network_cancel = kCancelNotForCancel;
  } else if (LaterRecordExists(approval_folder)) {
    record.network_cancel = kCancelLaterRecord;
  } else if (!NetworkCancelAvailable()) {
    record.network_cancel = kCancelNoExport;
  } else {
    record.network_cancel = kCancelOffered;
  }
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] interrupted trade : network cancel %s",
                 record.network_cancel.c_str());

  // The report goes out before the record is moved, so it is sent even when archiving fails; its
  // result is not used and the popup is shown either way.
  SendInterruptedReport(program_folder, TheConfig(), record.trade, record.cause);
  bool offer = record.network_cancel == kCancelOffered;
  // Without a history record the cancel's answer has nowhere to be kept, so the offer is
  // withdrawn: kCancelOffered becomes "" while any other reason stays as it was.
  if (!ArchivePendingTrade(approval_folder, &record)) {
    // No history record to write the outcome beside: the trade stays pending and is reported
    // (and offered) again at the next start.
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] pending trade record stays : reported again next start");
    if (offer) record.network_cancel.clear();
    offer = false;
  }
  // `record` lives in this frame; Show blocks until the popup is closed and clears the callback
  // that points at it, so the pointer never outlives the call.
  Show(&record, offer, owner);
}

std::string InterruptedTradeControl::HandleConsoleClosed(const std::string& program_folder,
                                                         const std::string& approval_folder,
                                                         const PendingTrade& copies,
                                                         ObjDialog* owner) {
  InterruptedRecord record;
  const bool pending = ReadPendingTrade(approval_folder, &record.trade);
  // The console's own copies stand in only when no pending record could be read.
  if (!pending) record.trade = copies;
  record.cause = kCauseConsoleClosed;
  record.reported_at = PendingTradeStamp();
  record.outcome = kOutcomeUnsettled;
  // The library still owns this run, so Show is called without an offer.
  record.network_cancel = kCancelStillRunning;
  SendInterruptedReport(program_folder, TheConfig(), record.trade, record.cause);
  // A copy in the history; the pending record stays until the trade's end has been handled, so a
  // program that ends first leaves the trade to be reported (and settled) at the next start.
  if (!WriteNewInterruptedRecord(approval_folder, &record)) record.path.clear();
  // The history path is returned so the later end can be written beside it; it is "" when the copy
  // could not be written.
  const std::string path = record.path;
  Show(&record, false, owner);
  return path;
}

void InterruptedTradeControl::RecordEndAfterClose(const std::string& path) {
  InterruptedRecord record;
  // An empty path (the history copy failed earlier) or an unreadable record means the late result
  // is only logged.
  if (path.empty() || !ReadInterruptedRecord(path, &record)) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] late end not kept : no history record [%s]",
                   path.c_str());
    return;
  }
  record.path = path;
  record.outcome = kOutcomeEndedAfterClose;
  // Read right after the trade ended, before anything else reaches the library; either text is ""
  // when the export is missing.
  record.res_cd = LibraryText("ResCd");
  record.res_msg = LibraryText("ResMsg");
  record.settled_at = PendingTradeStamp();
  g_Log.WriteLog(LOG_INFO,
                 "[VELKA POS] interrupted trade [%s] ended after the console closed : "
                 "ResCd[%s]",
                 path.c_str(), record.res_cd.c_str());
  if (!WriteInterruptedOutcome(record))
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] late end not kept in [%s]", path.c_str());
}

void InterruptedTradeControl::ClosePopup() {
  // Ending the dialog while a network cancel is queued leaves it unrun, because DoModal clears the
  // running flag once the loop returns.
  if (m_dlgPopup.IsOpen()) m_dlgPopup.EndDialog(IDOK);
}

void InterruptedTradeControl::Show(InterruptedRecord* record, bool offer, ObjDialog* owner) {
  // A second call while a popup is open is dropped: its text is never shown, though its report has
  // already been sent.
  if (m_dlgPopup.IsOpen()) {
    g_Log.WriteLog(LOG_INFO, "Dialog Duplicate!! ignore");
    return;
  }
  m_dlgPopup.SetText(InterruptedPopupText(*record));
  if (offer) {
    // The lambda holds a raw pointer to the caller's record, so it is cleared again right after
    // DoModal.
    m_dlgPopup.SetNetworkCancel([this, record] { return NetworkCancel(record); });
  } else {
    m_dlgPopup.SetNetworkCancel(nullptr);
  }
  m_dlgPopup.DoModal(owner);
  m_dlgPopup.SetNetworkCancel(nullptr);
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] interrupted trade [%s] : %s", record->path.c_str(),
                 record->outcome.c_str());
}

InterruptedTradeDialog::Settled InterruptedTradeControl::NetworkCancel(InterruptedRecord* record) {
  auto* end = TheLibrary().Get<nfc_export::NfcSendASyncEnd>("NfcSendASyncEnd");
  auto* cancel = TheLibrary().Get<nfc_export::NfcSendNetworkCancel>("NfcSendNetworkCancel");
  if (end == nullptr || cancel == nullptr) {
    // The library was replaced meanwhile; nothing was sent.
    return {InterruptedPopupText(*record), false};
  }
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] network cancel of the %s of [%s] requested at [%s]",
                 record->trade.trade_method.c_str(), record->trade.amount.c_str(),
                 record->trade.requested_at.c_str());
  // An agent still holding the interrupted payment open ends it first, so it cannot approve it
  // after the reversal.
  const int ended = end();
  // Only a result of 1 counts as a reversed trade below.
  const int result = cancel();
  record->res_cd = LibraryText("ResCd");
  record->res_msg = LibraryText("ResMsg");
  record->settled_at = PendingTradeStamp();
  // For example, result 1 gives kOutcomeCancelled, and 0 or any other value gives
  // kOutcomeCancelFailed.
  record->outcome = result == 1 ? kOutcomeCancelled : kOutcomeCancelFailed;
  g_Log.WriteLog(result == 1 ? LOG_INFO : LOG_WARN,
                 "[VELKA POS] network cancel : VelkaEnd [%d] result [%d] ResCd [%s] msg [%s]",
                 ended, result, ForLog(record->res_cd).c_str(), ForLog(record->res_msg).c_str());
  // The outcome is written whether the cancel succeeded or failed.
  if (!WriteInterruptedOutcome(*record))
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] network cancel outcome not kept in [%s]",
                   record->path.c_str());
  // The button stays only after a failure with a retryable code: result 0 with "C0004" keeps it,
  // result 0 with any other code removes it, and result 1 never keeps it.
  const bool again = result != 1 && NetworkCancelMayRetry(record->res_cd);
  return {InterruptedPopupText(*record), again};
}

}  // namespace pos
