#!/usr/bin/env bash
# make pos: a shop PC in <build>/out/pos_shop (the library, the console VelkaPos.exe, the simulated
# agent and servers, the test root in trust/, VELKA_ENV.ini, VELKA_SERVICE.ini naming the simulated
# servers for every service the console uses, the self-update's POS_DOWNLOAD_SERVER and the sales
# summary's SALES_SERVER_* among them, VELKA_SHOPINFO.ini), then VelkaPos.exe on the user's display
# until the clerk ends it (right click on the icon). The simulated agent approves every payment
# with an approval number of 8 digits, as the console's cancel by number takes it. Without a
# display it runs on a private Xvfb, takes one payment of 12,000 through the keypad with xdotool,
# opens the sales summary, cancels the payment by its date and number, and saves screenshots in
# <build>/pos_screenshots/pos_*.png (apart from <build>/screenshots, which make screenshots
# makes anew). Nothing is left running afterwards.
# Usage: scripts/pos.sh [build-dir]        (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" == "--scripted" ]]; then
  scripted=1
  shift
else
  scripted=0
fi
build=${1:-build}
out="$(cd "$build/out" && pwd)"
# POS_SHOP and POS_SHOTS put the shop and the pictures elsewhere (a test runs it in a folder of
# its own).
shop="${POS_SHOP:-$out/pos_shop}"
certs="$(cd "$build" && pwd)/certs"
shots="${POS_SHOTS:-$(cd "$build" && pwd)/pos_screenshots}"

# Without a display: the same script again, on a private Xvfb, driving the payment itself.
if [[ $scripted -eq 0 ]] && ! DISPLAY="${DISPLAY:-}" xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "no display: VelkaPos.exe runs on a private Xvfb and takes one scripted payment"
  exec env GDK_BACKEND=x11 GTK_THEME=Adwaita NO_AT_BRIDGE=1 \
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" --scripted "$build"
fi

"$build/sim/velka_sim_certs" --dir "$certs" >/dev/null
# The console's own runtime folder: its windows and lock never meet another copy's.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/velka-pos-run.XXXXXX")
rm -rf "$shop"
mkdir -p "$shop/trust" "$shop/Velka_Resource" "$shop/server_files"
cp -f "$out/VelkaNfc.dll" "$out/VelkaPos.exe" "$out/Velka.exe" "$shop/"
printf 'updater\n' > "$shop/VelkaUpdate.exe"
printf 'library\n' > "$shop/VelkaNfcLib.dll"
cp -f "$certs/VelkaNfc-rootca.crt" "$shop/trust/"

