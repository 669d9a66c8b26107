// Text encodings between the program (UTF-8 everywhere) and the target
// database's ISO8859_1, and the other forms text reaches the program in.
// Storing never fails: a character Latin-1 cannot hold becomes its nearest
// Latin-1 form ("€" -> "EUR", "“" -> '"', "č" -> 'c'), or '?' when there is
// none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvan {

// Decodes UTF-8 into code points; an invalid byte becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view text);

// One character of UTF-8 text: its code point and how many bytes it takes.
struct Utf8Sequence {
  char32_t code_point;
  size_t length;
};
// The character that starts at `utf8[at]`; U+FFFD with length 1 when the
// bytes there are not valid UTF-8 (a U+FFFD really written takes 3 bytes).
Utf8Sequence DecodeUtf8At(std::string_view utf8, size_t at);
// Appends the UTF-8 bytes of `c`.
void AppendUtf8(std::string& out, char32_t c);

// Whether `s` is valid UTF-8.
bool IsValidUtf8(std::string_view s);
// Characters in UTF-8 text (bytes that do not continue a sequence).
size_t Utf8Length(std::string_view utf8);

// `text` unchanged when it is valid UTF-8, otherwise read as Latin-1.
std::string EnsureUtf8(std::string_view text);

std::string Latin1ToUtf8(std::string_view latin1);

// UTF-16 bytes (without their byte-order mark) as UTF-8; an unpaired
// surrogate or a lone last byte becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool big_endian);

// Bytes of unknown encoding shown in a message: printable ASCII as is, every
// other byte as \xNN, so a message never carries bytes that are not UTF-8.
std::string EscapedBytes(std::string_view bytes);
// One byte shown in a message: "0x1A".
std::string HexByte(unsigned char byte);

// Latin-1 bytes for one code point (usually one byte, "EUR" for the euro sign).
std::string TransliterateToLatin1(char32_t c);
// At most `max_chars` characters of `utf8` (each may widen when transliterated).
// `replaced`, when given, is set when a character was not held as itself.
std::string Utf8ToLatin1(std::string_view utf8, size_t max_chars = std::string_view::npos, bool* replaced = nullptr);
// The Latin-1 bytes of `utf8` when every character has one, nothing
// otherwise: for names, which must reach the server exactly or not at all.
std::optional<std::string> Utf8ToLatin1Exactly(std::string_view utf8);

}  // namespace sorvan
