/*
 * Finds a text for a binary floating-point value that reads back to exactly the same bits.
 * ShortestLiteral proposes decimals, shortest first, and the callers accept one only if both
 * ServerReading, which repeats the server's own rounding arithmetic, and a correctly rounded
 * reading return the value. If no decimal passes, the Exact functions fall back to an integer
 * times a power of two. Values that are not finite get no text at all.
 */
#include "target/approximate_literal.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

namespace sorvan::target {
namespace {

// 10^scale as the server makes it, for 0 <= scale <= 308.
double ServerPowerOfTen(int scale) {
  static constexpr double kUpper[] = {1e0, 1e32, 1e64, 1e96, 1e128, 1e160, 1e192, 1e224, 1e256, 1e288};
  static constexpr double kLower[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
                                      1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21,
                                      1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31};
  // Scale 45 gives 1e32 * 1e13, and the largest, 308, gives 1e288 * 1e20, the last upper entry.
  // The product is rounded and may differ from the double nearest to the power, so a more accurate
  // power here would no longer match the server.
  return kUpper[scale >> 5] * kLower[scale & 31];
}

constexpr int kMostDecimalScale = 308;  // DBL_MAX_10_EXP

// Comparing with == would take 0.0 and -0.0 for the same value.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// "D.DDDDE<exp>" for `digits` times ten to `exp10`.
std::string Literal(bool negative, const std::string& digits, int exp10) {
  std::string text = negative ? "-" : "";
  text += digits[0];
  if (digits.size() > 1) text += "." + digits.substr(1);
  // Digits "125" with exp10 -2 give "1.25E0", since -2 + 3 - 1 is 0.
  return text + "E" + std::to_string(exp10 + static_cast<int>(digits.size()) - 1);
}

// The shortest literal that `reads_back` accepts, from the nearest decimals
// of `value` with 1 to 19 significant digits.
std::optional<std::string> ShortestLiteral(double value, const std::function<bool(const std::string&)>& reads_back) {
  if (!std::isfinite(value)) return std::nullopt;
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  // Zero has no significant digits to search, so it is answered without calling `reads_back`; the
  // minus sign keeps -0.0 distinct.
  if (magnitude == 0) return std::string(negative ? "-0E0" : "0E0");
  for (int precision = 1; precision <= 19; ++precision) {
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, precision - 1);
    const std::string_view text(buffer, written.ptr - buffer);
    const size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e)) {
      if (c != '.') digits += c;
    }
    int exponent = 0;
    // to_chars writes a plus before an exponent that is not negative, and from_chars does not
    // accept one, so it is skipped.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
    // The digits are now treated as an integer: 1.25 at precision 3 is 125 with exp10 -2.
    const int exp10 = exponent - (precision - 1);
    // Nineteen digits stay below 10^19, which fits in 64 unsigned bits even after adding the
    // largest step.
    const uint64_t nearest = std::stoull(digits);
    // The server's scaling rounds (and past 15 digits its sum of digits):
    // a neighbour of the nearest decimal may read back where it does not.
    const int reach = precision < 15 ? 1 : 40;
    // Candidates go outwards from the nearest decimal: itself, then +1, -1, +2, -2 and so on, so
    // the closest one that reads back wins at each length.
    for (int step = 0; step <= reach; ++step) {
      for (int sign : {1, -1}) {
        if (step == 0 && sign < 0) continue;
        if (sign < 0 && nearest < static_cast<uint64_t>(step)) continue;
        const uint64_t steps = static_cast<uint64_t>(step);
        const std::string candidate = std::to_string(sign > 0 ? nearest + steps : nearest - steps);
        // A step that changes the digit count, such as 999 to 1000, leaves the precision being
        // tried.
        if (candidate.size() != digits.size()) continue;
        const std::string literal = Literal(negative, candidate, exp10);
        if (reads_back(literal)) return literal;
      }
    }
  }
  return std::nullopt;
}

// The value a correctly rounded reading gives.
std::optional<double> ExactReading(const std::string& literal) {
  double read = 0;
  const auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), read);
  // from_chars stops at the first character it cannot use, so success also requires that the whole
  // text was consumed.
  if (error != std::errc() || end != literal.data() + literal.size()) return std::nullopt;
  return read;
}

}  // namespace

