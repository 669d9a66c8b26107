// ASCII character rules, for text whose other bytes stay as they are (dBASE
// field and file names, code-page spellings): a byte outside ASCII never
// changes case.
#pragma once

namespace sorvan {

constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }

// `c` in lower case when it is an ASCII capital; any other byte unchanged.
constexpr char AsciiLower(char c) { return IsAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace sorvan
