#include "app/import_run.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>

#include "core/failure.h"
#include "core/text_encoding.h"
#include "legacy/code_page_choice.h"
#include "legacy/field_reader.h"
#include "legacy/folder_code_page.h"
#include "target/maintenance.h"
#include "target/outside_references.h"
#include "target/rehearsal_writer.h"
#include "target/table_reservation.h"
#include "target/target_checks.h"

namespace sorvan {
namespace {

constexpr size_t kDroppedListed = 10;
// The key column of every target table the run fills.
constexpr std::string_view kKeyColumn = "CODIGO";

// The client's messages run over several lines; one line per product here.
std::string OneLine(std::string text) {
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) text.replace(at, 1, " / ");
  return text;
}

}  // namespace

// The rehearsal's face towards the operator: one caption and one gauge over
// every record of every walked table; the stages' own gauge resets and
// maximums are swallowed. Drops are kept by the run, not shown as they come:
// the real run will show them.
class ImportRun::RehearsalProgress final : public stages::StageProgress {
 public:
  explicit RehearsalProgress(ImportRun& run) : run_(run) {}
  void SetCaption(const std::string&) override {}
  void GaugeSetProgress(int32_t) override {}
  void GaugeSetMaxValue(int32_t) override {}
  void GaugeAddProgress(int32_t step) override {
    run_.RecordDone();
    run_.view_.GaugeAddProgress(step);
  }
  void ProcessEvents() override { run_.Pump(); }
  void ProductDropped(const std::string& code, const std::string& reason) override {
    run_.Drop(code, OneLine(reason));
  }
  void StockZeroed(const std::string& code, const std::string& reason) override {
    run_.KeepStockZeroed(code, OneLine(reason));
  }
  void ValueLeftOut(std::string_view table, std::string_view column, std::string_view value,
                    std::string_view stored) override {
    run_.ValueLeftOut(table, column, value, stored);
  }

 private:
  ImportRun& run_;
};

// Times a step of the run outside the stages into the report, however the
// step ends.
class ImportRun::PhaseTimer {
 public:
  PhaseTimer(RunReport& report, std::string phase)
      : report_(report), phase_(std::move(phase)), start_(std::chrono::steady_clock::now()) {}
  ~PhaseTimer() {
    report_.phases.push_back(
        {phase_, std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count()});
  }

 private:
  RunReport& report_;
  std::string phase_;
  std::chrono::steady_clock::time_point start_;
};

std::string WithFullStop(const std::string& text) {
  if (!text.empty() && static_cast<unsigned char>(text.back()) <= '.') return text;
  return text + ".";
}

ImportRun::ImportRun(RunView& view, Settings settings, std::span<const stages::Stage> stages)
    : view_(view), settings_(std::move(settings)), stages_(stages) {
  for (target::Dataset* d : components_.Datasets) {
    d->SetTextCutHook([this, table = d->TableName()](const target::Field& f, std::string_view before,
                                                     std::string_view after) { OnTextCut(f, table, before, after); });
  }
}

