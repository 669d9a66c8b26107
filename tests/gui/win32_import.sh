#!/usr/bin/env bash
# A whole import by the Windows window, ImportacaoSorvan.exe, under Wine on a
# private Xvfb display against the Firebird server on 127.0.0.1: the program
# in a folder as the zip unpacks it (firebird\fbclient.dll, the settings file
# with server, database and password), the legacy tables in the window's
# default folder (C:\Quadrelo\Importações\Importação PXDATA Sorvan\DADOS, so
# nothing is typed), Button1 clicked; the caption and the gauge watched while
# the run goes, the success box read from Wine's message box trace and
# answered, the window closed by it and the program ended with status 0; the
# target compared row for row with the Linux console's import of the same
# folder. Screenshots in OUT_DIR (janela-wine-importando-N.png, caixa-wine-sucesso.png).
# Then the window's pace beside the console's under Wine, on the same folder
# and without screenshots: figures printed, nothing asserted on them.
#
#   tests/gui/win32_import.sh BUILD_WINDOWS CLIENT_DIR LINUX_BUILD OUT_DIR
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/xvfb_driver.sh"
. "$HERE/../support/wine_import.sh"
wi_init "${1:?usage: win32_import.sh BUILD_WINDOWS CLIENT_DIR LINUX_BUILD OUT_DIR}" "${2:?}" "${3:?}"
OUT=$(realpath -m "${4:?}")
mkdir -p "$OUT"
TITLE=Importacaosorvan
CAPTION='Importação do Sistema PX-DATA com estoque'
CONVERT=$(command -v convert-im6.q16 || echo /usr/bin/convert)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
status=0
fail() { echo "FAIL: $*"; status=1; }
ok() { echo "ok: $*"; }

DADOS="$WINEPREFIX/drive_c/Quadrelo/Importações/Importação PXDATA Sorvan/DADOS"
rm -rf "$DADOS"
# Large enough for the gauge to be seen moving (about 3,000 records).
"$WI_LINUX/sorvan-bench-store" 0.01 "$DADOS" >/dev/null
APP=$WI_WORK/Importação
wi_app_dir "$APP" ImportacaoSorvan.exe
W=$(wi_mkdb JANELA_W); L=$(wi_mkdb JANELA_L)
wi_settings "$APP" "$W"

/usr/lib/wine/wineserver -w
xvfb_start "$WI_WORK"
(cd "$APP" && WINEDEBUG=-all,+msgbox exec env -u ISC_PASSWORD -u ISC_USER "$WI_WINE" ImportacaoSorvan.exe) >"$WI_WORK/app.log" 2>&1 &
APP_PID=$!
WIN=$(wait_window "^$CAPTION\$" 60)
[ -n "$WIN" ] || driver_fail "the window did not appear: $(cat "$WI_WORK/app.log")"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$WIN" | sed 's/^/W_/')"
started=$(date +%s.%N)
xdotool mousemove --window "$WIN" 432 68 click 1   # the middle of Button1

# While the run goes: Label1 (8,0 481x24) and the gauge's inside (9,25 479x23)
# sampled; the gauge's filled part is navy.
labels=() fills=() last_label=
for i in $(seq 400); do
  grep -qa 'trace:msgbox:MSGBOX_OnInit' "$WI_WORK/app.log" && break
  import -window root "$WI_WORK/s.png" 2>/dev/null || continue
  label=$("$CONVERT" "$WI_WORK/s.png" -crop "481x24+$((W_X + 8))+$W_Y" +repage -format '%#' info:)
  fill=$("$CONVERT" "$WI_WORK/s.png" -crop "479x23+$((W_X + 9))+$((W_Y + 25))" +repage \
         -fill white +opaque '#000080' -fill black -opaque '#000080' -format '%[fx:int(w*h*(1-mean))]' info:)
  if [ "$last_label" != "$label" ]; then
    last_label=$label
    labels+=("$label")
    cp "$WI_WORK/s.png" "$OUT/janela-wine-importando-${#labels[@]}.png"
  fi
  fills+=("$fill")
  # For the manual (janela-wine-importando-recorte.png, which
  # scripts/screenshots.sh --windows copies): the window with its gauge
  # between a quarter and three quarters (479 x 23 pixels inside), in the
  # last caption seen so (a stage of the import, after the checks).
  if [ "$fill" -gt 2750 ] && [ "$fill" -lt 8250 ] && [ "${cropped_label:-}" != "$label" ]; then
    cropped_label=$label
    "$CONVERT" "$WI_WORK/s.png" -crop "$((W_WIDTH + 32))x$((W_HEIGHT + 32))+$((W_X - 16))+$((W_Y - 16))" +repage \
      "$OUT/janela-wine-importando-recorte.png"
  fi
  sleep 0.2
