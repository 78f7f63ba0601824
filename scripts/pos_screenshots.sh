#!/usr/bin/env bash
# Screenshots of the console program's windows as PNG files in <build>/screenshots/pos: the icon in
# both sizes, the console (POS and BIZ layout, automatic mode), the contact card, the amount dialog
# (both modes), the cancel dialog, the stop-split question, the split summary, the wait dialog, the
# failure notice, and the shell's popups. pos_screens runs VelkaPos.exe against the real library,
# the simulated agent and servers on a private Xvfb (never the user's display) and drives it with
# real clicks.
# Usage: scripts/pos_screenshots.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[[ -f "$build/build.ninja" ]] || cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target pos_screens -j "${JOBS:-2}"
out="$(cd "$build" && pwd)/screenshots/pos"
rm -rf "$out"
mkdir -p "$out"
program=$(find "$build" -name pos_screens -type f -perm -u+x | head -n 1)
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$out" 2> "$out/pos_screens.log" | grep -v '^\[velka-' ||
  status=$?
[[ $status -eq 0 ]] || { echo "pos_screens failed (see $out/pos_screens.log)" >&2; tail -n 40 "$out/pos_screens.log" >&2; }
echo "screenshots in $out"
exit $status
