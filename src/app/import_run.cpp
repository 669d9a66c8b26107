#include "app/import_run.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "app/after_failure.h"
#include "app/connect_failure.h"
#include "app/import_run_impl.h"
#include "app/schema_words.h"
#include "app/store_words.h"
#include "core/failure.h"
#include "core/paths.h"
#include "core/record_place.h"
#include "core/text_encoding.h"
#include "legacy/code_page_choice.h"
#include "legacy/field_reader.h"
#include "legacy/folder_code_page.h"
#include "stages/import_components.h"
#include "stages/stage_table.h"
#include "target/commit_triggers.h"
#include "target/fb_client.h"
#include "target/findings.h"
#include "target/maintenance.h"
#include "target/outside_references.h"
#include "target/outside_triggers.h"
#include "target/privileges.h"
#include "target/record_figures.h"
#include "target/table_reservation.h"
#include "target/target_checks.h"

namespace sorvan {

namespace {
// Dropped products an ending text names; the report lists every one.
constexpr int kListedInTheText = 3;
}  // namespace

std::string WithFullStop(const std::string& text) {
  if (!text.empty() && static_cast<unsigned char>(text.back()) <= '.') return text;
  return text + ".";
}

ImportRun::Impl::Impl(RunObserver& observer) : observer_(observer) {
  for (target::Dataset* d : stages::DatasetsOf(components_)) {
    d->SetTextCutHook(
        [this, table = d->TableName()](const target::Field& f, std::string_view before, std::string_view after,
                                       target::TextChange change) { OnTextCut(f, table, before, after, change); });
  }
}

bool ImportRun::Impl::ConfigureAndConnect() {
  const Settings& settings = inputs_.settings;
  target::Connection& c = components_.IB_Torvale;
  bool connecting = false;
  try {
    c.Disconnect();
    c.SetUsername(settings.user);
    c.SetPassword(settings.password);
    c.SetServer(settings.server);
    c.SetPath(settings.database);
    if (settings.password.empty() && !settings.password_problem.empty()) {
      throw ConnectFailure(settings.password_problem);
    }
    keeper_.Store({settings.server, settings.database, settings.origins.server, settings.origins.database});
    connecting = true;
    c.Connect();
    keeper_.ClientLibrary(ClientLibraryText(target::ClientLibrary()));
    return true;
  } catch (const ConnectFailure& e) {
    const std::string tried = connecting ? ConnectAttemptLines(e, settings) : "";
    return ConnectFailed(e.what() + tried);
  } catch (const std::exception& e) {
    return ConnectFailed(e.what());
  }
}

bool ImportRun::Impl::ConnectFailed(const std::string& text) {
  outcome_ = RunOutcome::kConnectFailed;
  observer_.RunEnded({outcome_, std::string(kConnectFailureText) + "\n" + text, true, &keeper_.Report()});
  return false;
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
  // The rows each replaced table holds were counted once the tables were
  // reserved (CountRowsBefore): nothing has changed them since.
  const auto held_rows = [this](std::string_view table) {
    for (const TableRowsBefore& t : keeper_.Report().rows_before) {
      if (t.table == table) return t.rows;
    }
    return int64_t{0};
  };
  rows_before_.clear();
  bool every_table_empty = true;
  std::string files;
  for (const stages::Stage& stage : stages::StageTable()) {
    if (stage.walks == nullptr) continue;
    const legacy::LegacyTable& table = components_.*stage.walks;
    files += (files.empty() ? "" : ", ") + FileNameOf(table.FileLabel());
    if (table.RecordCount() != 0) {
      every_table_empty = false;
      continue;
    }
    // Told at the end: what the purge emptied that no row replaces.
    rows_before_[std::string(stage.Table())] = held_rows(stage.Table());
  }
  if (!every_table_empty || inputs_.settings.accept_empty_tables) return;
  std::string held;
  for (std::string_view table : stages::PurgeOrder()) {
    if (held_rows(table) > 0) held += (held.empty() ? "" : ", ") + std::string(table);
  }
  if (held.empty()) return;
  throw Failure("Nenhum dos arquivos do sistema antigo em " + inputs_.legacy_folder + " (" + files +
                ") tem registros, mas o banco de dados tem linhas em " + held +
                ": a importação deixaria essas tabelas vazias.\n"
                "Confira se a pasta do sistema antigo é a certa (uma pasta modelo vazia? uma cópia feita antes "
                "dos cadastros?). Se o banco deve mesmo ficar vazio, importe com a opção "
                "--aceitar-tabelas-vazias, ou com aceitar_tabelas_vazias=sim na seção [importacao] do arquivo "
                "de configuração");
}

void ImportRun::Impl::Tell(const std::string& text) {
  keeper_.Notice(text);
  observer_.Notice(text);
}

void ImportRun::Impl::CheckTriggersActingOutside() {
  // The purge's UPDATE of the columns it clears first fires UPDATE triggers.
  const target::OutsideTriggers found =
      target::FindTriggersActingOutside(components_.IB_Torvale, stages::PurgeOrder(), purge_plan_.ClearedTables());
  const bool rehearsed = !inputs_.settings.single_transaction;
  outside_writers_ = !found.writers.empty();
  if (!found.writers.empty() && rehearsed && !inputs_.settings.accept_rehearsal_triggers) {
    throw Failure(OutsideWritersRefusal(found.writers));
  }
  const std::string text = OutsideTriggersNotice(found, rehearsed);
  if (!text.empty()) Tell(text);
}

void ImportRun::Impl::CheckCommitTriggers() {
  if (inputs_.settings.single_transaction) return;
  const std::vector<target::CommitTrigger> found = target::FindCommitTriggers(components_.IB_Torvale);
  if (!found.empty()) throw Failure(CommitTriggersRefusal(found));
}

void ImportRun::Impl::CheckWritesToOtherTables(const target::RecordFigures& before, bool rehearsal) {
  const std::vector<target::OtherTableWrites> writes =
      target::WritesToOtherTables(before, target::ReadRecordFigures(components_.IB_Torvale), stages::PurgeOrder());
  bool in_run = false, outside = false;
  for (const target::OtherTableWrites& w : writes) {
    in_run = in_run || w.in_run.Any();
    outside = outside || w.outside.Any();
  }
  const WatchedWalk walk = rehearsal ? WatchedWalk::kDressRehearsal : WatchedWalk::kAllOrNothing;
  // Outside writes of triggers the checks named were accepted there (by the
  // mode or the settings); any other write is a surprise.
  if (in_run || (outside && !outside_writers_)) {
    outside_writes_stay_ = outside;
    throw Failure(WritesToOtherTablesRefusal(writes, walk));
  }
  if (outside) Tell(OutsideWritesNotice(writes, walk));
}

void ImportRun::Impl::Checkpoint() {
  observer_.Busy();
  StopIfAsked();
}

void ImportRun::Impl::CountRowsBefore() {
  std::vector<TableRowsBefore> rows;
  for (std::string_view table : stages::PurgeOrder()) {
    rows.push_back({std::string(table), target::RowCount(components_.IB_Torvale, table)});
  }
  keeper_.RowsBefore(std::move(rows));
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

void ImportRun::Impl::ProductDropped(const std::string& legacy_code, const std::string& multi_line_reason,
                                     uint32_t record) {
  Dropped(legacy_code, multi_line_reason, record, true);
}

void ImportRun::Impl::Dropped(const std::string& legacy_code, const std::string& multi_line_reason, uint32_t record,
                              bool tell) {
  dropped_records_.insert(record);
  const std::string code = ShownValue(legacy_code);
  std::string reason = ShownValue(OneLine(multi_line_reason));
  std::string server;
  const auto repeat = product_repeats_.find(record);
  if (repeat != product_repeats_.end() && !dropped_records_.contains(repeat->second.first)) {
    server = std::exchange(reason, ShownValue(OneLine(target::Worded(repeat->second) + RecordNote({}, record))));
  }
  keeper_.Dropped(code, reason, record, server);
  if (tell) observer_.RecordDropped(code, reason);
}

void ImportRun::Impl::StockZeroed(const std::string& legacy_code, const std::string& multi_line_reason) {
  const std::string code = ShownValue(legacy_code);
  const std::string reason = ShownValue(OneLine(multi_line_reason));
  keeper_.StockZeroed(code, reason);
  observer_.StockZeroed(code, reason);
}

void ImportRun::Impl::ValueLeftOut(std::string_view table, std::string_view column, std::string_view value,
                                   std::string_view stored) {
  keeper_.ValueLeftOut(std::string(table) + "." + std::string(column), value, stored);
}

void ImportRun::Impl::OnTextCut(const target::Field& field, std::string_view table, std::string_view before,
                                std::string_view after, target::TextChange change) {
  if (keeper_.Current() == nullptr) return;
  const std::string column = std::string(table) + "." + field.Name();
  if (change == target::TextChange::kCut) keeper_.TextCut(column, before, after);
  else keeper_.TextReplaced(column, before, after);
}

ReportKeeper::Where ImportRun::Impl::WhereIn(const stages::Stage& stage) {
  if (stage.walks == nullptr) return {};
  legacy::LegacyTable& walked = components_.*stage.walks;
  return {walked.FileLabel(), [&walked] { return walked.RecNo(); }};
}

void ImportRun::Impl::RunStage(const stages::Stage& stage, stages::StageProgress& progress, target::RowWriter& writer) {
  const int64_t rows_before = writer.Rows(stage.Table());
  const int64_t executions_before = writer.Executions(stage.Table());
  const auto held = rows_before_.find(stage.Table());
  stage_table_ = std::string(stage.Table());
  dropped_records_.clear();
  keeper_.StartTable(stage.Table(), WhereIn(stage), held != rows_before_.end() ? held->second : -1);
  struct EndTable {
    Impl& run;
    const target::RowWriter& writer;
    std::string_view table;
    int64_t rows, executions;
    ~EndTable() { run.keeper_.EndTable(writer.Rows(table) - rows, writer.Executions(table) - executions); }
  };
  {
    EndTable end{*this, writer, stage.Table(), rows_before, executions_before};
    // Rows held back for blocks are sent before the table's figures close.
    target::RowSource source = stages::RowSourceOf(stage, components_, progress);
    // The repeated codes the check walk found go alone to the server.
    if (stage.refused == stages::RefusedRecord::kIsDropped && !product_repeats_.empty()) {
      source.refusal_expected = [this](uint32_t record) { return product_repeats_.contains(record); };
    }
    writer.SetRowSource(std::move(source));
    try {
      stage.body(components_, progress);
      writer.Flush();
    } catch (...) {
      writer.Discard();
      throw;
    }
  }
  stage_table_.clear();
  CheckStageWroteRows(stage, *keeper_.Last());
}

void ImportRun::Impl::StartStep(const std::string& caption) {
  step_ = caption;
  stage_table_.clear();
  observer_.StepStarted(caption);
}

void ImportRun::Impl::FinishReport(const std::string& failure) {
  std::vector<LegacyFileReport> files;
  for (const legacy::LegacyTable* table : legacy_tables_) {
    if (!table->Active()) continue;
    const legacy::CodePageChoice& page = table->CodePage();
    files.push_back({table->FileLabel(), page.code_page, page.source, page.evidence, table->AccentedSamples()});
  }
  keeper_.Failed(failure, std::move(files));
}

void ImportRun::Impl::CheckStageWroteRows(const stages::Stage& stage, const TableReport& figures) {
  if (stage.walks == nullptr || figures.rows > 0 || figures.dropped == 0) return;
  const legacy::LegacyTable& table = components_.*stage.walks;
  const char* written = BeforeThePurge(phase_) ? "seria gravada" : "foi gravada";
  std::string text = "Nenhuma linha " + std::string(written) + " em " + std::string(stage.Table()) + ": todos os " +
                     std::to_string(figures.dropped) + " registros de " + table.FileLabel() +
                     " foram recusados. O primeiro motivo: " + figures.dropped_products.front().reason;
  // Rows already replaced one by one: the other tables are imported all the
  // same, and the run fails at its end.
  if (phase_ == Phase::kImporting && !AllOrNothing()) {
    emptied_tables_.push_back(std::move(text));
    return;
  }
  throw Failure(text);
}

ImportRun::Impl::Modes::Modes(target::Transaction& transaction, const RunInputs& inputs) {
  if (inputs.dry_run) read_only.emplace(transaction);
  if (inputs.settings.single_transaction) commits_held.emplace(transaction);
}

void ImportRun::Impl::CheckPurgeAndImport(Modes& modes) {
  target::Connection& connection = components_.IB_Torvale;
  target::Transaction& tr = connection.DefaultTransaction();
  {
    ReportKeeper::PhaseTimer timer(keeper_, RunPhase::kChecking);
    // Each check waits on the server or reads the legacy files without a
    // record to count: between them the front end shows it is alive, and a
    // stop asked for meanwhile ends the run before the next one.
    StartStep(kStoreCheckCaption);
    Checkpoint();
    if (auto problem = target::ReadOnlyProblem(connection)) throw Failure(SchemaProblemText(*problem));
    Checkpoint();
    // The copy put back is checked with the store's tables (CheckTheCopy).
    if (!Restoring()) PointAndCheckLegacyTables();
    Checkpoint();
    if (auto problem = target::TargetTablesProblem(connection, stages::WrittenTables())) {
      throw Failure(SchemaProblemText(*problem));
    }
    if (auto problem = target::GeneratorsProblem(connection, stages::GeneratorOrder())) {
      throw Failure(SchemaProblemText(*problem));
    }
    Checkpoint();
    // From here until the generators are set no other transaction writes
    // the tables the run replaces.
    modes.reserved = HoldTheStore();
    Checkpoint();
    // The order the purge follows under the store's keys among the replaced
    // tables, or the keys that leave it none: decided once, for the dress
    // rehearsal, the purge and the dry run alike.
    purge_plan_ = target::PlanPurge(connection, stages::PurgeOrder());
    if (!purge_plan_.Possible()) throw Failure(PurgeImpossibleText(purge_plan_.blocking));
    Checkpoint();
    // Everything the run will do, the user may do: nothing fails for want
    // of a privilege once the tables are emptied.
    const target::PrivilegesMissing privileges = target::MissingPrivileges(
        connection, stages::PurgeOrder(), stages::GeneratorOrder(), referring_, purge_plan_.ClearedTables());
    if (!privileges.missing.empty()) throw Failure(PrivilegesRefusal(privileges));
    // What the import replaces, counted while no one else may write it.
    CountRowsBefore();
    Checkpoint();
    const auto references = target::ReferencesFromOtherTables(connection, stages::PurgeOrder());
    if (!references.empty()) throw Failure(ReferencesFromOtherTablesRefusal(references));
    Checkpoint();
    if (!Restoring()) CheckEmptyLegacyTables();
    CheckTriggersActingOutside();
    Checkpoint();
    CheckCommitTriggers();
    Checkpoint();
    if (Restoring()) CheckTheCopy();
    else CheckWalk();
  }

  if (inputs_.dry_run) {
    // Where the copy would go and how big it would be.
    KeepCopy();
    tr.Rollback();
    outcome_ = RunOutcome::kVerified;
    keeper_.Finished();
    return;
  }
  // The all-or-nothing import is its own rehearsal: any failure undoes it.
  if (!AllOrNothing()) DressRehearsal();
  // A program that connected while the run checked could write a sale over
  // the rows about to be replaced once the run lets go of the tables.
  CheckOtherConnections(true);
  // What was checked is what will be imported: a legacy file written since
  // (the old system still running) stops the run before anything is emptied.
  if (!Restoring()) {
    for (const legacy::LegacyTable* table : legacy_tables_) table->CheckUnchanged();
  }
  // Every row the purge removes, kept first.
  KeepCopy();
  // What the all-or-nothing import writes is watched up to its commit.
  std::optional<target::RecordFigures> before;
  if (AllOrNothing()) before = target::ReadRecordFigures(connection);
  // Per row, each row by itself; in one transaction, blocks, unless
  // triggers that write outside it would fire again for each block resent.
  target::ServerWriter::Grouping rows(components_.ServerRows, !AllOrNothing() || outside_writers_
                                                                  ? target::RowGrouping::kOneByOne
                                                                  : target::RowGrouping::kBlocks);

  phase_ = Phase::kPurging;
  {
    ReportKeeper::PhaseTimer timer(keeper_, RunPhase::kPurging);
    StartStep(kPurgeCaption);
    observer_.Busy();
    // A stop asked for while the tables were being emptied is honoured
    // before the purge is committed.
    target::PurgeTargetTables(components_.QExec, tr, purge_plan_, Commits(), [this] { StopIfAsked(); });
  }
  phase_ = Phase::kImporting;
  keeper_.NewFigures(FiguresFrom::kImport);  // from here on, what is done rather than what would be
  // Per row, each row is committed as it is written.
  keeper_.RowsCommitted(!AllOrNothing());
  if (Restoring()) {
    // The generators go back to the copy's values, not to the highest keys.
    RestoreTheCopy();
  } else {
    for (const stages::Stage& stage : stages::StageTable()) {
      StartStep(std::string(stage.caption));
      RunStage(stage, *this, components_.ServerRows);
    }
    // A record added to a legacy file during the import was never read: not
    // a success.
    for (const legacy::LegacyTable* table : legacy_tables_) table->CheckUnchanged();
    target::ResyncGenerators(components_.QExec, stages::GeneratorOrder());
  }
  if (before) CheckWritesToOtherTables(*before, false);
  // Ends the transaction, and with it the hold on the tables (per row,
  // everything is already committed).
  tr.Commit();
  keeper_.RowsCommitted(true);
  // What the store holds now, as the server counts it; the import is done
  // whether or not it can be counted.
  try {
    keeper_.RowsAfter([&connection](std::string_view table) { return target::RowCount(connection, table); });
    tr.Rollback();  // only read
  } catch (const std::exception&) {
    keeper_.RowsAfter([](std::string_view) { return int64_t{-1}; });
  }
  if (!emptied_tables_.empty()) {
    phase_ = Phase::kFinished;
    std::string text;
    for (const std::string& t : emptied_tables_) text += (text.empty() ? "" : "\n") + t;
    throw Failure(text);
  }
  outcome_ = RunOutcome::kSuccess;
  keeper_.Finished();
}

std::string ImportRun::Impl::AfterFailure(std::string failure, bool connection_lost, bool commit_refused) {
  target::Connection& connection = components_.IB_Torvale;
  target::Transaction& tr = connection.DefaultTransaction();
  // What the server would not commit is not the store's: undone first, so
  // neither the generators' commit nor the last one takes it along.
  if (commit_refused && !connection_lost && tr.Active()) {
    try {
      tr.RollbackRetaining();
    } catch (const std::exception&) {
      // The rollback below, or the server when the connection goes.
    }
  }
  FailureCircumstances c;
  c.phase = phase_;
  c.all_or_nothing = AllOrNothing();
  c.connection_lost = connection_lost;
  c.outside_writes_stay = outside_writes_stay_;
  // Ends the run's transaction, and with it the hold on the tables, so the
  // store's program may write again while the failure is on the screen:
  // undone before anything is imported or in the all-or-nothing mode,
  // committed (after the generators are set) once rows are in.
  const bool keeps_rows = !c.all_or_nothing && (phase_ == Phase::kImporting || phase_ == Phase::kFinished);
  if (keeps_rows && phase_ == Phase::kImporting && !connection_lost) {
    try {
      target::ResyncGenerators(components_.QExec, stages::GeneratorOrder());
      c.generators = GeneratorsAfterFailure::kSet;
    } catch (const std::exception& e) {
      c.generators = GeneratorsAfterFailure::kFailed;
      c.generators_problem = e.what();
    }
  }
  if (!connection_lost && tr.Active() && phase_ != Phase::kFinished) {
    try {
      if (keeps_rows) tr.Commit();
      else tr.Rollback();
    } catch (const std::exception& e) {
      c.transaction_problem = e.what();
    }
  }
  const TargetAfterFailure after = WhatTheTargetHolds(c);
  changed_nothing_ = after.changed_nothing;
  failure += after.text;
  // Once the tables were emptied, the copy is the way back.
  if (!after.changed_nothing) {
    if (const std::string copy = CopyText(keeper_.Report(), "\n"); !copy.empty()) failure += "\n" + copy;
  }
  // After a refused commit, what the store holds is counted, not taken from
  // what was posted.
  if (commit_refused && keeps_rows && !connection_lost) {
    try {
      std::vector<std::pair<std::string, int64_t>> held;
      for (std::string_view table : stages::PurgeOrder()) {
        held.emplace_back(std::string(table), target::RowCount(connection, table));
      }
      // Only read: nothing to commit.
      tr.Rollback();
      keeper_.RowsHeld(held);
      failure += "\nO banco de dados tem agora: " + TablesHoldText(held) + ".";
    } catch (const std::exception& e) {
      failure += "\nNão foi possível contar as linhas que ficaram no banco: " + std::string(e.what());
    }
  }
  if (const std::string store = StoreText(keeper_.Report().store); !store.empty()) {
    failure += "\nBanco de dados: " + store + ".";
  }
  // The records dropped so far: the check walk's or the dress rehearsal's before the
  // purge, the import's after it (while purging nothing was imported or
  // dropped yet). An all-or-nothing import undone whole imported nothing to
  // leave a product out of; the report keeps them.
  const bool undone_whole = AllOrNothing() && phase_ == Phase::kImporting;
  const std::string dropped = DroppedText(keeper_.Report(), "\n", kListedInTheText);
  if (phase_ != Phase::kPurging && !undone_whole && !dropped.empty()) failure += "\n" + dropped;
  return failure;
}

std::string ImportRun::Impl::SuccessText() const {
  const RunReport& report = keeper_.Report();
  std::string text = Restoring() ? kRestoredText : kSuccessText;
  if (Restoring()) text += "\nCópia posta de volta: " + report.restored_from + " (feita em " + restored_.made_at + ").";
  text += "\nBanco de dados: " + StoreText(report.store) + ".";
  if (const std::string copy = CopyText(report, "\n"); !copy.empty()) text += "\n" + copy;
  if (const std::string rows = RowsBeforeAfterText(report, "\n"); !rows.empty()) text += "\n" + rows;
  const std::string listed = DroppedText(report, "\n", kListedInTheText);
  if (!listed.empty()) text += "\n" + listed;
  const std::string emptied = EmptySourcesText(keeper_.Report(), "\n");
  if (!emptied.empty()) text += "\n" + emptied;
  for (const std::string& notice : keeper_.Report().notices) text += "\n" + notice;
  // A page the program chose by itself is worth a look at the accents.
  for (const LegacyFileReport& file : keeper_.Report().files) {
    if (file.source != legacy::CodePageSource::kDetected) continue;
    text += "\nPágina de código detectada nos arquivos sem marca: " + file.code_page +
            ". Confira os acentos dos nomes importados.";
    break;
  }
  return text;
}

RunOutcome ImportRun::Impl::Execute(const RunInputs& inputs) {
  inputs_ = inputs;
  // A copy goes back whole or not at all.
  if (Restoring()) inputs_.settings.single_transaction = true;
  outcome_ = RunOutcome::kFailed;
  phase_ = Phase::kChecking;
  keeper_.Begin(inputs_.dry_run, inputs_.settings.single_transaction);
  if (Restoring()) keeper_.Restoring(inputs_.restore_copy);
  restored_ = {};
  restorer_.reset();
  emptied_tables_.clear();
  rows_before_.clear();
  referring_.clear();
  accepted_connections_.clear();
  dead_runs_told_ = false;
  purge_plan_ = {};
  changed_nothing_ = false;
  outside_writers_ = false;
  outside_writes_stay_ = false;
  stop_seen_ = false;
  step_.clear();
  stage_table_.clear();
  if (!ConfigureAndConnect()) return outcome_;
  keeper_.MeasureServerWith([this] { return target::ReadServerWork(components_.IB_Torvale); });
  Modes modes(components_.IB_Torvale.DefaultTransaction(), inputs_);

  std::string failure;
  bool lost = false;
  bool interrupted = false;
  bool commit_refused = false;
  bool ended = false;
  try {
    CheckPurgeAndImport(modes);
    FinishReport({});
    ended = true;
  } catch (const Interrupted&) {
    // A cancelled server call says so in the client's words; the operator
    // asked for the stop.
    stop_seen_ = true;
    failure = kInterruptedText;
    interrupted = true;
  } catch (const CommitRefused& e) {
    failure = CommitRefusedText(e.what());
    commit_refused = true;
  } catch (const ConnectionLost& e) {
    // Nothing more can be said to the server; it undoes what was pending.
    failure = ConnectionLostText(step_, stage_table_, e.what());
    lost = true;
    components_.IB_Torvale.Abandon();
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "Erro desconhecido";
  }
  if (ended) {
    const std::string text = outcome_ == RunOutcome::kSuccess ? SuccessText() : std::string();
    observer_.RunEnded({outcome_, text, outcome_ == RunOutcome::kVerified, &keeper_.Report()});
    return outcome_;
  }
  outcome_ = interrupted ? RunOutcome::kInterrupted : RunOutcome::kFailed;
  const std::string shown = WithFullStop(AfterFailure(WithFullStop(failure), lost, commit_refused));
  FinishReport(shown);
  observer_.RunEnded({outcome_, shown, changed_nothing_, &keeper_.Report()});
  return outcome_;
}

ImportRun::ImportRun(RunObserver& observer) : impl_(std::make_unique<Impl>(observer)) {}
ImportRun::~ImportRun() = default;

RunOutcome ImportRun::Execute(const RunInputs& inputs) { return impl_->Execute(inputs); }
void ImportRun::CancelServerCall() { impl_->CancelServerCall(); }
bool ImportRun::StopSeen() const { return impl_->StopSeen(); }
RunPhase ImportRun::Phase() const { return impl_->CurrentPhase(); }
const RunReport& ImportRun::Report() const { return impl_->Report(); }

int ImportRun::DroppedCount() const {
  int64_t count = 0;
  for (const TableReport& t : impl_->Report().tables) count += t.dropped;
  return static_cast<int>(count);
}

}  // namespace sorvan
