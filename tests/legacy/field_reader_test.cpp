// Decoding of stored field bytes: strict numbers, text padding, logicals and
// the binary forms.
#include "legacy/field_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <utility>

#include "core/failure.h"
#include "legacy/dbf_file.h"
#include "support/dbf_writer.h"

namespace sorvan::legacy {
namespace {

using sorvan::testing::DbfField;
using sorvan::testing::DbfWriter;
using ::testing::HasSubstr;

// A one-record table read straight through FieldReader.
class OneRecord {
 public:
  // bytes_ is a copy of the writer's output and the source gets a span into it, so the buffer has
  // to stay alive and unmoved for as long as file_ reads from it. The cursor is made last because
  // it refers to *file_.
  OneRecord(const DbfWriter& writer) : bytes_(writer.Bytes()) {
    file_ = std::make_unique<DbfFile>(std::make_unique<MemorySource>(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()), "T.DBF"));
    cursor_ = std::make_unique<RecordCursor>(*file_);
  }
  // A reader is built afresh on each call from the layout, the one field's descriptor and label_.
  // The failure tests expect label_, "/data/T.DBF", in the message, not the "T.DBF" given to the
  // source.
  FieldReader Reader(size_t field) const { return FieldReader(file_->Layout(), file_->Layout().fields[field], label_); }
  std::span<const uint8_t> Record() { return cursor_->Record(0); }
  // Record() asks the cursor for index 0, while the 1 passed here is the record number a failure
  // prints ("registro 1"): positions count from zero and messages from one.
  std::string Text(size_t field) { return Reader(field).Text(Record(), 1, decoder_); }
  Currency Money(size_t field) { return Reader(field).ToCurrency(Record(), 1); }
  std::optional<bool> Logical(size_t field) { return Reader(field).Logical(Record(), 1); }

