// DiscountStatement: the parameterised statement that writes one agreement's
// discount for every sub-section in one execution. Prepared on first need and
// kept prepared; its parameters (CONVENIO, DESCONTO) take their types from the
// server's description and keep their values between executions. Each
// execution is committed by the transaction's rule.
// The Connection must outlive the statement.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "target/connection.h"
#include "target/field.h"
#include "target/message.h"

namespace sorvan::target {

class ParamRow {
 public:
  // Holds change notifications back until EndUpdate; nothing else listens here.
  void BeginUpdate() { ++update_depth_; }
  void EndUpdate() {
    if (update_depth_ > 0) --update_depth_;
  }
  bool Updating() const { return update_depth_ > 0; }

 private:
  int update_depth_ = 0;
};

class DiscountStatement {
 public:
  explicit DiscountStatement(Connection& connection) : connection_(connection) {}

  static const std::vector<std::string>& Lines();

  bool Prepared() const { return static_cast<bool>(statement_); }
  void Prepare();
  ParamRow& Params() { return params_row_; }
  // Throws "FieldName: %s not found".
  Field& ParamByName(std::string_view name);
  void ExecSQL();

 private:
  Connection& connection_;
  StatementHandle statement_;
  std::optional<Message> params_;
  std::deque<Field> fields_;
  ParamRow params_row_;
};

}  // namespace sorvan::target
