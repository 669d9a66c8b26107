#include "target/catalog_query.h"

#include "target/field.h"
#include "target/message.h"

namespace sorvan::target {

using namespace Firebird;

std::vector<TextRow> ReadRows(Connection& connection, const std::string& sql,
                              const std::vector<std::string>& params) {
  return ReadRows(connection, nullptr, sql, params);
}

std::vector<TextRow> ReadRows(Connection& connection, ITransaction* transaction, const std::string& sql,
                              const std::vector<std::string>& params) {
  StatementHandle statement = PrepareStatement(connection, sql);
  Released<IMessageMetadata> in(Checked([&](ThrowStatusWrapper* st) { return statement->getInputMetadata(st); }));
  Released<IMessageMetadata> out(Checked([&](ThrowStatusWrapper* st) { return statement->getOutputMetadata(st); }));
  Message input(in.get());
  if (input.Count() != params.size()) throw Failure("Número errado de parâmetros para " + sql);
  for (size_t i = 0; i < params.size(); ++i) Field(input, i).AsString(params[i]);
  Message row(out.get());
  ITransaction* tra = transaction != nullptr ? transaction : connection.DefaultTransaction().Handle();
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

}  // namespace sorvan::target
