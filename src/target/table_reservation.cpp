#include "target/table_reservation.h"

#include <string>
#include <vector>

#include "core/failure.h"
#include "target/catalog_query.h"
#include "target/fb_client.h"

namespace sorvan::target {
namespace {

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

}  // namespace

void ReserveTables(Connection& connection, std::span<const std::string_view> tables) {
  Transaction& transaction = connection.DefaultTransaction();
  transaction.Commit();  // only reads so far
  transaction.SetReservedTables(std::vector<std::string>(tables.begin(), tables.end()));
  try {
    transaction.Handle();
  } catch (const DatabaseError& e) {
    if (!e.Has(isc_lock_conflict) && !e.Has(isc_deadlock)) throw;
    transaction.SetReservedTables({});
    const std::string others = OtherAttachments(connection);
    transaction.Commit();
    std::string names;
    for (std::string_view t : tables) names += (names.empty() ? "" : ", ") + std::string(t);
    std::string text = AnotherImport(others)
                           ? "Outra importação está em andamento neste banco de dados, ou outro programa está "
                             "gravando nas tabelas que a importação substitui ("
                           : "Outro programa está gravando nas tabelas que a importação substitui (";
    text += names + ") e ainda não confirmou, ou as reservou para si. Feche os programas que usam o banco de "
            "dados (o sistema da loja, por exemplo) ou espere a outra importação terminar, e tente de novo.";
    if (!others.empty()) text += "\nConectados ao banco de dados agora:" + others;
    throw Failure(text + "\n" + e.what());
  }
}

}  // namespace sorvan::target
