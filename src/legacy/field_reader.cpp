#include "legacy/field_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/ascii.h"
#include "core/bytes.h"
#include "core/failure.h"
#include "core/record_place.h"
#include "core/text_encoding.h"
#include "core/trim.h"

namespace sorvan::legacy {
namespace {

bool IsPadding(char c) { return c == ' ' || c == '\0'; }

// Integers (I) are stored little-endian, two's complement.
int32_t Int32Of(const uint8_t* p) { return static_cast<int32_t>(LittleEndian32(p)); }

// dBASE 7 keeps integers big-endian with the sign bit flipped, so that the
// bytes sort in the order of the values.
int32_t OrderedInt32(const uint8_t* p) { return static_cast<int32_t>(BigEndian32(p) ^ 0x80000000u); }

double DoubleOf(const uint8_t* p) {
  const uint64_t bits = LittleEndian64(p);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// dBASE 7 leaves a number never entered as zero bytes. Its zero is stored
// with the sign bit flipped (80 00 ...), so all-zero bytes are always a blank.
bool IsOrderedBlank(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

// dBASE 7 stores doubles big-endian with the sign bit flipped for positive
// values and every bit flipped for negative ones, so the bytes sort as the
// numbers do.
double OrderedDoubleOf(const uint8_t* p) {
  uint64_t bits = BigEndian64(p);
  bits = (bits & 0x8000000000000000ULL) != 0 ? bits ^ 0x8000000000000000ULL : ~bits;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string Shortest(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace

std::string_view WithoutTrailingPadding(std::string_view text) {
  // Text fields are mostly padding: drop whole words of blanks first.
  constexpr uint64_t kBlanks = 0x2020202020202020ULL;
  while (text.size() >= sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, text.data() + text.size() - sizeof word, sizeof word);
    if (word != kBlanks && word != 0) break;
    text.remove_suffix(sizeof word);
  }
  return TrimEnd(text, IsPadding);
}

std::string_view WithoutPadding(std::string_view text) { return TrimStart(WithoutTrailingPadding(text), IsPadding); }

std::optional<double> ParseDecimalText(std::string_view text) {
  text = WithoutPadding(text);
  // dBASE IV and 5 and FoxPro 2.6 store an empty number as a lone point.
  if (text.empty() || text == ".") return 0.0;

  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // digits [ '.' digits ], at least one digit in all. The digits are gathered
  // as they are checked; up to 15 of them are exact in a double, and so is any
  // power of ten up to 10^22, so one division then rounds correctly: the same
  // value the general parser finds, at a fraction of the cost.
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  size_t digits = 0;
  size_t decimals = 0;
  bool point = false;
  uint64_t mantissa = 0;
  size_t at = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (IsAsciiDigit(c)) {
      ++digits;
      if (point) ++decimals;
      if (digits <= 15) mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
    } else if (c == '.' && !point) {
      point = true;
    } else if ((c == 'e' || c == 'E') && digits > 0) {
      break;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  if (at < text.size()) {
    // An exponent: 'e' or 'E', an optional sign, at least one digit, nothing after.
    size_t e = at + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    if (e == text.size()) return std::nullopt;
    for (size_t i = e; i < text.size(); ++i) {
      if (!IsAsciiDigit(text[i])) return std::nullopt;
    }
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
  }
  if (digits <= 15) {
    const double value = static_cast<double>(mantissa) / kPowersOfTen[decimals];
    return negative ? -value : value;
  }

  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

FieldReader::FieldReader(const TableLayout& table, const FieldLayout& field, const std::string& file_label)
    : table_(&table), field_(&field), file_label_(&file_label) {}

void FieldReader::Fail(uint32_t number, const std::string& what, std::string_view stored) const {
  throw LocatedFailure(what + "\n" + RecordLine(*file_label_, field_->name, number, stored));
}

bool FieldReader::IsNull(std::span<const uint8_t> record) const {
  if (field_->null_bit < 0 || table_->null_flags_field < 0) return false;
  const FieldLayout& flags = table_->fields[static_cast<size_t>(table_->null_flags_field)];
  const auto bit = static_cast<uint32_t>(field_->null_bit);
  return (record[flags.offset + bit / 8] >> (bit % 8)) & 1;
}

std::string_view FieldReader::StoredBytes(std::span<const uint8_t> record, uint32_t number) const {
  std::string_view bytes(reinterpret_cast<const char*>(record.data()) + field_->offset, field_->length);
  if (field_->varlength_bit >= 0 && table_->null_flags_field >= 0) {
    const FieldLayout& flags = table_->fields[static_cast<size_t>(table_->null_flags_field)];
    const auto bit = static_cast<uint32_t>(field_->varlength_bit);
    if ((record[flags.offset + bit / 8] >> (bit % 8)) & 1) {
      // A value shorter than the field: its length is in the field's last byte.
      const auto length = static_cast<unsigned char>(bytes.back());
      if (length >= field_->length) {
        Fail(number, "Tamanho gravado inválido: " + std::to_string(length));
      }
      bytes = bytes.substr(0, length);
    }
  }
  return bytes;
}

std::string FieldReader::Text(std::span<const uint8_t> record, uint32_t number, TextDecoder& decoder) const {
  if (IsNull(record)) return {};
  const std::string_view bytes = StoredBytes(record, number);
  const uint8_t* p = record.data() + field_->offset;
  switch (field_->storage) {
    case Storage::kText:
    case Storage::kVarText: return decoder.ToUtf8(WithoutTrailingPadding(bytes));
    case Storage::kDecimalText: {
      const std::string_view number = WithoutPadding(bytes);
      return number == "." ? std::string() : decoder.ToUtf8(number);  // a lone point: empty
    }
    case Storage::kDate: return decoder.ToUtf8(WithoutPadding(bytes));
    case Storage::kLogical: {
      const auto value = Logical(record, number);
      return value ? (*value ? "True" : "False") : "";
    }
    case Storage::kInt32: return std::to_string(Int32Of(p));
    case Storage::kInt32Ordered: return IsOrderedBlank(bytes) ? std::string() : std::to_string(OrderedInt32(p));
    case Storage::kCurrency: return Currency::FromScaled(static_cast<int64_t>(LittleEndian64(p))).ToString();
    case Storage::kDouble: return Shortest(DoubleOf(p));
    case Storage::kDoubleOrdered: return IsOrderedBlank(bytes) ? std::string() : Shortest(OrderedDoubleOf(p));
    case Storage::kOther: break;
  }
  Fail(number, "Um valor do tipo " + FieldTypeName(*field_) + " não pode ser lido como texto");
}

Currency FieldReader::ToCurrency(std::span<const uint8_t> record, uint32_t number) const {
  if (IsNull(record)) return Currency();
  const std::string_view bytes = StoredBytes(record, number);
  const uint8_t* p = record.data() + field_->offset;
  switch (field_->storage) {
    case Storage::kText:
    case Storage::kVarText:
    case Storage::kDecimalText: {
      const auto value = ParseDecimalText(bytes);
      if (!value) Fail(number, "Invalid floating point operation", EscapedBytes(WithoutPadding(bytes)));
      return Currency::FromDouble(*value);
    }
    case Storage::kInt32: return Currency::FromUnits(Int32Of(p));
    case Storage::kInt32Ordered: return IsOrderedBlank(bytes) ? Currency() : Currency::FromUnits(OrderedInt32(p));
    case Storage::kCurrency: return Currency::FromScaled(static_cast<int64_t>(LittleEndian64(p)));
    case Storage::kDouble: return Currency::FromDouble(DoubleOf(p));
    case Storage::kDoubleOrdered: return IsOrderedBlank(bytes) ? Currency() : Currency::FromDouble(OrderedDoubleOf(p));
    case Storage::kLogical:
    case Storage::kDate:
    case Storage::kOther: break;
  }
  Fail(number, "Um valor do tipo " + FieldTypeName(*field_) + " não pode ser lido como número");
}

std::optional<bool> FieldReader::Logical(std::span<const uint8_t> record, uint32_t number) const {
  if (field_->storage != Storage::kLogical) {
    Fail(number, "Um valor do tipo " + FieldTypeName(*field_) + " não pode ser lido como lógico");
  }
  if (IsNull(record)) return std::nullopt;
  const auto c = static_cast<char>(record[field_->offset]);
  switch (c) {
    case 'T':
    case 't':
    case 'Y':
    case 'y': return true;
    case 'F':
    case 'f':
    case 'N':
    case 'n': return false;
    case '?':
    case ' ':
    case '\0': return std::nullopt;
    default: break;
  }
  Fail(number, "Valor lógico inválido '" + EscapedBytes(std::string_view(&c, 1)) + "'");
}

}  // namespace sorvan::legacy
