#include "target/maintenance.h"

#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "target/catalog_query.h"
#include "target/fb_client.h"
#include "target/findings.h"
#include "target/foreign_keys.h"
#include "target/sql_params.h"

namespace sorvan::target {
namespace {

std::string MaxQuery(std::string_view tabela, std::string_view campo) {
  return "SELECT MAX(" + std::string(PlainIdentifier(campo)) + ") MAXIMO FROM " + std::string(PlainIdentifier(tabela));
}

}  // namespace

namespace {

std::string DeleteAll(std::string_view table) { return "DELETE FROM " + std::string(PlainIdentifier(table)); }

// Sets the key's referring columns to NULL in every row that fills one.
std::string ClearKey(const KeyAmongReplaced& key) {
  std::string set, where;
  for (const std::string& column : key.columns) {
    set += (set.empty() ? "" : ", ") + QuotedIdentifier(column) + " = NULL";
    where += (where.empty() ? "" : " OR ") + QuotedIdentifier(column) + " IS NOT NULL";
  }
  return "UPDATE " + QuotedIdentifier(key.table) + " SET " + set + " WHERE " + where;
}

// Every statement of the plan, in the order it runs, with the table each
// one is about.
std::vector<std::pair<std::string, std::string>> PurgeStatements(const PurgePlan& plan) {
  if (!plan.Possible()) {
    throw PurgeRefused({PurgeRefusal::Kind::kKeysLeaveNoOrder, {}, {}, plan.blocking.front().constraint, {}});
  }
  std::vector<std::pair<std::string, std::string>> statements;
  for (const KeyAmongReplaced& key : plan.cleared_first) statements.emplace_back(key.table, ClearKey(key));
  for (const std::string& table : plan.order) statements.emplace_back(table, DeleteAll(table));
  return statements;
}

// What a statement the server refused ran into: a lock, another table's
// key on the rows, or something else (the server's text tells).
PurgeRefusal ReadPurgeRefusal(Connection& connection, std::string_view table, const DatabaseError& e) {
  PurgeRefusal refusal{PurgeRefusal::Kind::kOther, std::string(table), {}, {}, e.what()};
  if (e.IsLockConflict()) {
    refusal.kind = PurgeRefusal::Kind::kLockConflict;
  } else if (e.Has(isc_foreign_key) && !e.Names().empty()) {
    refusal.kind = PurgeRefusal::Kind::kStillReferenced;
    refusal.constraint = e.Names().front();
    try {
      for (const ForeignKey& key : ForeignKeys(connection)) {
        if (key.constraint == refusal.constraint) refusal.referring = key.table;
      }
    } catch (const Failure&) {
      // The name is only for the message; the server's text follows anyway.
    }
  }
  return refusal;
}

}  // namespace

namespace {

// Undoes the purge while a failure is on its way out. Should the server not
// answer the rollback, the transaction is ended there too: it is then never
// committed, and the server undoes it when the connection goes.
void UndoQuietly(Transaction& transaction) {
  try {
    transaction.RollbackRetaining();
  } catch (const std::exception&) {
    try {
      transaction.Rollback();
    } catch (const std::exception&) {
      // Nothing more to try: the handle is already forgotten.
    }
  }
}

}  // namespace

void RunPurgeStatements(Query& scratch, const PurgePlan& plan) {
  for (const auto& [table, sql] : PurgeStatements(plan)) {
    try {
      scratch.SetSQL(sql);
      scratch.ExecSQL();
    } catch (const ConnectionLost&) {
      throw;
    } catch (const DatabaseError& e) {
      throw PurgeRefused(ReadPurgeRefusal(scratch.Connection(), table, e));
    }
  }
}

void PurgeTargetTables(Query& scratch, Transaction& transaction, const PurgePlan& plan, CommitRule rule,
                       const std::function<void()>& before_commit) {
  {
    // One commit for all of them, whatever the rule: the tables are emptied
    // together or not at all.
    const CommitsHeld held(transaction);
    try {
      RunPurgeStatements(scratch, plan);
      if (before_commit) before_commit();
    } catch (const ConnectionLost&) {
      throw;  // the server undoes what the connection held
    } catch (...) {
      // Each change committed at once: nothing since the last commit is the
      // run's but the purge. Undo it and keep the transaction (and what it
      // reserved).
      if (rule == CommitRule::kEachChange) UndoQuietly(transaction);
      throw;
    }
  }
  transaction.Changed();
}

void PrepareMaintenanceStatements(Query& scratch, const PurgePlan& plan, GeneratorList generators) {
  for (const auto& [table, sql] : PurgeStatements(plan)) {
    scratch.SetSQL(sql);
    scratch.Prepare();
  }
  for (const GeneratorLink& g : generators) {
    scratch.SetSQL(MaxQuery(g.table, g.key_column));
    scratch.Prepare();
  }
  scratch.SetSQL({});
}

void ResyncGenerators(Query& scratch, GeneratorList generators) {
  for (const GeneratorLink& g : generators) AlteraGenerator(scratch, g.table, g.generator, g.key_column);
}

void AlteraGenerator(Query& scratch, std::string_view tabela, std::string_view generator, std::string_view campo) {
  scratch.SetSQL(MaxQuery(tabela, campo));
  scratch.Open();
  const int32_t maximo = scratch.FieldAsInteger("MAXIMO");
  scratch.SetSQL("SET GENERATOR " + std::string(PlainIdentifier(generator)) + " TO " + std::to_string(maximo));
  // SET GENERATOR is transactional here: ExecSQL commits it like any change.
  scratch.ExecSQL();
}

}  // namespace sorvan::target
