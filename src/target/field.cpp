/*
 * Converts text, integers and Currency amounts into the binary form of one column in a row
 * message, and reads a column back as text. The setters choose by the column's type: text columns
 * end in SetText, fixed-point ones pass through Currency, and numbers end in SetInteger or
 * SetDouble. Those three check or convert first, then store the bytes and clear the NULL flag
 * last, so a value refused on the way leaves the column as it was. Text arrives as UTF-8 and is
 * stored as Latin-1.
 */
#include "target/field.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/failure.h"
#include "core/integer_text.h"
#include "core/text_encoding.h"
#include "core/trim.h"
#include "target/findings.h"

namespace sorvan::target {
namespace {

bool IsText(unsigned type) { return type == SQL_TEXT || type == SQL_VARYING; }
bool IsInteger(unsigned type) { return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64; }
bool IsFloat(unsigned type) { return type == SQL_FLOAT || type == SQL_DOUBLE || type == SQL_D_FLOAT; }

// What values are trimmed of: blanks and every control character.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Gives 1 for zero or less; n may be at most 18, as 10^19 does not fit in an int64_t.
int64_t Pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Divides rounding half to even, for negative values as for positive ones.
int64_t DivideHalfEven(int64_t value, int64_t divisor) {
  int64_t q = value / divisor;
  int64_t r = value % divisor;  // same sign as value
  const int64_t twice = (r < 0 ? -r : r) * 2;
  // Division truncates toward zero, so the correction moves q away from zero. With divisor 10, -25
  // gives q = -2 and a tie, and stays at the even -2; -35 gives q = -3 and becomes -4.
  if (twice > divisor || (twice == divisor && (q % 2 != 0))) q += value < 0 ? -1 : 1;
  return q;
}

const char* OverflowMessage(unsigned type) {
  switch (type) {
    case SQL_SHORT: return "Smallint overflow";
    case SQL_LONG: return "Integer overflow";
    default: return "Int64 overflow";
  }
}

void StoreInteger(unsigned char* p, unsigned type, int64_t value) {
  switch (type) {
    case SQL_SHORT: {
      // Checked before narrowing, which would otherwise silently store a different number.
      if (value < INT16_MIN || value > INT16_MAX) throw ValueFailure(OverflowMessage(type));
      const auto v = static_cast<int16_t>(value);
      std::memcpy(p, &v, sizeof v);
      break;
    }
    case SQL_LONG: {
      if (value < INT32_MIN || value > INT32_MAX) throw ValueFailure(OverflowMessage(type));
      const auto v = static_cast<int32_t>(value);
      std::memcpy(p, &v, sizeof v);
      break;
    }
    default: std::memcpy(p, &value, sizeof value);
  }
}

}  // namespace

// Firebird marks NUMERIC with sub-type 1 and DECIMAL with 2, so a NUMERIC(9,0) counts as fixed
// point although its scale is 0.
bool IsFixedPoint(const MessageItem& item) {
  return IsInteger(item.type) && (item.scale < 0 || item.sub_type == 1 || item.sub_type == 2);
}

// An empty text depends on the column: text columns store it (or NULL under blank_is_null_),
// fixed-point and floating ones become NULL, and integer ones become NULL if nullable, otherwise
// 0.
void Field::AsString(std::string_view utf8) {
  const MessageItem& item = Item();
  if (IsText(item.type)) return SetText(utf8);
  if (IsFixedPoint(item)) {
    const std::string_view t = Trim(utf8, IsBlankOrControl);
    if (t.empty()) return Clear();
    // A decimal text at the column's scale: parse through Currency's precision.
    char* end = nullptr;
    // strtod needs a terminating zero, which a string_view does not promise.
    const std::string copy(t);
    // strtod sets errno on a range error but never resets it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    const double v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE) throw NumberRefused({copy});
    return AsCurrency(Currency::FromDouble(v));
  }
  if (IsInteger(item.type)) {
    if (item.type == SQL_SHORT) {
      // Only a text that is empty before trimming counts as empty here.
      if (utf8.empty()) return item.nullable ? Clear() : SetInteger(0);
      const std::string_view t = Trim(utf8, IsBlankOrControl);
      const int64_t v = TextToInt64(t);
      if (v < INT16_MIN || v > INT16_MAX) throw ValueFailure("Value out of range");
      return SetInteger(v);
    }
    const std::string_view t = Trim(utf8, IsBlankOrControl);
    if (t.empty()) return item.nullable ? Clear() : SetInteger(0);
    return SetInteger(item.type == SQL_INT64 ? TextToInt64(t) : TextToInt32(t));
  }
  if (IsFloat(item.type)) {
    const std::string copy(Trim(utf8, IsBlankOrControl));
    if (copy.empty()) return Clear();
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) throw NumberRefused({copy});
    return SetDouble(v);
  }
  throw ProgramFailure({ProgramFault::Kind::kColumnTypeUnfilled, item.name, {}, item.type});
}

