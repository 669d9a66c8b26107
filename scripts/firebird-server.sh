#!/usr/bin/env bash
# Firebird 3 test server for this machine, which has no init system.
#
#   scripts/firebird-server.sh install   # packages, bind to 127.0.0.1, set the SYSDBA test password
#   scripts/firebird-server.sh start     # run the server in the background, wait for a real login
#   scripts/firebird-server.sh stop      # stop it by the PID that start recorded
#
# The SYSDBA password is FB_TEST_PASSWORD (a test-only password this script sets;
# default "sorvan-test"). Never point this script at a store's server.
set -euo pipefail

FB_TEST_PASSWORD=${FB_TEST_PASSWORD:-sorvan-test}
FB_HOST=127.0.0.1
FB_PORT=3050
FB_PIDFILE=${FB_PIDFILE:-/tmp/sorvan-firebird.pid}
FB_CONF=/etc/firebird/3.0/firebird.conf
FB_SECDB=/var/lib/firebird/3.0/system/security3.fdb
APT=(apt-get -o DPkg::Lock::Timeout=600 -y -q)

fb_ping() {
  fbsvcmgr "$FB_HOST/$FB_PORT:service_mgr" -user SYSDBA -password "$FB_TEST_PASSWORD" \
    -info_server_version >/dev/null 2>&1
}

fb_alive() {  # running and not a zombie
  local s; s=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [ -n "$s" ] && [ "${s#Z}" = "$s" ]
}

fb_install() {
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg-query -W -f='${Status}' firebird3.0-server 2>/dev/null | grep -q 'ok installed'; then
    "${APT[@]}" update >/dev/null
    echo "firebird3.0-server shared/firebird/sysdba_password/first_install password $FB_TEST_PASSWORD" \
      | debconf-set-selections
    local own_policy=
    if [ ! -e /usr/sbin/policy-rc.d ]; then   # keep the package from starting a service
      printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d; chmod 755 /usr/sbin/policy-rc.d; own_policy=1
    fi
    "${APT[@]}" install --no-install-recommends \
      firebird3.0-server firebird3.0-utils firebird-dev libfbclient2 >/dev/null
    [ -z "$own_policy" ] || rm -f /usr/sbin/policy-rc.d
  fi
  sed -i -E '/^[[:space:]]*(RemoteBindAddress|RemoteServicePort)[[:space:]]*=/d' "$FB_CONF"
  printf 'RemoteBindAddress = %s\nRemoteServicePort = %s\n' "$FB_HOST" "$FB_PORT" >> "$FB_CONF"
  if ! fb_ping; then
    # Straight into the security database through the embedded engine; needs the server down.
    printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s';\nCOMMIT;\n" "$FB_TEST_PASSWORD" \
      | isql-fb -q -user SYSDBA "$FB_SECDB" >/dev/null
    chown firebird:firebird "$FB_SECDB"; chmod 0660 "$FB_SECDB"
  fi
  install -d -o firebird -g firebird -m 0770 /tmp/firebird
}

fb_start() {
  if fb_ping; then echo "firebird already accepts logins on $FB_HOST:$FB_PORT"; return 0; fi
  # Some container roots are made 0700; the server's user must traverse "/".
  if [ $(( 0$(stat -c %a /) & 1 )) -eq 0 ]; then chmod o+x /; fi
  # Embedded use as root (isql-fb, the demo) may have left root-only lock
  # files behind; the server runs as firebird and must open them.
  install -d -o firebird -g firebird -m 0770 /tmp/firebird
  chown -R firebird:firebird /tmp/firebird
  # setpriv execs the server, so $! is the server's own PID. The server turns
  # the UTF-8 database paths it receives into file names through its locale:
  # a UTF-8 one, whatever the calling shell has (CI starts with none).
  (cd / && LC_ALL=C.UTF-8 exec setpriv --reuid=firebird --regid=firebird --init-groups /usr/sbin/firebird \
      </dev/null >/dev/null 2>&1) &
  echo $! > "$FB_PIDFILE"
  local pid i; pid=$(cat "$FB_PIDFILE")
  for i in $(seq 1 150); do
    if fb_ping; then echo "firebird pid $pid accepts logins on $FB_HOST:$FB_PORT"; return 0; fi
    if ! fb_alive "$pid"; then echo "firebird exited; see /var/log/firebird/firebird3.0.log" >&2; return 1; fi
    sleep 0.1
  done
  echo "firebird did not accept a login within 15 s" >&2; return 1
}

fb_stop() {
  [ -s "$FB_PIDFILE" ] || return 0
  local pid i; pid=$(cat "$FB_PIDFILE")
  kill -TERM "$pid" 2>/dev/null || true
  for i in $(seq 1 100); do fb_alive "$pid" || break; sleep 0.1; done
  if fb_alive "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
  rm -f "$FB_PIDFILE"
  echo "firebird pid $pid stopped"
}

case "${1:-}" in
  install) fb_install ;;
  start) fb_start ;;
  stop) fb_stop ;;
  *) echo "usage: $0 install|start|stop" >&2; exit 64 ;;
esac
