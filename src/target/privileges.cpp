/*
 * Sets what the run needs on its tables and generators against what the connected user holds, and
 * turns each gap into a finding with its GRANT statement. The user and role are read first,
 * because the lookups of grants and of ownership are bound to them; a user who may do anything
 * ends the work before either lookup. Both lookups load a whole set once, so the checks on each
 * object compare names in memory and send no further queries.
 */
#include "target/privileges.h"

#include <set>
#include <utility>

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

// An answer without rows leaves both names empty and may_do_anything false, so the later checks
// still run in full. A null role is read as NONE.
Who Connected(Connection& connection) {
  const auto rows =
      ReadRows(connection, "SELECT TRIM(CURRENT_USER), TRIM(CURRENT_ROLE), TRIM(MON$OWNER) FROM MON$DATABASE");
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
  // RDB$FIELD_NAME IS NULL leaves out grants on single columns: UPDATE on one column does not
  // count as UPDATE on the table.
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

// Tables and generators share one set of names; the user is bound twice, once for each half of the
// union.
std::set<std::string> OwnedBy(Connection& connection, const Who& who) {
  static const std::string kSql =
      "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$OWNER_NAME = ? "
      "UNION ALL SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE RDB$OWNER_NAME = ?";
  std::set<std::string> owned;
  for (const TextRow& row : ReadRows(connection, kSql, {who.user, who.user})) owned.insert(row[0].value_or(""));
  return owned;
}

// The letter is matched against the stored grants; the name goes into the finding and its GRANT
// text.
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

PrivilegesMissing MissingPrivileges(Connection& connection, std::span<const std::string_view> replaced,
                                    std::span<const GeneratorLink> generators,
                                    const std::vector<std::string>& read_only,
                                    const std::vector<std::string>& cleared) {
  using Need = MissingPrivilege::Need;
  const Who who = Connected(connection);
  PrivilegesMissing found{who.user, who.role, {}};
  if (who.may_do_anything) return found;
  const std::set<Grant> grants = GrantsOf(connection, who);
  const std::set<std::string> owned = OwnedBy(connection, who);
  // Adds one finding per privilege lacking, in the order of `needs`: a replaced table with only S
  // granted yields INSERT, then DELETE. An owned table yields none, whatever its grants.
  auto check_table = [&](const std::string& table, std::span<const TablePrivilege> needs, Need need) {
    if (owned.count(table)) return;
    for (const TablePrivilege& p : needs) {
      if (grants.count({table, p.letter})) continue;
      found.missing.push_back(
          {need, p.name, table, "GRANT " + std::string(p.name) + " ON " + SqlName(table) + " TO " + who.user + ";"});
    }
  };
  for (std::string_view table : replaced) check_table(std::string(table), kReplacedNeeds, Need::kReplaced);
  for (const std::string& table : read_only) check_table(table, kReadNeeds, Need::kCounted);
  // A table in both `replaced` and `cleared` is checked against each list of needs: with no grants
  // it yields SELECT, INSERT, DELETE, then UPDATE.
  for (const std::string& table : cleared) check_table(table, kClearNeeds, Need::kCleared);
  for (const GeneratorLink& g : generators) {
    const std::string generator(g.generator);
    if (owned.count(generator)) continue;
    // The copy reads its value (GEN_ID(g, 0)) before the purge.
    if (!grants.count({generator, "G"})) {
      found.missing.push_back({Need::kCopied, "USAGE", generator,
                               "GRANT USAGE ON SEQUENCE " + SqlName(generator) + " TO " + who.user + ";"});
    }
    // This grant covers every generator at once, yet its absence is reported for each one not
    // owned, so two generators give two findings with the same GRANT text.
    if (grants.count({kAnyGenerator, "L"})) continue;
    found.missing.push_back({Need::kGenerator, "ALTER", generator, "GRANT ALTER ANY SEQUENCE TO " + who.user + ";"});
  }
  return found;
}

}  // namespace sorvan::target
