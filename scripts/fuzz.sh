#!/usr/bin/env bash
# make fuzz: builds every fuzz target (fuzz/targets.cmake) with clang and libFuzzer, under the
# address and undefined-behaviour sanitizers, in build-fuzz/; runs each for FUZZ_SECONDS (default
# 300), one after the other in a single process each; and says which found something.
#
#   FUZZ_SECONDS=30 make fuzz                        # shorter runs
#   FUZZ_TARGETS="cp949_text ini_file" make fuzz     # some targets only
#
# Each target starts from its seeds and regressions (fuzz/corpus/<name>, fuzz/regressions/<name>)
# and keeps what it learns in build-fuzz/corpus/<name>, so a later run goes on from there. A
# finding (crash, sanitizer report, failed check, hang, leak) leaves its input and its log in
# build-fuzz/findings/<name>/. To keep it as a regression, copy the input into
# fuzz/regressions/<name>/ and make test replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")
seconds=${FUZZ_SECONDS:-300}
jobs=${JOBS:-$(nproc)}

# clang and its runtime libraries (libFuzzer, the sanitizers), installed when one is missing.
bash scripts/setup.sh clang libclang-rt-dev

# The targets named in fuzz/targets.cmake (the first word of each line of its list).
all_targets=$(sed -n '/^set(VELKA_FUZZ_TARGETS/,/^)/{/^set(/d;/^)/d;s/^ *\([a-z0-9_]*\).*/\1/p}' \
  fuzz/targets.cmake)
targets=${FUZZ_TARGETS:-$all_targets}
for name in $targets; do
  if ! grep -qx "$name" <<<"$all_targets"; then
    echo "fuzz: no target $name (targets: $(echo $all_targets))" >&2
    exit 2
  fi
done

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Everything the targets reach is built with coverage for the fuzzer and with the sanitizers;
# only the targets themselves link libFuzzer (fuzz/CMakeLists.txt).
flags="-fsanitize=fuzzer-no-link -fno-sanitize-recover=undefined"
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKA_PARTS="platform;common;ui;resources;nfc;fuzz" \
  -DVELKA_SANITIZE=address,undefined -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  "${launcher[@]}" >/dev/null
executables=()
for name in $targets; do executables+=("fuzz_$name"); done
# Build-time tools run instrumented too; what they leave allocated at exit is no finding.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" --target "${executables[@]}" -j "$jobs"

found=()
for name in $targets; do
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  # The findings folder holds the last run's: older inputs go, so none is taken for a new one.
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings" "$build/tmp"
  inputs=("$root/fuzz/corpus/$name")
  [[ -d "$root/fuzz/regressions/$name" ]] && inputs+=("$root/fuzz/regressions/$name")
  options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$findings/")
  [[ -f "$root/fuzz/dictionaries/$name.dict" ]] && options+=(-dict="$root/fuzz/dictionaries/$name.dict")
  log="$findings/fuzz.log"
  echo "fuzz: $name for ${seconds} s (log: $log)"
  # Temporary folders (the targets' runtime folders) go under the build folder, where one that a
  # crash leaves behind does no harm.
  if TMPDIR="$build/tmp" ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
     UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     "$build/fuzzers/fuzz_$name" "${options[@]}" "$corpus" "${inputs[@]}" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "fuzz: $name found nothing (${runs:-?} inputs)"
  else
    found+=("$name")
    echo "fuzz: $name FOUND SOMETHING:"
    { grep -A1 "^fuzz check failed" "$log" || true
      grep -E "^(==[0-9]+==ERROR|SUMMARY|artifact_prefix)" "$log" || true
    } | head -8 | sed 's/^/    /'
  fi
done

if ((${#found[@]})); then
  echo "fuzz: findings in: ${found[*]} (inputs and logs under $build/findings/)"
  exit 1
fi
echo "fuzz: no findings in: $(echo $targets)"
