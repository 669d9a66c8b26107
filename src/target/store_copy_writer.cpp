/*
 * Writes the replaced tables and generators as a Firebird SQL script that can put them back.
 * WriteStoreCopy describes the tables and reads the generators first, because the header carries
 * their figures, then writes the purge, the rows, the references held back from the INSERTs and
 * last the generators and trailer. TableCopy turns each fetched row into literals and BlobPieces
 * feeds it long blobs a piece at a time. What they write goes through one CopyOutput, which keeps
 * the running digest and byte count, so FinishWithDigest must be the last write. Reads use the
 * connection's default transaction.
 */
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
#include "target/copy_source.h"
#include "target/fb_client.h"
#include "target/findings.h"
#include "target/sql_params.h"

namespace sorvan::target {

using namespace Firebird;

namespace {

// A table or generator name in the header: `NAME=count`, space separated.
void RequireHeaderName(const std::string& name) {
  // Blanks and "=" separate the header's entries: a table called "A B" would read back as two
  // names. An empty name would leave an entry with nothing before its "=".
  const bool unfit = name.empty() || name.find_first_of(" =\t\r\n") != std::string::npos;
  if (unfit) throw CopyImpossible({CopyProblem::Kind::kHeaderUnfit, name});
}

// ---------------------------------------------------------------------------
// Blobs, read a piece at a time.

void CloseBlob(IBlob* blob) {
  // A successful close also gives up the handle's reference, so release is called only after a
  // failed one. The status is local and its error is dropped, because this runs as a handle is
  // destroyed, where throwing would end the program.
  CheckStatusWrapper status(Master()->getStatus());
  blob->close(&status);
  if (status.getState() & IStatus::STATE_ERRORS) blob->release();
  status.dispose();
}
using BlobHandle = Owned<IBlob, &CloseBlob>;

// Reads a blob through a small look-ahead buffer, held_. More looks ahead without consuming
// anything and Next takes from the front, so the two can be called in turn until More is false.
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
    // The extra byte shows whether the blob goes on past the limit and, for text, whether the cut
    // would fall inside a character.
    FillTo(kCopyPieceBytes + 1);
    size_t cut = std::min(held_.size(), kCopyPieceBytes);
    // UTF-8 continuation bytes have the form 10xxxxxx, so the cut moves back until it stands on a
    // character's first byte. If a two-byte character straddles the limit, the piece comes out one
    // byte short and that character opens the next piece.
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
  // Reads until `wanted` bytes are held or the blob ends. held_ may end up with more than was
  // asked, as whole buffers are appended; the surplus waits for the next call.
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
    // The digest cannot cover the line that carries it, so this line goes straight to the sink.
    // Its bytes still count towards the file's size.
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
  // `linked`: the columns the purge clears first (references no order of
  // INSERTs satisfies), written NULL in the INSERTs and set by Relink.
  TableCopy(Connection& connection, CopyTable& table, std::vector<size_t> linked, CopyOutput& out)
      : connection_(connection), table_(table), linked_(std::move(linked)), out_(out) {
    // Both texts are built from table_.columns in one order, so item i of a fetched row is column
    // i of the INSERT. The INSERT stops at "VALUES (" and WriteRow completes it for each row.
    select_ = "SELECT ";
    insert_ = "INSERT INTO " + QuotedIdentifier(table_.name) + " (";
    for (size_t i = 0; i < table_.columns.size(); ++i) {
      select_ += (i ? ", " : "") + table_.columns[i].read;
      insert_ += (i ? ", " : "") + QuotedIdentifier(table_.columns[i].name);
    }
    select_ += " FROM " + QuotedIdentifier(table_.name);
    insert_ += ") VALUES (";
  }

  // Writes every row; returns how many.
  int64_t Run(const std::function<void()>& after_each_row) {
    return ForEachRow([&](const Message& row, int64_t count) {
      WriteRow(row, count);
      if (after_each_row) after_each_row();
    });
  }

