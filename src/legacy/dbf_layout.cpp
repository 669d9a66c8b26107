#include "legacy/dbf_layout.h"

#include <algorithm>
#include <optional>
#include <span>

#include "core/ascii.h"
#include "core/bytes.h"
#include "core/failure.h"
#include "core/text_encoding.h"
#include "core/trim.h"

namespace sorvan::legacy {
namespace {

constexpr uint32_t kMainHeaderSize = 32;
constexpr uint32_t kDbase7HeaderSize = 68;
constexpr uint32_t kDescriptorSize = 32;
constexpr uint32_t kDbase7DescriptorSize = 48;
constexpr uint8_t kDescriptorEnd = 0x0D;
// Some writers end the descriptors with a line feed instead.
constexpr uint8_t kDescriptorEndLineFeed = 0x0A;
constexpr uint32_t kVfpBacklinkSize = 263;
// dBASE 7's field-properties block starts with a 16-byte head whose last two
// bytes are the block's size.
constexpr uint32_t kDbase7PropertiesHeadSize = 16;
constexpr uint32_t kDbase7PropertiesSizeAt = 14;
constexpr uint8_t kVfpNullableFlag = 0x02;

std::optional<FormatFamily> FamilyOf(uint8_t version) {
  switch (version) {
    case 0x03:  // dBASE III/IV/5, FoxBASE+, FoxPro, Clipper, no memo
    case 0x05:  // dBASE 5, no memo
    case 0x43:  // dBASE IV SQL table, no memo
    case 0x63:  // dBASE IV SQL system table, no memo
    case 0x7B:  // dBASE IV with memo
    case 0x83:  // dBASE III+ / FoxBASE+ with memo
    case 0x8B:  // dBASE IV with memo
    case 0xCB:  // dBASE IV SQL table with memo
    case 0xE5:  // Clipper with SMT memo
    case 0xF5:  // FoxPro 2.x with memo
    case 0xFB:  // FoxBASE with memo
      return FormatFamily::kDbase;
    case 0x04:  // dBASE 7, no memo
    case 0x8C:  // dBASE 7 with memo
      return FormatFamily::kDbase7;
    case 0x30:  // Visual FoxPro
    case 0x31:  // Visual FoxPro with autoincrement fields
    case 0x32:  // Visual FoxPro with varchar/varbinary fields
      return FormatFamily::kVisualFoxPro;
    default: return std::nullopt;
  }
}

Storage StorageOf(char type, FormatFamily family) {
  const bool vfp = family == FormatFamily::kVisualFoxPro;
  const bool dbase7 = family == FormatFamily::kDbase7;
  switch (type) {
    case 'C': return Storage::kText;
    case 'V': return vfp ? Storage::kVarText : Storage::kOther;
    case 'N':
    case 'F': return Storage::kDecimalText;
    case 'L': return Storage::kLogical;
    case 'D': return Storage::kDate;
    case 'I': return dbase7 ? Storage::kInt32Ordered : Storage::kInt32;
    case '+': return dbase7 ? Storage::kInt32Ordered : Storage::kOther;
    case 'Y': return dbase7 ? Storage::kOther : Storage::kCurrency;
    case 'B': return vfp ? Storage::kDouble : Storage::kOther;  // dBASE 5/7: binary memo
    case 'O': return dbase7 ? Storage::kDoubleOrdered : Storage::kOther;
    default: return Storage::kOther;
  }
}

// The width a stored value of this storage must have; 0 when any width goes.
uint32_t FixedLength(Storage storage) {
  switch (storage) {
    case Storage::kLogical: return 1;
    case Storage::kDate: return 8;
    case Storage::kInt32:
    case Storage::kInt32Ordered: return 4;
    case Storage::kCurrency:
    case Storage::kDouble:
    case Storage::kDoubleOrdered: return 8;
    default: return 0;
  }
}

class HeaderReader {
 public:
  explicit HeaderReader(ByteSource& source) : source_(source), file_(source.Label()) {}

