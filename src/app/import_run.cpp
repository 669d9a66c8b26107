#include "app/import_run.h"

#include <exception>
#include <filesystem>

#include "core/failure.h"
#include "target/maintenance.h"

namespace sorvan {
namespace {
constexpr size_t kDroppedListed = 10;
}

std::string WithFullStop(const std::string& text) {
  if (!text.empty() && static_cast<unsigned char>(text.back()) <= '.') return text;
  return text + ".";
}

ImportRun::ImportRun(RunView& view, Settings settings, std::span<const stages::Stage> stages)
    : view_(view), settings_(std::move(settings)), stages_(stages) {}

bool ImportRun::ConfigureAndConnect() {
  target::Connection& c = components_.IB_Torvale;
  try {
    c.Disconnect();
    c.SetUsername(settings_.user);
    c.SetPassword(settings_.password);
    c.SetServer(settings_.server);
    c.SetPath(settings_.database);
    c.DefaultTransaction().SetAutoCommit(!settings_.single_transaction);
    if (settings_.password.empty() && !settings_.password_problem.empty()) {
      throw ConnectFailure(settings_.password_problem);
    }
    c.Connect();
    return true;
  } catch (const std::exception& e) {
    view_.SetButtonEnabled(true);
    view_.ShowMessage(std::string(kConnectFailureText) + "\r\n" + e.what());
    outcome_ = RunOutcome::kConnectFailed;
    return false;
  }
}

void ImportRun::PointAndCheckLegacyTables() {
  const std::string folder = view_.FolderText();
  for (legacy::LegacyTable* table : components_.LegacyTables) {
    table->Close();
    table->SetDatabaseName(folder);
  }
  // Every table must open, with every declared field, before anything in the
  // target is touched; the stages find them open.
  for (legacy::LegacyTable* table : components_.LegacyTables) {
    table->Open();
    // A file cut short would silently lose its last records: refuse it.
    if (const uint32_t missing = table->MissingRecords(); missing > 0) {
      const auto path = std::filesystem::path(table->DatabaseName()) / table->TableName();
      throw Failure("O arquivo " + path.string() + " está incompleto: faltam " + std::to_string(missing) +
                    " dos registros que o cabeçalho indica (cópia interrompida?)");
    }
  }
}

void ImportRun::Button1Click() {
  outcome_ = RunOutcome::kFailed;
  dropped_.clear();
  dropped_count_ = 0;
  view_.SetButtonEnabled(false);
  if (!ConfigureAndConnect()) return;

  PointAndCheckLegacyTables();
  target::PurgeTargetTables(components_.QExec);
  for (const stages::Stage& stage : stages_) {
    view_.SetCaption(std::string(stage.caption));
    stage.body(components_, *this);
  }
  for (const auto& g : target::Generators()) {
    target::AlteraGenerator(components_.QExec, g.table, g.generator, g.key_column);
  }
  if (!components_.IB_Torvale.DefaultTransaction().AutoCommit()) {
    components_.IB_Torvale.DefaultTransaction().Commit();
  }
  outcome_ = RunOutcome::kSuccess;
  view_.ShowMessage(SuccessMessage());
  view_.CloseWindow();
}

RunOutcome ImportRun::Execute() {
  std::string failure;
  try {
    Button1Click();
    return outcome_;
  } catch (const ConnectionLost& e) {
    // Nothing more can be said to the server; it undoes what was pending.
    failure = e.what();
    components_.IB_Torvale.Abandon();
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "Erro desconhecido";
  }
  outcome_ = RunOutcome::kFailed;
  // All-or-nothing mode: the target goes back to what it was before the run.
  target::Transaction& tr = components_.IB_Torvale.DefaultTransaction();
  if (!tr.AutoCommit() && tr.Active()) {
    try {
      tr.Rollback();
    } catch (const std::exception& e) {
      failure += "\r\n" + std::string(e.what());
    }
  }
  view_.ShowError(WithFullStop(failure));
  return outcome_;
}

void ImportRun::ProductDropped(const std::string& code, const std::string& multi_line_reason) {
  // The client's messages run over several lines; one line per product here.
  std::string reason = multi_line_reason;
  for (size_t at = reason.find('\n'); at != std::string::npos; at = reason.find('\n', at)) reason.replace(at, 1, " / ");
  ++dropped_count_;
  if (dropped_.size() < kDroppedListed) dropped_.push_back({code, reason});
  view_.ProductDropped(code, reason);
}

std::string ImportRun::SuccessMessage() const {
  std::string text = kSuccessText;
  if (dropped_count_ == 0) return text;
  text += "\r\n";
  text += dropped_count_ == 1 ? "1 produto não foi importado:"
                              : std::to_string(dropped_count_) + " produtos não foram importados:";
  for (const auto& d : dropped_) text += "\r\n" + d.code + ": " + d.reason;
  if (dropped_count_ > static_cast<int>(dropped_.size())) {
    text += "\r\n(e mais " + std::to_string(dropped_count_ - static_cast<int>(dropped_.size())) + ")";
  }
  return text;
}

}  // namespace sorvan
