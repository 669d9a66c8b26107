#include "target/outside_references.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/message_text.h"
#include "target/catalog_query.h"
#include "target/foreign_keys.h"
#include "target/sql_params.h"

namespace sorvan::target {
namespace {

using Reference = ForeignKey;

// The keys of tables outside the purge referring to a purged table.
std::vector<Reference> ReferencesTo(Connection& connection, std::span<const std::string_view> purged) {
  auto in_purge = [&](const std::string& table) {
    return std::find(purged.begin(), purged.end(), table) != purged.end();
  };
  std::vector<Reference> found;
  for (ForeignKey& key : ForeignKeys(connection)) {
    // References among the purged tables are the purge's own business.
    if (!in_purge(key.table) && in_purge(key.referred)) found.push_back(std::move(key));
  }
  return found;
}

int64_t RowsReferring(Connection& connection, const Reference& r) {
  std::string sql = "SELECT COUNT(*) FROM " + QuotedIdentifier(r.table) + " WHERE ";
  for (size_t i = 0; i < r.columns.size(); ++i) sql += (i ? " AND " : "") + QuotedIdentifier(r.columns[i]) + " IS NOT NULL";
  const auto rows = ReadRows(connection, sql);
  return rows.empty() ? 0 : std::stoll(rows[0][0].value_or("0"));
}

// What the purge would do to those rows, in the operator's words.
std::string Effect(const Reference& r, int64_t rows) {
  const std::string lines = (rows == 1 ? "1 linha" : std::to_string(rows) + " linhas") + " de " + r.table;
  const std::string columns = (r.columns.size() == 1 ? "a coluna " : "as colunas ") + Joined(r.columns);
  if (r.rule == "CASCADE") return "esvaziar " + r.referred + " apagaria também " + lines;
  if (r.rule == "SET NULL") return "esvaziar " + r.referred + " deixaria sem valor (SET NULL) " + columns + " em " + lines;
  if (r.rule == "SET DEFAULT") {
    return "esvaziar " + r.referred + " trocaria pelo valor padrão (SET DEFAULT) " + columns + " em " + lines;
  }
  return lines + (rows == 1 ? " impede" : " impedem") + " que " + r.referred + " seja esvaziada";
}

}  // namespace

void CheckReferencesFromOtherTables(Connection& connection, std::span<const std::string_view> purged) {
  std::string problems;
  for (const Reference& r : ReferencesTo(connection, purged)) {
    const int64_t rows = RowsReferring(connection, r);
    if (rows == 0) continue;
    problems += "\n- A tabela " + r.table + " se refere a " + r.referred + " (restrição " + r.constraint +
                ", ON DELETE " + r.rule + "): " + Effect(r, rows) + ".";
  }
  if (problems.empty()) return;
  throw Failure("A importação substitui as linhas de tabelas a que outras tabelas da loja se referem:" + problems +
                "\nA importação não mexe nessas tabelas. Faça uma cópia (gbak) do banco e resolva essas "
                "referências antes de importar (por exemplo, exporte e apague essas linhas, ou peça ao "
                "fornecedor do sistema da loja).");
}

}  // namespace sorvan::target
