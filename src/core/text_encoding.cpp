/*
 * Converts text between code points, UTF-8, Latin-1 and UTF-16, and renders raw bytes as readable
 * ASCII. DecodeUtf8At judges what a well-formed sequence is; validation, decoding and the Latin-1
 * conversions rest on it and step through the text by the length it returns. AppendUtf8 is its
 * counterpart, through which the functions that produce UTF-8 from code points, Latin-1 or UTF-16
 * build their output. Malformed input is reported in the result, as U+FFFD, '?', false or an empty
 * optional, and not by an exception. The functions share no state beyond constant tables.
 */
#include "core/text_encoding.h"

#include <algorithm>
#include <array>

#include "core/bytes.h"

namespace sorvan {
namespace {

// Code points outside Latin-1 that legacy Brazilian text really carries:
// Windows-1252 punctuation and the letters of the other legacy code pages.
struct Translit {
  char32_t from;
  const char* to;
};
constexpr Translit kTranslit[] = {
    {0x20AC, "EUR"}, {0x201A, ","},  {0x0192, "f"},  {0x201E, "\""}, {0x2026, "..."}, {0x2020, "+"}, {0x2021, "+"},
    {0x02C6, "^"},   {0x2030, "%"},  {0x0160, "S"},  {0x2039, "<"},  {0x0152, "OE"},  {0x017D, "Z"}, {0x2018, "'"},
    {0x2019, "'"},   {0x201C, "\""}, {0x201D, "\""}, {0x2022, "*"},  {0x2013, "-"},   {0x2014, "-"}, {0x02DC, "~"},
    {0x2122, "TM"},  {0x0161, "s"},  {0x203A, ">"},  {0x0153, "oe"}, {0x017E, "z"},   {0x0178, "Y"}, {0x2212, "-"},
    {0x2010, "-"},   {0x2011, "-"},  {0x00A0, " "},  {0x2002, " "},  {0x2003, " "},   {0x2009, " "}, {0x201B, "'"},
    {0x2032, "'"},   {0x2033, "\""}, {0x2116, "No"}, {0x2500, "-"},  {0x2502, "|"},   {0x250C, "+"}, {0x2510, "+"},
    {0x2514, "+"},   {0x2518, "+"},  {0x251C, "+"},  {0x2524, "+"},  {0x252C, "+"},   {0x2534, "+"}, {0x253C, "+"},
    {0x2550, "="},   {0x2551, "|"},  {0x2591, "#"},  {0x2592, "#"},  {0x2593, "#"},   {0x2588, "#"}, {0xFFFD, "?"},
};

// Latin letters with marks outside Latin-1 (Central European code pages):
// base letter for the ranges U+0100..U+017F.
constexpr const char* kLatinExtendedA =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUu"
    "UuWwYyYZzZzZzs";

// The byte's two upper-case hexadecimal digits.
void AppendHexDigits(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

}  // namespace

// Picks the shortest form by range, then puts the top bits in the lead byte and six bits in each
// byte after it: 0x20AC gives E2 82 AC. The value isn't checked, so the caller must pass a code
// point no higher than 0x10FFFF and no surrogate.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Needs i < s.size(), as the first byte is read unchecked. The lead byte gives the length and the
// top bits, and each continuation byte shifts in six more: E2 82 AC goes 0x2, 0x82, 0x20AC. Each
// failure returns length 1, so a caller's loop moves on and tries again at the next byte.
Utf8Sequence DecodeUtf8At(std::string_view s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return {b, 1};
  size_t len = 0;
  char32_t c = 0;
  if ((b & 0xE0) == 0xC0) {
    len = 2;
    c = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3;
    c = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4;
    c = b & 0x07;
  } else return {0xFFFD, 1};
  // A sequence cut off by the end of the text must be caught before the loop reads past it. E2 82
  // alone therefore decodes as two U+FFFD, one for each byte.
  if (i + len > s.size()) return {0xFFFD, 1};
  for (size_t k = 1; k < len; ++k) {
    const auto cb = static_cast<unsigned char>(s[i + k]);
    if ((cb & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (cb & 0x3F);
  }
  // Smallest code point that needs each length, indexed by length. It rejects overlong forms: C0
  // 80 decodes to 0, below the 0x80 that two bytes must reach.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0xFFFD, 1};
  return {c, len};
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    auto [c, used] = DecodeUtf8At(s, i);
    // U+FFFD can be an error mark or a character really present in the text; only the latter has
    // length 3, so the length tells them apart.
    if (c == 0xFFFD && !(used == 3 && s.substr(i, 3) == "\xEF\xBF\xBD")) return false;
    i += used;
  }
  return true;
}

size_t Utf8Length(std::string_view utf8) {
  size_t n = 0;
  // Counts the bytes that aren't of the form 10xxxxxx, without decoding. The result matches the
  // number of decoded characters only for valid UTF-8: a stray 0x80 counts as none here but
  // decodes to one U+FFFD.
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  // Each code point takes at least one byte, so this is enough room for the whole result.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    auto [c, used] = DecodeUtf8At(utf8, i);
    out += c;
    i += used;
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

// The choice is made for the whole text: one invalid byte makes all of it Latin-1, and a valid C3
// A9 elsewhere in it then becomes two characters.
std::string EnsureUtf8(std::string_view text) { return IsValidUtf8(text) ? std::string(text) : Latin1ToUtf8(text); }

std::string Latin1ToUtf8(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  // Latin-1 byte values equal their code points, so E9 becomes C3 A9. The cast to unsigned
  // matters: where char is signed, E9 would widen to a huge code point.
  for (char ch : latin1) AppendUtf8(out, static_cast<unsigned char>(ch));
  return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool big_endian) {
  auto unit = [&](size_t i) -> char32_t {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + i;
    return big_endian ? BigEndian16(p) : LittleEndian16(p);
  };
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    // A high surrogate counts only when a complete low one follows; i + 3 is that unit's last
    // byte, so the bound must be tested before unit(i + 2) reads it.
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
      // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
      // extra step of 2 skips the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  // With an odd number of bytes the loop stops on the last one, which is half a unit.
  if (i < bytes.size()) AppendUtf8(out, 0xFFFD);
  return out;
}

std::string EscapedBytes(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out.push_back(c);
    } else {
      out += "\\x";
      AppendHexDigits(out, byte);
    }
  }
  return out;
}

std::string HexByte(unsigned char byte) {
  std::string out = "0x";
  AppendHexDigits(out, byte);
  return out;
}

std::string TransliterateToLatin1(char32_t c) {
  if (c < 0x100) return std::string(1, static_cast<char>(c));
  // The table comes before the base letters because some of its entries lie in their range: U+0152
  // must give "OE", where kLatinExtendedA would give 'O'.
  for (const auto& t : kTranslit) {
    if (t.from == c) return t.to;
  }
  // c is at least 0x100 here, so the index runs from 0 to 127; U+010D takes entry 13, 'c'.
  if (c <= 0x17F) return std::string(1, kLatinExtendedA[c - 0x100]);
  return "?";
}

// max_chars limits the characters read, not the bytes written: "€" with a limit of 1 still gives
// the three bytes "EUR". An invalid byte uses up one character and comes out as '?'. `replaced` is
// only ever set to true, so the caller must clear it beforehand.
std::string Utf8ToLatin1(std::string_view utf8, size_t max_chars, bool* replaced) {
  std::string out;
  out.reserve(std::min(utf8.size(), max_chars));
  size_t chars = 0;
  for (size_t i = 0; i < utf8.size() && chars < max_chars; ++chars) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {  // the common case: plain ASCII
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    auto [c, used] = DecodeUtf8At(utf8, i);
    // An invalid byte decodes as U+FFFD, which Latin-1 lacks too.
    if (c < 0x100) {
      out += static_cast<char>(c);
    } else {
      out += TransliterateToLatin1(c);
      if (replaced) *replaced = true;
    }
    i += used;
  }
  return out;
}

std::optional<std::string> Utf8ToLatin1Exactly(std::string_view utf8) {
  if (!IsValidUtf8(utf8)) return std::nullopt;
  std::string out;
  for (char32_t c : DecodeUtf8(utf8)) {
    if (c > 0xFF) return std::nullopt;
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace sorvan
