// The result of a finished payment or cancel as the console reads it back from the library, and
// the names the library gives a trade's method and service. The console's trade run fills it; the
// receipt and the records are made from it.
//
// Safe anywhere (plain data).
#ifndef VELKA_POS_BASE_RESULT_RECORD_H_
#define VELKA_POS_BASE_RESULT_RECORD_H_

#include <string>

namespace pos {

inline constexpr char kTradeApproval[] = "APPROVAL";
inline constexpr char kTradeCancel[] = "CANCEL";
inline constexpr char kServiceTmoney[] = "TMONEY";

// The result of a finished run, read from the library's response store: 20 fields named by their
// response keys.
struct ResultRecord {
  std::string TradeMethod, PaymentMethodName, ServiceType, ApprovalNo, ApprovalDatetime,
      ApprovalAmount, InstallmentPeriod, ApprovalCompanyName, MerchantName, CardMerchantNo, CardNo,
      BuyCompanyName, BuyTypeName, CouponAmt, PointAmt, TradeBeforeAmount, TradeAfterAmount,
      TotalTaxableAmount, TotalVatAmount, TotalServiceAmount;
};

}  // namespace pos

#endif  // VELKA_POS_BASE_RESULT_RECORD_H_
