// The operator's sentence for keys among the replaced tables that leave the
// purge no order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/store_words.h"

namespace sorvan {
namespace {

// Passes two foreign keys to PurgeImpossibleText in a single call and expects one message that
// holds a line for each, along with an opening sentence and a remark on the database's structure.
TEST(StoreWordsKeysTest, EachBlockingKeyIsNamedWithItsTableColumnsAndWhatItRefersTo) {
  struct Case {
    target::KeyAmongReplaced key;
    std::string line;
  };
  // The cases differ in both choices of wording: a key into its own table with one column ("a
  // coluna não aceita"), and a key into another table with two ("as colunas não aceitam").
  const Case cases[] = {
      {{"FK_PAI", "PRODUTOS", {"CODIGO_PAI"}, "PRODUTOS", "NO ACTION", false},
       "\n- restrição FK_PAI: PRODUTOS (CODIGO_PAI) se refere a outras linhas da própria tabela, ON DELETE NO ACTION, "
       "e a coluna não aceita valor nulo"},
      {{"FK_SUB", "SUBSECAO", {"SECAO", "LOJA"}, "SECAO", "RESTRICT", false},
       "\n- restrição FK_SUB: SUBSECAO (SECAO, LOJA) se refere a SECAO, ON DELETE RESTRICT, e as colunas não aceitam "
       "valor nulo"},
  };
  std::vector<target::KeyAmongReplaced> keys;
  for (const Case& c : cases) keys.push_back(c.key);
  const std::string text = PurgeImpossibleText(keys);
  // Searching backwards from position 0 can match only there, so the sentence must open the text.
  EXPECT_EQ(text.rfind("As chaves estrangeiras entre as tabelas que a importação substitui não deixam esvaziá-las", 0),
            0u)
      << text;
  for (const Case& c : cases) EXPECT_NE(text.find(c.line), std::string::npos) << text;
  EXPECT_NE(text.find("A importação não altera a estrutura do banco"), std::string::npos) << text;
}

}  // namespace
}  // namespace sorvan
