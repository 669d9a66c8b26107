// Header reading: versions, descriptor layouts, and headers that cannot be right.
#include "legacy/dbf_layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/failure.h"
#include "legacy/dbf_file.h"
#include "support/dbf_writer.h"

namespace sorvan::legacy {
namespace {

using sorvan::testing::DbfField;
using sorvan::testing::DbfWriter;
using ::testing::HasSubstr;

// Builds dBASE files in memory with DbfWriter, many of them odd or broken on purpose, and checks
// what the reader makes of them. LayoutOf stops after ReadLayout and returns the parsed header.
// FailureOf goes on to construct a DbfFile and returns the failure's text, which the broken-header
// cases match against the file name and the fault. The last tests construct a DbfFile themselves
// to check record counts and reading through a RecordCursor. Nothing is written to disk; T.DBF is
// just the name given to the source.
TableLayout LayoutOf(const std::string& bytes) {
  MemorySource source({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, "T.DBF");
  return ReadLayout(source);
}

// Gives the message of the Failure raised by opening the bytes, or "opened" if none was, so a
// wrongly accepted header shows up as a message mismatch. Other exception types pass through and
// fail the test.
std::string FailureOf(const std::string& bytes) {
  try {
    MemorySource source({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, "T.DBF");
    DbfFile file(std::make_unique<MemorySource>(source));
    return "opened";
  } catch (const Failure& failure) {
    return failure.what();
  }
}

// The shared starting point. A record takes 13 bytes: the deletion flag, 4 for CODE and 8 for
// PRICE. The offsets and the record lengths in the messages below rest on that sum.
DbfWriter TwoFields() { return DbfWriter({{"CODE", 'C', 4}, {"PRICE", 'N', 8, 2}}); }

TEST(DbfLayout, PlacesFieldsOneAfterTheOtherBehindTheDeletionFlag) {
  const auto layout = LayoutOf(TwoFields().Add({"A1", "1.50"}).Bytes());
  ASSERT_EQ(layout.fields.size(), 2u);
  EXPECT_EQ(layout.fields[0].name, "CODE");
  EXPECT_EQ(layout.fields[0].offset, 1u);
  // The flag is at 0 and CODE fills 1 to 4, so PRICE starts at 5.
  EXPECT_EQ(layout.fields[1].offset, 5u);
  EXPECT_EQ(layout.fields[1].decimals, 2);
  EXPECT_EQ(layout.record_length, 13u);
  EXPECT_EQ(layout.record_count, 1u);
}

struct VersionCase {
  uint8_t version;
  FormatFamily family;
};

class DbfVersions : public ::testing::TestWithParam<VersionCase> {};

// Writes the same fields and records under each version byte. Names, offsets and the count must
// come out alike, whichever descriptor layout the family uses.
TEST_P(DbfVersions, ReadsEveryKnownVersionWithItsDescriptorLayout) {
  const auto bytes = TwoFields().Version(GetParam().version).Add({"A1", "1.50"}).Add({"B2", "2"}).Bytes();
  const auto layout = LayoutOf(bytes);
  EXPECT_EQ(layout.family, GetParam().family);
  ASSERT_EQ(layout.fields.size(), 2u);
  EXPECT_EQ(layout.fields[1].name, "PRICE");
  EXPECT_EQ(layout.fields[1].offset, 5u);
  EXPECT_EQ(layout.record_count, 2u);
}

INSTANTIATE_TEST_SUITE_P(
    AllFamilies, DbfVersions,
    ::testing::Values(VersionCase{0x03, FormatFamily::kDbase}, VersionCase{0x83, FormatFamily::kDbase},
                      VersionCase{0x8B, FormatFamily::kDbase}, VersionCase{0x05, FormatFamily::kDbase},
                      VersionCase{0xF5, FormatFamily::kDbase}, VersionCase{0xFB, FormatFamily::kDbase},
                      VersionCase{0xE5, FormatFamily::kDbase}, VersionCase{0x04, FormatFamily::kDbase7},
                      VersionCase{0x8C, FormatFamily::kDbase7}, VersionCase{0x30, FormatFamily::kVisualFoxPro},
                      VersionCase{0x31, FormatFamily::kVisualFoxPro}, VersionCase{0x32, FormatFamily::kVisualFoxPro}));

// One length byte holds at most 255. 300 is 0x012C, so 0x2C goes in the length byte and 1 in the
// decimals byte. The reader must join the two, report no decimals, and place the next field at 1 +
// 300 = 301.
TEST(DbfLayout, LongCharacterFieldTakesItsHighByteFromTheDecimals) {
  const auto layout = LayoutOf(DbfWriter({{"NOTE", 'C', 300}, {"X", 'C', 1}}).Add({"abc", "x"}).Bytes());
  EXPECT_EQ(layout.fields[0].length, 300u);
  EXPECT_EQ(layout.fields[0].decimals, 0);
  EXPECT_EQ(layout.fields[1].offset, 301u);
}

TEST(DbfLayout, FieldNamesLoseTrailingBlanks) {
  const auto layout = LayoutOf(DbfWriter({{"AB  ", 'C', 2}}).Bytes());
  EXPECT_EQ(layout.fields[0].name, "AB");
}

TEST(DbfLayout, HeaderPaddingAfterTheTerminatorIsSkipped) {
  const auto layout = LayoutOf(TwoFields().HeaderPadding(5).Add({"A1", "1"}).Bytes());
  EXPECT_EQ(layout.fields.size(), 2u);
  EXPECT_EQ(layout.record_count, 1u);
}

// Bits are handed out in field order. A is nullable (flag 0x02) and takes bit 0. B is of variable
// length and nullable, so it takes bit 1 for its length and bit 2 for null. C is not nullable and
// gets -1. null_flags_field is the index of _NullFlags among the fields, here 3.
TEST(DbfLayout, VisualFoxProNumbersNullBitsInFieldOrder) {
  const auto layout = LayoutOf(
      DbfWriter({{"A", 'C', 3, 0, 0x02}, {"B", 'V', 5, 0, 0x02}, {"C", 'N', 4}, {"_NullFlags", '0', 1, 0, 0x05}})
          .Version(0x32)
          .Bytes());
  EXPECT_EQ(layout.fields[0].null_bit, 0);
  EXPECT_EQ(layout.fields[1].varlength_bit, 1);
  EXPECT_EQ(layout.fields[1].null_bit, 2);
  EXPECT_EQ(layout.fields[2].null_bit, -1);
  EXPECT_EQ(layout.null_flags_field, 3);
}

TEST(DbfLayout, TruncatedLastRecordIsIgnored) {
  // Without the end mark the file ends on the third record's last byte, so the cut below falls
  // wholly within that record.
  std::string bytes = TwoFields().Add({"A1", "1"}).Add({"B2", "2"}).Add({"C3", "3"}).NoEndMark().Bytes();
  bytes.resize(bytes.size() - 4);  // the third record loses its last bytes
  const auto layout = LayoutOf(bytes);
  // The header's own figure is kept beside the usable count: it still claims 3 while only two
  // whole records of 13 bytes are left.
  EXPECT_EQ(layout.header_record_count, 3u);
  EXPECT_EQ(layout.record_count, 2u);
}

// The counterpart of the truncated case: there the file size limits the count, here the header
// does, although a second whole record follows.
TEST(DbfLayout, HeaderCountBelowTheFileSizeIsTrusted) {
  const auto layout = LayoutOf(TwoFields().Add({"A1", "1"}).Add({"B2", "2"}).HeaderRecordCount(1).Bytes());
  EXPECT_EQ(layout.record_count, 1u);
}

// The bytes come from a function, so each broken file is built only when its own test runs.
struct BrokenHeader {
  const char* name;
  std::function<std::string()> bytes;
  const char* message;
};

class BrokenHeaders : public ::testing::TestWithParam<BrokenHeader> {};

TEST_P(BrokenHeaders, FailTheOpenNamingTheFileAndTheFault) {
  const std::string message = FailureOf(GetParam().bytes());
  EXPECT_THAT(message, HasSubstr("T.DBF"));
  EXPECT_THAT(message, HasSubstr(GetParam().message));
}

// 20 bytes end inside the fixed 32-byte start of the header.
std::string TooShort() { return TwoFields().Bytes().substr(0, 20); }

// Each row breaks one thing in an otherwise readable file. Header lengths are worked out from the
// 32-byte start and 32-byte descriptors: 40 leaves 8 bytes, too few for one field, while 32 + 32 +
// 16 = 80 ends halfway through the second descriptor. The row with that length also leaves out the
// terminator, so the reader has no earlier place to stop.
INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenHeaders,
    ::testing::Values(
        BrokenHeader{"Empty", [] { return std::string(); }, "curto demais para ser uma tabela dBASE"},
        BrokenHeader{"TooShort", TooShort, "curto demais para ser uma tabela dBASE"},
        BrokenHeader{"UnknownVersion", [] { return TwoFields().Version(0x99).Bytes(); }, "byte de versão 0x99"},
        BrokenHeader{"DbaseTwo", [] { return TwoFields().Version(0x02).Bytes(); }, "byte de versão 0x02"},
        BrokenHeader{"RecordLengthZero", [] { return TwoFields().RecordLength(0).Bytes(); }, "registros de 0 bytes"},
        BrokenHeader{"RecordLengthShort",
                     [] {
                       // The header claims 10 bytes, but the flag and the fields make 1 + 4 + 8 =
                       // 13.
                       return TwoFields().RecordLength(10).Add({"A", "1"}).Bytes();
                     },
                     "registros de 10 bytes, mas seus campos somam 13"},
        BrokenHeader{"RecordLengthLong", [] { return TwoFields().RecordLength(20).Bytes(); }, "seus campos somam 13"},
        BrokenHeader{"HeaderPastTheFile", [] { return TwoFields().HeaderLength(4000).Bytes(); },
                     "cabeçalho de 4000 bytes, mas o arquivo tem só"},
        BrokenHeader{"HeaderTooShortForAField", [] { return TwoFields().HeaderLength(40).Bytes(); },
                     "pequeno demais para conter um campo"},
        BrokenHeader{"NoFields", [] { return DbfWriter({}).HeaderPadding(40).Bytes(); }, "não declara nenhum campo"},
        BrokenHeader{"DescriptorCutByHeaderLength",
                     [] { return TwoFields().NoDescriptorEnd().HeaderLength(32 + 32 + 16).Bytes(); },
                     "passam do tamanho do cabeçalho"},
        BrokenHeader{"NamelessField",
                     [] {
                       return DbfWriter({{"", 'C', 1}}).Bytes();
                     },
                     "sem nome"},
        BrokenHeader{"ControlCharInName",
                     [] {
                       return DbfWriter({{"A\x01", 'C', 1}}).Bytes();
                     },
                     "caracteres de controle"},
        BrokenHeader{"NullableWithoutFlags",
                     [] {
                       // Flag 0x02 makes the field nullable, yet no _NullFlags field exists to
                       // hold its bit.
                       return DbfWriter({{"A", 'C', 1, 0, 0x02}}).Version(0x30).Bytes();
                     },
                     "nenhum campo _NullFlags"},
        BrokenHeader{"TooFewNullBits",
                     [] {
                       // Nine nullable fields need nine bits, one more than the single byte of
                       // _NullFlags holds.
                       std::vector<DbfField> fields;
                       for (int i = 0; i < 9; ++i) fields.push_back({"F" + std::to_string(i), 'C', 1, 0, 0x02});
                       fields.push_back({"_NullFlags", '0', 1, 0, 0x05});
                       return DbfWriter(fields).Version(0x30).Bytes();
                     },
                     "precisa de 9 bits de nulo"},
        BrokenHeader{"BadDeletionFlag",
                     [] {
                       // The raw record is 13 bytes long like its neighbour, so only its first
                       // byte is wrong: # is 0x23, where a deletion flag belongs.
                       return TwoFields().Add({"A1", "1"}).AddRaw("#B2         2").Bytes();
                     },
                     "registro 2 com o marcador de apagado 0x23"}),
    [](const auto& info) { return std::string(info.param.name); });

// A field of odd shape does not refuse the table: only a field the program
// reads must be well formed (the table binding refuses it then).
TEST(DbfLayout, OddFieldShapesAreMarkedNotRefused) {
  struct Case {
    const char* name;
    DbfWriter writer;
    size_t field;
    const char* problem;
  };
  // The field index says which field carries the problem. For the repeated name it is the second,
  // 1, and the two differ only in case, so names are compared without regard to it.
  const Case cases[] = {
      {"zero width", DbfWriter({{"A", 'C', 0}, {"B", 'C', 1}}), 0, "largura 0"},
      {"a logical two wide", DbfWriter({{"OK", 'L', 2}}), 0, "Boolean com largura 2 em vez de 1"},
      {"a date six wide", DbfWriter({{"DT", 'D', 6}}), 0, "em vez de 8"},
      {"an integer two wide", DbfWriter({{"N", 'I', 2}}).Version(0x30), 0, "em vez de 4"},
      {"a name used twice", DbfWriter({{"A", 'C', 1}, {"a", 'C', 1}}), 1, "aparece duas vezes"},
  };
  for (const Case& c : cases) {
    const auto layout = LayoutOf(c.writer.Bytes());
    EXPECT_THAT(layout.fields[c.field].problem, HasSubstr(c.problem)) << c.name;
  }
}

TEST(DbfFile, EndOfDataMarkInsideTheClaimedCountEndsTheTable) {
  // The header claims three records, and the 40 blanks make the file long enough to hold them. A
  // blank is also the flag of a live record, so nothing but the 0x1A where the second record would
  // start can end the table at one.
  const auto bytes = TwoFields().Add({"A1", "1"}).AddRaw("\x1A").HeaderRecordCount(3).Bytes() + std::string(40, ' ');
  DbfFile file(std::make_unique<MemorySource>(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "T.DBF"));
  EXPECT_EQ(file.RecordCount(), 1u);
  EXPECT_EQ(file.LiveRecordCount(), 1u);
}

TEST(DbfFile, CountsLiveRecordsOnly) {
  const auto bytes = TwoFields().Add({"A"}).AddDeleted({"B"}).Add({"C"}).AddDeleted({"D"}).Bytes();
  DbfFile file(std::make_unique<MemorySource>(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "T.DBF"));
  // RecordCount includes deleted records here, unlike LegacyTable's count in the catalogue tests;
  // LiveRecordCount leaves them out.
  EXPECT_EQ(file.RecordCount(), 4u);
  EXPECT_EQ(file.LiveRecordCount(), 2u);
}

TEST(DbfFile, CursorReadsRecordsAcrossBlockBoundaries) {
  DbfWriter writer({{"N", 'C', 5}});
  for (int i = 0; i < 50; ++i) writer.Add({std::to_string(i)});
  const auto bytes = writer.Bytes();
  DbfFile file(std::make_unique<MemorySource>(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "T.DBF"));
  // A record is 6 bytes, the flag and N, so a block of 24 holds four.
  RecordCursor cursor(file, 4 * 6);  // four records per block
  // Out of order on purpose: 3 to 4 passes the end of the first four records, and 7 after 49 makes
  // the cursor go back to a part it has already left.
  for (uint32_t i : {0u, 3u, 4u, 49u, 7u, 48u}) {
    const auto record = cursor.Record(i);
    // Skips the deletion flag; the field's five bytes follow it.
    const std::string text(reinterpret_cast<const char*>(record.data()) + 1, 5);
    // Stored text is padded with blanks to the field width, so the expected number is padded the
    // same way: 7 becomes "7" and four blanks.
    EXPECT_EQ(text, (std::to_string(i) + "     ").substr(0, 5)) << i;
  }
  // Records count from zero, so 49 is the last of the 50 and 50 is the first index out of range.
  // It must throw, not return bytes from beyond the data.
  EXPECT_THROW(cursor.Record(50), Failure);
}

}  // namespace
}  // namespace sorvan::legacy
