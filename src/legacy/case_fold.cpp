#include "legacy/case_fold.h"

#include <cstdint>

#include "core/ascii.h"
#include "core/latin_case.h"
#include "core/text_encoding.h"

namespace sorvan::legacy {
namespace {

// Latin through the shared rule; Greek and Cyrillic capitals here.
char32_t LowerOf(char32_t c) {
  if (c < 0x180) return LowerLatin(c);
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek capitals
  if (c >= 0x400 && c <= 0x40F) return c + 80;                // Ѐ..Џ
  if (c >= 0x410 && c <= 0x42F) return c + 32;                // А..Я
  return c;
}

}  // namespace

std::string FoldCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto byte = static_cast<uint8_t>(utf8[i]);
    if (byte < 0x80) {
      out.push_back(AsciiLower(utf8[i]));
      ++i;
      continue;
    }
    const auto [c, length] = DecodeUtf8At(utf8, i);
    if (c == 0xFFFD && length == 1) {  // not UTF-8: the byte passes unchanged
      out.push_back(utf8[i]);
      ++i;
      continue;
    }
    AppendUtf8(out, LowerOf(c));
    i += length;
  }
  return out;
}

}  // namespace sorvan::legacy