 private:
  // Declaration order matters: members are destroyed in reverse, so the cursor goes before the
  // file it refers to, and the file before the bytes it was given.
  std::string bytes_;
  std::string label_ = "/data/T.DBF";
  std::unique_ptr<DbfFile> file_;
  std::unique_ptr<RecordCursor> cursor_;
  TextDecoder decoder_{"CP1252"};
};

struct NumberCase {
  const char* stored;
  double value;
};

class AcceptedNumbers : public ::testing::TestWithParam<NumberCase> {};

// The comparison is exact rather than within a tolerance, so the parser has to give the same
// double as the compiler does for the literal. Blank text is a value here, zero, and not a
// failure.
TEST_P(AcceptedNumbers, ReadAsTheirDecimalValue) {
  const auto value = ParseDecimalText(GetParam().stored);
  ASSERT_TRUE(value.has_value()) << GetParam().stored;
  EXPECT_EQ(*value, GetParam().value) << GetParam().stored;
}

INSTANTIATE_TEST_SUITE_P(Plain, AcceptedNumbers,
                         ::testing::Values(NumberCase{"12.5", 12.5}, NumberCase{"   12.50", 12.5},
                                           NumberCase{"12.5   ", 12.5}, NumberCase{"-3", -3}, NumberCase{"+7", 7},
                                           NumberCase{"  -0.25", -0.25}, NumberCase{".5", 0.5}, NumberCase{"5.", 5},
                                           NumberCase{"007", 7}, NumberCase{"0.03125", 0.03125}, NumberCase{"", 0},
                                           NumberCase{"        ", 0},
                                           NumberCase{std::string_view("\0\0\0", 3).data(), 0},
                                           NumberCase{"123456789012.3456", 123456789012.3456}));

// The explicit lengths carry the NULs into the view, since a view made from a plain literal would
// end at the first one. The first text is two blanks, "4.5" and two NULs, 7 bytes in all.
TEST(ParseDecimalText, NulPaddingCountsAsBlank) {
  EXPECT_EQ(ParseDecimalText(std::string_view("  4.5\0\0", 7)), 4.5);
  EXPECT_EQ(ParseDecimalText(std::string_view("\0\0\0\0", 4)), 0.0);
}

TEST(ParseDecimalText, AgreesWithTheGeneralParserForEveryLengthAndScale) {
  // Short numbers take a shortcut; it must give the very same double.
  std::mt19937_64 random(20261216);
  // The fixed seed makes each run try the same 20000 texts, so a failure can be reproduced.
  // Lengths run from 1 to 19 digits, to cover texts on both sides of the shortcut.
  for (int n = 0; n < 20000; ++n) {
    const int digits = 1 + static_cast<int>(random() % 19);
    std::string text = random() % 2 ? "-" : "";
    // The point may fall anywhere from 0 to digits inclusive. For the digits 123, 0 gives ".123",
    // 2 gives "12.3", and 3 gives "123" with no point, because the loop below ends before i
    // reaches it.
    const int point = static_cast<int>(random() % static_cast<uint64_t>(digits + 1));
    for (int i = 0; i < digits; ++i) {
      if (i == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    double expected = 0;
    // The sign is taken off before from_chars and put back afterwards, so the reference value
    // comes from the digits and point alone.
    const std::string_view unsigned_text = std::string_view(text).substr(text[0] == '-' ? 1 : 0);
    std::from_chars(unsigned_text.data(), unsigned_text.data() + unsigned_text.size(), expected,
                    std::chars_format::fixed);
    if (text[0] == '-') expected = -expected;
    const auto value = ParseDecimalText(text);
    ASSERT_TRUE(value.has_value()) << text;
    ASSERT_EQ(*value, expected) << text;
  }
}

TEST(WithoutTrailingPadding, DropsBlanksAndNulsOfAnyLengthAndNothingElse) {
  using namespace std::string_literals;
  // The s suffix keeps the NULs inside the mixed padding, which a conversion from a plain char
  // pointer would cut off at the first. The lengths vary, such as 3 + 13 = 16 or 3 + 8 = 11 bytes,
  // and the last row shows that blanks between letters stay while the 8 at the end go.
  const std::pair<std::string, std::string> cases[] = {
      {"ABC" + std::string(13, ' '), "ABC"},
      {"ABC" + std::string(8, '\0'), "ABC"},
      {"AB" + " \0 \0 \0 \0 \0"s, "AB"},
      {std::string(16, ' '), ""},
      {"ABCDEFGH", "ABCDEFGH"},
      {"  LEADING" + std::string(24, ' '), "  LEADING"},
      {"A  B" + std::string(7, ' ') + "C" + std::string(8, ' '), "A  B       C"},
  };
  for (const auto& [stored, expected] : cases) {
    EXPECT_EQ(WithoutTrailingPadding(stored), expected) << '"' << stored << '"';
  }
}

class RejectedNumbers : public ::testing::TestWithParam<const char*> {};

// A rejected text gives no value instead of zero, which keeps it distinct from a blank field, read
// as 0.
TEST_P(RejectedNumbers, AreNotReadAsAnyValue) { EXPECT_FALSE(ParseDecimalText(GetParam()).has_value()) << GetParam(); }

// Blanks may surround a number but not split it, as in "1 2" or "- 5", and a tab does not count as
// padding. An exponent needs digits after the e and a mantissa before it, and only one sign may
// lead.
INSTANTIATE_TEST_SUITE_P(NotPlainDecimals, RejectedNumbers,
                         ::testing::Values("****", "12,5", "1.2.3", "abc", "12a", "1 2", "-", "+", "-.", "- 5", "--5",
                                           "+-5", "1e", "e5", "1e+", "1E+0x2", "1e5.0", ".e5", "1e 5", "0x1A", "inf",
                                           "nan", "12.5-", "\t12"));

// A lone point is zero, though "-." is refused above. The exponent may have leading zeros, so
// "e+008" multiplies by 10 to the 8th.
TEST(FieldReader, ExponentsAndALonePointAreNumbersToo) {
  EXPECT_EQ(ParseDecimalText("."), 0.0);  // dBASE IV's empty number
  EXPECT_EQ(ParseDecimalText("   .   "), 0.0);
  EXPECT_EQ(ParseDecimalText("1e5"), 1e5);
  EXPECT_EQ(ParseDecimalText("-1.5E-02"), -0.015);
  EXPECT_EQ(ParseDecimalText("3.85141393728e+008"), 385141393.728);
}

TEST(FieldReader, TextLosesTrailingBlanksAndNulsAndKeepsLeadingBlanks) {
  // B's six bytes mix NULs with a blank after "ab", so trimming has to take both kinds in one
  // pass. C is nothing but blanks and becomes an empty string.
  OneRecord table(
      DbfWriter({{"A", 'C', 8}, {"B", 'C', 6}, {"C", 'C', 4}}).Add({"  12", std::string("ab\0\0 \0", 6), "    "}));
  EXPECT_EQ(table.Text(0), "  12");
  EXPECT_EQ(table.Text(1), "ab");
  EXPECT_EQ(table.Text(2), "");
}

TEST(FieldReader, TextIsConvertedFromTheCodePage) {
  // Byte 0xE3 is "ã" in CP1252, the code page OneRecord's decoder is built with.
  OneRecord table(DbfWriter({{"A", 'C', 8}}).Add({"S\xE3o Jo\xE3o"}));
  EXPECT_EQ(table.Text(0), "São João");
}

TEST(FieldReader, NumericTextIsReadAsCurrency) {
  OneRecord table(DbfWriter({{"A", 'N', 10, 5}, {"B", 'N', 10, 5}, {"C", 'F', 12, 2}, {"D", 'N', 6, 2}})
                      .Add({"0.03125", "0.09375", "-1234.56", ""}));
  // Currency counts ten-thousandths, so 0.03125 is 312.5 units and 0.09375 is 937.5. Both are
  // exact ties and go to the even neighbour, 312 and 938. Rounding halves up would give 313 for
  // the first.
  EXPECT_EQ(table.Money(0), Currency::FromScaled(312));
  EXPECT_EQ(table.Money(1), Currency::FromScaled(938));
  EXPECT_EQ(table.Money(2), Currency::FromScaled(-12345600));
  EXPECT_EQ(table.Money(3), Currency());
  // Reading the same field as text gives the stored digits, not the rounded amount.
  EXPECT_EQ(table.Text(0), "0.03125");
}

TEST(FieldReader, BadNumberNamesFileFieldRecordAndStoredText) {
  OneRecord table(DbfWriter({{"PRICE", 'N', 8, 2}}).Add({"12,5"}));
  try {
    table.Money(0);
    // FAIL() is reached only if Money returned. It ends the test there, so a missing failure
    // cannot pass unnoticed.
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    // The conversion's own text, then where the value lies.
    const std::string message = failure.what();
    EXPECT_THAT(message, ::testing::StartsWith("Invalid floating point operation\nArquivo "));
    EXPECT_THAT(message, HasSubstr("/data/T.DBF, campo PRICE, registro 1 (valor gravado: '12,5')."));
  }
}

TEST(FieldReader, UnprintableBytesInABadNumberAreShownEscaped) {
  // The literal is split because a hex escape takes in as many hex digits as follow: "\x012" in
  // one piece would be the single byte 0x12, not 0x01 and then "2".
  OneRecord table(DbfWriter({{"PRICE", 'N', 4}})
                      .Add({"1\x01"
                            "2"}));
  // The inner handler checks the message and rethrows, so the test fails both on a wrong text and
  // when nothing is thrown.
  EXPECT_THROW(
      {
        try {
          table.Money(0);
        } catch (const Failure& failure) {
          EXPECT_THAT(failure.what(), HasSubstr("'1\\x012'"));
          throw;
        }
      },
      Failure);
}

TEST(FieldReader, LogicalValues) {
  // Each of the ten characters becomes a one-byte field of its own, L0 to L9. BAD comes after
  // them, so its index equals stored.size(), as the last check uses.
  const std::string stored = "TtYyFfNn? ";
  std::vector<DbfField> fields;
  std::vector<std::string> values;
  for (size_t i = 0; i < stored.size(); ++i) {
    fields.push_back({"L" + std::to_string(i), 'L', 1});
    values.push_back(stored.substr(i, 1));
  }
  fields.push_back({"BAD", 'L', 1});
  values.push_back("X");
  OneRecord table(DbfWriter(fields).Add(values));
  // "?" and a blank mean unknown: they give no value, which is neither false nor a failure. As
  // text such a field is empty, as index 8 shows below.
  const std::optional<bool> expected[] = {true,  true,  true,  true,         false,
                                          false, false, false, std::nullopt, std::nullopt};
  for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(table.Logical(i), expected[i]) << stored[i];
  EXPECT_EQ(table.Text(0), "True");
  EXPECT_EQ(table.Text(4), "False");
  EXPECT_EQ(table.Text(8), "");
  EXPECT_THROW(table.Logical(stored.size()), Failure);
}

TEST(FieldReader, VisualFoxProBinaryForms) {
  // Each value is stored as raw little-endian bytes. Y holds an integer already scaled by ten
  // thousand, so 125000 is 12.5, while the double 0.09375 is 937.5 units and rounds to 938.
  OneRecord table(
      DbfWriter({{"I", 'I', 4}, {"Y", 'Y', 8}, {"B", 'B', 8}, {"NEG", 'I', 4}})
          .Version(0x30)
          .Add({testing::Int32Le(1234), testing::Int64Le(125000), testing::DoubleLe(0.09375), testing::Int32Le(-7)}));
  EXPECT_EQ(table.Text(0), "1234");
  EXPECT_EQ(table.Money(0), Currency::FromUnits(1234));
  EXPECT_EQ(table.Money(1), Currency::FromScaled(125000));
  EXPECT_EQ(table.Text(1), "12.5");
  EXPECT_EQ(table.Money(2), Currency::FromScaled(938));
  EXPECT_EQ(table.Text(2), "0.09375");
  EXPECT_EQ(table.Text(3), "-7");
}

TEST(FieldReader, VisualFoxProDoubleThatIsNotANumberFailsAsCurrency) {
  // A NaN has no amount, so the conversion has to throw instead of giving some arbitrary integer.
  OneRecord table(DbfWriter({{"B", 'B', 8}}).Version(0x30).Add({testing::DoubleLe(std::nan(""))}));
  EXPECT_THROW(table.Money(0), Failure);
}

TEST(FieldReader, DbaseSevenIntegersAreBigEndianWithTheSignBitFlipped) {
  // Flipping the top bit of 0x80000102 leaves 0x102, which is 258. For 0x7FFFFFFF it gives
  // 0xFFFFFFFF, which is -1. The explicit length keeps the NUL byte inside the first value.
  OneRecord table(DbfWriter({{"I", 'I', 4}, {"J", 'I', 4}})
                      .Version(0x04)
                      .Add({std::string("\x80\x00\x01\x02", 4), std::string("\x7F\xFF\xFF\xFF", 4)}));
  EXPECT_EQ(table.Text(0), "258");
  EXPECT_EQ(table.Text(1), "-1");
}

TEST(FieldReader, VisualFoxProNullValuesReadEmptyAndZero) {
  // _NullFlags bit 0: A is null; bit 1: B is null.
  OneRecord table(DbfWriter({{"A", 'C', 3, 0, 0x02}, {"B", 'N', 5, 2, 0x02}, {"_NullFlags", '0', 1, 0, 0x05}})
                      .Version(0x30)
                      .Add({"abc", "12.50", std::string("\x03", 1)}));
  EXPECT_EQ(table.Text(0), "");
  EXPECT_EQ(table.Money(1), Currency());
}

TEST(FieldReader, VisualFoxProVarcharShorterThanItsFieldKeepsItsLengthInTheLastByte) {
  // V fields: bit 0 is A's length flag; A holds "ab " (3 bytes, trailing blank dropped).
  OneRecord table(DbfWriter({{"A", 'V', 6}, {"B", 'V', 4}, {"_NullFlags", '0', 1, 0, 0x05}})
                      .Version(0x32)
                      .Add({std::string("ab \0\0\x03", 6), "wxyz", std::string("\x01", 1)}));
  EXPECT_EQ(table.Text(0), "ab");
  EXPECT_EQ(table.Text(1), "wxyz");
}

TEST(FieldReader, VarcharLengthPastTheFieldIsRefused) {
  // The last byte claims 9 bytes in a field of 4. Taking it at its word would read into the bytes
  // after the field, so the read throws.
  OneRecord table(DbfWriter({{"A", 'V', 4}, {"_NullFlags", '0', 1, 0, 0x05}})
                      .Version(0x32)
                      .Add({std::string("ab\0\x09", 4), std::string("\x01", 1)}));
  EXPECT_THROW(table.Text(0), Failure);
}

TEST(FieldReader, MemoAndDateFieldsCannotBeReadAsNumbers) {
  // The memo field holds "1", which would parse as a number, so the refusal has to come from the
  // field's type and not from its content. A date is refused as an amount but can be read as its
  // eight stored digits.
  OneRecord table(DbfWriter({{"M", 'M', 10}, {"D", 'D', 8}}).Add({"         1", "20240131"}));
  EXPECT_THROW(table.Money(0), Failure);
  EXPECT_THROW(table.Text(0), Failure);
  EXPECT_THROW(table.Money(1), Failure);
  EXPECT_EQ(table.Text(1), "20240131");
}

}  // namespace
}  // namespace sorvan::legacy
