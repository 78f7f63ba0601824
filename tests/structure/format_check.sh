#!/usr/bin/env bash
# Every C and C++ file of the tree is formatted by the root .clang-format, so a change shows only
# what it changes. Usage: format_check.sh <source root>
set -u

root=${1:?source root}
cd "$root" || exit 2
if ! command -v clang-format >/dev/null; then
  echo "clang-format is missing (scripts/setup.sh installs it)" >&2
  exit 2
fi
if [[ ! -f .clang-format ]]; then
  echo "no .clang-format in $root: wrong source root?" >&2
  exit 2
fi

# One clang-format run over every file; it names each file it would change.
mapfile -t unformatted < <(find platform common ui nfc pos sim resources tests bench examples fuzz \
  -type f \( -name '*.h' -o -name '*.cc' -o -name '*.c' \) -print0 | sort -z |
  xargs -0 clang-format --dry-run --Werror 2>&1 | grep -oE '^[^:]+:[0-9]+:[0-9]+: (warning|error)' |
  cut -d: -f1 | sort -u)

if ((${#unformatted[@]} > 0)); then
  echo "not formatted by .clang-format (run clang-format -i on them):"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
echo "every file formatted"
exit 0
