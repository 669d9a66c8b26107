// Header reading: versions, descriptor layouts, and headers that cannot be right.
#include "legacy/dbf_layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/failure.h"
#include "legacy/dbf_file.h"
#include "support/dbf_writer.h"

namespace sorvan::legacy {
namespace {

using ::testing::HasSubstr;
using sorvan::testing::DbfField;
using sorvan::testing::DbfWriter;

TableLayout LayoutOf(const std::string& bytes) {
  MemorySource source({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, "T.DBF");
  return ReadLayout(source);
}

std::string FailureOf(const std::string& bytes) {
  try {
    MemorySource source({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, "T.DBF");
    DbfFile file(std::make_unique<MemorySource>(source));
    return "opened";
  } catch (const Failure& failure) {
    return failure.what();
  }
}

DbfWriter TwoFields() { return DbfWriter({{"CODE", 'C', 4}, {"PRICE", 'N', 8, 2}}); }

TEST(DbfLayout, PlacesFieldsOneAfterTheOtherBehindTheDeletionFlag) {
  const auto layout = LayoutOf(TwoFields().Add({"A1", "1.50"}).Bytes());
  ASSERT_EQ(layout.fields.size(), 2u);
  EXPECT_EQ(layout.fields[0].name, "CODE");
  EXPECT_EQ(layout.fields[0].offset, 1u);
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
                      VersionCase{0x31, FormatFamily::kVisualFoxPro},
                      VersionCase{0x32, FormatFamily::kVisualFoxPro}));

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

TEST(DbfLayout, VisualFoxProNumbersNullBitsInFieldOrder) {
  const auto layout = LayoutOf(DbfWriter({{"A", 'C', 3, 0, 0x02},
                                          {"B", 'V', 5, 0, 0x02},
                                          {"C", 'N', 4},
                                          {"_NullFlags", '0', 1, 0, 0x05}})
                                   .Version(0x32)
                                   .Bytes());
  EXPECT_EQ(layout.fields[0].null_bit, 0);
  EXPECT_EQ(layout.fields[1].varlength_bit, 1);
  EXPECT_EQ(layout.fields[1].null_bit, 2);
  EXPECT_EQ(layout.fields[2].null_bit, -1);
  EXPECT_EQ(layout.null_flags_field, 3);
}

TEST(DbfLayout, TruncatedLastRecordIsIgnored) {
  std::string bytes = TwoFields().Add({"A1", "1"}).Add({"B2", "2"}).Add({"C3", "3"}).NoEndMark().Bytes();
  bytes.resize(bytes.size() - 4);  // the third record loses its last bytes
  const auto layout = LayoutOf(bytes);
  EXPECT_EQ(layout.header_record_count, 3u);
  EXPECT_EQ(layout.record_count, 2u);
}

TEST(DbfLayout, HeaderCountBelowTheFileSizeIsTrusted) {
  const auto layout = LayoutOf(TwoFields().Add({"A1", "1"}).Add({"B2", "2"}).HeaderRecordCount(1).Bytes());
  EXPECT_EQ(layout.record_count, 1u);
}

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

std::string TooShort() { return TwoFields().Bytes().substr(0, 20); }

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenHeaders,
    ::testing::Values(
        BrokenHeader{"Empty", [] { return std::string(); }, "too short to be a dBASE table"},
        BrokenHeader{"TooShort", TooShort, "too short to be a dBASE table"},
        BrokenHeader{"UnknownVersion", [] { return TwoFields().Version(0x99).Bytes(); }, "version byte 0x99"},
        BrokenHeader{"DbaseTwo", [] { return TwoFields().Version(0x02).Bytes(); }, "version byte 0x02"},
        BrokenHeader{"RecordLengthZero", [] { return TwoFields().RecordLength(0).Bytes(); },
                     "record length of 0"},
        BrokenHeader{"RecordLengthShort", [] { return TwoFields().RecordLength(10).Add({"A", "1"}).Bytes(); },
                     "record length of 10 bytes, but its fields add up to 13"},
        BrokenHeader{"RecordLengthLong", [] { return TwoFields().RecordLength(20).Bytes(); },
                     "fields add up to 13"},
        BrokenHeader{"HeaderPastTheFile", [] { return TwoFields().HeaderLength(4000).Bytes(); },
                     "header length of 4000 bytes but the file holds only"},
        BrokenHeader{"HeaderTooShortForAField", [] { return TwoFields().HeaderLength(40).Bytes(); },
                     "too short to hold a field"},
        BrokenHeader{"NoFields", [] { return DbfWriter({}).HeaderPadding(40).Bytes(); }, "declares no fields"},
        BrokenHeader{"DescriptorCutByHeaderLength",
                     [] { return TwoFields().NoDescriptorEnd().HeaderLength(32 + 32 + 16).Bytes(); },
                     "run past its header length"},
        BrokenHeader{"ZeroWidth", [] { return DbfWriter({{"A", 'C', 0}}).Bytes(); }, "A with a width of 0"},
        BrokenHeader{"LogicalWiderThanOne", [] { return DbfWriter({{"OK", 'L', 2}}).Bytes(); },
                     "OK of type Boolean with width 2 instead of 1"},
        BrokenHeader{"DateOfSixBytes", [] { return DbfWriter({{"DT", 'D', 6}}).Bytes(); }, "instead of 8"},
        BrokenHeader{"IntegerOfTwoBytes",
                     [] { return DbfWriter({{"N", 'I', 2}}).Version(0x30).Bytes(); }, "instead of 4"},
        BrokenHeader{"DuplicateName", [] { return DbfWriter({{"A", 'C', 1}, {"a", 'C', 1}}).Bytes(); },
                     "declares field a twice"},
        BrokenHeader{"NamelessField", [] { return DbfWriter({{"", 'C', 1}}).Bytes(); }, "without a name"},
        BrokenHeader{"ControlCharInName", [] { return DbfWriter({{"A\x01", 'C', 1}}).Bytes(); },
                     "control characters"},
        BrokenHeader{"NullableWithoutFlags",
                     [] { return DbfWriter({{"A", 'C', 1, 0, 0x02}}).Version(0x30).Bytes(); },
                     "no _NullFlags field"},
        BrokenHeader{"TooFewNullBits",
                     [] {
                       std::vector<DbfField> fields;
                       for (int i = 0; i < 9; ++i) fields.push_back({"F" + std::to_string(i), 'C', 1, 0, 0x02});
                       fields.push_back({"_NullFlags", '0', 1, 0, 0x05});
                       return DbfWriter(fields).Version(0x30).Bytes();
                     },
                     "needs 9 null-flag bits"},
        BrokenHeader{"BadDeletionFlag",
                     [] { return TwoFields().Add({"A1", "1"}).AddRaw("#B2         2").Bytes(); },
                     "record 2 with the deletion flag 0x23"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DbfFile, EndOfDataMarkInsideTheClaimedCountEndsTheTable) {
  const auto bytes = TwoFields().Add({"A1", "1"}).AddRaw("\x1A").HeaderRecordCount(3).Bytes() +
                     std::string(40, ' ');
  DbfFile file(std::make_unique<MemorySource>(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "T.DBF"));
  EXPECT_EQ(file.RecordCount(), 1u);
  EXPECT_EQ(file.LiveRecordCount(), 1u);
}

TEST(DbfFile, CountsLiveRecordsOnly) {
  const auto bytes = TwoFields().Add({"A"}).AddDeleted({"B"}).Add({"C"}).AddDeleted({"D"}).Bytes();
  DbfFile file(std::make_unique<MemorySource>(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "T.DBF"));
  EXPECT_EQ(file.RecordCount(), 4u);
  EXPECT_EQ(file.LiveRecordCount(), 2u);
}

TEST(DbfFile, CursorReadsRecordsAcrossBlockBoundaries) {
  DbfWriter writer({{"N", 'C', 5}});
  for (int i = 0; i < 50; ++i) writer.Add({std::to_string(i)});
  const auto bytes = writer.Bytes();
  DbfFile file(std::make_unique<MemorySource>(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "T.DBF"));
  RecordCursor cursor(file, 4 * 6);  // four records per block
  for (uint32_t i : {0u, 3u, 4u, 49u, 7u, 48u}) {
    const auto record = cursor.Record(i);
    const std::string text(reinterpret_cast<const char*>(record.data()) + 1, 5);
    EXPECT_EQ(text, (std::to_string(i) + "     ").substr(0, 5)) << i;
  }
  EXPECT_THROW(cursor.Record(50), Failure);
}

}  // namespace
}  // namespace sorvan::legacy
