// sorvan-bench-read FOLDER [both|read|raw]: reading and converting the six
// legacy tables (every field the stages read, through the legacy reader)
// beside reading the same files' bytes sequentially. Prints records/s and
// MB/s for both, the median of five alternating passes each. `read` and `raw`
// run one pass of one side alone, so a caller can empty the system's file
// cache before each (cold reads).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "legacy/catalogue.h"
#include "legacy/legacy_table.h"

using Clock = std::chrono::steady_clock;
using namespace sorvan::legacy;

namespace {

struct Read {
  const TableDecl* decl;
  std::vector<const char*> text, integer, currency;
};

const Read kReads[] = {
    {&kOrigClientes,
     {"NOMCLIE1", "ENDCLIE1", "BAICLIE1", "CIDCLIE1", "ESTCLIE1", "CEPCLIE1", "CGCCLIE1", "IESCLIE1", "TELCLIE1",
      "CELCLIE1"},
     {},
     {}},
    {&kOrigProdutos, {"CODMAT03", "DESMAT03", "UNISAI03", "CLAFIS03"}, {"GRUMAT03"}, {"CUSMAT03", "VENMAT03"}},
    {&kTBEstoque, {"CODMAT80"}, {}, {"QTDMAT80"}},
    {&kOrigSubSecao, {"DESGRU21"}, {"CODGRU21"}, {"DESMAX21"}},
    {&kOrigFornecedores,
     {"NOMFORN2", "FANFORN2", "CGCFORN2", "IESFORN2", "ENDFORN2", "BAIFORN2", "CIDFORN2", "CEPFORN2", "ESTFORN2",
      "TELFORN2"},
     {"CODFORN2"},
     {}},
    {&kOrigConvenios,
     {"NOMCON23", "ENDCON23", "BAICON23", "CIDCON23", "CEPCON23", "ESTCON23"},
     {"CODCON23"},
     {"DESCON23"}},
};

struct Pass {
  int64_t count = 0;  // records read, or bytes
  double seconds = 0;
};

// Reads every field the stages read from the six tables, as they read them.
Pass ReadAndConvert(const std::string& folder, int64_t& checksum) {
  Pass pass;
  const auto t0 = Clock::now();
  for (const Read& r : kReads) {
    LegacyTable table(*r.decl);
    table.SetDatabaseName(folder);
    table.Open();
    std::vector<LegacyField*> text, integer, currency;
    for (auto n : r.text) text.push_back(&table.FieldByName(n));
    for (auto n : r.integer) integer.push_back(&table.FieldByName(n));
    for (auto n : r.currency) currency.push_back(&table.FieldByName(n));
    for (table.First(); !table.Eof(); table.Next()) {
      for (auto* f : text) checksum += static_cast<int64_t>(f->AsString().size());
      for (auto* f : integer) {
        try {
          checksum += f->AsInteger();
        } catch (...) {
          ++checksum;
        }
      }
      for (auto* f : currency) checksum += f->AsCurrency().Scaled() & 0xFF;
      ++pass.count;
    }
  }
  pass.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return pass;
}

// Reads the same files' bytes front to back in 1 MiB pieces.
Pass ReadRaw(const std::string& folder, int64_t& checksum) {
  Pass pass;
  const auto t0 = Clock::now();
  std::vector<char> buffer(1 << 20);
  for (const Read& r : kReads) {
    std::ifstream in(folder + "/" + std::string(r.decl->file_name), std::ios::binary);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
      pass.count += in.gcount();
      checksum += buffer[0];
    }
  }
  pass.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return pass;
}

// The pass of median time out of `passes`.
Pass Median(std::vector<Pass> passes) {
  std::sort(passes.begin(), passes.end(), [](const Pass& a, const Pass& b) { return a.seconds < b.seconds; });
  return passes[passes.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "uso: sorvan-bench-read PASTA [both|read|raw]\n";
    return 64;
  }
  const std::string folder = argv[1];
  const std::string mode = argc == 3 ? argv[2] : "both";
  const bool do_read = mode != "raw", do_raw = mode != "read";
  // Together, each side runs five times, alternating, and the median counts:
  // a single warm pass of a fraction of a second is at the mercy of the
  // machine's other work. Alone (a cold read), one pass.
  const int runs = do_read && do_raw ? 5 : 1;
  int64_t checksum = 0;
  std::vector<Pass> reads, raws;
  for (int i = 0; i < runs; ++i) {
    if (do_read) reads.push_back(ReadAndConvert(folder, checksum));
    if (do_raw) raws.push_back(ReadRaw(folder, checksum));
  }
  const Pass read = do_read ? Median(reads) : Pass{};
  const Pass raw = do_raw ? Median(raws) : Pass{};
  int64_t file_bytes = 0;
  for (const Read& r : kReads)
    file_bytes += static_cast<int64_t>(std::filesystem::file_size(folder + "/" + std::string(r.decl->file_name)));
  const int64_t records = read.count;
  std::printf(
      "read_records %lld\nread_seconds %.3f\nread_records_per_s %.0f\nread_mb_per_s %.1f\n"
      "raw_bytes %lld\nraw_seconds %.3f\nraw_mb_per_s %.1f\nraw_records_per_s %.0f\nchecksum %lld\n",
      static_cast<long long>(records), read.seconds, records / read.seconds, file_bytes / 1e6 / read.seconds,
      static_cast<long long>(raw.count), raw.seconds, raw.count / 1e6 / raw.seconds, records / raw.seconds,
      static_cast<long long>(checksum));
  return 0;
}