  // After every table's rows: for each row whose linked columns are not
  // all NULL, `UPDATE "T" SET "C1" = v1, "C2" = v2 WHERE "K1" = k1 ...;`.
  void Relink() {
    if (linked_.empty()) return;
    // Every row, numbered as its INSERT was (the same scan of the table):
    // those with nothing to set are passed over.
    ForEachRow([&](const Message& row, int64_t count) {
      // A row whose linked columns are all NULL is already right as its INSERT left it, so it
      // needs no UPDATE.
      if (std::all_of(linked_.begin(), linked_.end(), [&](size_t i) { return row.IsNull(i); })) return;
      std::string statement = "UPDATE " + QuotedIdentifier(table_.name) + " SET ";
      for (size_t k = 0; k < linked_.size(); ++k) {
        const size_t i = linked_[k];
        // Without a key there is no WHERE to name the row by, so the copy is refused. This is
        // raised only for a column that holds a value.
        if (table_.key.empty() && !row.IsNull(i)) Impossible(CopyProblem::Kind::kLinkWithoutKey, i, count);
        // A row with C1 = 5 and C2 NULL gives SET "C1" = 5, "C2" = NULL.
        statement += (k ? ", " : "") + QuotedIdentifier(table_.columns[i].name) + " = " +
                     (row.IsNull(i) ? std::string("NULL") : Literal(row, i, count));
      }
      // Indexed by column position, as KeyCondition expects; the entries outside the key stay
      // empty and are not read.
      std::vector<std::string> key_literals(row.Count());
      for (size_t i : table_.key) key_literals[i] = Literal(row, i, count);
      out_.Write(statement + KeyCondition(key_literals));
    });
  }

 private:
  // Runs the table's SELECT and calls `each` per row with its number, from
  // 1; returns how many.
  int64_t ForEachRow(const std::function<void(const Message&, int64_t)>& each) {
    // With no columns the SELECT would have an empty list and could not be prepared.
    if (table_.columns.empty()) return 0;
    ITransaction* tra = connection_.DefaultTransaction().Handle();
    StatementHandle statement = PrepareStatement(connection_, select_, tra);
    Released<IMessageMetadata> described(
        Checked([&](ThrowStatusWrapper* st) { return statement->getOutputMetadata(st); }));
    Message row(described.get());
    // Types are tested before the first fetch, so an unsupported column stops the table before any
    // of its rows is written.
    for (size_t i = 0; i < row.Count(); ++i) RequireKnownType(row.Item(i), i);
    // The cursor is given the same metadata the row buffer was built from, so each fetch fills
    // `row` in the layout its accessors expect.
    ResultSetHandle cursor(Checked(
        [&](ThrowStatusWrapper* st) { return statement->openCursor(st, tra, nullptr, nullptr, described.get(), 0); }));
    int64_t count = 0;
    while (Checked([&](ThrowStatusWrapper* st) { return cursor->fetchNext(st, row.Buffer()); }) == IStatus::RESULT_OK) {
      each(row, ++count);
    }
    return count;
  }

