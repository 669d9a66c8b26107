/*
 * Checks LowerLatin one code point at a time, with cases on both sides of each place where the
 * mapping changes.
 */
#include "core/latin_case.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace sorvan {
namespace {

TEST(LowerLatinTest, LowersEachLatinCapitalAndKeepsEverythingElse) {
  struct Case {
    char32_t from;
    char32_t to;
  };
  // In Latin Extended-A capitals have even code points up to Ķ, odd ones from Ĺ to Ň, even again
  // from Ŋ to Ŷ, and odd from Ź.
  const Case cases[] = {
      {U'A', U'a'}, {U'Z', U'z'}, {U'a', U'a'}, {U'@', U'@'}, {U'[', U'['}, {U'0', U'0'}, {U'\0', U'\0'}, {U'À', U'à'},
      {U'Þ', U'þ'}, {U'×', U'×'}, {U'ß', U'ß'}, {U'ÿ', U'ÿ'}, {U'¿', U'¿'}, {U'÷', U'÷'}, {U'Ā', U'ā'},   {U'ā', U'ā'},
      {U'Ķ', U'ķ'}, {U'ķ', U'ķ'}, {U'ĸ', U'ĸ'}, {U'İ', U'i'}, {U'ı', U'ı'}, {U'Ĺ', U'ĺ'}, {U'Ň', U'ň'},   {U'ň', U'ň'},
      {U'ŉ', U'ŉ'}, {U'Ŋ', U'ŋ'}, {U'Ŷ', U'ŷ'}, {U'ŷ', U'ŷ'}, {U'Ÿ', U'ÿ'}, {U'Ź', U'ź'}, {U'Ž', U'ž'},   {U'ž', U'ž'},
      {U'ſ', U'ſ'}, {U'Ɓ', U'Ɓ'}, {U'Α', U'Α'}, {U'Я', U'Я'}, {U'€', U'€'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(LowerLatin(c.from)), static_cast<uint32_t>(c.to))
        << "U+" << std::hex << static_cast<uint32_t>(c.from);
  }
}

}  // namespace
}  // namespace sorvan
