// What a failed run left in the target, in the operator's words, from what
// happened: the phase it failed in, the mode, whether the connection was
// lost or given up by the program, and how ending the transaction and
// setting the generators went. The run does those things; this only words
// them, so every combination can be checked without a server. It is the one
// place that says what the target holds after a failure: the run's end and
// the console's giving up on a server that does not answer both ask it.
#pragma once

#include <string>

#include "app/run_phase.h"

namespace sorvan {

enum class GeneratorsAfterFailure {
  kNotTried,  // nothing was imported, or the connection is gone
  kSet,
  kFailed,
};

struct FailureCircumstances {
  RunPhase phase = RunPhase::kChecking;
  bool all_or_nothing = false;
  bool connection_lost = false;
  // The text of a failure to end the run's transaction; empty when it ended
  // (or there was none to end).
  std::string transaction_problem = {};
  GeneratorsAfterFailure generators = GeneratorsAfterFailure::kNotTried;
  std::string generators_problem = {};  // for kFailed
  // Triggers committed writes outside the run's transaction before it
  // failed (the failure lists them): no rollback undoes those.
  bool outside_writes_stay = false;
  // The program ends without waiting for the server, which has not answered
  // a stop request: the connection is left to the server, which undoes what
  // it had not committed once it notices the connection gone, and holds the
  // tables until then.
  bool given_up = false;
  bool dry_run = false;  // with given_up: the run was only checking
};

struct TargetAfterFailure {
  std::string text;  // lines to append to the failure, each starting with '\n'
  bool changed_nothing = false;
};

TargetAfterFailure WhatTheTargetHolds(const FailureCircumstances& c);

// The failure's own sentence for a connection lost during the run: the step
// it was lost in (`step`, its caption; empty: the checks before the first),
// the table being written (empty: none), and the client's own text.
std::string ConnectionLostText(const std::string& step, const std::string& table, const std::string& client_text);

}  // namespace sorvan
