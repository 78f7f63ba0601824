#!/usr/bin/env bash
# Installs the Debian packages the build, the demo and the tests need, only when one is missing.
# Quick when everything is there: one dpkg-query, no network.
#
#   scripts/setup.sh                  # what the build, the demo and the tests need
#   scripts/setup.sh clang ...        # these packages instead (make fuzz asks for its compiler)
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  libssl-dev openssl libjsoncpp-dev libglib2.0-dev libgtk-3-dev fonts-nanum libcanberra-dev
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool imagemagick openbox
  dpkg-dev file python3 clang-format
)
(($#)) && packages=("$@")

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
