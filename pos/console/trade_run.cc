// A trade run through the bridge library; see trade_run.h.
#include "pos/console/trade_run.h"

#include "common/log/simple_log.h"
#include "pos/base/console_text.h"
#include "pos/base/nfc_library.h"
#include "pos/console/pending_trade.h"
#include "pos/console/trade_receiver.h"

namespace pos {
namespace {

// The exports a run needs, in the order it calls them.
constexpr const char* kRunExports[] = {"NfcInit", "SetVelkaData", "NfcASyncRun", "GetVelkaData"};

}  // namespace

std::string CancelNoAsSent(const std::string& service_type, const std::string& cancel_date,
                           const std::string& cancel_no) {
  if (service_type != kServiceTmoney) return cancel_no;
  return cancel_date.substr(0, 8) + cancel_no;
}

std::vector<RequestField> RequestFields(const TradeRequest& r) {
  std::vector<RequestField> fields = {
      {"TotalAmount", r.amount},
      {"VanCode", "QRX"},
      {"ProductName", POS_TEXT("단일상품")},
      {"TradeMethod", r.trade_method},
      {"ErrEndPopYN", "N"},
      {"ASyncEndEventID", kEndEventId},
      {"PosType", "SAPOS"},
      {"PosSolutionName", "VelkaPos"},
      {"PosSolutionVersion", r.pos_version},
      {"PosDevCorpName", "VELKA"},
  };
  if (r.trade_method == kTradeCancel) {
    fields.push_back({"ServiceType", r.cancel_service_type});
    fields.push_back({"ApprovalDatetime", r.cancel_date});
    fields.push_back({"ApprovalAmount", r.cancel_amount});
    fields.push_back(
        {"ApprovalNo", CancelNoAsSent(r.cancel_service_type, r.cancel_date, r.cancel_no)});
  }
  fields.push_back({"mTrnPosAutoMode", r.auto_mode});
  return fields;
}

ResultRecord ReadResultRecord(const std::function<std::string(const char*)>& get,
                              bool strip_tmoney_prefix) {
  ResultRecord r;
  r.TradeMethod = get("TradeMethod");
  r.PaymentMethodName = get("PaymentMethodName");
  r.ServiceType = get("ServiceType");
  r.ApprovalNo = get("ApprovalNo");
  r.ApprovalDatetime = get("ApprovalDatetime");
  r.ApprovalAmount = get("ApprovalAmount");
  r.InstallmentPeriod = get("InstallmentPeriod");
  r.ApprovalCompanyName = get("ApprovalCompanyName");
  r.MerchantName = get("MerchantName");
  r.CardNo = get("CardNo");
  if (r.ServiceType != kServiceTmoney) {
    r.CouponAmt = get("CouponAmt");
    r.PointAmt = get("PointAmt");
    r.CardMerchantNo = get("CardMerchantNo");
    r.BuyCompanyName = get("BuyCompanyName");
    r.BuyTypeName = get("BuyTypeName");
  } else {
    r.TradeBeforeAmount = get("TradeBeforeAmount");
    r.TradeAfterAmount = get("TradeAfterAmount");
    // The date prefix a TMONEY cancel sends comes back in front of the number; the shop's
    // records keep the number alone.
    if (strip_tmoney_prefix) r.ApprovalNo = r.ApprovalNo.size() > 8 ? r.ApprovalNo.substr(8) : "";
  }
  r.TotalTaxableAmount = get("TotalTaxableAmount");
  r.TotalVatAmount = get("TotalVatAmount");
  r.TotalServiceAmount = get("TotalServiceAmount");
  return r;
}

std::string TradeRun::MissingExport() {
  for (const char* name : kRunExports) {
    if (TheLibrary().Find(name) == nullptr) return name;
  }
  return {};
}

TradeRun::StartResult TradeRun::Start(const std::string& approval_folder,
                                      const TradeRequest& request) {
  auto* init = TheLibrary().Get<nfc_export::NfcInit>("NfcInit");
  auto* set = TheLibrary().Get<nfc_export::SetVelkaData>("SetVelkaData");
  auto* run = TheLibrary().Get<nfc_export::NfcASyncRun>("NfcASyncRun");
  if (init == nullptr || set == nullptr || run == nullptr) return StartResult::kMissingExport;
  TradeReceiver& receiver = TheTradeReceiver();
  const HWND target = receiver.window();
  if (target == 0) return StartResult::kNoReceiver;

  // Written before the library gets the trade: if the console dies from here until the end event
  // has been handled, the next start finds it and tells the clerk to check the payment.
  PendingTrade pending;
  pending.trade_method = request.trade_method;
  pending.amount = request.amount;
  if (request.trade_method == kTradeCancel)
    pending.approval_no =
        CancelNoAsSent(request.cancel_service_type, request.cancel_date, request.cancel_no);
  pending.requested_at = PendingTradeStamp();
  if (!WritePendingTrade(approval_folder, pending)) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] StartRun [%s] amount[%s] not started: no pending record",
                   request.trade_method.c_str(), request.amount.c_str());
    return StartResult::kNotRecorded;
  }

  init();
  for (const RequestField& f : RequestFields(request)) set(f.first.c_str(), f.second.c_str());
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] StartRun [%s] amount[%s] -> NfcASyncRun",
                 request.trade_method.c_str(), request.amount.c_str());
  // Before the call: the library may report a failed start before it returns.
  receiver.TradeStarted(request);
  run(target);
  return StartResult::kStarted;
}

void TradeRun::Finish(const std::string& approval_folder) {
  TheTradeReceiver().TradeEnded();
  // A record left behind makes the next start report a trade that ended; the log says why.
  RemovePendingTrade(approval_folder);
}

std::string TradeRun::Get(const char* key) {
  auto* get = TheLibrary().Get<nfc_export::GetVelkaData>("GetVelkaData");
  if (get == nullptr) return {};
  const char* value = get(key);
  return value != nullptr ? value : "";
}

bool TradeRun::SendASyncEnd() {
  auto* end = TheLibrary().Get<nfc_export::NfcSendASyncEnd>("NfcSendASyncEnd");
  if (end == nullptr) {
    g_Log.WriteLog(LOG_WARN,
                   "[VELKA POS] NfcSendASyncEnd missing: the agent ends its session "
                   "by itself");
    return false;
  }
  end();
  return true;
}

}  // namespace pos
