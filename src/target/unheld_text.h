// A row's text that its column's character set cannot hold. The run sends
// text in the connection's character set (ISO8859_1, what the database
// holds); a store's column declared in a narrower set (ASCII, a DOS or
// another Windows page) makes the server refuse the row with "Cannot
// transliterate character between character sets". The refusal names no
// column: each text column of the table declared in another character set
// is asked, with the row's value, whether it holds it, so the operator is
// told which column and which value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "target/connection.h"
#include "target/fb_client.h"
#include "target/findings.h"
#include "target/message.h"

namespace sorvan::target {

// The server's refusal of a row whose text a column cannot hold, with the
// columns found.
class UnheldTextRefusal final : public DatabaseError {
 public:
  UnheldTextRefusal(const DatabaseError& refusal, std::vector<UnheldText> texts)
      : DatabaseError(refusal), texts_(std::move(texts)) {}
  const std::vector<UnheldText>& Texts() const { return texts_; }

 private:
  std::vector<UnheldText> texts_;
};

// Whether the server refused a text for its character set.
bool IsTransliterationRefusal(const DatabaseError& e);

// The values of `row` (an INSERT's parameters, named as `table`'s columns)
// that their column's character set cannot hold, asked of the server in the
// connection's transaction. Empty when none is found (the text may be a
// trigger's).
std::vector<UnheldText> TextsColumnsCannotHold(Connection& connection, std::string_view table, const Message& row);

}  // namespace sorvan::target
