#!/usr/bin/env bash
# Whole imports by the Windows console, importacao-sorvan.exe, under Wine
# against the Firebird server on 127.0.0.1, with the client library the zip
# carries (firebird\fbclient.dll) and the settings file beside the .exe; each
# case is also run by the Linux console on a twin database, and the two
# targets are compared row for row (accents, NULLs, generators):
#   sucesso            a legacy folder with accents in its name; the report
#                      written to a Windows path; it names the client used
#   verificar          --verificar with --relatorio on a Windows path: the
#                      target untouched, the report written
#   recusa             a CHECK the server applies refuses a supplier in the
#                      dress rehearsal: exit 1, nothing changed
#   falha-depois       a trigger lets each supplier in once per session, so
#                      the rehearsal passes and the real run fails after the
#                      purge: same exit code, message and target as on Linux
#   ctrl-c             SIGINT to the Windows console mid-import
#   viva               a live import (under Wine, then on Linux) is never
#                      ended by another run, dry or real, of the other
#   senha-aberta       the settings file readable by others: its password is
#                      refused, with the icacls line
#   bibliotecas        fbclient.dll files that cannot be used (32-bit, not a
#                      library, older than Firebird 3), alone or before the
#                      zip's own copy
#
#   tests/cli/windows_import.sh BUILD_WINDOWS CLIENT_DIR LINUX_BUILD
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../support/wine_import.sh"
wi_init "${1:?usage: windows_import.sh BUILD_WINDOWS CLIENT_DIR LINUX_BUILD}" "${2:?}" "${3:?}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
status=0
fail() { echo "FAIL: $*"; status=1; }
ok() { echo "ok: $*"; }

APP=$WI_WORK/Programa\ Importação   # as a technician unpacks the zip
wi_app_dir "$APP" importacao-sorvan.exe
LEGADO="$WI_WORK/Legado São João"
"$WI_LINUX/sorvan-demo-legacy" "$LEGADO" >/dev/null

# Runs the Windows console in $APP; output in $WI_WORK/$1.wine, exit code in RC_WINE.
wine_run() {
  local name=$1; shift
  (cd "$APP" && exec env -u ISC_PASSWORD -u ISC_USER "$WI_WINE" importacao-sorvan.exe "$@") >"$WI_WORK/$name.wine" 2>&1
  RC_WINE=$?
}
# The Linux console on the twin database; output in $WI_WORK/$1.linux, exit code in RC_LINUX.
linux_run() {
  local name=$1; shift
  ISC_PASSWORD=$WI_PW "$WI_LINUX/importacao-sorvan" --servidor 127.0.0.1 "$@" >"$WI_WORK/$name.linux" 2>&1
  RC_LINUX=$?
}
# The texts of both runs with the paths and timings that differ taken out
# (and the database's line: each run names its own, from its own source;
# and the copy's file, named by its program's folder, time and database,
# whose size follows from that name).
comparable() {
  sed -e 's|\\|/|g' -e "s|Z:$WI_DB/||g; s|$WI_DB/||g; s|Z:$WI_WORK/||g; s|$WI_WORK/||g" \
      -e 's/[0-9]*[.,][0-9]* s\b/N s/g; s/[0-9.]* registros\/s//g; s/\r$//; s/ *[0-9]*\.[0-9][0-9]$//' "$1" \
    | sed -E -e 's@(: |"|em )[^:"]*copias/copia-[0-9]{8}-[0-9]{6}-[A-Za-z0-9_-]*(-[0-9]+)?\.sql@\1COPIA@g' \
        -e 's@(COPIA \([0-9]+ linhas?), [0-9,]+ (bytes|KB|MB)\)@\1)@' \
    | grep -v -e '^Cliente Firebird:' -e 'Etapas:' -e '^Banco de dados: '
}
same_target() {  # $1 case, $2 $3 databases
  wi_dump "$2" > "$WI_WORK/$1.dump-wine"; wi_dump "$3" > "$WI_WORK/$1.dump-linux"
  if cmp -s "$WI_WORK/$1.dump-wine" "$WI_WORK/$1.dump-linux"; then
    ok "$1: the targets are identical ($(grep -c ' ' "$WI_WORK/$1.dump-wine") values compared)"
  else
    fail "$1: the targets differ:"; diff "$WI_WORK/$1.dump-wine" "$WI_WORK/$1.dump-linux" | head -20
  fi
}
same_ending() {  # $1 case, $2 wanted exit code, $3 text both must hold
  if [ "$RC_WINE" = "$2" ] && [ "$RC_LINUX" = "$2" ]; then ok "$1: exit $2 under Wine and on Linux"; else
    fail "$1: exit $RC_WINE under Wine, $RC_LINUX on Linux (want $2)"; cat "$WI_WORK/$1.wine"; fi
  grep -qF -- "$3" "$WI_WORK/$1.wine" || fail "$1: Wine's output lacks [$3]"
  if diff <(comparable "$WI_WORK/$1.wine") <(comparable "$WI_WORK/$1.linux") >"$WI_WORK/$1.diff"; then
    ok "$1: the same text under Wine and on Linux"
  else
    fail "$1: the texts differ:"; head -20 "$WI_WORK/$1.diff"
  fi
}

