// One payment or cancel carried through the bridge library: the request fields the console sends
// (in the order the agent's request is filled), the crash-safe record of a trade handed to the
// library, the asynchronous start, and the result record read back when the end event arrives.
//
// Every export is looked up by name at the moment of use; a run starts only when every export it
// needs is there and its pending record is written, so a trade never starts whose result could
// not be read or whose interruption would go unnoticed. The library reports the run to the trade
// receiver (trade_receiver.h), which outlives the console.
//
// Thread safety: REQUIRES the user-interface thread (the console calls the library only there).
#ifndef VELKA_POS_CONSOLE_TRADE_RUN_H_
#define VELKA_POS_CONSOLE_TRADE_RUN_H_

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pos/base/result_record.h"

namespace pos {

// The console's event base: the end of a run arrives as WM_COPYDATA with dwData 1000.
inline constexpr char kEndEventId[] = "1000";

struct TradeRequest {
  std::string trade_method;  // kTradeApproval or kTradeCancel
  std::string amount;        // TotalAmount: decimal digits
  // Cancel only: the trade to cancel.
  std::string cancel_service_type;
  std::string cancel_date;  // as held: yyyymmdd or the stored TradeDate (yyyymmddhhmmss)
  std::string cancel_no;
  std::string cancel_amount;
  std::string pos_version;  // PosSolutionVersion
  std::string auto_mode;    // mTrnPosAutoMode: AUTO_MODE_YN
};

using RequestField = std::pair<std::string, std::string>;

// The approval number a cancel sends: a TMONEY number carries the first 8 characters of the
// approval date in front of it.
std::string CancelNoAsSent(const std::string& service_type, const std::string& cancel_date,
                           const std::string& cancel_no);

// The fields of SetVelkaData in the order they are set (CP949 texts).
std::vector<RequestField> RequestFields(const TradeRequest& request);

// Fills the record from `get` (a response key -> its text, empty when missing): the card fields
// (CouponAmt, PointAmt, CardMerchantNo, BuyCompanyName, BuyTypeName) for every service but
// TMONEY, TradeBeforeAmount and TradeAfterAmount for TMONEY only. `strip_tmoney_prefix` drops the
// 8-character date prefix a TMONEY cancel's ApprovalNo comes back with.
ResultRecord ReadResultRecord(const std::function<std::string(const char*)>& get,
                              bool strip_tmoney_prefix);

// The library calls of a run.
class TradeRun {
 public:
  // Names the first export of a run that the loaded library lacks; empty when all are there.
  static std::string MissingExport();

  enum class StartResult {
    kStarted,
    kMissingExport,  // an export of the run is missing: nothing started
    kNotRecorded,    // PENDING_TRADE.ini could not be written: nothing started
    kNoReceiver,     // the receiving window could not be made: nothing started
  };

  // Records the trade in <approval folder>/PENDING_TRADE.ini, calls NfcInit, sets the fields and
  // hands the run to the library with NfcASyncRun(the trade receiver's window, which hands the
  // events to the console). A trade whose record cannot be written is not started: were the
  // program to end during it, nothing would tell that it ran.
  static StartResult Start(const std::string& approval_folder, const TradeRequest& request);
  // Removes the pending record once the end event has been handled, and tells the receiver.
  static void Finish(const std::string& approval_folder);

  // GetVelkaData(key); empty when the key or the export is missing.
  static std::string Get(const char* key);
  // NfcSendASyncEnd: tells the agent the console took the result. False when the export is
  // missing (logged; the agent ends its session on its own).
  static bool SendASyncEnd();
};

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_TRADE_RUN_H_
