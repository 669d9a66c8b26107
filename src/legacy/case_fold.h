// Case folding of UTF-8 text for the case-insensitive lookup: upper-case
// letters of ASCII, Latin-1, Latin Extended-A (the rule of core/latin_case.h),
// Greek and Cyrillic become their lower-case forms; every other character passes unchanged. Bytes that
// are not valid UTF-8 pass unchanged too. Works on values; keeps nothing.
#pragma once

#include <string>
#include <string_view>

namespace sorvan::legacy {

std::string FoldCase(std::string_view utf8);

}  // namespace sorvan::legacy
