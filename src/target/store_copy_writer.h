// The copy of what the import replaces, written before the purge empties
// the tables: every row of the plan's tables and the value of each
// generator, as a SQL script that Firebird's isql runs as it is to put them
// back (format 1: the purge, one INSERT per row, the generators, COMMIT,
// and a trailer with the row count and the SHA-256 of the file).
//
// The statements, in order: the purge (`UPDATE "T" SET "C" = NULL;` for
// each column the plan clears first, then `DELETE FROM "T";` per table);
// per table, in the reverse of the DELETE order, one
// `INSERT INTO "T" ("A", ...) VALUES (v1, ...);` per row, each followed by
// `UPDATE "T" SET "C" = "C" || <piece> WHERE "K1" = k1 AND ...;` per
// further piece of its blobs; then, for every row whose columns the purge
// clears first are not all NULL (the INSERTs write them NULL: a row may
// refer to a row written after it), `UPDATE "T" SET "C1" = v1, "C2" = v2
// WHERE "K1" = k1 AND "K2" = k2;`; then `SET GENERATOR "G" TO n;` per
// generator and `COMMIT;`. A row is found again by the table's primary
// key, or else a unique key whose columns are all NOT NULL.
//
// A DOUBLE PRECISION or FLOAT value is its shortest literal the server
// reads back exactly ("1.5E0"), or, for the few with none, the exact
// expression "(CAST(<M> AS DOUBLE PRECISION) * POWER(2E0, <E>))"
// (approximate_literal.h).
//
// Every read runs in the connection's default transaction (the run's, with
// its reservation of the tables), row by row: one row and one piece of a
// blob at a time are held, never a table. Text is read from the server in
// UTF8 (the server transliterates from the column's character set), bytes
// (NONE, OCTETS, binary blobs) as they are. Anything that cannot be written
// exactly throws CopyImpossible (findings.h) naming the table and column:
// nothing is ever left out.
//
// Names read from the system tables reach SQL as quoted identifiers only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/byte_sink.h"
#include "target/connection.h"
#include "target/maintenance.h"
#include "target/purge_plan.h"

namespace sorvan::target {

// The header's values the caller knows: `database` as the run named it,
// `identity` from DatabaseIdentity, `made_at` from LocalTimeText
// (core/local_time.h) when the copy started, `made_by` "importacao" or
// "desfazer", `program` the program's version text. One line each.
struct CopyHeader {
  std::string database;
  std::string identity;
  std::string made_at;
  std::string made_by;
  std::string program;
};

// What the copy holds: rows per table (in the plan's DELETE order), each
// generator's value (in the caller's order), all rows, and the file's bytes.
struct CopyFigures {
  std::vector<std::pair<std::string, int64_t>> rows;
  std::vector<std::pair<std::string, int64_t>> generators;
  int64_t total_rows = 0;
  int64_t bytes = 0;
};

// The most bytes of a blob's value one statement of the copy carries: the
// server refuses a literal of more than 16,383 characters, and takes a blob
// in pieces (its first in the INSERT, the rest by UPDATEs).
constexpr size_t kCopyPieceBytes = 16383;

// The database's identity: MON$DATABASE_NAME, '|', MON$CREATION_DATE as
// "AAAA-MM-DD HH:MM:SS.ffff", both as the server gives them.
std::string DatabaseIdentity(Connection& connection);

// Writes the copy of `plan`'s tables and of `generators` to `sink` and
// finishes it (sink.Finish: a file is then flushed and synced to disk).
// `after_each_row` runs after each row is written; when it throws (a stop
// request) the copy ends there, unfinished, and the exception goes on. A
// plan that is not Possible is refused (PurgeRefused) before anything is
// written. The connection must be connected; the sink is the caller's.
CopyFigures WriteStoreCopy(Connection& connection, const PurgePlan& plan, GeneratorList generators,
                           const CopyHeader& header, ByteSink& sink, const std::function<void()>& after_each_row);

}  // namespace sorvan::target
