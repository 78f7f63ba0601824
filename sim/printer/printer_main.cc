// velka_sim_printer: a receipt printer to explore by hand. Opens a pseudo-terminal, prints the
// path to set as PRT_PORT, and shows every byte written to it (hexadecimal and, for the text
// lines, CP949 text converted to UTF-8) until it is stopped.
//
//   velka_sim_printer [--out FILE]     (--out also stores the raw bytes)
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "sim/common/lifetime.h"
#include "sim/printer/pty_printer.h"

int main(int argc, char** argv) {
  sim::Lifetime::BlockStopSignals();
  std::string out_path;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      out_path = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--out FILE]\n", argv[0]);
      return 2;
    }
  }
  sim::PtyPrinter printer;
  std::string error;
  if (!printer.Open(&error)) {
    std::fprintf(stderr, "velka_sim_printer: %s\n", error.c_str());
    return 1;
  }
  std::printf("PRT_PORT=%s\n", printer.slave_path().c_str());
  std::fflush(stdout);

  sim::Lifetime lifetime;
  sim::Lifetime::Options options;
  options.time_limit_s = 0;
  options.watch_parent = false;
  lifetime.Start(options, nullptr);
  size_t shown = 0;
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
  }
  return 0;
}
