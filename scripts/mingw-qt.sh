#!/usr/bin/env bash
# Builds Qt 6 for Windows once per machine (Core, Gui, Widgets, PrintSupport, Test and the Windows
# platform plugin), cross-built with MinGW-w64 from the Debian archive's source package of
# qt6-base, the same version as the Linux Qt, whose tools (moc, rcc, uic) serve as the host tools.
# It goes to the cache of scripts/mingw-deps.sh (IRV_MINGW_CACHE, default /var/cache/kelmor-mingw)
# with a stamp of the version and the options, so a later run builds nothing; a build cut short
# goes on from where it stopped. Used by scripts/build-windows.sh and, with IRV_WIN_SCREENS=1, by
# scripts/test-windows.sh. Options: IRV_WIN_JOBS (parallel jobs, default 5). Prints the folder of
# the Qt built as its last line.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${IRV_WIN_JOBS:-5}"

step() { echo "== $*" >&2; }
die() { echo "mingw-qt: $*" >&2; exit 1; }
elapsed() { echo "$(( $(date +%s) - $1 )) s"; }

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
need_pkgs=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || need_pkgs+=(g++-mingw-w64-x86-64-posix)
command -v ninja >/dev/null 2>&1 || need_pkgs+=(ninja-build)
[ -x /usr/lib/qt6/libexec/moc ] || need_pkgs+=(qt6-base-dev-tools qt6-base-dev)
command -v dpkg-source >/dev/null 2>&1 || need_pkgs+=(dpkg-dev)
if [ "${#need_pkgs[@]}" -gt 0 ]; then
  step "Instalacja narzędzi: ${need_pkgs[*]}"
  "${sudo_cmd[@]}" apt-get install -y -qq "${need_pkgs[@]}" >/dev/null
fi

# The cache and the deb-src line are those of the MinGW libraries.
prefix="$(bash scripts/mingw-deps.sh | tail -n 1)"
cache="$(dirname "$prefix")"
host=x86_64-w64-mingw32

# --- Qt for Windows -----------------------------------------------------------------------------
qt_ver="$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)"
[ -n "$qt_ver" ] || die "brak qt6-base-dev: nie wiadomo, którą wersję Qt budować."
# What Qt is built with; a change of the list is a new stamp, so the cache is rebuilt.
qt_options=(
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_network=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_opengl=OFF
  -DFEATURE_dynamicgl=OFF
  -DFEATURE_vulkan=OFF
  # Stays on: Qt 6.4's print engine needs the DirectWrite font engine that is built with it.
  -DFEATURE_direct2d=ON
  -DFEATURE_tabletevent=OFF
  -DFEATURE_zstd=OFF
  -DFEATURE_icu=OFF
  -DFEATURE_glib=OFF
  -DFEATURE_openssl=OFF
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_doubleconversion=OFF
)
qt_hash="$(printf '%s\n' "${qt_options[@]}" | sha1sum | cut -c1-8)"
qt_prefix="$cache/qt6-$host"
stamp_qt="$qt_prefix/.qt6-$qt_ver-$qt_hash"

# Qt's build holds its own lock: the test run's mingw-deps.sh must not wait for it.
exec 8>"$cache/.lock-qt"
flock 8
if [ ! -e "$stamp_qt" ]; then
  step "Qt $qt_ver dla Windows (pierwsza budowa trwa długo; -j $jobs)"
  t0=$(date +%s)
  src_dir="$cache/src"
  mkdir -p "$src_dir"
  dsc="$(ls "$src_dir"/qt6-base_"${qt_ver#*:}".dsc 2>/dev/null || true)"
  if [ -z "$dsc" ]; then
    (cd "$src_dir" && apt-get source -qq --download-only "qt6-base=$qt_ver" >/dev/null 2>&1) ||
      die "apt-get source qt6-base=$qt_ver się nie udało (brak linii deb-src?)."
    dsc="$(ls "$src_dir"/qt6-base_"${qt_ver#*:}".dsc)"
  fi
  qt_src="$cache/qtbase-src-$qt_ver"
  if [ ! -e "$qt_src/.unpacked" ]; then
    rm -rf "$qt_src"
    dpkg-source -x --no-check "$dsc" "$qt_src" >/dev/null
    # dpkg-source leaves a copy of the tarball beside the tree; the one in src/ is kept.
    rm -f "$cache"/qt6-base_*.orig.tar.* "$cache"/qt6-base_*.debian.tar.*
    touch "$qt_src/.unpacked"
  fi
  # One build folder per version: a change of the options reconfigures it and builds what changed.
  qt_build="${IRV_QT_BUILD_DIR:-$cache/qtbase-build-$qt_ver}"
  log="$cache/qtbase-build.log"
  echo "   dziennik: $log" >&2
  if ! cmake -S "$qt_src" -B "$qt_build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
      -DCMAKE_INSTALL_PREFIX="$qt_prefix" "${qt_options[@]}" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    die "konfiguracja Qt się nie udała (zob. $log)."
  fi
  if ! cmake --build "$qt_build" -j "$jobs" >>"$log" 2>&1; then
    grep -E 'error|FAILED' "$log" | head -n 40 >&2
    die "budowa Qt się nie udała (zob. $log); ponowne uruchomienie buduje dalej."
  fi
  rm -rf "$qt_prefix"
  cmake --install "$qt_build" >>"$log" 2>&1 || die "instalacja Qt się nie udała (zob. $log)."
  touch "$stamp_qt"
  rm -rf "$qt_build" "$qt_src"
  echo "   Qt gotowe: $(elapsed "$t0")" >&2
else
  step "Qt $qt_ver dla Windows: z pamięci podręcznej ($qt_prefix)"
fi
flock -u 8
echo "$qt_prefix"
