#include "target/connection_text.h"

#include <optional>

#include "core/failure.h"
#include "core/text_encoding.h"

namespace sorvan::target {

std::string InConnectionCharSet(std::string_view utf8, std::string_view what) {
  if (std::optional<std::string> latin1 = Utf8ToLatin1Exactly(utf8)) return *std::move(latin1);
  // The first character outside the set, to name it.
  std::string outside;
  for (char32_t c : DecodeUtf8(utf8)) {
    if (c <= 0xFF) continue;
    AppendUtf8(outside, c);
    break;
  }
  throw Failure(std::string(what) + " tem um caractere (" + outside +
                ") que o conjunto de caracteres da conexão com o banco de dados (" + std::string(kConnectionCharSet) +
                ") não representa; a importação não pode se referir a ele sem mudar o nome.");
}

}  // namespace sorvan::target
