// The Set, Get and generic key exports over the two stores, with their log lines.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "common/log/simple_log.h"
#include "common/settings/nfc_config.h"
#include "nfc/alarm/get_call_wait.h"
#include "nfc/exports/field_stores.h"
#include "nfc/include/VelkaNfc.h"
#include "platform/module_path.h"
#include "tests/support/cp949.h"
#include "tests/support/temp_dir.h"

using velka_test::ReadFile;
using velka_test::TempDir;
using velka_test::WriteFile;

namespace {

// Each test gets a fresh temporary folder holding an env file, the process-wide config loaded from
// it, a log named after the mode, and a call to NfcInit, which empties the request store.
class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override { UseEnvMode("R"); }
  void TearDown() override { g_Log.Stop(); }

  // The log is stopped before the config is reloaded and started again afterwards under a prefix
  // that carries the mode, so a switch in the middle of a test is logged under the new mode;
  // NfcInit then resets the stores.
  void UseEnvMode(const char* mode) {
    g_Log.Stop();
    WriteFile(dir_ / "VELKA_ENV.ini", std::string("[COMMON]\r\nENV_MODE=") + mode + "\r\n");
    nfc::TheConfig().set_base_folder(dir_.path());
    nfc::TheConfig().LoadSettings(false);
    platform::MakeDirectory(dir_ / "log");
    g_Log.StartLog((dir_ / "log").c_str(), std::string("T_").append(mode).c_str());
    NfcInit();
  }
  std::string LogText() { return ReadFile(g_Log.CurrentFilePath()); }
  bool Logged(const std::string& line) {
    // Expectations are written in UTF-8 and passed through K, because the log holds CP949 text.
    return LogText().find(velka_test::K(line)) != std::string::npos;
  }
  // The setters write into the receive store's request map, so the tests read their results there.
  const nfc::FieldMap& Request() { return nfc::RecvData().request_map(); }

  TempDir dir_;
};

TEST_F(ExportsTest, SettersStoreTheirKeys) {
  struct Case {
    void (*fn)(const char*);
    const char* key;
    const char* in;
    const char* stored;
  } cases[] = {
      {SetTotalAmount, "TotalAmount", "12,000", "12000"},
      {SetTotalTaxfreeAmount, "TotalTaxfreeAmount", "1,000,000", "1000000"},
      {SetTotalTaxableAmount, "TotalTaxableAmount", "10,909", "10909"},
      {SetTotalVatAmount, "TotalVatAmount", "1,091", "1091"},
      {SetTotalServiceAmount, "TotalServiceAmount", ",", ""},
      {SetApprovalAmount, "ApprovalAmount", "12,000", "12,000"},  // no comma removal
      {SetMethodType, "TradeMethod", "PAY", "PAY"},
      {SetVanCode, "VanCode", nullptr, ""},  // null is empty
      {SetInstallmentPeriod, "InstallmentPeriod", "03", "03"},
      {SetSignpadYN, "SignpadYN", "Y", "Y"},
      {SetASyncEndEventID, "ASyncEndEventID", "7000", "7000"},
  };
  for (const Case& c : cases) {
    c.fn(c.in);
    ASSERT_EQ(Request().count(c.key), 1u) << c.key;
    EXPECT_EQ(Request().at(c.key), c.stored) << c.key;
  }
  // The log line shows the value after the commas are removed.
  EXPECT_TRUE(Logged("[INFO ] DLLCALL - SetTotalAmount(12000)\r\n"));
  EXPECT_TRUE(Logged("[INFO ] DLLCALL - SetVanCode()\r\n"));
  // TradeMethod and ASyncEndEventID are also copied into named members of the store.
  EXPECT_EQ(nfc::RecvData().TradeMethod, "PAY") << "mirrored";
  EXPECT_EQ(nfc::RecvData().ASyncEndEventID, "7000");

  // Setting a key again replaces its entry rather than adding a second one.
  SetTotalAmount("5,000");
  EXPECT_EQ(Request().at("TotalAmount"), "5000") << "the last value wins, one entry";
}

