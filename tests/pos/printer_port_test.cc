// The receipt printer's port and the receipt step of the console, against a pseudo-terminal
// printer: bytes arrive exactly as written on a line the port set up itself, a port that does not
// open or names no device prints nothing, and a printer that stops taking bytes costs one write's
// bound, never more, and is logged and told. Every receipt is kept (a file of the approval folder)
// and the reprint sends those bytes again exactly; the shop's registered name stands in for a
// MerchantName the agent did not send.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <thread>
#include <vector>

#include "common/log/simple_log.h"
#include "common/settings/pos_config.h"
#include "platform/serial_port.h"
#include "pos/console/receipt.h"
#include "pos/printer/comm_ctrl.h"
#include "pos/printer/receipt_builder.h"
#include "pos/printer/receipt_store.h"
#include "sim/printer/pty_printer.h"
#include "tests/support/cp949.h"
#include "tests/support/temp_dir.h"

using velka_test::K;

namespace {

// The kernel's mark of an arbitrary rate in c_cflag (BOTHER of termios2, which <termios.h> does
// not name).
constexpr tcflag_t kArbitraryRate = 0010000;

// Far above one write's bound, far below a hang.
constexpr auto kNoHang = std::chrono::seconds(10);

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(CommCtrl, SetsUpARawLineAndWritesExactly) {
  sim::PtyPrinter printer;
  std::string error;
  ASSERT_TRUE(printer.Open(&error)) << error;
  {
    // The line starts cooked, as a freshly plugged-in port may: newline translation on.
    platform::UniqueFd fd(::open(printer.slave_path().c_str(), O_RDWR | O_NOCTTY));
    termios t{};
    ASSERT_EQ(::tcgetattr(fd.get(), &t), 0);
    t.c_oflag |= OPOST | ONLCR;
    ::cfsetspeed(&t, B1200);
    ASSERT_EQ(::tcsetattr(fd.get(), TCSANOW, &t), 0);
  }
  pos::CommCtrl port(printer.slave_path(), "9600");
  ASSERT_TRUE(port.Open(&error)) << error;
  const std::string bytes = std::string("\x1b@line\n\r\n\x00\xff", 12) + K("한글");
  ASSERT_TRUE(port.Write(bytes));
  ASSERT_TRUE(printer.WaitForSize(bytes.size(), 10000));
  EXPECT_EQ(printer.Bytes(), bytes) << "no byte translated, none lost";
  EXPECT_TRUE(port.Close()) << "nothing left behind";
  EXPECT_FALSE(port.Write("x")) << "a closed port writes nothing";
  {
    platform::UniqueFd fd(::open(printer.slave_path().c_str(), O_RDWR | O_NOCTTY));
    termios t{};
    ASSERT_EQ(::tcgetattr(fd.get(), &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
  }
}

TEST(CommCtrl, SpeedNamesOutsideTheStandardSetAndUnknownOnes) {
  sim::PtyPrinter printer;
  std::string error;
  ASSERT_TRUE(printer.Open(&error)) << error;
  velka_test::TempDir dir;
  std::filesystem::create_directories(dir / "Log");
  g_Log.StartLog((dir / "Log").c_str(), "VelkaPOS_20");
  const struct {
    const char* name;
    const char* logged;  // empty: a standard rate, set without a word
    tcflag_t rate_bits;  // what termios then reports (B1200: left as it was)
  } cases[] = {
      {"PCI_9600", "speed [PCI_9600] set as 1075 bit/s", kArbitraryRate},
      {"14400", "speed [14400] set as 14400 bit/s", kArbitraryRate},
      {"28800", "", B38400},
      {"9601", "speed [9601] unknown: the port keeps its speed", B1200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      platform::UniqueFd fd(::open(printer.slave_path().c_str(), O_RDWR | O_NOCTTY));
      termios t{};
      ASSERT_EQ(::tcgetattr(fd.get(), &t), 0);
      ::cfsetspeed(&t, B1200);
      ASSERT_EQ(::tcsetattr(fd.get(), TCSANOW, &t), 0);
    }
    pos::CommCtrl port(printer.slave_path(), c.name);
    ASSERT_TRUE(port.Open(&error)) << error;
    EXPECT_TRUE(port.Write("ok"));
    // The line keeps its settings after the port is closed (the printer holds it open); another
    // open while the port is ours would be refused.
    port.Close();
    platform::UniqueFd fd(::open(printer.slave_path().c_str(), O_RDWR | O_NOCTTY));
    termios t{};
    ASSERT_EQ(::tcgetattr(fd.get(), &t), 0);
    EXPECT_EQ(t.c_cflag & CBAUD, c.rate_bits);
    const std::string log = velka_test::ReadFile(g_Log.CurrentFilePath());
    if (*c.logged != '\0') {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
  }
  g_Log.Stop();
}

// The line settings the printer's port asks of the platform's serial port, each as termios then
// reports it; "unchanged" keeps what the line had. (A pseudo-terminal always keeps eight data
// bits without parity, so only the stop bits can be seen to change.)
TEST(SerialPort, SetsParityDataAndStopBitsAsAsked) {
  sim::PtyPrinter printer;
  std::string error;
  ASSERT_TRUE(printer.Open(&error)) << error;
  using Line = platform::SerialLine;
  const struct {
    const char* name;
    Line line;
    tcflag_t want;  // PARENB | PARODD | CSIZE | CSTOPB after the line starts as 8N1
  } cases[] = {
      {"8N1", {Line::Parity::kNone, 8, Line::StopBits::kOne, 9600}, CS8},
      {"8N2", {Line::Parity::kNone, 8, Line::StopBits::kTwo, 9600}, CS8 | CSTOPB},
      {"one and a half", {Line::Parity::kNone, 8, Line::StopBits::kOneAndHalf, 9600}, CS8 | CSTOPB},
      {"unchanged", {Line::Parity::kUnchanged, 0, Line::StopBits::kUnchanged, 0}, CS8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      platform::UniqueFd fd(::open(printer.slave_path().c_str(), O_RDWR | O_NOCTTY));
      termios t{};
      ASSERT_EQ(::tcgetattr(fd.get(), &t), 0);
      t.c_cflag = (t.c_cflag & ~(PARENB | PARODD | CSIZE | CSTOPB)) | CS8;
      ASSERT_EQ(::tcsetattr(fd.get(), TCSANOW, &t), 0);
    }
    platform::SerialPort port;
    ASSERT_TRUE(port.Open(printer.slave_path(), &error)) << error;
    ASSERT_TRUE(port.SetLine(c.line, &error)) << error;
    EXPECT_EQ(port.WriteSome("ok", 2, &error), 2);
    EXPECT_TRUE(port.WaitWritable(1000));
    port.Close();
    EXPECT_FALSE(port.is_open());
    platform::UniqueFd fd(::open(printer.slave_path().c_str(), O_RDWR | O_NOCTTY));
    termios t{};
    ASSERT_EQ(::tcgetattr(fd.get(), &t), 0);
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CSIZE | CSTOPB), c.want);
  }
  EXPECT_TRUE(platform::SerialPort::IsStandardRate(115200));
  EXPECT_FALSE(platform::SerialPort::IsStandardRate(14400));
}

TEST(CommCtrl, OnlySerialLinesOpen) {
  velka_test::TempDir dir;
  { std::ofstream(dir / "plain_file") << "x"; }
  for (const std::string& path : {dir / "missing", dir / "plain_file", dir.path()}) {
    pos::CommCtrl port(path, "9600");
    std::string error;
    EXPECT_FALSE(port.Open(&error)) << path;
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(port.is_open());
  }
  EXPECT_EQ(velka_test::ReadFile(dir / "plain_file"), "x");
}

TEST(CommCtrl, AHeldPrinterCostsOneBoundedWrite) {
  sim::PtyPrinter printer;
  std::string error;
  ASSERT_TRUE(printer.Open(&error)) << error;
  ASSERT_TRUE(printer.Hold(true));
  pos::CommCtrl port(printer.slave_path(), "9600");
  ASSERT_TRUE(port.Open(&error)) << error;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(port.Write(std::string(300, 'x')));
  port.Close();  // discards what waits: never blocks on the printer
  EXPECT_LT(SecondsSince(start), std::chrono::duration<double>(kNoHang).count());
  // Taking bytes again, the printer gets the next receipt whole and nothing of the last.
  ASSERT_TRUE(printer.Hold(false));
  printer.Clear();
  pos::CommCtrl again(printer.slave_path(), "9600");
  ASSERT_TRUE(again.Open(&error)) << error;
  ASSERT_TRUE(again.Write("NEXT"));
  EXPECT_EQ(printer.WaitQuiet(200, 5000), "NEXT");
}

// The console's receipt step with the settings of a shop folder.
class ReceiptStep : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(printer_.Open(&error)) << error;
    std::filesystem::create_directories(dir_ / "Log");
    std::filesystem::create_directories(dir_ / "Velka_Approval");
    g_Log.StartLog((dir_ / "Log").c_str(), "VelkaPOS_20");
    pos::TheConfig().set_program_folder(dir_.path());
    std::ofstream(dir_ / "VELKA_SHOPINFO.ini")
        << "[COMMON]\r\nregisternumber=1234567890\r\nmerchantName=" << K("벨카 등록 상점")
        << "\r\n";
    amount_ = "12000";
    trade_method_ = "APPROVAL";
    result_.ServiceType = "CARD";
    result_.ApprovalAmount = "12000";
    result_.ApprovalNo = "12345678";
  }
  void TearDown() override { g_Log.Stop(); }

