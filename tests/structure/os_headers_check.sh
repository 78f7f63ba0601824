#!/usr/bin/env bash
# Keeps the operating system behind platform/: no file in common/, nfc/ or pos/ includes an OS,
# GLib, toolkit or X11 header, and OpenSSL is included only by the network code in common/net/.
# Window folders are exempt. Usage: os_headers_check.sh <source root>
set -u

root=${1:?source root}

# Headers that belong to one operating system or to the toolkit; the platform/ and ui/ floors are
# the only places for them.
os_headers='unistd\.h|sys/|fcntl\.h|termios\.h|pthread\.h|dlfcn\.h|dirent\.h|poll\.h|signal\.h'
os_headers+='|spawn\.h|netdb\.h|netinet/|arpa/|asm/|linux/|pwd\.h|grp\.h|sched\.h|semaphore\.h'
os_headers+='|syslog\.h|windows\.h|winsock2\.h|ws2tcpip\.h'
os_headers+='|glib\.h|glib-unix\.h|glib/|gio/|gobject/|gmodule\.h|gtk/|gdk/|gdk-pixbuf/|X11/'
os_headers+='|cairo|pango/|canberra\.h'
include_re="^[[:space:]]*#[[:space:]]*include[[:space:]]*<(${os_headers})"
openssl_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*<openssl/'

# Folders that hold windows may use the toolkit.
exempt_re='^nfc/windows/'

cd "$root" || exit 2
for top in common nfc pos; do
  if [[ ! -d $top ]]; then
    echo "no folder $root/$top: wrong source root?" >&2
    exit 2
  fi
done

offenders=()
while IFS= read -r -d '' file; do
  file=${file#./}
  [[ $file =~ $exempt_re ]] && continue
  hits=$(grep -nE "$include_re" "$file")
  if [[ ! $file =~ ^common/net/ ]]; then
    ssl=$(grep -nE "$openssl_re" "$file")
    [[ -n $ssl ]] && hits+=${hits:+$'\n'}$ssl
  fi
  [[ -z $hits ]] && continue
  while IFS= read -r hit; do offenders+=("$file:$hit"); done <<<"$hits"
done < <(find common nfc pos -type f \( -name '*.h' -o -name '*.cc' -o -name '*.c' -o -name '*.hpp' \
         -o -name '*.cpp' \) -print0 | sort -z)

if ((${#offenders[@]} > 0)); then
  echo "OS, GLib, toolkit or OpenSSL headers above platform/ (put the call behind platform/ or ui/):"
  printf '  %s\n' "${offenders[@]}"
  exit 1
fi
echo "no OS header above platform/"
exit 0
