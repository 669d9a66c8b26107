// The decoding of one field's stored bytes into values: text (blank padding
// dropped at the end, converted to UTF-8), Currency, and logical. Numbers
// written as characters are parsed strictly: blanks around them are ignored,
// an empty field reads as 0, anything else that is not a plain decimal
// number fails with "Invalid floating point operation" and a second line
// naming the file, the field, the record and the stored text. A dBASE 7
// number stored as zero bytes was never entered: it reads as empty text and
// as 0.
// A FieldReader borrows the layouts and the file label it is given; they must
// outlive it. It keeps no record: every call gets the record's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/currency.h"
#include "legacy/code_page.h"
#include "legacy/dbf_layout.h"

namespace sorvan::legacy {

class FieldReader {
 public:
  FieldReader(const TableLayout& table, const FieldLayout& field, const std::string& file_label);

  // Each read takes the whole record (deletion flag at byte 0) and its
  // 1-based number in the file, which messages name.
  std::string Text(std::span<const uint8_t> record, uint32_t number, TextDecoder& decoder) const;
  Currency ToCurrency(std::span<const uint8_t> record, uint32_t number) const;
  // True, false, or nothing for an unknown ("?" or blank) value.
  std::optional<bool> Logical(std::span<const uint8_t> record, uint32_t number) const;
  // Visual FoxPro's null marker; always false elsewhere.
  bool IsNull(std::span<const uint8_t> record) const;

 private:
  std::string_view StoredBytes(std::span<const uint8_t> record, uint32_t number) const;
  [[noreturn]] void Fail(uint32_t number, const std::string& what, std::string_view stored = {}) const;

  const TableLayout* table_;
  const FieldLayout* field_;
  const std::string* file_label_;
};

// The stored text without the blanks and NULs that pad it at the end.
std::string_view WithoutTrailingPadding(std::string_view text);

// The stored text without padding at either end.
std::string_view WithoutPadding(std::string_view text);

// The strict reading of a number written as characters; nothing when the
// text is not a plain decimal number. Blanks (and NULs) around it are
// ignored; an empty text reads as 0.
std::optional<double> ParseDecimalText(std::string_view text);

}  // namespace sorvan::legacy
