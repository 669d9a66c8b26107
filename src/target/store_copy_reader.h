// Reading a store copy file back (format 1): the SQL script a run writes
// before it empties the replaced tables, holding their rows and the
// generators' values. The file is never executed: a strict parser accepts
// only the forms the writer makes and hands each row over as values, which
// the restorer sends the server as parameters (store_copy_restore.h).
//
// ReadCopyHeader reads the header alone (cheap: for listing a folder's
// copies). VerifyCopyFile checks a whole file before anything is done with
// it: its first line, the digest of every byte before the last line, the
// header, every statement and the row counts. CopyStatements then walks the
// rows and generators, reading the file piece by piece (a file larger than
// memory is read in fixed-size buffers, never whole).
//
// Every problem is a CopyFileRefused naming the file and, where there is
// one, the line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvan::target {

struct CopyFileHeader {
  std::string database;                                     // `banco`
  std::string identity;                                     // `identidade`
  std::string made_at;                                      // `feita_em`
  std::string made_by;                                      // `feita_por`: "importacao" or "desfazer"
  std::string program;                                      // `programa`
  std::vector<std::pair<std::string, int64_t>> tables;      // name, rows in the copy
  std::vector<std::pair<std::string, int64_t>> generators;  // name, value
  int64_t rows = 0;  // the trailer's `-- linhas:` (VerifyCopyFile only; 0 from ReadCopyHeader)
};

enum class CopyFileProblem {
  kUnreadable,  // the file cannot be opened or read
  kNotACopy,    // its first line is not a copy's
  kCutShort,    // it ends before its trailer (a copy whose writing stopped)
  kAltered,     // its digest does not match its bytes
  kMalformed,   // a line outside the copy's grammar, or counts that disagree
};

class CopyFileRefused : public std::runtime_error {
 public:
  // `line`: 1 for the first line, 0 when no line is to blame.
  CopyFileRefused(CopyFileProblem problem, std::string path, int64_t line, std::string detail);

  CopyFileProblem problem;
  std::string path;  // UTF-8
  int64_t line;
  std::string detail;  // what was wrong, in Portuguese (may be empty)
};

CopyFileHeader ReadCopyHeader(const std::filesystem::path& path);
CopyFileHeader VerifyCopyFile(const std::filesystem::path& path);

struct CopyValue {
  enum Kind { kNull, kText, kBytes, kPowerOfTwo };
  Kind kind = kNull;
  // kText: UTF-8 text as the server converts it to the column's type
  // ("12.30", "1E0", "2024-01-31", "10:00:00.0000", "2024-01-31 10:00:00.0000",
  // "TRUE", or the string itself); kBytes: the bytes themselves;
  // kPowerOfTwo: the decimal integer M of an approximate number written as
  // "(CAST(<M> AS DOUBLE PRECISION) * POWER(2E0, <E>))", whose value is
  // std::ldexp(M, E) exactly (|M| < 2^53, -1074 <= E <= 1023).
  std::string text;
  int binary_exponent = 0;  // kPowerOfTwo: E

  bool operator==(const CopyValue&) const = default;
};

struct CopyStatement {
  enum Kind {
    kInsert,     // one row: table, columns, values
    kAppend,     // a further chunk of a blob: columns[0] the blob's column and values[0] the
                 // chunk; then the key's columns and values naming the row
    kRelink,     // the columns a row refers to other rows by, set after every INSERT:
                 // the first `assigned` columns and values are set, the rest (the key)
                 // name the row
    kGenerator,  // table: the generator's name; generator_value
  };
  Kind kind = kInsert;
  size_t assigned = 0;  // kRelink
  std::string table;
  std::vector<std::string> columns;
  std::vector<CopyValue> values;
  int64_t generator_value = 0;
  int64_t line = 0;  // where the statement starts
};

class CopyReader;

// The rows (INSERTs and the blob chunks after them, then the rows' references
// set after every INSERT) and the generators of a copy, in the file's order; the header, the SET lines, the purge,
// COMMIT and the trailer are read and passed over. Each statement is parsed strictly (CopyFileRefused, kMalformed with
// its line, otherwise); the digest is VerifyCopyFile's to check. The file stays open while the object lives.
class CopyStatements {
 public:
  explicit CopyStatements(const std::filesystem::path& path);
  ~CopyStatements();
  CopyStatements(const CopyStatements&) = delete;
  CopyStatements& operator=(const CopyStatements&) = delete;

  const CopyFileHeader& Header() const;
  // The next row or generator into `statement`; false once COMMIT and the
  // trailer are read (Header().rows then holds the trailer's count).
  bool Next(CopyStatement& statement);

 private:
  std::unique_ptr<CopyReader> reader_;
};

}  // namespace sorvan::target