bool ImportRun::ConfigureAndConnect() {
  target::Connection& c = components_.IB_Torvale;
  try {
    c.Disconnect();
    c.SetUsername(settings_.user);
    c.SetPassword(settings_.password);
    c.SetServer(settings_.server);
    c.SetPath(settings_.database);
    c.DefaultTransaction().SetAutoCommit(!settings_.single_transaction);
    c.DefaultTransaction().SetReadOnly(dry_run_);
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
  std::optional<std::string> code_page;
  if (!settings_.legacy_code_page.empty()) code_page = settings_.legacy_code_page;
  for (legacy::LegacyTable* table : components_.LegacyTables) {
    table->Close();
    table->SetDatabaseName(folder);
    table->SetCodePage(code_page);
  }
  // Every table must open, with every declared field, before anything in the
  // target is touched; the stages find them open.
  for (legacy::LegacyTable* table : components_.LegacyTables) {
    table->Open();
    // A file cut short, or whose header counts other records than it holds,
    // would silently lose records: refuse it.
    table->CheckRecordCounts();
  }
  // The files that do not say their code page are read in one page.
  legacy::DecideFolderCodePage(components_.LegacyTables);
}

void ImportRun::CheckEmptyLegacyTables() {
  if (settings_.accept_empty_tables) return;
  for (const stages::Stage& stage : stages_) {
    if (stage.walks == nullptr) continue;
    const legacy::LegacyTable& table = components_.*stage.walks;
    if (table.RecordCount() != 0 || !target::TableHasRows(components_.IB_Torvale, stage.table)) continue;
    throw Failure("O arquivo " + table.FileLabel() + " não tem nenhum registro, mas a tabela " +
                  std::string(stage.table) + " do banco de dados tem linhas: a importação a deixaria vazia.\n"
                  "Confira se a pasta do sistema antigo é a certa (uma pasta modelo vazia? uma tabela com todos "
                  "os registros apagados?). Se a tabela deve mesmo ficar vazia, importe com a opção "
                  "--aceitar-tabelas-vazias, ou com aceitar_tabelas_vazias=sim na seção [importacao] do arquivo "
                  "de configuração");
  }
}

void ImportRun::Drop(const std::string& code, const std::string& reason) {
  if (!current_table_) return;
  ++current_table_->dropped;
  if (current_table_->dropped_examples.size() < kDroppedListed) current_table_->dropped_examples.push_back({code, reason});
}

void ImportRun::KeepStockZeroed(const std::string& code, const std::string& reason) {
  if (!current_table_) return;
  ++current_table_->stock_zeroed;
  if (current_table_->stock_zeroed_examples.size() < kDroppedListed) {
    current_table_->stock_zeroed_examples.push_back({code, reason});
  }
}

void ImportRun::OnTextCut(const target::Field& field, std::string_view table, std::string_view before,
                          std::string_view after) {
  if (!current_table_) return;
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
  Tally(current_table_->cuts, column, before, after);
}

void ImportRun::ValueLeftOut(std::string_view table, std::string_view column, std::string_view value,
                             std::string_view stored) {
  if (!current_table_) return;
  Tally(current_table_->left_out, std::string(table) + "." + std::string(column), value, stored);
}

void ImportRun::Tally(std::vector<TextCut>& tally, std::string column, std::string_view before,
                      std::string_view after) {
  for (TextCut& seen : tally) {
    if (seen.column == column) {
      ++seen.count;
      return;
    }
  }
  TextCut first{std::move(column), 1, {}, 0, std::string(before), std::string(after)};
  if (current_stage_ && current_stage_->walks != nullptr) {
    const legacy::LegacyTable& walked = components_.*current_stage_->walks;
    first.file = walked.FileLabel();
    first.record = walked.RecNo();
  }
  tally.push_back(std::move(first));
}

void ImportRun::RunStage(const stages::Stage& stage, stages::StageProgress& progress,
                         const target::RowWriter& writer) {
  TableReport started;
  started.table = std::string(stage.table);
  report_.tables.push_back(std::move(started));
  current_table_ = &report_.tables.back();
  current_stage_ = &stage;
  if (stage.walks != nullptr) current_table_->legacy_file = (components_.*stage.walks).FileLabel();
  const int64_t rows_before = writer.Rows(stage.table);
  const auto start = std::chrono::steady_clock::now();
  struct Figures {
    ImportRun& run;
    TableReport& table;
    const target::RowWriter& writer;
    std::string_view name;
    int64_t before;
    std::chrono::steady_clock::time_point start;
    ~Figures() {
      table.rows = writer.Rows(name) - before;
      table.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      table.skipped = std::max<int64_t>(0, table.records - table.rows - table.dropped);
      run.current_table_ = nullptr;
      run.current_stage_ = nullptr;
    }
  } figures{*this, *current_table_, writer, stage.table, rows_before, start};
  stage.body(components_, progress);
  current_table_->rows = writer.Rows(stage.table) - rows_before;
  CheckStageWroteRows(stage, *current_table_);
}

void ImportRun::FinishReport(const std::string& failure) {
  report_.failure = failure;
  report_.files.clear();
  for (const legacy::LegacyTable* table : components_.LegacyTables) {
    if (!table->Active()) continue;
    const legacy::CodePageChoice& page = table->CodePage();
    report_.files.push_back({table->FileLabel(), page.code_page, std::string(legacy::SourceName(page.source)),
                             page.evidence, table->AccentedSamples()});
  }
}

void ImportRun::CheckStageWroteRows(const stages::Stage& stage, const TableReport& figures) {
  if (stage.walks == nullptr || figures.rows > 0 || figures.dropped == 0) return;
  const legacy::LegacyTable& table = components_.*stage.walks;
  const char* written = phase_ == Phase::kChecking ? "seria gravada" : "foi gravada";
  std::string text = "Nenhuma linha " + std::string(written) + " em " + std::string(stage.table) + ": todos os " +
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

void ImportRun::StartWholeGauge(const char* caption) {
  view_.SetCaption(caption);
  int64_t total = 0;
  for (const stages::Stage& stage : stages_) {
    if (stage.walks != nullptr) total += (components_.*stage.walks).RecordCount();
  }
  view_.GaugeSetProgress(0);
  view_.GaugeSetMaxValue(static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
  view_.ProcessEvents();
}

void ImportRun::Rehearse() {
  report_.figures_from = "verificacao";
  StartWholeGauge(kRehearsalCaption);
  target::Connection& connection = components_.IB_Torvale;
  target::RehearsalWriter writer(connection);
  // The datasets must never outlive their writer's statements.
  struct BackToServer {
    stages::ImportComponents& c;
    ~BackToServer() { c.WriteThrough(c.ServerRows); }
  } back{components_};
  for (const stages::Stage& stage : stages_) {
    const target::Dataset* dataset = DatasetOf(stage);
    if (dataset == nullptr) continue;
    const auto& written = dataset->Definition().columns;
    for (const std::string& column : target::UniqueColumns(connection, stage.table)) {
      if (std::find(written.begin(), written.end(), column) == written.end()) continue;
      const bool key = column == kKeyColumn;
      // The clients' keys are numbered by the run; a walk never repeats them.
      if (key && stage.key_field.empty()) continue;
      // Products keep their guard: a repeated value drops that record.
      writer.CheckUnique(stage.table, column, key ? stage.key_field : std::string_view(),
                         stage.table == target::kDestProdutos.table);
    }
  }
  components_.WriteThrough(writer);

  RehearsalProgress progress(*this);
  for (const stages::Stage& stage : stages_) {
    if (stage.walks != nullptr) {
      legacy::LegacyTable& table = components_.*stage.walks;
      writer.SetSource([&table] { return table.RecNo(); }, table.FileLabel());
    }
    RunStage(stage, progress, writer);
  }
  components_.QCadDesconto.Prepare();
  target::PrepareMaintenanceStatements(components_.QExec);
}

const target::Dataset* ImportRun::DatasetOf(const stages::Stage& stage) {
  for (const target::Dataset* d : components_.Datasets) {
    if (d->TableName() == stage.table) return d;
  }
  return nullptr;
}

void ImportRun::DressRehearsal() {
  PhaseTimer timer(report_, "ensaio");
  StartWholeGauge(kDressRehearsalCaption);
  target::Transaction& tr = components_.IB_Torvale.DefaultTransaction();
  // Nothing of the rehearsal may be committed: the per-row commits are held
  // back until it has been rolled back.
  struct HoldCommits {
    target::Transaction& tr;
    explicit HoldCommits(target::Transaction& t) : tr(t) { tr.SetAutoCommit(false); }
    ~HoldCommits() { tr.SetAutoCommit(true); }
  } hold(tr);
  report_.tables.clear();  // the server's verdict replaces the check's
  report_.figures_from = "ensaio";
  target::RunPurgeStatements(components_.QExec);
  components_.WriteThrough(components_.ServerRows);
  RehearsalProgress progress(*this);
  for (const stages::Stage& stage : stages_) RunStage(stage, progress, components_.ServerRows);
  tr.RollbackRetaining();
}

void ImportRun::Button1Click() {
  outcome_ = RunOutcome::kFailed;
  phase_ = Phase::kChecking;
  report_ = RunReport{};
  report_.dry_run = dry_run_;
  report_.single_transaction = settings_.single_transaction;
  emptied_tables_.clear();
  view_.SetButtonEnabled(false);
  if (!ConfigureAndConnect()) return;

  target::Connection& connection = components_.IB_Torvale;
  target::Transaction& tr = connection.DefaultTransaction();
  {
    PhaseTimer timer(report_, "verificacao");
    target::CheckWritable(connection);
    PointAndCheckLegacyTables();
    target::CheckTargetTables(connection);
    target::CheckGeneratorsExist(connection);
    // From here until the generators are set no other transaction writes
    // the tables the run replaces.
    target::ReserveTables(connection, target::PurgedTables());
    target::CheckReferencesFromOtherTables(connection, target::PurgedTables());
    CheckEmptyLegacyTables();
    Rehearse();
  }

  if (dry_run_) {
    tr.Rollback();
    outcome_ = RunOutcome::kVerified;
    report_.finished = true;
    return;
  }
  // The all-or-nothing import is its own rehearsal: any failure undoes it.
  if (tr.AutoCommit()) DressRehearsal();

  phase_ = Phase::kPurging;
  {
    PhaseTimer timer(report_, "limpeza");
    view_.SetCaption(kPurgeCaption);
    view_.ProcessEvents();
    // A stop asked for while the tables were being emptied is honoured
    // before the purge is committed.
    target::PurgeTargetTables(components_.QExec, tr, [this] { Pump(); });
  }
  phase_ = Phase::kImporting;
  report_.tables.clear();  // from here on, what is done rather than what would be
  report_.figures_from = "importacao";
  // Per row, each row is committed as it is written.
  report_.rows_committed = tr.AutoCommit();
  for (const stages::Stage& stage : stages_) {
    view_.SetCaption(std::string(stage.caption));
    RunStage(stage, *this, components_.ServerRows);
  }
  target::ResyncGenerators(components_.QExec);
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
  FinishReport({});  // the success text names a detected code page
  view_.ShowMessage(SuccessMessage());
  view_.CloseWindow();
}

std::string ImportRun::AfterFailure(std::string failure, bool connection_lost) {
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
        target::ResyncGenerators(components_.QExec);
        failure += "\nOs geradores foram acertados para o maior código de cada tabela.";
      } catch (const std::exception& e) {
        failure += "\nOs geradores não puderam ser acertados: " + std::string(e.what()) +
                   "\nRode a importação de novo antes de usar o sistema da loja.";
      }
      failure += end_transaction(true);
    }
  }
  // The records dropped so far: the rehearsal's before the purge, the
  // import's after it (while purging nothing was imported or dropped yet).
  if (phase_ != Phase::kPurging && !DroppedText("\n").empty()) failure += "\n" + DroppedText("\n");
  return failure;
}

