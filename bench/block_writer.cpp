/*
 * Holds back the rows of single-row INSERTs and sends them as multi-row blocks, falling back to
 * single rows. PrepareWrite picks the kind of statement: Batched copies the parameter message on
 * Execute and sends it later, while Direct first flushes what is held and then runs at once. Both
 * share the writer's connection and add to a row counter obtained from it. Each Batched lists
 * itself with the writer so that Flush and Discard can reach it, which means statements must be
 * destroyed before their writer.
 */
#include "bench/block_writer.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/failure.h"
#include "target/fb_client.h"
#include "target/field.h"
#include "target/sql_params.h"

namespace sorvan::bench {

using namespace Firebird;

namespace {

// Compared exactly with the parameter names to find the value reported when a row is refused.
constexpr std::string_view kKeyColumn = "CODIGO";

// The text of `sql` with its '?' markers outside quotes named in turn by
// `name(i)`.
std::string NameMarkers(const std::string& sql, const std::function<std::string(size_t)>& name) {
  std::string out;
  size_t marker = 0;
  // Holds the quote that opened the literal, so the other kind inside it does not end it. A
  // doubled quote closes and reopens, which leaves the text right. "VALUES (?, '?')" becomes
  // "VALUES (:P0_0, '?')".
  char quote = 0;
  for (char c : sql) {
    if (quote) {
      if (c == quote) quote = 0;
      out += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out += c;
    } else if (c == '?') {
      out += ':';
      out += name(marker++);
    } else {
      out += c;
    }
  }
  return out;
}

// The underscore keeps row 1 column 11 (P1_11) apart from row 11 column 1 (P11_1).
std::string ParamName(size_t row, size_t column) {
  std::string name = "P";
  name += std::to_string(row);
  name += '_';
  name += std::to_string(column);
  return name;
}

// One EXECUTE BLOCK of `rows` copies of the INSERT, each with parameters of
// its own typed as the columns they go to.
std::string BlockSql(std::string_view table, const PositionalSql& insert, size_t rows) {
  const size_t n = insert.names.size();
  std::string sql = "EXECUTE BLOCK (";
  for (size_t r = 0; r < rows; ++r) {
    for (size_t i = 0; i < n; ++i) {
      // Parameters are declared row by row, and SendBlock relies on that order to find each
      // value's place.
      sql += (r || i ? ", " : "") + ParamName(r, i) + " TYPE OF COLUMN " + std::string(PlainIdentifier(table)) + "." +
             std::string(PlainIdentifier(insert.names[i])) + " = ?";
    }
  }
  sql += ") AS BEGIN\n";
  for (size_t r = 0; r < rows; ++r) {
    sql += NameMarkers(insert.sql, [r](size_t i) { return ParamName(r, i); }) + ";\n";
  }
  return sql + "END";
}

int16_t NullFlag(const std::vector<unsigned char>& buffer, const MessageItem& item) {
  int16_t flag = 0;
  // Copied out because the flag's place in a plain byte buffer need not be aligned for an int16_t.
  std::memcpy(&flag, buffer.data() + item.null_offset, sizeof flag);
  return flag;
}

}  // namespace

bool IsSingleRowInsert(const std::string& sql) {
  auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  // A plain text test that errs towards refusing: SELECT inside a literal, or a line break instead
  // of the space before VALUES, makes it false. Such a statement runs as Direct, correct but not
  // batched.
  const std::string text = upper(sql);
  return text.rfind("INSERT INTO", 0) == 0 && text.find(" VALUES") != std::string::npos &&
         text.find("SELECT") == std::string::npos;
}

// A single-row INSERT whose rows are held back and sent in blocks.
class BatchWriter::Batched final : public RowStatement {
 public:
  // rows_ is set from the member table_, as the parameter has been moved from by then, so table_
  // must stay declared before rows_.
  Batched(BatchWriter& writer, std::string table, PositionalSql sql, PreparedWrite single)
      : writer_(writer),
        table_(std::move(table)),
        sql_(std::move(sql)),
        single_(std::move(single)),
        rows_(writer.Counter(table_)) {
    for (size_t i = 0; i < single_.params.Count(); ++i) {
      if (single_.params.Item(i).name == kKeyColumn) key_ = i;
    }
    // A block's message holds every row's values: keep it well under the
    // 64 KB a message may take.
    const size_t row_bytes = single_.params.Count() == 0
                                 ? 1
                                 : single_.params.Item(single_.params.Count() - 1).null_offset + sizeof(int16_t);
    // With 400 bytes a row, 150 rows fit, so a limit of 100 stands; with 2,000 bytes only 30 go in
    // a block. A row above 60,000 bytes gives 0, raised to 1, and no block is used.
    block_rows_ = std::clamp<size_t>(60000 / std::max<size_t>(row_bytes, 1), 1,
                                     static_cast<size_t>(std::max(writer.rows_per_block_, 1)));
    writer_.batched_.push_back(this);
  }
  // Rows still pending are dropped, not sent, so Flush must come first.
  ~Batched() override { std::erase(writer_.batched_, this); }

