#include "stages/stage_table.h"

namespace sorvan::stages {
namespace {

constexpr Stage kStages[] = {
    {"clientes", "Importando clientes...", ImportaClientes, &ImportComponents::OrigClientes, "", "CLIENTES"},
    {"produtos", "Importando Produtos...", ImportaProdutos, &ImportComponents::OrigProdutos, "CODMAT03", "PRODUTOS"},
    {"secao", "Importando Classes...", ImportaSecao, nullptr, "", "SECAO"},
    {"subsecoes", "Importando Subclasses...", ImportaSubSecoes, &ImportComponents::OrigSubSecao, "CODGRU21",
     "SUBSECAO"},
    {"fornecedores", "Importando Fornecedores...", ImportaFornecedores, &ImportComponents::OrigFornecedores,
     "CODFORN2", "FORNECEDORES"},
    {"convenios", "Importando Convênios...", ImportaConvenios, &ImportComponents::OrigConvenios, "CODCON23",
     "CONVENIOS"},
};

}  // namespace

std::span<const Stage> StageTable() { return kStages; }

}  // namespace sorvan::stages
