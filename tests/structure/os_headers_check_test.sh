#!/usr/bin/env bash
# Shows that the OS-header check finds what it must: it runs the check on a small tree of its own
# with an offender in each place, then with the offenders allowed, exempt or fixed.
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
: >"$tree/allowed.txt"

out=$(bash "$check" "$tree" "$tree/allowed.txt")
rc=$?
[[ $rc -eq 1 ]] || fail "offenders found but the check returned $rc"
for expected in common/log/clock.cc:2 nfc/agent/text.cc:2 pos/shell/icon.cc:2 pos/sales/answer.cc:2; do
  grep -q "^  $expected:" <<<"$out" || fail "offender $expected not listed"
done
for exempt in common/log/clean.cc common/net/tls.cc nfc/windows/view.cc ui/skin.cc platform/clock_posix.cc; do
  grep -q "$exempt" <<<"$out" && fail "$exempt listed though it may include what it does"
done

# Allowed offenders pass; a stale entry is named for removal.
printf '# comment\ncommon/log/clock.cc\nnfc/agent/text.cc\npos/shell/icon.cc\n' >"$tree/allowed.txt"
echo 'pos/sales/answer.cc  # trailing comment' >>"$tree/allowed.txt"
echo 'common/log/clean.cc' >>"$tree/allowed.txt"
out=$(bash "$check" "$tree" "$tree/allowed.txt")
rc=$?
[[ $rc -eq 0 ]] || fail "every offender allowed but the check returned $rc: $out"
grep -q 'note: common/log/clean.cc' <<<"$out" || fail "stale allow-list entry not named"

# One offender taken off the list fails the check again.
sed -i '/nfc\/agent\/text.cc/d' "$tree/allowed.txt"
out=$(bash "$check" "$tree" "$tree/allowed.txt")
rc=$?
[[ $rc -eq 1 ]] || fail "an offender off the list passed"
grep -q '^  nfc/agent/text.cc:2:' <<<"$out" || fail "offender off the list not listed"

# A wrong root is an error, not a pass.
bash "$check" "$tree/none" "$tree/allowed.txt" >/dev/null 2>&1
[[ $? -eq 2 ]] || fail "a missing root did not fail"

((failures == 0)) && echo "os header check: all cases pass"
exit $((failures > 0))
