/*
 * Turns values as the client delivers them into the SQL text that writes them again. Each function
 * builds its string from the argument alone, with integer arithmetic throughout, so no digit is
 * lost to rounding. The date and time helpers are shared, which keeps a timestamp's two halves in
 * the same form as the single literals.
 */
#include "target/copy_literals.h"

#include <chrono>

namespace sorvan::target {
namespace {

// `n` with at least `width` digits.
std::string Padded(int64_t n, size_t width) {
  std::string digits = std::to_string(n);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// The client's date counts days from 1858-11-17; its time, ten-thousandths
// of a second from midnight.
std::string DateText(ISC_DATE date) {
  using namespace std::chrono;
  const year_month_day day{sys_days{year{1858} / November / 17} + days{date}};
  return Padded(static_cast<int>(day.year()), 4) + "-" + Padded(static_cast<unsigned>(day.month()), 2) + "-" +
         Padded(static_cast<unsigned>(day.day()), 2);
}

std::string TimeText(ISC_TIME time) {
  // 452961234 is 45296 whole seconds and 1234 left over, written 12:34:56.1234.
  const int64_t seconds = time / 10000;
  return Padded(seconds / 3600, 2) + ":" + Padded(seconds / 60 % 60, 2) + ":" + Padded(seconds % 60, 2) + "." +
         Padded(time % 10000, 4);
}

}  // namespace

std::string TextLiteral(std::string_view utf8) {
  std::string literal = "'";
  for (char c : utf8) {
    literal += c;
    if (c == '\'') literal += '\'';
  }
  return literal + "'";
}

std::string BytesLiteral(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string literal = "x'";
  literal.reserve(bytes.size() * 2 + 3);
  // Reading each byte as unsigned keeps b >> 4 within 0 to 15; a negative char would index outside
  // kHex.
  for (unsigned char b : bytes) {
    literal += kHex[b >> 4];
    literal += kHex[b & 0xF];
  }
  return literal + "'";
}

std::string FixedLiteral(int64_t value, int scale) {
  const bool negative = value < 0;
  // Negating in unsigned arithmetic also covers the lowest int64_t, whose magnitude does not fit
  // in the signed type.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  const size_t decimals = scale < 0 ? static_cast<size_t>(-scale) : 0;
  if (decimals > 0) {
    // Zeros are added until one digit stands before the point: 5 at scale -2 becomes "005", then
    // "0.05".
    if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
    digits.insert(digits.size() - decimals, ".");
  }
  return (negative ? "-" : "") + digits;
}

std::string DateLiteral(ISC_DATE date) { return "DATE '" + DateText(date) + "'"; }

std::string TimeLiteral(ISC_TIME time) { return "TIME '" + TimeText(time) + "'"; }

std::string TimestampLiteral(ISC_TIMESTAMP stamp) {
  return "TIMESTAMP '" + DateText(stamp.timestamp_date) + " " + TimeText(stamp.timestamp_time) + "'";
}

}  // namespace sorvan::target
