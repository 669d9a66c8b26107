#include "target/table_reservation.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/failure.h"
#include "target/catalog_query.h"
#include "target/fb_client.h"

namespace sorvan::target {
namespace {

using Names = std::vector<std::string>;

// Who else is connected, one line each, in a transaction of its own (the
// run's could not start). Only for the message: a failure says nothing.
std::string OtherAttachments(Connection& connection) {
  static const std::string kSql =
      "SELECT TRIM(MON$USER), TRIM(COALESCE(MON$REMOTE_ADDRESS, '')), TRIM(COALESCE(MON$REMOTE_PROCESS, '')), "
      "CAST(MON$TIMESTAMP AS VARCHAR(24)) FROM MON$ATTACHMENTS "
      "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0 ORDER BY MON$TIMESTAMP";
  std::string lines;
  try {
    for (const TextRow& row : ReadRows(connection, kSql)) {
      std::string line = "\n- usuário " + row[0].value_or("?");
      if (!row[1].value_or("").empty()) line += ", de " + *row[1];
      if (!row[2].value_or("").empty()) line += ", programa " + *row[2];
      if (row[3]) line += ", conectado desde " + row[3]->substr(0, 19);
      lines += line;
    }
  } catch (const Failure&) {
    return {};
  }
  return lines;
}

bool AnotherImport(const std::string& attachments) {
  return attachments.find("importacao-sorvan") != std::string::npos ||
         attachments.find("ImportacaoSorvan") != std::string::npos;
}

std::string Joined(const Names& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

bool IsConflict(const DatabaseError& e) { return e.Has(isc_lock_conflict) || e.Has(isc_deadlock); }

// The tables outside `tables` with a foreign key to one of them, in name
// order.
Names TablesReferringTo(Connection& connection, std::span<const std::string_view> tables) {
  static const std::string kSql =
      "SELECT DISTINCT TRIM(FK.RDB$RELATION_NAME), TRIM(UQ.RDB$RELATION_NAME) FROM RDB$RELATION_CONSTRAINTS FK "
      "JOIN RDB$REF_CONSTRAINTS RC ON RC.RDB$CONSTRAINT_NAME = FK.RDB$CONSTRAINT_NAME "
      "JOIN RDB$RELATION_CONSTRAINTS UQ ON UQ.RDB$CONSTRAINT_NAME = RC.RDB$CONST_NAME_UQ "
      "WHERE FK.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' ORDER BY 1";
  auto listed = [&](const std::string& name) { return std::find(tables.begin(), tables.end(), name) != tables.end(); };
  Names found;
  for (const TextRow& row : ReadRows(connection, kSql)) {
    const std::string table = row[0].value_or(""), referred = row[1].value_or("");
    if (listed(table) || !listed(referred)) continue;
    if (found.empty() || found.back() != table) found.push_back(table);
  }
  return found;
}

// Which of the tables another transaction holds: each tried alone, without
// waiting, in the default transaction (which could not start with all).
Names TablesHeldByOthers(Transaction& transaction, const Names& written, const Names& read) {
  Names held;
  auto try_one = [&](const std::string& table, bool for_writing) {
    transaction.SetReservedTables(for_writing ? Names{table} : Names{}, for_writing ? Names{} : Names{table});
    try {
      transaction.Handle();
      transaction.Rollback();
    } catch (const DatabaseError& e) {
      if (IsConflict(e)) held.push_back(table);
    } catch (const Failure&) {
      // Only for the message.
    }
  };
  for (const std::string& t : written) try_one(t, true);
  for (const std::string& t : read) try_one(t, false);
  transaction.SetReservedTables({});
  return held;
}

[[noreturn]] void RefuseHeld(Connection& connection, const Names& written, const Names& read,
                             const DatabaseError& e) {
  Transaction& transaction = connection.DefaultTransaction();
  const Names held = TablesHeldByOthers(transaction, written, read);
  transaction.SetReservedTables({});
  const std::string others = OtherAttachments(connection);
  transaction.Commit();
  const bool replaced_held =
      held.empty() || std::any_of(held.begin(), held.end(), [&](const std::string& t) {
        return std::find(written.begin(), written.end(), t) != written.end();
      });
  std::string text;
  if (replaced_held) {
    text = AnotherImport(others) ? "Outra importação está em andamento neste banco de dados, ou outro programa está "
                                   "gravando nas tabelas que a importação substitui ("
                                 : "Outro programa está gravando nas tabelas que a importação substitui (";
    text += Joined(written) + ") e ainda não confirmou, ou as reservou para si. Feche os programas que usam o banco "
            "de dados (o sistema da loja, por exemplo) ou espere a outra importação terminar, e tente de novo.";
  } else {
    // A table of the store's that refers to the replaced ones: a row written
    // there now could be cut by the purge, or stop it.
    text = "Outro programa está gravando em " + Joined(held) + ", que se " + (held.size() == 1 ? "refere" : "referem") +
           " às tabelas que a importação substitui, e ainda não confirmou: o que ele grava ali poderia ser "
           "cortado ao esvaziar as tabelas. Feche os programas que usam o banco de dados (o sistema da loja, "
           "por exemplo) ou espere que terminem, e tente de novo.";
  }
  if (!held.empty()) text += "\nTabelas em uso por outro programa: " + Joined(held) + ".";
  if (!others.empty()) text += "\nConectados ao banco de dados agora:" + others;
  throw Failure(text + "\n" + e.what());
}

}  // namespace

std::vector<std::string> ReserveTables(Connection& connection, std::span<const std::string_view> tables) {
  Transaction& transaction = connection.DefaultTransaction();
  const Names written(tables.begin(), tables.end());
  Names referring = TablesReferringTo(connection, tables);
  // A reference added between the look-up and the reservation is looked up
  // again under it: its table is reserved too.
  for (int attempt = 0;; ++attempt) {
    transaction.Commit();  // only reads so far
    transaction.SetReservedTables(written, referring);
    try {
      transaction.Handle();
    } catch (const DatabaseError& e) {
      if (!IsConflict(e)) throw;
      RefuseHeld(connection, written, referring, e);
    }
    Names now = TablesReferringTo(connection, tables);
    const bool covered = std::all_of(now.begin(), now.end(), [&](const std::string& t) {
      return std::find(referring.begin(), referring.end(), t) != referring.end();
    });
    if (covered) return referring;
    if (attempt == 2) {
      throw Failure("As tabelas da loja que se referem às que a importação substitui mudaram durante a "
                    "verificação (alguém está alterando a estrutura do banco de dados). Tente de novo quando "
                    "ninguém estiver alterando o banco.");
    }
    for (std::string& t : now) {
      if (std::find(referring.begin(), referring.end(), t) == referring.end()) referring.push_back(std::move(t));
    }
  }
}

}  // namespace sorvan::target