void ImportRun::Pump() {
  view_.ProcessEvents();
  if (view_.StopRequested()) throw Interrupted(kInterruptedText);
}

RunOutcome ImportRun::Execute() {
  std::string failure;
  bool lost = false;
  bool interrupted = false;
  try {
    Button1Click();
    FinishReport({});
    return outcome_;
  } catch (const Interrupted&) {
    // A cancelled server call says so in the client's words; the operator
    // asked for the stop.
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
  outcome_ = interrupted ? RunOutcome::kInterrupted : RunOutcome::kFailed;
  const std::string shown = WithFullStop(AfterFailure(WithFullStop(failure), lost));
  FinishReport(shown);
  view_.ShowError(shown);
  // A refusal that changed nothing protects nothing by keeping the button
  // disabled: the operator may correct the cause and press again.
  if (changed_nothing_) {
    view_.SetButtonEnabled(true);
    view_.ShowReadyAgain();
  }
  return outcome_;
}

void ImportRun::ProductDropped(const std::string& code, const std::string& multi_line_reason) {
  const std::string reason = OneLine(multi_line_reason);
  Drop(code, reason);
  view_.ProductDropped(code, reason);
}

void ImportRun::StockZeroed(const std::string& code, const std::string& multi_line_reason) {
  const std::string reason = OneLine(multi_line_reason);
  KeepStockZeroed(code, reason);
  view_.StockZeroed(code, reason);
}

int ImportRun::DroppedCount() const {
  int64_t count = 0;
  for (const TableReport& t : report_.tables) count += t.dropped;
  return static_cast<int>(count);
}

std::string ImportRun::DroppedText(const std::string& line_break) const {
  int64_t dropped = 0, zeroed = 0;
  for (const TableReport& t : report_.tables) {
    dropped += t.dropped;
    zeroed += t.stock_zeroed;
  }
  // Up to ten examples across the tables, then how many more.
  auto list = [&](int64_t count, std::vector<DroppedProduct> TableReport::* examples) {
    std::string text;
    int64_t listed = 0;
    for (const TableReport& t : report_.tables) {
      for (const DroppedProduct& d : t.*examples) {
        if (listed == static_cast<int64_t>(kDroppedListed)) break;
        text += line_break + d.code + ": " + d.reason;
        ++listed;
      }
    }
    if (count > listed) text += line_break + "(e mais " + std::to_string(count - listed) + ")";
    return text;
  };
  std::string text;
  if (dropped > 0) {
    text = (dropped == 1 ? "1 produto não foi importado:"
                         : std::to_string(dropped) + " produtos não foram importados:") +
           list(dropped, &TableReport::dropped_examples);
  }
  if (zeroed > 0) {
    text += (text.empty() ? "" : line_break) +
            (zeroed == 1 ? std::string("1 produto teve o estoque gravado como 0:")
                         : std::to_string(zeroed) + " produtos tiveram o estoque gravado como 0:") +
            list(zeroed, &TableReport::stock_zeroed_examples);
  }
  return text;
}

std::string ImportRun::SuccessMessage() const {
  std::string text = kSuccessText;
  const std::string listed = DroppedText("\r\n");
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

}  // namespace sorvan
