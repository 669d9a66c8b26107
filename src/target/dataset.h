// Dataset: a target table seen as rows to add. Open takes every column's
// type from the target's description of the SELECT and prepares the INSERT
// (one row of values: its parameters are the columns the stage sets, every
// other column is named with a literal NULL); Append or Insert begins a row
// with every column NULL; FieldByName sets columns; Post checks the NOT NULL
// columns, binds every INSERT parameter by name to its column and executes
// it through the dataset's RowWriter, which decides what an execution does
// (write and commit, write later in a block, or only check). Posted rows are
// not kept.
// The RowWriter and the definition must outlive the Dataset.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "target/dataset_definitions.h"
#include "target/dataset_statements.h"
#include "target/field.h"
#include "target/message.h"
#include "target/row_writer.h"

namespace sorvan::target {

enum DatasetState { dssInactive, dssPrepared, dssBrowse, dssEdit, dssInsert };

class Dataset {
 public:
  Dataset(RowWriter& writer, const DatasetDefinition& definition);

  const DatasetStatements& Statements() const { return statements_; }
  const DatasetDefinition& Definition() const { return definition_; }
  std::string_view TableName() const { return definition_.table; }

  // Closes the dataset and writes through `writer` from its next Open.
  void SetWriter(RowWriter& writer);
  // Told of every text a column setter cuts (kept across Close and Open).
  // The key is never cut: its setter throws UnsettledValue instead.
  void SetTextCutHook(TextCutHook hook) { on_cut_ = std::move(hook); }

  void Open();
  // Forgets the row and the prepared statements; the next Open starts anew.
  void Close();
  bool Active() const { return state_ != dssInactive && state_ != dssPrepared; }
  void Append();
  void Insert();
  // Throws "FieldName: %s not found".
  Field& FieldByName(std::string_view name);
  void Post();
  void Cancel();
  DatasetState State() const { return state_; }
  // Has the writer send the rows it holds back (for a record dropped after
  // them to be told after theirs).
  void SendHeldRows();

 private:
  void BeginRow();
  void PrepareInsert();

  RowWriter* writer_;
  const DatasetDefinition& definition_;
  DatasetStatements statements_;
  std::optional<Message> row_;
  std::deque<Field> fields_;
  std::unique_ptr<RowStatement> insert_;
  std::vector<size_t> param_column_;  // INSERT parameter -> row column
  std::vector<bool> sent_;            // row column -> an INSERT parameter takes it
  DatasetState state_ = dssInactive;
  TextCutHook on_cut_;
  // What the fields call: refuses a cut of the key, tells on_cut_ the rest.
  TextCutHook cut_guard_;
};

}  // namespace sorvan::target
