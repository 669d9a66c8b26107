// The integer reading every stage uses for codes kept as text: leading blanks,
// one sign, decimal digits or hexadecimal after '$', 'x', 'X', "0x" or "0X",
// digits running to the end. Failures carry "'<text>' is not a valid integer value".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvan {

// 32-bit reading: decimal values must lie in the int32 range; hexadecimal
// values may use all 32 bits (FFFFFFFF reads as -1).
int32_t TextToInt32(std::string_view text);

// The same rule with the 64-bit range.
int64_t TextToInt64(std::string_view text);

// The failure text for a rejected integer text.
std::string NotAnIntegerMessage(std::string_view text);

}  // namespace sorvan
