/*
 * Parses the sample schema into message items, then hands out statements that record their rows
 * instead of sending them. The constructor fills schema_; DescribeRow and PrepareWrite look
 * columns up in it through Column, so a table or column the schema lacks throws rather than
 * getting a made-up type. Statements prepared on one table share its list in written_, and they
 * hold a reference to it, so the writer must outlive them.
 */
#include "support/fake_writer.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "stages/stage_table.h"
#include "support/schema_file.h"
#include "target/dataset_definitions.h"
#include "target/field.h"

namespace sorvan::testing {
namespace {

using target::MessageItem;

// "NUMERIC(15,4) NOT NULL" -> the item the server would describe.
MessageItem ItemOf(const std::string& name, std::string type) {
  MessageItem item;
  item.name = name;
  item.nullable = type.find("NOT NULL") == std::string::npos;
  int a = 0;
  int b = 0;
  const size_t open = type.find('(');
  // A single number such as "(60)" sets a and leaves b at 0, because the scan stops at the missing
  // comma; "(15,4)" sets both.
  if (open != std::string::npos) std::sscanf(type.c_str() + open, "(%d,%d)", &a, &b);
  if (type.rfind("VARCHAR", 0) == 0) {
    item.type = SQL_VARYING;
    item.length = static_cast<unsigned>(a);
  } else if (type.rfind("CHAR", 0) == 0) {
    item.type = SQL_TEXT;
    item.length = static_cast<unsigned>(a);
  } else if (type.rfind("NUMERIC", 0) == 0 || type.rfind("DECIMAL", 0) == 0) {
    // The precision picks the storage width and the scale is kept negative: NUMERIC(15,4) becomes
    // an 8-byte SQL_INT64 with scale -4, NUMERIC(9,2) a 4-byte SQL_LONG with scale -2.
    item.type = a <= 4 ? SQL_SHORT : a <= 9 ? SQL_LONG : SQL_INT64;
    item.length = a <= 4 ? 2 : a <= 9 ? 4 : 8;
    item.scale = -b;
    item.sub_type = 1;
  } else if (type.rfind("SMALLINT", 0) == 0) {
    item.type = SQL_SHORT;
    item.length = 2;
  } else if (type.rfind("INTEGER", 0) == 0) {
    item.type = SQL_LONG;
    item.length = 4;
  } else if (type.rfind("BIGINT", 0) == 0) {
    item.type = SQL_INT64;
    item.length = 8;
  } else if (type.rfind("DOUBLE", 0) == 0) {
    item.type = SQL_DOUBLE;
    item.length = 8;
  } else if (type.rfind("DATE", 0) == 0) {
    item.type = SQL_TYPE_DATE;
    item.length = 4;
  } else {
    // A type without a branch above stops the FakeWriter constructor, so a new column type in the
    // schema needs a branch here first.
    throw std::runtime_error("FakeWriter: column type not understood: " + name + " " + type);
  }
  return item;
}

class FakeStatement final : public target::RowStatement {
 public:
  FakeStatement(std::vector<MessageItem> params, std::vector<FakeRow>& out) : params_(std::move(params)), out_(out) {}
  target::Message& Params() override { return params_; }
  void Execute() override {
    FakeRow row;
    // Nothing here clears params_, so a parameter not set again keeps its value for the next
    // execution. A name that occurs twice leaves one entry, with the later position's value.
    for (size_t i = 0; i < params_.Count(); ++i) {
      const target::Field value(params_, i);
      row[params_.Item(i).name] = value.IsNull() ? std::nullopt : std::optional<std::string>(value.StoredText());
    }
    out_.push_back(std::move(row));
  }

 private:
  target::Message params_;
  // Refers to a map element in FakeWriter::written_, which stays in place when other tables are
  // added.
  std::vector<FakeRow>& out_;
};

}  // namespace

FakeWriter::FakeWriter() {
  for (const std::string& statement : SchemaStatements(SchemaFile())) {
    std::istringstream lines(statement);
    std::string line;
    std::string table;
    // Relies on the schema file putting each column on a line of its own.
    while (std::getline(lines, line)) {
      const size_t start = line.find_first_not_of(" \t\r");
      if (start == std::string::npos) continue;
      line = line.substr(start);
      if (line.rfind("CREATE TABLE ", 0) == 0) {
        // 13 is the length of "CREATE TABLE ", so "CREATE TABLE CLIENTES (" gives CLIENTES.
        table = line.substr(13, line.find(' ', 13) - 13);
        continue;
      }
      // The table name starts empty for each statement, so statements that create no table add
      // nothing.
      if (table.empty() || line.rfind("CONSTRAINT", 0) == 0 || line[0] == ')') continue;
      const size_t gap = line.find(' ');
      std::string type = line.substr(line.find_first_not_of(' ', gap));
      if (!type.empty() && type.back() == ',') type.pop_back();
      schema_[table].push_back(ItemOf(line.substr(0, gap), type));
    }
  }
}

const MessageItem& FakeWriter::Column(std::string_view table, std::string_view name) const {
  const auto t = schema_.find(table);
  if (t == schema_.end()) throw std::runtime_error("FakeWriter: no table " + std::string(table));
  // The discount statement's DESCONTO parameter fills DESCONTOPRAZO.
  const bool discount_parameter = table == target::kDiscounts.table && name == "DESCONTO";
  // Only the lookup uses the replaced name; the error below still reports the name the caller
  // asked for.
  const std::string wanted = discount_parameter ? "DESCONTOPRAZO" : std::string(name);
  for (const MessageItem& item : t->second) {
    if (item.name == wanted) return item;
  }
  throw std::runtime_error("FakeWriter: no column " + std::string(table) + "." + std::string(name));
}

target::Message FakeWriter::DescribeRow(std::string_view table, const std::string&) {
  for (const target::DatasetDefinition* d : stages::TargetDefinitions()) {
    if (d->table != table) continue;
    std::vector<MessageItem> items;
    // The definition's column order decides the positions, not the order in the schema file.
    for (std::string_view column : d->columns) items.push_back(Column(table, column));
    return target::Message(std::move(items));
  }
  throw std::runtime_error("FakeWriter: no dataset for " + std::string(table));
}

std::unique_ptr<target::RowStatement> FakeWriter::PrepareWrite(std::string_view table,
                                                               const target::PositionalSql& sql) {
  std::vector<MessageItem> params;
  for (const std::string& name : sql.names) {
    MessageItem item = Column(table, name);
    // Takes the type from the schema column but the name from the statement, so a discount row is
    // recorded under DESCONTO although its type is that of DESCONTOPRAZO.
    item.name = name;
    params.push_back(item);
  }
  return std::make_unique<FakeStatement>(std::move(params), written_[std::string(table)]);
}

}  // namespace sorvan::testing