done
distinct_fills=$(printf '%s\n' "${fills[@]}" | sort -un | wc -l)
if [ "${#labels[@]}" -ge 3 ]; then ok "the caption changed ${#labels[@]} times during the run"; else
  fail "the caption changed ${#labels[@]} times (want 3 or more)"; fi
if [ "$distinct_fills" -ge 3 ]; then ok "the gauge showed $distinct_fills different fills (navy pixels: $(printf '%s ' "${fills[@]}" | cut -c1-120)...)"; else
  fail "the gauge showed $distinct_fills different fills"; fi

if BOX=$(timeout 600 bash -c 'until xdotool search --onlyvisible --name "^'"$TITLE"'\$" >/dev/null 2>&1 && grep -qa MSGBOX_OnInit "'"$WI_WORK/app.log"'"; do sleep 0.2; done; echo yes'); then
  sleep 0.5
  took=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  import -window root "$OUT/caixa-wine-sucesso.png"
  # The box over the window, cropped to both with a margin: the manual's
  # picture (caixa-wine-sucesso-recorte.png).
  for w in $(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" | sed 's/^/B_/')"
    [ "$B_WIDTH" -gt 1 ] || continue
    left=$(( (W_X < B_X ? W_X : B_X) - 16 )); top=$(( (W_Y < B_Y ? W_Y : B_Y) - 16 ))
    right=$(( (W_X + W_WIDTH > B_X + B_WIDTH ? W_X + W_WIDTH : B_X + B_WIDTH) + 16 ))
    bottom=$(( (W_Y + W_HEIGHT > B_Y + B_HEIGHT ? W_Y + W_HEIGHT : B_Y + B_HEIGHT) + 16 ))
    "$CONVERT" "$OUT/caixa-wine-sucesso.png" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
      "$OUT/caixa-wine-sucesso-recorte.png"
  done
  text=$(grep -a 'trace:msgbox:MSGBOX_OnInit' "$WI_WORK/app.log" | tail -1)
  if [[ "$text" == *'L"Importa\00e7\00e3o realizada com sucesso!!!'* ]]; then ok "success box after $took s: ${text#*MSGBOX_OnInit }"; else
    fail "box text: $text"; fi
  for w in $(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" | sed 's/^/B_/')"
    [ "$B_WIDTH" -gt 1 ] && xdotool mousemove --window "$w" $(( B_WIDTH / 2 )) $(( B_HEIGHT - 20 )) click 1
  done
  if app_wait_exit 30; then
    [ "$APP_STATUS" = 0 ] && ok "OK on the box closed the window and ended the program (status 0)" \
      || fail "the program ended with status $APP_STATUS"
  else
    fail "the program was still running 30 s after OK"
  fi
else
  fail "no box within 10 minutes: $(tail -5 "$WI_WORK/app.log")"
fi

ISC_PASSWORD=$WI_PW "$WI_LINUX/importacao-sorvan" --servidor 127.0.0.1 --banco "$L" "$DADOS" >"$WI_WORK/linux.out" 2>&1 \
  || fail "the Linux import failed: $(cat "$WI_WORK/linux.out")"
wi_dump "$W" > "$WI_WORK/wine.dump"; wi_dump "$L" > "$WI_WORK/linux.dump"
if cmp -s "$WI_WORK/wine.dump" "$WI_WORK/linux.dump"; then
  ok "the window's target equals the Linux console's ($(grep -c ' ' "$WI_WORK/wine.dump") values compared)"
else
  fail "the targets differ:"; diff "$WI_WORK/wine.dump" "$WI_WORK/linux.dump" | head -20
fi
# The pace: the window (from the click to its success box) and the console
# (its run, less Wine's start measured by --version), twice each in turns
# over the same target, the second of each counted.
cp "$WI_BUILD/importacao-sorvan.exe" "$APP/"
PW=$(wi_mkdb PACE_W); PC=$(wi_mkdb PACE_C)
wi_settings "$APP" "$PW"
window_seconds() {  # prints the seconds from the click to the success box, or nothing
  local log=$WI_WORK/pace-app.log win started box
  (cd "$APP" && WINEDEBUG=-all,+msgbox exec env -u ISC_PASSWORD -u ISC_USER "$WI_WINE" ImportacaoSorvan.exe) >"$log" 2>&1 &
  APP_PID=$!
  win=$(wait_window "^$CAPTION\$" 60)
  [ -n "$win" ] || return 0
  sleep 0.5
  started=$(date +%s.%N)
  xdotool mousemove --window "$win" 432 68 click 1
  timeout 600 bash -c 'until grep -qa MSGBOX_OnInit "'"$log"'"; do sleep 0.05; done' || return 0
  awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }'
  grep -qa 'L"Importa\\00e7\\00e3o realizada com sucesso' "$log" || echo " (sem sucesso)"
  sleep 0.3
  for box in $(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$box" | sed 's/^/B_/')"
    [ "$B_WIDTH" -gt 1 ] && xdotool mousemove --window "$box" $(( B_WIDTH / 2 )) $(( B_HEIGHT - 20 )) click 1
  done
  app_wait_exit 30 >/dev/null || true
}
console_seconds() {  # $1 = what to run after the program's name
  local started
  started=$(date +%s.%N)
  (cd "$APP" && env -u ISC_PASSWORD -u ISC_USER "$WI_WINE" importacao-sorvan.exe "$@") >"$WI_WORK/pace-console.out" 2>&1
  awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }'
}
console_run() { console_seconds --banco "$PC" 'C:\Quadrelo\Importações\Importação PXDATA Sorvan\DADOS'; }
w1=$(window_seconds); c1=$(console_run); w2=$(window_seconds); c2=$(console_run)
records=$(grep -ao 'Verificando os dados\.\.\. [0-9]* registros' "$WI_WORK/pace-console.out" | grep -o '[0-9]*' | head -1)
tr -d '\r' < "$WI_WORK/pace-console.out" > "$WI_WORK/pace-console.last"
start_cost=$(console_seconds --version)
c2_net=$(awk -v c="$c2" -v s="$start_cost" 'BEGIN { printf "%.2f", c - s }')
# Where the time went, as each run's report times it (the checks, the
# rehearsal, the purge; then each table).
window_report=$(ls -t "$APP"/relatorios/*.txt 2>/dev/null | head -1)
run_seconds() {  # $1 = a report's text: its phases and tables, summed
  awk '/^Etapas:/ { for (i = 1; i <= NF; ++i) if ($(i+1) == "s;" || $(i+1) == "s") s += $i }
       /^  [A-Z]+ +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+ +[0-9.]+$/ { s += $NF } END { printf "%.2f", s }' "$1"
}
[ -n "$window_report" ] && echo "pace under Wine, the runs' own time: window $(run_seconds "$window_report") s" \
  "($(grep '^Etapas:' "$window_report")); console $(run_seconds "$WI_WORK/pace-console.last")" \
  "s ($(grep '^Etapas:' "$WI_WORK/pace-console.last"))"
echo "pace under Wine ($records records): window ${w1:-?} s then ${w2:-?} s (click to box); console ${c1:-?} s then ${c2:-?} s" \
  "(less Wine's start, ${start_cost} s: ${c2_net} s); window/console $(awk -v w="${w2:-0}" -v c="$c2_net" \
  'BEGIN { if (c > 0) printf "%.2f", w / c; else printf "?" }')"

rm -rf "$DADOS"
[ "$status" = 0 ] && rm -rf "$WI_WORK" || echo "work kept in $WI_WORK"
exit $status
