#!/usr/bin/env bash
# Benchmark of a large store on one Firebird server and schema (kept out of
# CI: at size 1 it takes about half an hour, most of it in per-row commits).
#
#   scripts/bench.sh [SIZE]         # SIZE: 0.1, 1 (default), 4 ...
#   scripts/bench.sh SIZE copia     # only (a'), (a'2), (k) and the undo below
#
# Prints, per stage and whole, the console import in both modes beside the
# limits measured on the same rows with the same client API:
#   (a) import, one commit per row          (b) limit: prepared INSERTs, commit retaining per row
#   (a') import, --transacao-unica           (c) limit: prepared INSERTs, one commit
#   (c') limit: the same rows in blocks, one commit (the import's own writer)
#   (f) floor: the server inserting the same rows itself, one INSERT ... SELECT
#       per table from a global temporary table loaded before the clock starts
#   (r) the check before the purge ("Verificando os dados..."), part of (a')
#   (e) the dress rehearsal of (a) ("Testando cada linha..."), on an empty
#       target and on a re-import over the first import's rows
#   (v) the dry run, --verificar, over the imported store
#   (k) the copy of the replaced rows written before the purge, in (a'2) an
#       all-or-nothing re-import over (a')'s rows; then --desfazer of that
#       copy, and the seven tables compared with what (a') left
#   (d) reading + converting the legacy tables, beside reading their bytes
# and, per phase and stage of (a), (a2), (b), (a') and (c'), what the server itself
# counted doing for the run's attachment (its monitoring tables): inserts,
# versions backed out, purged and expunged (garbage removed), records read,
# and pages read, written, fetched and marked.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
SIZE=${1:-1}
ONLY=${2:-}
BUILD=$(realpath -m "${BUILD:-$ROOT/build-bench}")
WORK=/tmp/sorvan-bench
DBDIR=$WORK/db
export FB_TEST_PASSWORD=${FB_TEST_PASSWORD:-sorvan-test}
export ISC_USER=SYSDBA ISC_PASSWORD=$FB_TEST_PASSWORD

scripts/packages.sh
for p in time bc jq; do dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || apt-get -o DPkg::Lock::Timeout=600 -y -q install "$p" >/dev/null; done
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVAN_BUILD_GUI=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target importacao-sorvan sorvan-bench-store sorvan-bench-limit sorvan-bench-read >/dev/null

# Stops the server only when this run started it.
started=$(scripts/firebird-server.sh start)
if [ "${started#firebird already}" = "$started" ]; then
  stop_server() { "$ROOT/scripts/firebird-server.sh" stop >/dev/null || true; }
  trap stop_server EXIT
fi

LEGADO=$WORK/legado-$SIZE
if [ ! -f "$LEGADO/.complete" ]; then
  rm -rf "$LEGADO"
  "$BUILD/sorvan-bench-store" "$SIZE" "$LEGADO" >/dev/null
  touch "$LEGADO/.complete"
fi
install -d -o firebird -g firebird -m 0770 "$DBDIR"
DB=$DBDIR/BENCH.FDB
new_db() { "$ROOT/scripts/new-store.sh" "127.0.0.1:$DB" </dev/null; }
new_db
FW=$(echo "SELECT MON\$FORCED_WRITES FROM MON\$DATABASE;" | isql-fb -q -user SYSDBA -password "$ISC_PASSWORD" "127.0.0.1:$DB" | awk 'NF==1 && $1 ~ /^[01]$/ {print $1}')

import_run() {  # $1 = label, $2... extra options; prints stage lines and totals
  local out=$WORK/import-$1.txt start end
  start=$(date +%s.%N)
  /usr/bin/time -f "peak_kb %M" -o "$WORK/time-$1.txt" \
    "$BUILD/importacao-sorvan" --servidor 127.0.0.1 --banco "$DB" --relatorio "$WORK/report-$1.json" \
    --pasta-copias "$WORK/copias" "${@:2}" >"$out" 2>"$WORK/err-$1.txt" || true
  end=$(date +%s.%N)
  echo "$(echo "$end - $start" | bc)" > "$WORK/seconds-$1.txt"
}