  // " WHERE "K1" = k1 AND "K2" = k2;\n" from the row's literals.
  std::string KeyCondition(const std::vector<std::string>& literals) const {
    // `literals` is indexed by column position, not by place in the key: with key positions 0 and
    // 2 it reads literals[0] and literals[2]. Callers make sure there is a key, since an empty one
    // would leave a bare WHERE.
    std::string where = " WHERE ";
    for (size_t k = 0; k < table_.key.size(); ++k) {
      where +=
          (k ? " AND " : "") + QuotedIdentifier(table_.columns[table_.key[k]].name) + " = " + literals[table_.key[k]];
    }
    return where + ";\n";
  }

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
    // Copies the value out of the message's raw bytes without relying on their alignment. The
    // argument only picks the type.
    const auto read = [data](auto value) {
      std::memcpy(&value, data, sizeof value);
      return value;
    };
    switch (item.type) {
      case SQL_SHORT:
      case SQL_LONG:
      // The message holds a scaled integer: 1230 with scale -2 stands for 12.30.
      case SQL_INT64: return FixedLiteral(row.AsInt64(i), item.scale);
      case SQL_FLOAT: {
        // No text comes back for a value that has no numeric literal, and the copy is then refused
        // with the column and row.
        if (std::optional<std::string> text = ExactFloatText(read(float{}))) return *text;
        Impossible(CopyProblem::Kind::kNotANumber, i, row_number);
      }
      case SQL_DOUBLE: {
        if (std::optional<std::string> text = ExactDoubleText(read(double{}))) return *text;
        Impossible(CopyProblem::Kind::kNotANumber, i, row_number);
      }
      case SQL_TYPE_DATE: return DateLiteral(read(ISC_DATE{}));
      case SQL_TYPE_TIME: return TimeLiteral(read(ISC_TIME{}));
      case SQL_TIMESTAMP: return TimestampLiteral(read(ISC_TIMESTAMP{}));
      case SQL_BOOLEAN: return read(FB_BOOLEAN{}) ? "TRUE" : "FALSE";
      case SQL_TEXT:
      case SQL_VARYING: {
        const std::string value = row.AsLatin1(i);  // the item's bytes as they are
        // Bytes are tested for first, so they get neither the conversion nor the trimming that
        // text does.
        if (table_.columns[i].form == CopyForm::kBytes) return BytesLiteral(value);
        if (table_.columns[i].form == CopyForm::kLatin1) return WholeTextLiteral(Latin1ToUtf8(value), i, row_number);
        return WholeTextLiteral(value, i, row_number);
      }
      default: throw CopyImpossible({CopyProblem::Kind::kUnknownType, table_.name, item.name, row_number, item.type});
    }
  }

  // A CHAR's or VARCHAR's UTF-8 text in one literal: a CHAR without the
  // blanks its column pads it with.
  std::string WholeTextLiteral(std::string utf8, size_t i, int64_t row_number) const {
    // Only a CHAR is trimmed. Blanks at the end of a VARCHAR belong to its value and stay.
    if (table_.columns[i].fixed_length) utf8 = WithoutTrailingBlanks(std::move(utf8));
    if (Utf8Length(utf8) > kCopyPieceBytes) Impossible(CopyProblem::Kind::kTextTooLong, i, row_number);
    return TextLiteral(utf8);
  }

  // Serves the blobs that may be written in several pieces. A kLongText column does not come here,
  // as WriteRow makes one whole literal of it.
  std::string PieceLiteral(const CopyColumn& column, std::string_view piece) const {
    return column.form == CopyForm::kTextBlob ? TextLiteral(piece) : BytesLiteral(piece);
  }

