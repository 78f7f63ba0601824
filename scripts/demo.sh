#!/usr/bin/env bash
# make demo: a shop PC in build/out/demo (the library, the simulated agent, the package's root
# certificate in the trust folder), then the example POS host in C takes a payment, a synchronous
# payment and a cancel, and the one in Python a payment and a cancel. Nothing is left running
# afterwards.
set -euo pipefail
build=${1:-build}
# Physical paths: the process table names a program by its file with every link resolved.
out="$(cd "$build/out" && pwd -P)"
shop="$out/demo"
certs="$(cd "$build" && pwd -P)/certs"

# A port nobody on this machine listens on or talks from, below the range the system hands out
# and away from the product's 32411 and 32421, which another shop (or a test of the port switch)
# may hold.
free_port() {
  local -A used=()
  local sl local_address port
  while read -r sl local_address _; do
    [[ "$local_address" == *:* ]] || continue
    used[$((16#${local_address##*:}))]=1
  done < <(cat /proc/net/tcp /proc/net/tcp6 2>/dev/null)
  for ((port = 20000 + RANDOM % 10000; ; port++)); do
    [[ -n "${used[$port]:-}" ]] || { echo "$port"; return; }
  done
}

# The agents of this shop: processes of our user whose program is this shop's Velka.exe. An agent
# of another folder or user (another shop, a test running beside us) is never touched.
shop_agents() {
  local proc exe uid me
  me=$(id -ru)
  for proc in /proc/[0-9]*; do
    exe=$(readlink "$proc/exe" 2>/dev/null) || continue
    exe=${exe% (deleted)}
    [[ "${exe%/*}" == "$shop" ]] || continue
    local name=${exe##*/}
    [[ "${name,,}" == "velka.exe" ]] || continue
    uid=$(awk '/^Uid:/ { print $2; exit }' "$proc/status" 2>/dev/null) || continue
    [[ "$uid" == "$me" ]] || continue
    echo "${proc#/proc/}"
  done
}

stop_agent() {
  local pids
  pids=$(shop_agents)
  [[ -n "$pids" ]] || return 0
  echo "--- stopping this shop's agent: $pids"
  # shellcheck disable=SC2086
  kill -KILL $pids 2>/dev/null || true
  for _ in $(seq 100); do
    [[ -z "$(shop_agents)" ]] && return 0
    sleep 0.05
  done
  echo "--- the agent of $shop did not end: $(shop_agents)" >&2
}

trap stop_agent EXIT
stop_agent  # one left by an earlier demo of this shop still runs the file copied below

"$build/sim/velka_sim_certs" --dir "$certs" >/dev/null
mkdir -p "$shop/trust"
cp -f "$out/VelkaNfc.dll" "$out/Velka.exe" "$out/pos_host" "$shop/"
[[ -f "$shop/VelkaUpdate.exe" ]] || printf 'updater\n' > "$shop/VelkaUpdate.exe"
[[ -f "$shop/VelkaNfcLib.dll" ]] || printf 'library\n' > "$shop/VelkaNfcLib.dll"
cp -f "$certs/VelkaNfc-rootca.crt" "$shop/trust/"
printf '[COMMON]\r\nLOG_LEVEL=4\r\nENV_MODE=T\r\nTLS_PORT=%s\r\n' "$(free_port)" > "$shop/VELKA_ENV.ini"

# The agent the library starts reads its script and certificates from these.
export VELKA_SIM_SCENARIO="$shop/demo_scenario.json"
export VELKA_SIM_JOURNAL="$shop/agent_journal.jsonl"
export VELKA_SIM_CERT_DIR="$certs"
export VELKA_SIM_TIME_LIMIT_S=120
rm -f "$VELKA_SIM_JOURNAL"

# Shows how the agent and the library saw the run of one example.
report() {
  local log
  log=$(ls -t "$shop"/Log/VelKaLog/*/POS_DLL_*.log | head -1)
  echo "--- the agent received: $(grep -c '"kind":"message"' "$VELKA_SIM_JOURNAL" 2>/dev/null || echo 0) messages ($VELKA_SIM_JOURNAL)"
  echo "--- last lines of $log"
  tail -n 6 "$log" | iconv -f CP949 -t UTF-8 -c  # the log is CP949, like every text inside
}

status=0
echo "=== examples/pos_host.c"
"$shop/pos_host" "$shop" 2> "$shop/agent_stderr.log" || status=$?
report

# The Python example starts from a fresh agent with a script of its own (a payment, a cancel).
stop_agent
export VELKA_SIM_SCENARIO="$shop/demo_scenario_py.json"
export VELKA_SIM_JOURNAL="$shop/agent_journal_py.jsonl"
rm -f "$VELKA_SIM_JOURNAL"
echo "=== examples/pos_host.py"
python3 "$(dirname "$0")/../examples/pos_host.py" "$shop" --msg-lib "$out/libVelkaMsg.so.1" \
  2> "$shop/agent_stderr_py.log" || status=$?
report
exit $status
