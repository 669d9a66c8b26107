#include "target/maintenance.h"

#include <string>

#include "core/failure.h"
#include "target/catalog_query.h"
#include "target/fb_client.h"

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
  if (!ok) throw Failure("Nome SQL inválido: " + std::string(name));
  return name;
}

std::string MaxQuery(std::string_view tabela, std::string_view campo) {
  return "SELECT MAX(" + std::string(Identifier(campo)) + ") MAXIMO FROM " + std::string(Identifier(tabela));
}

}  // namespace

std::span<const std::string_view> PurgeStatements() { return kPurge; }
std::span<const GeneratorLink> Generators() { return kGenerators; }

namespace {

std::string TableOf(std::string_view statement) {
  return std::string(statement.substr(statement.rfind(' ') + 1));
}

// The operator's words for a DELETE the server refused, then the server's.
std::string PurgeRefusal(Connection& connection, std::string_view statement, const DatabaseError& e) {
  const std::string table = TableOf(statement);
  const std::string tail = "\nNada foi apagado.\n" + std::string(e.what());
  if (e.Has(isc_lock_conflict) || e.Has(isc_update_conflict) || e.Has(isc_deadlock)) {
    return "A tabela " + table + " está em uso por outro programa, que alterou linhas dela e ainda não "
           "confirmou. Feche os programas que usam o banco de dados (o sistema da loja, por exemplo) e "
           "tente de novo." + tail;
  }
  if (e.Has(isc_foreign_key) && !e.Names().empty()) {
    std::string referring = "outra tabela";
    try {
      const auto rows = ReadRows(connection,
                                 "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATION_CONSTRAINTS "
                                 "WHERE RDB$CONSTRAINT_NAME = ?",
                                 {e.Names().front()});
      if (!rows.empty() && rows[0][0]) referring = "a tabela " + *rows[0][0];
    } catch (const Failure&) {
      // The name is only for the message; the server's text follows anyway.
    }
    return "Não é possível apagar as linhas de " + table + ": " + referring + " (restrição " +
           e.Names().front() + ") ainda se refere a elas. Essas referências precisam ser removidas "
           "antes da importação." + tail;
  }
  return "Falha ao apagar as linhas de " + table + "." + tail;
}

}  // namespace

void PurgeTargetTables(Query& scratch, Transaction& transaction) {
  // One commit for all six, whatever the mode: the tables are emptied
  // together or not at all.
  const bool per_row = transaction.AutoCommit();
  transaction.SetAutoCommit(false);
  std::string_view running;
  try {
    for (std::string_view statement : kPurge) {
      running = statement;
      scratch.SetSQL(std::string(statement));
      scratch.ExecSQL();
    }
  } catch (const DatabaseError& e) {
    transaction.SetAutoCommit(per_row);
    if (per_row) transaction.Rollback();
    throw Failure(PurgeRefusal(scratch.Connection(), running, e));
  } catch (...) {
    transaction.SetAutoCommit(per_row);
    throw;
  }
  transaction.SetAutoCommit(per_row);
  transaction.Changed();
}

void PrepareMaintenanceStatements(Query& scratch) {
  for (std::string_view statement : kPurge) {
    scratch.SetSQL(std::string(statement));
    scratch.Prepare();
  }
  for (const GeneratorLink& g : kGenerators) {
    scratch.SetSQL(MaxQuery(g.table, g.key_column));
    scratch.Prepare();
  }
  scratch.SetSQL({});
}

void ResyncGenerators(Query& scratch) {
  for (const GeneratorLink& g : kGenerators) AlteraGenerator(scratch, g.table, g.generator, g.key_column);
}

void AlteraGenerator(Query& scratch, std::string_view tabela, std::string_view generator,
                     std::string_view campo) {
  scratch.SetSQL(MaxQuery(tabela, campo));
  scratch.Open();
  const int32_t maximo = scratch.FieldAsInteger("MAXIMO");
  scratch.SetSQL("SET GENERATOR " + std::string(Identifier(generator)) + " TO " + std::to_string(maximo));
  // SET GENERATOR is transactional here: ExecSQL commits it like any change.
  scratch.ExecSQL();
}

}  // namespace sorvan::target
