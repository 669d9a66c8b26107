#include "app/store_words.h"

namespace sorvan {

// --- Connections to the store (other attachments, earlier runs) ----------

// --- What the server did during the dress rehearsal ----------------------

// --- Keys among the replaced tables, names, values ----------------------

}  // namespace sorvan
