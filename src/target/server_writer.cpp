/*
 * Prepares statements on the connection and runs them in its default transaction, keeping counts
 * per table. Datasets' inserts become BlockInsert objects, which may hold rows back; other writes
 * become ServerStatement, which flushes those rows before it runs. The free functions do the
 * preparing, describing and executing, and work without a ServerWriter.
 */
#include "target/server_writer.h"

#include "target/block_insert.h"

namespace sorvan::target {

using namespace Firebird;

namespace {

// Any statement but a dataset's INSERT: run at once, after the rows held back.
class ServerStatement final : public RowStatement {
 public:
  ServerStatement(ServerWriter& writer, Connection& connection, PreparedWrite prepared, int64_t& rows,
                  int64_t& executions)
      : writer_(writer),
        connection_(connection),
        prepared_(std::move(prepared)),
        rows_(rows),
        executions_(executions) {}

  Message& Params() override { return prepared_.params; }
  void Execute() override {
    // Rows held back go first, for every table, so this statement finds them on the server. If
    // sending them throws, it neither runs nor counts.
    writer_.Flush();
    // Raised before the call, while the row count is raised after it: a refused statement adds one
    // execution and no row.
    ++executions_;
    ExecuteWrite(connection_, prepared_);
    ++rows_;
  }

 private:
  ServerWriter& writer_;
  Connection& connection_;
  PreparedWrite prepared_;
  int64_t& rows_;
  int64_t& executions_;
};

}  // namespace

void ExecuteWrite(Connection& connection, PreparedWrite& write) {
  Transaction& tr = connection.DefaultTransaction();
  Message& params = write.params;
  Checked([&](ThrowStatusWrapper* st) {
    write.statement->execute(st, tr.Handle(), params.Metadata(), params.Buffer(), nullptr, nullptr);
  });
  // Reached only when execute did not throw, so a refused write is not reported to the transaction
  // as a change.
  tr.Changed();
}

// The SELECT is prepared but never executed; its output metadata alone gives the columns, and no
// row is fetched.
Message DescribeSelect(Connection& connection, const std::string& select_sql) {
  StatementHandle select = PrepareStatement(connection, select_sql);
  Released<IMessageMetadata> out(Checked([&](ThrowStatusWrapper* st) { return select->getOutputMetadata(st); }));
  return Message(out.get());
}

PreparedWrite PrepareWithParams(Connection& connection, const PositionalSql& sql) {
  StatementHandle statement = PrepareStatement(connection, sql.sql);
  Released<IMessageMetadata> in(Checked([&](ThrowStatusWrapper* st) { return statement->getInputMetadata(st); }));
  Message params(in.get());
  // Names pair with parameters by position. A bare '?' in the original text has no name, so
  // "VALUES (:A, ?)" yields two parameters and one name, and at(1) throws.
  for (size_t p = 0; p < params.Count(); ++p) params.Item(p).name = sql.names.at(p);
  return PreparedWrite{std::move(statement), std::move(params)};
}

Message ServerWriter::DescribeRow(std::string_view, const std::string& select_sql) {
  return DescribeSelect(connection_, select_sql);
}

ServerWriter::~ServerWriter() = default;

std::unique_ptr<RowStatement> ServerWriter::PrepareWrite(std::string_view table, const PositionalSql& sql) {
  return std::make_unique<ServerStatement>(*this, connection_, PrepareWithParams(connection_, sql), Counter(table),
                                           ExecutionCounter(table));
}

std::unique_ptr<RowStatement> ServerWriter::PrepareRowInsert(std::string_view table, std::string_view key,
                                                             const PositionalSql& sql) {
  return std::make_unique<BlockInsert>(connection_, std::string(table), key, sql, PrepareWithParams(connection_, sql),
                                       WriteCounters{Counter(table), ExecutionCounter(table), At(blocks_, table)},
                                       Source(), grouping_, live_, rows_per_block_);
}

// Inserts are flushed in the order they stand in live_. An exception from one ends the loop, so
// those after it are not reached.
void ServerWriter::Flush() {
  for (BlockInsert* insert : live_) insert->Flush();
}

void ServerWriter::Discard() {
  for (BlockInsert* insert : live_) insert->Discard();
}

}  // namespace sorvan::target
