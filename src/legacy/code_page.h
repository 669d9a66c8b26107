// Text conversion from a dBASE table's code page to UTF-8. The code page comes
// from the table's language-driver byte (its code-page mark); a table that
// marks none is read as Windows-1252. A byte the code page cannot convert
// becomes U+FFFD and the conversion goes on. Each TextDecoder owns its own
// converter and is not shared between threads.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sorvan::legacy {

// The converter's name of the code page that `mark` stands for ("CP1252",
// "IBM850" ...), or nothing for a mark this program does not know.
std::optional<std::string_view> CodePageOfMark(uint8_t mark);

class TextDecoder {
 public:
  // Throws Failure when the code page's converter is not available.
  explicit TextDecoder(std::string_view code_page);
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  std::string ToUtf8(std::string_view bytes);

 private:
  class Converter;  // the platform's converter, kept out of this header
  std::string code_page_;
  std::unique_ptr<Converter> converter_;
  // Single-byte pages only: each byte's UTF-8 form (at most three bytes).
  struct Utf8Char {
    uint8_t length = 0;
    char bytes[3] = {};
  };
  std::unique_ptr<std::array<Utf8Char, 256>> byte_table_;
};

}  // namespace sorvan::legacy
