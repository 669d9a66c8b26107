// The server's refusal of a row, read as a finding (RowRefusal, findings.h):
// which rule refused what (table, column or constraint, value), with the
// server's own text. Chosen by the error codes the server sends, never by
// its English wording; a refusal the run knows no code of keeps the
// server's text alone. A text a column's character set cannot hold names
// the column when the writer found it (UnheldTextRefusal, unheld_text.h).
// The legacy file and record are added by whoever walks the records.
#pragma once

#include <string_view>

#include "target/fb_client.h"
#include "target/findings.h"

namespace sorvan::target {

// `table`: the table the row was going to.
RowRefusal ReadRefusal(const DatabaseError& e, std::string_view table);

// The same error, its text the operator's words for ReadRefusal.
DatabaseError Explained(const DatabaseError& e, std::string_view table);

}  // namespace sorvan::target
