#!/usr/bin/env bash
# Builds the logic layers and their suites for Windows with MinGW-w64 (into build-win/, or
# $IRV_WIN_BUILD_DIR) and runs every suite under wine. The libraries built for Windows come from
# scripts/mingw-deps.sh, which builds them once per machine. Prints one line per suite and a
# closing "N passed, N failed" line of the Windows run; exits non-zero when a test failed.
#
# IRV_WIN_SCREENS=1 runs the screen and program suites (test_ui, test_app) too: they need Qt built
# for Windows (scripts/mingw-qt.sh, once per machine: about 7 minutes on 5 cores of this machine,
# far longer on 2), so they are not part of the default run. They are built in build-win-ui/
# ($IRV_WIN_UI_BUILD_DIR) and run with the Qt and MinGW runtime DLLs on wine's path, Qt's Polish
# texts beside them and Qt's offscreen platform.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build_dir="${IRV_WIN_BUILD_DIR:-build-win}"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"

prefix="$(bash scripts/mingw-deps.sh | tail -n 1)"
export IRV_MINGW_PREFIX="$prefix"
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
export PKG_CONFIG_PATH=
gen=()
command -v ninja >/dev/null 2>&1 && [ ! -f "$build_dir/Makefile" ] && gen=(-G Ninja)
cmake -S . -B "$build_dir" "${gen[@]}" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_PREFIX_PATH="$prefix" -DIRV_LOGIC_ONLY=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" -j "$jobs"

ui_suites=()
if [ "${IRV_WIN_SCREENS:-0}" = 1 ]; then
  ui_dir="${IRV_WIN_UI_BUILD_DIR:-build-win-ui}"
  qt_prefix="$(IRV_WIN_JOBS="$jobs" bash scripts/mingw-qt.sh | tail -n 1)"
  IRV_MINGW_QT="$qt_prefix" cmake -S . -B "$ui_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_PREFIX_PATH="$qt_prefix;$prefix" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
  IRV_MINGW_QT="$qt_prefix" cmake --build "$ui_dir" -j "$jobs" --target test_ui test_app
  for s in ui app; do
    mkdir -p "$ui_dir/tests/$s/translations"
    cp /usr/share/qt6/translations/qtbase_pl.qm "$ui_dir/tests/$s/translations/"
    ui_suites+=("$ui_dir/tests/$s/test_$s.exe")
  done
  # The Qt DLLs and the MinGW runtime they are linked with (the suites themselves are static).
  winpath() { printf 'Z:%s' "${1//\//\\}"; }
  gcc_dlls="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
  export WINEPATH="$(winpath "$qt_prefix/bin");$(winpath "$gcc_dlls");$(winpath /usr/x86_64-w64-mingw32/lib)"
  export QT_PLUGIN_PATH="$(winpath "$qt_prefix/plugins")"
  export QT_QPA_PLATFORM=offscreen
fi

# A wine prefix of our own for this checkout, made once, so that two runs on one machine never
# share a wine server (the run ends by stopping its server); wine's dialogs and debug chatter stay off.
export WINEPREFIX="${IRV_WINEPREFIX:-$HOME/.cache/kelmor-wine-$(printf '%s' "$root" | md5sum | cut -c1-8)}"
export WINEDEBUG=-all
# No debugger on a crash either: the suite ends and its missing closing lines count as a failure.
export WINEDLLOVERRIDES="mscoree,mshtml=,winedbg.exe=d"
unset DISPLAY
wine=wine
command -v wine64 >/dev/null 2>&1 && wine=wine64
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi

passed=0
failed=0
skipped=0
bad=()
mapfile -t suites < <(find "$build_dir/tests" -name 'test_*.exe' | sort)
suites+=("${ui_suites[@]}")
for exe in "${suites[@]}"; do
  name="$(basename "$exe" .exe)"
  log="$build_dir/$name.log"
  start=$(date +%s)
  set +e
  timeout 900 "$wine" "$exe" --gtest_brief=1 --gtest_color=no >"$log" 2>&1
  rc=$?
  set -e
  # GoogleTest's closing lines: "[==========] N tests from M test suites ran.", "[  PASSED  ] N tests.",
  # "[  SKIPPED ] N tests."; the rest failed.
  p=$(grep -aoE '^\[  PASSED  \] [0-9]+ tests?\.' "$log" | grep -oE '[0-9]+' | tail -n 1 || true)
  ran=$(grep -aoE '^\[==========\] [0-9]+ tests? from .* ran' "$log" | grep -oE '[0-9]+' | head -n 1 || true)
  s=$(grep -aoE '^\[  SKIPPED \] [0-9]+ tests?\.' "$log" | grep -oE '[0-9]+' | tail -n 1 || true)
  p=${p:-0}; s=${s:-0}; ran=${ran:-0}
  f=$((ran - p - s))
  if [ "$rc" -ne 0 ] && [ "$f" -eq 0 ]; then f=1; fi
  # A suite that ends without GoogleTest's closing lines did not finish, whatever its exit code.
  if [ -z "$(grep -aE '^\[==========\] [0-9]+ tests? from .* ran' "$log" || true)" ]; then
    if [ "$f" -eq 0 ]; then f=1; fi
    if [ "$rc" -eq 0 ]; then rc=1; fi
  fi
  passed=$((passed + p)); failed=$((failed + f)); skipped=$((skipped + s))
  echo "Windows (wine): $name: $p passed, $f failed, $s skipped ($(( $(date +%s) - start )) s)"
  if [ "$rc" -ne 0 ]; then
    bad+=("$name")
    grep -aE '^\[  FAILED  \]|Failure|error:' "$log" | head -n 40 || true
    [ "$f" -eq 1 ] && tail -n 20 "$log"
  fi
done
wineserver -k >/dev/null 2>&1 || true
echo "Windows: $passed passed, $failed failed, $skipped skipped"
[ "${#bad[@]}" -eq 0 ]
