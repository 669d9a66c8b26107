# Sourced by the scripts that run tests against the Firebird server on
# 127.0.0.1 (test.sh, sanitize.sh). start_test_server starts the server when
# none accepts logins and then stops it when the sourcing script exits; a
# server that was already running (a developer's, another checkout's) is
# left running. It also makes SORVAN_TEST_DB_DIR, where the tests create
# their databases. Needs ROOT (the checkout) and SORVAN_TEST_DB_DIR.
start_test_server() {
  local started
  started=$("$ROOT/scripts/firebird-server.sh" start)
  echo "$started"
  if [ "${started#firebird already}" = "$started" ]; then
    stop_test_server() { "$ROOT/scripts/firebird-server.sh" stop >/dev/null || true; }
    trap stop_test_server EXIT
  fi
  install -d -m 1777 "$SORVAN_TEST_DB_DIR"
}
