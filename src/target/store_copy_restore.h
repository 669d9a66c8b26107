// Putting a store copy's rows and generators back (store_copy_reader.h
// reads the file). The caller empties the replaced tables and holds the
// connection's default transaction: every row goes in there, and nothing
// here commits or rolls back, so the caller's rollback undoes all of it
// (a refusal, a stop request from the progress, a lost connection).
//
// Values never reach a statement's text: each statement names the table and
// its columns (quoted identifiers) and takes the values as parameters laid
// out here, which the server converts to each column's type. A number, a
// date, a time or a boolean goes as VARCHAR CHARACTER SET UTF8 text; bytes
// as OCTETS; a text column's value as its UTF-8 bytes (OCTETS) that the
// statement casts to UTF-8 text (the server reads a text parameter in the
// connection's ISO8859_1 whatever the message declares, and would refuse
// what that set cannot hold); a DOUBLE PRECISION or FLOAT column's value
// as a double read from the copy's shortest form (or made exactly from its
// integer and power of two), so it comes back bit for bit. One statement is prepared per table and column list, and
// reused.
//
// The copy's digest and counts are VerifyCopyFile's (store_copy_reader.h):
// call it first; Check and Restore read the statements as they come.
// The Connection must outlive the restorer; the tables and generators it is
// given, too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "target/connection.h"
#include "target/fb_client.h"
#include "target/findings.h"
#include "target/maintenance.h"
#include "target/store_copy_reader.h"

namespace sorvan::target {

// Why a copy cannot be put back as it is, found before anything is written
// (Check) or as it is written (Restore).
struct CopyRestoreProblem {
  enum class Kind {
    kTableNotReplaced,      // table: the run does not replace it
    kGeneratorNotReplaced,  // generator: the run does not set it
    kColumnMissing,         // table, column: no such column in the table now
    kColumnComputed,        // table, column: a computed column, which takes no value
    kValueUnfit,            // table, column, detail: a value the column cannot take as the copy gives it
    kStatementRefused,      // table (or generator), detail: the server's text
    kChunkWithoutRow,       // table, column: a blob's further chunk whose key finds no row
    kLinkWithoutRow,        // table, column: a row's references set after the INSERTs, whose key finds no row
  };
  Kind kind = Kind::kTableNotReplaced;
  std::string path;  // the copy, UTF-8
  int64_t line = 0;  // the copy's line; 0 for the header
  std::string table = {};
  std::string column = {};
  std::string generator = {};
  std::string detail = {};
};
// Worded in src/app/copy_words.cpp, as the copy's place CopyPlace gives
// (" (cópia F, linha N)"), which the server's refusals carry too.
std::string Worded(const CopyRestoreProblem& problem);
std::string CopyPlace(const std::string& path, int64_t line);
using CopyRestoreRefused = Found<CopyRestoreProblem>;

// The server's refusal of one of the copy's rows (a repeated key, a
// foreign key, a NOT NULL, a trigger's exception), read as for any row
// (server_refusal.h), with the copy's line. Its text is the refusal's
// words followed by the copy and the line.
class CopyRowRefused : public DatabaseError {
 public:
  CopyRowRefused(const DatabaseError& error, RowRefusal refusal, std::string path, int64_t line);
  const RowRefusal& Refusal() const { return refusal_; }
  const std::string& Path() const { return path_; }
  int64_t Line() const { return line_; }

 private:
  RowRefusal refusal_;
  std::string path_;
  int64_t line_;
};

// Told as the rows go in. RowDone may throw (a stop request): the caller's
// transaction then undoes everything.
class RestoreProgress {
 public:
  virtual ~RestoreProgress() = default;
  virtual void TableStarted(std::string_view table) = 0;
  // A row is in, with every chunk of its blobs.
  virtual void RowDone() = 0;
};

struct RestoreFigures {
  std::vector<std::pair<std::string, int64_t>> tables;  // rows put back per table, in the copy's order
  int64_t rows = 0;
  int64_t chunks = 0;   // blobs' further chunks appended
  int64_t relinks = 0;  // rows whose references were set after every INSERT
};

class CopyRestorer {
 public:
  // `tables` and `generators`: what the run replaces; the copy may name
  // nothing else.
  CopyRestorer(Connection& connection, std::span<const std::string_view> tables, GeneratorList generators);
  ~CopyRestorer();
  CopyRestorer(const CopyRestorer&) = delete;
  CopyRestorer& operator=(const CopyRestorer&) = delete;

  // Walks the whole copy without writing: every table and generator (the
  // header's and the statements') is one of those given, every column is a
  // stored column of its table now (read from the system tables), every
  // value fits how it is sent, and each distinct statement, the generators'
  // included, prepares. Throws CopyRestoreRefused naming what and where;
  // a CopyFileRefused for a file outside the copy's grammar.
  void Check(const std::filesystem::path& copy);

  // Inserts every row of the copy, appends its blobs' further chunks, and
  // sets the references the INSERTs left NULL (each UPDATE must find its
  // row: kLinkWithoutRow otherwise), in the connection's default transaction, with the same checks as Check
  // on the way. A row the server refuses throws CopyRowRefused. The
  // generators are SetGenerators's.
  RestoreFigures Restore(const std::filesystem::path& copy, RestoreProgress& progress);

  // Sets each of the header's generators to exactly its value, in the
  // default transaction (SET GENERATOR is undone by a rollback there).
  void SetGenerators(const CopyFileHeader& header);

 private:
  struct Column;
  struct Prepared;

  const std::vector<Column>& ColumnsOf(const std::string& table);
  // The statement that writes `statement`, prepared the first time, after
  // checking its table and columns; checks its values each time.
  Prepared& StatementFor(const CopyStatement& statement, const std::string& path);
  std::unique_ptr<Prepared> Prepare(const CopyStatement& statement, const std::string& path);
  void CheckGenerator(const std::string& generator, const std::string& path, int64_t line);
  void CheckTable(const std::string& table, const std::string& path, int64_t line);
  void Execute(Prepared& prepared, const CopyStatement& statement, const std::string& path);

  Connection& connection_;
  std::span<const std::string_view> tables_;
  GeneratorList generators_;
  std::map<std::string, std::vector<Column>> columns_;
  std::map<std::string, std::unique_ptr<Prepared>> statements_;
};

}  // namespace sorvan::target
