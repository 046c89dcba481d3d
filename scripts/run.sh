#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kelmor-IRV. The start folder holds WIN_IRV.MEM and
# the installation file: IRV_START_DIR when it is given, otherwise a folder of its own in the
# user's home folder, ~/kelmor-irv, so that nothing of the register lands in the checkout.
# IRV_NO_BUILD=1 starts the program already built in build/ without installing or building (the
# test suite starts the script that way, so that it never rebuilds the binaries other tests run).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${IRV_NO_BUILD:-0}" != 1 ]; then
  bash "$root/scripts/install-deps.sh"
  bash "$root/scripts/build.sh"
fi
start_dir=${IRV_START_DIR:-$HOME/kelmor-irv}
mkdir -p "$start_dir"
cd "$start_dir"
echo "Folder startowy programu: $PWD" >&2
if [ -z "${IRV_START_DIR:-}" ]; then
  echo "(inny folder startowy: IRV_START_DIR=/ścieżka/do/folderu bash scripts/run.sh)" >&2
fi
if [ ! -e IRV_INST.MEM ]; then
  cat >&2 <<EOF
Pierwsze uruchomienie w tym folderze. Program pokaże najpierw okno instalacji
(nazwa i adres firmy, hasło ogólne administratora i hasło specjalne wiersza
poleceń), a potem zapyta o folder roboczy bazy danych, proponując:
  $PWD/dane
Jak założyć bazę i pierwszego użytkownika, opisuje rozdział 1 podręcznika:
  $root/docs/podrecznik.md
EOF
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec xvfb-run -a "$root/build/src/app/kelmor-irv" "$@"
fi
exec "$root/build/src/app/kelmor-irv" "$@"
