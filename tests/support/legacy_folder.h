// LegacyFolder: a legacy folder described record by record (field name ->
// UTF-8 text as it should read back), written as the six .DBF files with
// every declared field (Windows-1252 text, unnamed fields blank).
// DemoLegacyFolder is the small realistic store the demo and the end-to-end
// tests import.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace sorvan::testing {

using LegacyRecord = std::vector<std::pair<std::string, std::string>>;

struct LegacyFolder {
  std::vector<LegacyRecord> clientes, produtos, estoque, grupos, fornecedores, convenios;
  // How the text is stored: the code page (a converter name) and the mark
  // written in each header (0 for none).
  std::string code_page = "CP1252";
  uint8_t mark = 0x03;
  void WriteTo(const std::filesystem::path& folder) const;
};

// `utf8` in a single-byte code page (a converter name); '?' for what the
// page lacks.
std::string EncodeTo(const std::string& code_page, const std::string& utf8);

LegacyFolder DemoLegacyFolder();

}  // namespace sorvan::testing
