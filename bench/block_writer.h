// BatchWriter: a RowWriter for rows that all go into one transaction, kept
// for the limit bench's "block" method: rows of a single-row INSERT are held
// back and sent `rows_per_block` at a time in one EXECUTE BLOCK holding that
// many INSERTs, prepared once per table (its parameters take each column's
// own type), so one round trip carries many rows. Measured beside one row
// per execution on the same rows it gained nothing worth its weight (the
// server's own work per row, not the round trip, sets the pace here), so the
// import itself sends one row per execution; see the README's benchmark. Every other statement (the
// discounts' INSERT ... SELECT) is executed at once, after every row held
// back has been sent, so it sees them.
//
// What the server refuses is settled row by row: a block is one statement,
// undone whole when one of its INSERTs fails; its rows are then sent one at
// a time, and each row the server refuses goes to the refusal handler with
// the legacy record it came from. A handler that returns nothing has settled
// it (the product stage drops the record); otherwise the text it returns
// (the failure with the record's place) is thrown. Rows are counted once the
// server has taken them.
//
// Rows held back are sent by Flush (call it at the end of each table), and
// before any other statement runs. Nothing is committed here: the
// transaction's rule decides. The Connection must outlive the writer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "target/connection.h"
#include "target/message.h"
#include "target/row_writer.h"
#include "target/server_writer.h"

namespace sorvan::bench {

using namespace sorvan::target;

class BatchWriter final : public RowWriter {
 public:
  // A refused row: its table, its key (CODIGO) as stored, the server's
  // message and the legacy record it came from. Returns nothing when
  // settled, or the failure's text to throw.
  using RefusalHandler = std::function<std::optional<std::string>(
      std::string_view table, const std::string& key, const std::string& reason, uint32_t record)>;

  BatchWriter(Connection& connection, int rows_per_block) : connection_(connection), rows_per_block_(rows_per_block) {}
  ~BatchWriter() override;

  Message DescribeRow(std::string_view table, const std::string& select_sql) override;
  std::unique_ptr<RowStatement> PrepareWrite(std::string_view table, const PositionalSql& sql) override;

  // The legacy record of the rows written from now on (empty: none).
  void SetOrigin(std::function<uint32_t()> record) { origin_ = std::move(record); }
  void SetRefusalHandler(RefusalHandler handler) { on_refused_ = std::move(handler); }

  // Sends every row held back.
  void Flush();
  // Forgets the rows held back without sending them (the run failed; its
  // transaction is undone).
  void Discard();

 private:
  class Batched;
  class Direct;
  friend class Batched;
  friend class Direct;

  Connection& connection_;
  int rows_per_block_;
  std::function<uint32_t()> origin_;
  RefusalHandler on_refused_;
  std::vector<Batched*> batched_;  // the live batched statements, to flush
};

// Whether `sql` inserts one row of values (INSERT INTO ... VALUES (...)),
// which can go into a block with others.
bool IsSingleRowInsert(const std::string& sql);

}  // namespace sorvan::bench
