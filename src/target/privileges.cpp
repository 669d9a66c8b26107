#include "target/privileges.h"

#include <set>
#include <utility>

#include "core/failure.h"
#include "target/catalog_query.h"
#include "target/sql_params.h"

namespace sorvan::target {
namespace {

// The object and privilege letter as RDB$USER_PRIVILEGES keeps them.
using Grant = std::pair<std::string, std::string>;

// ALTER ANY SEQUENCE is kept as ALTER ('L') on this pseudo-object.
constexpr const char* kAnyGenerator = "SQL$GENERATORS";

struct Who {
  std::string user;
  std::string role;
  bool may_do_anything = false;
};

Who Connected(Connection& connection) {
  const auto rows = ReadRows(connection,
                             "SELECT TRIM(CURRENT_USER), TRIM(CURRENT_ROLE), TRIM(MON$OWNER) FROM MON$DATABASE");
  Who who;
  if (rows.empty()) return who;
  who.user = rows[0][0].value_or("");
  who.role = rows[0][1].value_or("NONE");
  const std::string owner = rows[0][2].value_or("");
  who.may_do_anything = who.user == "SYSDBA" || who.role == "RDB$ADMIN" || who.user == owner;
  return who;
}

// Whole-object privileges granted to the user, to PUBLIC or to the role.
std::set<Grant> GrantsOf(Connection& connection, const Who& who) {
  static const std::string kSql =
      "SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$PRIVILEGE) FROM RDB$USER_PRIVILEGES "
      "WHERE RDB$FIELD_NAME IS NULL AND ((RDB$USER_TYPE = 8 AND RDB$USER IN (?, 'PUBLIC')) "
      "OR (RDB$USER_TYPE = 13 AND RDB$USER = ?))";
  std::set<Grant> grants;
  for (const TextRow& row : ReadRows(connection, kSql, {who.user, who.role})) {
    grants.insert({row[0].value_or(""), row[1].value_or("")});
  }
  return grants;
}

std::set<std::string> OwnedBy(Connection& connection, const Who& who) {
  static const std::string kSql =
      "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$OWNER_NAME = ? "
      "UNION ALL SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE RDB$OWNER_NAME = ?";
  std::set<std::string> owned;
  for (const TextRow& row : ReadRows(connection, kSql, {who.user, who.user})) owned.insert(row[0].value_or(""));
  return owned;
}

struct TablePrivilege {
  const char* letter;
  const char* name;
};
// A table's name as a GRANT names it: quoted unless it reads the same without.
std::string SqlName(const std::string& table) { return NeedsQuotes(table) ? QuotedIdentifier(table) : table; }

constexpr TablePrivilege kReplacedNeeds[] = {{"S", "SELECT"}, {"I", "INSERT"}, {"D", "DELETE"}};
constexpr TablePrivilege kReadNeeds[] = {{"S", "SELECT"}};
constexpr TablePrivilege kClearNeeds[] = {{"U", "UPDATE"}};

}  // namespace

void CheckPrivileges(Connection& connection, std::span<const std::string_view> replaced,
                     std::span<const GeneratorLink> generators, const std::vector<std::string>& read_only,
                     const std::vector<std::string>& cleared) {
  const Who who = Connected(connection);
  if (who.may_do_anything) return;
  const std::set<Grant> grants = GrantsOf(connection, who);
  const std::set<std::string> owned = OwnedBy(connection, who);
  std::string missing;
  auto check_table = [&](const std::string& table, std::span<const TablePrivilege> needs, const char* why) {
    if (owned.count(table)) return;
    for (const TablePrivilege& p : needs) {
      if (grants.count({table, p.letter})) continue;
      missing += "\n- " + std::string(p.name) + " na tabela " + table + why + ": GRANT " + p.name + " ON " + SqlName(table) +
                 " TO " + who.user + ";";
    }
  };
  for (std::string_view table : replaced) check_table(std::string(table), kReplacedNeeds, "");
  for (const std::string& table : read_only) {
    check_table(table, kReadNeeds,
                " (que se refere às tabelas substituídas; a importação conta essas referências)");
  }
  for (const std::string& table : cleared) {
    check_table(table, kClearNeeds, " (o esvaziamento limpa antes as colunas que se referem a outra linha)");
  }
  for (const GeneratorLink& g : generators) {
    const std::string generator(g.generator);
    if (owned.count(generator) || grants.count({kAnyGenerator, "L"})) continue;
    missing += "\n- ALTER no gerador " + generator + " (SET GENERATOR, ao final): GRANT ALTER ANY SEQUENCE TO " +
               who.user + ";";
  }
  if (missing.empty()) return;
  std::string text = "O usuário " + who.user;
  if (who.role != "NONE" && !who.role.empty()) text += " (com o papel " + who.role + ")";
  throw Failure(text + " não tem todas as permissões de que a importação precisa neste banco de dados:" + missing +
                "\nPeça ao administrador do banco que conceda essas permissões (os comandos GRANT acima, como "
                "SYSDBA ou dono do banco), ou importe com um usuário que as tenha. Sem elas a importação "
                "apagaria as tabelas e falharia no meio.");
}

}  // namespace sorvan::target
