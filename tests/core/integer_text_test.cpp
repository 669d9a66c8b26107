/*
 * Pins down which texts TextToInt32 and TextToInt64 read as integers, and the Failure raised for
 * the others. Leading spaces, one sign and a hexadecimal prefix are accepted; anything after the
 * digits is not.
 */
#include "core/integer_text.h"

#include <gtest/gtest.h>

#include "core/failure.h"

namespace sorvan {
namespace {

TEST(IntegerTextTest, AcceptedTexts) {
  // Hexadecimal digits may fill all 32 bits, so $FFFFFFFF is read as the bit pattern of -1, while
  // $100000000 is refused in the next test. The sign comes before the prefix, as in -$10.
  const std::pair<const char*, int32_t> cases[] = {
      {"007", 7},
      {"  12", 12},
      {"-3", -3},
      {"+5", 5},
      {"0001", 1},
      {"$1F", 31},
      {"x10", 16},
      {"X10", 16},
      {"0x1f", 31},
      {"0XFF", 255},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$FFFFFFFF", -1},
      {"  -0", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(TextToInt32(text), value) << '"' << text << '"';
}

TEST(IntegerTextTest, RejectedTextsNameTheTextAsRead) {
  const char* cases[] = {"12 ", "1.0", "",           "   ",         "1A",         "+",    "-",   "--1", "+-1",
                         "$",   "0x",  "2147483648", "-2147483649", "$100000000", " 1 2", "1,5", "\t1", "$G"};
  for (const char* text : cases) {
    try {
      TextToInt32(text);
      ADD_FAILURE() << '"' << text << "\" was accepted";
    } catch (const Failure& f) {
      // The message quotes the text untrimmed, spaces and tabs included.
      EXPECT_EQ(f.what(), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
}

TEST(IntegerTextTest, SixtyFourBitReadingTakesTheWiderRange) {
  EXPECT_EQ(TextToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(TextToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(TextToInt64("2147483648"), 2147483648LL);
  EXPECT_THROW(TextToInt64("9223372036854775808"), Failure);
}

}  // namespace
}  // namespace sorvan
