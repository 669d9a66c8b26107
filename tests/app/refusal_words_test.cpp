// The operator's sentences for the target layer's findings that travel as
// failures: each finding, as the target reads it, against the exact
// sentence the operator is shown.
#include "app/refusal_words.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvan {
namespace {

using target::RowRefusal;
using Kind = RowRefusal::Kind;

// Fills in what the row refusals share and leaves the other fields at their defaults for the
// caller to set. The line break inside server_text matters: the wording must fold it into the
// sentence, and a text of one line would not show whether it does.
RowRefusal Refusal(Kind kind) {
  RowRefusal r;
  r.kind = kind;
  r.table = "PRODUTOS";
  r.server_text = "refused\nby the server";
  return r;
}

// A refusal by a constraint of PRODUTOS, quoting `value`.
RowRefusal Keyed(Kind kind, const std::string& constraint, const std::string& value = "") {
  RowRefusal r = Refusal(kind);
  r.constraint = constraint;
  r.of_table = "PRODUTOS";
  r.value = value;
  return r;
}

// Each refusal is worded and compared whole, so a change to a word, a quote or a space in the
// sentences must be made here too.
TEST(RefusalWordsTest, EachRowRefusalIsOneSentenceWithTheServersTextOnOneLine) {
  struct Case {
    const char* name;
    RowRefusal refusal;
    std::string sentence;  // between "O servidor recusou a linha de PRODUTOS: " and the server's text
  };
  // The key ends in an escape character, byte 0x1b, which the sentence must show as the four
  // visible characters \x1B, with the hexadecimal digits in capitals. The quotes and parentheses
  // around the key are part of the value and pass through as they are.
  const RowRefusal repeated = Keyed(Kind::kRepeatedKey, "PK_PRODUTOS", "(\"CODIGO\" = '7\x1b')");
  // With no value the sentence stops after the table's name: the closing words "já existe na
  // tabela" go away together with the key they speak of.
  const RowRefusal repeated_unquoted = Keyed(Kind::kRepeatedKey, "PK_PRODUTOS");
  const RowRefusal missing = Keyed(Kind::kMissingReference, "FK_SECAO", "(\"SECAO\" = 4)");
  const RowRefusal check = Keyed(Kind::kCheck, "CK_PRECO");
  // The column arrives already qualified and quoted, so the sentence takes it as it is and puts no
  // table in front. null_value picks the wording: while it is true the sentence says NULL and the
  // text in value is not shown.
  RowRefusal null = Refusal(Kind::kColumnRefused);
  null.column = "\"PRODUTOS\".\"NOME\"";
  null.value = "*** null ***";
  null.null_value = true;
  RowRefusal value = null;
  value.value = "-1";
  value.null_value = false;
  RowRefusal unheld = Refusal(Kind::kTextUnheld);
  // Each entry is a column without its table, the text, and the column's character set. The
  // sentence qualifies the column, so NOME becomes PRODUTOS.NOME, joins the two findings with a
  // semicolon and gives the reason once, after the last. With no entries a general sentence is
  // used.
  unheld.texts = {{"NOME", "MAÇÃ", "ASCII"}, {"OBS", "ação", "DOS850"}};
  RowRefusal trigger = Refusal(Kind::kTriggerException);
  trigger.exception = "E_LOJA";
  trigger.message = "a loja não aceita";
  RowRefusal trigger_silent = trigger;
  trigger_silent.message.clear();
  RowRefusal privilege = Refusal(Kind::kNoPrivilege);
  privilege.privilege = "INSERT";
  privilege.object_kind = "TABLE";
  privilege.object = "PRODUTOS";
  const Case cases[] = {
      {"repeated key", repeated,
       "valor repetido na chave PK_PRODUTOS de PRODUTOS: (\"CODIGO\" = '7\\x1B') já existe na tabela"},
      {"repeated key, value not quoted", repeated_unquoted, "valor repetido na chave PK_PRODUTOS de PRODUTOS"},
      {"missing reference", missing,
       "a chave estrangeira FK_SECAO de PRODUTOS não encontra a linha a que se refere ((\"SECAO\" = 4))"},
      {"check", check, "a restrição CHECK CK_PRECO de PRODUTOS recusou os valores da linha"},
      {"null refused", null, "a coluna \"PRODUTOS\".\"NOME\" não aceita valor vazio (NULL)"},
      {"value refused", value, "a coluna \"PRODUTOS\".\"NOME\" não aceita o valor -1"},
      {"text no column holds, columns not found", Refusal(Kind::kTextUnheld),
       "um texto tem caracteres que o conjunto de caracteres de uma coluna de PRODUTOS (ou de um gatilho) não "
       "representa"},
      {"text no column holds, columns found", unheld,
       "a coluna PRODUTOS.NOME (conjunto de caracteres ASCII) não guarda o texto 'MAÇÃ'; a coluna PRODUTOS.OBS "
       "(conjunto de caracteres DOS850) não guarda o texto 'ação': ele tem caracteres que esse conjunto de "
       "caracteres não representa"},
      {"text too long", Refusal(Kind::kTextTooLong), "um texto é maior do que a coluna de PRODUTOS aceita"},
      {"number too big", Refusal(Kind::kNumberTooBig), "um número não cabe na coluna de PRODUTOS (estouro numérico)"},
      {"trigger's exception", trigger,
       "um gatilho (trigger) de PRODUTOS recusou a linha: a loja não aceita (exceção E_LOJA)"},
      {"trigger's exception without a message", trigger_silent,
       "um gatilho (trigger) de PRODUTOS recusou a linha (exceção E_LOJA)"},
      {"lock conflict", Refusal(Kind::kLockConflict),
       "outro programa está alterando PRODUTOS e ainda não confirmou (conflito de bloqueio)"},
      {"no privilege", privilege, "o usuário não tem permissão de INSERT em TABLE PRODUTOS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The opening and the server's text are the same for these cases, so they are put around the
    // sentence here. The line break of server_text is expected as " / ", which keeps the whole on
    // one line.
    EXPECT_EQ(target::Worded(c.refusal),
              "O servidor recusou a linha de PRODUTOS: " + c.sentence + " (servidor: refused / by the server)");
  }
  // This kind gets neither the opening nor the folding: the server's text comes back with its line
  // break intact.
  EXPECT_EQ(target::Worded(Refusal(Kind::kUnexplained)), "refused\nby the server") << "the server's text alone";
}

TEST(RefusalWordsTest, EachPurgeRefusalIsOneSentenceThenTheServersText) {
  using P = target::PurgeRefusal;
  struct Case {
    const char* name;
    P refusal;
    std::string text;
  };
  // The refusals are filled by position: kind, table being emptied, table that refers to it,
  // constraint, server's text. Unlike in a row refusal, the server's text follows on a line of its
  // own, and when it is empty, as in the first case, no line break is left behind. An empty
  // referring table is worded "outra tabela".
  const Case cases[] = {
      {"keys leave no order",
       {P::Kind::kKeysLeaveNoOrder, {}, {}, "FK_PAI", {}},
       "As chaves estrangeiras entre as tabelas substituídas impedem esvaziá-las (restrição FK_PAI)."},
      {"lock conflict",
       {P::Kind::kLockConflict, "CLIENTES", {}, {}, "lock conflict on no wait transaction"},
       "A tabela CLIENTES está em uso por outro programa, que alterou linhas dela e ainda não confirmou. Feche os "
       "programas que usam o banco de dados (o sistema da loja, por exemplo) e tente de novo.\nlock conflict on no "
       "wait transaction"},
      {"still referenced, by a table found",
       {P::Kind::kStillReferenced, "SECAO", "VENDAS", "FK_VENDA_SECAO", "fk"},
       "Não é possível apagar as linhas de SECAO: a tabela VENDAS (restrição FK_VENDA_SECAO) ainda se refere a elas. "
       "Essas referências precisam ser removidas antes da importação.\nfk"},
      {"still referenced, the table not found",
       {P::Kind::kStillReferenced, "SECAO", "", "FK_X", "fk"},
       "Não é possível apagar as linhas de SECAO: outra tabela (restrição FK_X) ainda se refere a elas. Essas "
       "referências precisam ser removidas antes da importação.\nfk"},
      {"other", {P::Kind::kOther, "GRUPO", {}, {}, "I/O error"}, "Falha ao apagar as linhas de GRUPO.\nI/O error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(target::Worded(c.refusal), c.text);
  }
}

TEST(RefusalWordsTest, ValuesAndNamesAreToldWithTheirColumnAndShownWithoutControlCharacters) {
  // The width told, 7, is the length of the cut code: five digits, the tab and the 3. The tab
  // counts as one character there though it is shown as two, a backslash and a t; a count over the
  // escaped text would give 8.
  EXPECT_EQ(target::Worded(target::CodeTooLong{"PRODUTOS.CODIGO", "78912\t34", "78912\t3"}),
            "O código '78912\\t34' não cabe na coluna PRODUTOS.CODIGO (7 caracteres) e seria cortado para "
            "'78912\\t3': códigos cortados se confundem, e os registros repetidos se perderiam. Aumente a coluna "
            "PRODUTOS.CODIGO no banco de dados antes de importar");
  EXPECT_EQ(target::Worded(target::NotANumber{"12,5x"}), "'12,5x' não é um número válido");
  using N = target::NameOutsideCharSet;
  EXPECT_EQ(target::Worded(N{N::Kind::kTableName, "TABELA_Ω", "Ω"}),
            "O nome da tabela TABELA_Ω tem um caractere (Ω) que o conjunto de caracteres da conexão com o banco de "
            "dados (ISO8859_1) não representa; a importação não pode se referir a ele sem mudar o nome.");
  // rfind with position 0 can match at the start alone, so 0 means the message begins with these
  // words. What follows them is left unchecked here.
  EXPECT_EQ(
      target::Worded(N{N::Kind::kStatement, "SELECT Ω", "Ω"}).rfind("O comando SQL SELECT Ω tem um caractere (Ω)", 0),
      0u);
}

TEST(RefusalWordsTest, ARepeatedValueIsACodeOrAValueDroppedWithItsRecordOrRefusedWithBothRecords) {
  struct Case {
    const char* name;
    target::RepeatedValue repeat;
    std::string text;
  };
  // Two things choose the wording. A legacy field name, second in the list, makes it "código", and
  // an empty one "valor". The flag at the end makes it a dropped record, told in one line with the
  // first record alone, or a refusal, told with the file and both records.
  const Case cases[] = {
      {"code, dropped",
       {"PRODUTOS.CODIGO", "CODIGO", "789", "PRODUTOS.DBF", 3, 9, true},
       "código '789' repetido (PRODUTOS.CODIGO); já importado do registro 3"},
      {"value, dropped",
       {"CLIENTES.CIC", "", "1", "CLIENTES.DBF", 3, 9, true},
       "valor '1' repetido (CLIENTES.CIC); já importado do registro 3"},
      {"code, refused",
       {"FORNECEDORES.CODIGO", "CODFOR", "10", "FORNEC.DBF", 2, 5, false},
       "O código '10' se repete na coluna FORNECEDORES.CODIGO, que não aceita códigos repetidos.\nArquivo "
       "FORNEC.DBF, campo CODFOR, registros 2 e 5."},
      {"value, refused",
       {"CLIENTES.CIC", "", "123.456.789-01", "CLIENTES.DBF", 1, 4, false},
       "O valor '123.456.789-01' se repete na coluna CLIENTES.CIC, que não aceita valores repetidos.\nArquivo "
       "CLIENTES.DBF, registros 1 e 4."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(target::Worded(c.repeat), c.text);
  }
}

TEST(RefusalWordsTest, TheProgramsOwnFaultsAreToldAsTheyAre) {
  using F = target::ProgramFault;
  struct Case {
    F fault;
    std::string text;
  };
  // A fault is filled by position: kind, name, second name, type number. Members left out keep
  // their defaults, so a fault about a type must pass an empty second name to reach the number, as
  // FOTO does with 520.
  const Case cases[] = {
      {{F::Kind::kNotConnected}, "Sem conexão com o banco de dados"},
      {{F::Kind::kSettingsWhileConnected}, "As configurações da conexão não podem mudar com o banco conectado"},
      {{F::Kind::kNoCurrentRow}, "A consulta não está aberta ou não tem linha atual"},
      {{F::Kind::kWrongParameterCount, "SELECT 1"}, "Número errado de parâmetros para SELECT 1"},
      {{F::Kind::kInvalidSqlName, "A B"}, "Nome SQL inválido: A B"},
      {{F::Kind::kParameterTypeMismatch, "NOME", "CLIENTES"},
       "O parâmetro NOME do INSERT em CLIENTES não tem o tipo da sua coluna"},
      {{F::Kind::kValueNeverSent, "CLIENTES.OBS"},
       "A coluna CLIENTES.OBS recebeu um valor, mas o INSERT a grava sempre como NULL"},
      {{F::Kind::kColumnTypeUnfilled, "FOTO", "", 520},
       "A coluna FOTO é de um tipo que a importação não preenche (tipo 520)"},
      {{F::Kind::kColumnNotInteger, "NOME"}, "A coluna NOME não é inteira"},
      {{F::Kind::kColumnNotText, "CODIGO"}, "A coluna CODIGO não é de texto"},
  };
  for (const Case& c : cases) EXPECT_EQ(target::Worded(c.fault), c.text);
}

// A finding thrown keeps its kind of failure (the record guards tell a code
// too long from a text that is no number, a repeat refused from one
// dropped) and is worded when thrown.
TEST(RefusalWordsTest, AFindingThrownIsItsKindOfFailureWithItsWords) {
  const target::CodeTooLong cut{"PRODUTOS.CODIGO", "123456789", "12345678"};
  // The handlers name the general kinds of failure and not the thrown classes, so the test holds
  // the inheritance in place. An exception of another kind would pass its handler and fail the
  // test.
  try {
    throw target::CodeCut(cut);
  } catch (const UnsettledValue& e) {
    EXPECT_EQ(std::string(e.what()), target::Worded(cut));
  }
  try {
    throw target::NumberRefused({"x"});
  } catch (const ValueFailure& e) {
    EXPECT_EQ(std::string(e.what()), "'x' não é um número válido");
  }
  const target::RepeatedValue repeat{"CLIENTES.CIC", "", "1", "CLIENTES.DBF", 1, 2, false};
  try {
    throw target::RepeatRefused(repeat);
  } catch (const LocatedFailure& e) {
    EXPECT_EQ(std::string(e.what()), target::Worded(repeat));
  }
  try {
    throw target::ClientLibraryMissing({"fbclient.dll", {}});
  } catch (const ConnectFailure& e) {
    // Just the library's name and the words after it are looked for; the rest of the sentence is
    // free to change, and the failure output prints it.
    EXPECT_NE(std::string(e.what()).find("(fbclient.dll) não foi encontrada"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace sorvan
