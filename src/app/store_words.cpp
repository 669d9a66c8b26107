/*
 * Turns what the checks and the server report about the store into the Portuguese text the
 * operator reads. The functions take findings already collected, ask the server nothing and keep
 * no state; the caller decides whether a text is thrown as a refusal or told as a notice. Small
 * helpers build the shared pieces: Listed puts connections one per line through
 * DescribedConnection, and WritesText and OutsideLine word the row counts. Several texts state
 * facts about the run, such as nothing having been deleted yet, so each is true only at the point
 * where the run uses it.
 */
#include "app/store_words.h"

#include <algorithm>

#include "core/message_text.h"
#include "target/connection_text.h"

namespace sorvan {

// --- Connections to the store (other attachments, earlier runs) ----------

namespace {

// Every item starts with its own line break, so callers put the list straight after a colon and
// begin their next sentence with "\n". An empty list adds nothing.
std::string Listed(const std::vector<target::Attachment>& attachments) {
  std::string text;
  for (const target::Attachment& a : attachments) text += "\n- " + DescribedConnection(a);
  return text;
}

// Starts with a line break, to be appended after a list from Listed: the number it asks for is the
// one DescribedConnection prints after "conexão". It belongs only in texts about connections an
// administrator may end, which is why ImportRunningNow goes without it.
constexpr const char* kHowAnAdministratorEnds =
    "\nSe um desses programas não está mais em uso (travou, ou a rede caiu e a conexão ficou presa no servidor, o "
    "que pode durar horas), o administrador do servidor pode encerrar a conexão dele, e o servidor desfaz o que ela "
    "não confirmou: conectado a este banco como SYSDBA (no isql, por exemplo), DELETE FROM MON$ATTACHMENTS WHERE "
    "MON$ATTACHMENT_ID = <número da conexão>; e depois COMMIT;.";

}  // namespace

std::string DescribedConnection(const target::Attachment& a) {
  std::string line = "conexão " + std::to_string(a.id) + ": usuário " + a.user;
  if (!a.address.empty()) line += ", de " + a.address + (a.host.empty() ? "" : " (" + a.host + ")");
  if (!a.process.empty()) line += ", programa " + a.process;
  if (a.pid > 0) line += " (processo " + std::to_string(a.pid) + ")";
  if (!a.since.empty()) line += ", conectada desde " + a.since;
  return line;
}

std::string OtherConnectionsRefused(const std::vector<target::Attachment>& others, bool dry_run) {
  // Only the opening depends on the mode: a dry run says the import would be refused, a real run
  // names the programs at once. The shared part starts with a space to join either one.
  return std::string(dry_run ? "A importação seria recusada: outros" : "Outros") +
         " programas estão conectados ao banco de dados:" + Listed(others) +
         "\nUm programa conectado (o sistema da loja num caixa, por exemplo) pode gravar uma venda durante a "
         "importação ou logo depois dela, sobre clientes e produtos que a importação substituiu: a venda ficaria "
         "com o cliente ou o produto errado. Feche esses programas em todas as máquinas da loja e tente de novo. "
         "Se são conexões de serviço do servidor que não gravam nessas tabelas, importe com "
         "--aceitar-outras-conexoes (ou aceitar_outras_conexoes=sim na seção [importacao] do arquivo de "
         "configuração)." +
         kHowAnAdministratorEnds;
}

// CheckOtherConnections passes only connections not told before, so a second notice in the same
// run lists newcomers alone.
std::string OtherConnectionsAccepted(const std::vector<target::Attachment>& others) {
  return "Outros programas continuaram conectados ao banco de dados durante a importação (aceito nas "
         "configurações); confira que nenhum deles gravou vendas sobre os cadastros substituídos:" +
         Listed(others);
}

// Says that no data was deleted, so it fits only a check made before the purge. The list holds the
// newcomers, without the connections already accepted.
std::string ConnectionsArrivedBeforePurge(const std::vector<target::Attachment>& arrived) {
  return "Outros programas se conectaram ao banco de dados durante a verificação:" + Listed(arrived) +
         "\nA importação parou antes de apagar qualquer dado. Feche esses programas em todas as máquinas da loja "
         "e tente de novo.";
}

std::string ImportRunningNow(const std::vector<target::Attachment>& running) {
  // The run itself, not its connection: a live import's connection is never
  // to be ended.
  std::string runs;
  for (const target::Attachment& a : running) {
    // Without a process name the line says "este programa", since these connections were judged to
    // be this program's own. The start shown is the connection's, given as the start of the run.
    runs += "\n- " + (a.process.empty() ? std::string("este programa") : "programa " + a.process);
    if (a.pid > 0) runs += " (processo " + std::to_string(a.pid) + ")";
    if (!a.since.empty()) runs += ", em andamento desde " + a.since;
  }
  return "Uma importação está em andamento agora neste banco de dados, nesta máquina:" + runs +
         "\nEspere que ela termine (a janela ou o console dela dizem quando) e tente de novo, se ainda for "
         "preciso.";
}

// For connections that look like this program's but whose process cannot be found here while they
// are still active. EndDeadRuns is never given these; the run stops and leaves the decision to
// people.
std::string ImportMaybeRunning(const std::vector<target::Attachment>& busy) {
  return "Este programa tem conexões ativas neste banco de dados, vindas desta máquina, cujo processo não aparece "
         "aqui (outro contêiner, ou o programa do Windows rodando no Wine): pode ser uma importação em andamento, e "
         "ela nunca é encerrada por outra:" +
         Listed(busy) + "\nEspere que ela termine e tente de novo." + kHowAnAdministratorEnds;
}

// Expects only connections that were really ended, because the text says so. EndDeadRuns leaves
// out those the server would not let it end.
std::string DeadRunsEnded(const std::vector<target::Attachment>& ended) {
  return "Uma importação anterior deste programa terminou sem se desconectar (a rede caiu, ou o programa foi "
         "fechado à força) e a conexão dela continuava no servidor, parada; o processo dela não existe mais nesta "
         "máquina:" +
         Listed(ended) +
         "\nA conexão foi encerrada, e o servidor desfez a transação dela (o que ela ainda não tinha "
         "confirmado). A importação segue.";
}

std::string DeadRunsWouldBeEnded(const std::vector<target::Attachment>& dead, bool without_reservation) {
  std::string text =
      "Uma importação anterior deste programa terminou sem se desconectar, e a conexão dela continua no servidor, "
      "parada; o processo dela não existe mais nesta máquina:" +
      Listed(dead) +
      "\nA importação real encerraria essa conexão (o servidor desfaz o que ela não confirmou) e seguiria; a "
      "verificação não encerra nada.";
  // True when the dead run's hold on the tables made the dry run start without reserving them.
  // When the reservation worked and the dead connection was found afterwards, this sentence would
  // be wrong and is left out.
  if (without_reservation) {
    text += " Como essa conexão reserva as tabelas, a verificação seguiu sem reservá-las.";
  }
  return text;
}

std::string TablesHeld(const std::vector<std::string>& replaced, const target::Reservation& reservation,
                       const std::vector<target::Attachment>& connected) {
  const auto& held = reservation.held;
  // With no table named by the server, the replaced ones are assumed to be held. Otherwise one
  // match is enough: if CLIENTES is replaced, held {VENDAS, CLIENTES} takes the first wording and
  // held {VENDAS} alone takes the second.
  const bool replaced_held = held.empty() || std::any_of(held.begin(), held.end(), [&](const std::string& t) {
                               return std::find(replaced.begin(), replaced.end(), t) != replaced.end();
                             });
  std::string text;
  if (replaced_held) {
    text = "Outro programa está gravando nas tabelas que a importação substitui (" + Joined(replaced) +
           ") e ainda não confirmou, ou as reservou para si. Feche os programas que usam o banco de dados (o "
           "sistema da loja, por exemplo) ou espere a outra importação terminar, e tente de novo.";
  } else {
    // A table of the store's that refers to the replaced ones: a row written
    // there now could be cut by the purge, or stop it.
    text = "Outro programa está gravando em " + Joined(held) + ", que se " + (held.size() == 1 ? "refere" : "referem") +
           " às tabelas que a importação substitui, e ainda não confirmou: o que ele grava ali poderia ser "
           "cortado ao esvaziar as tabelas. Feche os programas que usam o banco de dados (o sistema da loja, "
           "por exemplo) ou espere que terminem, e tente de novo.";
  }
  // Lists all the held tables whichever wording was chosen, as the first one names the replaced
  // tables and not those actually in use.
  if (!held.empty()) text += "\nTabelas em uso por outro programa: " + Joined(held) + ".";
  if (!connected.empty()) text += "\nConectados ao banco de dados agora:" + Listed(connected) + kHowAnAdministratorEnds;
  // The server's own message goes last and untranslated, so support can see the exact error behind
  // the explanation.
  return text + "\n" + reservation.server_text;
}

std::string NamesOutsideCharSet(const target::Reservation& reservation) {
  const auto& names = reservation.names_outside_charset;
  // The names may be missing from the reservation; the parentheses then disappear and the sentence
  // still reads correctly.
  return "O nome de uma tabela da loja com chave estrangeira" +
         (names.empty() ? std::string() : " (" + Joined(names) + ")") +
         " tem caracteres que o conjunto de caracteres da conexão com o banco de dados (" +
         std::string(target::kConnectionCharSet) +
         ") não representa: a importação não consegue reservar essa tabela nem conferir as linhas dela que se "
         "referem às tabelas substituídas. Peça ao fornecedor do sistema da loja um nome só com letras do português "
         "para ela, e importe depois.\n" +
         reservation.server_text;
}

std::string ReferencesKeptChanging() {
  return "As tabelas da loja que se referem às que a importação substitui mudaram durante a verificação (alguém "
         "está alterando a estrutura do banco de dados). Tente de novo quando ninguém estiver alterando o banco.";
}

// --- What the server did during the dress rehearsal ----------------------

namespace {

std::string Rows(int64_t n, const char* done_one, const char* done_many) {
  // Only exactly 1 takes the singular, so 0 would read "0 linhas"; WritesText skips zero counts
  // before calling.
  return n == 1 ? "1 linha " + std::string(done_one) : std::to_string(n) + " linhas " + done_many;
}

// "2 linhas apagadas, 1 linha alterada"; empty for no write.
std::string WritesText(const target::TableWrites& w) {
  std::string text;
  auto add = [&text](int64_t n, const char* one, const char* many) {
    if (n == 0) return;
    text += (text.empty() ? "" : ", ") + Rows(n, one, many);
  };
  // The order of these calls fixes the order in the text: one updated and two deleted rows give "1
  // linha alterada, 2 linhas apagadas".
  add(w.inserted, "inserida", "inseridas");
  add(w.updated, "alterada", "alteradas");
  add(w.deleted, "apagada", "apagadas");
  return text;
}

// Call only when w.outside.Any() holds, as both callers do; without a count the line would begin
// with no subject.
std::string OutsideLine(const target::OtherTableWrites& w) {
  return WritesText(w.outside) + " fora da transação da importação (transação autônoma): essas ficam no banco";
}

}  // namespace

std::string WritesToOtherTablesRefusal(const std::vector<target::OtherTableWrites>& writes, WatchedWalk walk) {
  const bool rehearsal = walk == WatchedWalk::kDressRehearsal;
  std::string text = std::string(rehearsal ? "O ensaio no servidor mostrou" : "O servidor mostrou") +
                     " que a importação grava em tabelas da loja que ela não substitui (gatilhos/triggers das "
                     "tabelas importadas, ou das que eles alteram, gravam nelas):";
  bool outside = false;
  for (const target::OtherTableWrites& w : writes) {
    text += "\n- " + w.table + ": ";
    // Writes inside and outside the transaction share the table's line, parted by a semicolon. Two
    // rows deleted in the run and one inserted outside read "2 linhas apagadas; 1 linha inserida
    // fora da transação...".
    const std::string own = WritesText(w.in_run);
    text += own;
    if (w.outside.Any()) {
      text += (own.empty() ? "" : "; ") + OutsideLine(w);
      outside = true;
    }
  }
  // Both endings stop without a full stop, because the exception about outside writes may follow
  // in the same sentence; the next piece opens with the full stop. Keep that when changing any of
  // the three.
  text += rehearsal ? "\nA importação real faria o mesmo, e isso ficaria no banco: vendas, itens ou outros dados "
                      "da loja apagados ou misturados com a importação. O ensaio foi desfeito antes de apagar "
                      "qualquer dado"
                    : "\nIsso ficaria no banco com a importação: dados da loja apagados ou misturados com ela. A "
                      "importação não foi confirmada";
  if (outside) text += " (menos o que foi gravado fora da transação da importação, que nenhum desfazer alcança)";
  text +=
      ".\nConfira esses gatilhos com o fornecedor do sistema da loja e faça uma cópia de segurança (gbak) "
      "antes de importar. A importação nunca altera os gatilhos da loja";
  return text;
}

std::string OutsideWritesNotice(const std::vector<target::OtherTableWrites>& writes, WatchedWalk walk) {
  std::string text = walk == WatchedWalk::kDressRehearsal
                         ? "Gravado por gatilhos (triggers) fora da transação durante o ensaio no servidor:"
                         : "Gravado por gatilhos (triggers) fora da transação durante a importação:";
  for (const target::OtherTableWrites& w : writes) {
    // Tables written only inside the transaction are skipped. If none has outside writes just the
    // heading is left, so call this when at least one does.
    if (w.outside.Any()) text += "\n- " + w.table + ": " + OutsideLine(w);
  }
  return text;
}

std::string CommitTriggersRefusal(const std::vector<target::CommitTrigger>& triggers) {
  std::string names;
  for (const target::CommitTrigger& t : triggers) names += "\n- " + t.name;
  // Meant for the default mode before any row is written, as it says that nothing was fired. In a
  // single transaction the rule is checked once at the end, and a refusal there undoes everything,
  // hence the advice to switch.
  return "O banco de dados confere regras a cada confirmação (commit) de transação, com gatilhos (triggers) ON "
         "TRANSACTION COMMIT:" +
         names +
         "\nNo modo padrão cada linha é confirmada sozinha depois que as tabelas são apagadas, e o ensaio no "
         "servidor nunca confirma nada: uma regra dessas só apareceria na importação real, com as tabelas já "
         "apagadas, e o banco ficaria pela metade. Nada foi disparado.\nPara seguir, importe no modo tudo ou nada "
         "(--transacao-unica, ou transacao=unica na seção [importacao]): a regra é conferida uma vez, na "
         "confirmação ao final, e se ela recusar a importação é desfeita por inteiro";
}

std::string CommitRefusedText(const std::string& server_text) {
  // Speaks of what was not yet confirmed, not of the whole import: in the default mode earlier
  // rows may already be committed.
  return "O servidor recusou a confirmação (commit) da transação da importação; nenhuma linha foi recusada por si, "
         "quem recusou foi uma regra conferida na confirmação (um gatilho/trigger ON TRANSACTION COMMIT, por "
         "exemplo). O que não tinha sido confirmado foi desfeito.\nServidor: " +
         server_text;
}

std::string TablesHoldText(const std::vector<std::pair<std::string, int64_t>>& rows) {
  std::string text;
  for (const auto& [table, n] : rows) {
    // A phrase to put inside a sentence, in the order given: CLIENTES with 0, PRODUTOS with 1 and
    // VENDAS with 12 give "CLIENTES nenhuma linha, PRODUTOS 1 linha, VENDAS 12 linhas".
    text += (text.empty() ? "" : ", ") + table + " " +
            (n == 0   ? std::string("nenhuma linha")
             : n == 1 ? std::string("1 linha")
                      : std::to_string(n) + " linhas");
  }
  return text;
}

// --- Keys among the replaced tables, names, values ----------------------

std::string PurgeImpossibleText(const std::vector<target::KeyAmongReplaced>& blocking) {
  std::string keys;
  for (const target::KeyAmongReplaced& key : blocking) {
    // A key whose referred table is its own is worded as pointing to other rows of the same table,
    // since repeating the name would look like a mistake. The number of columns picks singular or
    // plural for the part about nulls.
    keys += "\n- restrição " + key.constraint + ": " + key.table + " (" + Joined(key.columns) + ") se refere a " +
            (key.referred == key.table ? "outras linhas da própria tabela" : key.referred) + ", ON DELETE " + key.rule +
            ", e " + (key.columns.size() == 1 ? "a coluna não aceita" : "as colunas não aceitam") + " valor nulo";
  }
  // The two remedies match the two ways out of a cycle of keys: a column that accepts null lets
  // the reference be cleared first, and ON DELETE CASCADE lets the server delete the referring
  // rows along with the referred one.
  return "As chaves estrangeiras entre as tabelas que a importação substitui não deixam esvaziá-las em nenhuma "
         "ordem:" +
         keys +
         "\nCada tabela só pode ser esvaziada depois das que se referem a ela, e nenhuma dessas linhas pode ficar "
         "sem a referência. A importação não altera a estrutura do banco: peça ao fornecedor do sistema da loja "
         "que permita valor nulo nessas colunas, ou que a restrição use ON DELETE CASCADE, e importe depois.";
}

}  // namespace sorvan