void Field::AsInteger(int32_t value) {
  const MessageItem& item = Item();
  // Going through Currency applies the scale: 5 in a column with two decimals is stored as 500.
  // Stored directly, it would read back as 0.05.
  if (IsFixedPoint(item)) return AsCurrency(Currency::FromUnits(value));
  if (IsInteger(item.type)) return SetInteger(value);
  if (IsFloat(item.type)) return SetDouble(value);
  AsString(std::to_string(value));
}

void Field::AsCurrency(Currency value) {
  const MessageItem& item = Item();
  if (IsFixedPoint(item)) {
    const int decimals = -item.scale;
    int64_t scaled;
    if (decimals <= 4) {
      // Currency counts ten-thousandths. For two decimals, 1.2350 is 12350, divided by 100: a tie
      // on the odd 123, so 124 is stored, meaning 1.24.
      scaled = DivideHalfEven(value.Scaled(), Pow10(4 - decimals));
    } else {
      const int64_t factor = Pow10(decimals - 4);
      // Tested by division because the multiplication itself could overflow, which is undefined
      // for signed integers.
      if (value.Scaled() > INT64_MAX / factor || value.Scaled() < INT64_MIN / factor)
        throw ValueFailure("Int64 overflow");
      scaled = value.Scaled() * factor;
    }
    return SetInteger(scaled);
  }
  if (IsFloat(item.type)) return SetDouble(static_cast<double>(static_cast<long double>(value.Scaled()) / 10000.0L));
  // Fixed-point columns have returned above, so AsString cannot call back here and loop.
  AsString(value.ToString());
}

void Field::SetText(std::string_view utf8) {
  const MessageItem& item = Item();
  const std::string_view trimmed = TrimEnd(utf8, IsBlankOrControl);
  // Cut to the declared length in characters while converting; a
  // transliteration that widens a character ("EUR") is cut again to the bytes.
  bool replaced = false;
  std::string latin1 = Utf8ToLatin1(trimmed, item.length, &replaced);
  // The conversion already stops at item.length characters, so an excess here comes only from
  // widening: in a 5-byte column "1234€" becomes "1234EUR" and is cut to "1234E". A text that was
  // simply too long is found by the character count below.
  bool cut = latin1.size() > item.length;
  if (cut) latin1.resize(item.length);
  // A text no longer in bytes than the column cannot have been cut: only
  // longer ones are counted in characters.
  cut = cut || (trimmed.size() > item.length && Utf8Length(trimmed) > item.length);
  // Called before anything is stored, so a hook that throws keeps the old value. A text both cut
  // and replaced is reported as cut.
  if (on_cut_ && *on_cut_ && (cut || replaced)) {
    (*on_cut_)(*this, trimmed, Latin1ToUtf8(latin1), cut ? TextChange::kCut : TextChange::kReplaced);
  }
  if (latin1.empty() && blank_is_null_) return Clear();
  unsigned char* p = message_->Data(index_);
  if (item.type == SQL_VARYING) {
    // A VARCHAR value is a two-byte length followed by its bytes; what lies beyond that length is
    // ignored.
    const auto len = static_cast<uint16_t>(latin1.size());
    std::memcpy(p, &len, sizeof len);
    std::memcpy(p + 2, latin1.data(), latin1.size());
  } else {
    // CHAR has no length, so the unused rest must be blanks or bytes of an earlier value would
    // show.
    std::memset(p, ' ', item.length);
    std::memcpy(p, latin1.data(), latin1.size());
  }
  message_->SetNull(index_, false);
}

void Field::SetInteger(int64_t value) {
  StoreInteger(message_->Data(index_), Item().type, value);
  message_->SetNull(index_, false);
}

void Field::SetDouble(double value) {
  unsigned char* p = message_->Data(index_);
  if (Item().type == SQL_FLOAT) {
    const auto v = static_cast<float>(value);
    std::memcpy(p, &v, sizeof v);
  } else {
    std::memcpy(p, &value, sizeof value);
  }
  message_->SetNull(index_, false);
}

std::string Field::StoredText() const {
  if (IsNull()) return {};
  const MessageItem& item = Item();
  if (IsText(item.type)) return Latin1ToUtf8(message_->AsLatin1(index_));
  if (IsInteger(item.type)) {
    const int64_t v = message_->AsInt64(index_);
    if (item.scale == 0) return std::to_string(v);
    std::string digits = std::to_string(v < 0 ? -v : v);
    const size_t decimals = static_cast<size_t>(-item.scale);
    // Keeps a digit before the point: with two decimals, 5 becomes "005" and then "0.05".
    if (digits.size() <= decimals) digits.insert(0, decimals - digits.size() + 1, '0');
    digits.insert(digits.size() - decimals, ".");
    return (v < 0 ? "-" : "") + digits;
  }
  return "?";
}

// SetText pads CHAR but not VARCHAR, so trailing blanks are dropped to make "AB   " and "AB"
// equal. NULL and an empty text both give an empty result.
std::string Field::ComparedText() const {
  std::string text = StoredText();
  text.resize(TrimEnd(text, [](char c) { return c == ' '; }).size());
  return text;
}

}  // namespace sorvan::target
