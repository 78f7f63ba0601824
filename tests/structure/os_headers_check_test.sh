#!/usr/bin/env bash
# Shows that the OS-header check finds what it must: it runs the check on a small tree of its own
# with an offender in each place, then with the offenders fixed.
set -u

check=${1:?path of os_headers_check.sh}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

put() {  # put <file> <line>
  mkdir -p "$tree/$(dirname "$1")"
  printf '// fixture\n%s\n' "$2" >"$tree/$1"
}

put common/log/clean.cc '#include <string>'
put common/log/clock.cc '#include <sys/time.h>'
put nfc/agent/text.cc '#  include <glib.h>'
put pos/shell/icon.cc '#include <gdk/gdkx.h>'
put pos/sales/answer.cc '#include <openssl/ssl.h>'
put common/net/tls.cc '#include <openssl/ssl.h>'
put nfc/windows/view.cc '#include <gtk/gtk.h>'
put ui/skin.cc '#include <gtk/gtk.h>'
put platform/clock_posix.cc '#include <unistd.h>'
out=$(bash "$check" "$tree")
rc=$?
[[ $rc -eq 1 ]] || fail "offenders found but the check returned $rc"
for expected in common/log/clock.cc:2 nfc/agent/text.cc:2 pos/shell/icon.cc:2 pos/sales/answer.cc:2; do
  grep -q "^  $expected:" <<<"$out" || fail "offender $expected not listed"
done
for exempt in common/log/clean.cc common/net/tls.cc nfc/windows/view.cc ui/skin.cc platform/clock_posix.cc; do
  grep -q "$exempt" <<<"$out" && fail "$exempt listed though it may include what it does"
done

# With the offenders' calls behind the seam, the tree passes.
for fixed in common/log/clock.cc nfc/agent/text.cc pos/shell/icon.cc pos/sales/answer.cc; do
  put "$fixed" '#include "platform/clock.h"'
done
out=$(bash "$check" "$tree")
rc=$?
[[ $rc -eq 0 ]] || fail "a clean tree failed the check ($rc): $out"

# One offender back fails the check again.
put nfc/agent/text.cc '#include <unistd.h>'
out=$(bash "$check" "$tree")
rc=$?
[[ $rc -eq 1 ]] || fail "an offender passed"
grep -q '^  nfc/agent/text.cc:2:' <<<"$out" || fail "the offender is not listed"

# A wrong root is an error, not a pass.
bash "$check" "$tree/none" >/dev/null 2>&1
[[ $? -eq 2 ]] || fail "a missing root did not fail"

((failures == 0)) && echo "os header check: all cases pass"
exit $((failures > 0))
