#include "stages/stage_table.h"

#include <algorithm>
#include <vector>

namespace sorvan::stages {
namespace {

using C = ImportComponents;

constexpr Stage kStages[] = {
    {"clientes", "Importando clientes...", ImportaClientes, &C::OrigClientes, "", &C::DestClientes,
     &target::kDestClientes, "GEN_CLIENTES_ID", 1},
    {"produtos", "Importando Produtos...", ImportaProdutos, &C::OrigProdutos, "CODMAT03", &C::DestProdutos,
     &target::kDestProdutos, "", 2},
    {"secao", "Importando Classes...", ImportaSecao, nullptr, "", &C::DestSecao, &target::kDestSecao, "GEN_SECAO_ID",
     3},
    {"subsecoes", "Importando Subclasses...", ImportaSubSecoes, &C::OrigSubSecao, "CODGRU21", &C::DestSubSecao,
     &target::kDestSubSecao, "GEN_SUBSECAO_ID", 4},
    {"fornecedores", "Importando Fornecedores...", ImportaFornecedores, &C::OrigFornecedores, "CODFORN2",
     &C::DestFornecedores, &target::kDestFornecedores, "GEN_FORNECEDORES_ID", 6},
    {"convenios", "Importando Convênios...", ImportaConvenios, &C::OrigConvenios, "CODCON23", &C::DestConvenios,
     &target::kDestConvenios, "GEN_CONVENIOS_ID", 5},
};

// The key column of every table here.
constexpr std::string_view kKey = "CODIGO";

}  // namespace

std::span<const Stage> StageTable() { return kStages; }

std::span<const std::string_view> PurgeOrder() {
  static const std::vector<std::string_view> order = [] {
    std::vector<const Stage*> by_place;
    for (const Stage& s : kStages) by_place.push_back(&s);
    std::sort(by_place.begin(), by_place.end(), [](const Stage* a, const Stage* b) { return a->purge_place < b->purge_place; });
    std::vector<std::string_view> tables = {target::kDiscounts.table};
    for (const Stage* s : by_place) tables.push_back(s->Table());
    return tables;
  }();
  return order;
}

std::span<const target::GeneratorLink> GeneratorOrder() {
  static const std::vector<target::GeneratorLink> order = [] {
    std::vector<target::GeneratorLink> links;
    for (const Stage& s : kStages) {
      if (!s.generator.empty()) links.push_back({s.Table(), s.generator, kKey});
    }
    return links;
  }();
  return order;
}

}  // namespace sorvan::stages
