// DbfWriter: writes small dBASE tables from synthetic values for tests: any
// fields (name, type letter, width, decimals, Visual FoxPro flags), records
// live or deleted, the version byte, the code-page mark, what follows the
// descriptors inside the header, and knobs that spoil the header (record
// count, header length, record length) or cut the file.
// Values are raw bytes as stored in the file (already in the table's code
// page): text is padded with blanks on the right, numbers on the left; binary
// fields take exactly their width (see the Int32Le/Int64Le/DoubleLe helpers).
//
// WriteDeclaredTable streams a table holding every declared field of a
// legacy TableDecl, with mostly blank records, for stage tests and large
// benchmark folders; memory stays flat whatever the record count.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "legacy/field_decl.h"

namespace sorvan::testing {

struct DbfField {
  std::string name;
  char type = 'C';
  int length = 10;
  int decimals = 0;
  uint8_t flags = 0;  // Visual FoxPro field flags (0x02: nullable)
};

// Version bytes of the families the reader knows.
constexpr uint8_t kDbase3 = 0x03;
constexpr uint8_t kDbase3Memo = 0x83;
constexpr uint8_t kDbase4Memo = 0x8B;
constexpr uint8_t kDbase7 = 0x04;
constexpr uint8_t kFoxPro2Memo = 0xF5;
constexpr uint8_t kVisualFoxPro = 0x30;
constexpr uint8_t kVisualFoxProVarchar = 0x32;

class DbfWriter {
 public:
  explicit DbfWriter(std::vector<DbfField> fields);

  DbfWriter& Version(uint8_t version);
  DbfWriter& CodePageMark(uint8_t mark);
  // Without the 0x1A byte after the last record.
  DbfWriter& NoEndMark();
  // Header values that disagree with the fields or records.
  DbfWriter& HeaderRecordCount(uint32_t count);
  DbfWriter& HeaderLength(uint16_t length);
  DbfWriter& RecordLength(uint16_t length);
  // Extra bytes after the field terminator, inside the header.
  DbfWriter& HeaderPadding(int bytes);
  // Bytes right after the field terminator (and Visual FoxPro's backlink),
  // before any padding, inside the header: a dBASE 7 field-properties block,
  // a backlink written under another version byte.
  DbfWriter& HeaderTail(std::string bytes);
  // No 0x0D after the last field descriptor.
  DbfWriter& NoDescriptorEnd();

  // One record; values in field order, missing trailing values blank.
  DbfWriter& Add(std::vector<std::string> values);
  DbfWriter& AddDeleted(std::vector<std::string> values);
  // One record by field name; unnamed fields blank.
  DbfWriter& AddNamed(const std::vector<std::pair<std::string, std::string>>& values, bool deleted = false);
  // A record's bytes exactly as given, deletion flag included.
  DbfWriter& AddRaw(std::string bytes);

  int RecordLengthOfFields() const;
  std::string Bytes() const;
  std::filesystem::path WriteTo(const std::filesystem::path& file) const;

 private:
  std::string EncodeRecord(const std::vector<std::string>& values, bool deleted) const;
  std::string Header(uint32_t record_count) const;

  std::vector<DbfField> fields_;
  uint8_t version_ = kDbase3;
  uint8_t code_page_mark_ = 0;
  bool end_mark_ = true;
  bool descriptor_end_ = true;
  int header_padding_ = 0;
  std::string header_tail_;
  std::optional<uint32_t> header_record_count_;
  std::optional<uint16_t> header_length_;
  std::optional<uint16_t> record_length_;
  std::vector<std::string> records_;
};

// Binary field values, little-endian.
std::string Int32Le(int32_t value);
std::string Int64Le(int64_t value);
std::string DoubleLe(double value);

// The fields a table written for `decl` gets: text as C of the declared
// width, floating numbers as N(15,4), small integers as N(4,0), logicals as L.
std::vector<DbfField> FieldsFor(const legacy::TableDecl& decl);

// One record of a WriteDeclaredTable run; starts blank and live.
class DeclaredRecord {
 public:
  // Stores `value` (raw bytes) in the named field; throws for an unknown
  // field or a value wider than the field.
  DeclaredRecord& Set(std::string_view field, std::string_view value);
  DeclaredRecord& Delete();

 private:
  friend void WriteDeclaredTable(const std::filesystem::path&, const legacy::TableDecl&, int32_t,
                                 const std::function<void(int32_t, DeclaredRecord&)>&, uint8_t);
  DeclaredRecord(const std::vector<DbfField>& fields, const std::vector<int>& offsets,
                 const std::unordered_map<std::string, int>& by_name, std::string blank);
  void Reset();

  const std::vector<DbfField>* fields_;
  const std::vector<int>* offsets_;
  const std::unordered_map<std::string, int>* by_name_;
  std::string blank_;
  std::string bytes_;
};

// Writes `record_count` records for `decl` to `file`, calling `fill` (when
// given) for each record to set its fields. dBASE III, with `code_page_mark`.
void WriteDeclaredTable(const std::filesystem::path& file, const legacy::TableDecl& decl, int32_t record_count,
                        const std::function<void(int32_t, DeclaredRecord&)>& fill = {}, uint8_t code_page_mark = 0x03);

}  // namespace sorvan::testing
