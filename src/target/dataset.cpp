#include "target/dataset.h"

#include <algorithm>
#include <cstring>

#include "target/sql_params.h"

namespace sorvan::target {

using namespace Firebird;

Dataset::Dataset(Connection& connection, const DatasetDefinition& definition)
    : connection_(connection), definition_(definition), statements_(GenerateStatements(definition)) {}

void Dataset::Open() {
  if (Active()) return;
  IAttachment* att = connection_.Attachment();
  Transaction& tr = connection_.DefaultTransaction();
  if (!select_) {
    const std::string sql = JoinLines(statements_.select);
    select_.reset(Checked([&](ThrowStatusWrapper* st) {
      return att->prepare(st, tr.Handle(), 0, sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    }));
    Released<IMessageMetadata> out(Checked([&](ThrowStatusWrapper* st) { return select_->getOutputMetadata(st); }));
    row_.emplace(out.get());
    fields_.clear();
    for (size_t i = 0; i < row_->Count(); ++i) {
      const bool blank_is_null = std::find(definition_.blank_is_null.begin(), definition_.blank_is_null.end(),
                                           row_->Item(i).name) != definition_.blank_is_null.end();
      fields_.emplace_back(*row_, i, blank_is_null);
    }
    state_ = dssPrepared;
  }
  cursor_.reset(Checked([&](ThrowStatusWrapper* st) {
    return select_->openCursor(st, tr.Handle(), nullptr, nullptr, row_->Metadata(), 0);
  }));
  state_ = dssBrowse;
}

void Dataset::DrainCursor() {
  // Rows already in the table are not needed: fetch past them and let them go.
  if (!cursor_) return;
  Checked([&](ThrowStatusWrapper* st) {
    std::vector<unsigned char> buffer(row_->Metadata()->getMessageLength(st));
    while (cursor_->fetchNext(st, buffer.data()) == IStatus::RESULT_OK) {
    }
  });
  cursor_.reset();
}

void Dataset::BeginRow() {
  if (state_ != dssBrowse) throw Failure("Cannot Insert a new Row");
  row_->SetAllNull();
  state_ = dssInsert;
}

void Dataset::Append() {
  if (state_ == dssBrowse) DrainCursor();
  BeginRow();
}

void Dataset::Insert() { BeginRow(); }

Field& Dataset::FieldByName(std::string_view name) {
  for (Field& f : fields_) {
    if (f.Name() == name) return f;
  }
  throw Failure("FieldName: " + std::string(name) + " not found");
}

void Dataset::PrepareInsert() {
  if (insert_) return;
  const PositionalSql positional = ToPositional(JoinLines(statements_.insert));
  std::vector<size_t> mapping;
  for (const auto& name : positional.names) {
    size_t column = fields_.size();
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].Name() == name) column = i;
    }
    if (column == fields_.size()) throw Failure("Invalid custom DML column reference: " + name);
    mapping.push_back(column);
  }
  IAttachment* att = connection_.Attachment();
  ITransaction* tra = connection_.DefaultTransaction().Handle();
  StatementHandle statement(Checked([&](ThrowStatusWrapper* st) {
    return att->prepare(st, tra, 0, positional.sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
  }));
  Released<IMessageMetadata> in(Checked([&](ThrowStatusWrapper* st) { return statement->getInputMetadata(st); }));
  Message params(in.get());
  for (size_t p = 0; p < params.Count(); ++p) {
    MessageItem& item = params.Item(p);
    const MessageItem& column = row_->Item(mapping[p]);
    item.name = positional.names[p];
    if (item.type != column.type || item.length != column.length || item.scale != column.scale) {
      throw Failure("Parameter " + item.name + " of the INSERT into " + std::string(definition_.table) +
                    " does not match the type of its column");
    }
  }
  insert_ = std::move(statement);
  insert_params_.emplace(std::move(params));
  param_column_ = std::move(mapping);
}

void Dataset::Post() {
  if (state_ != dssInsert && state_ != dssEdit) throw Failure("Cannot Post current Row");
  for (const Field& f : fields_) {
    if (f.IsNull() && !f.Item().nullable && !f.Item().computed) throw Failure(f.Name() + " is a required field");
  }
  PrepareInsert();
  Message& params = *insert_params_;
  for (size_t p = 0; p < params.Count(); ++p) {
    const size_t c = param_column_[p];
    const bool null = row_->IsNull(c);
    params.SetNull(p, null);
    if (!null) std::memcpy(params.Data(p), row_->Data(c), row_->DataSize(c));
  }
  Transaction& tr = connection_.DefaultTransaction();
  Checked([&](ThrowStatusWrapper* st) {
    insert_->execute(st, tr.Handle(), params.Metadata(), params.Buffer(), nullptr, nullptr);
  });
  tr.Changed();
  state_ = dssBrowse;
}

void Dataset::Cancel() {
  if (state_ != dssInsert && state_ != dssEdit) throw Failure("Cannot cancel current Row");
  row_->SetAllNull();
  state_ = dssBrowse;
}

}  // namespace sorvan::target
