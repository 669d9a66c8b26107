// ImportRun: the whole migration, given its inputs and an observer. Execute
// connects, reserves the tables it replaces for its own transaction (no
// other writer until the generators are set), checks the six legacy tables,
// the target's tables and the store's other tables that refer to them, and
// walks every stage without writing (the same stage code through a writer
// that only checks). In the default mode it then holds a dress rehearsal:
// the purge and every row of every stage executed on the server exactly as
// the run will, then undone. It then writes a copy of every row and
// generator it replaces to a file, synced to disk (store_copy.cpp); only
// then it empties the target tables, runs
// the stages in order, sets the key generators and ends in success. Any
// failure ends the run where it happened; the run then says what the target
// holds, and, when rows were already replaced one by one, first sets the
// generators to their tables' highest keys.
//
// The run tells its observer what happens (run_observer.h) and ends every
// run with RunEnded; it never shows anything itself. It owns every
// component it uses (the legacy tables, the connection, the datasets) for
// its own life, so one ImportRun serves every press of a window's button.
// The observer must outlive the run.
#pragma once

#include <memory>
#include <string>

#include "app/run_observer.h"
#include "app/run_phase.h"
#include "app/run_report.h"
#include "app/settings.h"

namespace sorvan {

inline constexpr const char* kSuccessText = "Importação realizada com sucesso!!!";
inline constexpr const char* kConnectFailureText = "Falha ao conectar no banco de dados!!!";
inline constexpr const char* kStoreCheckCaption = "Verificando o banco de dados...";
inline constexpr const char* kCheckWalkCaption = "Verificando os dados...";
inline constexpr const char* kDressRehearsalCaption = "Testando cada linha no banco de dados...";
inline constexpr const char* kCopyCaption = "Guardando uma cópia dos dados que serão substituídos...";
inline constexpr const char* kPurgeCaption = "Apagando os dados antigos...";
inline constexpr const char* kRestoreCaption = "Pondo de volta os dados da cópia...";
inline constexpr const char* kRestoredText = "Cópia posta de volta com sucesso!!!";
inline constexpr const char* kInterruptedText = "Importação interrompida pelo operador.";
inline constexpr const char* kNothingChangedText = "Nada foi apagado nem gravado no banco de dados.";

// What one run is asked to do.
struct RunInputs {
  Settings settings;          // the connection, the import mode, the code page...
  std::string legacy_folder;  // as typed: not trimmed, not checked
  // A dry run stops after the checks and the walk of every stage: no
  // DELETE, no INSERT, no generator change, and only read-only transactions.
  bool dry_run = false;
  // A copy kept by an earlier run (UTF-8 path): the run puts it back
  // instead of importing the legacy folder, in one transaction, after the
  // same checks. Empty for an import.
  std::string restore_copy{};
  // Puts the copy back even when a later run over the same database kept a
  // copy of its own (refused otherwise, naming those copies).
  bool restore_older = false;
};

// The failure's text with a full stop appended unless it already ends in a
// character at or below '.' (such as '.', '!' or a blank).
std::string WithFullStop(const std::string& text);

class ImportRun {
 public:
  explicit ImportRun(RunObserver& observer);
  ~ImportRun();
  ImportRun(const ImportRun&) = delete;
  ImportRun& operator=(const ImportRun&) = delete;

  // One run, whole; catches every failure and ends with RunEnded.
  RunOutcome Execute(const RunInputs& inputs);

  // Asks the server to cancel the call the run is waiting on, so a stop
  // request is seen even then (the run looks for one between records). Safe
  // from another thread while the run goes.
  void CancelServerCall();
  // Whether the run has seen the operator's stop request (at a record, or as
  // a cancelled call) and is ending. Safe from another thread.
  bool StopSeen() const;

  // The phase the run is in (safe from another thread, for a front end that
  // ends without waiting for it).
  RunPhase Phase() const;

  // What the last run did, or would do (complete once Execute has returned).
  const RunReport& Report() const;
  // Records dropped by the last run (or, when it stopped before the purge,
  // by its check walk or dress rehearsal), as its report counts them.
  int DroppedCount() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sorvan
