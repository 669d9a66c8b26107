#include "target/catalog_query.h"

#include "target/field.h"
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
  if (input.Count() != params.size()) throw Failure("Número errado de parâmetros para " + sql);
  for (size_t i = 0; i < params.size(); ++i) Field(input, i).AsString(params[i]);
  Message row(out.get());
  ResultSetHandle cursor(Checked([&](ThrowStatusWrapper* st) {
    return statement->openCursor(st, tra, input.Metadata(), input.Buffer(), out.get(), 0);
  }));
  std::vector<TextRow> rows;
  while (Checked([&](ThrowStatusWrapper* st) { return cursor->fetchNext(st, row.Buffer()); }) ==
         IStatus::RESULT_OK) {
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

std::vector<TextRow> ReadRows(Connection& connection, const std::string& sql,
                              const std::vector<std::string>& params) {
  return ReadRowsIn(connection, connection.DefaultTransaction().Handle(), sql, params);
}

std::vector<TextRow> ReadRows(Connection& connection, ITransaction* transaction, const std::string& sql,
                              const std::vector<std::string>& params) {
  return ReadRowsIn(connection, transaction, sql, params);
}

std::vector<TextRow> ReadRowsApart(Connection& connection, const std::string& sql,
                                   const std::vector<std::string>& params) {
  static const unsigned char kTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                       isc_tpb_rec_version, isc_tpb_nowait};
  IAttachment* att = connection.Attachment();
  ITransaction* tra =
      Checked([&](ThrowStatusWrapper* st) { return att->startTransaction(st, sizeof kTpb, kTpb); });
  try {
    std::vector<TextRow> rows = ReadRowsIn(connection, tra, sql, params);
    Checked([&](ThrowStatusWrapper* st) { tra->commit(st); });
    return rows;
  } catch (...) {
    try {
      Checked([&](ThrowStatusWrapper* st) { tra->rollback(st); });
    } catch (...) {
      tra->release();  // the connection is gone: forget the handle
    }
    throw;
  }
}

}  // namespace sorvan::target
