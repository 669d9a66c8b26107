/*
 * Reduces a legacy text to its ASCII digits, then cuts them by position and joins the pieces with
 * fixed punctuation. The Formata functions choose a form by length alone and never check the
 * characters, so their input should already have been through ExtraiNumero.
 */
#include "stages/digits.h"

#include "core/ascii.h"

namespace sorvan::stages {
namespace {

// Characters from position p (counting from 1), at most n of them.
std::string_view Piece(std::string_view s, size_t p, size_t n) {
  // substr throws when the start lies beyond the end, so a missing piece is made empty here.
  if (p - 1 >= s.size()) return {};
  return s.substr(p - 1, n);
}

std::string Join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto part : parts) out += part;
  return out;
}

}  // namespace

std::string ExtraiNumero(std::string_view texto) {
  std::string digits;
  for (char c : texto) {
    if (IsAsciiDigit(c)) digits += c;  // UTF-8 continuation bytes are never ASCII digits
  }
  return digits;
}

// Any length is accepted: "1234" becomes "1234-", and of "123456789" only "12345-678" remains.
std::string FormataCep(std::string_view d) { return Join({Piece(d, 1, 5), "-", Piece(d, 6, 3)}); }

std::optional<std::string> FormataCic(std::string_view d) {
  if (d.size() == 11) return Join({Piece(d, 1, 3), ".", Piece(d, 4, 3), ".", Piece(d, 7, 3), "-", Piece(d, 10, 2)});
  if (d.size() == 14) {
    return Join({Piece(d, 1, 2), ".", Piece(d, 3, 3), ".", Piece(d, 6, 3), "/", Piece(d, 9, 4), "-", Piece(d, 13, 2)});
  }
  return std::nullopt;
}

std::optional<std::string> FormataTelefone(std::string_view d) {
  if (d.size() == 8) return Join({"(35)", Piece(d, 1, 4), "-", Piece(d, 5, 4)});
  if (d.size() == 10) return Join({"(", Piece(d, 1, 2), ")", Piece(d, 3, 4), "-", Piece(d, 7, 4)});
  return std::nullopt;
}

}  // namespace sorvan::stages
