// sorvan-bench-store SCALE FOLDER [SEED]: writes the benchmark legacy folder.
#include <cstdlib>
#include <iostream>
#include <string>

#include "bench/bench_store.h"

// Turns the scale into table sizes, writes the store and prints those sizes; fewer than two
// arguments end with 64 before anything is written.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "uso: sorvan-bench-store ESCALA PASTA [SEMENTE]\n";
    return 64;
  }
  const double scale = std::atof(argv[1]);
  // Without a third argument the seed is fixed, so repeated runs pass the same one.
  const uint32_t seed = argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 20261215u;
  const auto size = sorvan::bench::SizeAt(scale);
  sorvan::bench::WriteBenchStore(argv[2], size, seed);
  std::cout << "clientes " << size.clientes << ", produtos " << size.produtos << ", lotes " << size.lotes << ", grupos "
            << size.grupos << ", fornecedores " << size.fornecedores << ", convenios " << size.convenios << "\n";
  return 0;
}
