/*
 * Describes a table for copying by querying Firebird's system tables and deciding, column by
 * column, which SQL expression reads the value and in which form it arrives. DescribeForCopy lists
 * the columns first, then looks for a key among them, then counts the rows. The queries all pass
 * through ReadUtf8Rows, which runs in the connection's default transaction and returns every value
 * as text, so the callers parse numbers themselves.
 */
#include "target/copy_source.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "target/fb_client.h"
#include "target/field.h"
#include "target/findings.h"
#include "target/message.h"
#include "target/sql_params.h"
#include "target/system_codes.h"

namespace sorvan::target {

using namespace Firebird;

namespace {

// `expression` (text, or a text blob) as a binary blob of its UTF-8 bytes.
// The server hands a stored text blob over in the connection's character
// set even cast to binary; a blob it makes for the query (the empty
// concatenation) it hands over as it is.
std::string Utf8BlobBytes(const std::string& expression) {
  return "CAST(CAST(" + expression + " AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8) || _UTF8 '' AS BLOB SUB_TYPE BINARY)";
}

// Text in these two sets has no character meaning to convert, so ChooseForm reads it without a
// cast to UTF8.
bool IsBytes(unsigned set) { return set == char_set::kNone || set == char_set::kOctets; }

// How the SELECT reads the column, and how its value is written.
void ChooseForm(CopyColumn& column) {
  // The plain quoted name is the default reading; only the forms that need a conversion replace it
  // below. A column that matches no branch keeps the form kNumber.
  const std::string quoted = QuotedIdentifier(column.name);
  column.read = quoted;
  column.fixed_length = column.field_type == field_type::kChar;
  const bool text = column.field_type == field_type::kChar || column.field_type == field_type::kVarchar ||
                    column.field_type == field_type::kCstring;
  if (text && IsBytes(column.char_set)) {
    column.form = CopyForm::kBytes;
  } else if (text && (column.char_set == char_set::kIso8859_1 || column.char_set == char_set::kAscii)) {
    // The connection's own character set hands them over untouched, in a
    // message a quarter of the size the UTF-8 reading takes: fewer round
    // trips for the same rows.
    column.form = CopyForm::kLatin1;
  } else if (text && std::max(column.char_length, 1u) * 4 <= kLongestVarchar) {
    // UTF-8 may take four bytes a character, so a column fits here only when four times its length
    // stays within kLongestVarchar. The minimum of 1 keeps a length missing from the catalog, read
    // as 0, from producing VARCHAR(0).
    column.form = CopyForm::kText;
    column.read = Utf8Bytes(quoted, std::max(column.char_length, 1u));
  } else if (text) {
    column.form = CopyForm::kLongText;
    column.read = Utf8BlobBytes(quoted);
  } else if (column.field_type == field_type::kBlob && column.text_blob && !IsBytes(column.char_set)) {
    column.form = CopyForm::kTextBlob;
    column.read = Utf8BlobBytes(quoted);
  } else if (column.field_type == field_type::kBlob) {
    // A text blob in NONE or OCTETS also ends up here and is read by its bare name.
    column.form = CopyForm::kByteBlob;
  }
}

std::vector<CopyColumn> StoredColumns(Connection& connection, const std::string& table) {
  // The loop below reads these columns by position, so the two must change together. NOT NULL may
  // be declared on the column or on its domain, hence the sum of both flags.
  static const std::string kSql =
      "SELECT " + Utf8Bytes("RF.RDB$FIELD_NAME", 31) +
      ", F.RDB$FIELD_TYPE, COALESCE(F.RDB$CHARACTER_SET_ID, 0), COALESCE(F.RDB$CHARACTER_LENGTH, 0), "
      "CASE WHEN F.RDB$FIELD_TYPE = 261 AND F.RDB$FIELD_SUB_TYPE = 1 THEN 1 ELSE 0 END, "
      "CASE WHEN COALESCE(RF.RDB$NULL_FLAG, 0) + COALESCE(F.RDB$NULL_FLAG, 0) > 0 THEN 1 ELSE 0 END "
      "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
      "WHERE RF.RDB$RELATION_NAME = ? AND F.RDB$COMPUTED_BLR IS NULL ORDER BY RF.RDB$FIELD_POSITION";
  std::vector<CopyColumn> columns;
  for (const TextRow& row : ReadUtf8Rows(connection, kSql, {table})) {
    CopyColumn column;
    column.name = WithoutTrailingBlanks(row[0].value_or(""));
    column.field_type = std::stoi(row[1].value_or("0"));
    column.char_set = static_cast<unsigned>(std::stoul(row[2].value_or("0")));
    column.char_length = static_cast<unsigned>(std::stoul(row[3].value_or("0")));
    column.text_blob = row[4].value_or("0") == "1";
    column.not_null = row[5].value_or("0") == "1";
    ChooseForm(column);
    columns.push_back(std::move(column));
  }
  return columns;
}

// The primary key's columns, or else those of the first unique key whose
// columns are all NOT NULL; empty when the table has neither.
std::vector<size_t> KeyColumns(Connection& connection, const std::string& table,
                               const std::vector<CopyColumn>& columns) {
  // The LEFT JOIN keeps unique indexes that belong to no constraint. The sort puts the primary key
  // first and keeps each index's segments together and in order, which the grouping below depends
  // on.
  static const std::string kSql =
      "SELECT " + Utf8Bytes("I.RDB$INDEX_NAME", 31) + ", " + Utf8Bytes("S.RDB$FIELD_NAME", 31) +
      " FROM RDB$INDICES I "
      "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
      "LEFT JOIN RDB$RELATION_CONSTRAINTS C ON C.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
      "WHERE I.RDB$RELATION_NAME = ? AND I.RDB$UNIQUE_FLAG = 1 AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 "
      "AND I.RDB$EXPRESSION_BLR IS NULL "
      "ORDER BY CASE WHEN C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' THEN 0 ELSE 1 END, I.RDB$INDEX_NAME, "
      "S.RDB$FIELD_POSITION";
  std::vector<std::pair<std::string, std::vector<std::optional<size_t>>>> keys;
  for (const TextRow& row : ReadUtf8Rows(connection, kSql, {table})) {
    const std::string index = row[0].value_or("");
    const std::string name = WithoutTrailingBlanks(row[1].value_or(""));
    // Rows of one index are adjacent, so a change of name is enough to start the next key.
    if (keys.empty() || keys.back().first != index) keys.push_back({index, {}});
    std::optional<size_t> at;
    // A segment that is not among the stored columns leaves `at` empty, which rules the index out
    // below.
    for (size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].name == name) at = i;
    }
    keys.back().second.push_back(at);
  }
  for (const auto& [index, segments] : keys) {
    std::vector<size_t> key;
    for (const std::optional<size_t>& at : segments) {
      if (!at || !columns[*at].not_null) break;
      key.push_back(*at);
    }
    // A break above leaves the key shorter than its segments, so a partial key is never returned:
    // for (A, B) with B nullable, only A is collected and the next index is tried.
    if (key.size() == segments.size() && !key.empty()) return key;
  }
  return {};
}

}  // namespace

