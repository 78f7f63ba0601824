#!/usr/bin/env bash
# Screenshots of the console program's windows as PNG files:
# - <build>/screenshots/pos: the icon in both sizes, the console (POS and BIZ layout, automatic
#   mode), the contact card, the amount dialog (both modes), the cancel dialog, the stop-split
#   question, the split summary, the wait dialog, the failure notice, the shell's popups (an
#   interrupted payment with the network cancel on offer, after its answer and without it, an
#   interrupted cancel, the library that cannot be loaded) (pos_screens); three receipts as
#   paper strips: a card approval with point and coupon parts, a card cancel and a TMONEY
#   approval, printed through real console runs on a pseudo-terminal printer (printer_screens); the sales summary filled by the simulated sales service
#   (sales_screens);
# - <build>/screenshots/console: the console's outcome popups over it (a late approval, records
#   that could not be written, a trade not started for want of its record) (console_screens);
# - <build>/screenshots/update: the self-update window "VELKA 다운로드" during a download, at its
#   end and after a failed run (update_screens).
# Each program runs VelkaPos.exe or the window against the real library and the simulated agent
# and servers on a private Xvfb (never the user's display) and drives it with real clicks. Only
# the three folders above are made anew: the pictures of make pos (<build>/pos_screenshots) stay.
# Usage: scripts/pos_screenshots.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[[ -f "$build/build.ninja" ]] || cmake -S . -B "$build" -G Ninja
programs=(pos_screens console_screens printer_screens sales_screens update_screens)
cmake --build "$build" --target "${programs[@]}" -j "${JOBS:-2}"
shots="$(cd "$build" && pwd)/screenshots"
rm -rf "$shots/pos" "$shots/console" "$shots/update"

# run <program> <folder>: the program writes its pictures into the folder; its log goes beside them.
status=0
run() {
  local program out=$shots/$2 rc=0
  program=$(find "$build" -name "$1" -type f -perm -u+x | head -n 1)
  mkdir -p "$out"
  env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$out" 2> "$out/$1.log" | grep -v '^\[velka-' ||
    rc=${PIPESTATUS[0]}
  if [[ $rc -ne 0 ]]; then
    echo "$1 failed (see $out/$1.log)" >&2
    tail -n 40 "$out/$1.log" >&2
    status=1
  fi
}
run pos_screens pos
run printer_screens pos
run sales_screens pos
run console_screens console
run update_screens update
echo "screenshots in $shots/pos, $shots/console and $shots/update"
exit $status
