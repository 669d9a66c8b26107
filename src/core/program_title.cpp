#include "core/program_title.h"

#include "core/paths.h"
#include "core/platform.h"
#include "core/text_encoding.h"

namespace sorvan {
namespace {

char32_t ToLowerLatin(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // À..Þ, not ×
  if (c == 0x130) return U'i';                                 // İ
  if (c == 0x178) return 0xFF;                                 // Ÿ
  // Latin Extended-A pairs upper and lower case letters: upper case even
  // from Ā to ķ and from Ŋ to ŷ, odd from Ĺ to ň and from Ź to ž.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c % 2 == 0) ? c + 1 : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
  return c;
}

}  // namespace

std::string ProgramTitleFor(const std::filesystem::path& executable) {
  const std::u32string name = DecodeUtf8(PathToUtf8(executable.filename()));
  std::u32string stem = name.substr(0, name.find(U'.'));  // whole name when there is no '.'
  for (size_t i = 1; i < stem.size(); ++i) stem[i] = ToLowerLatin(stem[i]);
  return EncodeUtf8(stem);
}

std::string ProgramTitle() { return ProgramTitleFor(ProgramFile()); }

}  // namespace sorvan