  void Settings(const std::string& port, const std::string& baud, const std::string& paper) {
    std::ofstream(dir_ / "VELKA_ENV.ini", std::ios::trunc)
        << "[VELKA_POS]\r\nPRT_PORT=" << port << "\r\nPRT_BAUD=" << baud
        << "\r\nPRT_PAPER=" << paper << "\r\n";
  }
  std::string Log() const { return velka_test::ReadFile(g_Log.CurrentFilePath()); }

  velka_test::TempDir dir_;
  sim::PtyPrinter printer_;
  pos::ResultRecord result_;
  std::string trade_method_;  // the trade the receipt is of
  std::string amount_;        // the amount it sent
};

TEST_F(ReceiptStep, PrintsTheBuiltReceiptWhole) {
  Settings(printer_.slave_path(), "115200", "42");
  EXPECT_EQ(pos::PrintReceipt(result_, trade_method_, amount_), pos::ReceiptOutcome::kPrinted);
  const std::string got = printer_.WaitQuiet(300, 10000);
  pos::ReceiptInput in;
  in.result = result_;
  in.result.MerchantName = K("벨카 등록 상점");  // the agent sent none: the shop's own name
  in.held_amount = "12000";
  in.register_number = "1234567890";
  in.paper = 42;
  const size_t issue = got.find(K("발행일시: "));
  ASSERT_NE(issue, std::string::npos);
  in.issued_at = got.substr(issue + K("발행일시: ").size(), 19);
  const std::vector<std::string> writes = pos::ReceiptWrites(in);
  EXPECT_EQ(got, std::accumulate(writes.begin(), writes.end(), std::string()));
  EXPECT_NE(Log().find("approval receipt printed"), std::string::npos);
}

