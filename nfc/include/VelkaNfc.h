/* VelkaNfc: the payment bridge's C interface for point-of-sale programs.

   A host program fills a request with the Set exports (or SetVelkaData), starts a run, and reads
   the outcome with the Get exports (or the generic key exports). During an asynchronous run the
   library sends each payment event to the host's window as WM_COPYDATA: dwData is the event base
   (the request's ASyncEndEventID, else 35000) plus the event number, lpData the event's text with
   a NUL, cbData its length + 1. Texts are CP949. Call every export from one thread. */
#ifndef VELKANFC_H_
#define VELKANFC_H_

#include <stdint.h>

#ifdef VELKANFC_BUILDING
#define VELKANFC_API __attribute__((visibility("default")))
#else
#define VELKANFC_API
#endif

/* A window handle of the message layer (64 bits, unique across processes). */
typedef uint64_t VELKA_HWND;

#ifdef __cplusplus
extern "C" {
#endif

/* Request: setters. A null text is an empty text. */
VELKANFC_API void SetTotalAmount(const char* value);
VELKANFC_API void SetTotalTaxfreeAmount(const char* value);
VELKANFC_API void SetTotalTaxableAmount(const char* value);
VELKANFC_API void SetTotalVatAmount(const char* value);
VELKANFC_API void SetTotalServiceAmount(const char* value);
VELKANFC_API void SetRegistrationNumber(const char* value);
VELKANFC_API void SetVanCode(const char* value);
VELKANFC_API void SetVanPosId(const char* value);
VELKANFC_API void SetProductName(const char* value);
VELKANFC_API void SetMethodType(const char* value);
VELKANFC_API void SetPaymentMethodCode(const char* value);
VELKANFC_API void SetApprovalNo(const char* value);
VELKANFC_API void SetApprovalDatetime(const char* value);
VELKANFC_API void SetApprovalAmount(const char* value);
VELKANFC_API void SetInstallmentPeriod(const char* value);
VELKANFC_API void SetServiceType(const char* value);
VELKANFC_API void SetPointAmt(const char* value);
VELKANFC_API void SetCouponAmt(const char* value);
VELKANFC_API void SetApprovalCompanyCode(const char* value);
VELKANFC_API void SetApprovalCompanyName(const char* value);
VELKANFC_API void SetWindowTopMost(void);
VELKANFC_API void SetWindowTopMostYN(const char* value);
VELKANFC_API void SetKtcCertNo(const char* value);
VELKANFC_API void SetAutoPosRegisterYN(const char* value);
VELKANFC_API void SetSignpadYN(const char* value);
VELKANFC_API void SetBarcodeScannerType(const char* value);
VELKANFC_API void SetTouchMode(const char* value);
VELKANFC_API void SetAyncEndEventID(const char* value);
VELKANFC_API void SetASyncEndEventID(const char* value);
VELKANFC_API void SetSendNetworkCancelYN(const char* value);
VELKANFC_API void SetErrEndPopYN(const char* value);
VELKANFC_API void SetSignPadOption(const char* port, const char* baudRate, const char* parity,
                                   const char* dataBit, const char* stopBit);
VELKANFC_API void SetSerialBarcodeOption(const char* port, const char* baudRate, const char* parity,
                                         const char* dataBit, const char* stopBit);
VELKANFC_API void SetPosAddress(const char* value); /* accepted and ignored */
VELKANFC_API void SetProcess(const char* value);    /* accepted and ignored */
VELKANFC_API void SetTradeNo(const char* value);    /* accepted and ignored */
VELKANFC_API void SetComPort(int32_t unused);       /* accepted and ignored */

/* Result: getters. The text is owned by the library and stays valid until the next run,
   NfcInit or answer of the agent; copy what you keep. */
VELKANFC_API const char* GetResCd(void);
VELKANFC_API const char* GetResMsg(void);
VELKANFC_API const char* GetPincode(void);
VELKANFC_API const char* GetPayonCardOtc(void);
VELKANFC_API const char* GetTradeMethod(void);
VELKANFC_API const char* GetServiceType(void);
VELKANFC_API const char* GetCouponAmt(void);
VELKANFC_API const char* GetPointAmt(void);
VELKANFC_API const char* GetCouponName(void);
VELKANFC_API const char* GetPointName(void);
VELKANFC_API const char* GetQuota(void);
VELKANFC_API const char* GetTradeNo(void);
VELKANFC_API const char* GetTradeDatetime(void);
VELKANFC_API const char* GetPaymentMethodCode(void);
VELKANFC_API const char* GetPaymentMethodName(void);
VELKANFC_API const char* GetApprovalNo(void);
VELKANFC_API const char* GetApprovalDatetime(void);
VELKANFC_API const char* GetApprovalAmount(void);
VELKANFC_API const char* GetApprovalCompanyCode(void);
VELKANFC_API const char* GetApprovalCompanyName(void);
VELKANFC_API const char* GetMerchantKey(void);
VELKANFC_API const char* GetMerchantName(void);
VELKANFC_API const char* GetProductCode(void);
VELKANFC_API const char* GetProductName(void);
VELKANFC_API const char* GetCardNo(void);
VELKANFC_API const char* GetTradeBeforeAmount(void);
VELKANFC_API const char* GetTradeAfterAmount(void);
VELKANFC_API const char* GetTradeBeforeAmoumt(void);
VELKANFC_API const char* GetTradeAfterAmoumt(void);
VELKANFC_API const char* GetCardMerchantNo(void);
VELKANFC_API const char* GetBuyCompanyName(void);
VELKANFC_API const char* GetBuyTypeName(void);
VELKANFC_API const char* GetOneCardType(void);
VELKANFC_API const char* GetAcmPoint(void);
VELKANFC_API const char* GetAcmUsablePoint(void);
VELKANFC_API const char* GetAcmCumulationPoint(void);
VELKANFC_API const char* GetOneCardTypeName(void);
VELKANFC_API const char* GetNocvmYN(void);
VELKANFC_API const char* GetSourcePaymentMethodCode(void);
VELKANFC_API const char* GetTradeRequestNo(void);
VELKANFC_API const char* GetCancelDatetime(void);
VELKANFC_API const char* GetSignImgFilePath(void);
VELKANFC_API const char* GetTotalTaxfreeAmount(void);
VELKANFC_API const char* GetTotalTaxableAmount(void);
VELKANFC_API const char* GetTotalVatAmount(void);
VELKANFC_API const char* GetTotalServiceAmount(void);
VELKANFC_API const char* GetDeviceAuthType(void);
VELKANFC_API const char* GetSourceResultcode(void);
VELKANFC_API const char* GetSourceMessage(void);

/* Generic keys, lists and copies. The Copy forms write exactly the value's bytes (no NUL) into
   the caller's buffer, which must be large enough, and return their number. */
VELKANFC_API void SetVelkaData(const char* key, const char* value);
VELKANFC_API const char* GetVelkaData(const char* key);
VELKANFC_API const char* GetVelkaDataEx(const char* mode, const char* key);
VELKANFC_API const char* GetVelkaListCount(const char* listName);
VELKANFC_API const char* GetVelkaListCountSecond(const char* listName, const char* key, int index);
VELKANFC_API const char* GetVelkaListData(int nIndex, const char* listName, const char* key);
VELKANFC_API const char* GetVelkaListDataSecond(int nIndex, const char* listName, const char* key,
                                                int nSeq);
VELKANFC_API int CopyVelkaData(const char* key, char* buffer);
VELKANFC_API int CopyVelkaDataEx(const char* mode, const char* key, char* buffer);
VELKANFC_API int CopyVelkaListCount(const char* listName, char* buffer);
VELKANFC_API int CopyVelkaListData(int nIndex, const char* listName, const char* key, char* buffer);

/* Runs and messages to the agent during a run. */
VELKANFC_API void NfcInit(void);
VELKANFC_API void NfcRun(void);
VELKANFC_API void NfcASyncRun(VELKA_HWND posWindow);
VELKANFC_API void NfcAyncRun(VELKA_HWND posWindow);
VELKANFC_API void NfcDailyRun(void);
VELKANFC_API void DongleUpdateRun(void);
VELKANFC_API void ExcuteVelka(void);
VELKANFC_API void ForegroundVelka(void);
VELKANFC_API void GetFocusPos(VELKA_HWND window);
VELKANFC_API void NfcSendSignData(const char* result, const char* signLen, const char* signData,
                                  const char* signPath, const char* signEtc);
VELKANFC_API void NfcSendPinData(const char* result, const char* pinLen, const char* pinData,
                                 const char* pinEtc);
VELKANFC_API void NfcSendBarcode(const char* barcode);
VELKANFC_API int NfcSendNetworkCancel(void);
VELKANFC_API int NfcSendASyncEnd(void);
VELKANFC_API int NfcSendAyncEnd(void);
VELKANFC_API int NfcRegisterQueryRun(void);

#ifdef __cplusplus
}
#endif

#endif /* VELKANFC_H_ */
