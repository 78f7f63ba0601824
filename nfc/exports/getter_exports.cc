// The Get exports: each clears the result-pickup watch, reads one response key (with the
// fall-backs and defaults of its key) and logs the call with the value it returns.
#include <string>

#include "common/log/simple_log.h"
#include "nfc/alarm/get_call_wait.h"
#include "nfc/exports/export_util.h"
#include "nfc/exports/field_stores.h"
#include "nfc/include/VelkaNfc.h"

namespace nfc {
namespace {

// The shared path of most getters. It clears the pickup watch, reads through the locked GetData,
// and logs the exact pointer it returns, which stays valid until the response store next changes.
const char* GetField(const char* name, const char* key) {
  ClearGetCallWait();
  const char* value = SendData().GetData(key);
  g_Log.WriteLog(LOG_INFO, "DLLCALL - %s(%s)", name, value);
  return value;
}

// An absent or empty amount reads as "0".
const char* GetAmountOrZero(const char* name, const char* key) {
  ClearGetCallWait();
  const char* value = SendData().GetData(key);
  // GetData never returns null, because an absent key gives "", so indexing [0] is fine. "0" is a
  // literal with static storage, which makes the returned pointer permanent in that case.
  if (value[0] == '\0') value = "0";
  g_Log.WriteLog(LOG_INFO, "DLLCALL - %s(%s)", name, value);
  return value;
}

// Same as GetField except for a marker in the log line. It reads whatever key it is given, for
// example TradeBeforeAmount for GetTradeBeforeAmoumt.
const char* GetTypo(const char* name, const char* key) {
  ClearGetCallWait();
  const char* value = SendData().GetData(key);
  g_Log.WriteLog(LOG_INFO, "DLLCALL - %s(%s) - 함수오타!!", name, value);
  return value;
}

}  // namespace
}  // namespace nfc

using nfc::GetField;

