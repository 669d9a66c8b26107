/*
 * Sums the byte counts of the tables that offer them, runs detection once on the total, and gives
 * that one choice back to the same tables.
 */
#include "legacy/folder_code_page.h"

#include <string>
#include <vector>

#include "legacy/code_page_choice.h"

namespace sorvan::legacy {

void DecideFolderCodePage(std::span<LegacyTable* const> tables) {
  std::vector<LegacyTable*> unmarked;
  ByteHistogram together{};
  for (LegacyTable* table : tables) {
    const ByteHistogram* bytes = table->UnmarkedTextBytes();
    // A table returning null is neither counted here nor changed by the last loop.
    if (bytes == nullptr) continue;
    unmarked.push_back(table);
    // Adding raw counts lets a table with more text weigh more.
    for (size_t b = 0; b < together.size(); ++b) together[b] += (*bytes)[b];
  }
  if (unmarked.size() < 2) return;  // a lone file already decided on its own bytes
  CodePageChoice choice = DetectCodePage(together);
  // The count goes in front; the detector's own evidence stays behind it.
  choice.evidence =
      "a mesma para os " + std::to_string(unmarked.size()) + " arquivos sem marca da pasta; " + choice.evidence;
  for (LegacyTable* table : unmarked) table->UseFolderCodePage(choice);
}

}  // namespace sorvan::legacy