  TableLayout Read() {
    const uint64_t size = source_.Size();
    if (size < kMainHeaderSize) {
      Fail("é curto demais para ser uma tabela dBASE (" + std::to_string(size) + " bytes)");
    }
    uint8_t head[kMainHeaderSize];
    source_.ReadAt(0, head);

    TableLayout layout;
    layout.version = head[0];
    const auto family = FamilyOf(layout.version);
    if (!family) {
      Fail("não é uma tabela dBASE que o programa saiba ler (byte de versão " + HexByte(head[0]) + ")");
    }
    layout.family = *family;
    layout.header_record_count = LittleEndian32(head + 4);
    layout.header_length = LittleEndian16(head + 8);
    layout.record_length = LittleEndian16(head + 10);
    layout.code_page_mark = head[29];

    const bool dbase7 = layout.family == FormatFamily::kDbase7;
    const uint32_t first_descriptor = dbase7 ? kDbase7HeaderSize : kMainHeaderSize;
    const uint32_t descriptor_size = dbase7 ? kDbase7DescriptorSize : kDescriptorSize;
    if (layout.header_length < first_descriptor + descriptor_size) {
      Fail("declara um cabeçalho de " + std::to_string(layout.header_length) +
           " bytes, pequeno demais para conter um campo");
    }
    if (layout.header_length > size) {
      Fail("declara um cabeçalho de " + std::to_string(layout.header_length) + " bytes, mas o arquivo tem só " +
           std::to_string(size));
    }
    if (layout.record_length == 0) Fail("declara registros de 0 bytes");

    std::vector<uint8_t> header(layout.header_length);
    source_.ReadAt(0, header);
    const uint32_t end = ReadDescriptors(header, first_descriptor, descriptor_size, layout);
    CheckRecordLength(layout);
    // Only once the fields are known to fill the record: what lies after the
    // descriptors then tells whether the header length can be right.
    CheckHeaderTail(header, end, layout);
    AssignNullBits(layout);

    const uint64_t whole_records = (size - layout.header_length) / layout.record_length;
    layout.records_in_file = whole_records;
    layout.record_count = static_cast<uint32_t>(std::min<uint64_t>(layout.header_record_count, whole_records));
    return layout;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const { throw Failure("O arquivo " + file_ + " " + what + "."); }

  // Reads the field descriptors; returns where they end (the terminator's
  // position, or the header's length when it has none).
  uint32_t ReadDescriptors(const std::vector<uint8_t>& header, uint32_t first, uint32_t size,
                           TableLayout& layout) const {
    const bool dbase7 = layout.family == FormatFamily::kDbase7;
    const uint32_t name_size = dbase7 ? 32 : 11;
    uint32_t pos = first;
    for (; pos < header.size(); pos += size) {
      if (header[pos] == kDescriptorEnd) break;
      if (header[pos] == kDescriptorEndLineFeed && TailFits(header, pos, layout.family)) break;
      const size_t number = layout.fields.size() + 1;
      if (pos + size > header.size()) {
        Fail("tem descritores de campo que passam do tamanho do cabeçalho (descritor " + std::to_string(number) + ")");
      }
      const uint8_t* d = header.data() + pos;
      FieldLayout field;
      field.name = DescriptorName(d, name_size, number);
      field.type = static_cast<char>(d[dbase7 ? 32 : 11]);
      field.length = d[dbase7 ? 33 : 16];
      field.decimals = d[dbase7 ? 34 : 17];
      if (field.type == 'C' && field.decimals != 0) {
        // Long character fields keep the high byte of the width in the
        // decimals byte (CheckRecordLength may undo this).
        field.length += static_cast<uint32_t>(field.decimals) << 8;
      }
      field.storage = StorageOf(field.type, layout.family);
      const uint32_t fixed = FixedLength(field.storage);
      if (field.length == 0) {
        field.problem = "tem largura 0";
      } else if (fixed != 0 && field.length != fixed) {
        field.problem = "é do tipo " + FieldTypeName(field) + " com largura " + std::to_string(field.length) +
                        " em vez de " + std::to_string(fixed);
      }
      for (FieldLayout& other : layout.fields) {
        if (EqualsIgnoringAsciiCase(other.name, field.name)) other.problem = field.problem = "aparece duas vezes";
      }
      if (layout.family == FormatFamily::kVisualFoxPro) {
        if ((d[18] & kVfpNullableFlag) != 0 && field.type != '0') field.null_bit = 0;  // numbered later
        if (field.type == '0') {
          if (layout.null_flags_field >= 0) Fail("tem mais de um campo _NullFlags");
          layout.null_flags_field = static_cast<int>(layout.fields.size());
        }
      }
      layout.fields.push_back(std::move(field));
    }
    if (layout.fields.empty()) Fail("não declara nenhum campo");
    return pos;
  }

  void CheckHeaderTail(const std::vector<uint8_t>& header, uint32_t end, const TableLayout& layout) const {
    if (end < header.size() && !TailFits(header, end, layout.family)) {
      Fail("tem bytes que não são de preenchimento entre o fim dos descritores (byte " + std::to_string(end) +
           ") e o primeiro registro (byte " + std::to_string(header.size()) +
           "): o tamanho do cabeçalho está errado e deslocaria todos os campos");
    }
  }

  // Whether the bytes between the descriptors' terminator at `end` and the
  // first record are what writers put there. Anything else means the header
  // length is wrong, and reading on would shift every field:
  //  - padding (NUL bytes);
  //  - Visual FoxPro's 263-byte backlink to its database container, then
  //    padding;
  //  - the same 263 bytes exactly filling the rest of the header under
  //    another version byte, as some writers leave them (the fields must
  //    already fill the record: a header a few bytes off is still refused);
  //  - dBASE 7's field-properties block (validity checks, defaults, custom
  //    properties), when the header holds the size its head declares.
  static bool TailFits(const std::vector<uint8_t>& header, uint32_t end, FormatFamily family) {
    const std::span<const uint8_t> tail = std::span<const uint8_t>(header).subspan(end + 1);
    const auto padding = [](std::span<const uint8_t> bytes) {
      return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
    };
    if (padding(tail)) return true;
    if (family == FormatFamily::kVisualFoxPro) {
      return tail.size() <= kVfpBacklinkSize || padding(tail.subspan(kVfpBacklinkSize));
    }
    if (tail.size() == kVfpBacklinkSize) return true;
    if (family == FormatFamily::kDbase7 && tail.size() >= kDbase7PropertiesHeadSize) {
      return LittleEndian16(tail.data() + kDbase7PropertiesSizeAt) <= tail.size();
    }
    return false;
  }

  std::string DescriptorName(const uint8_t* d, uint32_t name_size, size_t number) const {
    std::string stored;
    for (uint32_t i = 0; i < name_size && d[i] != 0; ++i) stored.push_back(static_cast<char>(d[i]));
    std::string name(TrimEnd(stored, [](char c) { return c == ' '; }));
    if (name.empty()) Fail("tem um campo sem nome (descritor " + std::to_string(number) + ")");
    for (char c : name) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) {
        Fail("tem um nome de campo com caracteres de controle (descritor " + std::to_string(number) + ")");
      }
    }
    return name;
  }

