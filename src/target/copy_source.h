// How the store's copy (store_copy_writer.h) reads the store, in the
// connection's default transaction: each table's stored columns (computed
// ones left out) in position order, how the SELECT reads each so that its
// value arrives exactly, and the key that finds one of its rows again.
//
// The connection's character set is ISO8859_1, and Firebird 3 sends every
// text in it, whatever the client's output message or a blob's parameters
// ask for, refusing a character that set lacks (a "€" of a WIN1252 column).
// So the SELECT itself turns text into UTF8 and hands its bytes over as
// OCTETS (a text blob as a binary blob), which travel untouched; names read
// from the system tables come the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "target/catalog_query.h"
#include "target/connection.h"

namespace sorvan::target {

// How a column is read and its value written.
enum class CopyForm {
  kNumber,    // numbers, dates, times, booleans: as the server describes them
  kText,      // CHAR, VARCHAR in a character set: read as UTF-8 bytes
  kLatin1,    // CHAR, VARCHAR in the connection's ISO8859_1 (or ASCII): read as they are
  kLongText,  // the same, too long for a VARCHAR of UTF-8: read as a blob of UTF-8 bytes
  kBytes,     // CHAR, VARCHAR in NONE or OCTETS: their bytes
  kTextBlob,  // a text blob in a character set: read as a blob of UTF-8 bytes
  kByteBlob,  // any other blob: its bytes
};

struct CopyColumn {
  std::string name;    // as stored (UTF-8)
  int field_type = 0;  // RDB$FIELD_TYPE
  unsigned char_set = 0;
  unsigned char_length = 0;
  bool text_blob = false;     // a blob of sub type text
  bool fixed_length = false;  // CHAR: its values padded with blanks
  bool not_null = false;
  CopyForm form = CopyForm::kNumber;
  std::string read;  // the SELECT's expression for it
};

struct CopyTable {
  std::string name;
  std::vector<CopyColumn> columns;  // the stored ones, by position
  std::vector<size_t> key;          // columns that find one row; empty when none
  int64_t rows = 0;                 // counted when described
};

// `table`'s columns, its key (the primary key, or else the first unique key
// whose columns are all NOT NULL) and its row count.
CopyTable DescribeForCopy(Connection& connection, const std::string& table);

// The number a query of one row and one column gives (0 for no row).
int64_t ReadNumber(Connection& connection, const std::string& sql);

// Rows of a query on the system tables, every value as text: numbers in
// decimal, text as the bytes the server sends (UTF-8 where the query reads
// it through Utf8Bytes). `params` go as text in the connection's character
// set.
std::vector<TextRow> ReadUtf8Rows(Connection& connection, const std::string& sql,
                                  const std::vector<std::string>& params = {});
// `expression` (text of at most `chars` characters) read as its UTF-8 bytes.
std::string Utf8Bytes(const std::string& expression, unsigned chars);

// `text` without the blanks at its end.
std::string WithoutTrailingBlanks(std::string text);

}  // namespace sorvan::target
