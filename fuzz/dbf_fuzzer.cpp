// Fuzz target for the dBASE reader: header and descriptor decoding, the
// deletion-flag scan, the record-count check, field binding (every storage a
// declared kind accepts), the walk, every read of every field, the indexed
// lookup and the reading of a code-page file. Malformed input must end in sorvan::Failure, never in a
// crash; a table that opens must keep its promises (a walk visits
// RecordCount() records; a value read from a record is found by Locate).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/text_encoding.h"
#include "legacy/case_fold.h"
#include "legacy/code_page.h"
#include "legacy/code_page_choice.h"
#include "legacy/dbf_file.h"
#include "legacy/field_reader.h"
#include "legacy/legacy_table.h"

namespace {

using namespace sorvan::legacy;

std::unique_ptr<ByteSource> SourceOf(const uint8_t* data, size_t size) {
  return std::make_unique<MemorySource>(std::span<const uint8_t>(data, size), "fuzz.dbf");
}

// The kind a declared field gets so that it binds; nothing for storages no
// declared kind accepts. Every storage is listed, so a new one the reader
// learns does not go unfuzzed unnoticed.
std::optional<FieldKind> KindFor(const FieldLayout& field) {
  switch (field.storage) {
    case Storage::kText:
    case Storage::kVarText: return FieldKind::kText;
    case Storage::kDecimalText:
      return field.type == 'N' && field.decimals == 0 ? FieldKind::kSmallInt : FieldKind::kFloat;
    case Storage::kDouble:
    case Storage::kDoubleOrdered:
    case Storage::kCurrency: return FieldKind::kFloat;
    case Storage::kInt32:
    case Storage::kInt32Ordered: return FieldKind::kSmallInt;
    case Storage::kLogical: return FieldKind::kLogical;
    case Storage::kDate:
    case Storage::kOther: return std::nullopt;
  }
  return std::nullopt;
}

void ReadEverything(LegacyField& field) {
  try {
    (void)field.AsString();
  } catch (const sorvan::Failure&) {
  }
  try {
    (void)field.AsCurrency();
  } catch (const sorvan::Failure&) {
  }
  try {
    (void)field.AsInteger();
  } catch (const sorvan::Failure&) {
  }
  try {
    (void)field.AsBoolean();
  } catch (const sorvan::Failure&) {
  }
}

void FuzzTable(const uint8_t* data, size_t size) {
  std::unique_ptr<DbfFile> file;
  try {
    file = std::make_unique<DbfFile>(SourceOf(data, size));
  } catch (const sorvan::Failure&) {
    return;
  }
  const TableLayout& layout = file->Layout();
  if (file->LiveRecordCount() > layout.record_count) __builtin_trap();

  std::vector<std::string> names;
  names.reserve(layout.fields.size());
  std::vector<FieldDecl> decls;
  for (const FieldLayout& field : layout.fields) {
    const auto kind = KindFor(field);
    if (!kind) continue;
    names.push_back(field.name);
    decls.push_back({names.back(), *kind, *kind == FieldKind::kText ? 20 : 0});
  }
  const TableDecl decl{"Fuzz", "fuzz.dbf", decls};
  LegacyTable table(decl);
  try {
    table.OpenFrom(SourceOf(data, size));
  } catch (const sorvan::Failure&) {
    return;  // an unknown code page mark, for instance
  }
  try {
    table.CheckRecordCounts();
  } catch (const sorvan::Failure&) {
    // a copy cut short or a stale header: the walk below still must hold
  }

  int32_t visited = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    ++visited;
    for (const FieldDecl& field : decls) ReadEverything(table.FieldByName(field.name));
  }
  if (visited != table.RecordCount()) __builtin_trap();

  // Every text value of the first live record must be found again.
  table.First();
  if (table.Eof()) return;
  for (const FieldDecl& field : decls) {
    if (field.kind != FieldKind::kText) continue;
    try {
      const std::string key = table.AsString(field.name);
      if (!table.Locate(field.name, key, loCaseInsensitive)) __builtin_trap();
      if (FoldCase(table.AsString(field.name)) != FoldCase(key)) __builtin_trap();
      if (!table.Locate(field.name, key, loPartialKey)) __builtin_trap();
      if (!table.Locate(field.name, key, 0)) __builtin_trap();
    } catch (const sorvan::Failure&) {
      // a damaged value somewhere in the column
    }
    table.First();
  }
}

void FuzzText(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)ParseDecimalText(text);
  (void)FoldCase(text);
  try {
    (void)CodePageFromCpg(text, "fuzz.dbf");
  } catch (const sorvan::Failure& failure) {
    // The message shows the content escaped: it must stay valid UTF-8.
    if (!sorvan::IsValidUtf8(failure.what())) __builtin_trap();
  }
  if (size == 0) return;
  if (const auto page = CodePageOfMark(data[0])) {
    TextDecoder decoder(*page);
    (void)FoldCase(decoder.ToUtf8(text.substr(1)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzTable(data, size);
  if (size < 256) FuzzText(data, size);
  return 0;
}
