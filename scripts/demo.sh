#!/usr/bin/env bash
# The demo: installs the packages it needs (scripts/packages.sh --demo),
# builds only what it runs (the console, the demo data's writer and, with
# --gui, the window), creates a demo TORVALE.FDB beside the executables
# through the embedded engine, writes a small demo legacy folder and imports
# it with the console importer; then shows how many rows each target table
# holds. It never installs, configures, starts or stops a Firebird server:
# one the machine runs is left as it is.
#
#   scripts/demo.sh              # console import of the demo store
#   scripts/demo.sh --gui        # the same data, in the window (needs a display)
#   scripts/demo.sh --prepare DIR   # only DIR/TORVALE.FDB, DIR/legado and DIR/importacao-sorvan.ini
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${BUILD:-$ROOT/build}")

prepare() {  # $1 = folder for the database, the settings file and legado/
  local dir=$1
  mkdir -p "$dir"
  rm -rf "$dir/legado"
  ISC_USER=SYSDBA ISC_PASSWORD= "$ROOT/scripts/new-store.sh" "$dir/TORVALE.FDB" </dev/null
  # An empty server opens TORVALE.FDB through the embedded engine.
  printf '[conexao]\nusuario=SYSDBA\nservidor=\nbanco=%s\n' "$dir/TORVALE.FDB" > "$dir/importacao-sorvan.ini"
  "$BUILD/sorvan-demo-legacy" "$dir/legado"
}

counts() {  # $1 = database file
  for t in CLIENTES PRODUTOS SECAO SUBSECAO FORNECEDORES CONVENIOS DESCONTOCONVENIOSUBSECAO; do
    printf '%-26s %s\n' "$t" "$(echo "SELECT COUNT(*) FROM $t;" | isql-fb -q -user SYSDBA "$1" | awk 'NF==1 && $1 ~ /^[0-9]+$/ {print $1}')"
  done
}

if [ "${1:-}" = "--prepare" ]; then
  prepare "$(realpath -m "${2:?--prepare DIR}")"
  exit 0
fi

scripts/packages.sh --demo
targets=(importacao-sorvan sorvan-demo-legacy)
[ "${1:-}" = "--gui" ] && targets+=(ImportacaoSorvan)
echo "Compilando ${targets[*]} em $BUILD (só o que a demonstração usa; a primeira vez leva alguns minutos)..."
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target "${targets[@]}"
prepare "$BUILD"   # beside the executables, where the program looks by default

if [ "${1:-}" = "--gui" ]; then
  echo "Digite a pasta $BUILD/legado em \"Banco de Dados\" e clique em \"Importar Dados\"."
  exec "$BUILD/ImportacaoSorvan"
fi

status=0
"$BUILD/importacao-sorvan" "$BUILD/legado" || status=$?
echo
echo "Linhas no banco de demonstração $BUILD/TORVALE.FDB:"
counts "$BUILD/TORVALE.FDB"
exit $status
