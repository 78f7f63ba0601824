#!/usr/bin/env bash
# The package as a POS maker gets it: CPack builds the .deb from the build folder, dpkg-deb unpacks
# it into a temporary root (it is never installed on this machine), and the examples shipped in it
# run against a shop laid out in that root's base folder with the simulated agent.
#
#   package_check.sh <build folder> <version> <python3> c|python
#
# c:      name, version, dependencies and layout of the package; the exported names of both
#         libraries; the C example built with pkg-config alone (PKG_CONFIG_SYSROOT_DIR into the
#         root) takes a payment, a synchronous payment and a cancel.
# python: the Python example, with libVelkaMsg.so.1 found by the loader, takes a payment and a
#         cancel.
#
# Everything lives in a temporary folder of its own (runtime folder included); only the agents
# that run from this root's base folder are ended, by process id.
set -euo pipefail
build=$(cd "$1" && pwd -P)
version=$2
python=$3
mode=$4
kit_dir=$(cd "$(dirname "$0")" && pwd -P)

work=$(mktemp -d "${TMPDIR:-/tmp}/velka-kit-$mode.XXXXXX")
work=$(cd "$work" && pwd -P)  # the process table names the agent by its resolved path
root=$work/root
base=$root/opt/velka
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The agents of this root's base folder: processes of our user whose program is its Velka.exe.
base_agents() {
  local proc exe uid me
  me=$(id -ru)
  for proc in /proc/[0-9]*; do
    exe=$(readlink "$proc/exe" 2>/dev/null) || continue
    exe=${exe% (deleted)}
    [[ "$exe" == "$base/Velka.exe" ]] || continue
    uid=$(awk '/^Uid:/ { print $2; exit }' "$proc/status" 2>/dev/null) || continue
    [[ "$uid" == "$me" ]] && echo "${proc#/proc/}"
  done
  return 0
}

end_agents() {
  local pids
  pids=$(base_agents)
  [[ -n "$pids" ]] || return 0
  # shellcheck disable=SC2086
  kill -KILL $pids 2>/dev/null || true
  for _ in $(seq 200); do
    [[ -z "$(base_agents)" ]] && return 0
    sleep 0.05
  done
  echo "the agents of $base did not end: $(base_agents)" >&2
}

cleanup() {
  end_agents
  rm -rf "$work"
}
trap cleanup EXIT

