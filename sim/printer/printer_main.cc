// velka_sim_printer: a receipt printer to explore by hand. Opens a pseudo-terminal, prints the
// path to set as PRT_PORT, and shows every byte written to it (hexadecimal and, for the text
// lines, CP949 text converted to UTF-8) until it is stopped.
//
//   velka_sim_printer [--out FILE] [--png-dir DIR] [--parent-pid PID] [--time-limit-s N]
//
// --out also stores the raw bytes; --png-dir draws every receipt, once it is cut, as
// DIR/receipt_<n>.png (a paper strip as a person would see it). Like the other simulators it
// ends on Ctrl+C or SIGTERM, when the process that started it ends, when the --parent-pid
// process ends, and after --time-limit-s seconds (600 by default, 0 for no limit), so one left
// behind never lingers.
// Exit codes: 0 normal end, 1 no pseudo-terminal, 2 bad arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "sim/common/lifetime.h"
#include "sim/printer/pty_printer.h"
#include "sim/printer/receipt_decoder.h"
#include "sim/printer/receipt_render.h"

namespace {

constexpr char kUsage[] =
    "usage: %s [--out FILE] [--png-dir DIR] [--parent-pid PID] [--time-limit-s N]\n"
    "  Opens a pseudo-terminal, prints PRT_PORT=<path> and shows every byte written to it.\n"
    "  --out FILE         also append the raw bytes to FILE\n"
    "  --png-dir DIR      draw each receipt, once cut, as DIR/receipt_<n>.png\n"
    "  --parent-pid PID   end when process PID ends\n"
    "  --time-limit-s N   end after N seconds (default 600; 0: no limit)\n"
    "  It also ends on Ctrl+C or SIGTERM and when the process that started it ends.\n";

// A whole non-negative decimal number, else false.
bool ParseCount(const char* text, int* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 0 || v > 1000000000L) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  sim::Lifetime::BlockStopSignals();
  std::string out_path;
  std::string png_dir;
  sim::Lifetime::Options options;  // the starting process is watched, 600 s limit
  for (int i = 1; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    bool ok = true;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(kUsage, argv[0]);
      return 0;
    } else if (std::strcmp(argv[i], "--out") == 0 && has_value) {
      out_path = argv[++i];
    } else if (std::strcmp(argv[i], "--png-dir") == 0 && has_value) {
      png_dir = argv[++i];
    } else if (std::strcmp(argv[i], "--parent-pid") == 0 && has_value) {
      int pid = 0;
      ok = ParseCount(argv[++i], &pid) && pid > 0;
      options.parent_pid = pid;
    } else if (std::strcmp(argv[i], "--time-limit-s") == 0 && has_value) {
      ok = ParseCount(argv[++i], &options.time_limit_s);
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, kUsage, argv[0]);
      return 2;
    }
  }
  // The watch starts before the path is shown, so a starter that goes away once it has the path
  // is already watched.
  sim::Lifetime lifetime;
  lifetime.Start(options, nullptr);
  sim::PtyPrinter printer;
  std::string error;
  if (!printer.Open(&error)) {
    std::fprintf(stderr, "velka_sim_printer: %s\n", error.c_str());
    return 1;
  }
  std::printf("PRT_PORT=%s\n", printer.slave_path().c_str());
  std::fflush(stdout);

  size_t shown = 0;
  size_t drawn = 0;  // receipts already drawn
  while (!lifetime.stopping()) {
    std::string bytes = printer.WaitQuiet(200, 1000);
    if (bytes.size() <= shown) continue;
    std::string fresh = bytes.substr(shown);
    shown = bytes.size();
    for (size_t i = 0; i < fresh.size(); ++i) {
      std::printf("%02X%s", static_cast<unsigned char>(fresh[i]), (i + 1) % 32 ? " " : "\n");
    }
    std::printf("\n--- as text ---\n%s\n", platform::Cp949ToUtf8(fresh).c_str());
    std::fflush(stdout);
    if (!out_path.empty()) {
      if (FILE* f = std::fopen(out_path.c_str(), "ab")) {
        std::fwrite(fresh.data(), 1, fresh.size(), f);
        std::fclose(f);
      }
    }
    if (!png_dir.empty()) {
      const std::vector<sim::PrintedReceipt> receipts = sim::DecodeReceipts(bytes);
      for (; drawn < receipts.size() && receipts[drawn].cut; ++drawn) {
        const std::string png = png_dir + "/receipt_" + std::to_string(drawn + 1) + ".png";
        std::string why;
        if (sim::RenderReceiptPng(receipts[drawn], png, &why))
          std::printf("--- drawn: %s\n", png.c_str());
        else
          std::fprintf(stderr, "velka_sim_printer: %s\n", why.c_str());
      }
      std::fflush(stdout);
    }
  }
  std::fprintf(stderr, "[velka-printer] ending: %s\n", lifetime.Wait().c_str());
  return 0;
}
