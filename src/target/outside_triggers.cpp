#include "target/outside_triggers.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "target/catalog_query.h"

namespace sorvan::target {
namespace {

// RDB$DEPENDENCIES' object types.
constexpr const char* kTriggerType = "2";
constexpr const char* kProcedureType = "5";
constexpr const char* kGeneratorType = "14";
constexpr const char* kFunctionType = "15";
constexpr const char* kPackageBodyType = "19";

// What a routine's source says, tested on the server (the source is a
// text blob): 'A' autonomous transaction, 'E' a statement run on another
// connection, 'N' no source kept.
constexpr const char* kSourceTests =
    "CASE WHEN %S IS NULL THEN 'N' ELSE '' END || "
    "CASE WHEN %S CONTAINING 'AUTONOMOUS' THEN 'A' ELSE '' END || "
    "CASE WHEN %S CONTAINING 'EXECUTE' AND %S CONTAINING 'EXTERNAL' THEN 'E' ELSE '' END";

std::string SourceTests(const std::string& column) {
  std::string sql = kSourceTests;
  for (size_t at = sql.find("%S"); at != std::string::npos; at = sql.find("%S", at)) sql.replace(at, 2, column);
  return sql;
}

// Whether a trigger of this RDB$TRIGGER_TYPE fires on INSERT or DELETE, or
// also on UPDATE: up to three actions, two bits each (1 insert, 2 update, 3
// delete).
bool FiresOnRunStatement(int64_t type, bool updated) {
  if (type <= 0 || type >= 8192) return false;  // database and DDL triggers have no table
  for (int slot = 1; slot <= 3; ++slot) {
    const int64_t action = ((type + 1) >> (slot * 2 - 1)) & 3;
    if (action == 1 || action == 3 || (updated && action == 2)) return true;
  }
  return false;
}

// What a source's tests found.
SourceSays Found(const std::string& tests) {
  SourceSays says;
  says.autonomous = tests.find('A') != std::string::npos;
  says.external = tests.find('E') != std::string::npos;
  says.no_source = tests.find('N') != std::string::npos;
  return says;
}

struct Routine {
  std::string name;
  std::string type;     // kProcedureType or kFunctionType
  std::string package;  // empty for a routine of its own
  std::string Shown() const { return package.empty() ? name : package + "." + name; }
};

std::string RoutineTests(Connection& connection, const Routine& r) {
  if (!r.package.empty()) {
    // A packaged routine's source is in its package's body, told whole.
    const auto rows =
        ReadRows(connection,
                 "SELECT " + SourceTests("RDB$PACKAGE_BODY_SOURCE") + " FROM RDB$PACKAGES WHERE RDB$PACKAGE_NAME = ?",
                 {r.package});
    return rows.empty() ? std::string() : rows[0][0].value_or("");
  }
  const std::string sql = r.type == kProcedureType
                              ? "SELECT " + SourceTests("RDB$PROCEDURE_SOURCE") +
                                    " FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ? AND RDB$PACKAGE_NAME IS NULL"
                              : "SELECT " + SourceTests("RDB$FUNCTION_SOURCE") +
                                    " FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = ? AND RDB$PACKAGE_NAME IS NULL "
                                    "AND RDB$MODULE_NAME IS NULL";
  const auto rows = ReadRows(connection, sql, {r.name});
  return rows.empty() ? std::string() : rows[0][0].value_or("");
}

// What `name` (of dependency type `type`) uses: routines and generators.
void Uses(Connection& connection, const std::string& name, const std::string& type, std::vector<Routine>& routines,
          std::vector<std::string>& generators) {
  static const std::string kSql =
      "SELECT DISTINCT TRIM(RDB$DEPENDED_ON_NAME), RDB$DEPENDED_ON_TYPE, TRIM(RDB$PACKAGE_NAME) "
      "FROM RDB$DEPENDENCIES "
      "WHERE RDB$DEPENDENT_NAME = ? AND RDB$DEPENDENT_TYPE = ? AND RDB$DEPENDED_ON_TYPE IN (5, 14, 15)";
  for (const TextRow& row : ReadRows(connection, kSql, {name, type})) {
    const std::string on = row[0].value_or(""), on_type = row[1].value_or("");
    if (on_type == kGeneratorType) generators.push_back(on);
    else routines.push_back({on, on_type, row[2].value_or("")});
  }
}

}  // namespace

OutsideTriggers FindTriggersActingOutside(Connection& connection, std::span<const std::string_view> tables,
                                          const std::vector<std::string>& updated) {
  const std::string sql = "SELECT TRIM(RDB$TRIGGER_NAME), RDB$TRIGGER_TYPE, " + SourceTests("RDB$TRIGGER_SOURCE") +
                          " FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = ? AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0 "
                          "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_NAME";
  OutsideTriggers found;
  for (std::string_view table_name : tables) {
    const std::string table(table_name);
    const bool is_updated = std::find(updated.begin(), updated.end(), table) != updated.end();
    for (const TextRow& row : ReadRows(connection, sql, {table})) {
      if (!FiresOnRunStatement(std::stoll(row[1].value_or("0")), is_updated)) continue;
      const std::string trigger = row[0].value_or("");
      OutsideWriter writer{trigger, table, Found(row[2].value_or("")), {}};
      // The routines it calls, and theirs, each looked at once.
      std::vector<Routine> routines;
      std::vector<std::string> generators;
      Uses(connection, trigger, kTriggerType, routines, generators);
      std::set<std::string> seen;
      for (size_t i = 0; i < routines.size(); ++i) {
        const Routine r = routines[i];
        if (!seen.insert(r.type + "/" + r.Shown()).second) continue;
        const SourceSays routine_says = Found(RoutineTests(connection, r));
        if (routine_says.Any()) writer.routines.push_back({r.type == kProcedureType, r.Shown(), routine_says});
        // What a packaged routine uses is recorded for its package's body.
        if (r.package.empty()) Uses(connection, r.name, r.type, routines, generators);
        else if (seen.insert(std::string(kPackageBodyType) + "/" + r.package).second)
          Uses(connection, r.package, kPackageBodyType, routines, generators);
      }
      if (writer.says.Any() || !writer.routines.empty()) found.writers.push_back(std::move(writer));
      std::set<std::string> listed;
      for (const std::string& g : generators) {
        if (listed.insert(g).second) found.generators.push_back({trigger, table, g});
      }
    }
  }
  return found;
}

}  // namespace sorvan::target
