#!/usr/bin/env bash
# Builds the whole program for Windows on this Debian machine and packs it into an installer:
#   1. Qt 6 for Windows (Core, Gui, Widgets, PrintSupport, Test and the Windows platform plugin),
#      cross-built with MinGW-w64 from the Debian archive's source package of qt6-base, the same
#      version as the Linux Qt, whose tools (moc, rcc, uic) serve as the host tools;
#   2. libsodium and GoogleTest for MinGW (scripts/mingw-deps.sh);
#   3. kelmor-irv.exe and irvtool.exe, the full build with the screens;
#   4. the installer, made with NSIS (makensis): one folder with the programs, the Qt DLLs, the
#      platform plugin, the MinGW runtime DLLs and Qt's Polish translations, a Start-menu entry and
#      an uninstaller.
# Everything built from the archive goes to the same cache as mingw-deps.sh (IRV_MINGW_CACHE,
# default /var/cache/kelmor-mingw) with a version stamp, so a second run rebuilds only the program.
# Not part of the tests (scripts/test.sh); the first run builds Qt and takes long.
# Options (environment): IRV_WIN_JOBS (parallel jobs, default 5), IRV_WIN_APP_DIR (the program's
# build folder, default build-win-app), IRV_WIN_OUT (where the installer goes, default dist/).
# Prints the installer's path as its last line.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
host=x86_64-w64-mingw32
jobs="${IRV_WIN_JOBS:-5}"
app_dir="${IRV_WIN_APP_DIR:-build-win-app}"
out_dir="${IRV_WIN_OUT:-dist}"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

step() { echo "== $*" >&2; }
die() { echo "build-windows: $*" >&2; exit 1; }
elapsed() { echo "$(( $(date +%s) - $1 )) s"; }
t_all=$(date +%s)

# Tools from the Debian archive.
need_pkgs=()
command -v "$host-g++-posix" >/dev/null 2>&1 || need_pkgs+=(g++-mingw-w64-x86-64-posix)
command -v makensis >/dev/null 2>&1 || need_pkgs+=(nsis)
command -v ninja >/dev/null 2>&1 || need_pkgs+=(ninja-build)
[ -x /usr/lib/qt6/libexec/moc ] || need_pkgs+=(qt6-base-dev-tools qt6-base-dev)
[ -d /usr/share/qt6/translations ] || need_pkgs+=(qt6-translations-l10n)
command -v dpkg-source >/dev/null 2>&1 || need_pkgs+=(dpkg-dev)
if [ "${#need_pkgs[@]}" -gt 0 ]; then
  step "Instalacja narzędzi: ${need_pkgs[*]}"
  "${sudo_cmd[@]}" apt-get install -y -qq "${need_pkgs[@]}" >/dev/null
fi

# libsodium and GoogleTest for MinGW; this also sets up the deb-src line and the cache.
step "Biblioteki MinGW (libsodium, GoogleTest)"
t0=$(date +%s)
prefix="$(bash scripts/mingw-deps.sh | tail -n 1)"
cache="$(dirname "$prefix")"
echo "   gotowe: $(elapsed "$t0")" >&2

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

# --- The program ----------------------------------------------------------------------------------
step "kelmor-irv.exe i irvtool.exe (-j $jobs)"
t0=$(date +%s)
export IRV_MINGW_PREFIX="$prefix"
export IRV_MINGW_QT="$qt_prefix"
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
export PKG_CONFIG_PATH=
mkdir -p "$app_dir"
log="$app_dir/build.log"
if ! cmake -S . -B "$app_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_PREFIX_PATH="$qt_prefix;$prefix" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DCMAKE_BUILD_TYPE=Release >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  die "konfiguracja programu się nie udała (zob. $log)."
fi
targets=(kelmor-irv irvtool)
# The user guide (F1) when Debian's python3-markdown is there to make it.
grep -q '^irv_guide:' <(cmake --build "$app_dir" --target help 2>/dev/null | sed 's/^\.\.\. //; s/ .*//; s/$/:/') &&
  targets+=(irv_guide)
# IRV_WIN_TESTS=1: the suites of the screens and the program too, to be run under wine by hand.
[ "${IRV_WIN_TESTS:-0}" = 1 ] && targets+=(test_app test_ui)
if ! cmake --build "$app_dir" -j "$jobs" --target "${targets[@]}" >>"$log" 2>&1; then
  grep -E 'error|FAILED' "$log" | head -n 40 >&2
  die "budowa programu się nie udała (zob. $log)."
fi
echo "   program gotowy: $(elapsed "$t0")" >&2

