#include "target/discount_statement.h"

#include "target/dataset_statements.h"
#include "target/sql_params.h"

namespace sorvan::target {

using namespace Firebird;

const std::vector<std::string>& DiscountStatement::Lines() {
  static const std::vector<std::string> lines = {
      "INSERT INTO descontoconveniosubsecao (CONVENIO, SUBSECAO, DESCONTOVISTA, DESCONTOPRAZO)",
      "SELECT :CONVENIO, CODIGO, 0.00, :DESCONTO FROM SUBSECAO",
  };
  return lines;
}

void DiscountStatement::Prepare() {
  if (Prepared()) return;
  const PositionalSql positional = ToPositional(JoinLines(Lines()));
  IAttachment* att = connection_.Attachment();
  ITransaction* tra = connection_.DefaultTransaction().Handle();
  StatementHandle statement(Checked([&](ThrowStatusWrapper* st) {
    return att->prepare(st, tra, 0, positional.sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
  }));
  Released<IMessageMetadata> in(Checked([&](ThrowStatusWrapper* st) { return statement->getInputMetadata(st); }));
  params_.emplace(in.get());
  fields_.clear();
  for (size_t p = 0; p < params_->Count(); ++p) {
    params_->Item(p).name = positional.names.at(p);
    fields_.emplace_back(*params_, p);
  }
  statement_ = std::move(statement);
}

Field& DiscountStatement::ParamByName(std::string_view name) {
  for (Field& f : fields_) {
    if (f.Name() == name) return f;
  }
  throw Failure("FieldName: " + std::string(name) + " not found");
}

void DiscountStatement::ExecSQL() {
  Prepare();
  Transaction& tr = connection_.DefaultTransaction();
  Checked([&](ThrowStatusWrapper* st) {
    statement_->execute(st, tr.Handle(), params_->Metadata(), params_->Buffer(), nullptr, nullptr);
  });
  tr.Changed();
}

}  // namespace sorvan::target
