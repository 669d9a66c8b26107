// Dataset: a target table seen as rows to add. Open prepares the SELECT and
// takes every column's type from the server's description; Append or Insert
// begins a row with every column NULL; FieldByName sets columns; Post checks
// the NOT NULL columns, runs the INSERT (prepared once, every parameter bound
// by name to its column) and commits by the transaction's rule. Posted rows
// are not kept. UPDATE and DELETE texts are carried, never run.
// The Connection must outlive the Dataset; so must the definition.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "target/connection.h"
#include "target/dataset_definitions.h"
#include "target/dataset_statements.h"
#include "target/field.h"
#include "target/message.h"

namespace sorvan::target {

enum DatasetState { dssInactive, dssPrepared, dssSearch, dssBrowse, dssEdit, dssInsert, dssDelete };

class Dataset {
 public:
  Dataset(Connection& connection, const DatasetDefinition& definition);

  const DatasetStatements& Statements() const { return statements_; }
  std::string_view TableName() const { return definition_.table; }

  void Open();
  bool Active() const { return state_ != dssInactive && state_ != dssPrepared; }
  void Append();
  void Insert();
  // Throws "FieldName: %s not found".
  Field& FieldByName(std::string_view name);
  void Post();
  void Cancel();
  DatasetState State() const { return state_; }

 private:
  void BeginRow();
  void PrepareInsert();
  void DrainCursor();

  Connection& connection_;
  const DatasetDefinition& definition_;
  DatasetStatements statements_;
  StatementHandle select_;
  ResultSetHandle cursor_;
  std::optional<Message> row_;
  std::deque<Field> fields_;
  StatementHandle insert_;
  std::optional<Message> insert_params_;
  std::vector<size_t> param_column_;  // INSERT parameter -> row column
  DatasetState state_ = dssInactive;
};

}  // namespace sorvan::target