# --- The installer --------------------------------------------------------------------------------
step "Instalator (NSIS)"
t0=$(date +%s)
stage="$app_dir/stage"
rm -rf "$stage"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/imageformats" "$stage/translations"
cp "$app_dir/src/app/kelmor-irv.exe" "$app_dir/src/tools/irvtool.exe" "$stage/"
for m in Core Gui Widgets PrintSupport; do cp "$qt_prefix/bin/Qt6$m.dll" "$stage/"; done
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
[ -e "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" ] && cp "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
for f in qjpeg qico qgif; do
  [ -e "$qt_prefix/plugins/imageformats/$f.dll" ] && cp "$qt_prefix/plugins/imageformats/$f.dll" "$stage/imageformats/"
done
# The MinGW runtime that the Qt libraries are linked with.
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  f="$("$host-g++-posix" -print-file-name="$dll")"
  [ -e "$f" ] || f="/usr/$host/lib/$dll"
  [ -e "$f" ] || die "brak biblioteki $dll z MinGW-w64."
  cp "$f" "$stage/"
done
# Qt's own Polish texts (buttons, the print preview, the file and printer dialogs), which
# src/ui/translations.cpp loads from "translations" beside the program.
cp /usr/share/qt6/translations/qtbase_pl.qm "$stage/translations/"
[ -d "$app_dir/src/app/podrecznik" ] && cp -r "$app_dir/src/app/podrecznik" "$stage/"
rmdir "$stage"/* 2>/dev/null || true

# Every DLL that a program or library asks for is either beside it or one of Windows' own.
missing=()
while IFS= read -r -d '' bin; do
  while read -r dll; do
    lower="$(echo "$dll" | tr 'A-Z' 'a-z')"
    case "$lower" in
      kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll|oleaut32.dll|comdlg32.dll|\
      winspool.drv|ws2_32.dll|msvcrt.dll|imm32.dll|winmm.dll|uxtheme.dll|dwmapi.dll|version.dll|\
      netapi32.dll|userenv.dll|mpr.dll|setupapi.dll|shlwapi.dll|crypt32.dll|bcrypt.dll|wtsapi32.dll|\
      d3d9.dll|d3d11.dll|dxgi.dll|dwrite.dll|d2d1.dll|dcomp.dll|authz.dll|secur32.dll|rpcrt4.dll|\
      comctl32.dll|ntdll.dll|shcore.dll|wininet.dll|iphlpapi.dll|dnsapi.dll|usp10.dll|api-ms-win-*) ;;
      *) [ -n "$(find "$stage" -maxdepth 1 -iname "$dll" -print -quit)" ] || missing+=("$(basename "$bin"): $dll") ;;
    esac
  done < <("$host-objdump" -p "$bin" | sed -n 's/^\s*DLL Name: //p')
done < <(find "$stage" \( -name '*.exe' -o -name '*.dll' \) -print0)
[ "${#missing[@]}" -eq 0 ] || die "brakujące biblioteki: ${missing[*]}"

# The lists of files for the installer and the uninstaller.
nsis_dir="$app_dir/nsis"
rm -rf "$nsis_dir"
mkdir -p "$nsis_dir"
cp scripts/windows/kelmor-irv.nsi "$nsis_dir/"
stage_abs="$(cd "$stage" && pwd)"
{
  (cd "$stage" && find . -type d | sort) | while read -r d; do
    rel="${d#./}"; [ "$d" = . ] && rel=""
    win="${rel//\//\\}"
    echo "SetOutPath \"\$INSTDIR${win:+\\$win}\""
    find "$stage_abs/$rel" -maxdepth 1 -type f | sort | while read -r f; do echo "File \"$f\""; done
  done
} >"$nsis_dir/files.nsh"
{
  (cd "$stage" && find . -type f | sort) | while read -r f; do
    rel="${f#./}"; echo "Delete \"\$INSTDIR\\${rel//\//\\}\""
  done
  (cd "$stage" && find . -mindepth 1 -type d | sort -r) | while read -r d; do
    rel="${d#./}"; echo "RMDir \"\$INSTDIR\\${rel//\//\\}\""
  done
} >"$nsis_dir/uninstall.nsh"
version="$(sed -n 's/.*ap_ver = "v\.\([^"]*\)".*/\1/p' src/common/program_state.h)"
mkdir -p "$out_dir"
out_abs="$(cd "$out_dir" && pwd)/kelmor-irv-$version-setup.exe"
if ! (cd "$nsis_dir" && makensis -V2 -DSTAGE="$stage_abs" -DOUTFILE="$out_abs" -DVERSION="$version" \
      kelmor-irv.nsi) >"$nsis_dir/makensis.log" 2>&1; then
  tail -n 30 "$nsis_dir/makensis.log" >&2
  die "makensis się nie udał (zob. $nsis_dir/makensis.log)."
fi
echo "   instalator gotowy: $(elapsed "$t0")" >&2
echo "== Razem: $(elapsed "$t_all")" >&2
echo "$out_abs"