echo "-- sucesso"
W=$(wi_mkdb SUCESSO_W); L=$(wi_mkdb SUCESSO_L)
wi_settings "$APP" "$W"
REPORT_DIR="$WINEPREFIX/drive_c/Relatórios"; rm -rf "$REPORT_DIR"; mkdir -p "$REPORT_DIR"
wine_run sucesso --relatorio 'C:\Relatórios\importação.json' "$(wi_winpath "$LEGADO")"
linux_run sucesso --banco "$L" "$LEGADO"
same_ending sucesso 0 "Importação realizada com sucesso!!!"
if grep -qE "^Banco de dados: servidor 127\.0\.0\.1 \(arquivo .*importacao-sorvan\.ini\), banco $W \(arquivo " \
     "$WI_WORK/sucesso.wine"; then
  ok "sucesso: the Windows console names its database and where it came from"
else
  fail "sucesso: no line naming $W from the settings file: $(grep 'Banco de dados' "$WI_WORK/sucesso.wine" | head -2)"
fi
same_target sucesso "$W" "$L"
if grep -qF '"cliente_firebird": "' "$REPORT_DIR/importação.json" 2>/dev/null \
   && grep -qF 'firebird\\fbclient.dll (Firebird 3.0.' "$REPORT_DIR/importação.json"; then
  ok "sucesso: the report at C:\\Relatórios names the client used: $(grep -o '"cliente_firebird": "[^"]*"' "$REPORT_DIR/importação.json")"
else
  fail "sucesso: no report at C:\\Relatórios\\importação.json naming firebird\\fbclient.dll"
fi

echo "-- verificar"
wi_dump "$W" > "$WI_WORK/verificar.before"
wine_run verificar --verificar --relatorio 'C:\Relatórios\verificação.json' "$(wi_winpath "$LEGADO")"
linux_run verificar --banco "$L" --verificar "$LEGADO"
same_ending verificar 0 "Relatório da verificação (nada foi apagado nem gravado)"
wi_dump "$W" | cmp -s - "$WI_WORK/verificar.before" && ok "verificar: the target is untouched" \
  || fail "verificar: the target changed"
grep -qF '"modo": "verificacao"' "$REPORT_DIR/verificação.json" 2>/dev/null && ok "verificar: report written" \
  || fail "verificar: no report at C:\\Relatórios\\verificação.json"

echo "-- recusa"
REFUSE="ALTER TABLE FORNECEDORES ADD CONSTRAINT CK_SEM_BOM_DIA CHECK (NOME NOT LIKE '%BOM DIA%');"
W=$(wi_mkdb RECUSA_W "$REFUSE"); L=$(wi_mkdb RECUSA_L "$REFUSE")
for db in "$W" "$L"; do   # an earlier import, done before the store's rule came
  echo "ALTER TABLE FORNECEDORES DROP CONSTRAINT CK_SEM_BOM_DIA; COMMIT;" | wi_sql "$db" >/dev/null
  ISC_PASSWORD=$WI_PW "$WI_LINUX/importacao-sorvan" --servidor 127.0.0.1 --banco "$db" "$LEGADO" >/dev/null 2>&1
  echo "DELETE FROM FORNECEDORES WHERE NOME LIKE '%BOM DIA%'; COMMIT; $REFUSE COMMIT;" | wi_sql "$db" >/dev/null
done
wi_dump "$W" > "$WI_WORK/recusa.before"
wi_settings "$APP" "$W"
wine_run recusa "$(wi_winpath "$LEGADO")"
linux_run recusa --banco "$L" "$LEGADO"
same_ending recusa 1 "Nada foi apagado nem gravado"
wi_dump "$W" | cmp -s - "$WI_WORK/recusa.before" && ok "recusa: the target is as before" \
  || fail "recusa: the target changed"

echo "-- falha-depois"
ONCE="CREATE EXCEPTION E_FORNECEDOR_REPETIDO 'fornecedor gravado duas vezes na mesma conexão';
SET TERM ^ ;
CREATE TRIGGER FORNECEDORES_UMA_VEZ FOR FORNECEDORES BEFORE INSERT AS
BEGIN
  IF (RDB\$GET_CONTEXT('USER_SESSION', 'F' || NEW.CODIGO) IS NOT NULL) THEN EXCEPTION E_FORNECEDOR_REPETIDO;
  RDB\$SET_CONTEXT('USER_SESSION', 'F' || NEW.CODIGO, '1');
END^
SET TERM ; ^"
W=$(wi_mkdb DEPOIS_W "$ONCE"); L=$(wi_mkdb DEPOIS_L "$ONCE")
wi_settings "$APP" "$W"
wine_run falha-depois "$(wi_winpath "$LEGADO")"
linux_run falha-depois --banco "$L" "$LEGADO"
same_ending falha-depois 1 "FORNE02I.DBF"
same_target falha-depois "$W" "$L"

echo "-- ctrl-c"
BIG=$WI_WORK/legado-grande
"$WI_LINUX/sorvan-bench-store" 0.01 "$BIG" >/dev/null
W=$(wi_mkdb CTRLC_W)
wi_settings "$APP" "$W"
(cd "$APP" && exec env -u ISC_PASSWORD -u ISC_USER "$WI_WINE" importacao-sorvan.exe "$(wi_winpath "$BIG")") >"$WI_WORK/ctrl-c.wine" 2>&1 &
pid=$!
for _ in $(seq 600); do grep -q "Importando clientes" "$WI_WORK/ctrl-c.wine" && break; sleep 0.1; done
sleep 1
kill -INT "$pid" 2>/dev/null
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  fail "ctrl-c: still running 30 s after SIGINT"; kill -KILL "$pid"; wait "$pid" 2>/dev/null
else
  wait "$pid"; rc=$?
  echo "   SIGINT to wine64 after the clients stage began: exit $rc; last lines:"
  tail -3 "$WI_WORK/ctrl-c.wine" | sed 's/^/   | /'
  case $rc in
    130) ok "ctrl-c: the console stopped the run and exited 130" ;;
    0) ok "ctrl-c: Wine did not deliver SIGINT to the program as Ctrl-C: it finished the import (exit 0)" ;;
    *) fail "ctrl-c: exit $rc" ;;
  esac
