// The checks of the fuzz targets. A target checks what its parser promises beside not crashing;
// a broken promise is a finding like a crash: the reason goes to standard error and the process
// aborts, so libFuzzer keeps the input and a replay test fails on it.
#ifndef VELKA_FUZZ_FUZZ_CHECK_H_
#define VELKA_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, ...)                                                                \
  do {                                                                                            \
    if (!(condition)) {                                                                           \
      std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n  ", __FILE__, __LINE__, #condition); \
      std::fprintf(stderr, __VA_ARGS__);                                                          \
      std::fputc('\n', stderr);                                                                   \
      std::abort();                                                                               \
    }                                                                                             \
  } while (0)

#endif  // VELKA_FUZZ_FUZZ_CHECK_H_
