/*
 * Feeds a table one row at a time through a prepared INSERT. Open describes the row from the
 * generated SELECT, makes a Field for each column and prepares the INSERT; Append or Insert then
 * clears the row, the caller fills its fields, and Post checks them and copies them into the
 * statement's parameters. The fields write into the shared row_, while param_column_ records which
 * column feeds each parameter. state_ enforces the order of these calls.
 */
#include "target/dataset.h"

#include <algorithm>
#include <cstring>

#include "core/failure.h"
#include "target/findings.h"
#include "target/server_refusal.h"
#include "target/sql_params.h"

namespace sorvan::target {

Dataset::Dataset(RowWriter& writer, const DatasetDefinition& definition)
    : writer_(&writer), definition_(definition), statements_(GenerateStatements(definition)) {
  // The guard captures this, and Open gives its address to every field, so the Dataset must stay
  // where it is while they are in use. A cut key value stops the run, since a shortened key could
  // match another row's; other changes go to on_cut_ when one is set.
  cut_guard_ = [this](const Field& field, std::string_view before, std::string_view after, TextChange change) {
    const std::string column = std::string(definition_.table) + "." + field.Name();
    if (change == TextChange::kCut && field.Name() == definition_.Key()) {
      throw CodeCut({column, std::string(before), std::string(after)});
    }
    if (on_cut_) on_cut_(field, before, after, change);
  };
}

void Dataset::SetWriter(RowWriter& writer) {
  // The row and the prepared INSERT came from the old writer, so they are dropped before the
  // switch.
  Close();
  writer_ = &writer;
}

void Dataset::Open() {
  if (Active()) return;
  if (!row_) {
    row_.emplace(writer_->DescribeRow(definition_.table, JoinLines(statements_.select)));
    fields_.clear();
    for (size_t i = 0; i < row_->Count(); ++i) {
      const bool blank_is_null = std::find(definition_.blank_is_null.begin(), definition_.blank_is_null.end(),
                                           row_->Item(i).name) != definition_.blank_is_null.end();
      fields_.emplace_back(*row_, i, blank_is_null, &cut_guard_);
    }
    state_ = dssPrepared;
  }
  // Prepared with the SELECT, so a table or column the target lacks shows
  // when the dataset opens, before its first row.
  PrepareInsert();
  state_ = dssBrowse;
}

void Dataset::Close() {
  insert_.reset();
  param_column_.clear();
  sent_.clear();
  // The fields refer to *row_, so they go before it.
  fields_.clear();
  row_.reset();
  state_ = dssInactive;
}

void Dataset::BeginRow() {
  // A row already begun must be posted or cancelled before another can start.
  if (state_ != dssBrowse) throw Failure("Cannot Insert a new Row");
  row_->SetAllNull();
  state_ = dssInsert;
}

// The table was emptied before its dataset opened: there are no rows to
// fetch before the new one, so both ways of beginning a row are the same.
void Dataset::Append() { BeginRow(); }
void Dataset::Insert() { BeginRow(); }

Field& Dataset::FieldByName(std::string_view name) {
  // One field per item of the row, in its order.
  return fields_[IndexOfItem(row_ ? &*row_ : nullptr, name)];
}

void Dataset::PrepareInsert() {
  if (insert_) return;
  const PositionalSql positional = ToPositional(JoinLines(statements_.insert));
  std::vector<size_t> mapping;
  for (const auto& name : positional.names) {
    // fields_.size() stands for "not found", being one past the last valid position.
    size_t column = fields_.size();
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].Name() == name) column = i;
    }
    if (column == fields_.size()) throw Failure("Invalid custom DML column reference: " + name);
    mapping.push_back(column);
  }
  std::unique_ptr<RowStatement> statement = writer_->PrepareRowInsert(definition_.table, definition_.Key(), positional);
  Message& params = statement->Params();
  for (size_t p = 0; p < params.Count(); ++p) {
    const MessageItem& item = params.Item(p);
    const MessageItem& column = row_->Item(mapping[p]);
    // Post copies raw bytes from column to parameter, so a pair whose slots differ is refused
    // here, before a row is sent.
    if (!SameSlot(item, column)) {
      throw ProgramFailure({ProgramFault::Kind::kParameterTypeMismatch, item.name, std::string(definition_.table)});
    }
  }
  // The members are set only after every parameter has passed, so a throw above leaves insert_
  // empty and a later call prepares it afresh.
  sent_.assign(fields_.size(), false);
  for (size_t column : mapping) sent_[column] = true;
  insert_ = std::move(statement);
  param_column_ = std::move(mapping);
}

void Dataset::Post() {
  if (state_ != dssInsert && state_ != dssEdit) throw Failure("Cannot Post current Row");
  PrepareInsert();
  for (size_t c = 0; c < fields_.size(); ++c) {
    const Field& f = fields_[c];
    if (f.IsNull() && !f.Item().nullable && !f.Item().computed) {
      throw Failure(std::string(definition_.table) + "." + f.Name() + " is a required field");
    }
    // A value the INSERT would not carry must not be lost unseen.
    if (!f.IsNull() && !sent_[c]) {
      throw ProgramFailure({ProgramFault::Kind::kValueNeverSent, std::string(definition_.table) + "." + f.Name()});
    }
  }
  Message& params = insert_->Params();
  for (size_t p = 0; p < params.Count(); ++p) {
    const size_t c = param_column_[p];
    const bool null = row_->IsNull(c);
    // The same parameters serve row after row, so the null flag is set both ways each time; a null
    // column's bytes are not copied.
    params.SetNull(p, null);
    if (!null) std::memcpy(params.Data(p), row_->Data(c), row_->DataSize(c));
  }
  try {
    insert_->Execute();
  } catch (const DatabaseError& e) {
    throw Explained(e, definition_.table);
  }
  // Reached only when Execute succeeds. After a refusal the row keeps its values and state, so it
  // can be posted again or cancelled.
  state_ = dssBrowse;
}

void Dataset::SendHeldRows() {
  if (insert_) writer_->Flush();
}

void Dataset::Cancel() {
  if (state_ != dssInsert && state_ != dssEdit) throw Failure("Cannot cancel current Row");
  row_->SetAllNull();
  state_ = dssBrowse;
}

}  // namespace sorvan::target
