/*
 * Reads decimal or hexadecimal text into a signed integer through one parser for both widths,
 * throwing ValueFailure when the text breaks the rule. One index passes blanks, sign and prefix in
 * that order; the digits are then gathered unsigned, with the range checked before each step.
 */
#include "core/integer_text.h"

#include <limits>

#include "core/ascii.h"
#include "core/failure.h"

namespace sorvan {
namespace {

int HexDigit(char c) {
  if (IsAsciiDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses by the shared rule; `bits` is 32 or 64.
int64_t Parse(std::string_view text, int bits) {
  auto fail = [&]() -> int64_t { throw ValueFailure(NotAnIntegerMessage(text)); };
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    i += 1;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= text.size()) return fail();

  const uint64_t max_positive =
      bits == 32 ? std::numeric_limits<int32_t>::max() : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (hex) {
    const uint64_t max_bits = bits == 32 ? 0xFFFFFFFFull : ~0ull;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
      const int d = HexDigit(text[i]);
      if (d < 0) return fail();
      // The top four bits must be free before the shift: at 32 bits, 0FFFFFFF can take one more
      // digit and 10000000 cannot. Leading zeros cost nothing.
      if (value > (max_bits >> 4)) return fail();
      value = (value << 4) | static_cast<uint64_t>(d);
    }
    // A hexadecimal text is a bit pattern of the target width.
    int64_t signed_value =
        bits == 32 ? static_cast<int32_t>(static_cast<uint32_t>(value)) : static_cast<int64_t>(value);
    // Negated as unsigned, since the lowest int64 has no positive counterpart. The sign applies to
    // the reinterpreted pattern: "-$FFFFFFFF" at 32 bits gives 1.
    return negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(signed_value)) : signed_value;
  }

  const uint64_t limit = negative ? max_positive + 1 : max_positive;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return fail();
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests value * 10 + d > limit without overflowing. At 32 bits, 214748364 followed by 8 meets
    // the bound 214748363 and fails; after a minus the bound is 214748364 and it passes.
    if (value > (limit - d) / 10) return fail();
    value = value * 10 + d;
  }
  return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

}  // namespace

std::string NotAnIntegerMessage(std::string_view text) {
  return "'" + std::string(text) + "' is not a valid integer value";
}

int32_t TextToInt32(std::string_view text) { return static_cast<int32_t>(Parse(text, 32)); }

int64_t TextToInt64(std::string_view text) { return Parse(text, 64); }

}  // namespace sorvan