CopyTable DescribeForCopy(Connection& connection, const std::string& table) {
  CopyTable described;
  described.name = table;
  described.columns = StoredColumns(connection, table);
  // Needs the columns filled in already: the key holds positions in that vector, and not_null is
  // read from it.
  described.key = KeyColumns(connection, table, described.columns);
  described.rows = ReadNumber(connection, "SELECT COUNT(*) FROM " + QuotedIdentifier(table));
  return described;
}

int64_t ReadNumber(Connection& connection, const std::string& sql) {
  const std::vector<TextRow> rows = ReadUtf8Rows(connection, sql);
  // A NULL result counts as 0, like a missing row.
  return rows.empty() ? 0 : std::stoll(rows[0][0].value_or("0"));
}

std::vector<TextRow> ReadUtf8Rows(Connection& connection, const std::string& sql,
                                  const std::vector<std::string>& params) {
  ITransaction* tra = connection.DefaultTransaction().Handle();
  StatementHandle statement = PrepareStatement(connection, sql, tra);
  Released<IMessageMetadata> in(Checked([&](ThrowStatusWrapper* st) { return statement->getInputMetadata(st); }));
  Released<IMessageMetadata> described(
      Checked([&](ThrowStatusWrapper* st) { return statement->getOutputMetadata(st); }));
  // The output message is redescribed before the cursor opens, so that values other than text are
  // converted to text on the way.
  Released<IMessageMetadata> out(Checked([&](ThrowStatusWrapper* st) {
    IMetadataBuilder* builder = described->getBuilder(st);
    struct Release {
      IMetadataBuilder* b;
      ~Release() { b->release(); }
    } release{builder};
    for (unsigned i = 0; i < described->getCount(st); ++i) {
      // The lowest bit of an SQL type only says whether it is nullable, so it is cleared before
      // comparing.
      const unsigned type = described->getType(st, i) & ~1u;
      if (type == SQL_TEXT || type == SQL_VARYING) continue;
      // Adding 1 marks the item nullable, so a NULL number can still be told apart. The scale goes
      // back to 0 because it belonged to the number, not to the text.
      builder->setType(st, i, SQL_VARYING + 1);
      builder->setLength(st, i, 64);
      builder->setScale(st, i, 0);
    }
    return builder->getMetadata(st);
  }));
  Message input(in.get());
  if (input.Count() != params.size()) throw ProgramFailure({ProgramFault::Kind::kWrongParameterCount, sql});
  for (size_t i = 0; i < params.size(); ++i) Field(input, i).AsString(params[i]);
  Message row(out.get());
  ResultSetHandle cursor(Checked(
      [&](ThrowStatusWrapper* st) { return statement->openCursor(st, tra, in.get(), input.Buffer(), out.get(), 0); }));
  std::vector<TextRow> rows;
  // Each fetch overwrites the same row buffer, so the values are copied into strings before the
  // next one.
  while (Checked([&](ThrowStatusWrapper* st) { return cursor->fetchNext(st, row.Buffer()); }) == IStatus::RESULT_OK) {
    TextRow values;
    for (size_t i = 0; i < row.Count(); ++i) {
      values.push_back(row.IsNull(i) ? std::nullopt : std::optional<std::string>(row.AsLatin1(i)));
    }
    rows.push_back(std::move(values));
  }
  return rows;
}

std::string Utf8Bytes(const std::string& expression, unsigned chars) {
  // For 31 characters this gives VARCHAR(31) in UTF8 inside VARCHAR(124) in OCTETS, room for four
  // bytes each.
  return "CAST(CAST(" + expression + " AS VARCHAR(" + std::to_string(chars) + ") CHARACTER SET UTF8) AS VARCHAR(" +
         std::to_string(chars * 4) + ") CHARACTER SET OCTETS)";
}

std::string WithoutTrailingBlanks(std::string text) {
  // When the text is empty or all blanks, the search gives npos; adding 1 wraps it to 0 and
  // everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace sorvan::target
