#!/usr/bin/env bash
# The Windows zip as a technician unpacks it (run by scripts/windows.sh, which
# sets WINEPREFIX and LC_ALL):
#   contents    one top folder, importacao-sorvan\, holding both programs,
#               LEIA-ME.txt, the .cmd of the dry run, MANUAL.html with every
#               picture it shows beside it (relative links), MANUAL.txt (no
#               prose line past 80 columns, no table left) and, when the zip
#               has one, firebird\fbclient.dll;
#   leia-me     its first lines say what comes first (the backup, the dry
#               run, the import) and how the password is given;
#   verificar   "Verificar (sem alterar nada).cmd" run by Wine's cmd.exe from
#               the unpacked folder: the folder dropped on it (%1), then the
#               folder typed at its question; the console's dry run on the
#               demo legacy folder against the server (the settings file
#               beside the programs), the target untouched, exit 0; without a
#               client library in the zip, the connect failure's exit 2.
#
#   tests/cli/windows_package.sh ZIP [CLIENT_DIR LINUX_BUILD]
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ZIP=$(realpath "${1:?usage: windows_package.sh ZIP [CLIENT_DIR LINUX_BUILD]}")
CLIENT=${2:-}
LINUX=${3:-}
TOP=importacao-sorvan
CMD='Verificar (sem alterar nada).cmd'
status=0
fail() { echo "FAIL: $*"; status=1; }
ok() { echo "ok: $*"; }

echo "-- contents"
entries=$(unzip -Z1 "$ZIP")
outside=$(grep -v "^$TOP/" <<<"$entries")
[ -z "$outside" ] && ok "every entry is under $TOP/" || fail "entries outside $TOP/: $outside"
for want in importacao-sorvan.exe ImportacaoSorvan.exe LEIA-ME.txt MANUAL.html MANUAL.txt "$CMD"; do
  grep -qxF "$TOP/$want" <<<"$entries" || fail "no $TOP/$want"
done
[ -z "$CLIENT" ] || grep -qxF "$TOP/firebird/fbclient.dll" <<<"$entries" || fail "no $TOP/firebird/fbclient.dll"

WORK=$(mktemp -d /tmp/sorvan-pacote.XXXXXX)
UNPACKED="$WORK/Técnico"   # a folder with an accent, as a technician's Downloads may be
mkdir -p "$UNPACKED"
unzip -q "$ZIP" -d "$UNPACKED"
APP=$UNPACKED/$TOP
HTML=$APP/MANUAL.html
grep -qi '<meta charset="utf-8">' "$HTML" || fail "MANUAL.html does not declare UTF-8"
iconv -f UTF-8 -t UTF-8 "$HTML" >/dev/null 2>&1 || fail "MANUAL.html is not UTF-8"
grep -q '<table>' "$HTML" && ! grep -q '^| *Chave' "$HTML" && ok "MANUAL.html holds the tables as tables" \
  || fail "MANUAL.html has no tables or raw Markdown tables"
pictures=$(grep -o '<img src="[^"]*"' "$HTML" | sed 's/^<img src="//; s/"$//')
[ -n "$pictures" ] || fail "MANUAL.html shows no picture"
for p in $pictures; do
  if [ -f "$APP/$p" ] && [ "$(head -c4 "$APP/$p" | od -An -c | tr -d ' ')" = 211PNG ]; then ok "MANUAL.html shows $p, beside it"; else
    fail "MANUAL.html shows $p, which is not beside it"; fi
done

# The text: only commands and examples (indented) may pass 80 columns.
long=$(tr -d '\r' < "$APP/MANUAL.txt" | grep -v '^    ' | LC_ALL=C.UTF-8 grep -c '^.\{81,\}')
tables=$(grep -c '^|' "$APP/MANUAL.txt")
[ "$long" = 0 ] && [ "$tables" = 0 ] && ok "MANUAL.txt: prose within 80 columns, tables as lists" \
  || fail "MANUAL.txt: $long prose lines past 80 columns, $tables table lines"

