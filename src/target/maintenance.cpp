#include "target/maintenance.h"

#include <string>

#include "core/failure.h"

namespace sorvan::target {
namespace {

constexpr std::string_view kPurge[] = {
    "DELETE FROM CLIENTES", "DELETE FROM PRODUTOS",  "DELETE FROM SECAO",
    "DELETE FROM SUBSECAO", "DELETE FROM CONVENIOS", "DELETE FROM FORNECEDORES",
};

constexpr GeneratorLink kGenerators[] = {
    {"CLIENTES", "GEN_CLIENTES_ID", "CODIGO"},
    {"SECAO", "GEN_SECAO_ID", "CODIGO"},
    {"SUBSECAO", "GEN_SUBSECAO_ID", "CODIGO"},
    {"FORNECEDORES", "GEN_FORNECEDORES_ID", "CODIGO"},
    {"CONVENIOS", "GEN_CONVENIOS_ID", "CODIGO"},
};

std::string_view Identifier(std::string_view name) {
  bool ok = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
  for (char c : name) {
    ok = ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$');
  }
  if (!ok) throw Failure("Invalid SQL identifier: " + std::string(name));
  return name;
}

}  // namespace

std::span<const std::string_view> PurgeStatements() { return kPurge; }
std::span<const GeneratorLink> Generators() { return kGenerators; }

void PurgeTargetTables(Query& scratch) {
  for (std::string_view statement : kPurge) {
    scratch.SetSQL(std::string(statement));
    scratch.ExecSQL();
  }
}

void AlteraGenerator(Query& scratch, std::string_view tabela, std::string_view generator,
                     std::string_view campo) {
  scratch.SetSQL("SELECT MAX(" + std::string(Identifier(campo)) + ") MAXIMO FROM " +
                 std::string(Identifier(tabela)));
  scratch.Open();
  const int32_t maximo = scratch.FieldAsInteger("MAXIMO");
  scratch.SetSQL("SET GENERATOR " + std::string(Identifier(generator)) + " TO " + std::to_string(maximo));
  // SET GENERATOR is transactional here: ExecSQL commits it like any change.
  scratch.ExecSQL();
}

}  // namespace sorvan::target