echo "== scripts/bench.sh $SIZE: $(nproc) cores, forced writes $([ "$FW" = 1 ] && echo ON || echo OFF), load $(cut -d" " -f1-3 /proc/loadavg)"
# The seven replaced tables as isql prints them, in key order.
dump_tables() {
  for t in CLIENTES PRODUTOS SECAO SUBSECAO FORNECEDORES CONVENIOS DESCONTOCONVENIOSUBSECAO; do
    echo "SELECT * FROM $t ORDER BY 1, 2;"
  done | isql-fb -q -user SYSDBA -password "$ISC_PASSWORD" "127.0.0.1:$DB"
  for g in GEN_CLIENTES_ID GEN_SECAO_ID GEN_SUBSECAO_ID GEN_FORNECEDORES_ID GEN_CONVENIOS_ID; do
    echo "SELECT GEN_ID($g, 0) FROM RDB\$DATABASE;"
  done | isql-fb -q -user SYSDBA -password "$ISC_PASSWORD" "127.0.0.1:$DB"
}
# (a') then (a'2) over it, whose copy (k) is put back (--desfazer) and
# compared with what (a') left.
copy_runs() {
  new_db
  import_run single --transacao-unica "$LEGADO"
  dump_tables >"$WORK/dump-single.txt"
  import_run resingle --transacao-unica "$LEGADO"
  COPY=$(sed -n 's/.*"copia": {"arquivo": "\([^"]*\)".*/\1/p' "$WORK/report-resingle.json")
  import_run undo --desfazer "$COPY"
  dump_tables >"$WORK/dump-undone.txt"
  ROUND_TRIP=$(cmp -s "$WORK/dump-single.txt" "$WORK/dump-undone.txt" && echo "identical" || echo "DIFFERENT")
  secs_a1=$(cat "$WORK/seconds-single.txt"); peak_a1=$(awk '{print $2}' "$WORK/time-single.txt")
  secs_a3=$(cat "$WORK/seconds-resingle.txt"); peak_a3=$(awk '{print $2}' "$WORK/time-resingle.txt")
  secs_k=$(awk '/^Guardando uma cópia/ {print $(NF-1)}' "$WORK/import-resingle.txt")
  rows_k=$(awk '/^Guardando uma cópia/ {print $(NF-4)}' "$WORK/import-resingle.txt")
  bytes_k=$(stat -c %s "$COPY" 2>/dev/null || echo 0)
  secs_u=$(cat "$WORK/seconds-undo.txt"); peak_u=$(awk '{print $2}' "$WORK/time-undo.txt")
}
copy_rows() {
  printf '%-44s %10.1f %12s %10.1f\n' "(a') import, --transacao-unica" "$secs_a1" "" "$(echo "$peak_a1/1024" | bc -l)"
  printf '%-44s %10.1f %12s %10.1f\n' "(a'2) re-import over (a'), --transacao-unica" "$secs_a3" "" "$(echo "$peak_a3/1024" | bc -l)"
  printf '%-44s %10.2f %12.0f  (%s rows, %.1f MB)\n' "(k) copy of the replaced rows, in (a'2)" "$secs_k" "$(echo "$rows_k / $secs_k" | bc -l)" "$rows_k" "$(echo "$bytes_k/1048576" | bc -l)"
  printf '%-44s %10.1f %12s %10.1f  (tables and generators after it: %s)\n' "    --desfazer of that copy" "$secs_u" "" "$(echo "$peak_u/1024" | bc -l)" "$ROUND_TRIP"
  printf 'ratios: copy (k)/(a\x272) %.3f   peak (a\x272)/(a\x27) %.2f   load: %s\n' "$(echo "$secs_k / $secs_a3" | bc -l)" \
    "$(echo "$peak_a3 / $peak_a1" | bc -l)" "$(cut -d' ' -f1-3 /proc/loadavg)"
}
rm -rf "$WORK/copias"
if [ "$ONLY" = copia ]; then
  copy_runs
  echo
  printf '%-44s %10s %12s %10s\n' "measure" "seconds" "rows/s" "peak MB"
  copy_rows
  exit 0
