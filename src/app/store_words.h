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
#include "target/purge_plan.h"
#include "target/record_figures.h"
#include "target/store_attachments.h"
#include "target/table_reservation.h"

namespace sorvan {

// --- Connections to the store (other attachments, earlier runs) ----------

// One line for a connection: number, user, machine, program, since.
std::string DescribedConnection(const target::Attachment& a);

// Other programs connected to the database, which the run refuses: who they
// are and what to close (`dry_run`: the real run would be refused).
std::string OtherConnectionsRefused(const std::vector<target::Attachment>& others, bool dry_run);
// The same, accepted by the settings: the notice.
std::string OtherConnectionsAccepted(const std::vector<target::Attachment>& others);
// Connections that appeared while the run checked, found just before it
// would empty the tables.
std::string ConnectionsArrivedBeforePurge(const std::vector<target::Attachment>& arrived);

// An import of this program running now on this machine: which program,
// its process and since when; wait for it. Nothing on ending connections.
std::string ImportRunningNow(const std::vector<target::Attachment>& running);
// Connections of this program from this machine whose process is not seen
// here but which are working (another container, a Windows program under
// Wine): maybe an import running; never ended by a run.
std::string ImportMaybeRunning(const std::vector<target::Attachment>& busy);
// Connections of earlier runs whose process is gone and which were idle:
// ended (the real run), or would be ended (the dry run).
std::string DeadRunsEnded(const std::vector<target::Attachment>& ended);
std::string DeadRunsWouldBeEnded(const std::vector<target::Attachment>& dead, bool without_reservation);

// The tables the run replaces, or that refer to them, held by another
// transaction: which, and who is connected.
std::string TablesHeld(const std::vector<std::string>& replaced, const target::Reservation& reservation,
                       const std::vector<target::Attachment>& connected);
std::string ReferencesKeptChanging();
// A store table's name (with a foreign key) the connection's character set
// cannot hold: the run can neither reserve it nor count its rows.
std::string NamesOutsideCharSet(const target::Reservation& reservation);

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

// The foreign keys among the replaced tables that leave the purge no order
// (a cycle of keys whose columns refuse NULL, a table referring to itself
// through such a column): the run is refused before anything changes.
std::string PurgeImpossibleText(const std::vector<target::KeyAmongReplaced>& blocking);

}  // namespace sorvan