echo "-- leia-me"
# Notepad's encoding marks, then the text: what comes first is said first.
first=$(head -40 "$APP/LEIA-ME.txt" | tr -d '\r')
[ "$(head -c3 "$APP/LEIA-ME.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "LEIA-ME.txt has no UTF-8 mark"
for said in "cópia de segurança" "$CMD" "A importação" "senha" "importacao-sorvan.ini" "ISC_PASSWORD"; do
  grep -qF -- "$said" <<<"$first" || fail "LEIA-ME.txt's first lines do not say \"$said\""
done
b=$(grep -n 'cópia de segurança' <<<"$first" | head -1 | cut -d: -f1)
v=$(grep -n 'A verificação' <<<"$first" | head -1 | cut -d: -f1)
i=$(grep -n 'A importação' <<<"$first" | head -1 | cut -d: -f1)
[ "${b:-99}" -lt "${v:-0}" ] && [ "${v:-99}" -lt "${i:-0}" ] && ok "LEIA-ME.txt: the backup, then the dry run, then the import" \
  || fail "LEIA-ME.txt's order: backup line ${b:-none}, dry run ${v:-none}, import ${i:-none}"

echo "-- verificar"
WINE=/usr/lib/wine/wine64
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
winpath() { local p=${1//\//\\}; echo "Z:$p"; }
# Explorer runs a dropped-on batch file as `"FILE" ARGS`; "cmd /c FILE" would
# take the quotes off a name with parentheses, and "cmd /c call" loses its
# exit code: a batch file that runs it as Explorer does.
printf '@"%%VERIFICAR%%" %%*\r\n' > "$WORK/explorer.cmd"
run_cmd() {  # $1 = name, stdin = what is typed, rest = arguments: output in $WORK/$1.out, exit code in RC
  local name=$1; shift
  (cd "$WORK" && VERIFICAR=$(winpath "$APP/$CMD") exec env -u ISC_PASSWORD -u ISC_USER "$WINE" cmd /c explorer.cmd "$@") \
    >"$WORK/$name.out" 2>&1
  RC=$?
}
if [ -n "$CLIENT" ]; then
  . "$HERE/../support/wine_import.sh"
  wi_init "$(dirname "$ZIP")" "$CLIENT" "$LINUX"
  LEGADO="$WI_WORK/Legado São João"
  "$WI_LINUX/sorvan-demo-legacy" "$LEGADO" >/dev/null
  DB=$(wi_mkdb PACOTE)
  wi_settings "$APP" "$DB"
  wi_dump "$DB" > "$WORK/before.dump"
  want=0 said="Relatório da verificação (nada foi apagado nem gravado)"
else
  LEGADO="$WORK/Legado São João"
  mkdir -p "$LEGADO"
  want=2 said="A biblioteca do cliente Firebird (fbclient.dll) não foi encontrada"
fi
run_cmd arrastada "$(winpath "$LEGADO")" </dev/null
if [ "$RC" = "$want" ] && grep -qF "$said" "$WORK/arrastada.out"; then ok "the folder dropped on the .cmd: exit $RC"; else
  fail "the folder dropped on the .cmd: exit $RC (want $want):"; cat "$WORK/arrastada.out"; fi
# Typed at the question, with the quotes a folder dragged into the window brings.
printf '"%s"\r\n\r\n' "$(winpath "$LEGADO")" | run_cmd digitada
if [ "$RC" = "$want" ] && grep -qF "$said" "$WORK/digitada.out" && grep -qF "Digite a pasta" "$WORK/digitada.out"; then
  ok "the folder typed at the .cmd's question: exit $RC"; else
  fail "the folder typed at the .cmd's question: exit $RC (want $want):"; cat "$WORK/digitada.out"; fi
run_cmd nenhuma </dev/null
if [ "$RC" = 64 ] && grep -qF "Nada foi feito" "$WORK/nenhuma.out"; then ok "no folder given: exit 64, nothing done"; else
  fail "no folder given: exit $RC (want 64):"; cat "$WORK/nenhuma.out"; fi
if [ -n "$CLIENT" ]; then
  wi_dump "$DB" | cmp -s - "$WORK/before.dump" && ok "the target is untouched" || fail "the .cmd's dry run changed the target"
  rm -rf "$WI_WORK"
fi
rm -rf "$WORK"
exit $status