extern "C" {

// If the agent answer has no ResCd or ResMsg, these fall back to the values stored by
// CSendData::SetResult.
const char* GetResCd(void) { return GetField("GetResCd", "ResCd"); }
const char* GetResMsg(void) { return GetField("GetResMsg", "ResMsg"); }

// Clears the watch like every getter but never reads the store, and always returns an empty
// literal.
const char* GetPincode(void) {
  nfc::ClearGetCallWait();
  g_Log.WriteLog(LOG_INFO, "DLLCALL - GetPincode(). 값 사용 안함으로 변경");
  return "";
}

// Same shape as GetPincode: the watch is cleared, nothing is read, and "" is returned.
const char* GetPayonCardOtc(void) {
  nfc::ClearGetCallWait();
  g_Log.WriteLog(LOG_INFO, "DLLCALL - GetPayonCardOtc() - 사용안함!!");
  return "";
}

// An absent or empty coupon amount returns "0", where GetField would return "".
const char* GetCouponAmt(void) { return nfc::GetAmountOrZero("GetCouponAmt", "CouponAmt"); }
const char* GetPointAmt(void) { return nfc::GetAmountOrZero("GetPointAmt", "PointAmt"); }

// The approval number identifies a payment: outside the test environment the log shows it masked,
// and a number too short to mask is not logged at all.
const char* GetApprovalNo(void) {
  nfc::ClearGetCallWait();
  const char* value = nfc::SendData().GetData("ApprovalNo");
  // The copy exists only to measure and mask the value for the log. The host receives the store's
  // own pointer.
  std::string v = value;
  // Three cases. In test mode the full value is logged. Otherwise "AB123456" (8 characters) logs
  // as "AB****56". A 7-character number produces no log line at all.
  if (nfc::IsTestEnvironment())
    g_Log.WriteLog(LOG_INFO, "DLLCALL - GetApprovalNo(%s)", value);
  else if (v.size() >= 8)
    g_Log.WriteLog(LOG_INFO, "DLLCALL - GetApprovalNo(%s)", nfc::MaskMiddle(v).c_str());
  return value;
}

// Reads the same key as GetTradeBeforeAmount, so both exports return the same value and differ
// only in the log line.
const char* GetTradeBeforeAmoumt(void) {
  return nfc::GetTypo("GetTradeBeforeAmoumt", "TradeBeforeAmount");
}
const char* GetTradeAfterAmoumt(void) {
  return nfc::GetTypo("GetTradeAfterAmoumt", "TradeAfterAmount");
}

// Reads the response store. The TradeMethod stored by SetMethodType is in the request store, so it
// does not show up here.
const char* GetTradeMethod(void) { return GetField("GetTradeMethod", "TradeMethod"); }
const char* GetServiceType(void) { return GetField("GetServiceType", "ServiceType"); }
const char* GetCouponName(void) { return GetField("GetCouponName", "CouponName"); }
const char* GetPointName(void) { return GetField("GetPointName", "PointName"); }
// The export name and the key differ: GetQuota reads InstallmentPeriod.
const char* GetQuota(void) { return GetField("GetQuota", "InstallmentPeriod"); }
// TradeNo comes only from the agent answer, because SetTradeNo stores nothing.
const char* GetTradeNo(void) { return GetField("GetTradeNo", "TradeNo"); }
const char* GetTradeDatetime(void) { return GetField("GetTradeDatetime", "TradeDatetime"); }
const char* GetPaymentMethodCode(void) {
  return GetField("GetPaymentMethodCode", "PaymentMethodCode");
}
const char* GetPaymentMethodName(void) {
  return GetField("GetPaymentMethodName", "PaymentMethodName");
}
const char* GetApprovalDatetime(void) {
  return GetField("GetApprovalDatetime", "ApprovalDatetime");
}
const char* GetApprovalAmount(void) { return GetField("GetApprovalAmount", "ApprovalAmount"); }
const char* GetApprovalCompanyCode(void) {
  return GetField("GetApprovalCompanyCode", "ApprovalCompanyCode");
}
const char* GetApprovalCompanyName(void) {
  return GetField("GetApprovalCompanyName", "ApprovalCompanyName");
}
const char* GetMerchantKey(void) { return GetField("GetMerchantKey", "MerchantKey"); }
const char* GetMerchantName(void) { return GetField("GetMerchantName", "MerchantName"); }
const char* GetProductCode(void) { return GetField("GetProductCode", "ProductCode"); }
const char* GetProductName(void) { return GetField("GetProductName", "ProductName"); }
// Goes through GetField, so the value is logged as returned, without the masking that
// GetApprovalNo applies.
const char* GetCardNo(void) { return GetField("GetCardNo", "CardNo"); }
// Shares its key with GetTradeBeforeAmoumt.
const char* GetTradeBeforeAmount(void) {
  return GetField("GetTradeBeforeAmount", "TradeBeforeAmount");
}
const char* GetTradeAfterAmount(void) {
  return GetField("GetTradeAfterAmount", "TradeAfterAmount");
}
const char* GetCardMerchantNo(void) { return GetField("GetCardMerchantNo", "CardMerchantNo"); }
const char* GetBuyCompanyName(void) { return GetField("GetBuyCompanyName", "BuyCompanyName"); }
const char* GetBuyTypeName(void) { return GetField("GetBuyTypeName", "BuyTypeName"); }
const char* GetOneCardType(void) { return GetField("GetOneCardType", "OneCardType"); }
const char* GetAcmPoint(void) { return GetField("GetAcmPoint", "AcmPoint"); }
const char* GetAcmUsablePoint(void) { return GetField("GetAcmUsablePoint", "AcmUsablePoint"); }
const char* GetAcmCumulationPoint(void) {
  return GetField("GetAcmCumulationPoint", "AcmCumulationPoint");
}
const char* GetOneCardTypeName(void) { return GetField("GetOneCardTypeName", "OneCardTypeName"); }
const char* GetNocvmYN(void) { return GetField("GetNocvmYN", "NocvmYN"); }
const char* GetSourcePaymentMethodCode(void) {
  return GetField("GetSourcePaymentMethodCode", "SourcePaymentMethodCode");
}
const char* GetTradeRequestNo(void) { return GetField("GetTradeRequestNo", "TradeRequestNo"); }
const char* GetCancelDatetime(void) { return GetField("GetCancelDatetime", "CancelDatetime"); }
const char* GetSignImgFilePath(void) { return GetField("GetSignImgFilePath", "SignImgFilePath"); }
const char* GetTotalTaxfreeAmount(void) {
  return GetField("GetTotalTaxfreeAmount", "TotalTaxfreeAmount");
}
const char* GetTotalTaxableAmount(void) {
  return GetField("GetTotalTaxableAmount", "TotalTaxableAmount");
}
const char* GetTotalVatAmount(void) { return GetField("GetTotalVatAmount", "TotalVatAmount"); }
const char* GetTotalServiceAmount(void) {
  return GetField("GetTotalServiceAmount", "TotalServiceAmount");
}
const char* GetDeviceAuthType(void) { return GetField("GetDeviceAuthType", "DeviceAuthType"); }
// The export name ends in "Resultcode" but the key is "SourceResultCode". Map lookups are
// case-sensitive, so the key spelling decides the result.
const char* GetSourceResultcode(void) {
  return GetField("GetSourceResultcode", "SourceResultCode");
}
// As with every GetField export, an absent key returns "", never null.
const char* GetSourceMessage(void) { return GetField("GetSourceMessage", "SourceMessage"); }

}  // extern "C"
