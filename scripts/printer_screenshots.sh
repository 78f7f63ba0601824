#!/usr/bin/env bash
# Pictures of three receipts as PNG paper strips in <build>/screenshots/pos: a card approval with
# point and coupon parts, a card cancel and a TMONEY approval. printer_screens prints each through
# a real console run (the real library, the simulated agent, real clicks on a private Xvfb, never
# the user's display) on a pseudo-terminal printer and draws what the printer received.
# Usage: scripts/printer_screenshots.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[[ -f "$build/build.ninja" ]] || cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target printer_screens -j "${JOBS:-2}"
out="$(cd "$build" && pwd)/screenshots/pos"
mkdir -p "$out"
rm -f "$out"/receipt_*.png
program=$(find "$build" -name printer_screens -type f -perm -u+x | head -n 1)
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$out" 2> "$out/printer_screens.log" |
  grep -v '^\[velka-' || status=$?
[[ $status -eq 0 ]] || { echo "printer_screens failed (see $out/printer_screens.log)" >&2; tail -n 40 "$out/printer_screens.log" >&2; }
echo "receipts in $out"
exit $status
