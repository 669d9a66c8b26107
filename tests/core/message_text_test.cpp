#include "core/message_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace sorvan {
namespace {

TEST(MessageTextTest, ShownValueEscapesEveryControlCharacterAndNothingElse) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"ARROZ 5KG", "ARROZ 5KG"},
      {"JOÃO D'ÁVILA \"X\" \\ /", "JOÃO D'ÁVILA \"X\" \\ /"},  // accents, quotes, backslash as they are
      {"A\x1B[31mB", "A\\x1B[31mB"},                           // a terminal's escape sequence
      {"\a\b", "\\x07\\x08"},
      {"A\tB\nC\rD", "A\\tB\\nC\\rD"},
      {std::string("\0Z", 2), "\\x00Z"},
      {"\x1F\x20\x7E\x7F", "\\x1F ~\\x7F"},
      {"\xC2\x80\xC2\x85\xC2\x9F", "\\u0080\\u0085\\u009F"},  // C1 controls (UTF-8)
      {"\xC2\xA0\xC2\xA9", "\xC2\xA0\xC2\xA9"},               // no-break space and (c): printable
      {"€ ─ ╚", "€ ─ ╚"},
      {"\xC2", "\xC2"},  // a cut sequence stays as it is
  };
  for (const auto& [value, shown] : cases) EXPECT_EQ(ShownValue(value), shown) << '"' << value << '"';
}

TEST(MessageTextTest, ShownValueLeavesNoControlByteBehind) {
  for (int b = 0; b < 0x100; ++b) {
    const std::string shown = ShownValue(std::string(1, static_cast<char>(b)));
    for (unsigned char c : shown) EXPECT_FALSE(c < 0x20 || c == 0x7F) << "byte " << b;
  }
}

}  // namespace
}  // namespace sorvan
