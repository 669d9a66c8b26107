// Case folding for the case-insensitive lookup.
#include "legacy/case_fold.h"

#include <gtest/gtest.h>

namespace sorvan::legacy {
namespace {

// Runs pairs of a text and its expected folded form through FoldCase, covering several scripts,
// signs without case and the empty string. One separate test feeds it broken UTF-8, where the
// ASCII letters still fold and the stray bytes must come out as they went in.
struct FoldCase_ {
  const char* text;
  const char* folded;
};

class Folding : public ::testing::TestWithParam<FoldCase_> {};

TEST_P(Folding, LowersUpperCaseLettersOnly) { EXPECT_EQ(FoldCase(GetParam().text), GetParam().folded); }

INSTANTIATE_TEST_SUITE_P(Scripts, Folding,
                         ::testing::Values(FoldCase_{"ABC-xyz 09", "abc-xyz 09"},
                                           FoldCase_{"AÇÃO ÉÊÍÓÔÕÚÜ", "ação éêíóôõúü"}, FoldCase_{"ÀÞ×ß", "àþ×ß"},
                                           FoldCase_{"ŠČŁŹŽŸ", "ščłźžÿ"}, FoldCase_{"ĀĹĽŇŊŶ", "āĺľňŋŷ"},
                                           FoldCase_{"İIı", "iiı"}, FoldCase_{"ΑΩΪ", "αωϊ"},
                                           FoldCase_{"МОСКВА ЁЯ", "москва ёя"}, FoldCase_{"€ テ", "€ テ"},
                                           FoldCase_{"", ""}));

TEST(FoldCase, InvalidUtf8PassesUnchanged) {
  // C3 opens a two-byte sequence, but B is no continuation byte. The literal is split because a
  // hex escape takes in the hex digits after it, so B would become part of \xC3.
  const std::string bad =
      "A\xC3"
      "B\xFF\xE0\x80";
  EXPECT_EQ(FoldCase(bad),
            "a\xC3"
            "b\xFF\xE0\x80");
}

}  // namespace
}  // namespace sorvan::legacy