# --- the package
cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack could not build the package"; }
debs=("$work"/pkg/*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || fail "cpack made ${#debs[@]} packages: ${debs[*]}"
deb=${debs[0]}
dpkg-deb -x "$deb" "$root"
arch=$(dpkg-deb --field "$deb" Architecture)
multiarch=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
libdir=$root/usr/lib/$multiarch

if [[ "$mode" == c ]]; then
  # Name, version from the product version, dependencies found from the linked libraries.
  [[ "$(dpkg-deb --field "$deb" Package)" == velka-pos-bridge ]] ||
    fail "package name $(dpkg-deb --field "$deb" Package)"
  [[ "$(dpkg-deb --field "$deb" Version)" == "$version" ]] ||
    fail "package version $(dpkg-deb --field "$deb" Version), product version $version"
  depends=$(dpkg-deb --field "$deb" Depends)
  for lib in libc6 libglib2.0-0 libstdc++6 libssl3 libjsoncpp25 libgtk-3-0; do
    [[ ", $depends," == *", $lib "* ]] || fail "Depends lacks $lib: $depends"
  done

  # The layout and nothing outside it.
  while read -r path; do
    case "$path" in
      ./ | ./opt/ | ./usr/ | ./usr/include/ | ./usr/lib/ | ./usr/lib/"$multiarch"/ | \
        ./usr/lib/"$multiarch"/pkgconfig/ | ./usr/share/ | ./usr/share/doc/) ;;
      ./opt/velka/* | ./usr/include/velka/* | ./usr/lib/"$multiarch"/libVelkaMsg.so* | \
        ./usr/lib/"$multiarch"/pkgconfig/velka-msg.pc | \
        ./usr/lib/"$multiarch"/pkgconfig/velka-nfc.pc | ./usr/share/doc/velka-pos-bridge/*) ;;
      *) fail "file outside the layout: $path" ;;
    esac
  done < <(dpkg-deb --contents "$deb" | awk '{ print $6 }')
  for file in opt/velka/VelkaNfc.dll usr/include/velka/VelkaNfc.h usr/include/velka/VelkaMsg.h \
              "usr/lib/$multiarch/libVelkaMsg.so" "usr/lib/$multiarch/libVelkaMsg.so.1" \
              usr/share/doc/velka-pos-bridge/copyright usr/share/doc/velka-pos-bridge/host-guide.md \
              usr/share/doc/velka-pos-bridge/examples/pos_host.c \
              usr/share/doc/velka-pos-bridge/examples/pos_host.py; do
    [[ -e "$root/$file" ]] || fail "the package lacks $file"
  done
  [[ -d "$base/trust" ]] || fail "the package lacks the trust folder"
  [[ "$(readelf -d "$libdir/libVelkaMsg.so.1" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')" == libVelkaMsg.so.1 ]] ||
    fail "libVelkaMsg.so.1 without its soname"
  [[ "$(readelf -S "$base/VelkaNfc.dll")" == *" .velka_version "* ]] ||
    fail "the packaged VelkaNfc.dll lost its version record"

  # Exported names: exactly the functions each public header declares.
  declared() { sed -n "s/^$2 [^(]*[ *]\\([A-Za-z]*\\)(.*/\\1/p" "$1" | sort; }
  exported() { nm -D --defined-only "$1" | awk '$2 == "T" { sub(/@.*/, "", $3); print $3 }' | sort; }
  msg_declared=$(declared "$root/usr/include/velka/VelkaMsg.h" VELKAMSG_API)
  nfc_declared=$(declared "$root/usr/include/velka/VelkaNfc.h" VELKANFC_API)
  [[ $(wc -l <<< "$msg_declared") -ge 14 ]] || fail "VelkaMsg.h declares only: $msg_declared"
  [[ $(wc -l <<< "$nfc_declared") -eq 113 ]] ||
    fail "VelkaNfc.h declares $(wc -l <<< "$nfc_declared") functions, not 113"
  diff <(echo "$msg_declared") <(exported "$libdir/libVelkaMsg.so.1") ||
    fail "libVelkaMsg.so exports other names than VelkaMsg.h declares (< header, > library)"
  others=$(nm -D --defined-only "$libdir/libVelkaMsg.so.1" | awk '$2 != "A"' | grep -v ' VelkaMsg[A-Za-z]*@@VELKAMSG_1$' || true)
  [[ -z "$others" ]] || fail "libVelkaMsg.so exports more than its versioned C face: $others"
  diff <(echo "$nfc_declared") <(exported "$base/VelkaNfc.dll") ||
    fail "VelkaNfc.dll exports other names than its 113 (< header, > library)"
  [[ -z "$(nm -D --defined-only "$base/VelkaNfc.dll" | awk '$2 != "T"')" ]] ||
    fail "VelkaNfc.dll exports data or other symbols"
fi

# --- a shop PC in the root's base folder: the simulated agent stands in for the agent package
"$build/sim/velka_sim_certs" --dir "$work/certs" > /dev/null
cp "$build/out/Velka.exe" "$base/"
printf 'updater\n' > "$base/VelkaUpdate.exe"
printf 'library\n' > "$base/VelkaNfcLib.dll"
cp "$work/certs/VelkaNfc-rootca.crt" "$base/trust/"
port=$("$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf '[COMMON]\r\nLOG_LEVEL=4\r\nENV_MODE=T\r\nTLS_PORT=%s\r\n' "$port" > "$base/VELKA_ENV.ini"
export VELKA_SIM_CERT_DIR=$work/certs
export VELKA_SIM_JOURNAL=$work/journal.jsonl
export VELKA_SIM_TIME_LIMIT_S=120
export LD_LIBRARY_PATH=$libdir  # where the system's loader finds it once the package is installed
examples=$root/usr/share/doc/velka-pos-bridge/examples

# Fails unless every expected line occurs in the output, in this order.
expect_lines() {
  local output=$1 rest
  shift
  rest=$output
  for line in "$@"; do
    [[ "$rest" == *"$line"* ]] || { echo "$output"; fail "missing (in order): $line"; }
    rest=${rest#*"$line"}
  done
}

if [[ "$mode" == c ]]; then
  # Built from the package's own copy with pkg-config alone: nothing of the source tree.
  export PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$libdir/pkgconfig PKG_CONFIG_PATH=
  [[ "$(pkg-config --variable=library velka-nfc)" == "$base/VelkaNfc.dll" ]] ||
    fail "velka-nfc.pc names the library $(pkg-config --variable=library velka-nfc)"
  # shellcheck disable=SC2046
  cc -std=gnu11 -Wall -Wextra -Werror -o "$work/pos_host" "$examples/pos_host.c" \
    $(pkg-config --cflags --libs velka-msg velka-nfc) || fail "the C example does not build"
  export VELKA_SIM_SCENARIO=$build/out/demo/demo_scenario.json
  status=0
  # Into a file: the agent the library starts inherits the descriptors and outlives the example.
  timeout 200 "$work/pos_host" "$base" > "$work/stdout.log" 2> "$work/stderr.log" || status=$?
  output=$(cat "$work/stdout.log")
  [[ $status -eq 0 ]] || { echo "$output"; cat "$work/stderr.log"; fail "pos_host ended with $status"; }
  expect_lines "$output" "event 5001 (number 1)  cbData=11  data=\"VELKA CARD\"" \
    "event 5002 (number 2)  cbData=2  data=\"1\"" "event 5000 (number 0)  cbData=4  data=\"PAY\"" \
    "ResCd \"0\"  ResMsg \"정상승인\"" "ApprovalNo \"30012345\"" "ItemList: 2 entries" \
    "[0] Name \"Americano\"  Amt \"4500\"  Opt[0] \"shot\"" "[1] Name \"Latte\"  Amt \"7500\"" \
    "3. synchronous payment" "ResCd \"0\"  ResMsg \"정상승인\"" "4. cancel" \
    "event 5000 (number 0)  cbData=7  data=\"CANCEL\"" "ResCd \"0\"  ResMsg \"취소완료\"" \
    "all runs ended with ResCd 0"
  runs=$(grep -c '"cmd":"VelkaRun"' "$VELKA_SIM_JOURNAL" || true)
  [[ "$runs" -eq 3 ]] || fail "the agent got $runs payment requests, not 3"

  # A GLib host's own main loop serves the windows, on the main thread and on a thread that pushed
  # its own context (the guide's threading contract). Each run meets a fresh agent.
  kit_flags=$(pkg-config --cflags --libs velka-msg velka-nfc)
  glib_flags=$(env -u PKG_CONFIG_SYSROOT_DIR -u PKG_CONFIG_LIBDIR -u PKG_CONFIG_PATH pkg-config --cflags --libs glib-2.0)
  # shellcheck disable=SC2086
  cc -std=gnu11 -Wall -Wextra -Werror -o "$work/glib_host" "$kit_dir/glib_host.c" $kit_flags \
    $glib_flags -pthread || fail "the GLib host does not build"
  export VELKA_SIM_SCENARIO=$build/out/demo/demo_scenario_py.json
  for thread in main thread; do
    end_agents
    status=0
    timeout 100 "$work/glib_host" "$base" "$thread" > "$work/stdout.log" 2> "$work/stderr.log" ||
      status=$?
    output=$(cat "$work/stdout.log")
    [[ $status -eq 0 ]] || { echo "$output"; cat "$work/stderr.log"; fail "glib_host $thread ended with $status"; }
    expect_lines "$output" "EVENT 7001" "EVENT 7002" "EVENT 7006" "EVENT 7000" "RESULT 0 $thread"
  done
else
  export VELKA_SIM_SCENARIO=$build/out/demo/demo_scenario_py.json
  status=0
  timeout 200 "$python" "$examples/pos_host.py" "$base" > "$work/stdout.log" 2> "$work/stderr.log" ||
    status=$?
  output=$(cat "$work/stdout.log")
  [[ $status -eq 0 ]] || { echo "$output"; cat "$work/stderr.log"; fail "pos_host.py ended with $status"; }
  expect_lines "$output" "event 5001 (CardDetect)  data \"VELKA CARD\"" \
    "event 5002 (Select)  data \"1\"" "event 5006 (ETC)  data \"서명 완료\"" \
    "event 5000 (end)  data \"PAY\"" "ResCd \"0\"  ResMsg \"정상승인\"" \
    "ApprovalNo \"30012345\"" "ItemList: 2 entries" \
    "[0] Name \"아메리카노\"  Amt \"4500\"  Opt[0] \"shot\"" "[1] Name \"Latte\"  Amt \"7500\"" \
    "3. cancel" "event 5000 (end)  data \"CANCEL\"" "ResCd \"0\"  ResMsg \"취소완료\"" \
    "payment and cancel ended with ResCd 0"
  # The cancel reached the agent with the approval the payment returned.
  [[ "$(grep '"cmd":"VelkaRun"' "$VELKA_SIM_JOURNAL")" == *'"ApprovalNo":"30012345"'* ]] ||
    fail "the cancel did not carry the payment's approval number"
fi
echo "PASS ($mode)"
