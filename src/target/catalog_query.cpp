/*
 * Runs a query with text parameters and gathers the whole result in memory as text, a null staying
 * apart from an empty string. The public readers share one routine and differ in the transaction
 * they hand it: the connection's default one, the caller's, or a short one started for that call.
 * SideTransaction owns its handle, and a null handle means the commit went through and the
 * destructor has nothing left to do.
 */
#include "target/catalog_query.h"

#include "target/field.h"
#include "target/findings.h"
#include "target/message.h"

namespace sorvan::target {

using namespace Firebird;

namespace {

std::vector<TextRow> ReadRowsIn(Connection& connection, ITransaction* tra, const std::string& sql,
                                const std::vector<std::string>& params) {
  StatementHandle statement = PrepareStatement(connection, sql, tra);
  Released<IMessageMetadata> in(Checked([&](ThrowStatusWrapper* st) { return statement->getInputMetadata(st); }));
  Released<IMessageMetadata> out(Checked([&](ThrowStatusWrapper* st) { return statement->getOutputMetadata(st); }));
  Message input(in.get());
  // Checked before the loop below, which runs over params and would ask the message for fields it
  // does not have if there were too many.
  if (input.Count() != params.size()) throw ProgramFailure({ProgramFault::Kind::kWrongParameterCount, sql});
  for (size_t i = 0; i < params.size(); ++i) Field(input, i).AsString(params[i]);
  Message row(out.get());
  ResultSetHandle cursor(Checked([&](ThrowStatusWrapper* st) {
    return statement->openCursor(st, tra, input.Metadata(), input.Buffer(), out.get(), 0);
  }));
  std::vector<TextRow> rows;
  // Each fetch overwrites the same buffer, so a row's values become strings of their own before
  // the next fetch.
  while (Checked([&](ThrowStatusWrapper* st) { return cursor->fetchNext(st, row.Buffer()); }) == IStatus::RESULT_OK) {
    TextRow values;
    for (size_t i = 0; i < row.Count(); ++i) {
      const Field value(row, i);
      values.push_back(value.IsNull() ? std::nullopt : std::optional<std::string>(value.StoredText()));
    }
    rows.push_back(std::move(values));
  }
  return rows;
}

}  // namespace

std::vector<TextRow> ReadRows(Connection& connection, const std::string& sql, const std::vector<std::string>& params) {
  return ReadRowsIn(connection, connection.DefaultTransaction().Handle(), sql, params);
}

std::vector<TextRow> ReadRows(Connection& connection, ITransaction* transaction, const std::string& sql,
                              const std::vector<std::string>& params) {
  return ReadRowsIn(connection, transaction, sql, params);
}

SideTransaction::SideTransaction(Connection& connection, Mode mode) {
  // With record versions, a row being changed elsewhere is read as last committed; with nowait, a
  // lock conflict fails at once instead of waiting.
  const unsigned char tpb[] = {isc_tpb_version3,
                               static_cast<unsigned char>(mode == kRead ? isc_tpb_read : isc_tpb_write),
                               isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
  IAttachment* att = connection.Attachment();
  handle_ = Checked([&](ThrowStatusWrapper* st) { return att->startTransaction(st, sizeof tpb, tpb); });
}

SideTransaction::~SideTransaction() {
  if (handle_ == nullptr) return;
  // This status records an error instead of throwing it, since an exception leaving a destructor
  // would end the program.
  CheckStatusWrapper status(Master()->getStatus());
  handle_->rollback(&status);
  if (status.getState() & IStatus::STATE_ERRORS) handle_->release();  // the connection is gone
  status.dispose();
}

void SideTransaction::Commit() {
  // If this throws, handle_ keeps its value and the destructor still rolls back.
  Checked([&](ThrowStatusWrapper* st) { handle_->commit(st); });
  handle_ = nullptr;  // released by a successful commit
}

std::vector<TextRow> ReadRowsApart(Connection& connection, const std::string& sql,
                                   const std::vector<std::string>& params) {
  SideTransaction reading(connection);
  std::vector<TextRow> rows = ReadRowsIn(connection, reading.Handle(), sql, params);
  reading.Commit();
  return rows;
}

}  // namespace sorvan::target
