#!/usr/bin/env bash
# Screenshots of the window for the README, taken under Xvfb on the demo
# store: the window in the middle of an import, and the success box over it.
#
#   scripts/screenshots.sh [DEMO_DIR]
#
# DEMO_DIR is a folder made by `scripts/demo.sh --prepare DIR`; without it one
# is prepared in $BUILD/demo-shots. The program comes from $BUILD (default
# build/). Writes docs/janela-importando.png and docs/caixa-sucesso.png.
#
# The demo store imports in well under a second, so the program is run in
# short slices (SIGCONT, a few milliseconds, SIGSTOP) and the window is
# photographed between slices until its gauge is part-way through a stage.
#
#   scripts/screenshots.sh --windows [BUILD_WINDOWS]
#
# The manual's pictures of the Windows window instead: scripts/windows.sh
# photographs the real ImportacaoSorvan.exe under Wine during a whole import
# (tests/gui/win32_import.sh, in BUILD_WINDOWS/shots, default
# build-windows/); this copies the window part-way through a stage to
# docs/janela-windows.png and the success box over it to
# docs/caixa-sucesso-windows.png.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${BUILD:-$ROOT/build}

if [ "${1:-}" = "--windows" ]; then
  SHOTS=$(realpath -m "${2:-$ROOT/build-windows}")/shots
  for shot in janela-wine-importando-recorte caixa-wine-sucesso-recorte; do
    [ -f "$SHOTS/$shot.png" ] || { echo "no $SHOTS/$shot.png: run scripts/windows.sh first (it needs fbclient.dll)" >&2; exit 1; }
  done
  cp "$SHOTS/janela-wine-importando-recorte.png" docs/janela-windows.png
  cp "$SHOTS/caixa-wine-sucesso-recorte.png" docs/caixa-sucesso-windows.png
  echo "docs/janela-windows.png and docs/caixa-sucesso-windows.png written"
  exit 0
fi
. "$ROOT/tests/gui/xvfb_driver.sh"

DEMO=${1:-}
if [ -z "$DEMO" ]; then
  DEMO=$BUILD/demo-shots
  BUILD=$BUILD scripts/demo.sh --prepare "$DEMO" >/dev/null
fi
DEMO=$(realpath "$DEMO")
[ -x "$BUILD/ImportacaoSorvan" ] || driver_fail "build the program first: cmake --build $BUILD"
CONVERT=$(command -v convert-im6.q16 || echo /usr/bin/convert)   # ImageMagick's, whatever PATH says
command -v import >/dev/null || driver_fail "ImageMagick is not installed"

WORK=$(mktemp -d)
mkdir -p docs
cp -f "$BUILD/ImportacaoSorvan" "$DEMO/ImportacaoSorvan"   # reads TORVALE.FDB and the settings beside it

pixel() {  # $1 = image, $2 $3 = point: prints "r,g,b"
  "$CONVERT" "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

xvfb_start "$WORK"
app_start "$DEMO/ImportacaoSorvan" "$WORK/app.log"
WIN=$(wait_window 'PX-DATA' 20)
[ -n "$WIN" ] || driver_fail "the main window did not appear"
type_folder "$WIN" "$DEMO/legado"
sleep 0.3
click_import "$WIN"

# Gauge1 lies at 8,24 481x25: a bar at a quarter of it but not at its end
# means a stage is under way.
read -r QX QY < <(window_point "$WIN" 130 36)
read -r EX EY < <(window_point "$WIN" 480 36)
NAVY=0,0,128
shot=
for _ in $(seq 400); do
  kill -STOP "$APP_PID"
  if [ -n "$(xdotool search --onlyvisible --name '^Importacaosorvan$' 2>/dev/null)" ]; then
    kill -CONT "$APP_PID"; break                      # too late: the run is over
  fi
  import -window "$WIN" "$WORK/running.png"
  if [ "$(pixel "$WORK/running.png" "$QX" "$QY")" = "$NAVY" ] && [ "$(pixel "$WORK/running.png" "$EX" "$EY")" != "$NAVY" ]; then
    shot=$WORK/running.png
    kill -CONT "$APP_PID"; break
  fi
  kill -CONT "$APP_PID"
  sleep 0.004
done
[ -n "$shot" ] || driver_fail "the run ended before a stage could be photographed part-way"
cp "$shot" docs/janela-importando.png

BOX=$(wait_window '^Importacaosorvan$' 90)
[ -n "$BOX" ] || driver_fail "the success box did not appear: $(cat "$WORK/app.log")"
sleep 0.5   # let the box paint
# The box over the window: the screen cropped to both, with a margin.
eval "$(xdotool getwindowgeometry --shell "$WIN" | sed 's/^/W_/')"
eval "$(xdotool getwindowgeometry --shell "$BOX" | sed 's/^/B_/')"
left=$(( (W_X < B_X ? W_X : B_X) - 16 )); top=$(( (W_Y < B_Y ? W_Y : B_Y) - 16 ))
right=$(( (W_X + W_WIDTH > B_X + B_WIDTH ? W_X + W_WIDTH : B_X + B_WIDTH) + 16 ))
bottom=$(( (W_Y + W_HEIGHT > B_Y + B_HEIGHT ? W_Y + W_HEIGHT : B_Y + B_HEIGHT) + 16 ))
import -window root "$WORK/screen.png"
"$CONVERT" "$WORK/screen.png" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage docs/caixa-sucesso.png

xdotool mousemove --window "$BOX" 10 10 key --clearmodifiers Return
app_wait_exit 20 || driver_fail "the program did not end after the success box"
rm -f "$DEMO/ImportacaoSorvan"
rm -rf "$WORK"
echo "docs/janela-importando.png and docs/caixa-sucesso.png written"
