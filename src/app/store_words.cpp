#include "app/store_words.h"

#include <algorithm>

#include "core/message_text.h"

namespace sorvan {

// --- Connections to the store (other attachments, earlier runs) ----------

namespace {

std::string Listed(const std::vector<target::Attachment>& attachments) {
  std::string text;
  for (const target::Attachment& a : attachments) text += "\n- " + DescribedConnection(a);
  return text;
}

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

std::string OtherConnectionsAccepted(const std::vector<target::Attachment>& others) {
  return "Outros programas continuaram conectados ao banco de dados durante a importação (aceito nas "
         "configurações); confira que nenhum deles gravou vendas sobre os cadastros substituídos:" +
         Listed(others);
}

std::string ConnectionsArrivedBeforePurge(const std::vector<target::Attachment>& arrived) {
  return "Outros programas se conectaram ao banco de dados durante a verificação:" + Listed(arrived) +
         "\nA importação parou antes de apagar qualquer dado. Feche esses programas em todas as máquinas da loja "
         "e tente de novo.";
}

std::string ImportRunningNow(const std::vector<target::Attachment>& running) {
  return "Uma importação está em andamento agora neste banco de dados, nesta máquina:" + Listed(running) +
         "\nEspere que ela termine (a janela ou o console dela dizem quando) e tente de novo, se ainda for "
         "preciso.";
}

std::string ImportMaybeRunning(const std::vector<target::Attachment>& busy) {
  return "Este programa tem conexões ativas neste banco de dados, vindas desta máquina, cujo processo não aparece "
         "aqui (outro contêiner, ou o programa do Windows rodando no Wine): pode ser uma importação em andamento, e "
         "ela nunca é encerrada por outra:" +
         Listed(busy) + "\nEspere que ela termine e tente de novo." + kHowAnAdministratorEnds;
}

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
  if (without_reservation) {
    text += " Como essa conexão reserva as tabelas, a verificação seguiu sem reservá-las.";
  }
  return text;
}

std::string TablesHeld(const std::vector<std::string>& replaced, const target::Reservation& reservation,
                       const std::vector<target::Attachment>& connected) {
  const auto& held = reservation.held;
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
    text = "Outro programa está gravando em " + Joined(held) + ", que se " +
           (held.size() == 1 ? "refere" : "referem") +
           " às tabelas que a importação substitui, e ainda não confirmou: o que ele grava ali poderia ser "
           "cortado ao esvaziar as tabelas. Feche os programas que usam o banco de dados (o sistema da loja, "
           "por exemplo) ou espere que terminem, e tente de novo.";
  }
  if (!held.empty()) text += "\nTabelas em uso por outro programa: " + Joined(held) + ".";
  if (!connected.empty()) text += "\nConectados ao banco de dados agora:" + Listed(connected) + kHowAnAdministratorEnds;
  return text + "\n" + reservation.server_text;
}

std::string ReferencesKeptChanging() {
  return "As tabelas da loja que se referem às que a importação substitui mudaram durante a verificação (alguém "
         "está alterando a estrutura do banco de dados). Tente de novo quando ninguém estiver alterando o banco.";
}

// --- What the server did during the dress rehearsal ----------------------

// --- Keys among the replaced tables, names, values ----------------------

}  // namespace sorvan
