// RunObserver: what an import run tells its front end, in the import's own
// terms, and the one thing it asks of it. The window, the console and the
// tests implement it; the run knows no widget. Texts are UTF-8.
//
// The events of one run, in order: StepStarted for each step (the checks,
// the dress rehearsal, the purge, then each stage with its caption), each
// walking step's RecordsToWalk and one RecordDone per record, RecordDropped
// and StockZeroed as they happen, Notice when the run finds something the
// technician must know, Busy before a step that waits on the
// server without records, and RunEnded once, last, with the outcome, the
// operator's text and the report. An observer may throw from an event (a
// gauge that refuses a count): the run then fails like any other failure.
#pragma once

#include <cstdint>
#include <string>

#include "app/run_report.h"

namespace sorvan {

// kVerified: a dry run found that the import would go through.
// kInterrupted: the operator asked the run to stop.
enum class RunOutcome { kNotRun, kSuccess, kVerified, kConnectFailed, kFailed, kInterrupted };

struct RunEnd {
  RunOutcome outcome = RunOutcome::kNotRun;
  // The success text (with the dropped products), the connect failure's
  // text, or the failure as shown, with what it left in the target. Lines
  // break with LF alone.
  std::string text;
  // The target is as it was before the run: a failed connect, a refusal
  // before the purge, an all-or-nothing import undone whole.
  bool changed_nothing = false;
  const RunReport* report = nullptr;
};

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void StepStarted(const std::string& caption) = 0;
  // The current step walks `count` records (-1: a legacy table that cannot
  // count them).
  virtual void RecordsToWalk(int32_t count) = 0;
  virtual void RecordDone() = 0;
  // The run is about to wait on the server in a step that walks no records
  // (the purge): a moment to show what the step is.
  virtual void Busy() {}
  // A product not imported, with the reason on one line.
  virtual void RecordDropped(const std::string& code, const std::string& reason) = 0;
  // A product imported with its stock as 0, with the reason on one line.
  virtual void StockZeroed(const std::string& code, const std::string& reason) = 0;
  // Something the technician must know before the run goes on (triggers
  // acting outside the run's transaction, an earlier run's attachment
  // ended), on one or more lines; the report keeps it too.
  virtual void Notice(const std::string& text) { (void)text; }
  virtual void RunEnded(const RunEnd& end) = 0;
  // Whether the operator asked the run to stop; asked after every record
  // and before the purge is committed.
  virtual bool StopRequested() { return false; }
};

}  // namespace sorvan
