#!/usr/bin/env bash
# Screenshot of the console's sales summary window as a PNG file in <build>/screenshots/pos: the
# window filled by a real query to the simulated sales servers. sales_screens runs the window on a
# private Xvfb (never the user's display). Runs after pos_screenshots.sh, which empties that folder.
# Usage: scripts/sales_screenshots.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[[ -f "$build/build.ninja" ]] || cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target sales_screens -j "${JOBS:-2}"
out="$(cd "$build" && pwd)/screenshots/pos"
mkdir -p "$out"
program=$(find "$build" -name sales_screens -type f -perm -u+x | head -n 1)
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$out" 2> "$out/sales_screens.log" || status=$?
[[ $status -eq 0 ]] || { echo "sales_screens failed (see $out/sales_screens.log)" >&2; tail -n 40 "$out/sales_screens.log" >&2; }
echo "screenshots in $out"
exit $status
