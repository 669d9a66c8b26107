// The layout of a dBASE table file, read from its header: the format family
// (from the version byte), the code-page mark, the header and record lengths,
// the record count the file can really deliver, and the field descriptors
// with each field's place in the record. Covers dBASE III, III+, IV, 5 and 7,
// FoxBASE+, FoxPro 2.x and Visual FoxPro. A header that cannot be right fails
// with a Failure naming the file: a record length that disagrees with the
// fields, descriptors past the header, bytes between the descriptors' end and
// the first record that are neither padding, nor a backlink to a database
// container, nor dBASE 7's field-properties block (a header length that
// takes them in would shift every field). A
// field of odd shape only carries its problem, for whoever reads it. The
// layout is plain data with no ties to the source it was read from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/byte_source.h"

namespace sorvan::legacy {

enum class FormatFamily {
  kDbase,         // dBASE III/III+/IV/5, FoxBASE+, FoxPro 2.x, Clipper: 32-byte descriptors
  kDbase7,        // dBASE 7: 68-byte header, 48-byte descriptors
  kVisualFoxPro,  // Visual FoxPro: 32-byte descriptors, _NullFlags, 263-byte backlink
};

// How a field's bytes are stored, decided from its type letter and the family.
enum class Storage {
  kText,           // C: characters, blank padded
  kVarText,        // V (Visual FoxPro): characters; length in the last byte when short
  kDecimalText,    // N, F: a number written in characters
  kLogical,        // L: one character
  kDate,           // D: YYYYMMDD
  kInt32,          // I (all but dBASE 7): 4-byte little-endian
  kInt32Ordered,   // I, + (dBASE 7): 4-byte big-endian, sign bit flipped
  kCurrency,       // Y (all but dBASE 7): 8-byte little-endian, value x 10000
  kDouble,         // B (Visual FoxPro): 8-byte little-endian IEEE double
  kDoubleOrdered,  // O (dBASE 7): 8-byte big-endian IEEE double, ordered for sorting
  kOther,          // everything never read here: memo, blob, date-time, flags ...
};

struct FieldLayout {
  std::string name;  // as stored, without NUL and trailing blanks
  char type = 0;     // the dBASE type letter
  Storage storage = Storage::kOther;
  uint32_t offset = 0;  // from the record's start; byte 0 is the deletion flag
  uint32_t length = 0;
  uint8_t decimals = 0;
  int null_bit = -1;       // Visual FoxPro: bit in _NullFlags set when the value is null
  int varlength_bit = -1;  // Visual FoxPro: bit set when a V value is shorter than the field
  // Why the field cannot be read (a width its type cannot have, a name used
  // twice), or empty. Only a field the program reads must be well formed.
  std::string problem;
};

struct TableLayout {
  uint8_t version = 0;
  FormatFamily family = FormatFamily::kDbase;
  uint8_t code_page_mark = 0;  // the language-driver byte (offset 29)
  uint32_t header_length = 0;
  uint32_t record_length = 0;
  uint32_t header_record_count = 0;  // as the header claims
  uint32_t record_count = 0;         // whole records the file holds, at most the header's count
  uint64_t records_in_file = 0;      // whole records the file's size allows, counted or not
  std::vector<FieldLayout> fields;
  int null_flags_field = -1;  // index of Visual FoxPro's _NullFlags, if any

  uint64_t RecordOffset(uint32_t index) const { return header_length + static_cast<uint64_t>(index) * record_length; }
};

// Reads and checks the header of `source`.
TableLayout ReadLayout(ByteSource& source);

// The type name a field shows in the type-mismatch message ("String",
// "Float", "Integer", "Memo", "Date" ...).
std::string FieldTypeName(const FieldLayout& field);

// Field and file names compare without regard to ASCII letter case, as dBASE does.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace sorvan::legacy
