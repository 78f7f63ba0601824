// The receipt printer stand-in: bytes written to the pseudo-terminal's slave, configured the way
// a serial port is, arrive unchanged (no line-end translation, zero bytes kept), across several
// opens and closes of the port. The program to explore by hand never lingers: it ends at its time
// limit, with a named parent and with the process that started it, like the other simulators.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "sim/printer/pty_printer.h"
#include "sim/testing/sim_testing.h"
#include "tests/support/temp_dir.h"

namespace {

// Opens and sets up the port the way a serial printer port is set up (9600 8N1, raw).
int OpenPort(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, B9600);
  ::cfsetospeed(&t, B9600);
  t.c_cflag |= CLOCAL | CREAD | CS8;
  ::tcsetattr(fd, TCSANOW, &t);
  return fd;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

TEST(PtyPrinter, CollectsTheBytesUnchanged) {
  sim::PtyPrinter printer;
  std::string error;
  ASSERT_TRUE(printer.Open(&error)) << error;
  ASSERT_EQ(printer.slave_path().rfind("/dev/pts/", 0), 0u) << printer.slave_path();

  // Initialise, centre, a title line in mode 23 with CP949 bytes, then the 256-byte end block.
  std::string receipt = "\x1b\x40\x1b\x61\x01\x1b\x21\x17";
  receipt += "\xbd\xc5\xbf\xeb\xc4\xab\xb5\xe5";  // CP949 text
  receipt += "\r\n\n\r";
  std::string end_block;
  for (int i = 0; i < 5; ++i) end_block += "\r\n";
  end_block += "\x1b\x69";
  end_block.resize(256, '\0');
  receipt += end_block;

  int fd = OpenPort(printer.slave_path());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(WriteAll(fd, receipt));
  ::close(fd);
  ASSERT_TRUE(printer.WaitForSize(receipt.size(), 10000));
  EXPECT_EQ(printer.Bytes(), receipt);
}

TEST(PtyPrinter, KeepsCollectingAcrossOpensAndCloses) {
  sim::PtyPrinter printer;
  std::string error;
  ASSERT_TRUE(printer.Open(&error)) << error;
  std::string expected;
  for (int i = 0; i < 5; ++i) {
    std::string line = "receipt " + std::to_string(i) + "\r\n";
    int fd = OpenPort(printer.slave_path());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteAll(fd, line));
    ::close(fd);
    expected += line;
    ASSERT_TRUE(printer.WaitForSize(expected.size(), 10000)) << i;
  }
  EXPECT_EQ(printer.Bytes(), expected);
  printer.Clear();
  EXPECT_EQ(printer.Bytes(), "");
}

TEST(PtyPrinter, LargeWritesArriveWhole) {
  sim::PtyPrinter printer;
  std::string error;
  ASSERT_TRUE(printer.Open(&error)) << error;
  std::string big;
  for (int i = 0; i < 200000; ++i) big.push_back(static_cast<char>(i * 7));
  int fd = OpenPort(printer.slave_path());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(WriteAll(fd, big));
  ::close(fd);
  ASSERT_TRUE(printer.WaitForSize(big.size(), 20000));
  EXPECT_EQ(printer.Bytes(), big);
}

TEST(PtyPrinter, RepliesReachThePort) {
  sim::PtyPrinter printer;
  std::string error;
  ASSERT_TRUE(printer.Open(&error)) << error;
  int fd = OpenPort(printer.slave_path());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(printer.Reply("\x10\x04\x01"));
  char buf[8] = {};
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  timeval tv{10, 0};
  ASSERT_EQ(::select(fd + 1, &set, nullptr, nullptr, &tv), 1);
  ASSERT_EQ(::read(fd, buf, sizeof buf), 3);
  EXPECT_EQ(std::string(buf, 3), "\x10\x04\x01");
  ::close(fd);
}

// Options of the program: a usage answer, refusals of what it cannot use.
TEST(PrinterProgram, AnswersHelpAndRefusesBadOptions) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
  } cases[] = {{{"--help"}, 0},
               {{"--time-limit-s", "soon"}, 2},
               {{"--time-limit-s", "-1"}, 2},
               {{"--parent-pid", "0"}, 2},
               {{"--parent-pid"}, 2},
               {{"--port", "COM1"}, 2}};
  for (const Case& c : cases) {
    std::vector<std::string> argv = {sim::testing::PrinterToolPath()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    sim::testing::ChildProcess printer;
    ASSERT_TRUE(printer.Start(argv, "."));
    EXPECT_EQ(printer.WaitExit(20000), c.exit_code) << c.args[0];
  }
}

TEST(PrinterProgram, EndsAtItsTimeLimitAndWithTheNamedParent) {
  sim::testing::ChildProcess limited;
  ASSERT_TRUE(limited.Start({sim::testing::PrinterToolPath(), "--time-limit-s", "1"}, "."));
  sim::testing::ChildProcess parent;  // stands in for a test that started the printer
  ASSERT_TRUE(parent.Start({"/bin/sleep", "120"}, "."));
  sim::testing::ChildProcess watching;
  ASSERT_TRUE(watching.Start({sim::testing::PrinterToolPath(), "--time-limit-s", "0",
                              "--parent-pid", std::to_string(parent.pid())},
                             "."));
  EXPECT_EQ(limited.WaitExit(30000), 0) << "ends by itself at its time limit";
  EXPECT_TRUE(watching.running()) << "no limit and its parent runs";
  parent.Stop();
  EXPECT_EQ(watching.WaitExit(30000), 0) << "ends with the process it watches";
}

// Whether `pid` still runs (a zombie waiting for its reaper has ended).
bool Runs(pid_t pid) {
  const std::string stat = velka_test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' &&
         stat[close + 2] != 'X';
}

TEST(PrinterProgram, EndsWhenTheProcessThatStartedItEnds) {
  velka_test::TempDir dir;
  const std::string pid_file = dir / "printer.pid";
  // A starter that leaves the printer behind: the shell starts it, waits until it shows its port
  // and ends.
  sim::testing::ChildProcess starter;
  ASSERT_TRUE(starter.Start({"/bin/sh", "-c",
                             "\"$0\" --time-limit-s 0 > \"$1.out\" & echo $! > \"$1\"; "
                             "while ! grep -q PRT_PORT= \"$1.out\"; do sleep 0.05; done",
                             sim::testing::PrinterToolPath(), pid_file},
                            "."));
  EXPECT_EQ(starter.WaitExit(20000), 0);
  ASSERT_TRUE(sim::testing::WaitUntil(
      [&] { return velka_test::ReadFile(pid_file).find('\n') != std::string::npos; }, 20000));
  const pid_t pid = static_cast<pid_t>(std::atoi(velka_test::ReadFile(pid_file).c_str()));
  ASSERT_GT(pid, 0);
  const bool ended = sim::testing::WaitUntil([&] { return !Runs(pid); }, 30000);
  if (!ended) ::kill(pid, SIGKILL);  // ours: started above, never left behind
  EXPECT_TRUE(ended) << "the printer outlived the process that started it";
}

}  // namespace