TEST_F(ReceiptStep, NothingPrintsWithoutAUsablePort) {
  using pos::ReceiptOutcome;
  const struct {
    std::string port, baud, paper, logged;
    ReceiptOutcome outcome;
  } cases[] = {
      {"", "9600", "42", "approval receipt not printed: no printer configured",
       ReceiptOutcome::kNoPrinter},
      {printer_.slave_path(), "", "42", "no printer configured", ReceiptOutcome::kNoPrinter},
      {printer_.slave_path(), "9600", "", "no printer configured", ReceiptOutcome::kNoPrinter},
      {"../../tmp/x", "9600", "42", "PRT_PORT [../../tmp/x] names no device",
       ReceiptOutcome::kNoPrinter},
      {dir_ / "no_such_tty", "9600", "42", "not opened", ReceiptOutcome::kNotOpened},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port + "|" + c.baud + "|" + c.paper);
    Settings(c.port, c.baud, c.paper);
    EXPECT_EQ(pos::PrintReceipt(result_, trade_method_, amount_), c.outcome);
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    // A shop without a printer is not told after each trade; a trade's receipt lost to a printer
    // that does not open is not either (the reprint, pressed by the clerk, says so).
    EXPECT_EQ(pos::ReceiptNotice(c.outcome, false), "");
    EXPECT_NE(pos::ReceiptNotice(c.outcome, true), "");
  }
  EXPECT_EQ(printer_.WaitQuiet(300, 1000), "");
}

TEST_F(ReceiptStep, AHeldPrinterCutsTheReceiptShortAndSaysSo) {
  Settings(printer_.slave_path(), "9600", "42");
  ASSERT_TRUE(printer_.Hold(true));
  trade_method_ = "CANCEL";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(pos::PrintReceipt(result_, trade_method_, amount_), pos::ReceiptOutcome::kCutShort);
  EXPECT_LT(SecondsSince(start), std::chrono::duration<double>(kNoHang).count())
      << "one write's bound, not one per line";
  EXPECT_NE(Log().find("cancel receipt cut short"), std::string::npos) << Log();
  const std::string notice = pos::ReceiptNotice(pos::ReceiptOutcome::kCutShort, false);
  EXPECT_EQ(notice.rfind(K("영수증 출력 실패"), 0), 0u);
  EXPECT_NE(notice.find(K("영수증 재출력")), std::string::npos);

  // The printer takes bytes again: the reprint sends the whole receipt, exactly as kept.
  ASSERT_TRUE(printer_.Hold(false));
  printer_.WaitQuiet(200, 3000);
  printer_.Clear();
  EXPECT_EQ(pos::ReprintLastReceipt(), pos::ReceiptOutcome::kPrinted);
  const std::string got = printer_.WaitQuiet(300, 10000);
  std::vector<std::string> kept;
  ASSERT_EQ(pos::LoadKeptReceipt(dir_ / "Velka_Approval", &kept), pos::KeptReceipt::kFound);
  EXPECT_EQ(got, std::accumulate(kept.begin(), kept.end(), std::string()));
  EXPECT_NE(got.find(K("-12,000")), std::string::npos) << "the cancel receipt";
  EXPECT_EQ(pos::ReceiptNotice(pos::ReceiptOutcome::kPrinted, true), "");
}

