// ASCII character rules, for text whose other bytes stay as they are (dBASE
// field and file names, code-page spellings, SQL names, numbers written as
// characters): a byte outside ASCII is never a digit or a letter here, and
// never changes case.
#pragma once

namespace sorvan {

constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsAsciiLetter(char c) { return IsAsciiUpper(c) || (c >= 'a' && c <= 'z'); }

// `c` in lower case when it is an ASCII capital; any other byte unchanged.
constexpr char AsciiLower(char c) { return IsAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace sorvan
