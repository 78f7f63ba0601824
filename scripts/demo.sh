#!/usr/bin/env bash
# make demo: a shop PC in build/demo (the library, the simulated agent, the package's root
# certificate in the trust folder), then the example POS host takes a payment, a synchronous
# payment and a cancel. Nothing is left running afterwards.
set -euo pipefail
build=${1:-build}
out="$(cd "$build/out" && pwd)"
shop="$out/demo"
certs="$(cd "$build" && pwd)/certs"

"$build/sim/velka_sim_certs" --dir "$certs" >/dev/null
mkdir -p "$shop/trust"
cp -f "$out/VelkaNfc.dll" "$out/Velka.exe" "$out/pos_host" "$shop/"
[[ -f "$shop/VelkaUpdate.exe" ]] || printf 'updater\n' > "$shop/VelkaUpdate.exe"
[[ -f "$shop/VelkaNfcLib.dll" ]] || printf 'library\n' > "$shop/VelkaNfcLib.dll"
cp -f "$certs/VelkaNfc-rootca.crt" "$shop/trust/"
printf '[COMMON]\r\nLOG_LEVEL=4\r\nENV_MODE=T\r\nTLS_PORT=32411\r\n' > "$shop/VELKA_ENV.ini"

# The agent the library starts reads its script and certificates from these.
export VELKA_SIM_SCENARIO="$shop/demo_scenario.json"
export VELKA_SIM_JOURNAL="$shop/agent_journal.jsonl"
export VELKA_SIM_CERT_DIR="$certs"
export VELKA_SIM_TIME_LIMIT_S=120
rm -f "$VELKA_SIM_JOURNAL"

stop_agent() { pkill -f "^$shop/Velka.exe" 2>/dev/null || true; }
trap stop_agent EXIT
stop_agent

status=0
"$shop/pos_host" "$shop" 2> "$shop/agent_stderr.log" || status=$?
log=$(ls -t "$shop"/Log/VelKaLog/*/POS_DLL_*.log | head -1)
echo "--- the agent received: $(grep -c '"kind":"message"' "$VELKA_SIM_JOURNAL" 2>/dev/null || echo 0) messages ($VELKA_SIM_JOURNAL)"
echo "--- last lines of $log"
tail -n 6 "$log" | iconv -f CP949 -t UTF-8 -c  # the log is CP949, like every text inside
exit $status
