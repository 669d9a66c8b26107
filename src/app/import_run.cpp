#include "app/import_run.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>

#include "app/report_keeper.h"
#include "core/failure.h"
#include "core/text_encoding.h"
#include "legacy/code_page_choice.h"
#include "legacy/field_reader.h"
#include "legacy/folder_code_page.h"
#include "stages/import_components.h"
#include "stages/stage_table.h"
#include "target/maintenance.h"
#include "target/outside_references.h"
#include "target/rehearsal_writer.h"
#include "target/table_reservation.h"
#include "target/target_checks.h"

namespace sorvan {
namespace {

// The key column of every target table the run fills.
constexpr std::string_view kKeyColumn = "CODIGO";

// The client's messages run over several lines; one line per product here.
std::string OneLine(std::string text) {
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) text.replace(at, 1, " / ");
  return text;
}

}  // namespace

std::string WithFullStop(const std::string& text) {
  if (!text.empty() && static_cast<unsigned char>(text.back()) <= '.') return text;
  return text + ".";
}

class ImportRun::Impl final : private stages::StageProgress {
 public:
  explicit Impl(RunObserver& observer);

  RunOutcome Execute(const RunInputs& inputs);
  void CancelServerCall() { components_.IB_Torvale.CancelOperation(); }
  bool StopSeen() const { return stop_seen_; }
  RunOutcome Outcome() const { return outcome_; }
  const RunReport& Report() const { return report_; }

 private:
  // kChecking covers everything before the purge, the dress rehearsal
  // included; kFinished a run that imported every stage and set the
  // generators but lost a whole table on the way.
  enum class Phase { kChecking, kPurging, kImporting, kFinished };
  class WholeWalk;

  // The run itself: throws every failure but the connect's.
  void Button1Click();
  bool ConfigureAndConnect();
  void PointAndCheckLegacyTables();
  // A walked legacy table without a live record must not empty a target
  // table that holds rows, unless the settings allow it.
  void CheckEmptyLegacyTables();
  // Every stage through a writer that only checks.
  void Rehearse();
  // The purge and every stage on the server, in the run's transaction with
  // its commits held back, then rolled back (keeping the reservation).
  void DressRehearsal();
  // Runs one stage, keeping its figures in the report.
  void RunStage(const stages::Stage& stage, stages::StageProgress& progress, target::RowWriter& writer);
  // A stage that read records but wrote no row because every one was
  // dropped: a loss is never a success. Before the purge and in the
  // all-or-nothing mode it fails at once; after the purge in the default
  // mode the later stages still run and the run fails at its end.
  void CheckStageWroteRows(const stages::Stage& stage, const TableReport& figures);
  // The failure's text with what it left in the target.
  std::string AfterFailure(std::string failure, bool connection_lost);
  void FinishReport(const std::string& failure);
  std::string SuccessText() const;
  void OnTextCut(const target::Field& field, std::string_view table, std::string_view before,
                 std::string_view after);
  ReportKeeper::Where WhereIn(const stages::Stage& stage);
  // After every record: a stop asked for ends the run there.
  void StopIfAsked();

  // StageProgress of the import itself: to the report and the observer.
  void RecordsToWalk(int32_t count) override { observer_.RecordsToWalk(count); }
  void RecordDone() override;
  void ProductDropped(const std::string& code, const std::string& reason) override;
  void StockZeroed(const std::string& code, const std::string& reason) override;
  void ValueLeftOut(std::string_view table, std::string_view column, std::string_view value,
                    std::string_view stored) override;

  RunObserver& observer_;
  RunInputs inputs_;
  stages::ImportComponents components_;
  // The legacy tables in the order the run points them at the folder.
  const std::vector<legacy::LegacyTable*> legacy_tables_ = stages::LegacyTablesOf(components_);
  RunOutcome outcome_ = RunOutcome::kNotRun;
  Phase phase_ = Phase::kChecking;
  RunReport report_;
  ReportKeeper keeper_{report_};
  const stages::Stage* current_stage_ = nullptr;
  // Tables left without rows after the purge (default mode), one text each.
  std::vector<std::string> emptied_tables_;
  // Set by AfterFailure: the failed run left the target as it was.
  bool changed_nothing_ = false;
  // The operator's stop request reached the run (read by another thread).
  std::atomic<bool> stop_seen_{false};
};