  Message& Params() override { return single_.params; }

  void Execute() override {
    const unsigned char* data = single_.params.Buffer();
    const size_t size = RowBytes();
    // The bytes are copied, so the caller may refill Params() at once. The origin is asked now
    // because by the time the row is sent the reader may be on another record.
    pending_.push_back({std::vector<unsigned char>(data, data + size), writer_.origin_ ? writer_.origin_() : 0});
    if (pending_.size() >= block_rows_) Flush();
  }

  void Flush() {
    if (pending_.empty()) return;
    // Empties the list on every way out, exceptions included, so no row is sent twice by a later
    // Flush.
    struct Clear {
      std::vector<Row>& rows;
      ~Clear() { rows.clear(); }
    } clear{pending_};
    // The block is prepared for a fixed number of rows, so a shorter remainder goes singly: with
    // blocks of 100, 250 rows make two blocks and 50 single sends.
    if (pending_.size() == block_rows_ && block_rows_ > 1 && Block()) {
      try {
        SendBlock();
        return;
      } catch (const RunStopped&) {
        throw;  // nothing more can be sent, or the operator stopped the run
      } catch (const DatabaseError&) {
        // Some row of the block was refused; the block was undone whole.
      }
    }
    for (const Row& row : pending_) SendOne(row);
  }

  void Discard() { pending_.clear(); }

 private:
  struct Row {
    std::vector<unsigned char> values;
    uint32_t record;
  };

  // The end of the furthest value or null flag, which is as much of the buffer as a held row
  // needs; 0 without parameters.
  size_t RowBytes() const {
    const Message& p = single_.params;
    size_t size = 0;
    for (size_t i = 0; i < p.Count(); ++i) {
      size = std::max<size_t>(size, std::max<size_t>(p.Item(i).offset + p.DataSize(i),
                                                     p.Item(i).null_offset + sizeof(int16_t)));
    }
    return size;
  }

  // The block statement, prepared on first need; false when the server will
  // not take it (the table's rows then go one by one).
  bool Block() {
    if (block_) return true;
    if (block_failed_) return false;
    try {
      PreparedWrite block = PrepareWithParams(connection(), PositionalSql{BlockSql(table_, sql_, block_rows_), {}});
      const size_t n = single_.params.Count();
      // SendBlock copies raw bytes, so each block parameter must have the type, length and scale
      // of its column in the single INSERT. With 3 columns, parameter 7 is checked against column
      // 7 % 3 = 1.
      bool same = block.params.Count() == n * block_rows_;
      for (size_t k = 0; same && k < block.params.Count(); ++k) {
        const MessageItem& a = block.params.Item(k);
        const MessageItem& b = single_.params.Item(k % n);
        same = a.type == b.type && a.length == b.length && a.scale == b.scale;
      }
      if (!same) {
        block_failed_ = true;
        return false;
      }
      block_.emplace(std::move(block));
      return true;
    } catch (const RunStopped&) {
      throw;
    } catch (const Failure&) {
      // Remembered, so that later flushes do not prepare the refused block again.
      block_failed_ = true;
      return false;
    }
  }

  // PrepareWithParams names every parameter; a block's have no names here.
  static PreparedWrite PrepareWithParams(Connection& connection, const PositionalSql& sql) {
    StatementHandle statement = PrepareStatement(connection, sql.sql);
    Released<IMessageMetadata> in(Checked([&](ThrowStatusWrapper* st) { return statement->getInputMetadata(st); }));
    return PreparedWrite{std::move(statement), target::Message(in.get())};
  }

