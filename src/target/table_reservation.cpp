#include "target/table_reservation.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/failure.h"
#include "core/message_text.h"
#include "core/platform.h"
#include "core/text_encoding.h"
#include "target/catalog_query.h"
#include "target/connection_text.h"
#include "target/fb_client.h"
#include "target/query.h"

namespace sorvan::target {
namespace {

using Names = std::vector<std::string>;

// One user attachment to the database, as MON$ATTACHMENTS tells it.
struct Attachment {
  std::string id;
  std::string user;
  std::string address;  // "127.0.0.1/44670"
  std::string host;     // the client machine's name
  std::string process;  // the client program's path
  int64_t pid = 0;
  std::string since;
};

// Every user attachment but this one, in the order they connected, and this
// one in `self`. In the default transaction, which must not be running with
// the reservation. Only for the message and the dead runs: a failure gives
// none.
std::vector<Attachment> OtherAttachments(Connection& connection, Attachment& self) {
  static const std::string kSql =
      "SELECT MON$ATTACHMENT_ID, TRIM(MON$USER), TRIM(COALESCE(MON$REMOTE_ADDRESS, '')), "
      "TRIM(COALESCE(MON$REMOTE_HOST, '')), TRIM(COALESCE(MON$REMOTE_PROCESS, '')), COALESCE(MON$REMOTE_PID, 0), "
      "CAST(MON$TIMESTAMP AS VARCHAR(24)), IIF(MON$ATTACHMENT_ID = CURRENT_CONNECTION, 1, 0) "
      "FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 ORDER BY MON$TIMESTAMP";
  std::vector<Attachment> others;
  try {
    for (const TextRow& row : ReadRows(connection, kSql)) {
      Attachment a{row[0].value_or(""), row[1].value_or("?"), row[2].value_or(""), row[3].value_or(""),
                   row[4].value_or(""), std::stoll(row[5].value_or("0")), row[6].value_or("").substr(0, 19)};
      if (row[7].value_or("0") == "1") self = std::move(a);
      else others.push_back(std::move(a));
    }
  } catch (const Failure&) {
    return {};
  }
  return others;
}

std::string Described(const Attachment& a) {
  std::string line = "conexão " + a.id + ": usuário " + a.user;
  if (!a.address.empty()) line += ", de " + a.address + (a.host.empty() ? "" : " (" + a.host + ")");
  if (!a.process.empty()) line += ", programa " + a.process;
  if (a.pid > 0) line += " (processo " + std::to_string(a.pid) + ")";
  if (!a.since.empty()) line += ", conectada desde " + a.since;
  return line;
}

// The program's file name, lower case, without folder or ".exe".
std::string ProgramName(const std::string& path) {
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
  return name;
}

bool IsImport(const Attachment& a) {
  const std::string name = ProgramName(a.process);
  return name == "importacao-sorvan" || name == "importacaosorvan";
}

// An earlier run of this program, on this machine, whose process is gone:
// its attachment outlived it (a link that froze, a program killed).
bool DeadRunOfOurs(const Attachment& a, const Attachment& self) {
  auto machine = [](const std::string& address) { return address.substr(0, address.find('/')); };
  const bool ours = IsImport(a) || (!self.process.empty() && a.process == self.process);
  const bool here = !a.address.empty() && machine(a.address) == machine(self.address) && a.host == self.host;
  return ours && here && a.pid > 0 && !ProcessRunning(a.pid);
}

// Ends the attachments of dead runs of ours, in a transaction of its own
// (one that may write, also in a dry run); the server rolls back what each
// held. Returns what to tell the operator, empty when there were none.
std::string EndDeadRuns(Connection& connection) {
  Transaction& transaction = connection.DefaultTransaction();
  transaction.SetReservedTables({});
  Attachment self;
  std::vector<Attachment> dead;
  for (Attachment& a : OtherAttachments(connection, self)) {
    if (DeadRunOfOurs(a, self)) dead.push_back(std::move(a));
  }
  transaction.Commit();
  if (dead.empty()) return {};
  const bool read_only = transaction.ReadOnly();
  transaction.SetReadOnly(false);
  std::string ended;
  try {
    Query end(connection);
    for (const Attachment& a : dead) {
      // The id is the server's own number.
      if (a.id.empty() || a.id.find_first_not_of("0123456789") != std::string::npos) continue;
      end.SetSQL("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + a.id);
      end.ExecSQL();
      ended += "\n- " + Described(a);
    }
    transaction.Commit();
  } catch (const Failure&) {
    transaction.Rollback();
    ended.clear();  // the refusal then says how an administrator ends them
  }
  transaction.SetReadOnly(read_only);
  if (ended.empty()) return {};
  return "Uma importação anterior deste programa terminou sem se desconectar (a rede caiu, ou o programa foi "
         "fechado à força) e a conexão dela continuava no servidor, reservando as tabelas; o processo dela não "
         "existe mais nesta máquina:" + ended +
         "\nA conexão foi encerrada, e o servidor desfez a transação dela (o que ela ainda não tinha "
         "confirmado). A importação segue.";
}

bool IsConflict(const DatabaseError& e) { return e.Has(isc_lock_conflict) || e.Has(isc_deadlock); }

// The tables with a foreign key whose names the connection's character set
// cannot hold: read as their bytes (the system tables' UTF-8), which need no
// translation.
Names NamesOutsideTheConnectionCharSet(Connection& connection) {
  static const std::string kSql =
      "SELECT DISTINCT CAST(TRIM(RDB$RELATION_NAME) AS VARCHAR(252) CHARACTER SET OCTETS) "
      "FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'";
  Names found;
  try {
    for (const TextRow& row : ReadRows(connection, kSql)) {
      // Each byte came back as one Latin-1 character: the bytes again.
      const std::optional<std::string> utf8 = Utf8ToLatin1Exactly(row[0].value_or(""));
      if (utf8 && !Utf8ToLatin1Exactly(*utf8)) found.push_back(EnsureUtf8(*utf8));
    }
  } catch (const Failure&) {
    // Only for the message.
  }
  return found;
}

// The tables outside `tables` with a foreign key to one of them, in name
// order. A name the connection's character set cannot hold is refused: the
// run could neither reserve that table nor count its rows.
Names TablesReferringTo(Connection& connection, std::span<const std::string_view> tables) {
  static const std::string kSql =
      "SELECT DISTINCT TRIM(FK.RDB$RELATION_NAME), TRIM(UQ.RDB$RELATION_NAME) FROM RDB$RELATION_CONSTRAINTS FK "
      "JOIN RDB$REF_CONSTRAINTS RC ON RC.RDB$CONSTRAINT_NAME = FK.RDB$CONSTRAINT_NAME "
      "JOIN RDB$RELATION_CONSTRAINTS UQ ON UQ.RDB$CONSTRAINT_NAME = RC.RDB$CONST_NAME_UQ "
      "WHERE FK.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' ORDER BY 1";
  auto listed = [&](const std::string& name) { return std::find(tables.begin(), tables.end(), name) != tables.end(); };
  std::vector<TextRow> rows;
  try {
    rows = ReadRows(connection, kSql);
  } catch (const DatabaseError& e) {
    if (!e.Has(isc_transliteration_failed)) throw;
    const Names names = NamesOutsideTheConnectionCharSet(connection);
    throw Failure("O nome de uma tabela da loja com chave estrangeira" +
                  (names.empty() ? std::string() : " (" + Joined(names) + ")") +
                  " tem caracteres que o conjunto de caracteres da conexão com o banco de dados (" +
                  std::string(kConnectionCharSet) +
                  ") não representa: a importação não consegue reservar essa tabela nem conferir as linhas dela "
                  "que se referem às tabelas substituídas. Peça ao fornecedor do sistema da loja um nome só com "
                  "letras do português para ela, e importe depois.\n" + e.what());
  }
  Names found;
  for (const TextRow& row : rows) {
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
  Attachment self;
  const std::vector<Attachment> attachments = OtherAttachments(connection, self);
  transaction.Commit();
  const bool another_import =
      std::any_of(attachments.begin(), attachments.end(), [](const Attachment& a) { return IsImport(a); });
  const bool replaced_held =
      held.empty() || std::any_of(held.begin(), held.end(), [&](const std::string& t) {
        return std::find(written.begin(), written.end(), t) != written.end();
      });
  std::string text;
  if (replaced_held) {
    text = another_import ? "Outra importação está em andamento neste banco de dados, ou outro programa está "
                            "gravando nas tabelas que a importação substitui ("
                          : "Outro programa está gravando nas tabelas que a importação substitui (";
    text += Joined(written) + ") e ainda não confirmou, ou as reservou para si. Feche os programas que usam o banco "
            "de dados (o sistema da loja, por exemplo) ou espere a outra importação terminar, e tente de novo.";
  } else {
    // A table of the store's that refers to the replaced ones: a row written
    // there now could be cut by the purge, or stop it.
    text = "Outro programa está gravando em " + Joined(held) + ", que se " +
           (held.size() == 1 ? "refere" : "referem") +
           " às tabelas que a importação substitui, e ainda não confirmou: o que ele grava ali poderia ser "
           "cortado ao esvaziar as tabelas. Feche os programas que usam o banco de dados (o sistema da loja, "
           "por exemplo) ou espere que terminem, e tente de novo.";
  }
  if (!held.empty()) text += "\nTabelas em uso por outro programa: " + Joined(held) + ".";
  if (!attachments.empty()) {
    text += "\nConectados ao banco de dados agora:";
    for (const Attachment& a : attachments) text += "\n- " + Described(a);
    text += "\nSe um desses programas não está mais em uso (travou, ou a rede caiu e a conexão ficou presa no "
            "servidor, o que pode durar horas), o administrador do servidor pode encerrar a conexão dele, e o "
            "servidor desfaz o que ela não confirmou: conectado a este banco como SYSDBA (no isql, por exemplo), "
            "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = <número da conexão>; e depois COMMIT;. "
            "(A conexão de uma importação anterior deste programa cujo processo não existe mais nesta máquina é "
            "encerrada pela própria importação.)";
  }
  throw Failure(text + "\n" + e.what());
}

}  // namespace

std::vector<std::string> ReserveTables(Connection& connection, std::span<const std::string_view> tables,
                                       const std::function<void(const std::string&)>& tell) {
  Transaction& transaction = connection.DefaultTransaction();
  const Names written(tables.begin(), tables.end());
  Names referring = TablesReferringTo(connection, tables);
  bool dead_runs_ended = false;
  // A reference added between the look-up and the reservation is looked up
  // again under it: its table is reserved too.
  for (int attempt = 0;; ++attempt) {
    transaction.Commit();  // only reads so far
    transaction.SetReservedTables(written, referring);
    try {
      transaction.Handle();
    } catch (const DatabaseError& e) {
      if (!IsConflict(e)) throw;
      if (dead_runs_ended) RefuseHeld(connection, written, referring, e);
      dead_runs_ended = true;
      const std::string ended = EndDeadRuns(connection);
      if (ended.empty()) RefuseHeld(connection, written, referring, e);
      if (tell) tell(ended);
      // The server lets go of what an ended attachment held as it cleans it
      // up: a few moments.
      for (int wait = 0; wait < 50; ++wait) {
        transaction.SetReservedTables(written, referring);
        try {
          transaction.Handle();
          break;
        } catch (const DatabaseError& again) {
          if (!IsConflict(again) || wait == 49) RefuseHeld(connection, written, referring, again);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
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
