/*
 * Builds dBASE table bytes in two ways that share the same header and value encoding. DbfWriter
 * encodes each record as it is added and keeps it in memory; its settings are read only when Bytes
 * or WriteTo assembles the file, so they may be set before or after the records.
 * WriteDeclaredTable derives its fields from a declaration, writes the header first and then
 * reuses one record buffer for the whole table.
 */
#include "support/dbf_writer.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace sorvan::testing {
namespace {

// Types whose values are stored as raw bytes at full width, not as padded text.
bool IsBinaryType(char type) { return std::string_view("IYBT0+O@").find(type) != std::string_view::npos; }

// Selects the longer header and the wider field descriptors in BuildHeader.
bool IsDbase7(uint8_t version) { return version == 0x04 || version == 0x8C; }
bool IsVisualFoxPro(uint8_t version) { return version >= 0x30 && version <= 0x32; }

// Puts `value` into the field's `length` bytes at `dest`.
void EncodeValue(const DbfField& field, std::string_view value, char* dest) {
  const auto length = static_cast<size_t>(field.length);
  // Checked before anything is written, so a value can't run into the next field.
  if (value.size() > length) {
    throw std::invalid_argument("value '" + std::string(value) + "' is wider than field " + field.name);
  }
  if (IsBinaryType(field.type)) {
    // An empty binary value becomes zero bytes, since blanks would read as a number.
    if (value.empty()) {
      std::memset(dest, 0, length);
      return;
    }
    if (value.size() != length) throw std::invalid_argument("binary value of the wrong width for " + field.name);
  }
  std::memset(dest, ' ', length);
  // "7.5" in a numeric field of width 15 gets 12 blanks before it; in a text field the blanks
  // follow.
  const bool right_aligned = field.type == 'N' || field.type == 'F';
  std::memcpy(dest + (right_aligned ? length - value.size() : 0), value.data(), value.size());
}

// Overwrites two bytes already in `out`, low byte first: 0x0141 is stored as 41 01. The caller
// must have sized the string.
void PutLe16(std::string& out, size_t at, uint32_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void PutLe32(std::string& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Starts at 1 for the deletion flag that precedes the fields in every record.
int SumOfWidths(const std::vector<DbfField>& fields) {
  int sum = 1;
  for (const DbfField& field : fields) sum += field.length;
  return sum;
}

std::string BuildHeader(const std::vector<DbfField>& fields, uint8_t version, uint8_t mark, uint32_t record_count,
                        bool descriptor_end, std::string_view tail, int padding, std::optional<uint16_t> header_length,
                        std::optional<uint16_t> record_length) {
  const bool dbase7 = IsDbase7(version);
  const bool vfp = IsVisualFoxPro(version);
  std::string out(dbase7 ? 68 : 32, '\0');
  out[0] = static_cast<char>(version);
  // The year counts from 1900. A fixed date keeps the output the same from run to run.
  out[1] = 124;  // 2024-06-01
  out[2] = 6;
  out[3] = 1;
  PutLe32(out, 4, record_count);
  out[29] = static_cast<char>(mark);

  // Position of the next field within a record, past the deletion flag. After the loop it is the
  // full record length, stored at byte 10.
  int offset = 1;
  for (const DbfField& field : fields) {
    std::string d(dbase7 ? 48 : 32, '\0');
    const size_t name_size = dbase7 ? 32 : 11;
    // Before dBASE 7 at most 10 characters are copied, so the 11-byte name keeps a closing zero;
    // longer names are cut. dBASE 7 may fill all 32 bytes.
    std::memcpy(d.data(), field.name.data(), std::min(field.name.size(), name_size - (dbase7 ? 0 : 1)));
    const size_t type_at = dbase7 ? 32 : 11;
    d[type_at] = field.type;
    int length = field.length;
    int decimals = field.decimals;
    // One byte can't hold a width above 255: 300 is stored as length 44 and decimals 1, as 1 * 256
    // + 44 = 300.
    if (field.type == 'C' && length > 255) {  // the high byte goes into the decimals
      decimals = length >> 8;
      length &= 0xFF;
    }
    // The older descriptor has four bytes between type and length, which puts length at 16 and
    // decimals at 17; in dBASE 7 they follow the type directly, at 33 and 34.
    d[type_at + 1 + (dbase7 ? 0 : 4)] = static_cast<char>(length);
    d[type_at + 2 + (dbase7 ? 0 : 4)] = static_cast<char>(decimals);
    if (!dbase7) {
      if (vfp) PutLe32(d, 12, static_cast<uint32_t>(offset));
      d[18] = static_cast<char>(field.flags);
    }
    out += d;
    offset += field.length;
  }
  if (descriptor_end) out.push_back('\x0D');
  if (vfp) out.append(263, '\0');  // the database backlink
  out += tail;
  out.append(static_cast<size_t>(padding), '\0');

  // Stored last because the length covers the descriptors, terminator, backlink, tail and padding.
  // Three dBASE III fields give 32 + 3 * 32 + 1 = 129. An override changes only the stored number,
  // not the bytes written.
  PutLe16(out, 8, header_length.value_or(static_cast<uint16_t>(out.size())));
  PutLe16(out, 10, record_length.value_or(static_cast<uint16_t>(offset)));
  return out;
}

}  // namespace

DbfWriter::DbfWriter(std::vector<DbfField> fields) : fields_(std::move(fields)) {}

DbfWriter& DbfWriter::Version(uint8_t version) {
  version_ = version;
  return *this;
}
DbfWriter& DbfWriter::CodePageMark(uint8_t mark) {
  code_page_mark_ = mark;
  return *this;
}
DbfWriter& DbfWriter::NoEndMark() {
  end_mark_ = false;
  return *this;
}
DbfWriter& DbfWriter::HeaderRecordCount(uint32_t count) {
  header_record_count_ = count;
  return *this;
}
DbfWriter& DbfWriter::HeaderLength(uint16_t length) {
  header_length_ = length;
  return *this;
}
DbfWriter& DbfWriter::RecordLength(uint16_t length) {
  record_length_ = length;
  return *this;
}
DbfWriter& DbfWriter::HeaderPadding(int bytes) {
  header_padding_ = bytes;
  return *this;
}
DbfWriter& DbfWriter::NoDescriptorEnd() {
  descriptor_end_ = false;
  return *this;
}
DbfWriter& DbfWriter::HeaderTail(std::string bytes) {
  header_tail_ = std::move(bytes);
  return *this;
}

// Encoding happens here, so a value that is too wide throws from this call and not when the file
// is written.
DbfWriter& DbfWriter::Add(std::vector<std::string> values) {
  records_.push_back(EncodeRecord(values, false));
  return *this;
}

DbfWriter& DbfWriter::AddDeleted(std::vector<std::string> values) {
  records_.push_back(EncodeRecord(values, true));
  return *this;
}

// Puts the values into field order and then encodes them like Add. If a name is given twice the
// later value wins.
DbfWriter& DbfWriter::AddNamed(const std::vector<std::pair<std::string, std::string>>& values, bool deleted) {
  std::vector<std::string> ordered(fields_.size());
  for (const auto& [name, value] : values) {
    size_t i = 0;
    while (i < fields_.size() && fields_[i].name != name) ++i;
    if (i == fields_.size()) throw std::invalid_argument("no field " + name);
    ordered[i] = value;
  }
  records_.push_back(EncodeRecord(ordered, deleted));
  return *this;
}

// Neither length nor content is checked, so a record can be shorter or longer than the fields call
// for.
DbfWriter& DbfWriter::AddRaw(std::string bytes) {
  records_.push_back(std::move(bytes));
  return *this;
}

int DbfWriter::RecordLengthOfFields() const { return SumOfWidths(fields_); }

std::string DbfWriter::EncodeRecord(const std::vector<std::string>& values, bool deleted) const {
  if (values.size() > fields_.size()) throw std::invalid_argument("more values than fields");
  std::string record(static_cast<size_t>(SumOfWidths(fields_)), ' ');
  record[0] = deleted ? '*' : ' ';
  size_t offset = 1;
  for (size_t i = 0; i < fields_.size(); ++i) {
    // Fields past the last given value are encoded as empty: blanks for text and numbers, zeros
    // for binary types.
    EncodeValue(fields_[i], i < values.size() ? values[i] : std::string(), record.data() + offset);
    offset += static_cast<size_t>(fields_[i].length);
  }
  return record;
}

std::string DbfWriter::Header(uint32_t record_count) const {
  return BuildHeader(fields_, version_, code_page_mark_, record_count, descriptor_end_, header_tail_, header_padding_,
                     header_length_, record_length_);
}

std::string DbfWriter::Bytes() const {
  // Deleted records count too, since they still take up space in the file.
  std::string out = Header(header_record_count_.value_or(static_cast<uint32_t>(records_.size())));
  for (const std::string& record : records_) out += record;
  if (end_mark_) out.push_back('\x1A');
  return out;
}

std::filesystem::path DbfWriter::WriteTo(const std::filesystem::path& file) const {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  const std::string bytes = Bytes();
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

std::string Int32Le(int32_t value) {
  std::string out(4, '\0');
  PutLe32(out, 0, static_cast<uint32_t>(value));
  return out;
}

std::string Int64Le(int64_t value) {
  std::string out(8, '\0');
  const auto bits = static_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) out[static_cast<size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  return out;
}

// Copies the bit pattern without converting the number: 1.0 becomes six zero bytes, then F0 3F.
std::string DoubleLe(double value) {
  int64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return Int64Le(bits);
}

std::vector<DbfField> FieldsFor(const legacy::TableDecl& decl) {
  std::vector<DbfField> fields;
  for (const legacy::FieldDecl& field : decl.fields) {
    switch (field.kind) {
      case legacy::FieldKind::kText: fields.push_back({std::string(field.name), 'C', field.size}); break;
      case legacy::FieldKind::kFloat: fields.push_back({std::string(field.name), 'N', 15, 4}); break;
      case legacy::FieldKind::kSmallInt: fields.push_back({std::string(field.name), 'N', 4, 0}); break;
      case legacy::FieldKind::kLogical: fields.push_back({std::string(field.name), 'L', 1}); break;
    }
  }
  return fields;
}

// ---- streaming writer for declared tables ----

DeclaredRecord::DeclaredRecord(const std::vector<DbfField>& fields, const std::vector<int>& offsets,
                               const std::unordered_map<std::string, int>& by_name, std::string blank)
    : fields_(&fields), offsets_(&offsets), by_name_(&by_name), blank_(std::move(blank)), bytes_(blank_) {}

// Restores both the blank fields and the live flag, undoing Set and Delete.
void DeclaredRecord::Reset() { bytes_ = blank_; }

DeclaredRecord& DeclaredRecord::Set(std::string_view field, std::string_view value) {
  const auto it = by_name_->find(std::string(field));
  if (it == by_name_->end()) throw std::invalid_argument("no field " + std::string(field));
  const auto i = static_cast<size_t>(it->second);
  // The offsets already include the deletion flag. EncodeValue refills the whole field, so a
  // second Set leaves nothing of the first.
  EncodeValue((*fields_)[i], value, bytes_.data() + (*offsets_)[i]);
  return *this;
}

DeclaredRecord& DeclaredRecord::Delete() {
  // Marks only the flag byte; the field values stay in the record.
  bytes_[0] = '*';
  return *this;
}

void WriteDeclaredTable(const std::filesystem::path& file, const legacy::TableDecl& decl, int32_t record_count,
                        const std::function<void(int32_t, DeclaredRecord&)>& fill, uint8_t code_page_mark) {
  const std::vector<DbfField> fields = FieldsFor(decl);
  std::vector<int> offsets;
  std::unordered_map<std::string, int> by_name;
  // Widths 6 and 15 give offsets 1 and 7 and a record of 22 bytes.
  int offset = 1;
  for (const DbfField& field : fields) {
    by_name.emplace(field.name, static_cast<int>(offsets.size()));
    offsets.push_back(offset);
    offset += field.length;
  }
  std::string blank(static_cast<size_t>(offset), ' ');
  for (size_t i = 0; i < fields.size(); ++i) EncodeValue(fields[i], "", blank.data() + offsets[i]);

  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // The count goes into the header before any record exists, so the loop below must write exactly
  // that many.
  const std::string header = BuildHeader(fields, kDbase3, code_page_mark, static_cast<uint32_t>(record_count), true, "",
                                         0, std::nullopt, std::nullopt);
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  // The record keeps pointers to these locals, so they must outlive it and stay unchanged while it
  // is in use.
  DeclaredRecord record(fields, offsets, by_name, blank);
  for (int32_t i = 0; i < record_count; ++i) {
    // Without this, fields that `fill` leaves alone would keep the previous record's values.
    record.Reset();
    if (fill) fill(i, record);
    out.write(record.bytes_.data(), static_cast<std::streamsize>(record.bytes_.size()));
  }
  out.put('\x1A');
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace sorvan::testing
