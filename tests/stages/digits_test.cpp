/*
 * Checks the digit helpers against literal tables. One strips text to its digits; the others lay
 * digits out as a postal code, a taxpayer number or a phone. On a wrong length the postal code
 * form still gives text, while the other two give a result that tests false.
 */
#include "stages/digits.h"

#include <gtest/gtest.h>

namespace sorvan::stages {
namespace {

TEST(DigitsTest, ExtraiNumeroKeepsOnlyAsciiDigits) {
  // The last two literals are split because a hex escape takes every hex digit after it: \x923
  // would be one escape.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"abc", ""},
      {"12.345-678", "12345678"},
      {"  (35) 3333-4444  ", "3533334444"},
      {"12.345.678/0001-95", "12345678000195"},
      {"1\xEF\xBC\x92"
       "3",
       "13"} /* full-width 2 */,
      {"4\xC2\xB2"
       "5",
       "45"} /* superscript two */,
  };
  for (const auto& [text, digits] : cases) EXPECT_EQ(ExtraiNumero(text), digits) << text;
}

TEST(DigitsTest, FormataCepByPieces) {
  const std::pair<const char*, const char*> cases[] = {
      {"12345678", "12345-678"}, {"12345", "12345-"}, {"123456", "12345-6"},
      {"123", "123-"},           {"", "-"},           {"1234567890", "12345-678"},
  };
  for (const auto& [digits, form] : cases) EXPECT_EQ(FormataCep(digits), form) << digits;
}

TEST(DigitsTest, FormataCicAndTelefoneByLength) {
  EXPECT_EQ(FormataCic("12345678901"), "123.456.789-01");
  EXPECT_EQ(FormataCic("12345678000195"), "12.345.678/0001-95");
  for (const char* d : {"", "1234567890", "123456789012", "1234567890123"}) EXPECT_FALSE(FormataCic(d)) << d;
  // Eight digits get area code 35; ten keep their own.
  EXPECT_EQ(FormataTelefone("33334444"), "(35)3333-4444");
  EXPECT_EQ(FormataTelefone("3533334444"), "(35)3333-4444");
  for (const char* d : {"", "333344445", "35933334444"}) EXPECT_FALSE(FormataTelefone(d)) << d;
}

}  // namespace
}  // namespace sorvan::stages
