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
  # Key and filter expressions of the kinds the schema and the command window use.
  if [ "$t" = fuzz_expr_fuzz ]; then
    i=0
    for e in 'str(pozycja,6)' 'krst+upper(nazwa)' "dtos(z_dnia)+str(kwota,16,2)" 'kwota*stawka/12' \
      '-wielka-wielka' 'z_dnia+30>z_dnia .and. .not. empty(nazwa)' 'left(nazwa,4)=="AB"' \
      'val(substr(nazwa,2,3))*1000000000000' 'str(wielka/0.001,20,3)'; do
      printf '%s' "$e" > "$corpus/seed$i"; i=$((i + 1))
    done
  fi
  # Settings files as the program writes them.
  if [ "$t" = fuzz_mem_fuzz ]; then
    printf 'KELMOR-MEM 1 MIESIAC\nmm_miesiac = 3\nmm_rok = 2024\nmm_rok_rej = .F.\n' > "$corpus/seed0"
    printf 'KELMOR-MEM 1 FOA\nfoa_adr1 = "Firma \\"A\\""\nfoa_dat = {2024.03.14}\n' > "$corpus/seed1"
  fi
  # Inputs that once broke a target are replayed by every run.
  for r in fuzz/regressions/"${t#fuzz_}"-*; do
    if [ -f "$r" ]; then cp "$r" "$corpus/"; fi
  done
  echo "== $t ($seconds s)"
  mkdir -p build-fuzz/artifacts
  "build-fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$t-" "$corpus"
done
