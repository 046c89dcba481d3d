#!/usr/bin/env bash
# Installs what building, running and testing Kelmor-IRV needs on Debian 12.
# Idempotent: when every package is already there it says nothing and does nothing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core
  libsodium-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-xlrd python3-dbfread poppler-utils
  xvfb xauth clang libclang-rt-14-dev clang-format
  qt6-translations-l10n python3-markdown
  # The Windows run of the suites: the cross compiler, wine, and what builds Debian's sources.
  g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev autoconf automake libtool
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Instalacja pakietów: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
