// velka_sim_certs: makes the test certificates (root, agent leaf, server leaf, untrusted pair)
// in a folder, or only checks them when a valid set is already there. Run at test setup and by
// the demo.
//
//   velka_sim_certs [--dir DIR] [--force]
#include <cstdio>
#include <cstring>
#include <string>

#include "sim/common/test_certs.h"

int main(int argc, char** argv) {
  std::string dir = sim::DefaultCertFolder();
  bool force = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
      dir = argv[++i];
    } else if (std::strcmp(argv[i], "--force") == 0) {
      force = true;
    } else {
      std::fprintf(stderr, "usage: %s [--dir DIR] [--force]\n", argv[0]);
      return 2;
    }
  }
  std::string error;
  if (!sim::EnsureTestCerts(dir, force, &error)) {
    std::fprintf(stderr, "velka_sim_certs: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", dir.c_str());
  return 0;
}
