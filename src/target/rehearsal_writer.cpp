#include "target/rehearsal_writer.h"

#include <cstring>

#include "core/failure.h"
#include "target/field.h"
#include "target/server_writer.h"

namespace sorvan::target {

using namespace Firebird;

namespace {

constexpr std::string_view kTrialKey = "CODIGO";

int IndexOf(const Message& params, std::string_view name) {
  for (size_t i = 0; i < params.Count(); ++i) {
    if (params.Item(i).name == name) return static_cast<int>(i);
  }
  return -1;
}

std::string KeyText(Message& params, int index) {
  std::string text = Field(params, static_cast<size_t>(index)).StoredText();
  // The target compares texts without their trailing blanks.
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

class RehearsalWriter::Statement final : public RowStatement {
 public:
  // The table's key check must be set before its statement is prepared.
  Statement(RehearsalWriter& writer, std::string table, PreparedWrite prepared)
      : writer_(writer),
        table_(std::move(table)),
        prepared_(std::move(prepared)),
        state_(writer.StateOf(table_)),
        rows_(writer.Counter(table_)),
        key_index_(state_.key_column.empty() ? -1 : IndexOf(prepared_.params, state_.key_column)),
        trial_index_(IndexOf(prepared_.params, kTrialKey)) {}

  Message& Params() override { return prepared_.params; }

  void Execute() override {
    TableState& state = state_;
    Message& params = prepared_.params;
    std::string key;
    if (key_index_ >= 0 && !params.IsNull(static_cast<size_t>(key_index_))) {
      key = KeyText(params, key_index_);
      const uint32_t record = writer_.record_ ? writer_.record_() : 0;
      const auto [it, first] = state.keys.try_emplace(key, record);
      if (!first) RefuseRepeatedKey(state, key, it->second, record);
    }
    if (writer_.trials_ && state.tried < state.trial_rows && trial_index_ >= 0 && ClearTrialKey()) {
      ++state.tried;
      try {
        Checked([&](ThrowStatusWrapper* st) {
          prepared_.statement->execute(st, writer_.trial_.Handle(), params.Metadata(), params.Buffer(), nullptr,
                                       nullptr);
        });
      } catch (const ConnectionLost&) {
        throw;
      } catch (const Failure& e) {
        ++state.refused;
        if (state.first_refusal.empty()) state.first_refusal = e.what();
        if (!key.empty()) state.keys.erase(key);
        throw;
      }
    }
    ++rows_;
  }

 private:
  [[noreturn]] void RefuseRepeatedKey(const TableState& state, const std::string& key, uint32_t first,
                                      uint32_t again) const {
    const std::string column = table_ + "." + state.key_column;
    if (state.droppable) {
      throw Failure("código '" + key + "' repetido (" + column + "); já importado do registro " +
                    std::to_string(first));
    }
    throw LocatedFailure("O código '" + key + "' se repete na coluna " + column +
                         ", que não aceita códigos repetidos.\n" + writer_.origin_ + ", registros " +
                         std::to_string(first) + " e " + std::to_string(again) + ".");
  }

  // Deletes, in the trial transaction, the row the target now holds under
  // the new row's key. When the target refuses (a lock, another table's
  // reference) there is no trial for this row: the purge will tell.
  bool ClearTrialKey() {
    Message& params = prepared_.params;
    const auto key = static_cast<size_t>(trial_index_);
    if (params.IsNull(key)) return true;
    if (!delete_) {
      const std::string sql = "DELETE FROM " + table_ + " WHERE " + std::string(kTrialKey) + " = ?";
      delete_.emplace(PrepareWithParams(writer_.connection_, PositionalSql{sql, {std::string(kTrialKey)}}));
    }
    Message& d = delete_->params;
    const MessageItem& from = params.Item(key);
    const MessageItem& to = d.Item(0);
    if (from.type != to.type || from.length != to.length || from.scale != to.scale) return false;
    d.SetNull(0, false);
    std::memcpy(d.Data(0), params.Data(key), params.DataSize(key));
    try {
      Checked([&](ThrowStatusWrapper* st) {
        delete_->statement->execute(st, writer_.trial_.Handle(), d.Metadata(), d.Buffer(), nullptr, nullptr);
      });
    } catch (const ConnectionLost&) {
      throw;
    } catch (const DatabaseError&) {
      return false;
    }
    return true;
  }

  RehearsalWriter& writer_;
  std::string table_;
  PreparedWrite prepared_;
  TableState& state_;
  int64_t& rows_;
  int key_index_;    // the checked key among the parameters, -1 for none
  int trial_index_;  // the trial's key (CODIGO), -1 for none
  std::optional<PreparedWrite> delete_;
};

RehearsalWriter::RehearsalWriter(Connection& connection, bool trials) : connection_(connection), trials_(trials) {
  trial_.Attach(connection.Attachment());
  trial_.SetAutoCommit(false);
}

RehearsalWriter::~RehearsalWriter() { trial_.EndQuietly(); }

Message RehearsalWriter::DescribeRow(std::string_view, const std::string& select_sql) {
  return DescribeSelect(connection_, select_sql);
}

std::unique_ptr<RowStatement> RehearsalWriter::PrepareWrite(std::string_view table, const PositionalSql& sql) {
  return std::make_unique<Statement>(*this, std::string(table), PrepareWithParams(connection_, sql));
}

void RehearsalWriter::SetSource(std::function<uint32_t()> record, std::string origin) {
  record_ = std::move(record);
  origin_ = std::move(origin);
}

void RehearsalWriter::CheckUniqueKey(std::string_view table, std::string_view column, bool droppable) {
  TableState& state = StateOf(table);
  state.key_column = std::string(column);
  state.droppable = droppable;
}

void RehearsalWriter::SetTrialRows(std::string_view table, int rows) { StateOf(table).trial_rows = rows; }

int RehearsalWriter::TrialsTried(std::string_view table) const {
  const TableState* state = Find(table);
  return state ? state->tried : 0;
}

int RehearsalWriter::TrialsRefused(std::string_view table) const {
  const TableState* state = Find(table);
  return state ? state->refused : 0;
}

const std::string& RehearsalWriter::FirstTrialRefusal(std::string_view table) const {
  static const std::string kNone;
  const TableState* state = Find(table);
  return state ? state->first_refusal : kNone;
}

void RehearsalWriter::EndTrials() { trial_.Rollback(); }

void RehearsalWriter::Abandon() { trial_.Abandon(); }

RehearsalWriter::TableState& RehearsalWriter::StateOf(std::string_view table) {
  const auto it = tables_.find(table);
  if (it != tables_.end()) return it->second;
  return tables_.emplace(std::string(table), TableState{}).first->second;
}

const RehearsalWriter::TableState* RehearsalWriter::Find(std::string_view table) const {
  const auto it = tables_.find(table);
  return it == tables_.end() ? nullptr : &it->second;
}

}  // namespace sorvan::target
