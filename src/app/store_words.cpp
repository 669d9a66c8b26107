#include "app/store_words.h"

#include "core/message_text.h"

namespace sorvan {

// --- Connections to the store (other attachments, earlier runs) ----------

// --- What the server did during the dress rehearsal ----------------------

// --- Keys among the replaced tables, names, values ----------------------

std::string PurgeImpossibleText(const std::vector<target::KeyAmongReplaced>& blocking) {
  std::string keys;
  for (const target::KeyAmongReplaced& key : blocking) {
    keys += "\n- restrição " + key.constraint + ": " + key.table + " (" + Joined(key.columns) + ") se refere a " +
            (key.referred == key.table ? "outras linhas da própria tabela" : key.referred) + ", ON DELETE " +
            key.rule + ", e " + (key.columns.size() == 1 ? "a coluna não aceita" : "as colunas não aceitam") +
            " valor nulo";
  }
  return "As chaves estrangeiras entre as tabelas que a importação substitui não deixam esvaziá-las em nenhuma "
         "ordem:" + keys +
         "\nCada tabela só pode ser esvaziada depois das que se referem a ela, e nenhuma dessas linhas pode ficar "
         "sem a referência. A importação não altera a estrutura do banco: peça ao fornecedor do sistema da loja "
         "que permita valor nulo nessas colunas, ou que a restrição use ON DELETE CASCADE, e importe depois.";
}

}  // namespace sorvan
