// ServerWriter: the RowWriter of a real import. Statements are prepared on
// the connection's attachment and executed in its transaction, which commits
// each execution by its own rule (at once, or at the end of the run). How
// the datasets' rows go is the run's to say (RowGrouping): each at its own
// execution, or held back and sent in blocks (target/block_insert.h); any
// other statement first sends the rows held back, so it sees them.
// The Connection must outlive the writer and every statement it prepares.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "target/connection.h"
#include "target/row_writer.h"

namespace sorvan::target {

class BlockInsert;

// Rows per block at most: blocks of 8 to 32 rows were measured fastest;
// larger ones grow the prepare and the message more than they save.
inline constexpr size_t kRowsPerBlock = 32;

// How the datasets' rows reach the server: each row at its own execution
// (a row committed by itself, or a table whose triggers write outside the
// transaction: they fire exactly once per row), or held back and sent in
// blocks, a block that fails being sent again in halves.
enum class RowGrouping { kOneByOne, kBlocks };

class ServerWriter final : public RowWriter {
 public:
  // The way rows go while it lives, the one before coming back when it goes.
  // Set it between tables, when no row is held back.
  class Grouping {
   public:
    Grouping(ServerWriter& writer, RowGrouping grouping)
        : writer_(writer), previous_(std::exchange(writer.grouping_, grouping)) {}
    ~Grouping() { writer_.grouping_ = previous_; }
    Grouping(const Grouping&) = delete;
    Grouping& operator=(const Grouping&) = delete;

   private:
    ServerWriter& writer_;
    RowGrouping previous_;
  };

  // `rows_per_block`: at most this many rows per block; 1 sends every row
  // by itself.
  explicit ServerWriter(Connection& connection, size_t rows_per_block = kRowsPerBlock)
      : connection_(connection), rows_per_block_(rows_per_block) {}
  ~ServerWriter() override;

  Message DescribeRow(std::string_view table, const std::string& select_sql) override;
  std::unique_ptr<RowStatement> PrepareWrite(std::string_view table, const PositionalSql& sql) override;
  std::unique_ptr<RowStatement> PrepareRowInsert(std::string_view table, std::string_view key,
                                                 const PositionalSql& sql) override;
  void Flush() override;
  void Discard() override;

  // Executions that carried a block of rows, per table.
  int64_t Blocks(std::string_view table) const { return Read(blocks_, table); }

 private:
  Connection& connection_;
  size_t rows_per_block_;
  RowGrouping grouping_ = RowGrouping::kOneByOne;  // while no Grouping says otherwise
  std::vector<BlockInsert*> live_;                 // the statements that may hold rows back
  Counts blocks_;
};

// The two steps every writer on a real attachment shares: the description
// of a SELECT's columns, and a prepared statement with its named parameters.
Message DescribeSelect(Connection& connection, const std::string& select_sql);
struct PreparedWrite {
  StatementHandle statement;
  Message params;
};
PreparedWrite PrepareWithParams(Connection& connection, const PositionalSql& sql);
// One execution of `write` in the connection's transaction, which then
// commits it or keeps it pending by its own rule.
void ExecuteWrite(Connection& connection, PreparedWrite& write);

}  // namespace sorvan::target
