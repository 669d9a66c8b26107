#include "app/store_words.h"

namespace sorvan {

// --- Connections to the store (other attachments, earlier runs) ----------

// --- What the server did during the dress rehearsal ----------------------

namespace {

std::string Rows(int64_t n, const char* done_one, const char* done_many) {
  return n == 1 ? "1 linha " + std::string(done_one) : std::to_string(n) + " linhas " + done_many;
}

// "2 linhas apagadas, 1 linha alterada"; empty for no write.
std::string WritesText(const target::TableWrites& w) {
  std::string text;
  auto add = [&text](int64_t n, const char* one, const char* many) {
    if (n == 0) return;
    text += (text.empty() ? "" : ", ") + Rows(n, one, many);
  };
  add(w.inserted, "inserida", "inseridas");
  add(w.updated, "alterada", "alteradas");
  add(w.deleted, "apagada", "apagadas");
  return text;
}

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
    const std::string own = WritesText(w.in_run);
    text += own;
    if (w.outside.Any()) {
      text += (own.empty() ? "" : "; ") + OutsideLine(w);
      outside = true;
    }
  }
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
    if (w.outside.Any()) text += "\n- " + w.table + ": " + OutsideLine(w);
  }
  return text;
}

std::string CommitTriggersRefusal(const std::vector<target::CommitTrigger>& triggers) {
  std::string names;
  for (const target::CommitTrigger& t : triggers) names += "\n- " + t.name;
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
  return "O servidor recusou a confirmação (commit) da transação da importação; nenhuma linha foi recusada por si, "
         "quem recusou foi uma regra conferida na confirmação (um gatilho/trigger ON TRANSACTION COMMIT, por "
         "exemplo). O que não tinha sido confirmado foi desfeito.\nServidor: " +
         server_text;
}

std::string TablesHoldText(const std::vector<std::pair<std::string, int64_t>>& rows) {
  std::string text;
  for (const auto& [table, n] : rows) {
    text += (text.empty() ? "" : ", ") + table + " " +
            (n == 0   ? std::string("nenhuma linha")
             : n == 1 ? std::string("1 linha")
                      : std::to_string(n) + " linhas");
  }
  return text;
}

// --- Keys among the replaced tables, names, values ----------------------

}  // namespace sorvan