fi
import_run perrow "$LEGADO"
import_run reimport "$LEGADO"
copy_runs
import_run verify --verificar "$LEGADO"
new_db
LIMIT_B=$("$BUILD/sorvan-bench-limit" "127.0.0.1:$DB" retain "$SIZE")
new_db
LIMIT_C=$("$BUILD/sorvan-bench-limit" "127.0.0.1:$DB" single "$SIZE")
new_db
LIMIT_CB=$("$BUILD/sorvan-bench-limit" "127.0.0.1:$DB" block "$SIZE")
new_db
LIMIT_F=$("$BUILD/sorvan-bench-limit" "127.0.0.1:$DB" server "$SIZE")
READ=$("$BUILD/sorvan-bench-read" "$LEGADO")
# The same from a cold file cache, where the system lets us empty it.
COLD_RAW= COLD_READ=
if sync && echo 3 > /proc/sys/vm/drop_caches 2>/dev/null; then
  COLD_RAW=$("$BUILD/sorvan-bench-read" "$LEGADO" raw)
  sync; echo 3 > /proc/sys/vm/drop_caches
  COLD_READ=$("$BUILD/sorvan-bench-read" "$LEGADO" read)
fi

val() { echo "$1" | awk -v k="$2" '$1==k {print $2}'; }
rows_b=$(val "$LIMIT_B" limit_rows); secs_b=$(val "$LIMIT_B" limit_seconds)
secs_c=$(val "$LIMIT_C" limit_seconds); secs_cb=$(val "$LIMIT_CB" limit_seconds); secs_f=$(val "$LIMIT_F" limit_seconds)
secs_a=$(cat "$WORK/seconds-perrow.txt"); secs_a1=$(cat "$WORK/seconds-single.txt")
secs_a2=$(cat "$WORK/seconds-reimport.txt")
secs_e=$(awk '/^Testando cada linha/ {print $(NF-1)}' "$WORK/import-perrow.txt")
secs_e2=$(awk '/^Testando cada linha/ {print $(NF-1)}' "$WORK/import-reimport.txt")
secs_p=$(awk '/^Apagando os dados antigos/ {print $(NF-1)}' "$WORK/import-perrow.txt")
secs_p2=$(awk '/^Apagando os dados antigos/ {print $(NF-1)}' "$WORK/import-reimport.txt")
secs_r=$(awk '/^Verificando os dados/ {print $(NF-1)}' "$WORK/import-single.txt")
secs_v=$(cat "$WORK/seconds-verify.txt"); peak_v=$(awk '{print $2}' "$WORK/time-verify.txt")
peak_a=$(awk '{print $2}' "$WORK/time-perrow.txt"); peak_a1=$(awk '{print $2}' "$WORK/time-single.txt")
echo
echo "(a) import, one commit per row (stage, records, seconds, records/s):"
awk '/registros em/ {n=$(NF-4); s=$(NF-1); printf "    %-28s %9d %9.2f %9.0f\n", $1" "$2, n, s, (s>0?n/s:0)}' "$WORK/import-perrow.txt"
echo "(a') import, --transacao-unica:"
awk '/registros em/ {n=$(NF-4); s=$(NF-1); printf "    %-28s %9d %9.2f %9.0f\n", $1" "$2, n, s, (s>0?n/s:0)}' "$WORK/import-single.txt"
grep -q "sucesso" "$WORK/import-perrow.txt" || { echo "import failed:"; cat "$WORK/err-perrow.txt"; }
grep -q "sucesso" "$WORK/import-reimport.txt" || { echo "re-import failed:"; cat "$WORK/err-reimport.txt"; }
echo "    dropped products: $(grep -c "não importado:" "$WORK/err-perrow.txt" || true)"
echo
printf '%-44s %10s %12s %10s\n' "measure" "seconds" "rows/s" "peak MB"
printf '%-44s %10.1f %12.0f %10.1f\n' "(a) import, commit per row" "$secs_a" "$(echo "$rows_b / $secs_a" | bc -l)" "$(echo "$peak_a/1024" | bc -l)"
printf '%-44s %10.1f %12.0f\n' "(a2) re-import over (a), commit per row" "$secs_a2" "$(echo "$rows_b / $secs_a2" | bc -l)"
printf '%-44s %10.1f %12.0f\n' "(b) limit, commit retaining per row" "$secs_b" "$(val "$LIMIT_B" limit_rows_per_s)"
printf '%-44s %10.1f %12.0f %10.1f\n' "(a') import, --transacao-unica" "$secs_a1" "$(echo "$rows_b / $secs_a1" | bc -l)" "$(echo "$peak_a1/1024" | bc -l)"
printf '%-44s %10.1f %12.0f\n' "(c) limit, one commit" "$secs_c" "$(val "$LIMIT_C" limit_rows_per_s)"
printf '%-44s %10.1f %12.0f\n' "(c') limit, one commit, rows in blocks" "$secs_cb" "$(val "$LIMIT_CB" limit_rows_per_s)"
printf '%-44s %10.1f %12.0f\n' "(f) floor, the server inserting the rows" "$secs_f" "$(val "$LIMIT_F" limit_rows_per_s)"
printf '%-44s %10.2f\n' "(r) check before the purge, in (a')" "$secs_r"
copy_rows
printf '%-44s %10.2f\n' "(e) dress rehearsal, in (a), empty target" "$secs_e"
printf '%-44s %10.2f\n' "(e2) dress rehearsal, in (a2), re-import" "$secs_e2"
printf '%-44s %10.2f / %.2f\n' "    purge in (a) / in (a2)" "$secs_p" "$secs_p2"
printf '%-44s %10.2f %12s %10.1f\n' "(v) dry run, --verificar" "$secs_v" "" "$(echo "$peak_v/1024" | bc -l)"
printf '%-44s %10.3f %12.0f  (%s MB/s)\n' "(d) legacy read + convert" "$(val "$READ" read_seconds)" "$(val "$READ" read_records_per_s)" "$(val "$READ" read_mb_per_s)"
printf '%-44s %10.3f %12.0f  (%s MB/s)\n' "    raw sequential read of the same files" "$(val "$READ" raw_seconds)" "$(val "$READ" raw_records_per_s)" "$(val "$READ" raw_mb_per_s)"
if [ -n "$COLD_READ" ]; then
  printf '%-44s %10.3f %12.0f  (%s MB/s)\n' "(d) cold cache: legacy read + convert" "$(val "$COLD_READ" read_seconds)" "$(val "$COLD_READ" read_records_per_s)" "$(val "$COLD_READ" read_mb_per_s)"
  printf '%-44s %10.3f %12s  (%s MB/s)\n' "    cold cache: raw sequential read" "$(val "$COLD_RAW" raw_seconds)" "" "$(val "$COLD_RAW" raw_mb_per_s)"
