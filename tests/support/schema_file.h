// The sample target schema of this source tree (schema/torvale.sql) and its
// statements, for tests that build a database from it or describe it
// without a server.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sorvan::testing {

std::filesystem::path SchemaFile();  // schema/torvale.sql of this source tree
std::vector<std::string> SchemaStatements(const std::filesystem::path& file);

}  // namespace sorvan::testing
