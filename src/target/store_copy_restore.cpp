/*
 * Tests a store copy against the tables as they stand now and writes its rows back through
 * parameterised statements. Check and Restore both pull statements from a CopyStatements and pass
 * the rows to StatementFor, which prepares on first use, caches in statements_ and tests the
 * values; only Restore goes on to Execute, which fills the parameter buffer and runs it. The SQL
 * text, the parameter layout and the value tests all follow from what Column says about how a
 * value travels. Generators go another way: Check probes them, Restore passes over them and
 * SetGenerators writes them from the header.
 */
#include "target/store_copy_restore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/paths.h"
#include "target/catalog_query.h"
#include "target/message.h"
#include "target/server_refusal.h"
#include "target/sql_params.h"
#include "target/system_codes.h"

namespace sorvan::target {

using namespace Firebird;

namespace {

// A blob's chunk holds at most this many bytes of value; a number, a date
// or a time as text far less.
constexpr unsigned kChunkBytes = 16384;
constexpr unsigned kShortText = 64;
// Firebird's VARCHAR stops at 32765 bytes, and 8191 * 4 = 32764 is the most whole characters that
// fit. Longer text goes through a blob cast instead.
constexpr int kLongestUtf8Varchar = 8191;  // characters: four bytes each

// How a value of a column travels: as a double; as bytes; as UTF-8 text
// for a text column; as text the server reads as a number, a date, a time
// or a boolean.
enum class Sent { kDouble, kBytes, kText, kOther };

}  // namespace

// The base is built before the members, so Worded and CopyPlace read `refusal` and `path` before
// they are moved from. The server's codes and names are passed on, so code that catches a plain
// DatabaseError still finds them.
CopyRowRefused::CopyRowRefused(const DatabaseError& error, RowRefusal refusal, std::string path, int64_t line)
    : DatabaseError(Worded(refusal) + CopyPlace(path, line), error.Codes(), error.Names()),
      refusal_(std::move(refusal)),
      path_(std::move(path)),
      line_(line) {}

// One stored or computed column as the system tables describe it. Prepared keeps pointers to
// these, so a table's vector must not change once it is in columns_.
struct CopyRestorer::Column {
  std::string name;
  int type = 0;
  int sub_type = 0;
  unsigned char_set = 0;
  int length = 0;      // bytes in the column's character set
  int characters = 0;  // characters, for text
  bool computed = false;