fi

echo "-- viva"
# A live import is never ended by another run, whichever of the two is the
# Windows program: under Wine its process numbers mean nothing to Linux, and
# Linux's nothing to Wine. The other run, dry or real, is refused; the live
# one finishes.
LIVE=$WI_WORK/legado-viva
"$WI_LINUX/sorvan-bench-store" 0.05 "$LIVE" >/dev/null
W=$(wi_mkdb VIVA_W)
wi_settings "$APP" "$W"
live_then_other() {  # $1 = who runs live (wine|linux); output in $WI_WORK/viva-*.txt
  if [ "$1" = wine ]; then
    (cd "$APP" && exec env -u ISC_PASSWORD -u ISC_USER "$WI_WINE" importacao-sorvan.exe "$(wi_winpath "$LIVE")") \
      >"$WI_WORK/viva-live.txt" 2>&1 &
  else
    ISC_PASSWORD=$WI_PW "$WI_LINUX/importacao-sorvan" --servidor 127.0.0.1 --banco "$W" "$LIVE" \
      >"$WI_WORK/viva-live.txt" 2>&1 &
  fi
  local pid=$!
  for _ in $(seq 1200); do grep -q "Apagando os dados antigos" "$WI_WORK/viva-live.txt" && break; sleep 0.1; done
  for opt in --verificar ""; do
    [ "$1" = linux ] && [ -z "$opt" ] && continue   # the real run from Wine: the dry one says the same
    if [ "$1" = wine ]; then
      ISC_PASSWORD=$WI_PW "$WI_LINUX/importacao-sorvan" --servidor 127.0.0.1 --banco "$W" $opt "$LIVE" \
        >"$WI_WORK/viva-other.txt" 2>&1
    else
      (cd "$APP" && exec env -u ISC_PASSWORD -u ISC_USER "$WI_WINE" importacao-sorvan.exe $opt "$(wi_winpath "$LIVE")") \
        >"$WI_WORK/viva-other.txt" 2>&1
    fi
    local rc=$?
    if [ "$rc" = 1 ] && grep -qE "Uma importação está em andamento agora|pode ser uma importação em andamento" \
         "$WI_WORK/viva-other.txt"; then
      ok "viva: $1 live, the other run ${opt:-(real)} refused: $(grep -oE 'Uma importação está em andamento agora|pode ser uma importação em andamento' "$WI_WORK/viva-other.txt" | head -1)"
    else
      fail "viva: $1 live, the other run ${opt:-(real)}: exit $rc"; cat "$WI_WORK/viva-other.txt"
    fi
  done
  wait "$pid"; local rc=$?
  if [ "$rc" = 0 ] && grep -qF "Importação realizada com sucesso!!!" "$WI_WORK/viva-live.txt"; then
    ok "viva: the live $1 import finished (exit 0)"
  else
    fail "viva: the live $1 import: exit $rc"; tail -5 "$WI_WORK/viva-live.txt"
  fi
}
live_then_other wine
live_then_other linux

