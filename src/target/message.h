// Message: a row of values laid out as the server describes it (the input
// parameters or the output columns of a prepared statement). Each item keeps
// its SQL type, scale, length and NULL flag at the offsets the metadata gives;
// the buffer is handed to the client as it is, so nothing is copied per call.
// Datasets, statements and queries find their columns and parameters in it
// by name (IndexOfItem).
#pragma once

#include <firebird/Interface.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "target/fb_client.h"

namespace sorvan::target {

struct MessageItem {
  std::string name;   // column alias, or the parameter's name once known
  unsigned type = 0;  // SQL_VARYING, SQL_TEXT, SQL_SHORT, SQL_LONG, SQL_INT64, SQL_DOUBLE, ...
  int sub_type = 0;
  unsigned length = 0;  // bytes of the value (text: declared length; 1 byte per character here)
  int scale = 0;        // negative number of decimals for fixed point
  unsigned char_set = 0;
  bool nullable = true;
  bool computed = false;  // not written by an INSERT (the server gives no way to write it)
  unsigned offset = 0;
  unsigned null_offset = 0;
};

// Whether a value laid out for `a` can be copied into `b` as it is: the same
// type, length and scale.
inline bool SameSlot(const MessageItem& a, const MessageItem& b) {
  return a.type == b.type && a.length == b.length && a.scale == b.scale;
}

class Message {
 public:
  Message() = default;
  // Takes the layout from `metadata` (kept alive by the Message).
  explicit Message(Firebird::IMessageMetadata* metadata);
  // A row laid out here from the items' types and lengths (offsets are
  // recomputed), with no server metadata behind it: for writers that never
  // hand the buffer to the client.
  explicit Message(std::vector<MessageItem> layout);

  // Null for a row laid out here.
  Firebird::IMessageMetadata* Metadata() const { return metadata_.get(); }
  unsigned char* Buffer() { return buffer_.data(); }
  const unsigned char* Buffer() const { return buffer_.data(); }
  size_t BufferSize() const { return buffer_.size(); }
  size_t Count() const { return items_.size(); }
  const MessageItem& Item(size_t i) const { return items_[i]; }
  MessageItem& Item(size_t i) { return items_[i]; }

  bool IsNull(size_t i) const;
  void SetNull(size_t i, bool null);
  void SetAllNull();
  unsigned char* Data(size_t i) { return buffer_.data() + items_[i].offset; }
  const unsigned char* Data(size_t i) const { return buffer_.data() + items_[i].offset; }
  // Bytes the value occupies in the buffer (a VARCHAR's two length bytes included).
  unsigned DataSize(size_t i) const;

  // Reads back a value (used by the generator query and by tests).
  int64_t AsInt64(size_t i) const;       // integer types, scale ignored
  std::string AsLatin1(size_t i) const;  // text types as stored

 private:
  Released<Firebird::IMessageMetadata> metadata_;
  std::vector<MessageItem> items_;
  std::vector<unsigned char> buffer_;
};

// The index of the first item of `row` called `name`. Throws "FieldName: %s
// not found" when there is none, or no row at all (nullptr: a dataset not
// yet open, a statement not yet prepared).
size_t IndexOfItem(const Message* row, std::string_view name);

}  // namespace sorvan::target
