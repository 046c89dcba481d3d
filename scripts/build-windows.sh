#!/usr/bin/env bash
# Builds the whole program for Windows on this Debian machine and packs it into an installer:
#   1. Qt 6 for Windows (Core, Gui, Widgets, PrintSupport, Test and the Windows platform plugin),
#      cross-built with MinGW-w64 from the Debian archive's source package of qt6-base, the same
#      version as the Linux Qt, whose tools (moc, rcc, uic) serve as the host tools
#      (scripts/mingw-qt.sh);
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
# Signing (Authenticode, with osslsigncode), when a certificate is given: IRV_SIGN_PFX (a PKCS#12
# file with the certificate and its key), IRV_SIGN_PASSWORD_FILE (a file holding its password;
# none when the file has no password), IRV_SIGN_TIMESTAMP (a time-stamping server's address,
# optional). Every program and DLL, the installer and the uninstaller are then signed.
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
if [ -n "${IRV_SIGN_PFX:-}" ]; then
  [ -r "$IRV_SIGN_PFX" ] || die "nie można odczytać certyfikatu IRV_SIGN_PFX=$IRV_SIGN_PFX."
  command -v osslsigncode >/dev/null 2>&1 || need_pkgs+=(osslsigncode)
fi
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

# --- Qt for Windows (scripts/mingw-qt.sh; built once, then from the cache) ---------------------
qt_prefix="$(IRV_WIN_JOBS="$jobs" bash scripts/mingw-qt.sh | tail -n 1)"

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

# Every program and DLL without its debug information (most of it Debian's libstdc++'s), which is
# kept beside the build in symbols/, one <file>.debug each, linked from the file by name and
# checksum so that a debugger given that folder finds it.
symbols="$app_dir/symbols"
rm -rf "$symbols"
size_before=$(du -sk "$stage" | cut -f1)
while IFS= read -r -d '' bin; do
  rel="${bin#"$stage"/}"
  "$host-objdump" -h "$bin" | grep -q ' \.debug_' || continue
  mkdir -p "$symbols/$(dirname "$rel")"
  dbg="$symbols/$rel.debug"
  "$host-objcopy" --only-keep-debug "$bin" "$dbg"
  "$host-objcopy" --strip-all --add-gnu-debuglink="$dbg" "$bin" "$bin.stripped"
  mv -f "$bin.stripped" "$bin"
done < <(find "$stage" \( -name '*.exe' -o -name '*.dll' \) -print0)
echo "   bez informacji dla debugera: $(( size_before / 1024 )) MB -> $(( $(du -sk "$stage" | cut -f1) / 1024 )) MB (symbole w $symbols)" >&2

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
# The dotted number Windows compares (1.20f -> 1.20.6.0: the letter counts from a = 1), the same
# as the programs' version resource (cmake/WindowsResources.cmake).
version_dotted="$(echo "$version" | awk '{
  num = $0; rest = ""
  if (match($0, /^[0-9]+\.[0-9]+/)) { num = substr($0, 1, RLENGTH); rest = substr($0, RLENGTH + 1) }
  split(num, p, "."); letter = 0
  if (rest != "") letter = index("abcdefghijklmnopqrstuvwxyz", substr(rest, 1, 1))
  printf "%d.%d.%d.0", p[1], p[2], letter }')"
[[ "$version_dotted" =~ ^[0-9]+\.[0-9]+\.[0-9]+\.0$ ]] || die "nie rozpoznano wersji programu ($version)."

# Signing, when a certificate is given: a command that signs the file named by its argument in place.
sign_args=()
if [ -n "${IRV_SIGN_PFX:-}" ]; then
  sign_script="$(cd "$nsis_dir" && pwd)/sign.sh"
  pass_opt=""
  [ -n "${IRV_SIGN_PASSWORD_FILE:-}" ] &&
    pass_opt="-readpass '$(cd "$(dirname "$IRV_SIGN_PASSWORD_FILE")" && pwd)/$(basename "$IRV_SIGN_PASSWORD_FILE")'"
  ts_opt=""
  [ -n "${IRV_SIGN_TIMESTAMP:-}" ] && ts_opt="-ts '$IRV_SIGN_TIMESTAMP'"
  pfx_abs="$(cd "$(dirname "$IRV_SIGN_PFX")" && pwd)/$(basename "$IRV_SIGN_PFX")"
  {
    echo '#!/usr/bin/env bash'
    echo '# Signs one Windows file in place (written by build-windows.sh).'
    echo 'set -euo pipefail'
    echo "osslsigncode sign -pkcs12 '$pfx_abs' $pass_opt $ts_opt -h sha256 -n 'Kelmor-IRV' -in \"\$1\" -out \"\$1.signed\""
    echo 'mv -f "$1.signed" "$1"'
  } >"$sign_script"
  chmod +x "$sign_script"
  step "Podpisywanie programów i bibliotek"
  while IFS= read -r -d '' bin; do
    bash "$sign_script" "$bin" >/dev/null || die "podpisanie $bin się nie udało."
  done < <(find "$stage" \( -name '*.exe' -o -name '*.dll' \) -print0)
  sign_args=(-DSIGN="bash $sign_script")
fi
mkdir -p "$out_dir"
out_abs="$(cd "$out_dir" && pwd)/kelmor-irv-$version-setup.exe"
if ! (cd "$nsis_dir" && makensis -V2 -DSTAGE="$stage_abs" -DOUTFILE="$out_abs" -DVERSION="$version" \
      -DVERSION_DOTTED="$version_dotted" -DICON="$root/src/app/windows/kelmor-irv.ico" "${sign_args[@]}" \
      kelmor-irv.nsi) >"$nsis_dir/makensis.log" 2>&1; then
  tail -n 30 "$nsis_dir/makensis.log" >&2
  die "makensis się nie udał (zob. $nsis_dir/makensis.log)."
fi
if [ -n "${IRV_SIGN_PFX:-}" ]; then
  osslsigncode verify -in "$out_abs" >"$nsis_dir/verify.log" 2>&1 || true
  grep -q 'Signer' "$nsis_dir/verify.log" || die "instalator nie jest podpisany (zob. $nsis_dir/verify.log)."
fi
echo "   instalator gotowy ($(du -h "$out_abs" | cut -f1)): $(elapsed "$t0")" >&2
echo "== Razem: $(elapsed "$t_all")" >&2
echo "$out_abs"
