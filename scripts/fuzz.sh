#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan/UBSan) in build-fuzz/, writes their seed corpus and
# runs each target for IRV_FUZZ_SECONDS seconds (30 unless told).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds=${IRV_FUZZ_SECONDS:-30}
gen=()
command -v ninja >/dev/null 2>&1 && [ ! -f build-fuzz/Makefile ] && gen=(-G Ninja)
CC=clang CXX=clang++ cmake -S . -B build-fuzz "${gen[@]}" -DIRV_BUILD_FUZZ=ON -DIRV_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=$(cd fuzz && ls ./*_fuzz.cpp | sed 's#^\./#fuzz_#; s#\.cpp$##')
cmake --build build-fuzz -j "$(nproc)" --target fuzz_make_seeds $targets
for t in $targets; do
  corpus="build-fuzz/corpus/$t"
  mkdir -p "$corpus"
  if [ "$t" = fuzz_table_fuzz ] || [ "$t" = fuzz_dos_table_fuzz ]; then
    build-fuzz/fuzz/fuzz_make_seeds "$corpus"
  fi
  echo "== $t ($seconds s)"
  "build-fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
done
