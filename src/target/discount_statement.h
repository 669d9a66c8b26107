// DiscountStatement: the parameterised statement that writes one agreement's
// discount for every sub-section in one execution. Prepared on first need and
// kept prepared; its parameters (CONVENIO, DESCONTO) take their types from the
// server's description and keep their values between executions. Each
// execution goes through the statement's RowWriter (written and committed by
// the transaction's rule, or only checked).
// The RowWriter must outlive the statement.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include "target/dataset_definitions.h"
#include "target/field.h"
#include "target/message.h"
#include "target/row_writer.h"

namespace sorvan::target {

class DiscountStatement {
 public:
  explicit DiscountStatement(RowWriter& writer) : writer_(&writer) {}

  // The table it writes and its columns; its text, from them.
  static const DiscountDefinition& Definition() { return kDiscounts; }
  static const std::vector<std::string>& Lines();

  // Unprepares; the next Prepare goes through `writer`.
  void SetWriter(RowWriter& writer);

  bool Prepared() const { return static_cast<bool>(statement_); }
  void Prepare();
  // Throws "FieldName: %s not found".
  Field& ParamByName(std::string_view name);
  void ExecSQL();

 private:
  RowWriter* writer_;
  std::unique_ptr<RowStatement> statement_;
  std::deque<Field> fields_;
};

}  // namespace sorvan::target