  // Marker, Slot, the parameter layout and the value tests all ask this one function, so a new
  // type handled here must be followed through each of them. A blob of sub type 1 is text, and a
  // blob of another sub type is bytes.
  Sent How() const {
    if (type == field_type::kDouble || type == field_type::kFloat) return Sent::kDouble;
    const bool text_type =
        type == field_type::kChar || type == field_type::kVarchar || (type == field_type::kBlob && sub_type == 1);
    if (type == field_type::kBlob && sub_type != 1) return Sent::kBytes;
    // A column in NONE or OCTETS has no encoding to convert to, so its bytes go through
    // unconverted even though its type is CHAR, VARCHAR or a text blob.
    if (text_type && (char_set == char_set::kNone || char_set == char_set::kOctets)) return Sent::kBytes;
    return text_type ? Sent::kText : Sent::kOther;
  }
  // Where the value stands in a statement. The server reads every text
  // parameter in the connection's character set (ISO8859_1), whatever the
  // message declares, and would lose what that set cannot hold: text
  // travels as its UTF-8 bytes (OCTETS), which the statement casts to
  // UTF-8 text; the column's own set then takes it from there.
  std::string Marker() const {
    // Text too long for a UTF-8 VARCHAR is cast as a blob although its column is not one: a
    // VARCHAR(10000) in a single-byte set could need 40000 bytes in UTF-8.
    const bool blob = type == field_type::kBlob || characters > kLongestUtf8Varchar;
    const std::string bytes = blob ? "CAST(? AS BLOB SUB_TYPE BINARY)"
                                   : "CAST(? AS VARCHAR(" + std::to_string(Slot()) + ") CHARACTER SET OCTETS)";
    switch (How()) {
      case Sent::kDouble:
      case Sent::kOther: return "?";
      case Sent::kBytes: return bytes;
      case Sent::kText:
        // A VARCHAR(40) text column gives CAST(CAST(? AS VARCHAR(160) CHARACTER SET OCTETS) AS
        // VARCHAR(40) CHARACTER SET UTF8): 160 bytes going in, 40 characters coming out.
        return "CAST(" + bytes + " AS " +
               (blob ? std::string("BLOB SUB_TYPE TEXT") : "VARCHAR(" + std::to_string(characters) + ")") +
               " CHARACTER SET UTF8)";
    }
    return "?";
  }
  // The bytes a value may take as sent.
  unsigned Slot() const {
    // The same figure sizes the cast in Marker, the parameter's buffer in Prepare and the limit in
    // StatementFor. The three must agree, or a value that passes the test could overrun the
    // buffer.
    if (type == field_type::kBlob) return kChunkBytes;
    if (type == field_type::kChar || type == field_type::kVarchar) {
      // Bytes need the column's own length; UTF-8 text needs up to four bytes a character, so
      // VARCHAR(10) takes 40. The floor of one character keeps the slot from being zero.
      const unsigned most = How() == Sent::kBytes ? unsigned(length) : unsigned(std::max(characters, 1)) * 4;
      return std::min(most, kLongestVarchar);
    }
    return kShortText;
  }
};

// A statement prepared with its parameters laid out here, and how each one
// travels.
struct CopyRestorer::Prepared {
  StatementHandle statement;
  Message params;
  // These point into the vectors held by columns_. A std::map does not move its entries when
  // others are added, so the pointers last as long as the restorer.
  std::vector<const Column*> columns;  // one per parameter
};

CopyRestorer::CopyRestorer(Connection& connection, std::span<const std::string_view> tables, GeneratorList generators)
    : connection_(connection), tables_(tables), generators_(generators) {}

CopyRestorer::~CopyRestorer() = default;

// Reads a table's columns once and answers from columns_ afterwards. A table without columns in
// the catalogue yields an empty list, and Prepare then reports the first column asked for as
// missing.
const std::vector<CopyRestorer::Column>& CopyRestorer::ColumnsOf(const std::string& table) {
  auto found = columns_.find(table);
  if (found != columns_.end()) return found->second;
  static const std::string kSql =
      "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, COALESCE(F.RDB$FIELD_SUB_TYPE, 0), "
      "COALESCE(F.RDB$CHARACTER_SET_ID, 0), F.RDB$FIELD_LENGTH, COALESCE(F.RDB$CHARACTER_LENGTH, 0), "
      "CASE WHEN F.RDB$COMPUTED_BLR IS NULL THEN 0 ELSE 1 END "
      "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
      "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION";
  std::vector<Column> columns;
  // A NULL from the catalogue counts as 0.
  const auto number = [](const std::optional<std::string>& text) { return text ? std::stoi(*text) : 0; };
  for (const TextRow& row : ReadRows(connection_, kSql, {table})) {
    Column column{row[0].value_or(""), number(row[1]), number(row[2]),     static_cast<unsigned>(number(row[3])),
                  number(row[4]),      number(row[5]), number(row[6]) == 1};
    // A database that keeps no character count: one byte per character.
    if (column.characters == 0) column.characters = column.length;
    columns.push_back(std::move(column));
  }
  return columns_.emplace(table, std::move(columns)).first->second;
}

// The match is exact, case included. `line` is 0 when the name comes from the header.
void CopyRestorer::CheckTable(const std::string& table, const std::string& path, int64_t line) {
  if (std::find(tables_.begin(), tables_.end(), table) == tables_.end()) {
    throw CopyRestoreRefused({CopyRestoreProblem::Kind::kTableNotReplaced, path, line, table});
  }
}

void CopyRestorer::CheckGenerator(const std::string& generator, const std::string& path, int64_t line) {
  const bool known = std::any_of(generators_.begin(), generators_.end(),
                                 [&](const GeneratorLink& g) { return g.generator == generator; });
  if (!known) {
    throw CopyRestoreRefused({CopyRestoreProblem::Kind::kGeneratorNotReplaced, path, line, {}, {}, generator});
  }
}

// Builds the SQL for one shape of statement and lays out its parameters. `used` runs parallel to
// s.columns, and the markers appear in the text in that same order, because parameters are bound
// by position.
std::unique_ptr<CopyRestorer::Prepared> CopyRestorer::Prepare(const CopyStatement& s, const std::string& path) {
  using Kind = CopyRestoreProblem::Kind;
  const std::vector<Column>& columns = ColumnsOf(s.table);
  std::vector<const Column*> used;
  // Each name must match a column of the table now before it enters the SQL. A computed column is
  // refused here, with its name and line, before the server is asked to prepare anything.
  for (const std::string& name : s.columns) {
    const auto column = std::find_if(columns.begin(), columns.end(), [&](const Column& c) { return c.name == name; });
    if (column == columns.end()) throw CopyRestoreRefused({Kind::kColumnMissing, path, s.line, s.table, name});
    if (column->computed) throw CopyRestoreRefused({Kind::kColumnComputed, path, s.line, s.table, name});
    used.push_back(&*column);
  }
  std::string sql;
  if (s.kind == CopyStatement::kAppend) {
    const std::string blob = QuotedIdentifier(s.columns[0]);
    // The chunk is joined to what the blob already holds, so the order of the copy's chunks is the
    // order of the blob's bytes. Column 0 is the blob and the rest form the key: UPDATE "T" SET
    // "B" = "B" || <marker> WHERE "K" = <marker>.
    sql =
        "UPDATE " + QuotedIdentifier(s.table) + " SET " + blob + " = " + blob + " || " + used[0]->Marker() + " WHERE ";
    for (size_t k = 1; k < s.columns.size(); ++k) {
      sql += (k > 1 ? " AND " : "") + QuotedIdentifier(s.columns[k]) + " = " + used[k]->Marker();
    }
  } else if (s.kind == CopyStatement::kRelink) {
    sql = "UPDATE " + QuotedIdentifier(s.table) + " SET ";
    // With columns C1, C2, K and `assigned` 2, C1 and C2 go into SET and K into WHERE. A NULL key
    // value would match no row, since "=" is not true for NULL, and Execute then reports the
    // missing row.
    for (size_t k = 0; k < s.assigned; ++k) {
      sql += (k > 0 ? ", " : "") + QuotedIdentifier(s.columns[k]) + " = " + used[k]->Marker();
    }
    sql += " WHERE ";
    for (size_t k = s.assigned; k < s.columns.size(); ++k) {
      sql += (k > s.assigned ? " AND " : "") + QuotedIdentifier(s.columns[k]) + " = " + used[k]->Marker();
    }
  } else {
    std::string names, markers;
    for (size_t k = 0; k < s.columns.size(); ++k) {
      names += (k > 0 ? ", " : "") + QuotedIdentifier(s.columns[k]);
      markers += (k > 0 ? ", " : "") + used[k]->Marker();
    }
    sql = "INSERT INTO " + QuotedIdentifier(s.table) + " (" + names + ") VALUES (" + markers + ")";
  }
  auto made = std::make_unique<Prepared>();
  made->columns = std::move(used);
  try {
    made->statement = PrepareStatement(connection_, sql);
  } catch (const DatabaseError& e) {
    throw CopyRestoreRefused({Kind::kStatementRefused, path, s.line, s.table, {}, {}, e.what()});
  }
  // The parameters as this program sends them; the server converts each
  // to its column's type.
  Released<IMessageMetadata> metadata(Checked([&](ThrowStatusWrapper* st) {
    // One entry per parameter, in marker order. Adding 1 to a Firebird type code marks the
    // parameter as nullable, without which SetNull could not send a NULL.
    Released<IMetadataBuilder> builder(Master()->getMetadataBuilder(st, unsigned(made->columns.size())));
    for (unsigned i = 0; i < made->columns.size(); ++i) {
      const Column& column = *made->columns[i];
      if (column.How() == Sent::kDouble) {
        builder->setType(st, i, SQL_DOUBLE + 1);
        builder->setLength(st, i, sizeof(double));
      } else {
        builder->setType(st, i, SQL_VARYING + 1);
        builder->setLength(st, i, column.Slot());
        builder->setCharSet(st, i, column.How() == Sent::kOther ? char_set::kUtf8 : char_set::kOctets);
      }
    }
    return builder->getMetadata(st);
  }));
  made->params = Message(metadata.get());
  return made;
}

// The cache key is the kind, the table and the column list, so rows of the same shape share one
// prepared statement. Its values are tested on each call, because they differ from row to row.
CopyRestorer::Prepared& CopyRestorer::StatementFor(const CopyStatement& s, const std::string& path) {
  using Kind = CopyRestoreProblem::Kind;
  CheckTable(s.table, path, s.line);
  // `assigned` is part of a relink's key because the same columns split at another point make a
  // different UPDATE. The NUL separators keep table AB with column C apart from table A with
  // column BC.
  std::string key = s.kind == CopyStatement::kAppend   ? "U"
                    : s.kind == CopyStatement::kRelink ? "R" + std::to_string(s.assigned)
                                                       : "I";
  key += '\0' + s.table;
  for (const std::string& column : s.columns) key += '\0' + column;
  auto found = statements_.find(key);
  // Prepare runs before emplace, so a refused statement leaves no entry in the cache.
  if (found == statements_.end()) found = statements_.emplace(std::move(key), Prepare(s, path)).first;
  Prepared* prepared = found->second.get();
  // Each value as its column takes it.
  for (size_t i = 0; i < s.values.size(); ++i) {
    const CopyValue& value = s.values[i];
    const Column& column = *prepared->columns[i];
    const auto unfit = [&](const std::string& why) {
      throw CopyRestoreRefused({Kind::kValueUnfit, path, s.line, s.table, column.name, {}, why});
    };
    // NULL has no form to test; whether the column accepts it is for the server to say when the
    // row is written.
    if (value.kind == CopyValue::kNull) continue;
    if (value.kind == CopyValue::kPowerOfTwo && column.How() != Sent::kDouble) {
      unfit("um número aproximado onde a coluna espera outro tipo");
    }
    switch (column.How()) {
      case Sent::kDouble: {
        if (value.kind == CopyValue::kPowerOfTwo) break;
        double number = 0;
        const char* end = value.text.data() + value.text.size();
        // The whole text must be one number: "1E0" passes, while "12.5x" stops before its end and
        // is refused. Execute parses the same text again and relies on this test, as it looks at
        // no error there.
        const auto [stop, error] = std::from_chars(value.text.data(), end, number);
        if (value.kind != CopyValue::kText || error != std::errc() || stop != end) {
          unfit("'" + value.text + "' não é um número");
        }
        break;
      }
      case Sent::kText:
      case Sent::kOther:
        if (value.kind != CopyValue::kText) unfit("bytes (x'...') onde a coluna espera texto");
        [[fallthrough]];
      case Sent::kBytes:
        // Execute copies the bytes without a bound of its own, so this test is what keeps the
        // value inside its parameter's slot.
        if (value.text.size() > column.Slot()) {
          unfit("o valor tem " + std::to_string(value.text.size()) + " bytes, e a coluna aceita " +
                std::to_string(column.Slot()));
        }
        break;
    }
  }
  return *prepared;
}

void CopyRestorer::Execute(Prepared& prepared, const CopyStatement& s, const std::string& path) {
  Message& params = prepared.params;
  for (size_t i = 0; i < s.values.size(); ++i) {
    const CopyValue& value = s.values[i];
    // The message is reused from row to row, so the null flag is set for each value, also to clear
    // the one a previous row left.
    params.SetNull(i, value.kind == CopyValue::kNull);
    if (value.kind == CopyValue::kNull) continue;
    unsigned char* data = params.Data(i);
    if (params.Item(i).type == SQL_DOUBLE) {
      double number = 0;
      if (value.kind == CopyValue::kPowerOfTwo) {
        int64_t mantissa = 0;
        // An integer below 2^53 fits a double exactly, and ldexp only moves its exponent: M = 3
        // with E = -1 gives 1.5 with no decimal rounding.
        std::from_chars(value.text.data(), value.text.data() + value.text.size(), mantissa);
        number = std::ldexp(static_cast<double>(mantissa), value.binary_exponent);
      } else {
        std::from_chars(value.text.data(), value.text.data() + value.text.size(), number);
      }
      std::memcpy(data, &number, sizeof number);
    } else {
      // A VARYING parameter is a two-byte length followed by the bytes. Whatever a longer earlier
      // value left behind them is not read.
      const auto size = static_cast<uint16_t>(value.text.size());
      std::memcpy(data, &size, sizeof size);
      std::memcpy(data + sizeof size, value.text.data(), size);
    }
  }
  Transaction& transaction = connection_.DefaultTransaction();
  try {
    const unsigned affected = Checked([&](ThrowStatusWrapper* st) {
      prepared.statement->execute(st, transaction.Handle(), params.Metadata(), params.Buffer(), nullptr, nullptr);
      return prepared.statement->getAffectedRecords(st);
    });
    // Marked before the row count is looked at, since the statement has already run by then.
    transaction.Changed();
    // Zero rows means the key found nothing, and more than one means it does not single out a row.
    // Either way the exception leaves the undoing to the caller's rollback.
    if (s.kind == CopyStatement::kAppend && affected != 1) {
      throw CopyRestoreRefused({CopyRestoreProblem::Kind::kChunkWithoutRow, path, s.line, s.table, s.columns[0]});
    }
    if (s.kind == CopyStatement::kRelink && affected != 1) {
      throw CopyRestoreRefused({CopyRestoreProblem::Kind::kLinkWithoutRow, path, s.line, s.table, s.columns[0]});
    }
  } catch (const DatabaseError& e) {
    throw CopyRowRefused(e, ReadRefusal(e, s.table), path, s.line);
  }
}

// Nothing is executed against the replaced tables: rows stop at StatementFor. The statements
// prepared here stay in statements_, so a Restore on the same object starts with them ready.
void CopyRestorer::Check(const std::filesystem::path& copy) {
  const std::string path = PathToUtf8(copy);
  CopyStatements statements(copy);
  for (const auto& [table, rows] : statements.Header().tables) CheckTable(table, path, 0);
  for (const auto& [generator, value] : statements.Header().generators) {
    CheckGenerator(generator, path, 0);
    try {
      // SET GENERATOR finds its generator only as it runs; GEN_ID as it is
      // prepared.
      PrepareStatement(connection_, "SELECT GEN_ID(" + QuotedIdentifier(generator) + ", 0) FROM RDB$DATABASE");
    } catch (const DatabaseError& e) {
      throw CopyRestoreRefused({CopyRestoreProblem::Kind::kStatementRefused, path, 0, {}, {}, generator, e.what()});
    }
  }
  CopyStatement s;
  while (statements.Next(s)) {
    // For a generator statement `table` holds the generator's name, so it must not reach
    // StatementFor, which would look for a table.
    if (s.kind == CopyStatement::kGenerator) {
      CheckGenerator(s.table, path, s.line);
    } else {
      StatementFor(s, path);
    }
  }
}

// A row is reported done only when the next INSERT, the first relink or the end of the copy shows
// that its chunks are over. For INSERT, chunk, chunk, INSERT the first RowDone comes after the
// second chunk and before the second INSERT.
RestoreFigures CopyRestorer::Restore(const std::filesystem::path& copy, RestoreProgress& progress) {
  const std::string path = PathToUtf8(copy);
  CopyStatements statements(copy);
  RestoreFigures figures;
  bool row_open = false;
  CopyStatement s;
  while (statements.Next(s)) {
    if (s.kind == CopyStatement::kGenerator) continue;
    Prepared& prepared = StatementFor(s, path);
    if (s.kind == CopyStatement::kAppend) {
      Execute(prepared, s, path);
      ++figures.chunks;
      continue;
    }
    if (s.kind == CopyStatement::kRelink) {
      if (row_open) progress.RowDone();
      row_open = false;
      Execute(prepared, s, path);
      ++figures.relinks;
      continue;
    }
    if (row_open) progress.RowDone();
    // Compares with the last table only: a table's rows are expected together, and one that came
    // back later would start a second entry.
    if (figures.tables.empty() || figures.tables.back().first != s.table) {
      progress.TableStarted(s.table);
      figures.tables.emplace_back(s.table, 0);
    }
    Execute(prepared, s, path);
    ++figures.tables.back().second;
    ++figures.rows;
    row_open = true;
  }
  if (row_open) progress.RowDone();
  return figures;
}

// Works from the header's values and not from the statements in the file, so it has no path or
// line to give in a refusal.
void CopyRestorer::SetGenerators(const CopyFileHeader& header) {
  Transaction& transaction = connection_.DefaultTransaction();
  for (const auto& [generator, value] : header.generators) {
    CheckGenerator(generator, {}, 0);
    // The value is a number the reader parsed: nothing from the file but
    // the quoted name reaches the statement's text.
    try {
      StatementHandle statement = PrepareStatement(
          connection_, "SET GENERATOR " + QuotedIdentifier(generator) + " TO " + std::to_string(value));
      Checked([&](ThrowStatusWrapper* st) {
        statement->execute(st, transaction.Handle(), nullptr, nullptr, nullptr, nullptr);
      });
    } catch (const DatabaseError& e) {
      throw CopyRestoreRefused({CopyRestoreProblem::Kind::kStatementRefused, {}, 0, {}, {}, generator, e.what()});
    }
    transaction.Changed();
  }
}

}  // namespace sorvan::target
