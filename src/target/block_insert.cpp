#include "target/block_insert.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <utility>

#include "core/failure.h"
#include "target/field.h"
#include "target/fb_client.h"
#include "target/server_refusal.h"
#include "target/unheld_text.h"

namespace sorvan::target {

using namespace Firebird;

namespace {

// What a block's message and text may take: the server's 64 KB, with room.
constexpr size_t kBlockBytes = 60000;

std::string ParamName(size_t row, size_t column) { return "P" + std::to_string(row) + "_" + std::to_string(column); }

// The INSERT of block row `row`: its '?' markers named after the row, its
// comments left out and runs of blanks and line breaks made one blank, so
// that the copies can stand one after the other in the block.
std::string RowInsert(const std::string& sql, size_t row) {
  std::string out;
  size_t marker = 0;
  const auto blank = [&out] {
    if (!out.empty() && out.back() != ' ') out += ' ';
  };
  for (const SqlPiece& piece : SqlPieces(sql)) {
    switch (piece.kind) {
      case SqlPiece::kMarker: out += ':' + ParamName(row, marker++); break;
      case SqlPiece::kComment: blank(); break;
      case SqlPiece::kText:
        for (char c : piece.text) {
          if (std::isspace(static_cast<unsigned char>(c))) {
            blank();
          } else {
            out += c;
          }
        }
        break;
      default: out += piece.text; break;
    }
  }
  return out;
}

// One EXECUTE BLOCK of `rows` copies of the INSERT, each with parameters of
// its own typed as the columns they go to.
std::string BlockSql(std::string_view table, const PositionalSql& insert, size_t rows) {
  std::string sql = "EXECUTE BLOCK (";
  for (size_t r = 0; r < rows; ++r) {
    for (size_t i = 0; i < insert.names.size(); ++i) {
      sql += (r || i ? ", " : "") + ParamName(r, i) + " TYPE OF COLUMN " + std::string(table) + "." + insert.names[i] +
             " = ?";
    }
  }
  sql += ") AS BEGIN\n";
  for (size_t r = 0; r < rows; ++r) sql += RowInsert(insert.sql, r) + ";\n";
  return sql + "END";
}

}  // namespace

BlockInsert::BlockInsert(Connection& connection, std::string table, std::string_view key, PositionalSql sql,
                         PreparedWrite single, WriteCounters counters, const RowSource& source,
                         const RowGrouping& grouping, std::vector<BlockInsert*>& live, size_t max_rows)
    : connection_(connection),
      table_(std::move(table)),
      sql_(std::move(sql)),
      single_(std::move(single)),
      counters_(counters),
      source_(source),
      grouping_(grouping),
      live_(live) {
  const Message& params = single_.params;
  for (size_t i = 0; i < params.Count(); ++i) {
    if (params.Item(i).name == key) key_ = i;
  }
  // Both a block's message (every row's values) and its text grow with its
  // rows; the wider of the two sets how many fit.
  const size_t row_bytes = std::max<size_t>(params.BufferSize(), 1);
  const size_t row_text = BlockSql(table_, sql_, 2).size() - BlockSql(table_, sql_, 1).size();
  block_rows_ = std::clamp<size_t>(std::min(kBlockBytes / row_bytes, kBlockBytes / std::max<size_t>(row_text, 1)), 1,
                                   std::max<size_t>(max_rows, 1));
  live_.push_back(this);
}

BlockInsert::~BlockInsert() { std::erase(live_, this); }

void BlockInsert::SendSingle() {
  try {
    ExecuteWrite(connection_, single_);
  } catch (const DatabaseError& e) {
    // A text its column cannot hold: which column, asked before the row's
    // values are overwritten.
    if (!IsTransliterationRefusal(e)) throw;
    throw UnheldTextRefusal(e, TextsColumnsCannotHold(connection_, table_, single_.params));
  }
}

void BlockInsert::Execute() {
  if (grouping_ == RowGrouping::kOneByOne) {
    // Each row by itself: nothing is held back.
    Flush();
    ++counters_.executions;
    SendSingle();
    ++counters_.rows;
    return;
  }
  const uint32_t record = source_.Record();
  // A row expected to be refused goes alone, after the rows before it: a
  // refused block is undone whole and sent again in halves.
  const bool alone = source_.RefusalExpected(record);
  if (alone) Flush();
  const unsigned char* values = single_.params.Buffer();
  if (held_.records.empty()) held_.bytes.reserve(block_rows_ * single_.params.BufferSize());
  held_.bytes.insert(held_.bytes.end(), values, values + single_.params.BufferSize());
  held_.records.push_back(record);
  if (alone || held_.Count() >= block_rows_) Flush();
}

void BlockInsert::Flush() {
  if (held_.Count() == 0) return;
  // Taken out first: settling a refusal may flush again (and finds nothing).
  std::swap(held_, sending_);
  held_.Clear();
  const size_t size = single_.params.BufferSize();
  std::vector<Row> rows(sending_.Count());
  for (size_t r = 0; r < rows.size(); ++r) rows[r] = {sending_.bytes.data() + r * size, sending_.records[r]};
  struct Done {
    Held& sent;
    ~Done() { sent.Clear(); }
  } done{sending_};
  Send(rows);
}

void BlockInsert::Send(std::span<const Row> rows) {
  if (rows.size() == 1) {
    SendOne(rows.front());
    return;
  }
  PreparedWrite* block = Block(rows.size());
  if (block == nullptr) {
    for (const Row& row : rows) SendOne(row);
    return;
  }
  try {
    SendBlock(*block, rows);
    return;
  } catch (const RunStopped&) {
    throw;  // nothing more can be sent, or the operator stopped the run
  } catch (const Failure&) {
    // Some row of the block was refused; the server undid the block whole.
  }
  // Each half again, down to the refused row alone: a refusal costs a few
  // executions, not one per row of its block.
  const size_t half = rows.size() / 2;
  Send(rows.first(half));
  Send(rows.subspan(half));
}

PreparedWrite* BlockInsert::Block(size_t rows) {
  auto it = blocks_.find(rows);
  if (it == blocks_.end()) {
    std::optional<PreparedWrite> block;
    try {
      StatementHandle statement = PrepareStatement(connection_, BlockSql(table_, sql_, rows));
      Released<IMessageMetadata> in(Checked([&](ThrowStatusWrapper* st) { return statement->getInputMetadata(st); }));
      Message params(in.get());
      // Every row's parameters laid out as the single INSERT's.
      const Message& single = single_.params;
      bool same = params.Count() == single.Count() * rows;
      for (size_t k = 0; same && k < params.Count(); ++k) {
        const MessageItem& a = params.Item(k);
        const MessageItem& b = single.Item(k % single.Count());
        same = SameSlot(a, b);
      }
      if (same) block.emplace(PreparedWrite{std::move(statement), std::move(params)});
    } catch (const RunStopped&) {
      throw;
    } catch (const Failure&) {
      // The server does not take this block: its rows go one by one.
    }
    it = blocks_.emplace(rows, std::move(block)).first;
  }
  return it->second ? &*it->second : nullptr;
}

void BlockInsert::SendBlock(PreparedWrite& block, std::span<const Row> rows) {
  Message& params = block.params;
  const Message& single = single_.params;
  const size_t n = single.Count();
  for (size_t r = 0; r < rows.size(); ++r) {
    const unsigned char* values = rows[r].values;
    for (size_t i = 0; i < n; ++i) {
      const size_t k = r * n + i;
      int16_t null = 0;
      std::memcpy(&null, values + single.Item(i).null_offset, sizeof null);
      params.SetNull(k, null != 0);
      if (null == 0) std::memcpy(params.Data(k), values + single.Item(i).offset, single.DataSize(i));
    }
  }
  ++counters_.executions;
  ++counters_.blocks;
  ExecuteWrite(connection_, block);
  counters_.rows += static_cast<int64_t>(rows.size());
}

void BlockInsert::SendOne(const Row& row) {
  std::memcpy(single_.params.Buffer(), row.values, single_.params.BufferSize());
  std::exception_ptr error;
  std::string reason;
  try {
    ++counters_.executions;
    SendSingle();
    ++counters_.rows;
    return;
  } catch (const RunStopped&) {
    throw;
  } catch (const DatabaseError& e) {
    if (!source_.refused) throw;
    // The server's refusal in the operator's words, as a row sent by itself
    // is told.
    DatabaseError explained = Explained(e, table_);
    reason = explained.what();
    error = std::make_exception_ptr(std::move(explained));
  } catch (const std::exception& e) {
    if (!source_.refused) throw;
    reason = e.what();
    error = std::current_exception();
  }
  source_.refused(RefusedRow{table_, key_ ? Field(single_.params, *key_).ComparedText() : std::string(), row.record,
                             error, std::move(reason)});
}

}  // namespace sorvan::target
