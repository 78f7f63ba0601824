// The Set exports: each writes one request key (a few write none and only log), then logs the
// call. Setters never check a value; the agent does.
#include <string>

#include "common/log/simple_log.h"
#include "nfc/exports/export_util.h"
#include "nfc/exports/field_stores.h"
#include "nfc/include/VelkaNfc.h"

namespace nfc {
namespace {

// Takes the text by value and removes every comma, not only thousands separators: "1,2,3" becomes
// "123". Spaces, decimal points and other characters stay.
std::string WithoutCommas(std::string s) {
  std::erase(s, ',');
  return s;
}

// Stores `value` under `key` and logs "DLLCALL - <name>(<stored value>)".
void SetField(const char* name, const char* key, const char* value) {
  // A null value becomes "", so the key is stored with an empty value rather than left absent.
  std::string v = Text(value);
  // SetData also updates the mirrored field of CRecvData when the key is ErrEndPopYN, TradeMethod,
  // WindowTopMostYN or ASyncEndEventID.
  RecvData().SetData(key, v);
  g_Log.WriteLog(LOG_INFO, "DLLCALL - %s(%s)", name, v.c_str());
}

// The Total amounts are stored without thousands separators ("12,000" -> "12000").
void SetAmount(const char* name, const char* key, const char* value) {
  std::string v = WithoutCommas(Text(value));
  RecvData().SetData(key, v);
  g_Log.WriteLog(LOG_INFO, "DLLCALL - %s(%s)", name, v.c_str());
}

// keys and values are parallel arrays of exactly five. Each pair is stored in order, then all five
// values go into one log line.
void SetFive(const char* name, const char* const keys[5], const char* const values[5]) {
  std::string v[5];
  for (int i = 0; i < 5; ++i) {
    v[i] = Text(values[i]);
    RecvData().SetData(keys[i], v[i]);
  }
  g_Log.WriteLog(LOG_INFO, "DLLCALL - %s(%s, %s, %s, %s, %s)", name, v[0].c_str(), v[1].c_str(),
                 v[2].c_str(), v[3].c_str(), v[4].c_str());
}

// Logs the call and nothing more: the request store is not touched.
void Unused(const char* name, const char* value) {
  g_Log.WriteLog(LOG_INFO, "DLLCALL - %s(%s) - 사용안함!!", name, Text(value).c_str());
}

}  // namespace
}  // namespace nfc

using nfc::SetAmount;
using nfc::SetField;

