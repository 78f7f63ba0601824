#!/usr/bin/env bash
# make demo: runs the example host program against the library in the deployment folder.
set -euo pipefail
build=${1:-build}
out="$build/out"
printf '[COMMON]\r\nLOG_LEVEL=4\r\nENV_MODE=T\r\nTLS_PORT=32411\r\n' > "$out/VELKA_ENV.ini.demo"
[[ -f "$out/VELKA_ENV.ini" ]] || mv "$out/VELKA_ENV.ini.demo" "$out/VELKA_ENV.ini"
rm -f "$out/VELKA_ENV.ini.demo"
"$out/pos_host" "$(cd "$out" && pwd)"
log=$(ls -t "$out"/Log/VelKaLog/*/POS_DLL_*.log | head -1)
echo "--- last lines of $log"
tail -n 12 "$log"
