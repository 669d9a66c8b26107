// The server's refusal of a row, as the operator reads it: a Portuguese
// sentence saying which rule refused what (table, column or constraint,
// value), then the server's own text in parentheses. Chosen by the error
// codes the server sends, never by its English wording; a refusal without a
// sentence of its own keeps the server's text alone. A text a column's
// character set cannot hold names the column when the writer found it
// (UnheldTextRefusal, unheld_text.h). Values quoted from the row are shown
// without control characters (ShownValue). The legacy file and record are
// added by whoever walks the records.
#pragma once

#include <string>
#include <string_view>

#include "target/fb_client.h"

namespace sorvan::target {

// `table`: the table the row was going to.
std::string RefusalText(const DatabaseError& e, std::string_view table);

// The same error with RefusalText as its text.
DatabaseError Explained(const DatabaseError& e, std::string_view table);

}  // namespace sorvan::target
