#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, then runs the fuzz targets (clang,
# ASan/UBSan) for a short while. IRV_SANITIZE=1 builds the suites with ASan/UBSan in build-asan/.
# IRV_FUZZ_SECONDS sets how long each fuzz target runs (0 skips them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
# Every #include "layer/..." is one the CMake dependencies of the including layer allow.
python3 scripts/check-layers.py
if [ "${IRV_SANITIZE:-0}" = 1 ]; then
  export IRV_BUILD_DIR=build-asan
  bash scripts/build.sh -DIRV_SANITIZE=ON
else
  export IRV_BUILD_DIR=build
  bash scripts/build.sh
fi
# The Windows branches of the shared pieces and the table engine, compiled with MinGW-w64.
bash scripts/check-windows.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$IRV_BUILD_DIR" --output-on-failure -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --timeout 600
if [ -f scripts/fuzz.sh ] && [ "${IRV_FUZZ_SECONDS:-20}" != 0 ]; then
  bash scripts/fuzz.sh
fi
