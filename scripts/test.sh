#!/usr/bin/env bash
# Installs what is missing, checks the written rules, builds, and runs every test, then runs the
# fuzz targets (clang, ASan/UBSan) for a short while. IRV_SANITIZE=1 builds the suites with
# ASan/UBSan in build-asan/. IRV_FUZZ_SECONDS sets how long each fuzz target runs (0 skips them).
# After the Linux suites the Windows build of the logic runs its suites under wine
# (scripts/test-windows.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
# Every #include "layer/..." is one the CMake dependencies of the including layer allow.
python3 scripts/check-layers.py
# The written rules of docs/architecture.md that a machine can see (IRV_RULES_SKIP_FORMAT=1 leaves
# the format rule out).
python3 scripts/check-rules.py
if [ "${IRV_SANITIZE:-0}" = 1 ]; then
  export IRV_BUILD_DIR=build-asan
  bash scripts/build.sh -DIRV_SANITIZE=ON
else
  # The suites run on the Release build (-O3), and its output is held free of warnings: a second
  # build just for the warnings would not fit the time a two-core machine has.
  export IRV_BUILD_DIR=build
  mkdir -p "$IRV_BUILD_DIR"
  bash scripts/build.sh -DCMAKE_BUILD_TYPE=Release 2>&1 | tee "$IRV_BUILD_DIR/build-output.log"
  python3 scripts/check-rules.py --only-build-log --build-log "$IRV_BUILD_DIR/build-output.log"
fi
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$IRV_BUILD_DIR" --output-on-failure -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --timeout 600
# The logic and its suites built for Windows and run under wine (IRV_WINDOWS=0 leaves it out).
if [ "${IRV_WINDOWS:-1}" != 0 ]; then
  bash scripts/test-windows.sh
fi
if [ -f scripts/fuzz.sh ] && [ "${IRV_FUZZ_SECONDS:-20}" != 0 ]; then
  bash scripts/fuzz.sh
fi
