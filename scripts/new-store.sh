#!/usr/bin/env bash
# Creates a Sorvan store database from the sample schema (schema/torvale.sql),
# as a store's TORVALE.FDB is made: dialect 3, 8 KB pages, ISO8859_1 by
# default; then runs the SQL given on standard input, if any (a test's extra
# tables, triggers or rows). An existing file at the path is replaced.
#   scripts/new-store.sh DATABASE [< more.sql]
# DATABASE: "127.0.0.1/3050:/path/X.FDB" through a server, or a bare path
# through the embedded engine. The user and password come from ISC_USER and
# ISC_PASSWORD (the embedded engine takes the user alone).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DATABASE=${1:?usage: new-store.sh DATABASE}
case $DATABASE in
  /*) FILE=$DATABASE ;;
  *) FILE=${DATABASE#*:} ;;
esac
rm -f "$FILE"
MORE=""
[ -t 0 ] || MORE=$(cat)
isql-fb -q -user "${ISC_USER:-SYSDBA}" ${ISC_PASSWORD:+-password "$ISC_PASSWORD"} >/dev/null <<SQL
SET SQL DIALECT 3;
CREATE DATABASE '$DATABASE' PAGE_SIZE 8192 DEFAULT CHARACTER SET ISO8859_1;
INPUT '$ROOT/schema/torvale.sql';
COMMIT;
$MORE
COMMIT;
SQL
