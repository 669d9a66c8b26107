// Field: one column of a dataset row or one parameter of a statement, set by
// the rules of its declared SQL type:
//  - text columns: trailing characters up to U+0020 removed, cut to the
//    declared length without error, converted to ISO8859_1 (transliterated
//    where Latin-1 has no such character), fixed-length padded with blanks;
//    an empty result is NULL only for a BLANKISNULL column;
//  - integer columns: the integer text rule, NULL (or 0 when NOT NULL) for empty text;
//  - fixed point (NUMERIC/DECIMAL): the value at the column's scale, rounded
//    half to even, sent as a scaled integer so the server rounds nothing;
//  - floating point: the nearest double.
// A Field points into a Message owned by its dataset or statement, which must
// outlive it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/currency.h"
#include "target/message.h"

namespace sorvan::target {

class Field;
// How a text given to a field differs from what it stores: cut to the
// column's length, or (uncut) with a character the database's ISO8859_1
// cannot hold replaced by its nearest form ("€" -> "EUR", "─" -> "-").
enum class TextChange { kCut, kReplaced };
// Told of every text stored otherwise than given: the field, the text as
// given (without its trailing blanks) and as stored, both UTF-8, and how.
using TextCutHook =
    std::function<void(const Field&, std::string_view before, std::string_view after, TextChange change)>;

class Field {
 public:
  // `on_cut`, when given, must outlive the field.
  Field(Message& message, size_t index, bool blank_is_null = false, const TextCutHook* on_cut = nullptr)
      : message_(&message), index_(index), blank_is_null_(blank_is_null), on_cut_(on_cut) {}

  const std::string& Name() const { return message_->Item(index_).name; }
  const MessageItem& Item() const { return message_->Item(index_); }
  bool IsNull() const { return message_->IsNull(index_); }
  void Clear() { message_->SetNull(index_, true); }

  void AsString(std::string_view utf8);
  void AsInteger(int32_t value);
  void AsCurrency(Currency value);

  // Reads back what is stored (tests and diagnostics).
  std::string StoredText() const;
  // The same without the blanks at its end, as the target compares texts
  // (a key, whatever the length of its column).
  std::string ComparedText() const;

 private:
  void SetText(std::string_view utf8);
  // Stores an integer column's value; a fixed-point column takes it at the
  // column's scale (12.34 at two decimals is 1234).
  void SetInteger(int64_t value);
  void SetDouble(double value);

  Message* message_;
  size_t index_;
  bool blank_is_null_;
  const TextCutHook* on_cut_;
};

// Whether the item is NUMERIC/DECIMAL (fixed point) rather than a plain integer.
bool IsFixedPoint(const MessageItem& item);

}  // namespace sorvan::target