TEST_F(ReceiptStep, TheReprintSendsTheKeptBytesAgainUnchanged) {
  Settings(printer_.slave_path(), "115200", "42");
  EXPECT_EQ(pos::ReprintLastReceipt(), pos::ReceiptOutcome::kNoneKept) << "nothing kept yet";
  ASSERT_EQ(pos::PrintReceipt(result_, trade_method_, amount_), pos::ReceiptOutcome::kPrinted);
  const std::string first = printer_.WaitQuiet(300, 10000);
  printer_.Clear();
  // Later, with another trade's values held and a wider paper set: the kept receipt is the one
  // printed, issue time and width included.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  amount_ = "99000";
  Settings(printer_.slave_path(), "115200", "33");
  EXPECT_EQ(pos::ReprintLastReceipt(), pos::ReceiptOutcome::kPrinted);
  EXPECT_EQ(printer_.WaitQuiet(300, 10000), first);
  EXPECT_NE(Log().find("kept receipt printed again"), std::string::npos);

  // A damaged file is no receipt: nothing is sent.
  printer_.Clear();
  std::ofstream(dir_ / "Velka_Approval/LAST_RECEIPT.dat", std::ios::trunc)
      << "VELKA RECEIPT 1\n99\nshort";
  EXPECT_EQ(pos::ReprintLastReceipt(), pos::ReceiptOutcome::kNoneKept);
  EXPECT_EQ(printer_.WaitQuiet(300, 1000), "");
  EXPECT_NE(Log().find("the kept file is damaged"), std::string::npos);
}

TEST_F(ReceiptStep, TheAgentsMerchantNameWinsAndTheRegisteredNameStandsInForIt) {
  Settings(printer_.slave_path(), "115200", "42");
  const struct {
    std::string sent, printed;
  } cases[] = {
      {K("벨카 본점"), K("가 맹 점 명: 벨카 본점\r\n")},
      {"", K("가 맹 점 명: 벨카 등록 상점\r\n")},
  };
  for (const auto& c : cases) {
    result_.MerchantName = c.sent;
    printer_.Clear();
    ASSERT_EQ(pos::PrintReceipt(result_, trade_method_, amount_), pos::ReceiptOutcome::kPrinted);
    const std::string got = printer_.WaitQuiet(300, 10000);
    EXPECT_NE(got.find(c.printed), std::string::npos);
  }
}

TEST(ReceiptStore, KeepsEveryByteOfEveryWriteAndRefusesWhatIsNotAWholeReceipt) {
  const std::vector<std::string> writes = {std::string("\x1b@", 2), std::string("a\0b\n9\n", 6), "",
                                           std::string(256, '\0')};
  std::vector<std::string> back;
  ASSERT_TRUE(pos::DecodeReceipt(pos::EncodeReceipt(writes), &back));
  EXPECT_EQ(back, writes);
  const std::string good = pos::EncodeReceipt({"abc"});
  for (const std::string& bad :
       {std::string(), std::string("VELKA RECEIPT 2\n3\nabc"), good.substr(0, good.size() - 1),
        good + "7", good + "2\nx", std::string("VELKA RECEIPT 1\n"),
        std::string("VELKA RECEIPT 1\nx\n")}) {
    EXPECT_FALSE(pos::DecodeReceipt(bad, &back)) << bad;
  }
  velka_test::TempDir dir;
  EXPECT_EQ(pos::LoadKeptReceipt(dir.path(), &back), pos::KeptReceipt::kNone);
  std::string error;
  ASSERT_TRUE(pos::KeepReceipt(dir.path(), writes, &error)) << error;
  ASSERT_EQ(pos::LoadKeptReceipt(dir.path(), &back), pos::KeptReceipt::kFound);
  EXPECT_EQ(back, writes);
  EXPECT_FALSE(pos::KeepReceipt(dir.path() + "/no/such/folder", writes, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(ReceiptStep, AnImpossiblePaperWidthIsTakenAsTheWidest) {
  Settings(printer_.slave_path(), "9600", "2147483647999");
  EXPECT_EQ(pos::PrintReceipt(result_, trade_method_, amount_), pos::ReceiptOutcome::kPrinted);
  const std::string got = printer_.WaitQuiet(300, 10000);
  EXPECT_NE(got.find(std::string(pos::kMaxReceiptPaper, '-') + "\r\n"), std::string::npos);
  EXPECT_EQ(got.find(std::string(pos::kMaxReceiptPaper + 1, '-')), std::string::npos);
  EXPECT_NE(Log().find("wider than any paper"), std::string::npos);
}

}  // namespace
