// The operator's sentences for what the checks of the store find. The
// target layer returns typed findings (which table, which connection, which
// trigger, which count); this module words them, in Portuguese, with LF
// line breaks. Pure functions: no server, no state.
#pragma once

#include <string>

namespace sorvan {

// --- Connections to the store (other attachments, earlier runs) ----------

// --- What the server did during the dress rehearsal ----------------------

// --- Keys among the replaced tables, names, values ----------------------

}  // namespace sorvan
