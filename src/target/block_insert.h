// BlockInsert: a dataset's INSERT of one row of values, on a real
// attachment, that sends its rows in blocks while its writer's grouping says
// so (the run asks for blocks in the all-or-nothing import and the dress
// rehearsal, unless triggers write outside the transaction): rows are held
// back and sent up to `max_rows` at a time in one EXECUTE BLOCK holding that
// many copies of the INSERT (fewer for wide rows, so a block's message and
// text stay under the server's 64 KB), prepared once per block size, so one
// round trip carries many rows. While the grouping says one by one, every
// row is sent at its own execution and nothing is held back; a refusal then
// reaches the caller of Execute.
//
// A block is one statement: when one of its INSERTs fails the server undoes
// the whole block, and its rows are sent again, each half as a block of its
// own, down to single rows. Each row the server refuses alone goes to the
// row source's `refused` as a value (RefusedRow), with the legacy record it
// came from; what that throws ends the run. Rows are sent in the order they
// were posted. Rows are counted once the server has taken them; every
// execution sent is counted.
//
// The Connection, the counters, the RowSource, the grouping and the list of live blocks
// (where the statement puts itself for its writer to flush) must outlive the
// statement.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "target/connection.h"
#include "target/row_writer.h"
#include "target/server_writer.h"

namespace sorvan::target {

struct WriteCounters {
  int64_t& rows;
  int64_t& executions;
  int64_t& blocks;  // executions that carried a block of rows
};

class BlockInsert final : public RowStatement {
 public:
  BlockInsert(Connection& connection, std::string table, std::string_view key, PositionalSql sql, PreparedWrite single,
              WriteCounters counters, const RowSource& source, const RowGrouping& grouping,
              std::vector<BlockInsert*>& live, size_t max_rows = kRowsPerBlock);
  ~BlockInsert() override;

  Message& Params() override { return single_.params; }
  void Execute() override;

  // Sends the rows held back.
  void Flush();
  // Forgets them.
  void Discard() { held_.Clear(); }

 private:
  struct Row {
    const unsigned char* values;  // the parameter buffer as posted
    uint32_t record;
  };
  // Rows held back: their parameter buffers one after the other, and their
  // records. Kept with their capacity from block to block: holding a row
  // allocates nothing once the first block has been sent.
  struct Held {
    std::vector<unsigned char> bytes;
    std::vector<uint32_t> records;
    size_t Count() const { return records.size(); }
    void Clear() {
      bytes.clear();
      records.clear();
    }
  };

  // The block statement for `rows` rows, prepared on first need; null when
  // the server will not take it (those rows then go one by one).
  PreparedWrite* Block(size_t rows);
  // Sends the row in single_'s parameters by itself; a text a column
  // cannot hold is refused as UnheldTextRefusal.
  void SendSingle();
  // Sends `rows` as one block, or when refused as smaller ones.
  void Send(std::span<const Row> rows);
  void SendBlock(PreparedWrite& block, std::span<const Row> rows);
  void SendOne(const Row& row);

  Connection& connection_;
  std::string table_;
  PositionalSql sql_;
  PreparedWrite single_;
  WriteCounters counters_;
  const RowSource& source_;
  const RowGrouping& grouping_;
  std::vector<BlockInsert*>& live_;
  std::optional<size_t> key_;  // the key's parameter
  size_t block_rows_ = 1;
  std::map<size_t, std::optional<PreparedWrite>> blocks_;  // by rows; empty: refused by the server
  Held held_;
  Held sending_;  // the rows of the block being sent
};

}  // namespace sorvan::target
