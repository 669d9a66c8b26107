// Small shapes of the operator's messages: names listed on one line, a
// multi-line text (the database client's) folded onto one line, and a value
// from outside shown without its control characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvan {

// "A, B, C" (or with another separator).
inline std::string Joined(const std::vector<std::string>& names, std::string_view separator = ", ") {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += separator;
    out += name;
  }
  return out;
}

// The text's lines joined with " / ".
inline std::string OneLine(std::string text) {
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) text.replace(at, 1, " / ");
  return text;
}

// A value from outside the program (a legacy record's, or the server's quote
// of one) as a message shows it: each control character (below 0x20, 0x7F,
// and U+0080..U+009F) written as an escape ("\t", "\n", "\r", "\x1B",
// "\x7F", "\u0085"), so none reaches the terminal or a report raw; every
// other character as it is. Only what is shown: the stored value is the
// caller's and stays as it was.
inline std::string ShownValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    const auto b = static_cast<unsigned char>(value[i]);
    if (b == '\t') {
      out += "\\t";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b < 0x20 || b == 0x7F) {
      out += {'\\', 'x', kHex[b >> 4], kHex[b & 0xF]};
    } else if (b == 0xC2 && i + 1 < value.size() && static_cast<unsigned char>(value[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(value[i + 1]) <= 0x9F) {
      // U+0080..U+009F in UTF-8: C2 80 .. C2 9F.
      const auto c = static_cast<unsigned char>(value[++i]);
      out += {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

}  // namespace sorvan
