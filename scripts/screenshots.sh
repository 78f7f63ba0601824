#!/usr/bin/env bash
# Screenshots of every popup and of the button states: builds the gallery and runs it on a private
# Xvfb server; the PNG files go to <build>/screenshots.
# Usage: scripts/screenshots.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[[ -f "$build/build.ninja" ]] || cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target velka_ui_gallery -j "${JOBS:-2}"
gallery=$(find "$build" -name velka_ui_gallery -type f -perm -u+x | head -n 1)
out="$build/screenshots"
rm -rf "$out"
mkdir -p "$out"
GDK_BACKEND=x11 GTK_THEME=Adwaita NO_AT_BRIDGE=1 \
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$gallery" "$out"
echo "screenshots in $out"
