/*
 * Builds a copy file's text in two steps: CopyHeaderText writes the fixed header around the two
 * count lists, and WithTrailer closes the text with the row count and digest.
 */
#include "support/hand_copy.h"

#include "core/sha256.h"

namespace sorvan::testing {

namespace {

std::string Listed(const NamedCounts& counts) {
  std::string text;
  // Two pairs give "CLIENTES=3 SECAO=1"; an empty list gives an empty string.
  for (const auto& [name, count] : counts) text += (text.empty() ? "" : " ") + name + "=" + std::to_string(count);
  return text;
}

}  // namespace

std::string CopyHeaderText(const NamedCounts& tables, const NamedCounts& generators) {
  return "-- Sorvan: copia dos dados substituidos pela importacao (formato 1)\n"
         "-- banco: 127.0.0.1:/lojas/São João/TORVALE.FDB\n"
         "-- identidade: /lojas/São João/TORVALE.FDB|2024-01-31 10:00:00.0000\n"
         "-- feita_em: 2024-02-01 08:30:00\n"
         "-- feita_por: importacao\n"
         "-- programa: 1.0.0\n"
         "-- tabelas: " +
         Listed(tables) +
         "\n"
         "-- geradores: " +
         Listed(generators) +
         "\n"
         "-- Cópia dos dados que a importação substituiu.\n"
         "-- isql-fb -q -i COPIA banco\n"
         "SET SQL DIALECT 3;\nSET BAIL ON;\nSET AUTODDL OFF;\n";
}

std::string WithTrailer(const std::string& text, int64_t rows) {
  std::string file = text + "-- linhas: " + std::to_string(rows) + "\n";
  Sha256 sha;
  // The digest covers the row count line and its newline but not its own line, so the count must
  // be appended first.
  sha.Update(file);
  return file + "-- sha256: " + sha.HexDigest() + "\n";
}

std::string HandCopy(const NamedCounts& tables, const NamedCounts& generators, const std::string& statements,
                     int64_t rows) {
  // The row count is taken as given, not counted from the statements, so the two can disagree.
  return WithTrailer(CopyHeaderText(tables, generators) + statements, rows);
}

}  // namespace sorvan::testing
