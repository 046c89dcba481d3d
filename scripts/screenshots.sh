#!/usr/bin/env bash
# Makes the user guide's pictures (docs/img/*.png): builds, makes a demo register, starts the
# program under Xvfb with openbox, drives it from the keyboard with xdotool and takes each window
# with ImageMagick's import. Not part of CI. Usage: bash scripts/screenshots.sh
# IRV_DISPLAY sets the X display (:31) and IRV_SHOTS_DIR where the pictures go (docs/img), so that
# a developer can look at the windows without touching the guide's pictures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build_dir=${IRV_BUILD_DIR:-build}
display=${IRV_DISPLAY:-:31}
img=${IRV_SHOTS_DIR:-$root/docs/img}

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v openbox >/dev/null || need+=(openbox)
command -v xdotool >/dev/null || need+=(xdotool)
command -v import >/dev/null || need+=(imagemagick)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi

IRV_BUILD_DIR="$build_dir" bash scripts/build.sh
app="$root/$build_dir/src/app/kelmor-irv"
irvtool="$root/$build_dir/src/tools/irvtool"

work=$(mktemp -d /tmp/irv-screens.XXXXXX)
xvfb_pid="" ob_pid="" app_pid=""
cleanup() {
  for p in $app_pid $ob_pid $xvfb_pid; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The screen as it was when something went wrong, for a look: /tmp/irv-screens-failure.png.
die() {
  echo "screenshots.sh: $*" >&2
  [ -n "${DISPLAY:-}" ] && timeout 10 import -window root /tmp/irv-screens-failure.png 2>/dev/null &&
    echo "screenshots.sh: the screen then: /tmp/irv-screens-failure.png" >&2
  exit 1
}

"$irvtool" demo "$work/demo" --cards 120 --months 14 --user ANNA --password demo >"$work/demo.log"
# An employee register for the lending windows, set in "Opcje" below.
printf 'kod;imie;nazwisko;data_ur\n1;Jan;Kowalski;1980.02.03\n2;Ewa;Nowak;1985.06.01\n3;Piotr;Zieliński;1979.11.20\n' \
  >"$work/prac.csv"
"$irvtool" prac "$work/kadry" --type KRX --import "$work/prac.csv" >"$work/prac.log"
start_dir=$(sed -n 's/^Folder startowy: //p' "$work/demo.log")
general=$(sed -n 's/^Hasło ogólne (Kody dostępu): \([^,]*\),.*/\1/p' "$work/demo.log")
special=$(sed -n 's/.*hasło specjalne (Wiersz poleceń): //p' "$work/demo.log")
[ -d "$start_dir" ] && [ -n "$general" ] && [ -n "$special" ] || die "irvtool demo did not print the start folder and passwords"

[ -e /tmp/.X${display#:}-lock ] && die "display $display is taken (/tmp/.X${display#:}-lock)"
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 100); do timeout 5 xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.2; done
openbox >"$work/openbox.log" 2>&1 &
ob_pid=$!
sleep 2

# Every X call has a time limit: a window that goes away under import would hold the server.
x() { timeout 20 "$@"; }

# The id of the visible window whose title matches $1, waited for up to $2 seconds (60).
wait_window() {
  local title=$1 limit=${2:-60} id=""
  for _ in $(seq $((limit * 2))); do
    id=$(x xdotool search --onlyvisible --name "$title" 2>/dev/null | tail -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    [ -n "$app_pid" ] && ! kill -0 "$app_pid" 2>/dev/null && die "the program ended while waiting for the window \"$title\""
    sleep 0.5
  done
  die "the window \"$title\" did not open within ${limit}s"
}

# Waits until window $1 (title $2) is gone.
wait_gone() {
  for _ in $(seq 120); do
    x xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
    x xdotool search --onlyvisible --name "$2" 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.5
  done
  die "the window \"$2\" did not close"
}

# Keys to window $1: activates it first.
keys() {
  local id=$1; shift
  x xdotool windowactivate --sync "$id" >/dev/null 2>&1 || x xdotool windowfocus --sync "$id"
  sleep 0.3
  x xdotool key --clearmodifiers "$@"
  sleep 0.5
}

typed() { x xdotool type --delay 40 "$1"; sleep 0.3; }

# Window $1 moved near the top left corner with room for its title bar (nothing off the screen),
# then taken as docs/img/$2.png with its frame and reduced to 128 colours.
shot() {
  local id=$1 name=$2
  x xdotool windowmove "$id" 4 30
  sleep 1.5
  # Raised again, so that a part the move left unpainted (on a busy machine) is drawn anew.
  x xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  sleep 1.5
  x import -frame -window "$id" "$work/$name.png" || die "could not take the window for $name.png"
  convert "$work/$name.png" -colors 128 "PNG8:$img/$name.png"
  echo "$img/$name.png: $(identify -format '%wx%h' "$img/$name.png"), $(($(stat -c %s "$img/$name.png") / 1024)) KB"
}

start_program() {
  mkdir -p -m 700 "$work/run"
  (cd "$start_dir" && XDG_RUNTIME_DIR="$work/run" exec "$app") >"$work/app.log" 2>&1 &
  app_pid=$!
  frame=$(wait_window '^\(Kelmor-IRV v')
}

# Popup entries of the system menu: Alt+pad letter, then the entries' letters.
menu() {
  local pad=$1; shift
  keys "$frame" "alt+$pad"
  for k in "$@"; do x xdotool key "$k"; sleep 0.6; done
}

mkdir -p "$img"

# --- the frame's tools, before the register window (the command window refuses to open beside it)
start_program

menu n k
users=$(wait_window '^Definiowanie listy użytkowników')
typed "$general"
keys "$users" Return
# The list is shown once the password is taken: the window grows.
for _ in $(seq 60); do
  h=$(x xdotool getwindowgeometry "$users" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
  [ "${h:-0}" -gt 200 ] && break
  sleep 0.5
done
[ "${h:-0}" -gt 200 ] || die "the window \"Kody dostępu\" did not take the general password"
# The first row's data are shown when it is clicked.
x xdotool windowmove "$users" 4 30
sleep 1
x xdotool mousemove --window "$users" 60 40 click 1
sleep 1
shot "$users" get_users
keys "$users" Escape
wait_gone "$users" '^Definiowanie listy użytkowników'

menu n w c
ask=$(wait_window '^Obsługa wiersza polecenia')
typed "$special"
keys "$ask" Return
wait_gone "$ask" '^Obsługa wiersza polecenia'
com=$(wait_window '^Wiersz poleceń$')
for c in "USE BAZA" "COUNT" "GO TOP" "LIST pozycja, nazwa, wart_ew() NEXT 8" "SUM wart_ew()"; do
  keys "$com" ctrl+a
  typed "$c"
  keys "$com" Return
done
shot "$com" com_line
keys "$com" Escape
wait_gone "$com" '^Wiersz poleceń$'

menu n w r b
bio=$(wait_window '^Biorytmy$')
# The birth year (its section is selected when the window opens); Enter takes it and moves on.
typed 1985
x xdotool key Return
sleep 1
shot "$bio" game1
keys "$bio" Escape
wait_gone "$bio" '^Biorytmy$'

# --- the register window and the windows under its buttons
menu s Return
login=$(wait_window '^Logowanie użytkownika')
typed ANNA
keys "$login" Return
typed demo
keys "$login" Return
main=$(wait_window '^Ewidencja środków trwałych - ')
sleep 2
shot "$main" main_irv

# Button access letters of the register window, as they are given when it is shown.
open_from_main() {  # letter, title, picture
  keys "$main" "alt+$1"
  local id
  id=$(wait_window "$2")
  echo "$id"
}

id=$(open_from_main n '^Wprowadzanie nowego środka trwałego$')
shot "$id" new_srt
keys "$id" Escape
wait_gone "$id" '^Wprowadzanie nowego środka trwałego$'

id=$(open_from_main m '^Naliczenia miesięczne: ')
keys "$id" alt+n   # "Wykonaj naliczenia": the list and totals of the month
sleep 4
shot "$id" irv_licz
keys "$id" Escape
wait_gone "$id" '^Naliczenia miesięczne: '

id=$(open_from_main a '^Klasyfikacja rodzajowa środków trwałych$')
shot "$id" get_krst
keys "$id" Escape
wait_gone "$id" '^Klasyfikacja rodzajowa środków trwałych$'

id=$(open_from_main p '^Działy / Komórki$')
shot "$id" get_dzi
keys "$id" Escape
wait_gone "$id" '^Działy / Komórki$'

id=$(open_from_main o '^Parametry pracy systemu IRV$')
shot "$id" irv_opc
# The employee register made above, of the kind KRX: the year has the focus, the folder is two
# fields on, then the kinds (an arrow moves among them); Enter saves.
x xdotool key Tab Tab ctrl+a
typed "$work/kadry"
x xdotool key Tab space Right Right Return
wait_gone "$id" '^Parametry pracy systemu IRV$'

id=$(open_from_main r '^Raporty$')
shot "$id" irv_rap
keys "$id" Escape
wait_gone "$id" '^Raporty$'

# The value change of the current (first) card.
id=$(open_from_main w '^Zmiana wartości środka trwałego$')
shot "$id" dok_zw
keys "$id" Escape
wait_gone "$id" '^Zmiana wartości środka trwałego$'

# The card: a double click on the first row of the list (Enter needs the list focused).
x xdotool windowmove "$main" 4 30
sleep 1
x xdotool mousemove --window "$main" 200 66 click --repeat 2 --delay 120 1
id=$(wait_window '^Karta środka trwałego nr ')
shot "$id" old_srt
keys "$id" Escape
wait_gone "$id" '^Karta środka trwałego nr '

# Lending: a right-click on the first card opens its issue, "?" the employee register, where
# the search finds the employee and Enter chooses; Enter in the date registers the issue.
x xdotool windowmove "$main" 4 30
sleep 1
x xdotool mousemove --window "$main" 200 66 click 3
id=$(wait_window '^Wydanie środka$')
x xdotool key Tab space
prac=$(wait_window '^Kartoteka pracowników$')
typed "Nowak"
shot "$prac" get_prac
keys "$prac" Return
wait_gone "$prac" '^Kartoteka pracowników$'
shot "$id" dok_wyp
x xdotool key shift+Tab Return
wait_gone "$id" '^Wydanie środka$'
id=$(open_from_main c '^Wypożyczalnia$')
shot "$id" irv_wyp
keys "$id" Escape
wait_gone "$id" '^Wypożyczalnia$'

# "Koniec pracy" of the register window ends the program.
keys "$main" alt+i
for _ in $(seq 60); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.5; done
if kill -0 "$app_pid" 2>/dev/null; then
  echo "screenshots.sh: the program did not end on \"Koniec pracy\"; ending it" >&2
  kill "$app_pid"
fi
wait "$app_pid" 2>/dev/null || true
app_pid=""
echo "Pictures written to $img/."
