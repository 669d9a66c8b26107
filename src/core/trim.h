// Trimming: text without the characters that pad it at its ends. Each caller
// says which characters count as padding for it (blanks, control characters,
// NULs, line ends ...) as a predicate on one char; the result is a view into
// the text given.
#pragma once

#include <string_view>

namespace sorvan {

// `text` without the characters at its end for which `padding(c)` holds.
template <typename Padding>
std::string_view TrimEnd(std::string_view text, Padding padding) {
  while (!text.empty() && padding(text.back())) text.remove_suffix(1);
  return text;
}

// `text` without the characters at its start for which `padding(c)` holds.
template <typename Padding>
std::string_view TrimStart(std::string_view text, Padding padding) {
  while (!text.empty() && padding(text.front())) text.remove_prefix(1);
  return text;
}

// `text` without the padding at either end.
template <typename Padding>
std::string_view Trim(std::string_view text, Padding padding) {
  return TrimStart(TrimEnd(text, padding), padding);
}

}  // namespace sorvan
