#!/usr/bin/env bash
# Builds the libraries that the Windows build of the logic needs, with MinGW-w64, from Debian's own
# sources: libsodium from its source package (apt-get source, through a deb-src line for the same
# archive), GoogleTest from /usr/src/googletest. They go to a cache outside the repository
# (IRV_MINGW_CACHE, default /var/cache/kelmor-mingw, else ~/.cache/kelmor-mingw), so that only the
# first run on a machine builds them; a later run finds them and does nothing.
# Prints the cache folder as its last line.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
host=x86_64-w64-mingw32
cache="${IRV_MINGW_CACHE:-}"
if [ -z "$cache" ]; then
  if mkdir -p /var/cache/kelmor-mingw 2>/dev/null && [ -w /var/cache/kelmor-mingw ]; then
    cache=/var/cache/kelmor-mingw
  else
    cache="$HOME/.cache/kelmor-mingw"
  fi
fi
mkdir -p "$cache"
prefix="$cache/$host"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# One builder at a time per cache (two test runs on one machine).
exec 9>"$cache/.lock"
flock 9

sodium_ver="$(dpkg-query -W -f='${Version}' libsodium-dev 2>/dev/null || echo unknown)"
gtest_ver="$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || dpkg-query -W -f='${Version}' libgtest-dev)"
stamp_sodium="$prefix/.sodium-$sodium_ver"
stamp_gtest="$prefix/.gtest-$gtest_ver"

# The source list of the archive this machine installs from, for source packages.
ensure_deb_src() {
  if apt-get source --print-uris -qq libsodium >/dev/null 2>&1 &&
     [ -n "$(apt-get source --print-uris -qq libsodium 2>/dev/null)" ]; then
    return 0
  fi
  local list=/etc/apt/sources.list.d/kelmor-src.sources
  if [ ! -e "$list" ] && [ -e /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo_cmd[@]}" tee "$list" >/dev/null
  elif [ ! -e "$list" ] && [ -e /etc/apt/sources.list ]; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/kelmor-src.list >/dev/null
  fi
  # Another apt-get may hold the lists' lock for a moment.
  local i
  for i in 1 2 3 4 5 6 7 8 9 10; do
    if "${sudo_cmd[@]}" apt-get update -qq >/dev/null 2>&1; then return 0; fi
    sleep 6
  done
  echo "apt-get update się nie udało." >&2
  return 1
}

if [ ! -e "$stamp_sodium" ]; then
  echo "Windows: budowa libsodium ($sodium_ver) dla MinGW-w64..." >&2
  t0=$(date +%s)
  ensure_deb_src
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && apt-get source -qq --download-only libsodium >/dev/null 2>&1 &&
     dpkg-source -x --no-check ./*.dsc src >/dev/null)
  # Debian's tarball carries configure.ac only.
  (cd "$work/src" && autoreconf -fi >/dev/null 2>&1 &&
     ./configure --host="$host" --prefix="$prefix" --disable-shared --enable-static \
       --disable-dependency-tracking --with-pic >/dev/null &&
     make -j"$jobs" >/dev/null 2>&1 && make install >/dev/null)
  rm -rf "$work"
  trap - EXIT
  rm -f "$prefix"/.sodium-*
  touch "$stamp_sodium"
  echo "Windows: libsodium gotowe w $(( $(date +%s) - t0 )) s." >&2
fi

if [ ! -e "$stamp_gtest" ]; then
  echo "Windows: budowa GoogleTest ($gtest_ver) dla MinGW-w64..." >&2
  t0=$(date +%s)
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  cmake -S /usr/src/googletest -B "$work" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$work" -j "$jobs" >/dev/null
  cmake --install "$work" >/dev/null
  rm -rf "$work"
  trap - EXIT
  rm -f "$prefix"/.gtest-*
  touch "$stamp_gtest"
  echo "Windows: GoogleTest gotowe w $(( $(date +%s) - t0 )) s." >&2
fi

echo "$prefix"
