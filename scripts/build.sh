#!/usr/bin/env bash
# Configures and builds into build/ (or $IRV_BUILD_DIR). Extra arguments go to cmake's configure.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${IRV_BUILD_DIR:-build}
gen=()
command -v ninja >/dev/null 2>&1 && [ ! -f "$build_dir/Makefile" ] && gen=(-G Ninja)
cmake -S . -B "$build_dir" "${gen[@]}" "$@" >/dev/null
cmake --build "$build_dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
