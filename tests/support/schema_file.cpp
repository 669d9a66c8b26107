/*
 * Turns a schema script into single statements by plain text search: block comments go first, so
 * that a semicolon inside one cannot split a statement.
 */
#include "support/schema_file.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sorvan::testing {

std::filesystem::path SchemaFile() { return std::filesystem::path(SORVAN_SOURCE_DIR) / "schema" / "torvale.sql"; }

std::vector<std::string> SchemaStatements(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  // Drop /* comments */, then split on ';'.
  for (size_t a = text.find("/*"); a != std::string::npos; a = text.find("/*", a)) {
    const size_t b = text.find("*/", a);
    // A comment that is never closed takes the rest of the text with it.
    text.erase(a, b == std::string::npos ? std::string::npos : b + 2 - a);
  }
  std::vector<std::string> statements;
  std::stringstream parts(text);
  for (std::string part; std::getline(parts, part, ';');) {
    // Skips blank pieces, such as the newline after the last semicolon.
    if (part.find_first_not_of(" \t\r\n") != std::string::npos) statements.push_back(part);
  }
  return statements;
}

}  // namespace sorvan::testing
