// The operator's sentences for what the checks of the store's structure
// find: each finding against the exact sentence shown.
#include "app/schema_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvan {
namespace {

TEST(SchemaWordsTest, EachStructureProblemNamesItsTableColumnOrGenerator) {
  using P = target::SchemaProblem;
  struct Case {
    P problem;
    std::string text;
  };
  // Each problem gives its kind, an object, a column and the engine's own message, the later ones
  // left out where they do not apply. The object's meaning follows the kind: a database file for
  // kReadOnly, a generator for kNoGenerator, a table for the others. The second case shows that an
  // engine message is added on a line of its own.
  const Case cases[] = {
      {{P::Kind::kReadOnly, "/dados/TORVALE.FDB"},
       "O banco de dados /dados/TORVALE.FDB está em modo somente leitura: a importação não pode gravar nele. "
       "Coloque-o em modo de leitura e gravação (gfix -mode read_write) antes de importar."},
      {{P::Kind::kReadOnly, "T.FDB", "", "attempted update on read-only database"},
       "O banco de dados T.FDB está em modo somente leitura: a importação não pode gravar nele. Coloque-o em modo de "
       "leitura e gravação (gfix -mode read_write) antes de importar.\nattempted update on read-only database"},
      {{P::Kind::kNoTable, "GRUPO"}, "O banco de dados não tem a tabela GRUPO, que a importação preenche."},
      {{P::Kind::kNoColumn, "GRUPO", "NOME"},
       "A tabela GRUPO do banco de dados não tem a coluna NOME, que a importação grava."},
      {{P::Kind::kComputedWritten, "GRUPO", "NOME"},
       "A coluna GRUPO.NOME é calculada (COMPUTED BY) e o banco de dados não aceita gravá-la, mas a importação grava "
       "essa coluna: todas as linhas seriam recusadas."},
      {{P::Kind::kNotNullSentNull, "GRUPO", "OBS"},
       "A coluna GRUPO.OBS não aceita valor nulo, mas a importação nunca a preenche (ela grava a coluna sempre vazia, "
       "de forma explícita): todas as linhas seriam recusadas com \"GRUPO.OBS is a required field\". Permita nulos "
       "nessa coluna antes de importar; um valor padrão (DEFAULT) ou um gatilho não bastam."},
      {{P::Kind::kNotNullUnfilled, "GRUPO", "LOJA"},
       "A coluna GRUPO.LOJA não aceita valor nulo e não tem valor padrão, mas a importação não grava essa coluna: "
       "todas as linhas seriam recusadas e a importação a deixaria vazia. Dê a ela um valor padrão (DEFAULT) ou "
       "permita nulos antes de importar."},
      {{P::Kind::kNoGenerator, "GEN_GRUPO"},
       "O banco de dados não tem o gerador GEN_GRUPO, que a importação acerta ao final."},
  };
  // A mismatch does not stop the loop, so one run shows each sentence that differs.
  for (const Case& c : cases) EXPECT_EQ(SchemaProblemText(c.problem), c.text);
}

TEST(SchemaWordsTest, MissingPrivilegesAreListedWithWhyAndTheGrantThatGivesThem) {
  using M = target::MissingPrivilege;
  // The user, the role, then one entry for each missing privilege: why it is needed, the
  // privilege, the object and the GRANT that gives it. The four entries have four different needs,
  // because the need decides the words in parentheses: kReplaced adds none, the others explain why
  // a table or generator is touched at all.
  const target::PrivilegesMissing found{
      "CAIXA",
      "VENDAS",
      {{M::Need::kReplaced, "DELETE", "PRODUTOS", "GRANT DELETE ON PRODUTOS TO CAIXA;"},
       {M::Need::kCounted, "SELECT", "VENDAS", "GRANT SELECT ON VENDAS TO CAIXA;"},
       {M::Need::kCleared, "UPDATE", "SECAO", "GRANT UPDATE ON SECAO TO CAIXA;"},
       {M::Need::kGenerator, "ALTER", "GEN_PRODUTOS", "GRANT ALTER ANY SEQUENCE TO CAIXA;"}}};
  // The whole text is compared, so the entries must keep their given order. The last one must say
  // "no gerador" where the others say "na tabela", and its GRANT names no object, since ALTER ANY
  // SEQUENCE covers them all.
  EXPECT_EQ(PrivilegesRefusal(found),
            "O usuário CAIXA (com o papel VENDAS) não tem todas as permissões de que a importação precisa neste banco "
            "de dados:\n- DELETE na tabela PRODUTOS: GRANT DELETE ON PRODUTOS TO CAIXA;\n- SELECT na tabela VENDAS "
            "(que se refere às tabelas substituídas; a importação conta essas referências): GRANT SELECT ON VENDAS TO "
            "CAIXA;\n- UPDATE na tabela SECAO (o esvaziamento limpa antes as colunas que se referem a outra linha): "
            "GRANT UPDATE ON SECAO TO CAIXA;\n- ALTER no gerador GEN_PRODUTOS (SET GENERATOR, ao final): GRANT ALTER "
            "ANY SEQUENCE TO CAIXA;\nPeça ao administrador do banco que conceda essas permissões (os comandos GRANT "
            "acima, como SYSDBA ou dono do banco), ou importe com um usuário que as tenha. Sem elas a importação "
            "apagaria as tabelas e falharia no meio.");
  // Firebird reports NONE as the current role when a connection has none. That and an empty role
  // must both drop the "(com o papel ...)" part, or the operator would be told of a role that does
  // not exist.
  for (const char* no_role : {"NONE", ""}) {
    const target::PrivilegesMissing plain{"CAIXA", no_role, found.missing};
    // Only the opening is compared, as the rest does not depend on the role.
    EXPECT_EQ(PrivilegesRefusal(plain).rfind("O usuário CAIXA não tem todas as permissões", 0), 0u) << no_role;
  }
}

TEST(SchemaWordsTest, EachReferenceFromAnotherTableSaysWhatEmptyingWouldDoToItsRows) {
  struct Case {
    target::ReferenceFromOutside found;
    std::string line;
  };
  // Each finding holds the constraint, the referring table, its columns, the table referred to and
  // the delete rule, then the number of referring rows. The rule picks the sentence: CASCADE
  // deletes rows, SET NULL and SET DEFAULT change columns, RESTRICT and NO ACTION block the
  // emptying. The counts and column lists also exercise agreement in Portuguese: "1 linha ...
  // impede" against "5 linhas ... impedem", "a coluna SECAO" against "as colunas CLIENTE, LOJA".
  const Case cases[] = {
      {{{"FK_V", "VENDAS", {"PRODUTO"}, "PRODUTOS", "CASCADE"}, 3},
       "\n- A tabela VENDAS se refere a PRODUTOS (restrição FK_V, ON DELETE CASCADE): esvaziar PRODUTOS apagaria "
       "também 3 linhas de VENDAS."},
      {{{"FK_N", "NOTAS", {"CLIENTE", "LOJA"}, "CLIENTES", "SET NULL"}, 1},
       "\n- A tabela NOTAS se refere a CLIENTES (restrição FK_N, ON DELETE SET NULL): esvaziar CLIENTES deixaria sem "
       "valor (SET NULL) as colunas CLIENTE, LOJA em 1 linha de NOTAS."},
      {{{"FK_D", "NOTAS", {"SECAO"}, "SECAO", "SET DEFAULT"}, 2},
       "\n- A tabela NOTAS se refere a SECAO (restrição FK_D, ON DELETE SET DEFAULT): esvaziar SECAO trocaria pelo "
       "valor padrão (SET DEFAULT) a coluna SECAO em 2 linhas de NOTAS."},
      {{{"FK_R", "ITENS", {"GRUPO"}, "GRUPO", "RESTRICT"}, 1},
       "\n- A tabela ITENS se refere a GRUPO (restrição FK_R, ON DELETE RESTRICT): 1 linha de ITENS impede que GRUPO "
       "seja esvaziada."},
      {{{"FK_A", "ITENS", {"GRUPO"}, "GRUPO", "NO ACTION"}, 5},
       "\n- A tabela ITENS se refere a GRUPO (restrição FK_A, ON DELETE NO ACTION): 5 linhas de ITENS impedem que "
       "GRUPO seja esvaziada."},
  };
  std::vector<target::ReferenceFromOutside> all;
  for (const Case& c : cases) all.push_back(c.found);
  // All the findings go into a single refusal, so the operator sees every reference at once and
  // not one per attempt.
  const std::string text = ReferencesFromOtherTablesRefusal(all);
  std::string lines;
  // Each expected line begins with its own line break, so plain concatenation gives the list
  // between the heading and the closing advice.
  for (const Case& c : cases) lines += c.line;
  EXPECT_EQ(text, "A importação substitui as linhas de tabelas a que outras tabelas da loja se referem:" + lines +
                      "\nA importação não mexe nessas tabelas. Faça uma cópia (gbak) do banco e resolva essas "
                      "referências antes de importar (por exemplo, exporte e apague essas linhas, ou peça ao "
                      "fornecedor do sistema da loja).");
}

TEST(SchemaWordsTest, ATriggerActingOutsideIsOneLineWithWhatItsSourceAndItsRoutinesSay) {
  struct Case {
    target::OutsideWriter writer;
    std::string line;
  };
  // A writer is a trigger, its table, what its own source does and the routines it calls. The
  // three flags stand for an autonomous transaction, a statement run on an external database and a
  // source not kept in the database. For a routine, the leading flag chooses between "pelo
  // procedimento" (true) and "pela função" (false). T_P does nothing outside by itself, so its
  // line starts directly with the routines; T_Q does, so its own act comes first and a semicolon
  // parts it from the procedure's.
  const Case cases[] = {
      {{"T_FILA", "PRODUTOS", {true, false, false}, {}}, "T_FILA (PRODUTOS): IN AUTONOMOUS TRANSACTION"},
      {{"T_X", "CLIENTES", {true, true, true}, {}},
       "T_X (CLIENTES): IN AUTONOMOUS TRANSACTION, EXECUTE STATEMENT ... ON EXTERNAL, código-fonte não guardado no "
       "banco: não dá para saber o que faz"},
      {{"T_P", "SECAO", {}, {{true, "P_FILA", {true, false, false}}, {false, "PK.F_LOG", {false, true, false}}}},
       "T_P (SECAO): pelo procedimento P_FILA: IN AUTONOMOUS TRANSACTION; pela função PK.F_LOG: EXECUTE STATEMENT ... "
       "ON EXTERNAL"},
      {{"T_Q", "SECAO", {false, true, false}, {{true, "P_FILA", {true, false, false}}}},
       "T_Q (SECAO): EXECUTE STATEMENT ... ON EXTERNAL; pelo procedimento P_FILA: IN AUTONOMOUS TRANSACTION"},
  };
  for (const Case& c : cases) EXPECT_EQ(OutsideWriterLine(c.writer), c.line);
  // A trigger that only advances a generator has its own kind of line, which names the generator
  // in place of the acts.
  EXPECT_EQ(GeneratorAdvancedLine({"T_LOG", "CLIENTES", "GEN_LOG"}), "T_LOG (CLIENTES): gerador GEN_LOG");
}

TEST(SchemaWordsTest, TheNoticeOfTriggersActingOutsideSaysWhatStaysInEachMode) {
  // The two lists are separate: triggers that write outside the transaction, and triggers that
  // advance a generator. Each gets its own paragraph in the notice.
  const target::OutsideTriggers found{{{"T_FILA", "PRODUTOS", {true, false, false}, {}}},
                                      {{"T_LOG", "CLIENTES", "GEN_LOG"}}};
  // With true the notice speaks of a run with a rehearsal on the server, where the triggers'
  // writes stay behind from the rehearsal too.
  EXPECT_EQ(OutsideTriggersNotice(found, true),
            "Gatilhos (triggers) que gravam fora da transação da importação: o que gravam não é desfeito, nem o que "
            "gravarem no ensaio no servidor (aceito nas configurações):\n- T_FILA (PRODUTOS): IN AUTONOMOUS "
            "TRANSACTION\nGatilhos (triggers) que avançam geradores: um gerador não volta atrás quando a transação é "
            "desfeita (também no ensaio no servidor); os cinco geradores da importação são acertados ao final, outros "
            "podem ficar com saltos:\n- T_LOG (CLIENTES): gerador GEN_LOG");
  // With false it speaks of the all-or-nothing import. The empty second list must leave out the
  // whole paragraph on generators, heading included.
  EXPECT_EQ(OutsideTriggersNotice({found.writers, {}}, false),
            "Gatilhos (triggers) que gravam fora da transação da importação: o que gravam não é desfeito, nem se a "
            "importação tudo ou nada for desfeita:\n- T_FILA (PRODUTOS): IN AUTONOMOUS TRANSACTION");
  // Nothing found gives an empty text, not a heading without lines.
  EXPECT_EQ(OutsideTriggersNotice({}, true), "");
  // The refusal lists the writers as the notice does but goes on differently; it is compared only
  // up to where its advice on the rehearsal begins.
  EXPECT_EQ(OutsideWritersRefusal(found.writers)
                .rfind("Gatilhos (triggers) das tabelas que a importação substitui gravam fora da transação da "
                       "importação:\n- T_FILA (PRODUTOS): IN AUTONOMOUS TRANSACTION\nO ensaio no servidor",
                       0),
            0u);
}

}  // namespace
}  // namespace sorvan
