#!/usr/bin/env bash
# Screenshots of the console's self-update window "VELKA 다운로드" as PNG files in
# <build>/screenshots/update: a download under way and a failed run. update_screens runs
# VelkaPos.exe against the real library, an old simulated agent and the simulated download server
# on a private Xvfb (never the user's display) and clicks its icon.
# Usage: scripts/update_screenshots.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[[ -f "$build/build.ninja" ]] || cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target update_screens -j "${JOBS:-2}"
out="$(cd "$build" && pwd)/screenshots/update"
rm -rf "$out"
mkdir -p "$out"
program=$(find "$build" -name update_screens -type f -perm -u+x | head -n 1)
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$out" 2> "$out/update_screens.log" | grep -v '^\[velka-' ||
  status=$?
[[ $status -eq 0 ]] || { echo "update_screens failed (see $out/update_screens.log)" >&2; tail -n 40 "$out/update_screens.log" >&2; }
echo "screenshots in $out"
exit $status
