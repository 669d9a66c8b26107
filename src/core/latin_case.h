// LowerLatin: the lower-case form of one Latin letter (ASCII, Latin-1 and
// Latin Extended-A, U+0000..U+017F); every other character, and every
// character that has no lower-case form, is returned as it is. The mapping
// is Unicode's simple lower case (one character for one), so U+0130 (İ)
// becomes a plain 'i', the same as its Turkish pairing (İ/i, I/ı) and as
// the window libraries' own lower case; the dotless ı (U+0131) and ß are
// already lower case and stay. Pure function.
#pragma once

namespace sorvan {

char32_t LowerLatin(char32_t c);

}  // namespace sorvan