  // Writes the INSERT with the first piece of each blob, then one UPDATE for each further piece. A
  // blob of two and a half pieces gives the INSERT and two UPDATEs, and no more than a piece and
  // its look-ahead need be held for it.
  void WriteRow(const Message& row, int64_t row_number) {
    std::vector<std::string> literals(row.Count());
    // Blobs stay open past the INSERT because their remaining pieces are read after it has been
    // written.
    std::vector<std::optional<BlobPieces>> blobs(row.Count());
    std::string statement = insert_;
    for (size_t i = 0; i < row.Count(); ++i) {
      if (i) statement += ", ";
      // A linked column is written NULL even when it has a value, since the row it refers to may
      // not be there yet when the script runs; Relink sets it later.
      if (row.IsNull(i) || std::find(linked_.begin(), linked_.end(), i) != linked_.end()) {
        literals[i] = "NULL";
      } else if (row.Item(i).type == SQL_BLOB) {
        ISC_QUAD id;
        std::memcpy(&id, row.Data(i), sizeof id);
        const CopyForm form = table_.columns[i].form;
        blobs[i].emplace(connection_, id, form == CopyForm::kTextBlob || form == CopyForm::kLongText);
        if (form == CopyForm::kLongText) {
          std::string text;
          while (blobs[i]->More()) text += blobs[i]->Next();
          // Closed at once: the text is whole in the INSERT, and an empty entry makes the loop
          // below pass over it.
          blobs[i].reset();
          literals[i] = WholeTextLiteral(std::move(text), i, row_number);
        } else {
          // An empty blob gives an empty piece and so an empty literal, which keeps it distinct
          // from NULL.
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
      // A table without a key is fine as long as each blob fits in its first piece. The refusal
      // comes after the INSERT is out, so the sink is then left with a file that has no trailer.
      if (table_.key.empty()) Impossible(CopyProblem::Kind::kBlobWithoutKey, i, row_number);
      const std::string column = QuotedIdentifier(table_.columns[i].name);
      // Uses the literals the INSERT has just written, so the key in the WHERE is spelled exactly
      // as the row was.
      const std::string where = KeyCondition(literals);
      while (blobs[i]->More()) {
        out_.Write("UPDATE " + QuotedIdentifier(table_.name) + " SET " + column + " = " + column + " || " +
                   PieceLiteral(table_.columns[i], blobs[i]->Next()) + where);
      }
    }
  }

  Connection& connection_;
  CopyTable& table_;
  std::vector<size_t> linked_;
  CopyOutput& out_;
  std::string select_;
  std::string insert_;
};

// The columns of `table` that `plan` clears first, by position.
std::vector<size_t> LinkedColumns(const PurgePlan& plan, const CopyTable& table) {
  // A column can belong to several of the cleared keys. It is taken once, because an UPDATE may
  // not set the same column twice.
  std::vector<size_t> linked;
  for (const KeyAmongReplaced& key : plan.cleared_first) {
    if (key.table != table.name) continue;
    for (const std::string& name : key.columns) {
      for (size_t i = 0; i < table.columns.size(); ++i) {
        if (table.columns[i].name == name && std::find(linked.begin(), linked.end(), i) == linked.end()) {
          linked.push_back(i);
        }
      }
    }
  }
  return linked;
}

// What the UPDATEs after the rows read of `table`: its key's columns, then
// `linked` (given by position in `table`, turned into positions in the part).
CopyTable KeyAndLinked(const CopyTable& table, std::vector<size_t>& linked) {
  // Reading only these columns spares the second scan the table's other columns, blobs among them.
  // With key {0} and linked {4, 7} the part has three columns, its key is {0} and `linked` becomes
  // {1, 2}.
  CopyTable part;
  part.name = table.name;
  part.rows = table.rows;
  for (size_t i : table.key) {
    // The size before the push is the position the column is about to take.
    part.key.push_back(part.columns.size());
    part.columns.push_back(table.columns[i]);
  }
  for (size_t& i : linked) {
    part.columns.push_back(table.columns[i]);
    i = part.columns.size() - 1;
  }
  return part;
}

// "A=1 B=2".
std::string NamedFigures(const std::vector<std::pair<std::string, int64_t>>& figures) {
  std::string text;
  for (const auto& [name, figure] : figures) text += (text.empty() ? "" : " ") + name + "=" + std::to_string(figure);
  return text;
}

// The header's values stand in "--" comments, and a line break would end the comment and leave the
// rest of the value as a line of SQL.
void RequireOneLine(const std::string& value) {
  if (value.find_first_of("\r\n") != std::string::npos) {
    throw CopyImpossible({CopyProblem::Kind::kHeaderUnfit, value});
  }
}

}  // namespace

// Joins the database's name and its creation time with "|". If the monitoring table gives no row
// the result is the bare "|".
std::string DatabaseIdentity(Connection& connection) {
  const std::vector<TextRow> rows =
      ReadUtf8Rows(connection, "SELECT " + Utf8Bytes("MON$DATABASE_NAME", 255) +
                                   ", CAST(MON$CREATION_DATE AS VARCHAR(24)) FROM MON$DATABASE");
  if (rows.empty()) return "|";
  return WithoutTrailingBlanks(rows[0][0].value_or("")) + "|" + rows[0][1].value_or("");
}

// On a refusal part way through, what the sink has received lacks its trailer and digest, and
// Finish has not been called. `after_each_row` may be empty, and it is called for the INSERT pass
// only, not for the relinks.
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
  // plan.order is the order of the DELETEs. The header lists the tables the same way, while the
  // rows are written in reverse.
  for (const std::string& name : plan.order) {
    RequireHeaderName(name);
    CopyTable table = DescribeForCopy(connection, name);
    figures.rows.emplace_back(name, table.rows);
    figures.total_rows += table.rows;
    tables.push_back(std::move(table));
  }
  for (const GeneratorLink& g : generators) {
    const std::string name(g.generator);
    RequireHeaderName(name);
    // GEN_ID with a step of 0 reads the value without advancing the generator.
    figures.generators.emplace_back(
        name, ReadNumber(connection, "SELECT GEN_ID(" + QuotedIdentifier(name) + ", 0) FROM RDB$DATABASE"));
  }