  // Expects a prepared block and exactly block_rows_ pending rows.
  void SendBlock() {
    Message& block = block_->params;
    const Message& single = single_.params;
    const size_t n = single.Count();
    for (size_t r = 0; r < pending_.size(); ++r) {
      const std::vector<unsigned char>& values = pending_[r].values;
      for (size_t i = 0; i < n; ++i) {
        const size_t k = r * n + i;
        const bool null = NullFlag(values, single.Item(i)) != 0;
        // Set for each parameter, null or not, because the message is reused and still carries the
        // previous block's flags.
        block.SetNull(k, null);
        if (!null) std::memcpy(block.Data(k), values.data() + single.Item(i).offset, single.DataSize(i));
      }
    }
    Run(*block_);
    // Reached only if the block was taken; after a refusal SendOne counts the rows instead.
    rows_ += static_cast<int64_t>(pending_.size());
  }

  void SendOne(const Row& row) {
    // This is the same message callers fill through Params(), so a flush between filling a row and
    // its Execute overwrites that row.
    std::memcpy(single_.params.Buffer(), row.values.data(), row.values.size());
    try {
      Run(single_);
      ++rows_;
    } catch (const RunStopped&) {
      throw;
    } catch (const Failure& e) {
      const std::string key = key_ ? Field(single_.params, *key_).StoredText() : std::string();
      // Starts as the server's message, so without a handler a refusal is thrown. A handler
      // returning nothing settles the row, which stays uncounted, and the next one is sent.
      std::optional<std::string> unsettled = std::string(e.what());
      if (writer_.on_refused_) unsettled = writer_.on_refused_(table_, key, e.what(), row.record);
      if (unsettled) throw LocatedFailure(*unsettled);
    }
  }

  void Run(PreparedWrite& statement) { ExecuteWrite(connection(), statement); }

  Connection& connection() { return writer_.connection_; }

  BatchWriter& writer_;
  std::string table_;
  PositionalSql sql_;
  PreparedWrite single_;
  int64_t& rows_;
  std::optional<size_t> key_;
  size_t block_rows_ = 1;
  std::optional<PreparedWrite> block_;
  bool block_failed_ = false;
  std::vector<Row> pending_;
};

// Any other statement: run at once, after the rows held back.
class BatchWriter::Direct final : public RowStatement {
 public:
  Direct(BatchWriter& writer, PreparedWrite prepared, int64_t& rows)
      : writer_(writer), prepared_(std::move(prepared)), rows_(rows) {}
  Message& Params() override { return prepared_.params; }
  void Execute() override {
    // Flushes the held rows of all tables, since the statement may read any of them.
    writer_.Flush();
    ExecuteWrite(writer_.connection_, prepared_);
    // Counts one per execution, however many rows the statement touched.
    ++rows_;
  }

 private:
  BatchWriter& writer_;
  PreparedWrite prepared_;
  int64_t& rows_;
};

BatchWriter::~BatchWriter() = default;

Message BatchWriter::DescribeRow(std::string_view, const std::string& select_sql) {
  return DescribeSelect(connection_, select_sql);
}

std::unique_ptr<RowStatement> BatchWriter::PrepareWrite(std::string_view table, const PositionalSql& sql) {
  // Needed for both kinds: Batched takes its row layout from this statement and uses it whenever
  // rows go singly.
  PreparedWrite prepared = target::PrepareWithParams(connection_, sql);
  if (rows_per_block_ > 1 && IsSingleRowInsert(sql.sql)) {
    return std::make_unique<Batched>(*this, std::string(table), sql, std::move(prepared));
  }
  return std::make_unique<Direct>(*this, std::move(prepared), Counter(table));
}

// Goes statement by statement, so rows of two tables may reach the server in another order than
// they were executed. If one throws, the statements after it keep their rows until Discard or
// another Flush.
void BatchWriter::Flush() {
  for (Batched* b : batched_) b->Flush();
}

void BatchWriter::Discard() {
  for (Batched* b : batched_) b->Discard();
}

}  // namespace sorvan::bench
