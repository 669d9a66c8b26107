/*
 * Has the server write an agreement's discounts itself, with one INSERT fed by a SELECT over
 * SUBSECAO. Prepare makes one Field per parameter of the prepared statement, so it must run before
 * ParamByName; ExecSQL prepares by itself when needed.
 */
#include "target/discount_statement.h"

#include "target/dataset_definitions.h"
#include "target/dataset_statements.h"
#include "target/server_refusal.h"
#include "target/sql_params.h"

namespace sorvan::target {

const std::vector<std::string>& DiscountStatement::Lines() {
  // The agreement's discount on credit for every sub-section, none in cash,
  // in the columns of kDiscounts in their order.
  static const std::vector<std::string> lines = [] {
    std::string columns;
    for (std::string_view column : kDiscounts.columns) {
      columns += (columns.empty() ? "" : ", ") + std::string(PlainIdentifier(column));
    }
    // The SELECT has no WHERE: it gives one row per row of SUBSECAO, and none when that table is
    // empty.
    return std::vector<std::string>{
        "INSERT INTO " + std::string(PlainIdentifier(kDiscounts.table)) + " (" + columns + ")",
        "SELECT :CONVENIO, CODIGO, 0.00, :DESCONTO FROM SUBSECAO",
    };
  }();
  return lines;
}

void DiscountStatement::SetWriter(RowWriter& writer) {
  statement_.reset();
  // The fields write into the parameters of the dropped statement, so they go with it.
  fields_.clear();
  writer_ = &writer;
}

void DiscountStatement::Prepare() {
  if (Prepared()) return;
  const PositionalSql positional = ToPositional(JoinLines(Lines()));
  std::unique_ptr<RowStatement> statement = writer_->PrepareWrite(kDiscounts.table, positional);
  fields_.clear();
  for (size_t p = 0; p < statement->Params().Count(); ++p) fields_.emplace_back(statement->Params(), p);
  // Stored last: if a step above throws, Prepared() stays false and the next Prepare starts over.
  statement_ = std::move(statement);
}

Field& DiscountStatement::ParamByName(std::string_view name) {
  // One field per parameter, in their order.
  return fields_[IndexOfItem(statement_ ? &statement_->Params() : nullptr, name)];
}

void DiscountStatement::ExecSQL() {
  Prepare();
  try {
    statement_->Execute();
  } catch (const DatabaseError& e) {
    throw Explained(e, kDiscounts.table);
  }
}

}  // namespace sorvan::target