  // The sink receives nothing before this point, so a refusal while describing the tables or
  // reading the generators leaves it untouched.
  CopyOutput out(sink);
  std::string head = "-- Sorvan: copia dos dados substituidos pela importacao (formato 1)\n";
  head += "-- banco: " + header.database + "\n";
  head += "-- identidade: " + header.identity + "\n";
  head += "-- feita_em: " + header.made_at + "\n";
  head += "-- feita_por: " + header.made_by + "\n";
  head += "-- programa: " + header.program + "\n";
  head += "-- tabelas: " + NamedFigures(figures.rows) + "\n";
  head += "-- geradores: " + NamedFigures(figures.generators) + "\n";
  // SET BAIL ON stops isql at the first error, and SET AUTODDL OFF keeps it from committing
  // definition statements by itself, so the purge, the rows and the generators wait for the one
  // COMMIT at the end.
  head +=
      "-- Este arquivo devolve as tabelas acima e os geradores ao que eram antes da importação: apaga o que\n"
      "-- elas tiverem e grava de novo as linhas copiadas. Para rodá-lo no servidor, com o isql do Firebird:\n"
      "--   isql -ch UTF8 -b -q -i ARQUIVO -user SYSDBA -password SENHA servidor:caminho\n"
      "SET SQL DIALECT 3;\nSET BAIL ON;\nSET AUTODDL OFF;\n";
  // References that no order can satisfy are cleared before the DELETEs, which would otherwise be
  // refused by rows still pointing at the ones being deleted.
  for (const KeyAmongReplaced& key : plan.cleared_first) {
    for (const std::string& column : key.columns) {
      head += "UPDATE " + QuotedIdentifier(key.table) + " SET " + QuotedIdentifier(column) + " = NULL;\n";
    }
  }
  for (const std::string& name : plan.order) head += "DELETE FROM " + QuotedIdentifier(name) + ";\n";
  out.Write(head);

  // The reverse of the DELETE order: if the plan deletes B before A because B refers to A, A's
  // rows go in first and B's find them.
  for (auto table = tables.rbegin(); table != tables.rend(); ++table) {
    const int64_t written = TableCopy(connection, *table, LinkedColumns(plan, *table), out).Run(after_each_row);
    // The header has already gone out with the described count. A different number of rows written
    // would contradict it, so the copy is given up.
    if (written != table->rows) throw CopyImpossible({CopyProblem::Kind::kRowsChanged, table->name});
  }
  // A separate pass over the tables, because a linked column may refer to a row of a table written
  // later than its own. By now the script has inserted them all.
  for (auto table = tables.rbegin(); table != tables.rend(); ++table) {
    std::vector<size_t> linked = LinkedColumns(plan, *table);
    if (linked.empty()) continue;
    // Must come before the move on the next line: it rewrites `linked` from positions in the table
    // to positions in `part`, which is what TableCopy indexes by.
    CopyTable part = KeyAndLinked(*table, linked);
    TableCopy(connection, part, std::move(linked), out).Relink();
  }

  std::string tail;
  for (const auto& [name, value] : figures.generators) {
    tail += "SET GENERATOR " + QuotedIdentifier(name) + " TO " + std::to_string(value) + ";\n";
  }
  // The total repeats the sum of the header's table counts, which lets a reader compare the two
  // ends of the file.
  tail += "COMMIT;\n-- linhas: " + std::to_string(figures.total_rows) + "\n";
  out.Write(tail);
  out.FinishWithDigest();
  // Taken after FinishWithDigest so that the figure includes the digest line.
  figures.bytes = out.Bytes();
  return figures;
}

}  // namespace sorvan::target
