// The small legacy store and the old target rows the run tests share: a few
// records in every legacy table (one agreement with a discount, one
// without), and an earlier store's rows in every target table, the discount
// table included, with moved generators, to see what a run keeps or replaces.
#pragma once

#include "support/legacy_folder.h"
#include "support/test_database.h"

namespace sorvan::testing {

inline LegacyFolder SmallStore() {
  LegacyFolder f;
  f.clientes = {{{"NOMCLIE1", "ANA"}}, {{"NOMCLIE1", "BRUNO"}}, {{"NOMCLIE1", "CAIO"}}};
  for (const char* code : {"P1", "P2", "P3", "P4", "P5"}) f.produtos.push_back({{"CODMAT03", code}, {"GRUMAT03", "1"}});
  f.grupos = {{{"CODGRU21", "1"}}, {{"CODGRU21", "2"}}};
  for (const char* code : {"1", "2", "3", "4"}) f.fornecedores.push_back({{"CODFORN2", code}});
  f.convenios = {{{"CODCON23", "7"}, {"DESCON23", "5"}}, {{"CODCON23", "8"}}};
  return f;
}

inline void FillWithOldRows(const TestDatabase& db) {
  db.Execute({"INSERT INTO CLIENTES (CODIGO, NOME) VALUES (900, 'ANTIGO')",
              "INSERT INTO PRODUTOS (CODIGO, PRODUTO) VALUES ('OLD', 'ANTIGO')",
              "INSERT INTO SECAO (CODIGO) VALUES (9)", "INSERT INTO SUBSECAO (CODIGO) VALUES (9)",
              "INSERT INTO CONVENIOS (CODIGO) VALUES (9)", "INSERT INTO FORNECEDORES (CODIGO) VALUES (9)",
              "INSERT INTO DESCONTOCONVENIOSUBSECAO (CONVENIO, SUBSECAO, DESCONTOVISTA, DESCONTOPRAZO) "
              "VALUES (9, 9, 0, 5)",
              "SET GENERATOR GEN_CLIENTES_ID TO 900", "SET GENERATOR GEN_FORNECEDORES_ID TO 77"});
}

}  // namespace sorvan::testing
