// The operator's sentences for what the checks of the store find. The
// target layer returns typed findings (which table, which connection, which
// trigger, which count); this module words them, in Portuguese, with LF
// line breaks. Pure functions: no server, no state.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "target/commit_triggers.h"
#include "target/record_figures.h"

namespace sorvan {

// --- Connections to the store (other attachments, earlier runs) ----------

// --- What the server did during the dress rehearsal ----------------------

// Where the server's record figures were read: the dress rehearsal (undone
// then), or the all-or-nothing import before its commit.
enum class WatchedWalk { kDressRehearsal, kAllOrNothing };

// The refusal when the server counted writes to the store's tables that the
// run does not replace: each table, what was inserted, updated and deleted
// and how many, the writes committed outside the run's transaction told as
// staying in the store.
std::string WritesToOtherTablesRefusal(const std::vector<target::OtherTableWrites>& writes, WatchedWalk walk);

// A notice for writes committed outside the run's transaction by triggers
// the run named before and the settings accept: what stays in the store.
std::string OutsideWritesNotice(const std::vector<target::OtherTableWrites>& writes, WatchedWalk walk);

// The refusal of the default mode when the database checks rules at commit,
// with the way on (the all-or-nothing mode).
std::string CommitTriggersRefusal(const std::vector<target::CommitTrigger>& triggers);

// A commit the server refused, with the server's own text (the exception,
// the trigger).
std::string CommitRefusedText(const std::string& server_text);

// What the replaced tables hold, counted after a failure: "CLIENTES 3
// linhas, PRODUTOS nenhuma linha, ...".
std::string TablesHoldText(const std::vector<std::pair<std::string, int64_t>>& rows);

// --- Keys among the replaced tables, names, values ----------------------

}  // namespace sorvan
