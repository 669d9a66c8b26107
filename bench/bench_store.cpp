/*
 * Writes a made-up legacy shop folder, table by table, from a record count per table and a seed.
 * SizeAt turns a scale into the counts; WriteBenchStore hands each table's declaration and count
 * to WriteDeclaredTable, with a callback that fills record i. Lots meet products through
 * ProductCode, and products meet groups through the group number. One random generator is shared
 * by all the tables, so adding, removing or moving a single draw changes what is written after it,
 * in later tables too.
 */
#include "bench/bench_store.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "core/text_encoding.h"
#include "legacy/catalogue.h"
#include "support/dbf_writer.h"

namespace sorvan::bench {
namespace {

using sorvan::testing::DeclaredRecord;
using sorvan::testing::WriteDeclaredTable;

class Rng {
 public:
  explicit Rng(uint32_t seed) : engine_(seed) {}
  // n is the divisor, so it must be above zero; results run from 0 to n - 1.
  uint32_t Below(uint32_t n) { return engine_() % n; }
  // Below(100) gives 0 to 99, so Percent(30) holds for 0 to 29, Percent(0) never and Percent(100)
  // always.
  bool Percent(uint32_t p) { return Below(100) < p; }
  // The length is deduced from the array, so a list can grow without a count to update, though the
  // same draws then pick other entries.
  template <size_t N>
  const char* Pick(const char* const (&items)[N]) {
    return items[Below(N)];
  }
  std::string Digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + Below(10));
    return s;
  }

 private:
  std::mt19937 engine_;  // fully specified: the same folder on every machine
};

const char* const kFirst[] = {"JOSÉ", "MARIA",     "JOÃO",    "ANTÔNIO",  "CONCEIÇÃO", "LUÍS",
                              "ANA",  "SEBASTIÃO", "IRACEMA", "BENEDITO", "FÁTIMA",    "MÁRCIO"};
const char* const kLast[] = {"DA SILVA", "DOS SANTOS", "PEREIRA", "DE ASSUNÇÃO", "GONÇALVES",
                             "ARAÚJO",   "CONCEIÇÃO",  "FALCÃO",  "BRANDÃO",     "MAGALHÃES"};
const char* const kStreets[] = {"RUA DAS ACÁCIAS", "AV. JOÃO PINHEIRO", "RUA SÃO PAULO",
                                "PRAÇA DA MATRIZ", "RUA CORONEL JOSÉ",  "TRAVESSA DO CAFÉ"};
const char* const kCities[] = {"POÇOS DE CALDAS", "ANDRADAS", "POUSO ALEGRE", "CALDAS", "SÃO JOÃO DA BOA VISTA"};
const char* const kProducts[] = {"AÇÚCAR CRISTAL", "CAFÉ TORRADO", "ÁGUA MINERAL", "FEIJÃO CARIOCA", "PÃO DE AÇÚCAR",
                                 "SABÃO EM PÓ",    "ÓLEO DE SOJA", "MACARRÃO",     "AMÊNDOA",        "PILHA ALCALINA"};
// One unit comes bare, with a trailing space and with a leading one, and one entry of the nine is
// empty.
const char* const kUnits[] = {"UN", "UN ", "CX", "CXA", "PCT", "KG", " UN", "LT", ""};

// An amount below max_units, which must be positive, as text with four decimals of which the last
// two are zero: draws of 12 and 34 give "12.3400".
std::string Money(Rng& rng, int max_units) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d.%04d", static_cast<int>(rng.Below(static_cast<uint32_t>(max_units))),
                static_cast<int>(rng.Below(100)) * 100);
  return buffer;
}

// Needed for text that may hold accents. Plain ASCII values such as "CENTRO" are the same bytes in
// both encodings and are set directly.
std::string Latin1(const std::string& utf8) { return Utf8ToLatin1(utf8); }

// Product i's code: EAN-like digits, every tenth alphanumeric (its lots are
// written in lower case, so the lookup must ignore case).
std::string ProductCode(int32_t i) {
  // Both forms fit: 17 gives "ABX00000017" and 18 gives "7890000000018", 13 characters plus the
  // terminator.
  char buffer[16];
  if (i % 10 == 7) std::snprintf(buffer, sizeof buffer, "ABX%08d", i);
  else std::snprintf(buffer, sizeof buffer, "789%010d", i);
  return buffer;
}

}  // namespace

StoreSize SizeAt(double scale) {
  // Adding 0.5 before the cast rounds to the nearest count: 300 at scale 0.01 gives 3, and at
  // 0.001 it gives 0.
  auto n = [scale](double base) { return static_cast<int32_t>(base * scale + 0.5); };
  return {n(100000), n(200000), n(300000), std::min(n(1000), 1000), std::min(n(10000), 9999), std::min(n(300), 99)};
}