TEST_F(ExportsTest, GroupedUnusedAndMirroredSetters) {
  // Grouped setters store one key per argument. A null port is stored and logged as empty, which
  // leaves the separator ", " with nothing before it.
  SetSignPadOption("COM3", "9600", "N", "8", "1");
  SetSerialBarcodeOption(nullptr, "115200", "E", "7", "2");
  EXPECT_EQ(Request().at("SignPadComPort"), "COM3");
  EXPECT_EQ(Request().at("SignPadStopBit"), "1");
  EXPECT_EQ(Request().at("BarcodeComPort"), "");
  EXPECT_EQ(Request().at("BarcodeParity"), "E");
  EXPECT_TRUE(Logged("DLLCALL - SetSignPadOption(COM3, 9600, N, 8, 1)\r\n"));
  EXPECT_TRUE(Logged("DLLCALL - SetSerialBarcodeOption(, 115200, E, 7, 2)\r\n"));

  // The unused setters only log; the whole map is compared to show that none of them changed it.
  const nfc::FieldMap before = Request();
  SetPosAddress("10.0.0.1");
  SetProcess("x");
  SetTradeNo("1");
  SetComPort(3);
  EXPECT_EQ(Request(), before);
  EXPECT_TRUE(Logged("DLLCALL - SetPosAddress(10.0.0.1) - 사용안함!!"));
  EXPECT_TRUE(Logged("DLLCALL - SetComPort(- 사용안함)"));

  // SetWindowTopMost and SetWindowTopMostYN("Y"), each run after a fresh NfcInit, leave identical
  // requests.
  NfcInit();
  SetWindowTopMost();
  const nfc::FieldMap a = Request();
  NfcInit();
  SetWindowTopMostYN("Y");
  EXPECT_EQ(Request(), a);

  // ErrEndPopYN is kept as a member rather than a map entry, and NfcInit resets it to "Y".
  SetErrEndPopYN("N");
  EXPECT_EQ(nfc::RecvData().ErrEndPopYN, "N");
  NfcInit();
  EXPECT_EQ(nfc::RecvData().ErrEndPopYN, "Y");
  EXPECT_TRUE(Request().empty());
}

TEST_F(ExportsTest, GettersReadTheResponseAndClearThePickupWatch) {
  // Before any response, ResCd reads empty while the coupon and point amounts read "0".
  EXPECT_STREQ(GetResCd(), "");
  EXPECT_STREQ(GetCouponAmt(), "0");
  EXPECT_STREQ(GetPointAmt(), "0");

  // Keys that differ only in case are kept apart; GetSourceResultcode reads the one spelled with a
  // capital C.
  nfc::SendData().Replace({{"ResCd", "0"},
                           {"TradeMethod", "PAY"},
                           {"InstallmentPeriod", "00"},
                           {"SourceResultCode", "big C"},
                           {"SourceResultcode", "small c"},
                           {"Pincode", "1234"},
                           {"CouponAmt", ""},
                           {"PointAmt", "300"},
                           {"TradeBeforeAmount", "9"}});
  struct Case {
    const char* (*fn)();
    const char* want;
  } cases[] = {{GetResCd, "0"},
               {GetTradeMethod, "PAY"},
               {GetQuota, "00"},
               {GetSourceResultcode, "big C"},
               {GetPincode, ""},
               {GetPayonCardOtc, ""},
               {GetCouponAmt, "0"},
               {GetPointAmt, "300"},
               {GetTradeBeforeAmoumt, "9"},
               {GetCardNo, ""}};
  for (const Case& c : cases) {
    // The flag is raised before each getter, so every getter is checked on its own for clearing
    // it.
    nfc::g_bGetCallWait = true;
    EXPECT_STREQ(c.fn(), c.want);
    EXPECT_FALSE(nfc::g_bGetCallWait) << "every getter counts as picking up the result";
  }
  EXPECT_TRUE(Logged("DLLCALL - GetTradeBeforeAmoumt(9) - 함수오타!!"));
  EXPECT_TRUE(Logged("DLLCALL - GetPincode(). 값 사용 안함으로 변경"));

  // The library's own failure shows through the fall-back fields.
  nfc::SendData().Replace({});
  // SetResult fills the result fields of an empty store, and the library's code and message then
  // read back through the ordinary getters.
  nfc::SendData().SetResult("C0004", velka_test::K("VELKA 프로그램 실행이 실패하였습니다."));
  EXPECT_STREQ(GetResCd(), "C0004");
  EXPECT_EQ(GetVelkaData("ResMsg"), velka_test::K("VELKA 프로그램 실행이 실패하였습니다."));
}

TEST_F(ExportsTest, ApprovalNumbersAreMaskedOutsideTheTestEnvironment) {
  nfc::SendData().Replace({{"ApprovalNo", "12345678"}, {"approvalNo", "1234567890"}});
  // Masking keeps the first two characters and stars the next four: 12345678 is logged as
  // 12****78, and 1234567890 as 12****7890.
  EXPECT_STREQ(GetApprovalNo(), "12345678") << "the value itself is never masked";
  EXPECT_TRUE(Logged("DLLCALL - GetApprovalNo(12****78)"));
  EXPECT_STREQ(GetVelkaData("approvalNo"), "1234567890");
  EXPECT_TRUE(Logged("DLLCALL - GetVelkaData(sKey[approvalNo] strData[12****7890])"));
  EXPECT_STREQ(GetVelkaData("ApprovalNo"), "12345678");
  EXPECT_TRUE(Logged("DLLCALL - GetVelkaData(sKey[ApprovalNo] strData[12345678])"));
  EXPECT_FALSE(Logged("GetApprovalNo(12345678)"));

  // A seven-character number is returned but not logged at all.
  nfc::SendData().Replace({{"ApprovalNo", "1234567"}});
  EXPECT_STREQ(GetApprovalNo(), "1234567");
  EXPECT_FALSE(Logged("GetApprovalNo(1234567)")) << "too short to mask: not logged";

  // In mode "T" the full number is logged.
  UseEnvMode("T");
  nfc::SendData().Replace({{"ApprovalNo", "12345678"}});
  GetApprovalNo();
  EXPECT_TRUE(Logged("DLLCALL - GetApprovalNo(12345678)"));
}

