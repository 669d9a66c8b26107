#!/usr/bin/env bash
# The Windows window under Wine on a private Xvfb display (run by
# scripts/windows.sh, which sets WINEPREFIX and LC_ALL):
#   1. the real program, ImportacaoSorvan.exe, copied into a folder of its
#      own (no settings file, no fbclient.dll): its client area measured from
#      outside (494 x 89 at Wine's 96 dpi, centred on the screen), its
#      controls found in a screenshot where the layout puts them, a folder
#      with accents typed into Edit1 (read back through the clipboard), Enter
#      starting nothing, a click on Button1 showing the connect failure box
#      (its text read from Wine's msgbox trace), the button enabled again
#      (a second click shows the box again), Alt+F4 ending it with status 0;
#      then started again with Wine's screen at 144 dpi: 741 x 134, the
#      layout scaled by 1.5;
#   2. the window's test program, win32_window_tests.exe (scripted runs),
#      answering its requests for screenshots.
# Every screenshot is kept in OUT_DIR (NAME.png the screen, NAME-recorte.png
# the windows concerned). Prints the measures and the times taken.
#
#   tests/gui/win32_window.sh BUILD_DIR OUT_DIR
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/xvfb_driver.sh"

BUILD=$(realpath -m "${1:?usage: win32_window.sh BUILD_DIR OUT_DIR}")
OUT=$(realpath -m "${2:?usage: win32_window.sh BUILD_DIR OUT_DIR}")
WINE=/usr/lib/wine/wine64
EXE=$BUILD/ImportacaoSorvan.exe
TESTS=$BUILD/tests/win32/win32_window_tests.exe
TITLE=Importacaosorvan   # ImportacaoSorvan.exe: the part before '.', the rest in lower case
CAPTION='Importação do Sistema PX-DATA com estoque'
CONVERT=$(command -v convert-im6.q16 || echo /usr/bin/convert)
for need in "$EXE" "$TESTS"; do [ -f "$need" ] || driver_fail "missing $need: build it first"; done
command -v import >/dev/null || driver_fail "ImageMagick is not installed"
command -v xclip >/dev/null || driver_fail "xclip is not installed"
[ -n "${WINEPREFIX:-}" ] || driver_fail "WINEPREFIX is not set"