fi
echo
# Executions sent, to show which path each figure measured.
execs() { grep -o '"tabela": "[A-Z]*"[^}]*"execucoes": [0-9]*' "$WORK/report-$1.json" 2>/dev/null |
  sed 's/"tabela": "\([A-Z]*\)".*"linhas": \([0-9]*\).*"linhas_nao_gravadas": \([0-9]*\).*"execucoes": \([0-9]*\)/\1 \2 \3 \4/' |
  awk '{printf "%s%s %d rows %d executions", (NR>1?"; ":""), $1, $2+$3, $4}'; }
echo "executions (a') --transacao-unica: $(execs single)"
echo "executions (a)  one commit per row: $(execs perrow)"
for m in B C CB F; do
  v="LIMIT_$m"; echo "executions limit $(val "${!v}" limit_mode): $(val "${!v}" limit_executions) ($(val "${!v}" limit_blocks) blocks)"
done
echo
echo "per table, rows/s (seconds): the stage in (a) and (a'), beside the limits on the same table"
printf '    %-14s %18s %18s %18s %18s %18s %18s\n' table "(a) per row" "(b) retain" "(a') one tr." "(c) one tr." "(c') blocks" "(f) server"
stage_secs() { awk '/^Importando .* registros em/ {print $(NF-1)}' "$WORK/import-$1.txt"; }
table_secs() { echo "$1" | awk '$1=="limit_table" && $2!="SECAO" {print $2, $3, $4}'; }
paste -d' ' <(table_secs "$LIMIT_B") <(stage_secs perrow) <(stage_secs single) \
  <(table_secs "$LIMIT_C" | cut -d' ' -f3) <(table_secs "$LIMIT_CB" | cut -d' ' -f3) <(table_secs "$LIMIT_F" | cut -d' ' -f3) |
  awk '{r=$2; printf "    %-14s", $1; n=split($4" "$3" "$5" "$6" "$7" "$8, s, " ");
        for (i=1;i<=n;i++) printf " %9.0f (%6.2f)", (s[i]>0?r/s[i]:0), s[i]; printf "\n"}'
