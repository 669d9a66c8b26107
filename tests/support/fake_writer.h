// FakeWriter: a RowWriter with no server behind it, so a stage's rows can be
// seen without a database. Tables and column types come from the sample
// schema's CREATE TABLE statements (schema/torvale.sql); a dataset's row has
// its definition's columns in order. Every execution is kept as one row of
// parameter name -> stored text (nothing for NULL), as the server would get it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "target/row_writer.h"

namespace sorvan::testing {

using FakeRow = std::map<std::string, std::optional<std::string>>;

class FakeWriter final : public target::RowWriter {
 public:
  FakeWriter();

  target::Message DescribeRow(std::string_view table, const std::string& select_sql) override;
  std::unique_ptr<target::RowStatement> PrepareWrite(std::string_view table, const target::PositionalSql& sql) override;

  // What each execution on `table` sent, in order.
  const std::vector<FakeRow>& Written(const std::string& table) { return written_[table]; }

 private:
  const target::MessageItem& Column(std::string_view table, std::string_view name) const;

  std::map<std::string, std::vector<target::MessageItem>, std::less<>> schema_;
  std::map<std::string, std::vector<FakeRow>> written_;
};

}  // namespace sorvan::testing