mkdir -p "$OUT"
rm -f "$OUT"/*.png "$OUT"/*.request
WORK=$(mktemp -d)
status=0
fail() { echo "FAIL: $*"; status=1; }
ok() { echo "ok: $*"; }
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

pixel() {  # $1 = image, $2 $3 = point: prints "r,g,b"
  "$CONVERT" "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
navy_pixels() {  # $1 = image, $2 = geometry WxH+X+Y: how many navy pixels
  "$CONVERT" "$1" -crop "$2" +repage -fill white +opaque '#000080' -fill black -opaque '#000080' \
    -format '%[fx:int(w*h*(1-mean))]' info:
}
# The message box: a visible window titled with the program's title and
# bigger than the taskbar button's window (1 x 1 under Wine).
find_box() {
  local w
  for w in $(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" | sed 's/^/BOX_/')"
    [ "$BOX_WIDTH" -gt 1 ] && { echo "$w"; return 0; }
  done
  return 1
}
wait_box() {  # $1 = seconds
  local i box
  for i in $(seq $(( $1 * 20 ))); do box=$(find_box) && { echo "$box"; return 0; }; sleep 0.05; done
  return 1
}
wait_no_box() {  # $1 = seconds
  local i
  for i in $(seq $(( $1 * 20 ))); do find_box >/dev/null || return 0; sleep 0.05; done
  return 1
}
press_ok() {  # $1 = box: its one button sits in the middle of its bottom row
  eval "$(xdotool getwindowgeometry --shell "$1" | sed 's/^/BOX_/')"
  xdotool mousemove --window "$1" $(( BOX_WIDTH / 2 )) $(( BOX_HEIGHT - 20 )) click 1
}
boxes_shown() { grep -ac 'trace:msgbox:MSGBOX_OnInit' "$WORK/app.log"; }

screen_dpi() {  # $1 = dots per inch of Wine's screen
  "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

# Programs of this prefix started without a display (the console's tests)
# keep Wine's desktop process without one until they have all ended; a
# window opened meanwhile would never reach the X display.
/usr/lib/wine/wineserver -w
xvfb_start "$WORK"
read -r SCREEN_W SCREEN_H < <(xdotool getdisplaygeometry)
screen_dpi 96   # whatever an interrupted run left

echo "== the window program under Wine"
APPDIR=$WORK/Importação   # a folder with an accent, like the default one
mkdir -p "$APPDIR"
cp "$EXE" "$APPDIR/"
start=$(now)
# +msgbox: Wine traces the text of every message box on stderr.
(cd "$APPDIR" && WINEDEBUG=-all,+msgbox exec "$WINE" ImportacaoSorvan.exe) >"$WORK/app.log" 2>&1 &
APP_PID=$!
WIN=$(wait_window "^$CAPTION\$" 60)
if [ -z "$WIN" ]; then
  driver_fail "the window did not appear: $(cat "$WORK/app.log")"
fi
ok "the window appeared after $(since "$start") s"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$WIN" | sed 's/^/W_/')"
# Wine draws no frame without a window manager: the X window is the client area.
if [ "$W_WIDTH" = 494 ] && [ "$W_HEIGHT" = 89 ]; then ok "client area ${W_WIDTH}x${W_HEIGHT}"; else
  fail "client area ${W_WIDTH}x${W_HEIGHT}, want 494x89"; fi
dx=$(( W_X + W_WIDTH / 2 - SCREEN_W / 2 )); dy=$(( W_Y + W_HEIGHT / 2 - SCREEN_H / 2 ))
if [ "${dx#-}" -le 4 ] && [ "${dy#-}" -le 20 ]; then ok "centred: client area at $W_X,$W_Y on ${SCREEN_W}x${SCREEN_H}"; else
  fail "not centred: client area at $W_X,$W_Y on ${SCREEN_W}x${SCREEN_H}"; fi

import -window root "$OUT/janela-inicio.png"
"$CONVERT" "$OUT/janela-inicio.png" -crop "${W_WIDTH}x${W_HEIGHT}+${W_X}+${W_Y}" +repage "$OUT/janela-inicio-recorte.png"
SHOT=$OUT/janela-inicio-recorte.png
before=$status
# Gauge1 at 8,24 481x25: a black frame around white; Edit1 at 107,57 265x21:
# white inside its sunken edge; the labels' navy text where the labels are.
for p in "8 24" "488 24" "8 48" "488 48" "248 24" "8 36"; do
  set -- $p; [ "$(pixel "$SHOT" "$1" "$2")" = 0,0,0 ] || fail "no gauge frame at $1,$2: $(pixel "$SHOT" "$1" "$2")"
done
[ "$(pixel "$SHOT" 20 36)" = 255,255,255 ] || fail "the empty gauge is not white at 20,36"
[ "$(pixel "$SHOT" 7 36)" != 0,0,0 ] || fail "the gauge starts left of x=8"
[ "$(pixel "$SHOT" 369 75)" = 255,255,255 ] || fail "Edit1 is not white at 369,75"
[ "$(navy_pixels "$SHOT" 481x24+8+0)" -gt 50 ] || fail "no navy caption in Label1"
[ "$(navy_pixels "$SHOT" 95x13+8+60)" -gt 20 ] || fail "no navy text in Label2"
[ "$(navy_pixels "$SHOT" 113x25+376+56)" = 0 ] || fail "navy in Button1"
[ "$status" = "$before" ] && ok "gauge frame, folder box and navy labels where the layout puts them"

FOLDER='C:\Lojas\São João\Importação DADOS'
# On a busy machine xdotool's keys can outrun Wine's keyboard mapping of
# accented letters: read the box back through the clipboard and type again,
# slower each time (at most three times), when what landed differs.
for attempt in 1 2 3; do
  xdotool mousemove --window "$WIN" 239 67 click 1   # the middle of Edit1
  # Wine's edit box ignores Ctrl+A: select with End, Shift+Home.
  xdotool key --clearmodifiers End shift+Home Delete
  # xdotool maps each accented letter to a spare key before it presses it: in
  # one invocation, with a pause after every key (alone, an accented letter
  # is pressed before Wine sees the new mapping and is lost).
  xdotool type --delay $(( 30 * attempt )) -- "$FOLDER"
  xdotool key --clearmodifiers End shift+Home ctrl+c
  sleep 0.3
  typed=$(timeout 5 xclip -o -selection clipboard 2>/dev/null)
  [ "$typed" = "$FOLDER" ] && break
  echo "   attempt $attempt: Edit1 held [$typed]; typing again"
done
if [ "$typed" = "$FOLDER" ]; then ok "Edit1 holds the folder typed: $typed"; else fail "Edit1 holds [$typed], typed [$FOLDER]"; fi
xdotool key --clearmodifiers End Return
sleep 1
if find_box >/dev/null || [ "$(boxes_shown)" != 0 ]; then fail "Enter in Edit1 started a run"; else ok "Enter in Edit1 starts nothing"; fi

for press in 1 2; do
  start=$(now)
  xdotool mousemove --window "$WIN" 432 68 click 1   # the middle of Button1
  if ! BOX=$(wait_box 30); then fail "press $press: no box titled $TITLE"; break; fi
  took=$(since "$start")
  sleep 0.3
  import -window root "$OUT/caixa-falha-conexao-$press.png"
  text=$(grep -a 'trace:msgbox:MSGBOX_OnInit' "$WORK/app.log" | tail -1)
  want='L"Falha ao conectar no banco de dados!!!\nA biblioteca do cliente Firebird (fbclient.dll) n\00e3o foi encontrada.'
  if [[ "$text" == *"$want"* ]]; then ok "press $press: connect failure box after $took s: ${text#*MSGBOX_OnInit }"; else
    fail "press $press: box text: $text"; fi
  press_ok "$BOX"
  wait_no_box 10 || fail "press $press: the box stayed up after OK"
done
# The second box came: the first one had left the button enabled.
[ "$(boxes_shown)" = 2 ] && ok "the button was enabled again after the box (a second press showed it again)"

start=$(now)
xdotool mousemove --window "$WIN" 100 10 key --clearmodifiers alt+F4
if app_wait_exit 20; then
  if [ "$APP_STATUS" = 0 ]; then ok "Alt+F4 ended the program with status 0 after $(since "$start") s"; else
    fail "the program ended with status $APP_STATUS"; fi
else
  fail "the program did not end after Alt+F4"
fi

echo "== the window program at 144 dpi"
screen_dpi 144
(cd "$APPDIR" && exec "$WINE" ImportacaoSorvan.exe) >"$WORK/app.log" 2>&1 &
APP_PID=$!
WIN=$(wait_window "^$CAPTION\$" 60)
if [ -n "$WIN" ]; then
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$WIN" | sed 's/^/W_/')"
  if [ "$W_WIDTH" = 741 ] && [ "$W_HEIGHT" = 134 ]; then ok "client area ${W_WIDTH}x${W_HEIGHT} at 144 dpi"; else
    fail "client area ${W_WIDTH}x${W_HEIGHT} at 144 dpi, want 741x134"; fi
  import -window root "$WORK/screen.png"
  "$CONVERT" "$WORK/screen.png" -crop "${W_WIDTH}x${W_HEIGHT}+${W_X}+${W_Y}" +repage "$OUT/janela-144dpi-recorte.png"
  SHOT=$OUT/janela-144dpi-recorte.png
  # Gauge1 at 12,36 722x38 (8,24 481x25 times 1.5).
  for p in "12 36" "733 36" "12 73" "733 73"; do
    set -- $p; [ "$(pixel "$SHOT" "$1" "$2")" = 0,0,0 ] || fail "144 dpi: no gauge frame at $1,$2"
  done
  xdotool mousemove --window "$WIN" 100 10 key --clearmodifiers alt+F4
  app_wait_exit 20 || fail "the program did not end after Alt+F4"
else
  fail "the window did not appear at 144 dpi"
fi
screen_dpi 96

echo "== win32_window_tests.exe under Wine"
# Its windows are not left to a window manager (there is none): Wine draws
# their frames itself and destroys them without waiting for one.
"$WINE" reg add 'HKCU\Software\Wine\AppDefaults\win32_window_tests.exe\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
SHOTS_WIN="Z:${OUT//\//\\}"
start=$(now)
(cd "$(dirname "$TESTS")" && SORVAN_SHOTS_DIR=$SHOTS_WIN WINEDEBUG=-all exec "$WINE" "$TESTS" --gtest_brief=1) \
  >"$WORK/tests.log" 2>&1 &
APP_PID=$!
deadline=$(( $(date +%s) + 600 ))
while kill -0 "$APP_PID" 2>/dev/null && [ "$(date +%s)" -lt "$deadline" ]; do
  for request in "$OUT"/*.request; do
    [ -e "$request" ] || continue
    name=$(basename "$request" .request)
    sleep 0.2   # let the windows paint
    import -window root "$WORK/shot.png"
    read -r left top width height < <(tr -d '\r' < "$request")   # written with CR LF
    if [ "${width:-0}" -gt 0 ]; then
      "$CONVERT" "$WORK/shot.png" -crop "$((width + 16))x$((height + 16))+$((left - 8))+$((top - 8))" +repage \
        "$OUT/$name-recorte.png"
    fi
    rm -f "$request"
    mv "$WORK/shot.png" "$OUT/$name.png"   # the program waits for this name
  done
  sleep 0.1
done
if app_wait_exit 5; then
  cat "$WORK/tests.log"
  if [ "$APP_STATUS" = 0 ]; then ok "win32_window_tests.exe passed in $(since "$start") s"; else
    fail "win32_window_tests.exe ended with status $APP_STATUS"; fi
else
  cat "$WORK/tests.log"
  fail "win32_window_tests.exe did not end within 10 minutes"
fi
for name in janela-importando caixa-sucesso caixa-erro caixa-falha-conexao; do
  [ -f "$OUT/$name.png" ] || fail "no screenshot $name.png"
done

echo "screenshots: $OUT"
rm -rf "$WORK"
exit $status
