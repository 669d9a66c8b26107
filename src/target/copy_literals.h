// SQL literals of stored values, for a script that puts values back exactly
// (the store's copy, store_copy_writer.h): text in quotes, bytes in
// hexadecimal, exact numbers with every decimal of their scale, dates and
// times to Firebird's ten-thousandth of a second. The approximate numbers
// have their own module (approximate_literal.h).
#pragma once

#include <firebird/Interface.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvan::target {

// 'text' with each ' doubled; the bytes as they are (a line break too).
std::string TextLiteral(std::string_view utf8);
// x'0A1B...' in upper-case hexadecimal; x'' for no bytes.
std::string BytesLiteral(std::string_view bytes);
// An integer stored at `scale` (0 or negative) with exactly -scale decimals:
// -5 at -2 is "-0.05", 1230 at -2 is "12.30".
std::string FixedLiteral(int64_t value, int scale);
// DATE 'AAAA-MM-DD', TIME 'HH:MM:SS.ffff', TIMESTAMP 'AAAA-MM-DD HH:MM:SS.ffff'
// from the values as the client gets them.
std::string DateLiteral(ISC_DATE date);
std::string TimeLiteral(ISC_TIME time);
std::string TimestampLiteral(ISC_TIMESTAMP stamp);

}  // namespace sorvan::target
