// The receipt printer's serial port; see comm_ctrl.h.
#include "pos/printer/comm_ctrl.h"

#include <chrono>
#include <thread>

#include "common/log/simple_log.h"
#include "pos/printer/serial_settings.h"

namespace pos {
namespace {

platform::SerialLine::Parity LineParity(Parity parity) {
  switch (parity) {
    case Parity::kNone:
      return platform::SerialLine::Parity::kNone;
    case Parity::kEven:
      return platform::SerialLine::Parity::kEven;
    case Parity::kOdd:
      return platform::SerialLine::Parity::kOdd;
    case Parity::kUnchanged:
      break;
  }
  return platform::SerialLine::Parity::kUnchanged;
}

platform::SerialLine::StopBits LineStopBits(StopBits stop_bits) {
  switch (stop_bits) {
    case StopBits::kOne:
      return platform::SerialLine::StopBits::kOne;
    case StopBits::kOneAndHalf:
      return platform::SerialLine::StopBits::kOneAndHalf;
    case StopBits::kTwo:
      return platform::SerialLine::StopBits::kTwo;
    case StopBits::kUnchanged:
      break;
  }
  return platform::SerialLine::StopBits::kUnchanged;
}

}  // namespace

CommCtrl::CommCtrl(std::string device, std::string speed)
    : device_(std::move(device)), speed_(std::move(speed)) {}

CommCtrl::~CommCtrl() { Close(); }

bool CommCtrl::Open(std::string* error) {
  Close();
  // The port is ours alone while a receipt prints: bytes of two writers would mix on the paper.
  if (!port_.Open(device_, error)) return false;
  if (!Configure(error)) {
    port_.Close();
    return false;
  }
  return true;
}

bool CommCtrl::Configure(std::string* error) {
  platform::SerialLine line;
  line.parity = LineParity(ParityOf(parity_));
  line.data_bits = DataBitsOf(data_bits_);
  line.stop_bits = LineStopBits(StopBitsOf(stop_bits_));
  const SerialSpeed speed = SpeedOf(speed_);
  line.rate = speed.rate;
  if (!port_.SetLine(line, error)) return false;
  if (speed.rate == 0) {
    g_Log.WriteLog(LOG_WARN, "[CommCtrl] speed [%s] unknown: the port keeps its speed",
                   speed_.c_str());
  } else if (!platform::SerialPort::IsStandardRate(speed.rate)) {
    std::string why;
    if (port_.SetAnyRate(speed.rate, &why)) {
      g_Log.WriteLog(LOG_INFO, "[CommCtrl] speed [%s] set as %u bit/s", speed_.c_str(), speed.rate);
    } else {
      g_Log.WriteLog(LOG_WARN,
                     "[CommCtrl] speed [%s] (%u bit/s) not taken (%s): the port keeps "
                     "its speed",
                     speed_.c_str(), speed.rate, why.c_str());
    }
  }

  // DTR and RTS on, as a printer waiting for a host expects. A line without modem lines (a
  // USB adapter without them, a pseudo-terminal) prints all the same.
  std::string why;
  if (!port_.RaiseModemLines(&why))
    g_Log.WriteLog(LOG_DEBUG, "[CommCtrl] DTR/RTS not raised (%s)", why.c_str());
  port_.Discard(true);
  return true;
}

bool CommCtrl::Write(std::string_view bytes) {
  if (!port_.is_open()) return false;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kWriteBoundMs);
  size_t done = 0;
  while (done < bytes.size()) {
    std::string why;
    const long long n = port_.WriteSome(bytes.data() + done, bytes.size() - done, &why);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0) {
      g_Log.WriteLog(LOG_WARN, "[CommCtrl] write failed after %zu of %zu bytes (%s)", done,
                     bytes.size(), why.c_str());
      return false;
    }
    // The driver's queue is full: wait for room, never past the bound.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      g_Log.WriteLog(LOG_WARN, "[CommCtrl] the printer took %zu of %zu bytes in %d ms", done,
                     bytes.size(), kWriteBoundMs);
      stalled_ = true;
      return false;
    }
    if (!port_.WaitWritable(static_cast<int>(left.count()))) return false;
  }
  return true;
}

bool CommCtrl::Drain() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kWriteBoundMs);
  int last = -1;
  for (;;) {
    // A driver that cannot tell keeps nothing of its own to wait for.
    const int queued = port_.QueuedOutput();
    if (queued <= 0) return true;
    // As long as the printer takes bytes the wait goes on; a printer that took none for a
    // write's bound has stopped.
    if (queued != last) {
      last = queued;
      deadline = Clock::now() + std::chrono::milliseconds(kWriteBoundMs);
    } else if (Clock::now() >= deadline) {
      g_Log.WriteLog(LOG_WARN, "[CommCtrl] the printer stopped taking bytes: %d not sent", queued);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool CommCtrl::Close() {
  if (!port_.is_open()) return true;
  // A write ends when the bytes are in the driver, not on the paper: the tail of a receipt is
  // still going out at the line's speed and must not be thrown away with the printer's replies.
  // A printer that already let a write run out of time gets no second wait.
  const bool drained = !stalled_ && Drain();
  port_.DropDtr();
  // What a stopped printer did not take is thrown away, so close never waits for it.
  port_.Discard(!drained);
  port_.Close();
  stalled_ = false;
  return drained;
}

}  // namespace pos
