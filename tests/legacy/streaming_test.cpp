// Walking a large table reads it through one buffer: resident memory stays
// flat however many records the walk visits.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "legacy/catalogue.h"
#include "legacy/legacy_table.h"
#include "support/dbf_writer.h"
#include "support/temp_dir.h"

namespace sorvan::legacy {
namespace {

// The process's resident set in KiB, where the system tells it (Linux).
std::optional<long> ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return std::nullopt;
}

TEST(Streaming, WalkOfOneHundredThousandRecordsKeepsMemoryFlat) {
  if (!ResidentKiB()) GTEST_SKIP() << "no resident-memory figure on this system";
#ifdef __SANITIZE_ADDRESS__
  // Its shadow memory and the quarantine of freed blocks grow the resident
  // set whatever the reader does (scripts/sanitize.sh).
  GTEST_SKIP() << "resident memory is AddressSanitizer's here";
#endif
  constexpr int32_t kRecords = 100000;
  testing::TempDir dir;
  testing::WriteDeclaredTable(dir.path() / "MATER03I.DBF", kOrigProdutos, kRecords, [](int32_t i, auto& record) {
    record.Set("CODMAT03", std::to_string(7891000000000 + i));
    record.Set("DESMAT03", "PRODUTO DE TESTE " + std::to_string(i));
    record.Set("VENMAT03", std::to_string(i % 1000) + ".25");
    if (i % 10 == 9) record.Delete();
  });

  LegacyTable table(kOrigProdutos);
  table.SetDatabaseName(dir.path().string());
  // A first open and a few reads load what is loaded once (the converter,
  // the allocator's first blocks); the baseline is taken after closing.
  table.Open();
  for (int i = 0; i < 100; ++i, table.Next()) table.AsString("DESMAT03");
  table.Close();
  const long baseline = *ResidentKiB();

  table.Open();
  ASSERT_EQ(table.RecordCount(), kRecords - kRecords / 10);
  long peak = std::max(baseline, *ResidentKiB());
  for (int i = 0; i < 100; ++i, table.Next()) table.AsString("DESMAT03");
  int32_t visited = 100;
  int64_t cents = 0;
  for (; !table.Eof(); table.Next(), ++visited) {
    table.AsString("CODMAT03");
    cents += table.AsCurrency("VENMAT03").Scaled() / 100;
    if (visited % 5000 == 0) peak = std::max(peak, *ResidentKiB());
  }
  peak = std::max(peak, *ResidentKiB());
  EXPECT_EQ(visited, table.RecordCount());
  EXPECT_GT(cents, 0);
  const long file_kib = static_cast<long>(std::filesystem::file_size(dir.path() / "MATER03I.DBF") / 1024);
  std::cout << "walk of " << visited << " records (" << file_kib << " KiB file): resident " << baseline
            << " KiB before the open, peak " << peak << " KiB\n";
  EXPECT_LT(peak - baseline, 1024) << "the walk's memory grew with the table";
}

}  // namespace
}  // namespace sorvan::legacy