echo
echo "the server's own counts (ins/del: inserts, deletes; bko/pur/exp: versions backed out, purged, expunged;"
echo "seq/idx: records read in order / by index; pr/pw/pf/pm: pages read, written, fetched, marked):"
counts_line='{printf "    %-22s %8.2f", $1, $2; for (i=3;i<=NF;i++) printf " %9s", $i; printf "\n"}'
counts_head() { printf '    %-22s %8s' "$1" s; printf ' %9s' ins del bko pur exp seq idx pr pw pf pm; echo; }
report_counts() {  # $1 = run label: its phases, then the tables of its import
  jq -r '(.etapas[], .tabelas[]) | select(.servidor) | [(.etapa // .tabela), .segundos] + ([.servidor[]] | .[0:1] + .[2:]) | @tsv' \
    "$WORK/report-$1.json" 2>/dev/null | awk -F'\t' "$counts_line"
}
counts_head "(a) per row"; report_counts perrow
counts_head "(a2) re-import"; report_counts reimport
limit_counts() {  # $1 = a limit's output: limit_server TABLE ins bko pur exp pr pw pf pm, beside the table's seconds
  join <(echo "$1" | awk '$1=="limit_table" {print $2, $4}' | sort) \
       <(echo "$1" | awk '$1=="limit_server" {print $2, $3, 0, $4, $5, $6, "-", "-", $7, $8, $9, $10}' | sort) |
    tr ' ' '\t' | awk -F'\t' "$counts_line"
}
counts_head "(b) limit, retain"; limit_counts "$LIMIT_B"
counts_head "(a') one transaction"; report_counts single
counts_head "(c') limit, blocks"; limit_counts "$LIMIT_CB"
echo
[ -z "$COLD_READ" ] || printf 'cold cache: read/raw %.2f\n' "$(echo "$(val "$COLD_READ" read_seconds) / $(val "$COLD_RAW" raw_seconds)" | bc -l)"
printf 'ratios: import/(b) %.2f   re-import/(b) %.2f   dress rehearsal/(a) %.3f   in re-import/(a2) %.3f\n' \
  "$(echo "$secs_a / $secs_b" | bc -l)" "$(echo "$secs_a2 / $secs_b" | bc -l)" "$(echo "$secs_e / $secs_a" | bc -l)" \
  "$(echo "$secs_e2 / $secs_a2" | bc -l)"
printf '        all-or-nothing import/(f) %.2f   all-or-nothing import/(c) %.2f   blocks (c\x27)/(c) %.2f   (f)/(c) %.2f\n' \
  "$(echo "$secs_a1 / $secs_f" | bc -l)" "$(echo "$secs_a1 / $secs_c" | bc -l)" "$(echo "$secs_cb / $secs_c" | bc -l)" \
  "$(echo "$secs_f / $secs_c" | bc -l)"
printf '        check/(a\x27) %.3f   read/raw %.2f   load: %s\n' "$(echo "$secs_r / $secs_a1" | bc -l)" \
  "$(echo "$(val "$READ" read_seconds) / $(val "$READ" raw_seconds)" | bc -l)" "$(cut -d' ' -f1-3 /proc/loadavg)"