  // Places the fields in the record and checks that they fill it exactly.
  // Spreadsheet exporters set the decimals byte of character fields: when
  // reading it as the width's high byte overruns the record and the low
  // byte alone fits, the low byte is the width.
  void CheckRecordLength(TableLayout& layout) const {
    auto total = [&](bool low_byte_only) {
      uint64_t sum = 1;  // the deletion flag
      for (const FieldLayout& f : layout.fields) {
        sum += low_byte_only && f.type == 'C' ? (f.length & 0xFF) : f.length;
      }
      return sum;
    };
    uint64_t expected = total(false);
    if (expected != layout.record_length && total(true) == layout.record_length) {
      for (FieldLayout& f : layout.fields) {
        if (f.type == 'C') f.length &= 0xFF;
      }
      expected = layout.record_length;
    }
    for (FieldLayout& f : layout.fields) {
      if (f.type == 'C') f.decimals = 0;
    }
    if (expected != layout.record_length) {
      Fail("tem registros de " + std::to_string(layout.record_length) + " bytes, mas seus campos somam " +
           std::to_string(expected) + " (com o marcador de apagado)");
    }
    uint32_t offset = 1;
    for (FieldLayout& f : layout.fields) {
      f.offset = offset;
      offset += f.length;
    }
  }

  // Visual FoxPro keeps, per record, one bit in _NullFlags for every
  // variable-length field (set when the value is shorter than the field) and
  // one for every nullable field (set when the value is null), in field order.
  void AssignNullBits(TableLayout& layout) const {
    if (layout.family != FormatFamily::kVisualFoxPro) return;
    int next_bit = 0;
    for (FieldLayout& field : layout.fields) {
      if (field.storage == Storage::kVarText || field.type == 'Q') field.varlength_bit = next_bit++;
      if (field.null_bit == 0) field.null_bit = next_bit++;
    }
    if (next_bit == 0) return;
    if (layout.null_flags_field < 0) Fail("tem campos anuláveis ou de tamanho variável, mas nenhum campo _NullFlags");
    const uint32_t available = layout.fields[static_cast<size_t>(layout.null_flags_field)].length * 8;
    if (static_cast<uint32_t>(next_bit) > available) {
      Fail("precisa de " + std::to_string(next_bit) + " bits de nulo, mas seu campo _NullFlags tem " +
           std::to_string(available));
    }
  }

  ByteSource& source_;
  const std::string& file_;
};

}  // namespace

TableLayout ReadLayout(ByteSource& source) { return HeaderReader(source).Read(); }

std::string FieldTypeName(const FieldLayout& field) {
  switch (field.type) {
    case 'C':
    case 'V': return "String";
    case 'N': return field.decimals > 0 ? "Float" : "Integer";
    case 'F': return "Float";
    case 'L': return "Boolean";
    case 'D': return "Date";
    case 'I': return "Integer";
    case '+': return "AutoInc";
    case 'Y': return "Currency";
    case 'B': return field.storage == Storage::kDouble ? "Float" : "Blob";
    case 'O': return "Double";
    case 'T':
    case '@': return "DateTime";
    case 'M': return "Memo";
    case 'G':
    case 'P': return "Graphic";
    case 'W': return "Blob";
    case 'Q': return "VarBytes";
    case '0': return "NullFlags";
    default: break;
  }
  const auto byte = static_cast<unsigned char>(field.type);
  if (byte > 0x20 && byte < 0x7F) return std::string("Unknown type '") + field.type + "'";
  return "Unknown type " + HexByte(byte);
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace sorvan::legacy