TEST_F(ExportsTest, ListKeysAndCopies) {
  // Keys are built as list name, key and index: GetVelkaListData(1, "L", "K") reads "LK1". Nested
  // keys are built as list name, index, key and sequence: L0K and L0K2.
  nfc::SendData().Replace({{"L", "2"},
                           {"LK0", "first"},
                           {"LK1", "second"},
                           {"L0K", "3"},
                           {"L0K2", "nested"},
                           {"Twelve", "123456789012"}});
  EXPECT_STREQ(GetVelkaListCount("L"), "2");
  EXPECT_STREQ(GetVelkaListCount("Missing"), "0");
  // A missing list returns "0", while its log line shows an empty count.
  EXPECT_TRUE(Logged("DLLCALL - GetListCount(ListName[Missing] Cnt[])"));
  EXPECT_STREQ(GetVelkaListData(1, "L", "K"), "second");
  EXPECT_STREQ(GetVelkaListCountSecond("L", "K", 0), "3");
  EXPECT_STREQ(GetVelkaListCountSecond("L", "K", 1), "0");
  EXPECT_STREQ(GetVelkaListDataSecond(0, "L", "K", 2), "nested");
  EXPECT_TRUE(
      Logged("DLLCALL - GetListData(nIndex[0] sListName[L] sKey[K] strData[nested]  nSeq[2])"));
  // A negative index reads empty.
  EXPECT_STREQ(GetVelkaListData(-1, "L", "K"), "");
  EXPECT_TRUE(Logged("DLLCALL - GetListData(nIndex[-1] sListName[L] sKey[K] strData[])"));

  char buf[32];
  // The '#' fill shows that the copy writes exactly the value's bytes and returns their count,
  // with no terminator after them.
  memset(buf, '#', sizeof buf);
  EXPECT_EQ(CopyVelkaData("Twelve", buf), 12);
  EXPECT_EQ(std::string(buf, 13), "123456789012#") << "exactly the bytes, no NUL";
  memset(buf, '#', sizeof buf);
  // A missing list copies its "0" as one byte; CopyVelkaListData copies "first", five bytes.
  EXPECT_EQ(CopyVelkaListCount("Missing", buf), 1);
  EXPECT_EQ(std::string(buf, 2), "0#");
  EXPECT_EQ(CopyVelkaListData(0, "L", "K", buf), 5);
  EXPECT_EQ(CopyVelkaData("Absent", buf), 0);
  EXPECT_EQ(CopyVelkaData("Twelve", nullptr), 0) << "a null buffer is refused, not written";
}

TEST_F(ExportsTest, RunsSnapshotTheRequestAndNeverPretendToSucceed) {
  SetTotalAmount("12,000");
  SetErrEndPopYN("N");
  // The "SET" snapshot is taken only by NfcRun, so before a run it reads empty.
  EXPECT_STREQ(GetVelkaDataEx("SET", "TotalAmount"), "") << "no run yet: no snapshot";
  NfcRun();
  EXPECT_STREQ(GetVelkaDataEx("SET", "TotalAmount"), "12000");
  EXPECT_STREQ(GetVelkaDataEx("RECV", "TotalAmount"), "") << "other modes read the response";
  // The run ends with C0004 and its message, logged as a warning between the start and end lines,
  // instead of reporting success.
  EXPECT_STREQ(GetResCd(), "C0004");
  EXPECT_EQ(GetResMsg(), velka_test::K("VELKA 프로그램 실행이 실패하였습니다."))
      << "CP949 to the host";
  EXPECT_TRUE(Logged("[INFO ] DLLCALL(S) - NfcRun()"));
  EXPECT_TRUE(Logged("[WARN ] [VelkaErrMsg][NON][C0004]VELKA 프로그램 실행이 실패하였습니다."));
  EXPECT_TRUE(Logged("[INFO ] DLLCALL(E) - NfcRun()"));
  EXPECT_EQ(nfc::RecvData().request_map().at("TotalAmount"), "12000") << "request kept";

  // Network cancel and register query return 0, while the asynchronous end returns a negative
  // value.
  EXPECT_EQ(NfcSendNetworkCancel(), 0);
  EXPECT_EQ(NfcRegisterQueryRun(), 0);
  EXPECT_LT(NfcSendASyncEnd(), 0);
}

TEST_F(ExportsTest, PinDataNeverReachesTheLog) {
  // The PIN is logged as four stars, and its digits must not appear anywhere in the log.
  NfcSendPinData("0", "4", "9876", "etc");
  EXPECT_TRUE(Logged("DLLCALL - NfcSendPinData(0,4,****,etc)"));
  EXPECT_FALSE(Logged("9876"));
}

}  // namespace
