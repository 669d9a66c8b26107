/*
 * Derives a display title from an executable's file name, working on decoded characters so that an
 * accented letter is lowered whole.
 */
#include "core/program_title.h"

#include "core/latin_case.h"
#include "core/paths.h"
#include "core/platform.h"
#include "core/text_encoding.h"

namespace sorvan {

std::string ProgramTitleFor(const std::filesystem::path& executable) {
  const std::u32string name = DecodeUtf8(PathToUtf8(executable.filename()));
  std::u32string stem = name.substr(0, name.find(U'.'));  // whole name when there is no '.'
  // Starts at 1 to keep the first character's case; an empty stem skips the loop.
  for (size_t i = 1; i < stem.size(); ++i) stem[i] = LowerLatin(stem[i]);
  return EncodeUtf8(stem);
}

std::string ProgramTitle() { return ProgramTitleFor(ProgramFile()); }

}  // namespace sorvan
