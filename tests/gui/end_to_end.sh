#!/usr/bin/env bash
# The whole migration through the real window under Xvfb: copies the program
# into the demo folder (it reads TORVALE.FDB and its settings file from its
# own folder), types the legacy folder into Edit1, clicks "Importar Dados",
# waits for the box titled with the program's title, presses Return and
# expects the program to end with status 0. Only a successful run closes the
# window after its box: a connect failure or an error box leaves it open.
#
#   SORVAN_DEMO_DIR=DIR tests/gui/end_to_end.sh path/to/ImportacaoSorvan
#
# DIR comes from `scripts/demo.sh --prepare DIR` (TORVALE.FDB, legado/,
# importacao-sorvan.ini with the embedded engine).
set -uo pipefail
. "$(dirname "$0")/xvfb_driver.sh"

EXE=${1:?usage: end_to_end.sh IMPORTACAO_SORVAN_EXECUTABLE}
DEMO=${SORVAN_DEMO_DIR:-}
[ -n "$DEMO" ] || driver_fail "SORVAN_DEMO_DIR is not set: run through scripts/test.sh, or prepare a folder with scripts/demo.sh --prepare DIR and export SORVAN_DEMO_DIR=DIR"
for need in TORVALE.FDB legado importacao-sorvan.ini; do
  [ -e "$DEMO/$need" ] || driver_fail "$DEMO/$need is missing: prepare the folder with scripts/demo.sh --prepare $DEMO"
done
[ -x "$EXE" ] || driver_fail "no executable at $EXE"

WORK=$(mktemp -d)
APP="$DEMO/ImportacaoSorvan"       # a copy: a symbolic link would resolve to the build folder
TITLE=Importacaosorvan             # ImportacaoSorvan: the part before '.', the rest in lower case
cp -f "$EXE" "$APP"

report() {  # shows what the display and the program showed, then fails
  import -window root "$WORK/failure.png" 2>/dev/null && echo "screen: $WORK/failure.png" >&2
  echo "--- program output:" >&2; cat "$WORK/app.log" >&2
  driver_fail "$*"
}

xvfb_start "$WORK"
app_start "$APP" "$WORK/app.log"
WIN=$(wait_window 'PX-DATA' 20)
[ -n "$WIN" ] || report "the main window did not appear"
[ "$(xdotool getwindowname "$WIN")" = "Importação do Sistema PX-DATA com estoque" ] \
  || report "main window caption: $(xdotool getwindowname "$WIN")"

type_folder "$WIN" "$DEMO/legado"
click_import "$WIN"

BOX=$(wait_window "^$TITLE\$" 90)
[ -n "$BOX" ] || report "no box titled $TITLE appeared"
[ "$(xdotool getwindowname "$BOX")" = "$TITLE" ] || report "box title: $(xdotool getwindowname "$BOX")"
xdotool mousemove --window "$BOX" 10 10   # keys go to the window under the pointer
xdotool key --clearmodifiers Return

app_wait_exit 20 || report "the program is still running after the box: the import did not succeed"
[ "$APP_STATUS" = 0 ] || report "the program ended with status $APP_STATUS"
echo "the window imported $DEMO/legado and the program ended with status 0"
rm -f "$APP"
rm -rf "$WORK"
