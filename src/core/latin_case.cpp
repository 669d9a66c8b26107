#include "core/latin_case.h"

namespace sorvan {

char32_t LowerLatin(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // À..Þ, not ×
  if (c == 0x130) return U'i';                               // İ
  if (c == 0x178) return 0xFF;                               // Ÿ
  // Latin Extended-A pairs upper and lower case letters: upper case even
  // from Ā to ķ and from Ŋ to ŷ, odd from Ĺ to ň and from Ź to ž.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c % 2 == 0) ? c + 1 : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
  return c;
}

}  // namespace sorvan
