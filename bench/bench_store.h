// The benchmark store: a deterministic, seeded description of a large legacy
// folder (100,000 clients, 200,000 products, 300,000 stock lots, 1,000 groups,
// 10,000 suppliers, 300 agreements at scale 1) and its writer. Codes are
// computed from record numbers, so nothing is held in memory while writing.
#pragma once

#include <cstdint>
#include <filesystem>

namespace sorvan::bench {

struct StoreSize {
  int32_t clientes, produtos, lotes, grupos, fornecedores, convenios;
};

// Counts at `scale` (0.1, 1, 4 ...). Supplier and agreement codes are kept to
// what their legacy fields can hold (4 and 2 digits), so those two tables stop
// growing at 9,999 and 99 records.
StoreSize SizeAt(double scale);

void WriteBenchStore(const std::filesystem::path& folder, const StoreSize& size, uint32_t seed);

}  // namespace sorvan::bench