echo "-- senha-aberta"
wi_settings "$APP" "$W"
chmod 644 "$APP/importacao-sorvan.ini"
wine_run senha-aberta --verificar "$(wi_winpath "$LEGADO")"
if [ "$RC_WINE" = 2 ] && grep -qF "icacls" "$WI_WORK/senha-aberta.wine"; then
  ok "senha-aberta: refused with the icacls line: $(grep -o 'A senha do arquivo.*' "$WI_WORK/senha-aberta.wine" | head -1)"
else
  fail "senha-aberta: exit $RC_WINE: $(cat "$WI_WORK/senha-aberta.wine")"
fi
chmod 600 "$APP/importacao-sorvan.ini"

echo "-- bibliotecas"
# Libraries that cannot be used: a 32-bit DLL (its header; Windows refuses it
# in a 64-bit process), a text file, a 64-bit DLL without
# fb_get_master_interface (a client before Firebird 3).
LIBS=$WI_WORK/bibliotecas; mkdir -p "$LIBS"
{ printf 'MZ'; head -c 58 /dev/zero; printf '\x80\x00\x00\x00'; head -c 64 /dev/zero; printf 'PE\0\0\x4c\x01'; \
  head -c 400 /dev/zero; } > "$LIBS/32bits.dll"
echo "não é uma biblioteca" > "$LIBS/texto.dll"
echo 'int isc_attach_database(void) { return 0; }' > "$LIBS/antigo.c"
x86_64-w64-mingw32-gcc-posix -shared -o "$LIBS/antigo.dll" "$LIBS/antigo.c"
ALONE=$WI_WORK/Sem\ Cliente; mkdir -p "$ALONE"; cp "$WI_BUILD/importacao-sorvan.exe" "$ALONE/"
while read -r lib want; do
  cp "$LIBS/$lib" "$ALONE/fbclient.dll"
  out=$(cd "$ALONE" && env -u ISC_PASSWORD "$WI_WINE" importacao-sorvan.exe --servidor 127.0.0.1 --banco "$W" --verificar \
        "$(wi_winpath "$LEGADO")" 2>&1); rc=$?
  if [ "$rc" = 2 ] && grep -qF "fbclient.dll: $want" <<<"$out"; then ok "bibliotecas: $lib alone: exit 2, \"$want\"";
  else fail "bibliotecas: $lib alone: exit $rc: $out"; fi
done <<'LIST'
32bits.dll é de 32 bits
texto.dll não é uma biblioteca
antigo.dll é de um cliente Firebird anterior à versão 3
LIST
cp "$LIBS/32bits.dll" "$APP/fbclient.dll"
wi_settings "$APP" "$W"
wine_run bibliotecas --verificar "$(wi_winpath "$LEGADO")"
if [ "$RC_WINE" = 0 ] && grep -q 'Cliente Firebird: .*firebird\\fbclient.dll.*não usada: .*fbclient.dll: é de 32 bits' \
     "$WI_WORK/bibliotecas.wine"; then
  ok "bibliotecas: a 32-bit fbclient.dll beside the program is passed over for firebird\\fbclient.dll: $(grep '^Cliente Firebird' "$WI_WORK/bibliotecas.wine")"
else
  fail "bibliotecas: with a 32-bit fbclient.dll beside the program: exit $RC_WINE: $(cat "$WI_WORK/bibliotecas.wine")"
fi
rm -f "$APP/fbclient.dll"

[ "$status" = 0 ] && rm -rf "$WI_WORK" || echo "work kept in $WI_WORK"
exit $status
