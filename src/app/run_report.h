// RunReport: what a run did (or, for a dry run, would do), table by table and
// legacy file by legacy file: records read, rows written, products dropped,
// agreements skipped on purpose, texts cut to their column's length, seconds
// per stage, and the code page each legacy file was read in, with examples
// of accented values. ImportRun fills it; the console prints it
// (ReportText) and writes it as JSON (ReportJson) for the technician's
// records. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/run_phase.h"
#include "legacy/code_page_choice.h"
#include "target/server_work.h"

namespace sorvan {

// A product not imported: its code, why, and its record in the legacy file
// (0 when not known).
struct DroppedProduct {
  std::string code;
  std::string reason;
  uint32_t record = 0;
  // The server's own text when the reason is the run's words for what it
  // refused; the report shows it, the box and the console line do not.
  std::string server = {};
};

// A product imported with its stock as 0, why, and its record.
struct ZeroedStock {
  std::string code;
  std::string reason;
  uint32_t record = 0;
};

struct TextCut {
  std::string column;  // TABELA.COLUNA
  int64_t count = 0;
  // The first one.
  std::string file;
  uint32_t record = 0;
  std::string before;
  std::string after;
};

// Legacy values of one column that a display form left out (stored as NULL)
// or reshaped (a phone of 11 digits, a postal code of 7): how many, and the
// first one.
struct LeftOutValue {
  std::string column;  // TABELA.COLUNA
  int64_t count = 0;
  std::string file;
  uint32_t record = 0;
  std::string value;   // as the legacy file has it
  std::string stored;  // as stored; empty: NULL
};

struct TableReport {
  std::string table;        // target table
  std::string legacy_file;  // empty for the section row
  int64_t records = 0;      // legacy records read
  int64_t rows = 0;         // rows written in the phase the figures come from (see RunReport)
  // Statements the server executed to write them: one per row, or fewer
  // when rows went in blocks (one transaction); 0 when only checked.
  int64_t executions = 0;
  int64_t dropped = 0;
  std::vector<DroppedProduct> dropped_products;  // every one, in reading order
  int64_t skipped = 0;                           // skipped on purpose (agreement 14)
  // Products imported with their stock as 0: the legacy quantity could not
  // be read or stored.
  int64_t stock_zeroed = 0;
  std::vector<ZeroedStock> zeroed_stocks;  // every one, in reading order
  std::vector<TextCut> cuts;
  // Texts stored with a character the database's ISO8859_1 cannot hold
  // replaced by its nearest form ("€" -> "EUR"): before -> after.
  std::vector<TextCut> replaced;
  std::vector<LeftOutValue> left_out;
  double seconds = 0;
  // The rows the target table held before the run, counted only when its
  // legacy table has no record (-1 otherwise).
  int64_t rows_before = -1;
  // What the server counted doing for the walk (none when not read).
  std::optional<target::ServerWork> server;
};

struct LegacyFileReport {
  std::string file;
  std::string code_page;
  legacy::CodePageSource source = legacy::CodePageSource::kDefault;
  std::string evidence;
  std::vector<std::string> samples;
};

// The steps of the run outside the stages.
// A phase of the run before the import (the checks, the dress rehearsal,
// the purge), with how long it took.
struct PhaseReport {
  RunPhase phase = RunPhase::kChecking;
  double seconds = 0;
  std::optional<target::ServerWork> server;  // as for TableReport
};

// The walk the table figures come from: the one that only checks (a dry
// run, or a run refused there), the dress rehearsal (undone), the import.
enum class FiguresFrom { kCheck, kDressRehearsal, kImport };

// The database the run worked on, and where each part of its name came
// from (the settings' words: "padrão", "arquivo ...", "linha de comando").
struct StoreReport {
  std::string server;  // empty: the file opened directly, no server
  std::string database;
  std::string server_origin;
  std::string database_origin;
};

// The rows a replaced table held when the checks counted them, before
// anything was deleted, and after: what the check walk would write (a dry
// run), or what the table holds once the import is committed; -1 when not
// known (a run that did not end).
struct TableRowsBefore {
  std::string table;
  int64_t rows = 0;
  int64_t after = -1;
};

// The copy of the replaced tables and generators a run keeps before it
// empties them, or, for a dry run, would keep.
struct CopyReport {
  std::string file;  // UTF-8 path; empty: no copy (the run ended before it)
  int64_t bytes = 0;
  int64_t rows = 0;
  bool written = false;  // on disk, synced (a dry run only measures it)
};

struct RunReport {
  bool dry_run = false;
  // A run that puts a copy back: the copy's file (empty for an import).
  std::string restored_from;
  bool single_transaction = false;
  bool finished = false;  // the run (or dry run) went through
  std::string failure;
  FiguresFrom figures_from = FiguresFrom::kCheck;
  // Whether the rows counted are in the database: an import's rows once
  // committed (per row as they go; all-or-nothing at its end), never a
  // check walk's or a dress rehearsal's, nor those of an import rolled back.
  bool rows_committed = false;
  // The Firebird client library used: "file (version)", and the files found
  // before it that could not be used; empty before a connection.
  std::string client_library;
  StoreReport store;
  // Counted once the tables were reserved, in the purge's order; empty when
  // the run ended before.
  std::vector<TableRowsBefore> rows_before;
  CopyReport copy;
  std::vector<PhaseReport> phases;
  std::vector<TableReport> tables;
  std::vector<LegacyFileReport> files;
  // What the run told the technician on the way (RunObserver::Notice).
  std::vector<std::string> notices;
};

// What a dry run cannot foresee, in the operator's words.
inline constexpr const char* kDryRunLimits =
    "A verificação não grava nada, nem para desfazer: não prevê as recusas que só o servidor vê ao gravar "
    "cada linha (restrições CHECK, gatilhos/triggers, chaves estrangeiras). A importação real grava cada "
    "linha no servidor num ensaio desfeito em seguida, antes de apagar qualquer dado, e para ali se o "
    "servidor recusar alguma.";

// How many dropped products and zeroed stocks the printed report lists:
// every one (the report's file), or the first ten with how many more (on a
// screen).
enum class ReportLists { kWhole, kFirstTen };
// `with_failure`: ends with the failure's text ("A importação falhou: ..."),
// left out by a caller that has shown it already.
std::string ReportText(const RunReport& report, ReportLists lists = ReportLists::kWhole, bool with_failure = true);
// "N produtos não foram importados:" and up to `listed` "code (registro N):
// reason" lines, each cut to a screen's width, joined by `line_break`, then
// how many more; then the same for the products whose stock was written as
// 0; empty without either.
std::string DroppedText(const RunReport& report, const std::string& line_break, int listed);
// "servidor S (origem), banco B (origem)", or the file opened without a
// server; empty when the report names no database.
std::string StoreText(const StoreReport& store);
// One line per replaced table: the rows it held before the run and, when
// the figures say so, the rows it holds (or would hold) after it, joined by
// `line_break`; empty when nothing was counted.
std::string RowsBeforeAfterText(const RunReport& report, const std::string& line_break);
// One line per target table whose legacy file has no record, joined by
// `line_break`: what the purge emptied (or would) that no row replaces
// ("CONVENIOS: 3 linhas apagadas, nenhuma importada — CONVE23I.DBF não tem
// registros"); empty without any.
std::string EmptySourcesText(const RunReport& report, const std::string& line_break);
// The command that puts `copy_file` back, as typed at a prompt in the
// programs' folder.
std::string UndoCommand(const std::string& copy_file);
// Where the copy is and the command that undoes the run ("Cópia dos dados
// substituídos: F (N linhas, X KB).", "Para desfazer ...: importacao-sorvan
// --desfazer \"F\""), or, for a dry run, where it would go and its size;
// joined by `line_break`; empty without a copy.
std::string CopyText(const RunReport& report, const std::string& line_break);
std::string ReportJson(const RunReport& report);

}  // namespace sorvan
