# Shared by the whole-import tests of the Windows programs under Wine
# (tests/cli/windows_import.sh, tests/gui/win32_import.sh); sourced, not run.
# Needs: WINEPREFIX and LC_ALL set (scripts/windows.sh), the Firebird server
# on 127.0.0.1:3050 with SYSDBA / $FB_TEST_PASSWORD, isql-fb.
#
#   wi_init BUILD_WINDOWS CLIENT_DIR LINUX_BUILD   # sets WI_* and a work folder
#   wi_app_dir DIR [EXE...]     # DIR as the zip unpacks: the programs, firebird\fbclient.dll
#   wi_settings DIR DB [EXTRA]  # DIR/importacao-sorvan.ini: server, DB, password (owner only)
#   wi_mkdb NAME [SQL]          # a fresh target database, then SQL run on it; prints its path
#   wi_dump DB                  # every row of the seven tables and the five generators
#   wi_winpath PATH             # a Unix path as Wine's Z: drive names it

wi_init() {
  WI_BUILD=$(realpath "$1"); WI_CLIENT=$(realpath "$2"); WI_LINUX=$(realpath "$3")
  WI_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  WI_PW=${FB_TEST_PASSWORD:-sorvan-test}
  WI_WINE=/usr/lib/wine/wine64
  WI_WORK=$(mktemp -d /tmp/sorvan-wine.XXXXXX)
  # The server creates and opens the databases: a folder its user owns.
  WI_DB=$WI_WORK/bancos
  mkdir -p "$WI_DB"; chown firebird:firebird "$WI_DB"; chmod 0770 "$WI_DB"
  chmod o+x "$WI_WORK"
}

wi_app_dir() {
  local dir=$1 exe
  shift
  mkdir -p "$dir/firebird"
  for exe in "$@"; do cp "$WI_BUILD/$exe" "$dir/"; done
  cp "$WI_CLIENT/fbclient.dll" "$dir/firebird/"
}

wi_settings() {  # $1 = program folder, $2 = database, $3 = more lines
  printf '[conexao]\r\nservidor=127.0.0.1\r\nbanco=%s\r\nsenha=%s\r\n%b' "$2" "$WI_PW" "${3:-}" \
    > "$1/importacao-sorvan.ini"
  chmod 600 "$1/importacao-sorvan.ini"
}

wi_mkdb() {  # $1 = name, $2 = SQL after the schema
  local db=$WI_DB/$1.FDB
  printf '%s\n' "${2:-}" | ISC_USER=SYSDBA ISC_PASSWORD=$WI_PW "$WI_ROOT/scripts/new-store.sh" "127.0.0.1/3050:$db"
  echo "$db"
}

wi_sql() {  # $1 = database, stdin = SQL
  isql-fb -q -ch UTF8 -user SYSDBA -password "$WI_PW" "127.0.0.1/3050:$1"
}

wi_dump() {
  local t
  for t in CLIENTES PRODUTOS SECAO SUBSECAO FORNECEDORES CONVENIOS DESCONTOCONVENIOSUBSECAO; do
    echo "== $t"
    echo "SET LIST ON; SELECT * FROM $t ORDER BY 1, 2;" | wi_sql "$1"
  done
  echo "== generators"
  echo "SET LIST ON; SELECT GEN_ID(GEN_CLIENTES_ID, 0) C, GEN_ID(GEN_SECAO_ID, 0) S, GEN_ID(GEN_SUBSECAO_ID, 0) SS,
        GEN_ID(GEN_FORNECEDORES_ID, 0) F, GEN_ID(GEN_CONVENIOS_ID, 0) V FROM RDB\$DATABASE;" | wi_sql "$1"
}

wi_winpath() { local p=${1//\//\\}; echo "Z:$p"; }
