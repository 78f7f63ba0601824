// The main of a fuzz target built without libFuzzer: runs the target once on every file of the
// folders it is given, so the seed corpus and every input that ever failed are checked by the
// ordinary test run, with any compiler.
//
//   fuzz_<name>_replay CORPUS [REGRESSIONS...]
//
// The corpus folder must exist and hold at least one file (a replay of nothing proves nothing);
// a regressions folder may be missing (a target whose fuzzing never found anything has none).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

namespace {

// The regular files of `folder`, sorted by name so every run replays them in the same order.
std::vector<fs::path> FilesOf(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS [REGRESSIONS...]\n", argv[0]);
    return 2;
  }
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  std::size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    const fs::path folder = argv[i];
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
      if (i == 1) {
        std::fprintf(stderr, "corpus folder %s missing\n", folder.c_str());
        return 1;
      }
      continue;
    }
    const std::vector<fs::path> files = FilesOf(folder);
    if (i == 1 && files.empty()) {
      std::fprintf(stderr, "corpus folder %s is empty\n", folder.c_str());
      return 1;
    }
    for (const fs::path& file : files) {
      // Named before it runs, so a crash shows which input it was.
      std::fprintf(stderr, "replaying %s\n", file.c_str());
      std::ifstream in(file, std::ios::binary);
      const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
      if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 1;
      }
      // Never a null pointer, as under libFuzzer, also for an empty input.
      static const uint8_t kNothing = 0;
      const uint8_t* data =
          bytes.empty() ? &kNothing : reinterpret_cast<const uint8_t*>(bytes.data());
      LLVMFuzzerTestOneInput(data, bytes.size());
      ++replayed;
    }
  }
  std::fprintf(stderr, "%zu inputs replayed\n", replayed);
  return 0;
}