extern "C" {

// Goes through SetAmount, so "12,000" is stored as "12000".
void SetTotalAmount(const char* v) { SetAmount("SetTotalAmount", "TotalAmount", v); }
void SetTotalTaxfreeAmount(const char* v) {
  SetAmount("SetTotalTaxfreeAmount", "TotalTaxfreeAmount", v);
}
void SetTotalTaxableAmount(const char* v) {
  SetAmount("SetTotalTaxableAmount", "TotalTaxableAmount", v);
}
void SetTotalVatAmount(const char* v) { SetAmount("SetTotalVatAmount", "TotalVatAmount", v); }
void SetTotalServiceAmount(const char* v) {
  SetAmount("SetTotalServiceAmount", "TotalServiceAmount", v);
}
void SetRegistrationNumber(const char* v) {
  SetField("SetRegistrationNumber", "RegistrationNumber", v);
}
void SetVanCode(const char* v) { SetField("SetVanCode", "VanCode", v); }
void SetVanPosId(const char* v) { SetField("SetVanPosId", "VanPosId", v); }
void SetProductName(const char* v) { SetField("SetProductName", "ProductName", v); }
// Stores under TradeMethod, which SetData also mirrors into RecvData().TradeMethod.
void SetMethodType(const char* v) { SetField("SetMethodType", "TradeMethod", v); }
void SetPaymentMethodCode(const char* v) {
  SetField("SetPaymentMethodCode", "PaymentMethodCode", v);
}
// SetField logs this value in full.
void SetApprovalNo(const char* v) { SetField("SetApprovalNo", "ApprovalNo", v); }
void SetApprovalDatetime(const char* v) { SetField("SetApprovalDatetime", "ApprovalDatetime", v); }
void SetApprovalAmount(const char* v) { SetField("SetApprovalAmount", "ApprovalAmount", v); }
void SetInstallmentPeriod(const char* v) {
  SetField("SetInstallmentPeriod", "InstallmentPeriod", v);
}
void SetServiceType(const char* v) { SetField("SetServiceType", "ServiceType", v); }
// The value is stored as given, commas included. Only the Total setters strip them.
void SetPointAmt(const char* v) { SetField("SetPointAmt", "PointAmt", v); }
void SetCouponAmt(const char* v) { SetField("SetCouponAmt", "CouponAmt", v); }
void SetApprovalCompanyCode(const char* v) {
  SetField("SetApprovalCompanyCode", "ApprovalCompanyCode", v);
}
void SetApprovalCompanyName(const char* v) {
  SetField("SetApprovalCompanyName", "ApprovalCompanyName", v);
}
// Stores "Y" directly. Apart from the log line, this matches SetWindowTopMostYN("Y").
void SetWindowTopMost(void) {
  nfc::RecvData().SetData("WindowTopMostYN", "Y");
  g_Log.WriteLog(LOG_INFO, "DLLCALL - SetWindowTopMost()");
}
// No value is checked: "N", "" or any other text is stored as is.
void SetWindowTopMostYN(const char* v) { SetField("SetWindowTopMostYN", "WindowTopMostYN", v); }
void SetKtcCertNo(const char* v) { SetField("SetKtcCertNo", "KtcCertNo", v); }
void SetAutoPosRegisterYN(const char* v) {
  SetField("SetAutoPosRegisterYN", "AutoPosRegisterYN", v);
}
void SetSignpadYN(const char* v) { SetField("SetSignpadYN", "SignpadYN", v); }
void SetBarcodeScannerType(const char* v) {
  SetField("SetBarcodeScannerType", "BarcodeScannerType", v);
}
void SetTouchMode(const char* v) { SetField("SetTouchMode", "TouchMode", v); }
// Writes the same key as SetASyncEndEventID. The two differ only in the log line.
void SetAyncEndEventID(const char* v) {
  std::string s = nfc::Text(v);
  nfc::RecvData().SetData("ASyncEndEventID", s);
  g_Log.WriteLog(LOG_INFO,
                 "DLLCALL - SetAyncEndEventID(%s) - 함수명 오타 (SetASyncEndEventID 으로 변경)",
                 s.c_str());
}
// The stored text is also mirrored into RecvData().ASyncEndEventID.
void SetASyncEndEventID(const char* v) { SetField("SetASyncEndEventID", "ASyncEndEventID", v); }
void SetSendNetworkCancelYN(const char* v) {
  SetField("SetSendNetworkCancelYN", "SendNetworkCancelYN", v);
}
// Replaces the "Y" that Init sets, with any text and no check.
void SetErrEndPopYN(const char* v) { SetField("SetErrEndPopYN", "ErrEndPopYN", v); }

void SetSignPadOption(const char* port, const char* baudRate, const char* parity,
                      const char* dataBit, const char* stopBit) {
  // Static key table whose order must match the argument order in values below; swapping two
  // entries would store values under the wrong keys.
  static const char* const keys[5] = {"SignPadComPort", "SignPadBaudRate", "SignPadParity",
                                      "SignPadDataBit", "SignPadStopBit"};
  // Built on each call, because the values change with every call while the keys do not.
  const char* const values[5] = {port, baudRate, parity, dataBit, stopBit};
  nfc::SetFive("SetSignPadOption", keys, values);
}

void SetSerialBarcodeOption(const char* port, const char* baudRate, const char* parity,
                            const char* dataBit, const char* stopBit) {
  // Same layout as the sign pad table, so the five arguments map to their keys by position.
  static const char* const keys[5] = {"BarcodeComPort", "BarcodeBaudRate", "BarcodeParity",
                                      "BarcodeDataBit", "BarcodeStopBit"};
  const char* const values[5] = {port, baudRate, parity, dataBit, stopBit};
  nfc::SetFive("SetSerialBarcodeOption", keys, values);
}

// These three exports only log. The value is never stored.
void SetPosAddress(const char* v) { nfc::Unused("SetPosAddress", v); }
void SetProcess(const char* v) { nfc::Unused("SetProcess", v); }
void SetTradeNo(const char* v) { nfc::Unused("SetTradeNo", v); }
// The int argument is unnamed and never logged. The line always shows a fixed text.
void SetComPort(int32_t) { g_Log.WriteLog(LOG_INFO, "DLLCALL - SetComPort(%s)", "- 사용안함"); }

}  // extern "C"