// The check's and the dress rehearsal's face towards the operator: one step
// with one walk over every record of every walked table, the stages' own
// walks folded into it. Drops are kept in the report, not told as they come:
// the real run will tell them.
class ImportRun::Impl::WholeWalk final : public stages::StageProgress {
 public:
  WholeWalk(Impl& run, const char* caption) : run_(run) {
    int64_t total = 0;
    for (const stages::Stage& stage : stages::StageTable()) {
      if (stage.walks != nullptr) total += (run.components_.*stage.walks).RecordCount();
    }
    run.observer_.StepStarted(caption);
    run.observer_.RecordsToWalk(static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
  }
  void RecordsToWalk(int32_t) override {}
  void RecordDone() override { run_.RecordDone(); }
  void ProductDropped(const std::string& code, const std::string& reason) override {
    run_.keeper_.Dropped(code, OneLine(reason));
  }
  void StockZeroed(const std::string& code, const std::string& reason) override {
    run_.keeper_.StockZeroed(code, OneLine(reason));
  }
  void ValueLeftOut(std::string_view table, std::string_view column, std::string_view value,
                    std::string_view stored) override {
    run_.ValueLeftOut(table, column, value, stored);
  }

 private:
  Impl& run_;
};

ImportRun::Impl::Impl(RunObserver& observer) : observer_(observer) {
  for (target::Dataset* d : stages::DatasetsOf(components_)) {
    d->SetTextCutHook([this, table = d->TableName()](const target::Field& f, std::string_view before,
                                                     std::string_view after) { OnTextCut(f, table, before, after); });
  }
}

bool ImportRun::Impl::ConfigureAndConnect() {
  const Settings& settings = inputs_.settings;
  target::Connection& c = components_.IB_Torvale;
  try {
    c.Disconnect();
    c.SetUsername(settings.user);
    c.SetPassword(settings.password);
    c.SetServer(settings.server);
    c.SetPath(settings.database);
    c.DefaultTransaction().SetAutoCommit(!settings.single_transaction);
    c.DefaultTransaction().SetReadOnly(inputs_.dry_run);
    if (settings.password.empty() && !settings.password_problem.empty()) {
      throw ConnectFailure(settings.password_problem);
    }
    c.Connect();
    return true;
  } catch (const std::exception& e) {
    outcome_ = RunOutcome::kConnectFailed;
    observer_.RunEnded({outcome_, std::string(kConnectFailureText) + "\r\n" + e.what(), true, &report_});
    return false;
  }
}

void ImportRun::Impl::PointAndCheckLegacyTables() {
  std::optional<std::string> code_page;
  if (!inputs_.settings.legacy_code_page.empty()) code_page = inputs_.settings.legacy_code_page;
  for (legacy::LegacyTable* table : legacy_tables_) {
    table->Close();
    table->SetDatabaseName(inputs_.legacy_folder);
    table->SetCodePage(code_page);
  }
  // Every table must open, with every declared field, before anything in the
  // target is touched; the stages find them open.
  for (legacy::LegacyTable* table : legacy_tables_) {
    table->Open();
    // A file cut short, or whose header counts other records than it holds,
    // would silently lose records: refuse it.
    table->CheckRecordCounts();
  }
  // The files that do not say their code page are read in one page.
  legacy::DecideFolderCodePage(legacy_tables_);
}

void ImportRun::Impl::CheckEmptyLegacyTables() {
  if (inputs_.settings.accept_empty_tables) return;
  for (const stages::Stage& stage : stages::StageTable()) {
    if (stage.walks == nullptr) continue;
    const legacy::LegacyTable& table = components_.*stage.walks;
    if (table.RecordCount() != 0 || !target::TableHasRows(components_.IB_Torvale, stage.Table())) continue;
    throw Failure("O arquivo " + table.FileLabel() + " não tem nenhum registro, mas a tabela " +
                  std::string(stage.Table()) + " do banco de dados tem linhas: a importação a deixaria vazia.\n"
                  "Confira se a pasta do sistema antigo é a certa (uma pasta modelo vazia? uma tabela com todos "
                  "os registros apagados?). Se a tabela deve mesmo ficar vazia, importe com a opção "
                  "--aceitar-tabelas-vazias, ou com aceitar_tabelas_vazias=sim na seção [importacao] do arquivo "
                  "de configuração");
  }
}

void ImportRun::Impl::StopIfAsked() {
  if (!observer_.StopRequested()) return;
  stop_seen_ = true;
  throw Interrupted(kInterruptedText);
}

void ImportRun::Impl::RecordDone() {
  keeper_.RecordDone();
  observer_.RecordDone();
  StopIfAsked();
}

void ImportRun::Impl::ProductDropped(const std::string& code, const std::string& multi_line_reason) {
  const std::string reason = OneLine(multi_line_reason);
  keeper_.Dropped(code, reason);
  observer_.RecordDropped(code, reason);
}

void ImportRun::Impl::StockZeroed(const std::string& code, const std::string& multi_line_reason) {
  const std::string reason = OneLine(multi_line_reason);
  keeper_.StockZeroed(code, reason);
  observer_.StockZeroed(code, reason);
}

void ImportRun::Impl::ValueLeftOut(std::string_view table, std::string_view column, std::string_view value,
                                   std::string_view stored) {
  keeper_.ValueLeftOut(std::string(table) + "." + std::string(column), value, stored);
}

void ImportRun::Impl::OnTextCut(const target::Field& field, std::string_view table, std::string_view before,
                                std::string_view after) {
  if (keeper_.Current() == nullptr) return;
  const std::string column = std::string(table) + "." + field.Name();
  // A key is never cut: cut codes run together, and the records after the
  // first would be lost as repeats. No record guard may settle this.
  if (field.Name() == kKeyColumn) {
    std::string where;
    if (current_stage_ && current_stage_->walks != nullptr) {
      const legacy::LegacyTable& walked = components_.*current_stage_->walks;
      where = "\n" + legacy::RecordLocation(walked.FileLabel(), current_stage_->key_field, walked.RecNo());
    }
    throw RunStopped("O código '" + std::string(before) + "' não cabe na coluna " + column + " (" +
                     std::to_string(Utf8Length(after)) + " caracteres) e seria cortado para '" + std::string(after) +
                     "': códigos cortados se confundem, e os registros repetidos se perderiam." + where +
                     "\nAumente a coluna " + column + " no banco de dados antes de importar");
  }
  keeper_.TextCut(column, before, after);
}

ReportKeeper::Where ImportRun::Impl::WhereIn(const stages::Stage& stage) {
  if (stage.walks == nullptr) return {};
  legacy::LegacyTable& walked = components_.*stage.walks;
  return {walked.FileLabel(), [&walked] { return walked.RecNo(); }};
}

void ImportRun::Impl::RunStage(const stages::Stage& stage, stages::StageProgress& progress,
                               target::RowWriter& writer) {
  const int64_t rows_before = writer.Rows(stage.Table());
  const int64_t executions_before = writer.Executions(stage.Table());
  keeper_.StartTable(stage.Table(), WhereIn(stage));
  current_stage_ = &stage;
  struct EndTable {
    Impl& run;
    const target::RowWriter& writer;
    std::string_view table;
    int64_t rows, executions;
    ~EndTable() {
      run.keeper_.EndTable(writer.Rows(table) - rows, writer.Executions(table) - executions);
      run.current_stage_ = nullptr;
    }
  };
  {
    EndTable end{*this, writer, stage.Table(), rows_before, executions_before};
    // Rows held back for blocks are sent before the table's figures close.
    writer.SetRowSource(stages::RowSourceOf(stage, components_, progress));
    try {
      stage.body(components_, progress);
      writer.Flush();
    } catch (...) {
      writer.Discard();
      throw;
    }
  }
  CheckStageWroteRows(stage, report_.tables.back());
}

void ImportRun::Impl::FinishReport(const std::string& failure) {
  report_.failure = failure;
  report_.files.clear();
  for (const legacy::LegacyTable* table : legacy_tables_) {
    if (!table->Active()) continue;
    const legacy::CodePageChoice& page = table->CodePage();
    report_.files.push_back({table->FileLabel(), page.code_page, std::string(legacy::SourceName(page.source)),
                             page.evidence, table->AccentedSamples()});
  }
}

void ImportRun::Impl::CheckStageWroteRows(const stages::Stage& stage, const TableReport& figures) {
  if (stage.walks == nullptr || figures.rows > 0 || figures.dropped == 0) return;
  const legacy::LegacyTable& table = components_.*stage.walks;
  const char* written = phase_ == Phase::kChecking ? "seria gravada" : "foi gravada";
  std::string text = "Nenhuma linha " + std::string(written) + " em " + std::string(stage.Table()) + ": todos os " +
                     std::to_string(figures.dropped) + " registros de " + table.FileLabel() +
                     " foram recusados. O primeiro motivo: " + figures.dropped_examples.front().reason;
  // Rows already replaced one by one: the other tables are imported all the
  // same, and the run fails at its end.
  if (phase_ == Phase::kImporting && components_.IB_Torvale.DefaultTransaction().AutoCommit()) {
    emptied_tables_.push_back(std::move(text));
    return;
  }
  throw Failure(text);
}


void ImportRun::Impl::Rehearse() {
  report_.figures_from = "verificacao";
  WholeWalk walk(*this, kRehearsalCaption);
  target::Connection& connection = components_.IB_Torvale;
  target::RehearsalWriter writer(connection);
  // The datasets must never outlive their writer's statements.
  struct BackToServer {
    stages::ImportComponents& c;
    ~BackToServer() { stages::WriteThrough(c, c.ServerRows); }
  } back{components_};
  for (const stages::Stage& stage : stages::StageTable()) {
    const auto& written = stage.target->columns;
    for (const std::string& column : target::UniqueColumns(connection, stage.Table())) {
      if (std::find(written.begin(), written.end(), column) == written.end()) continue;
      const bool key = column == kKeyColumn;
      // The clients' keys are numbered by the run; a walk never repeats them.
      if (key && stage.key_field.empty()) continue;
      // Products keep their guard: a repeated value drops that record.
      writer.CheckUnique(stage.Table(), column, key ? stage.key_field : std::string_view(),
                         stage.target == &target::kDestProdutos);
    }
  }
  stages::WriteThrough(components_, writer);

  for (const stages::Stage& stage : stages::StageTable()) {
    if (stage.walks != nullptr) {
      legacy::LegacyTable& table = components_.*stage.walks;
      writer.SetSource([&table] { return table.RecNo(); }, table.FileLabel());
    }
    RunStage(stage, walk, writer);
  }
  components_.QCadDesconto.Prepare();
  target::PrepareMaintenanceStatements(components_.QExec, stages::PurgeOrder(), stages::GeneratorOrder());
}

void ImportRun::Impl::DressRehearsal() {
  ReportKeeper::PhaseTimer timer(keeper_, "ensaio");
  WholeWalk walk(*this, kDressRehearsalCaption);
  target::Transaction& tr = components_.IB_Torvale.DefaultTransaction();
  // Nothing of the rehearsal may be committed: the per-row commits are held
  // back until it has been rolled back.
  struct HoldCommits {
    target::Transaction& tr;
    explicit HoldCommits(target::Transaction& t) : tr(t) { tr.SetAutoCommit(false); }
    ~HoldCommits() { tr.SetAutoCommit(true); }
  } hold(tr);
  keeper_.ClearTables();  // the server's verdict replaces the check's
  report_.figures_from = "ensaio";
  target::RunPurgeStatements(components_.QExec, stages::PurgeOrder());
  stages::WriteThrough(components_, components_.ServerRows);
  for (const stages::Stage& stage : stages::StageTable()) RunStage(stage, walk, components_.ServerRows);
  tr.RollbackRetaining();
}

void ImportRun::Impl::Button1Click() {
  target::Connection& connection = components_.IB_Torvale;
  target::Transaction& tr = connection.DefaultTransaction();
  {
    ReportKeeper::PhaseTimer timer(keeper_, "verificacao");
    target::CheckWritable(connection);
    PointAndCheckLegacyTables();
    target::CheckTargetTables(connection);
    target::CheckGeneratorsExist(connection, stages::GeneratorOrder());
    // From here until the generators are set no other transaction writes
    // the tables the run replaces.
    target::ReserveTables(connection, stages::PurgeOrder());
    target::CheckReferencesFromOtherTables(connection, stages::PurgeOrder());
    CheckEmptyLegacyTables();
    Rehearse();
  }

  if (inputs_.dry_run) {
    tr.Rollback();
    outcome_ = RunOutcome::kVerified;
    report_.finished = true;
    return;
  }
  // The all-or-nothing import is its own rehearsal: any failure undoes it.
  if (tr.AutoCommit()) DressRehearsal();

  phase_ = Phase::kPurging;
  {
    ReportKeeper::PhaseTimer timer(keeper_, "limpeza");
    observer_.StepStarted(kPurgeCaption);
    observer_.Busy();
    // A stop asked for while the tables were being emptied is honoured
    // before the purge is committed.
    target::PurgeTargetTables(components_.QExec, tr, stages::PurgeOrder(), [this] { StopIfAsked(); });
  }
  phase_ = Phase::kImporting;
  keeper_.ClearTables();  // from here on, what is done rather than what would be
  report_.figures_from = "importacao";
  // Per row, each row is committed as it is written.
  report_.rows_committed = tr.AutoCommit();
  for (const stages::Stage& stage : stages::StageTable()) {
    observer_.StepStarted(std::string(stage.caption));
    RunStage(stage, *this, components_.ServerRows);
  }
  target::ResyncGenerators(components_.QExec, stages::GeneratorOrder());
  // Ends the transaction, and with it the hold on the tables (per row,
  // everything is already committed).
  tr.Commit();
  report_.rows_committed = true;
  if (!emptied_tables_.empty()) {
    phase_ = Phase::kFinished;
    std::string text;
    for (const std::string& t : emptied_tables_) text += (text.empty() ? "" : "\n") + t;
    throw Failure(text);
  }
  outcome_ = RunOutcome::kSuccess;
  report_.finished = true;
}

std::string ImportRun::Impl::AfterFailure(std::string failure, bool connection_lost) {
  target::Transaction& tr = components_.IB_Torvale.DefaultTransaction();
  // Ends the run's transaction, and with it the hold on the tables, so the
  // store's program may write again while the failure is on the screen.
  auto end_transaction = [&](bool commit) {
    if (connection_lost || !tr.Active()) return std::string();
    try {
      if (commit) tr.Commit();
      else tr.Rollback();
    } catch (const std::exception& e) {
      return "\n" + std::string(e.what());
    }
    return std::string();
  };
  changed_nothing_ = false;
  if (phase_ == Phase::kChecking) {
    // Nothing before the purge is ever committed; the dress rehearsal's rows
    // are undone with the rest.
    failure += end_transaction(false);
    failure += "\n" + std::string(kNothingChangedText);
    changed_nothing_ = true;
  } else if (phase_ == Phase::kFinished) {
    failure += "\nAs outras tabelas foram importadas e os geradores foram acertados para o maior código de cada "
               "tabela. Corrija a causa e importe de novo.";
  } else if (!tr.AutoCommit()) {
    // All-or-nothing: the target goes back to what it was before the run.
    if (connection_lost) {
      failure += "\nO servidor desfaz a importação inteira: o banco de dados fica como estava antes dela.";
    } else {
      const std::string problem = end_transaction(false);
      failure += problem.empty()
                     ? "\nA importação foi desfeita por inteiro: o banco de dados está como estava antes dela."
                     : problem;
      changed_nothing_ = problem.empty();
    }
  } else if (phase_ == Phase::kPurging) {
    // The purge commits as one unit, after the stop request is looked at.
    if (connection_lost) {
      failure += "\nA conexão caiu durante a limpeza das tabelas: o servidor desfaz o que não foi confirmado. "
                 "Rode a importação de novo assim que o servidor voltar.";
    } else {
      failure += end_transaction(false);
      failure += "\n" + std::string(kNothingChangedText);
      changed_nothing_ = true;
    }
  } else {
    failure += "\nAs linhas gravadas até aqui ficaram no banco de dados; importe de novo depois de corrigir a causa.";
    if (connection_lost) {
      failure += "\nSem conexão, os geradores não puderam ser acertados: rode a importação de novo assim que o "
                 "servidor voltar, antes de usar o sistema da loja.";
    } else {
      try {
        target::ResyncGenerators(components_.QExec, stages::GeneratorOrder());
        failure += "\nOs geradores foram acertados para o maior código de cada tabela.";
      } catch (const std::exception& e) {
        failure += "\nOs geradores não puderam ser acertados: " + std::string(e.what()) +
                   "\nRode a importação de novo antes de usar o sistema da loja.";
      }
      failure += end_transaction(true);
    }
  }
  // The records dropped so far: the check's or the rehearsal's before the
  // purge, the import's after it (while purging nothing was imported or
  // dropped yet).
  const std::string dropped = DroppedText(report_, "\n");
  if (phase_ != Phase::kPurging && !dropped.empty()) failure += "\n" + dropped;
  return failure;
}

std::string ImportRun::Impl::SuccessText() const {
  std::string text = kSuccessText;
  const std::string listed = DroppedText(report_, "\r\n");
  if (!listed.empty()) text += "\r\n" + listed;
  // A page the program chose by itself is worth a look at the accents.
  for (const LegacyFileReport& file : report_.files) {
    if (file.source != legacy::SourceName(legacy::CodePageSource::kDetected)) continue;
    text += "\r\nPágina de código detectada nos arquivos sem marca: " + file.code_page +
            ". Confira os acentos dos nomes importados.";
    break;
  }
  return text;
}

RunOutcome ImportRun::Impl::Execute(const RunInputs& inputs) {
  inputs_ = inputs;
  outcome_ = RunOutcome::kFailed;
  phase_ = Phase::kChecking;
  report_ = RunReport{};
  report_.dry_run = inputs.dry_run;
  report_.single_transaction = inputs.settings.single_transaction;
  emptied_tables_.clear();
  changed_nothing_ = false;
  stop_seen_ = false;
  if (!ConfigureAndConnect()) return outcome_;

  std::string failure;
  bool lost = false;
  bool interrupted = false;
  bool ended = false;
  try {
    Button1Click();
    FinishReport({});
    ended = true;
  } catch (const Interrupted&) {
    // A cancelled server call says so in the client's words; the operator
    // asked for the stop.
    stop_seen_ = true;
    failure = kInterruptedText;
    interrupted = true;
  } catch (const ConnectionLost& e) {
    // Nothing more can be said to the server; it undoes what was pending.
    failure = e.what();
    lost = true;
    components_.IB_Torvale.Abandon();
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "Erro desconhecido";
  }
  if (ended) {
    const std::string text = outcome_ == RunOutcome::kSuccess ? SuccessText() : std::string();
    observer_.RunEnded({outcome_, text, outcome_ == RunOutcome::kVerified, &report_});
    return outcome_;
  }
  outcome_ = interrupted ? RunOutcome::kInterrupted : RunOutcome::kFailed;
  const std::string shown = WithFullStop(AfterFailure(WithFullStop(failure), lost));
  FinishReport(shown);
  observer_.RunEnded({outcome_, shown, changed_nothing_, &report_});
  return outcome_;
}

ImportRun::ImportRun(RunObserver& observer) : impl_(std::make_unique<Impl>(observer)) {}
ImportRun::~ImportRun() = default;

RunOutcome ImportRun::Execute(const RunInputs& inputs) { return impl_->Execute(inputs); }
void ImportRun::CancelServerCall() { impl_->CancelServerCall(); }
bool ImportRun::StopSeen() const { return impl_->StopSeen(); }
RunOutcome ImportRun::Outcome() const { return impl_->Outcome(); }
const RunReport& ImportRun::Report() const { return impl_->Report(); }

int ImportRun::DroppedCount() const {
  int64_t count = 0;
  for (const TableReport& t : impl_->Report().tables) count += t.dropped;
  return static_cast<int>(count);
}

}  // namespace sorvan
