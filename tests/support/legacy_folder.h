// LegacyFolder: a legacy folder described record by record (field name ->
// UTF-8 text as it should read back), written as the six .DBF files with
// every declared field (Windows-1252 text, unnamed fields blank).
// DemoLegacyFolder is the small realistic store the demo and the end-to-end
// tests import.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace sorvan::testing {

using LegacyRecord = std::vector<std::pair<std::string, std::string>>;

struct LegacyFolder {
  std::vector<LegacyRecord> clientes, produtos, estoque, grupos, fornecedores, convenios;
  void WriteTo(const std::filesystem::path& folder) const;
};

LegacyFolder DemoLegacyFolder();

}  // namespace sorvan::testing
