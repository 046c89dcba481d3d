#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kelmor-IRV. The start folder is the current folder
# unless IRV_START_DIR names another; it holds WIN_IRV.MEM and the installation file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
start_dir=${IRV_START_DIR:-$PWD}
mkdir -p "$start_dir"
cd "$start_dir"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec xvfb-run -a "$root/build/src/app/kelmor-irv" "$@"
fi
exec "$root/build/src/app/kelmor-irv" "$@"
