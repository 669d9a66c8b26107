#include "target/connection_text.h"

#include <optional>

#include "core/text_encoding.h"

namespace sorvan::target {

std::string InConnectionCharSet(std::string_view utf8, NameOutsideCharSet::Kind kind) {
  if (std::optional<std::string> latin1 = Utf8ToLatin1Exactly(utf8)) return *std::move(latin1);
  // The first character outside the set, to name it.
  std::string outside;
  for (char32_t c : DecodeUtf8(utf8)) {
    if (c <= 0xFF) continue;
    AppendUtf8(outside, c);
    break;
  }
  throw NameRefused({kind, std::string(utf8), outside});
}

}  // namespace sorvan::target
