/*
 * Holds one row in a single byte buffer, with each value and its NULL flag at offsets kept in the
 * items. The offsets come either from the server's metadata or from a layout computed here; after
 * that both kinds are read and written alike. Both constructors end with every item NULL. Value
 * and flag are independent: writing through Data leaves the flag as it was, and the readers do not
 * look at it.
 */
#include "target/message.h"

#include <cstring>

#include "target/findings.h"

namespace sorvan::target {

using namespace Firebird;

Message::Message(IMessageMetadata* metadata) {
  metadata->addRef();
  metadata_.reset(metadata);
  Checked([&](ThrowStatusWrapper* st) {
    const unsigned count = metadata->getCount(st);
    items_.resize(count);
    for (unsigned i = 0; i < count; ++i) {
      MessageItem& item = items_[i];
      const char* alias = metadata->getAlias(st, i);
      const char* field = metadata->getField(st, i);
      item.name = alias && *alias ? alias : field ? field : "";
      // The lowest bit of a Firebird type code only says that NULL is allowed. Cleared, 449
      // becomes 448, SQL_VARYING, and the comparisons by type work.
      item.type = metadata->getType(st, i) & ~1u;
      item.sub_type = metadata->getSubType(st, i);
      item.length = metadata->getLength(st, i);
      item.scale = metadata->getScale(st, i);
      item.char_set = metadata->getCharSet(st, i);
      item.nullable = metadata->isNullable(st, i);
      item.offset = metadata->getOffset(st, i);
      item.null_offset = metadata->getNullOffset(st, i);
    }
    buffer_.assign(metadata->getMessageLength(st), 0);
  });
  // A zeroed buffer would read as not NULL, since a flag of 0 means a value is present.
  SetAllNull();
}

Message::Message(std::vector<MessageItem> layout) : items_(std::move(layout)) {
  unsigned at = 0;
  for (MessageItem& item : items_) {
    // Values start at multiples of 8, flags at even offsets. A VARCHAR(5) takes bytes 0 to 6 and
    // its flag 8 and 9; a 4-byte integer after it starts at 16, with its flag at 20, for 22 bytes
    // in all.
    at = (at + 7) & ~7u;
    item.offset = at;
    at += item.type == SQL_VARYING ? item.length + 2 : item.length;
    at = (at + 1) & ~1u;
    item.null_offset = at;
    at += 2;
  }
  buffer_.assign(at, 0);
  SetAllNull();
}

bool Message::IsNull(size_t i) const {
  int16_t flag;
  std::memcpy(&flag, buffer_.data() + items_[i].null_offset, sizeof flag);
  return flag != 0;
}

void Message::SetNull(size_t i, bool null) {
  const int16_t flag = null ? -1 : 0;
  std::memcpy(buffer_.data() + items_[i].null_offset, &flag, sizeof flag);
}

void Message::SetAllNull() {
  for (size_t i = 0; i < items_.size(); ++i) SetNull(i, true);
}

unsigned Message::DataSize(size_t i) const {
  const MessageItem& item = items_[i];
  return item.type == SQL_VARYING ? item.length + 2 : item.length;
}

int64_t Message::AsInt64(size_t i) const {
  const unsigned char* p = Data(i);
  switch (items_[i].type) {
    case SQL_SHORT: {
      int16_t v;
      // Copied out rather than read through a cast pointer, as the buffer is plain bytes. A
      // NUMERIC holding 12.34 at two decimals gives 1234.
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    case SQL_LONG: {
      int32_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    case SQL_INT64: {
      int64_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    default: throw ProgramFailure({ProgramFault::Kind::kColumnNotInteger, items_[i].name});
  }
}

std::string Message::AsLatin1(size_t i) const {
  const unsigned char* p = Data(i);
  const MessageItem& item = items_[i];
  if (item.type == SQL_VARYING) {
    uint16_t len;
    std::memcpy(&len, p, sizeof len);
    return std::string(reinterpret_cast<const char*>(p + 2), len);
  }
  // A fixed-length text comes back at its full declared length, padding included.
  if (item.type == SQL_TEXT) return std::string(reinterpret_cast<const char*>(p), item.length);
  throw ProgramFailure({ProgramFault::Kind::kColumnNotText, item.name});
}

size_t IndexOfItem(const Message* row, std::string_view name) {
  // A null row skips the loop and reaches the throw. Names must match exactly, case included.
  for (size_t i = 0; row && i < row->Count(); ++i) {
    if (row->Item(i).name == name) return i;
  }
  throw Failure("FieldName: " + std::string(name) + " not found");
}

}  // namespace sorvan::target
