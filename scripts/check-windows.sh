#!/usr/bin/env bash
# Compiles the Windows branches of the shared pieces and the table engine (src/common/*.cpp,
# src/data/*.cpp) with the MinGW-w64 cross compiler, so that code under `#ifdef _WIN32` is at
# least compiled on Linux. Object files go to a temporary folder and are thrown away.
# Needs: g++-mingw-w64-x86-64-posix (apt). Usage: scripts/check-windows.sh [file.cpp ...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cxx="${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}"
if ! command -v "$cxx" >/dev/null 2>&1; then
  cxx=x86_64-w64-mingw32-g++
fi
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "Brak kompilatora MinGW-w64 (pakiet g++-mingw-w64-x86-64-posix)." >&2
  exit 2
fi

if [ $# -gt 0 ]; then
  files=("$@")
else
  files=("$root"/src/common/*.cpp "$root"/src/data/*.cpp)
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# libsodium's headers serve every system; they are lent from the Linux package (only them, never
# the rest of /usr/include, whose headers belong to the Linux C library).
mkdir -p "$out/include"
if [ -e /usr/include/sodium.h ]; then
  ln -s /usr/include/sodium.h "$out/include/sodium.h"
  ln -s /usr/include/sodium "$out/include/sodium"
fi

# The warnings of cmake/CompilerWarnings.cmake.
flags=(-std=c++20 -c -I"$root/src" -isystem "$out/include"
       -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
       -Wpedantic -Wimplicit-fallthrough -Wconversion -Wno-sign-conversion)
jobs="$(nproc 2>/dev/null || echo 2)"

failed=0
count=0
pids=()
names=()
for f in "${files[@]}"; do
  case "$f" in
    */ui/*) continue ;;  # screens are built with Qt, not by this check
  esac
  count=$((count + 1))
  obj="$out/$(basename "$f").o"
  "$cxx" "${flags[@]}" "$f" -o "$obj" >"$obj.log" 2>&1 &
  pids+=($!)
  names+=("$f")
  if [ ${#pids[@]} -ge "$jobs" ]; then
    if ! wait "${pids[0]}"; then failed=1; echo "BŁĄD: ${names[0]}"; fi
    cat "$out/$(basename "${names[0]}").o.log"
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then failed=1; echo "BŁĄD: ${names[$i]}"; fi
  cat "$out/$(basename "${names[$i]}").o.log"
done

if [ "$failed" -ne 0 ]; then
  echo "Kompilacja dla Windows: są błędy." >&2
  exit 1
fi
echo "Kompilacja dla Windows: bez błędów (plików: $count)."
