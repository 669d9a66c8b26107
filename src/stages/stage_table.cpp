#include "stages/stage_table.h"

namespace sorvan::stages {
namespace {

constexpr Stage kStages[] = {
    {"clientes", "Importando clientes...", ImportaClientes},
    {"produtos", "Importando Produtos...", ImportaProdutos},
    {"secao", "Importando Classes...", ImportaSecao},
    {"subsecoes", "Importando Subclasses...", ImportaSubSecoes},
    {"fornecedores", "Importando Fornecedores...", ImportaFornecedores},
    {"convenios", "Importando Convênios...", ImportaConvenios},
};

}  // namespace

std::span<const Stage> StageTable() { return kStages; }

}  // namespace sorvan::stages
