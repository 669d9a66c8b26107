# Drives the real ImportacaoSorvan window on a private Xvfb display with
# xdotool. Sourced by tests/gui/end_to_end.sh and scripts/screenshots.sh.
#
#   xvfb_start WORKDIR        # Xvfb on a free display; sets DISPLAY
#   app_start EXE LOG         # the program on that display; sets APP_PID
#   WIN=$(wait_window REGEX SECONDS)   # first visible window whose name matches
#   window_point WIN X Y      # a 96-dpi layout point, scaled to the real window
#   type_folder WIN TEXT      # replaces the text of Edit1
#   click_import WIN          # clicks Button1
#   app_wait_exit SECONDS     # waits for the program's end; sets APP_STATUS
#
# driver_cleanup (installed as the EXIT trap by xvfb_start) stops the program
# and Xvfb by the PIDs this file started. Fails at once when Xvfb or xdotool
# is missing: a GUI test that cannot run must not pass.

XVFB_PID=
APP_PID=
APP_STATUS=

driver_fail() { echo "FAIL: $*" >&2; exit 1; }

driver_require_tools() {
  local tool
  for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || driver_fail "$tool is not installed (apt-get install xvfb xdotool)"
  done
}

driver_stop() {  # $1 = PID of a child; TERM first, KILL when it is ignored
  local i
  kill "$1" 2>/dev/null || return 0
  for i in $(seq 60); do kill -0 "$1" 2>/dev/null || break; sleep 0.05; done
  # The embedded database engine takes SIGTERM over once it has attached.
  kill -0 "$1" 2>/dev/null && kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  return 0
}

driver_cleanup() {
  [ -z "$APP_PID" ] || driver_stop "$APP_PID"
  [ -z "$XVFB_PID" ] || driver_stop "$XVFB_PID"
  APP_PID= XVFB_PID=
  return 0
}

xvfb_start() {  # $1 = a folder for the display number and the server's log
  local work=$1 display_file=$1/display
  driver_require_tools
  trap driver_cleanup EXIT
  : > "$display_file"
  # -displayfd: the server picks a free display and writes its number.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >"$work/xvfb.log" 2>&1 &
  XVFB_PID=$!
  local i
  for i in $(seq 200); do [ -s "$display_file" ] && break; sleep 0.05; done
  [ -s "$display_file" ] || driver_fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(tr -d '[:space:]' < "$display_file")"
  for i in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && return 0; sleep 0.05; done
  driver_fail "display $DISPLAY does not answer"
}

app_start() {  # $1 = executable, $2 = log file
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d); chmod 700 "$XDG_RUNTIME_DIR"; export XDG_RUNTIME_DIR
  fi
  QT_QPA_PLATFORM=xcb "$1" >"$2" 2>&1 &
  APP_PID=$!
}

wait_window() {  # $1 = name regex (case-insensitive), $2 = seconds
  timeout "$2" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1
}

window_point() {  # $1 = window, $2 $3 = point of the 96-dpi layout; prints "X Y"
  local width
  width=$(xdotool getwindowgeometry --shell "$1" | sed -n 's/^WIDTH=//p')
  awk -v w="$width" -v x="$2" -v y="$3" 'BEGIN { s = w / 494; printf "%d %d\n", x * s, y * s }'
}

type_folder() {  # $1 = window, $2 = text
  # The middle of Edit1 (107,57 265x21); the pointer stays there so the keys reach it.
  xdotool mousemove --window "$1" $(window_point "$1" 239 67) click 1
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 5 -- "$2"
}

click_import() {  # $1 = window
  xdotool mousemove --window "$1" $(window_point "$1" 432 68) click 1  # Button1 at 376,56 113x25
}

app_wait_exit() {  # $1 = seconds
  local i
  for i in $(seq $(( $1 * 20 ))); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$APP_PID" 2>/dev/null && return 1
  APP_STATUS=0
  wait "$APP_PID" || APP_STATUS=$?
  APP_PID=
  return 0
}