std::optional<double> ServerReading(std::string_view literal) {
  double value = 0;
  int scale = 0;
  bool negative = false, fraction = false;
  size_t at = 0;
  if (at < literal.size() && (literal[at] == '-' || literal[at] == '+')) negative = literal[at++] == '-';
  for (; at < literal.size() && literal[at] != 'E' && literal[at] != 'e'; ++at) {
    const char c = literal[at];
    if (c == '.') {
      fraction = true;
    } else if (c >= '0' && c <= '9') {
      if (fraction) ++scale;
      // Past 2^53 this sum rounds at each digit, and those roundings are part of the result being
      // reproduced; a library conversion would hide them.
      value = value * 10. + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  if (negative) value = -value;
  if (at < literal.size()) {
    int exponent = 0;
    const char* first = literal.data() + at + 1;
    if (first < literal.data() + literal.size() && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, literal.data() + literal.size(), exponent);
    if (error != std::errc() || end != literal.data() + literal.size()) return std::nullopt;
    // For "1.25E1" the digits give 125 with scale 2, the exponent lowers the scale to 1, and 125 /
    // 10 is 12.5.
    scale -= exponent;
  }
  // Keeps the table index in range. The least subnormal, 5E-324, needs scale 324 and is refused
  // here, so it ends up as a power-of-two expression.
  if (scale > kMostDecimalScale || scale < -kMostDecimalScale) return std::nullopt;
  // Dividing by the power is not the same as multiplying by its inverse, which a double cannot
  // hold exactly.
  if (scale > 0) value /= ServerPowerOfTen(scale);
  else if (scale < 0) value *= ServerPowerOfTen(-scale);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::string> DoubleLiteral(double value) {
  return ShortestLiteral(value, [value](const std::string& literal) {
    const std::optional<double> server = ServerReading(literal);
    const std::optional<double> exact = ExactReading(literal);
    return server && exact && SameBits(*server, value) && SameBits(*exact, value);
  });
}

std::optional<std::string> FloatLiteral(float value) {
  // The server refuses a double past FLOAT's largest value rather than
  // round it down to it.
  const auto same = [value](double read) {
    // The range is tested before the cast, because converting a double outside the range of float
    // is undefined.
    if (std::fabs(read) > std::numeric_limits<float>::max()) return false;
    const float stored = static_cast<float>(read);
    return std::memcmp(&stored, &value, sizeof value) == 0;
  };
  // The value widens to double exactly, but a literal only has to round to the same float: 0.1f is
  // accepted as "1E-1", although the widened value is slightly more than 0.1.
  return ShortestLiteral(value, [&same](const std::string& literal) {
    const std::optional<double> server = ServerReading(literal);
    const std::optional<double> exact = ExactReading(literal);
    return server && exact && same(*server) && same(*exact);
  });
}

std::optional<std::string> PowerOfTwoExpression(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  int exponent = 0;
  const double fraction = std::frexp(value, &exponent);
  // fraction * 2^53 is an integer of at most 53 bits; without its trailing
  // zero bits the power of two left is one a double holds (a multiple of
  // the least subnormal, 2^-1074, at least).
  auto mantissa = static_cast<int64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  if (mantissa == 0) exponent = 0;
  // For 0.75 the mantissa starts as 3 * 2^51 with exponent -53 and ends as 3 with exponent -2.
  // Zero must be kept out, since it stays even forever. Negative mantissas work too, as each
  // halving is exact.
  while (mantissa != 0 && mantissa % 2 == 0) {
    mantissa /= 2;
    ++exponent;
  }
  std::string text(kPowerOfTwoStart);
  text += std::to_string(mantissa);
  text += kPowerOfTwoMiddle;
  text += std::to_string(exponent);
  text += kPowerOfTwoEnd;
  return text;
}

// Empty only for an infinity or a NaN, since the fallback can write every finite value.
std::optional<std::string> ExactDoubleText(double value) {
  if (std::optional<std::string> literal = DoubleLiteral(value)) return literal;
  return PowerOfTwoExpression(value);
}

std::optional<std::string> ExactFloatText(float value) {
  if (std::optional<std::string> literal = FloatLiteral(value)) return literal;
  // Widening a float to double loses nothing, so the expression stands for exactly this float.
  return PowerOfTwoExpression(value);
}

}  // namespace sorvan::target
