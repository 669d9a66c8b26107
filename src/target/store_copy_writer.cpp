#include "target/store_copy_writer.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/sha256.h"
#include "core/text_encoding.h"
#include "target/approximate_literal.h"
#include "target/catalog_query.h"
#include "target/copy_literals.h"
#include "target/fb_client.h"
#include "target/field.h"
#include "target/findings.h"
#include "target/sql_params.h"

namespace sorvan::target {

using namespace Firebird;

std::string Worded(const CopyProblem& problem) {
  using Kind = CopyProblem::Kind;
  const std::string start = "Não foi possível fazer a cópia dos dados antes de apagá-los: ";
  const std::string column = "a coluna " + problem.column + " da tabela " + problem.table;
  const std::string row = "na linha " + std::to_string(problem.row) + " da tabela " + problem.table + ", ";
  switch (problem.kind) {
    case Kind::kUnknownType:
      return start + column + " é de um tipo que a cópia não sabe escrever (tipo " + std::to_string(problem.type) +
             ").";
    case Kind::kNotANumber:
      return start + row + "a coluna " + problem.column + " guarda um valor que não é número (NaN ou infinito).";
    case Kind::kNoExactLiteral:
      return start + row + "o número da coluna " + problem.column +
             " não pode ser escrito de modo que o servidor o leia de volta igual.";
    case Kind::kTextTooLong:
      return start + row + "o texto da coluna " + problem.column + " passa de " + std::to_string(kCopyPieceBytes) +
             " caracteres, o maior que um comando da cópia leva.";
    case Kind::kBlobWithoutKey:
      return start + row + "a coluna " + problem.column + " guarda mais de " + std::to_string(kCopyPieceBytes) +
             " bytes, e a tabela não tem chave primária nem chave única para achar a linha de novo.";
    case Kind::kRowsChanged:
      return start + "as linhas da tabela " + problem.table + " mudaram enquanto a cópia era feita.";
    case Kind::kHeaderUnfit: return start + "\"" + problem.table + "\" não cabe no cabeçalho da cópia.";
  }
  return start + column + ".";
}

namespace {

constexpr unsigned kNone = 0;
constexpr unsigned kOctets = 1;
constexpr unsigned kLongestVarchar = 32765;

// ---------------------------------------------------------------------------
// Reading text exactly through a connection whose character set is
// ISO8859_1. Firebird 3 sends every text in the connection's character set,
// whatever the client's output message or a blob's parameters ask for, and
// refuses a character that set lacks (a "€" of a WIN1252 column). So the
// SELECT itself turns text into UTF8 and hands over its bytes as OCTETS
// (a text blob as a binary blob), which travel untouched.

// `expression` (text of at most `chars` characters) as its UTF-8 bytes.
std::string Utf8Bytes(const std::string& expression, unsigned chars) {
  return "CAST(CAST(" + expression + " AS VARCHAR(" + std::to_string(chars) + ") CHARACTER SET UTF8) AS VARCHAR(" +
         std::to_string(chars * 4) + ") CHARACTER SET OCTETS)";
}

// `expression` (text, or a text blob) as a binary blob of its UTF-8 bytes.
// The server hands a stored text blob over in the connection's character
// set even cast to binary; a blob it makes for the query (the empty
// concatenation) it hands over as it is.
std::string Utf8BlobBytes(const std::string& expression) {
  return "CAST(CAST(" + expression + " AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8) || _UTF8 '' AS BLOB SUB_TYPE BINARY)";
}

// Rows of a query on the system tables in the default transaction, every
// value as text: numbers in decimal, text as the bytes the server sends
// (UTF-8 where the query asks for Utf8Bytes). `params` go as text in the
// connection's character set.
std::vector<TextRow> ReadUtf8Rows(Connection& connection, const std::string& sql,
                                  const std::vector<std::string>& params = {}) {
  ITransaction* tra = connection.DefaultTransaction().Handle();
  StatementHandle statement = PrepareStatement(connection, sql, tra);
  Released<IMessageMetadata> in(Checked([&](ThrowStatusWrapper* st) { return statement->getInputMetadata(st); }));
  Released<IMessageMetadata> described(
      Checked([&](ThrowStatusWrapper* st) { return statement->getOutputMetadata(st); }));
  Released<IMessageMetadata> out(Checked([&](ThrowStatusWrapper* st) {
    IMetadataBuilder* builder = described->getBuilder(st);
    struct Release {
      IMetadataBuilder* b;
      ~Release() { b->release(); }
    } release{builder};
    for (unsigned i = 0; i < described->getCount(st); ++i) {
      const unsigned type = described->getType(st, i) & ~1u;
      if (type == SQL_TEXT || type == SQL_VARYING) continue;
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
  while (Checked([&](ThrowStatusWrapper* st) { return cursor->fetchNext(st, row.Buffer()); }) == IStatus::RESULT_OK) {
    TextRow values;
    for (size_t i = 0; i < row.Count(); ++i) {
      values.push_back(row.IsNull(i) ? std::nullopt : std::optional<std::string>(row.AsLatin1(i)));
    }
    rows.push_back(std::move(values));
  }
  return rows;
}

std::string WithoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// ---------------------------------------------------------------------------
// The tables as the system tables describe them.

// How a column is read and its value written.
enum class Form {
  kNumber,    // numbers, dates, times, booleans: as the server describes them
  kText,      // CHAR, VARCHAR in a character set: read as UTF-8 bytes
  kLongText,  // the same, too long for a VARCHAR of UTF-8: read as a blob
  kBytes,     // CHAR, VARCHAR in NONE or OCTETS
  kTextBlob,  // a text blob in a character set: read as UTF-8 bytes
  kByteBlob,  // any other blob
};

struct CopyColumn {
  std::string name;
  int field_type = 0;  // RDB$FIELD_TYPE
  unsigned char_set = kNone;
  unsigned char_length = 0;
  bool text_blob = false;  // a blob of sub type text
  bool not_null = false;
  Form form = Form::kNumber;
  std::string read;  // the SELECT's expression for it
};

constexpr int kCharType = 14;
constexpr int kVarcharType = 37;
constexpr int kCstringType = 40;
constexpr int kBlobType = 261;

struct CopyTable {
  std::string name;
  std::vector<CopyColumn> columns;  // stored ones, by position
  std::vector<size_t> key;          // columns that find one row; empty when none
  int64_t rows = 0;                 // counted before the copy
};

bool IsBytes(unsigned char_set) { return char_set == kNone || char_set == kOctets; }

// How the SELECT reads the column, and how its value is written.
void ChooseForm(CopyColumn& column) {
  const std::string quoted = QuotedIdentifier(column.name);
  column.read = quoted;
  const bool text =
      column.field_type == kCharType || column.field_type == kVarcharType || column.field_type == kCstringType;
  if (text && IsBytes(column.char_set)) {
    column.form = Form::kBytes;
  } else if (text && std::max(column.char_length, 1u) * 4 <= kLongestVarchar) {
    column.form = Form::kText;
    column.read = Utf8Bytes(quoted, std::max(column.char_length, 1u));
  } else if (text) {
    column.form = Form::kLongText;
    column.read = Utf8BlobBytes(quoted);
  } else if (column.field_type == kBlobType && column.text_blob && !IsBytes(column.char_set)) {
    column.form = Form::kTextBlob;
    column.read = Utf8BlobBytes(quoted);
  } else if (column.field_type == kBlobType) {
    column.form = Form::kByteBlob;
  }
}

std::vector<CopyColumn> StoredColumns(Connection& connection, const std::string& table) {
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
    if (keys.empty() || keys.back().first != index) keys.push_back({index, {}});
    std::optional<size_t> at;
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
    if (key.size() == segments.size() && !key.empty()) return key;
  }
  return {};
}

int64_t SingleNumber(Connection& connection, const std::string& sql) {
  const std::vector<TextRow> rows = ReadUtf8Rows(connection, sql);
  return rows.empty() ? 0 : std::stoll(rows[0][0].value_or("0"));
}

// A table or generator name in the header: `NAME=count`, space separated.
void RequireHeaderName(const std::string& name) {
  const bool unfit = name.empty() || name.find_first_of(" =\t\r\n") != std::string::npos;
  if (unfit) throw CopyImpossible({CopyProblem::Kind::kHeaderUnfit, name});
}

// ---------------------------------------------------------------------------
// Blobs, read a piece at a time.

void CloseBlob(IBlob* blob) {
  CheckStatusWrapper status(Master()->getStatus());
  blob->close(&status);
  if (status.getState() & IStatus::STATE_ERRORS) blob->release();
  status.dispose();
}
using BlobHandle = Owned<IBlob, &CloseBlob>;

class BlobPieces {
 public:
  // A text blob comes as the UTF-8 bytes of its text (Utf8BlobBytes): its
  // pieces are cut between characters.
  BlobPieces(Connection& connection, ISC_QUAD id, bool text) : text_(text) {
    ITransaction* tra = connection.DefaultTransaction().Handle();
    IAttachment* att = connection.Attachment();
    blob_.reset(Checked([&](ThrowStatusWrapper* st) { return att->openBlob(st, tra, &id, 0, nullptr); }));
  }

  // The next piece: at most kCopyPieceBytes, text cut between characters.
  std::string Next() {
    FillTo(kCopyPieceBytes + 1);
    size_t cut = std::min(held_.size(), kCopyPieceBytes);
    if (text_ && cut < held_.size()) {
      while (cut > 0 && (static_cast<unsigned char>(held_[cut]) & 0xC0) == 0x80) --cut;
    }
    std::string piece = held_.substr(0, cut);
    held_.erase(0, cut);
    return piece;
  }

  bool More() {
    FillTo(1);
    return !held_.empty();
  }

 private:
  void FillTo(size_t wanted) {
    char buffer[1 << 15];
    while (!ended_ && held_.size() < wanted) {
      unsigned got = 0;
      const int result =
          Checked([&](ThrowStatusWrapper* st) { return blob_->getSegment(st, sizeof buffer, buffer, &got); });
      if (result == IStatus::RESULT_NO_DATA) ended_ = true;
      held_.append(buffer, got);
    }
  }

  BlobHandle blob_;
  bool text_;
  bool ended_ = false;
  std::string held_;
};

// ---------------------------------------------------------------------------
// The file: every byte through the digest and the count.

class CopyOutput {
 public:
  explicit CopyOutput(ByteSink& sink) : sink_(sink) {}
  void Write(std::string_view bytes) {
    digest_.Update(bytes);
    sink_.Write(bytes);
    bytes_ += static_cast<int64_t>(bytes.size());
  }
  // The last line, outside the digest it carries, then Finish.
  void FinishWithDigest() {
    const std::string line = "-- sha256: " + digest_.HexDigest() + "\n";
    sink_.Write(line);
    bytes_ += static_cast<int64_t>(line.size());
    sink_.Finish();
  }
  int64_t Bytes() const { return bytes_; }

 private:
  ByteSink& sink_;
  Sha256 digest_;
  int64_t bytes_ = 0;
};

// ---------------------------------------------------------------------------
// One table's rows.

class TableCopy {
 public:
  TableCopy(Connection& connection, CopyTable& table, CopyOutput& out)
      : connection_(connection), table_(table), out_(out) {}

  // Writes every row; returns how many.
  int64_t Run(const std::function<void()>& after_each_row) {
    std::string select = "SELECT ";
    insert_ = "INSERT INTO " + QuotedIdentifier(table_.name) + " (";
    for (size_t i = 0; i < table_.columns.size(); ++i) {
      select += (i ? ", " : "") + table_.columns[i].read;
      insert_ += (i ? ", " : "") + QuotedIdentifier(table_.columns[i].name);
    }
    select += " FROM " + QuotedIdentifier(table_.name);
    insert_ += ") VALUES (";
    if (table_.columns.empty()) return 0;

    ITransaction* tra = connection_.DefaultTransaction().Handle();
    StatementHandle statement = PrepareStatement(connection_, select, tra);
    Released<IMessageMetadata> described(
        Checked([&](ThrowStatusWrapper* st) { return statement->getOutputMetadata(st); }));
    Message row(described.get());
    for (size_t i = 0; i < row.Count(); ++i) RequireKnownType(row.Item(i), i);
    ResultSetHandle cursor(Checked(
        [&](ThrowStatusWrapper* st) { return statement->openCursor(st, tra, nullptr, nullptr, described.get(), 0); }));
    int64_t count = 0;
    while (Checked([&](ThrowStatusWrapper* st) { return cursor->fetchNext(st, row.Buffer()); }) == IStatus::RESULT_OK) {
      WriteRow(row, ++count);
      if (after_each_row) after_each_row();
    }
    return count;
  }

 private:
  // Every column comes as a type the copy writes.
  void RequireKnownType(const MessageItem& item, size_t i) const {
    switch (item.type) {
      case SQL_TEXT:
      case SQL_VARYING:
      case SQL_BLOB:
      case SQL_SHORT:
      case SQL_LONG:
      case SQL_INT64:
      case SQL_FLOAT:
      case SQL_DOUBLE:
      case SQL_TYPE_DATE:
      case SQL_TYPE_TIME:
      case SQL_TIMESTAMP:
      case SQL_BOOLEAN: return;
      default:
        throw CopyImpossible({CopyProblem::Kind::kUnknownType, table_.name, table_.columns[i].name, 0, item.type});
    }
  }

  [[noreturn]] void Impossible(CopyProblem::Kind kind, size_t column, int64_t row) const {
    throw CopyImpossible({kind, table_.name, table_.columns[column].name, row});
  }

  // The literal of a value that is not a blob.
  std::string Literal(const Message& row, size_t i, int64_t row_number) const {
    const MessageItem& item = row.Item(i);
    const unsigned char* data = row.Data(i);
    const auto read = [data](auto value) {
      std::memcpy(&value, data, sizeof value);
      return value;
    };
    switch (item.type) {
      case SQL_SHORT:
      case SQL_LONG:
      case SQL_INT64: return FixedLiteral(row.AsInt64(i), item.scale);
      case SQL_FLOAT: {
        const float value = read(float{});
        if (!std::isfinite(value)) Impossible(CopyProblem::Kind::kNotANumber, i, row_number);
        if (std::optional<std::string> literal = FloatLiteral(value)) return *literal;
        Impossible(CopyProblem::Kind::kNoExactLiteral, i, row_number);
      }
      case SQL_DOUBLE: {
        const double value = read(double{});
        if (!std::isfinite(value)) Impossible(CopyProblem::Kind::kNotANumber, i, row_number);
        if (std::optional<std::string> literal = DoubleLiteral(value)) return *literal;
        Impossible(CopyProblem::Kind::kNoExactLiteral, i, row_number);
      }
      case SQL_TYPE_DATE: return DateLiteral(read(ISC_DATE{}));
      case SQL_TYPE_TIME: return TimeLiteral(read(ISC_TIME{}));
      case SQL_TIMESTAMP: return TimestampLiteral(read(ISC_TIMESTAMP{}));
      case SQL_BOOLEAN: return read(FB_BOOLEAN{}) ? "TRUE" : "FALSE";
      case SQL_TEXT:
      case SQL_VARYING: {
        const std::string value = row.AsLatin1(i);  // the item's bytes as they are
        if (table_.columns[i].form == Form::kBytes) return BytesLiteral(value);
        return WholeTextLiteral(value, i, row_number);
      }
      default: throw CopyImpossible({CopyProblem::Kind::kUnknownType, table_.name, item.name, row_number, item.type});
    }
  }

  // A CHAR's or VARCHAR's UTF-8 text in one literal: a CHAR without the
  // blanks its column pads it with.
  std::string WholeTextLiteral(std::string utf8, size_t i, int64_t row_number) const {
    if (table_.columns[i].field_type == kCharType) utf8 = WithoutTrailingBlanks(std::move(utf8));
    if (Utf8Length(utf8) > kCopyPieceBytes) Impossible(CopyProblem::Kind::kTextTooLong, i, row_number);
    return TextLiteral(utf8);
  }

  std::string PieceLiteral(const CopyColumn& column, std::string_view piece) const {
    return column.form == Form::kTextBlob ? TextLiteral(piece) : BytesLiteral(piece);
  }

  void WriteRow(const Message& row, int64_t row_number) {
    std::vector<std::string> literals(row.Count());
    std::vector<std::optional<BlobPieces>> blobs(row.Count());
    std::string statement = insert_;
    for (size_t i = 0; i < row.Count(); ++i) {
      if (i) statement += ", ";
      if (row.IsNull(i)) {
        literals[i] = "NULL";
      } else if (row.Item(i).type == SQL_BLOB) {
        ISC_QUAD id;
        std::memcpy(&id, row.Data(i), sizeof id);
        const Form form = table_.columns[i].form;
        blobs[i].emplace(connection_, id, form == Form::kTextBlob || form == Form::kLongText);
        if (form == Form::kLongText) {
          std::string text;
          while (blobs[i]->More()) text += blobs[i]->Next();
          blobs[i].reset();
          literals[i] = WholeTextLiteral(std::move(text), i, row_number);
        } else {
          literals[i] = PieceLiteral(table_.columns[i], blobs[i]->Next());
        }
      } else {
        literals[i] = Literal(row, i, row_number);
      }
      statement += literals[i];
    }
    statement += ");\n";
    out_.Write(statement);
    for (size_t i = 0; i < blobs.size(); ++i) {
      if (!blobs[i] || !blobs[i]->More()) continue;
      if (table_.key.empty()) Impossible(CopyProblem::Kind::kBlobWithoutKey, i, row_number);
      const std::string column = QuotedIdentifier(table_.columns[i].name);
      std::string where = " WHERE ";
      for (size_t k = 0; k < table_.key.size(); ++k) {
        where +=
            (k ? " AND " : "") + QuotedIdentifier(table_.columns[table_.key[k]].name) + " = " + literals[table_.key[k]];
      }
      where += ";\n";
      while (blobs[i]->More()) {
        out_.Write("UPDATE " + QuotedIdentifier(table_.name) + " SET " + column + " = " + column + " || " +
                   PieceLiteral(table_.columns[i], blobs[i]->Next()) + where);
      }
    }
  }

  Connection& connection_;
  CopyTable& table_;
  CopyOutput& out_;
  std::string insert_;
};

// "A=1 B=2".
std::string NamedFigures(const std::vector<std::pair<std::string, int64_t>>& figures) {
  std::string text;
  for (const auto& [name, figure] : figures) text += (text.empty() ? "" : " ") + name + "=" + std::to_string(figure);
  return text;
}

void RequireOneLine(const std::string& value) {
  if (value.find_first_of("\r\n") != std::string::npos) {
    throw CopyImpossible({CopyProblem::Kind::kHeaderUnfit, value});
  }
}

}  // namespace

std::string DatabaseIdentity(Connection& connection) {
  const std::vector<TextRow> rows =
      ReadUtf8Rows(connection, "SELECT " + Utf8Bytes("MON$DATABASE_NAME", 255) +
                                   ", CAST(MON$CREATION_DATE AS VARCHAR(24)) FROM MON$DATABASE");
  if (rows.empty()) return "|";
  return WithoutTrailingBlanks(rows[0][0].value_or("")) + "|" + rows[0][1].value_or("");
}

CopyFigures WriteStoreCopy(Connection& connection, const PurgePlan& plan, GeneratorList generators,
                           const CopyHeader& header, ByteSink& sink, const std::function<void()>& after_each_row) {
  if (!plan.Possible()) {
    throw PurgeRefused({PurgeRefusal::Kind::kKeysLeaveNoOrder, {}, {}, plan.blocking.front().constraint, {}});
  }
  for (const std::string* value :
       {&header.database, &header.identity, &header.made_at, &header.made_by, &header.program}) {
    RequireOneLine(*value);
  }
  CopyFigures figures;
  std::vector<CopyTable> tables;
  for (const std::string& name : plan.order) {
    RequireHeaderName(name);
    CopyTable table;
    table.name = name;
    table.columns = StoredColumns(connection, name);
    table.key = KeyColumns(connection, name, table.columns);
    table.rows = SingleNumber(connection, "SELECT COUNT(*) FROM " + QuotedIdentifier(name));
    figures.rows.emplace_back(name, table.rows);
    figures.total_rows += table.rows;
    tables.push_back(std::move(table));
  }
  for (const GeneratorLink& g : generators) {
    const std::string name(g.generator);
    RequireHeaderName(name);
    figures.generators.emplace_back(
        name, SingleNumber(connection, "SELECT GEN_ID(" + QuotedIdentifier(name) + ", 0) FROM RDB$DATABASE"));
  }

  CopyOutput out(sink);
  std::string head = "-- Sorvan: copia dos dados substituidos pela importacao (formato 1)\n";
  head += "-- banco: " + header.database + "\n";
  head += "-- identidade: " + header.identity + "\n";
  head += "-- feita_em: " + header.made_at + "\n";
  head += "-- feita_por: " + header.made_by + "\n";
  head += "-- programa: " + header.program + "\n";
  head += "-- tabelas: " + NamedFigures(figures.rows) + "\n";
  head += "-- geradores: " + NamedFigures(figures.generators) + "\n";
  head +=
      "-- Este arquivo devolve as tabelas acima e os geradores ao que eram antes da importação: apaga o que\n"
      "-- elas tiverem e grava de novo as linhas copiadas. Para rodá-lo no servidor, com o isql do Firebird:\n"
      "--   isql -ch UTF8 -b -q -i ARQUIVO -user SYSDBA -password SENHA servidor:caminho\n"
      "SET SQL DIALECT 3;\nSET BAIL ON;\nSET AUTODDL OFF;\n";
  for (const KeyAmongReplaced& key : plan.cleared_first) {
    for (const std::string& column : key.columns) {
      head += "UPDATE " + QuotedIdentifier(key.table) + " SET " + QuotedIdentifier(column) + " = NULL;\n";
    }
  }
  for (const std::string& name : plan.order) head += "DELETE FROM " + QuotedIdentifier(name) + ";\n";
  out.Write(head);

  for (auto table = tables.rbegin(); table != tables.rend(); ++table) {
    const int64_t written = TableCopy(connection, *table, out).Run(after_each_row);
    if (written != table->rows) throw CopyImpossible({CopyProblem::Kind::kRowsChanged, table->name});
  }

  std::string tail;
  for (const auto& [name, value] : figures.generators) {
    tail += "SET GENERATOR " + QuotedIdentifier(name) + " TO " + std::to_string(value) + ";\n";
  }
  tail += "COMMIT;\n-- linhas: " + std::to_string(figures.total_rows) + "\n";
  out.Write(tail);
  out.FinishWithDigest();
  figures.bytes = out.Bytes();
  return figures;
}

}  // namespace sorvan::target