pids=()
cleanup() {
  local pid exe
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # An agent the library started from this shop: found by its file, never by its name alone.
  for exe in /proc/[0-9]*/exe; do
    if [[ "$(readlink "$exe" 2>/dev/null || true)" == "$shop/Velka.exe" ]]; then
      pid=${exe#/proc/}
      kill "${pid%/exe}" 2>/dev/null || true
    fi
  done
  rm -rf "$runtime"
}
trap cleanup EXIT

# The simulated servers: download, deploy status, webhook (HTTPS) and the log service (HTTP).
"$build/sim/servers/velka_sim_servers" --port-file "$shop/servers.ports" --files "$shop/server_files" \
  --record "$shop/servers_record.jsonl" --cert-dir "$certs" --parent-pid $$ --time-limit-s 0 \
  2> "$shop/servers_stderr.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s "$shop/servers.ports" ]] && break; sleep 0.1; done
port_of() { sed -n "s/.*\"$1\":\([0-9]*\).*/\1/p" "$shop/servers.ports"; }
https="https://localhost:$(port_of https)"
fallback="https://localhost:$(port_of fallback)"
http="http://localhost:$(port_of http)"

# The agent's script: card payments with a few events, approved for the amount asked. Each
# payment gets an approval number of its own with the 8 digits the console's cancel by number
# takes: they count up from the time of day the shop was made, so the numbers of two demos of one
# day seldom meet; after 500 payments the last one repeats.
first_no=$(( 10#$(date +%H%M%S) * 100 ))
{
  printf '{\n  "status": "Ready",\n  "runs": [\n'
  for ((i = 0; i < 500; i++)); do
    [[ $i -eq 0 ]] || printf ',\n'
    printf '    { "events": [ { "ResEvent": "CardDetect", "delay_ms": 800 } ],\n'
    printf '      "result": { "ResCd": "0", "ResMsg": "정상승인", "TradeMethod": "${req:TradeMethod}",\n'
    printf '                  "ServiceType": "CARD", "PaymentMethodName": "신용카드", "ApprovalNo": "%08d",\n' \
      $((first_no + i))
    printf '                  "ApprovalDatetime": "${now}", "ApprovalAmount": "${req:TotalAmount}",\n'
    printf '                  "InstallmentPeriod": "00", "ApprovalCompanyName": "벨카카드",\n'
    printf '                  "CardNo": "1234-56**-****-7890", "CouponAmt": "0", "PointAmt": "0" } }'
  done
  printf '\n  ]\n}\n'
} > "$shop/velka_scenario.json"
export VELKA_SIM_SCENARIO="$shop/velka_scenario.json"
export VELKA_SIM_JOURNAL="$shop/agent_journal.jsonl"
export VELKA_SIM_CERT_DIR="$certs"
export VELKA_SIM_TIME_LIMIT_S=0
export XDG_RUNTIME_DIR="$runtime"

# The agent on a free port (it writes the port it took), as a shop PC has it running.
(cd "$shop" && exec ./Velka.exe 0 --port-file "$shop/agent.port" --parent-pid $$ --time-limit-s 0 \
  2> "$shop/agent_stderr.log") &
pids+=($!)
for _ in $(seq 100); do [[ -s "$shop/agent.port" ]] && break; sleep 0.1; done
agent_port=$(cat "$shop/agent.port")

printf '[COMMON]\r\nLOG_LEVEL=4\r\nENV_MODE=T\r\nTLS_PORT=%s\r\n[VELKA_POS]\r\nFILE_SAVE=90\r\nICON_SIZE=LARGE\r\n' \
  "$agent_port" > "$shop/VELKA_ENV.ini"
{
  printf '[SERVICE]\r\n'
  printf 'DEPLOY_STATUS_DEV=%s\r\nDEPLOY_STATUS_REAL=%s\r\n' "$https" "$https"
  printf 'WEBHOOK_TEST=%s/hooks/demo-test-token\r\nWEBHOOK_REAL=%s/hooks/demo-real-token\r\n' "$https" "$https"
  printf 'LOG_SERVICE=%s/v2/log\r\nLOG_APP_KEY=VELKAPOSDEMO0001\r\nBOT_ICON=%s/bot/icon.png\r\n' "$http" "$https"
  printf 'DOWNLOAD_SERVER=%s/velka/offline/pos\r\nFALLBACK_SERVER=%s/stdev/Velka_EXE\r\n' "$https" "$fallback"
  printf 'SOUND_SERVER=%s/sounds\r\nHELP_PAGE=%s/help/manual.html\r\nCS_PHONE=1588-0000\r\n' "$https" "$https"
  # The console's self-update (it asks only when the agent or the library is older than it needs)
  # and the sales summary (매출확인) of every environment.
  printf 'POS_DOWNLOAD_SERVER=%s/velka/offline/pos\r\n' "$https"
  printf 'SALES_SERVER_TEST=%s\r\nSALES_SERVER_STAGING=%s\r\nSALES_SERVER_REAL=%s\r\n' "$https" "$https" "$https"
} > "$shop/VELKA_SERVICE.ini"
printf '[COMMON]\r\nregisternumber=1234567890\r\nvanPosTid=1000000001\r\nposTid=POS0000001\r\nmerchantName=벨카 데모 상점\r\nmerchantKey=MK00000000000001\r\n' |
  iconv -f UTF-8 -t CP949 > "$shop/VELKA_SHOPINFO.ini"

log_tail() {
  local log
  log=$(ls -t "$shop"/Log/VelKaLog/*/VelkaPOS_*.log 2>/dev/null | head -1)
  [[ -n "$log" ]] || return 0
  echo "--- last lines of $log"
  tail -n "${1:-8}" "$log" | iconv -f CP949 -t UTF-8 -c  # the log is CP949, like every text inside
}

if [[ $scripted -eq 0 ]]; then
  echo "VelkaPos.exe runs on $DISPLAY from $shop"
  echo "click the icon at the top left to open the console; a right click on the icon ends it"
  status=0
  (cd "$shop" && ./VelkaPos.exe) || status=$?
  echo "--- the agent received: $(grep -c '"kind":"message"' "$VELKA_SIM_JOURNAL" 2>/dev/null || echo 0) messages"
  log_tail
  exit $status
fi

# --- scripted: one payment of 12,000 through the keypad, the sales summary, its cancel ---
mkdir -p "$shots"
rm -f "$shots"/pos_*.png
(cd "$shop" && exec ./VelkaPos.exe) &
pos_pid=$!
pids+=($pos_pid)

wait_window() {  # title -> window id once it is visible
  local id=""
  for _ in $(seq 300); do
    id=$(xdotool search --all --onlyvisible --pid "$pos_pid" --name "^$1\$" 2>/dev/null | tail -1 || true)
    [[ -n "$id" ]] && { sleep 0.3; echo "$id"; return 0; }
    kill -0 "$pos_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "pos: the window $1 did not appear" >&2
  log_tail 20 >&2
  return 1
}
wait_gone() {  # title: until no window of the title is visible
  for _ in $(seq 300); do
    xdotool search --all --onlyvisible --pid "$pos_pid" --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "pos: the window $1 stayed" >&2
  return 1
}
click_in() {  # window id, x, y inside it
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3))
  sleep 0.1
  xdotool click 1
  sleep 0.25
}
fail() {
  echo "pos: $1" >&2
  log_tail 30 >&2
  exit 1
}
agent_got() {  # what the agent received, by command
  grep -o '"cmd":"[A-Za-z]*"' "$VELKA_SIM_JOURNAL" | sort | uniq -c | tr -s ' \n' ' '
}

icon=$(wait_window IconDialog)
import -window root "$shots/pos_icon.png"
click_in "$icon" 30 30
console=$(wait_window StartDialog)
click_in "$console" 212 377                                  # 일반결제
amount=$(wait_window AmountDialog)
for key in "489 181" "589 181" "689 415"; do click_in "$amount" $key; done   # 1 2 000
import -window root "$shots/pos_amount_12000.png"
click_in "$amount" 539 494                                   # 확인
today=$(date +%Y%m%d)
for _ in $(seq 300); do
  ls "$shop/Velka_Approval/$today/"*.ini >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1
import -window root "$shots/pos_after_payment.png"
record=$(ls "$shop/Velka_Approval/$today/"*.ini 2>/dev/null | head -1 || true)
[[ -n "$record" ]] || fail "no approval record was written"
echo "--- the approval record $record"
iconv -f CP949 -t UTF-8 -c "$record"
approval_no=$(basename "$record" .ini)
[[ "$approval_no" =~ ^[0-9]{8}$ ]] || fail "the approval number $approval_no is not 8 digits"

# The console again: the sales summary from the simulated sales service, then the cancel of the
# payment by its date (today, filled in) and its number, as the receipt prints them.
icon=$(wait_window IconDialog)
click_in "$icon" 30 30
console=$(wait_window StartDialog)
click_in "$console" 118 122                                  # 매출확인
sales=$(wait_window SalesDialog)
sleep 1
import -window root "$shots/pos_sales.png"
click_in "$sales" 400 546                                    # 확인
wait_gone SalesDialog
grep -q '"path":"/pos/v1/getApprovalSummaryInfo"' "$shop/servers_record.jsonl" ||
  fail "the sales service was not asked"
click_in "$console" 587 377                                  # 취소
cancel=$(wait_window CancelPopupDialog)
click_in "$cancel" 230 414                                   # the number field
xdotool type --delay 60 "$approval_no"
sleep 0.3
import -window root "$shots/pos_cancel_entry.png"
click_in "$cancel" 639 492                                   # 확인
for _ in $(seq 300); do
  [[ -f "$shop/Velka_Approval/$today/${approval_no}_취소.ini" ]] && break
  sleep 0.1
done
[[ -f "$shop/Velka_Approval/$today/${approval_no}_취소.ini" ]] ||
  fail "the payment $approval_no was not cancelled"
sleep 1
import -window root "$shots/pos_after_cancel.png"
echo "--- the payment $approval_no was cancelled by its number"
click_in "$console" 750 60                                   # 닫기
wait_gone StartDialog
echo "--- the agent received: $(agent_got)"

# The clerk ends the program: a right click on the icon, once the console has closed.
icon=$(wait_window IconDialog) && {
  eval "$(xdotool getwindowgeometry --shell "$icon")"
  xdotool mousemove $((X + 30)) $((Y + 30))
  sleep 0.1
  xdotool click 3
}
for _ in $(seq 100); do kill -0 "$pos_pid" 2>/dev/null || break; sleep 0.1; done
log_tail 6
echo "screenshots: $(ls "$shots"/pos_*.png | tr '\n' ' ')"
