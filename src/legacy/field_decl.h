// The declared layout of a legacy table: which fields the import expects in a
// dBASE file, of which kind and (for text) of which width. Declarations are
// plain constant data; whoever builds a LegacyTable from a TableDecl keeps the
// declaration (and the field array it points at) alive for the table's life.
#pragma once

#include <span>
#include <string_view>

namespace sorvan::legacy {

// The four kinds a declared field can have. A file field of a compatible
// dBASE type binds to it when the table opens.
enum class FieldKind { kText, kFloat, kSmallInt, kLogical };

// The kind's type name as the type-mismatch message shows it:
// "String", "Float", "SmallInt", "Boolean".
constexpr std::string_view KindTypeName(FieldKind kind) {
  switch (kind) {
    case FieldKind::kText: return "String";
    case FieldKind::kFloat: return "Float";
    case FieldKind::kSmallInt: return "SmallInt";
    case FieldKind::kLogical: return "Boolean";
  }
  return "Unknown";
}

// One declared field. `size` is the declared width of a text field (20 where
// the window declares none) and 0 for the other kinds. The width never cuts a
// value: a read returns the whole stored value.
struct FieldDecl {
  std::string_view name;
  FieldKind kind;
  int size;
};

// One legacy table: the component's name, the file it reads and its declared
// fields in declaration order.
struct TableDecl {
  std::string_view component;
  std::string_view file_name;
  std::span<const FieldDecl> fields;
};

}  // namespace sorvan::legacy
