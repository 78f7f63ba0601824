// The receipt printer stand-in: bytes written to the pseudo-terminal's slave, configured the way
// a serial port is, arrive unchanged (no line-end translation, zero bytes kept), across several
// opens and closes of the port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "sim/printer/pty_printer.h"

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

}  // namespace
