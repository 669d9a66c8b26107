// The operator's sentences for what the checks of the store find. The
// target layer returns typed findings (which table, which connection, which
// trigger, which count); this module words them, in Portuguese, with LF
// line breaks. Pure functions: no server, no state.
#pragma once

#include <string>
#include <vector>

#include "target/purge_plan.h"

namespace sorvan {

// --- Connections to the store (other attachments, earlier runs) ----------

// --- What the server did during the dress rehearsal ----------------------

// --- Keys among the replaced tables, names, values ----------------------

// The foreign keys among the replaced tables that leave the purge no order
// (a cycle of keys whose columns refuse NULL, a table referring to itself
// through such a column): the run is refused before anything changes.
std::string PurgeImpossibleText(const std::vector<target::KeyAmongReplaced>& blocking);

}  // namespace sorvan