void WriteBenchStore(const std::filesystem::path& folder, const StoreSize& size, uint32_t seed) {
  std::filesystem::create_directories(folder);
  Rng rng(seed);
  auto path = [&](const legacy::TableDecl& d) { return folder / std::string(d.file_name); };

  WriteDeclaredTable(
      path(legacy::kOrigClientes), legacy::kOrigClientes, size.clientes, [&](int32_t i, DeclaredRecord& r) {
        // Codes repeat after 10,000 records: record 10003 gets "3" again, and at scale 1 each code
        // is used ten times.
        r.Set("CODCLIE1", std::to_string(i % 10000));
        r.Set("NOMCLIE1", Latin1(std::string(rng.Pick(kFirst)) + " " + rng.Pick(kLast)));
        r.Set("ENDCLIE1", Latin1(std::string(rng.Pick(kStreets)) + ", " + std::to_string(rng.Below(2000))));
        r.Set("BAICLIE1", "CENTRO");
        r.Set("CIDCLIE1", Latin1(rng.Pick(kCities)));
        r.Set("ESTCLIE1", "MG");
        const std::string cep = rng.Digits(8);
        r.Set("CEPCLIE1", rng.Percent(30) ? cep.substr(0, 5) : cep);
        // The second draw only splits the 40% left by the first: 60% get 11 digits, about 20% get
        // 14 and about 20% are empty.
        r.Set("CGCCLIE1", rng.Percent(60) ? rng.Digits(11) : rng.Percent(50) ? rng.Digits(14) : "");
        r.Set("IESCLIE1", "MG-" + rng.Digits(8));
        r.Set("TELCLIE1", rng.Percent(50) ? rng.Digits(4) + "-" + rng.Digits(4) : rng.Digits(10));
        r.Set("CELCLIE1", rng.Percent(40) ? rng.Digits(9) : "");
      });

  WriteDeclaredTable(
      path(legacy::kOrigProdutos), legacy::kOrigProdutos, size.produtos, [&](int32_t i, DeclaredRecord& r) {
        // A few records the stage must drop: a bad group, a repeated code.
        const bool bad_group = i % 997 == 500;
        // Record 600 takes the code of record 599, record 1609 that of 1608; the description keeps
        // its own number.
        const bool repeated = i % 1009 == 600 && i > 0;
        r.Set("CODMAT03", ProductCode(repeated ? i - 1 : i));
        r.Set("DESMAT03", Latin1(std::string(rng.Pick(kProducts)) + " " + std::to_string(i)));
        r.Set("UNISAI03", rng.Pick(kUnits));
        // Drawn numbers run from 0 to grupos - 1, the very codes the group table writes below.
        // Below needs grupos to be at least 1 when there are products.
        r.Set("GRUMAT03", bad_group ? "1A" : std::to_string(rng.Below(static_cast<uint32_t>(size.grupos))));
        r.Set("CUSMAT03", rng.Percent(10) ? "" : Money(rng, 500));
        r.Set("VENMAT03", Money(rng, 900));
        r.Set("CLAFIS03", rng.Digits(8));
      });

  // Lots in product order: about a third of the products have none, some two or more.
  int32_t product = 0;
  WriteDeclaredTable(path(legacy::kTBEstoque), legacy::kTBEstoque, size.lotes, [&](int32_t i, DeclaredRecord& r) {
    // A lot stays on the current product or moves on by one or two; a step of two leaves the
    // product between without lots.
    if (rng.Percent(55)) product += 1 + static_cast<int32_t>(rng.Below(2));
    // The running number can pass the last product, and later lots then stay on that one: with 5
    // products, 6 becomes 4. The inner max keeps the index at 0 when there are no products.
    std::string code = ProductCode(std::min(product, std::max(size.produtos - 1, 0)));
    // The character goes in as unsigned because tolower is undefined for negative values other
    // than EOF.
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    r.Set("CODMAT80", code);
    r.Set("NUMLOT80", "L" + std::to_string(i));
    r.Set("QTDMAT80", rng.Percent(5) ? "" : Money(rng, 300));
  });

  WriteDeclaredTable(path(legacy::kOrigSubSecao), legacy::kOrigSubSecao, size.grupos,
                     [&](int32_t i, DeclaredRecord& r) {
                       r.Set("CODGRU21", std::to_string(i));
                       r.Set("DESGRU21", Latin1("GRUPO " + std::string(rng.Pick(kProducts))));
                       r.Set("DESMAX21", rng.Percent(50) ? Money(rng, 30) : "");
                     });

  WriteDeclaredTable(path(legacy::kOrigFornecedores), legacy::kOrigFornecedores, size.fornecedores,
                     [&](int32_t i, DeclaredRecord& r) {
                       // Codes start at 1, so the cap of 9,999 records ends at code 9999, still
                       // four digits.
                       r.Set("CODFORN2", std::to_string(i + 1));
                       r.Set("NOMFORN2", Latin1("DISTRIBUIDORA " + std::string(rng.Pick(kLast)) + " LTDA"));
                       r.Set("FANFORN2", Latin1(rng.Pick(kLast)));
                       r.Set("CGCFORN2", rng.Digits(14));
                       r.Set("CEPFORN2", rng.Digits(rng.Percent(80) ? 8 : 5));
                       r.Set("TELFORN2", rng.Digits(rng.Percent(70) ? 10 : 9));
                       r.Set("CIDFORN2", Latin1(rng.Pick(kCities)));
                     });

  WriteDeclaredTable(path(legacy::kOrigConvenios), legacy::kOrigConvenios, size.convenios,
                     [&](int32_t i, DeclaredRecord& r) {
                       r.Set("CODCON23", std::to_string(i + 1));  // 14 among them: skipped
                       r.Set("NOMCON23", Latin1("CONVÊNIO " + std::to_string(i + 1)));
                       r.Set("CEPCON23", rng.Digits(8));
                       r.Set("DESCON23", rng.Percent(50) ? Money(rng, 15) : "");
                     });
}

}  // namespace sorvan::bench
