// Small shapes of the operator's messages: names listed on one line, and a
// multi-line text (the database client's) folded onto one line.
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

}  // namespace sorvan
