// sorvan-bench-read FOLDER [both|read|raw]: reading and converting the six
// legacy tables (every field the stages read, through the legacy reader)
// beside reading the same files' bytes sequentially. Prints records/s and
// MB/s for both. `read` and `raw` run one side alone, so a caller can empty
// the system's file cache before each (cold reads).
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
    {&kOrigClientes, {"NOMCLIE1", "ENDCLIE1", "BAICLIE1", "CIDCLIE1", "ESTCLIE1", "CEPCLIE1", "CGCCLIE1", "IESCLIE1", "TELCLIE1", "CELCLIE1"}, {}, {}},
    {&kOrigProdutos, {"CODMAT03", "DESMAT03", "UNISAI03", "CLAFIS03"}, {"GRUMAT03"}, {"CUSMAT03", "VENMAT03"}},
    {&kTBEstoque, {"CODMAT80"}, {}, {"QTDMAT80"}},
    {&kOrigSubSecao, {"DESGRU21"}, {"CODGRU21"}, {"DESMAX21"}},
    {&kOrigFornecedores, {"NOMFORN2", "FANFORN2", "CGCFORN2", "IESFORN2", "ENDFORN2", "BAIFORN2", "CIDFORN2", "CEPFORN2", "ESTFORN2", "TELFORN2"}, {"CODFORN2"}, {}},
    {&kOrigConvenios, {"NOMCON23", "ENDCON23", "BAICON23", "CIDCON23", "CEPCON23", "ESTCON23"}, {"CODCON23"}, {"DESCON23"}},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "uso: sorvan-bench-read PASTA [both|read|raw]\n";
    return 64;
  }
  const std::string folder = argv[1];
  const std::string mode = argc == 3 ? argv[2] : "both";
  const bool do_read = mode != "raw", do_raw = mode != "read";
  int64_t records = 0, bytes = 0, checksum = 0;
  auto t0 = Clock::now();
  for (const Read& r : kReads) {
    if (!do_read) break;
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
        try { checksum += f->AsInteger(); } catch (...) { ++checksum; }
      }
      for (auto* f : currency) checksum += f->AsCurrency().Scaled() & 0xFF;
      ++records;
    }
  }
  const double read_s = std::chrono::duration<double>(Clock::now() - t0).count();
  int64_t file_bytes = 0;
  for (const Read& r : kReads) file_bytes += static_cast<int64_t>(std::filesystem::file_size(folder + "/" + std::string(r.decl->file_name)));

  t0 = Clock::now();
  std::vector<char> buffer(1 << 20);
  for (const Read& r : kReads) {
    if (!do_raw) break;
    std::ifstream in(folder + "/" + std::string(r.decl->file_name), std::ios::binary);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
      bytes += in.gcount();
      checksum += buffer[0];
    }
  }
  const double raw_s = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("read_records %lld\nread_seconds %.3f\nread_records_per_s %.0f\nread_mb_per_s %.1f\n"
              "raw_bytes %lld\nraw_seconds %.3f\nraw_mb_per_s %.1f\nraw_records_per_s %.0f\nchecksum %lld\n",
              static_cast<long long>(records), read_s, records / read_s, file_bytes / 1e6 / read_s,
              static_cast<long long>(bytes), raw_s, bytes / 1e6 / raw_s, records / raw_s,
              static_cast<long long>(checksum));
  return 0;
}
