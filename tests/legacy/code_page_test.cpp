// Code-page marks and the conversion of stored text to UTF-8.
#include "legacy/code_page.h"

#include <gtest/gtest.h>

#include "core/failure.h"

namespace sorvan::legacy {
namespace {

// Covers the two steps from a file's mark to readable text: CodePageOfMark turns the mark byte
// into a page name, or into no value for a mark it does not know, and a TextDecoder built for that
// name converts stored bytes to UTF-8. The conversion table runs both steps together. The later
// tests build the decoder by name to try bytes without an equivalent, a cut sequence, a long text
// and a page that does not exist.
TEST(CodePageOfMark, NoMarkReadsAsWindows1252) { EXPECT_EQ(CodePageOfMark(0x00), "CP1252"); }

TEST(CodePageOfMark, UnknownMarkIsNotGuessed) {
  EXPECT_FALSE(CodePageOfMark(0x05).has_value());
  EXPECT_FALSE(CodePageOfMark(0xFF).has_value());
}

// Tries all 256 byte values and skips those without a page. Building the decoder is the test
// itself, since the constructor throws when no converter can be had for the name.
TEST(CodePageOfMark, EveryKnownMarkHasAWorkingConverter) {
  for (int mark = 0; mark < 256; ++mark) {
    const auto page = CodePageOfMark(static_cast<uint8_t>(mark));
    if (!page) continue;
    EXPECT_NO_THROW(TextDecoder{*page}) << "mark " << mark << " page " << *page;
  }
}

struct Conversion {
  uint8_t mark;
  const char* stored;
  const char* utf8;
};

class Conversions : public ::testing::TestWithParam<Conversion> {};

TEST_P(Conversions, ReadAccentedLettersOfThePage) {
  // The optional is dereferenced unchecked, so each row below needs a mark that CodePageOfMark
  // knows.
  TextDecoder decoder(*CodePageOfMark(GetParam().mark));
  EXPECT_EQ(decoder.ToUtf8(GetParam().stored), GetParam().utf8);
}

// The same stored bytes can differ by page, which is what ties a row to its mark: 87 84 reads as
// çä under mark 0x01 but as çã under 0x24.
INSTANTIATE_TEST_SUITE_P(BrazilianAndOtherPages, Conversions,
                         ::testing::Values(Conversion{0x01, "A\x87\x84o", "Açäo"},                  // 437
                                           Conversion{0x02, "Jo\xC6o", "João"},                     // 850
                                           Conversion{0x25, "S\xC6o Jo\xC6o", "São João"},          // 850 Brazil
                                           Conversion{0x24, "A\x87\x84O \x8E", "AçãO Ã"},           // 860
                                           Conversion{0x08, "\x9B\x9D", "øØ"},                      // 865
                                           Conversion{0x03, "Jo\xE3o \x80", "João €"},              // 1252
                                           Conversion{0x57, "\xC7\xE9", "Çé"},                      // 1252
                                           Conversion{0x58, "\xF5", "õ"},                           // 1252
                                           Conversion{0x00, "S\xE3o Paulo", "São Paulo"},           // none: 1252
                                           Conversion{0xC8, "\x8A\xE8", "Šč"},                      // 1250
                                           Conversion{0xC9, "\xCC\xEE\xF1\xEA\xE2\xE0", "Москва"},  // 1251
                                           Conversion{0x64, "\xA5", "ą"},                           // 852
                                           Conversion{0x13, "\x83\x65", "テ"}));                    // 932

// 0x81 and 0x8D have no character in Windows-1252. Each becomes U+FFFD, the bytes EF BF BD, and
// the letters after it must still arrive. The literals are split so that b and c are not read as
// further hex digits.
TEST(TextDecoder, ByteWithoutEquivalentBecomesReplacementCharacterAndReadingGoesOn) {
  TextDecoder decoder("CP1252");
  EXPECT_EQ(decoder.ToUtf8("a\x81"
                           "b\x8D"
                           "c"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD"
            "c");
}

// In page 932 the byte 0x83 opens a two-byte character. With nothing after it, it must give one
// replacement character and not be dropped or waited for.
TEST(TextDecoder, MultiByteSequenceCutByTheFieldEndBecomesReplacementCharacter) {
  TextDecoder decoder("CP932");
  EXPECT_EQ(decoder.ToUtf8("ab\x83"), "ab\xEF\xBF\xBD");
}

// Each é is one byte in 1252 and two in UTF-8, so 1000 stored bytes grow to 2000. Output room
// sized by the input would cut the text short.
TEST(TextDecoder, LongTextsConvertWhole) {
  TextDecoder decoder("CP1252");
  std::string stored(1000, '\xE9');
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += "é";
  EXPECT_EQ(decoder.ToUtf8(stored), expected);
}

TEST(TextDecoder, UnavailableCodePageFails) { EXPECT_THROW(TextDecoder("NO-SUCH-PAGE"), Failure); }

}  // namespace
}  // namespace sorvan::legacy
