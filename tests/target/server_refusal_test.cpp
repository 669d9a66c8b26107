// The server's refusals of a row reach the operator in Portuguese, naming the
// rule, the table, the column or constraint and the value, with the server's
// own text kept in parentheses. Each refusal is provoked for real.
#include "target/server_refusal.h"

#include <gtest/gtest.h>

#include "support/test_database.h"
#include "target/connection.h"
#include "target/dataset.h"
#include "target/server_writer.h"

namespace sorvan::target {
namespace {

using sorvan::testing::TestDatabase;

// OBRIG is left out on purpose of the test: the dataset never names it, so its DEFAULT 'x'
// satisfies NOT NULL unless a trigger empties it.
constexpr std::string_view kColumns[] = {"CODIGO", "V", "S", "REF"};
const DatasetDefinition kLoja{"LOJA", kColumns, {}, kColumns};

// The defaults describe a row the server accepts: a free CODIGO, a V that fits and a NULL REF. A
// case changes only what its own refusal needs, so no other rule can answer first.
struct Case {
  const char* name;
  std::vector<std::string> schema = {};  // beyond LOJA and its PRIMARY KEY
  int codigo = 2;                        // row 1 is there before
  const char* v = "ok";
  int ref = 0;           // 0: left NULL
  const char* sentence;  // the Portuguese words expected
  const char* server;    // words of the server's own text
};

// Each case gets its own database, posts one row through a Dataset and reads the text of the
// DatabaseError that Post throws. Both the Portuguese sentence and a piece of the server's own
// wording must be in it.
TEST(ServerRefusalTest, EachRefusalIsToldInPortugueseWithTheServersText) {
  // In the last four cases the row sent is good and a BEFORE INSERT trigger spoils it inside the
  // server. V becomes 'ok' plus 12 characters, 14 in a VARCHAR(10), and S becomes 100000, past the
  // 32767 a SMALLINT holds.
  const Case cases[] = {
      {.name = "chave_primaria",
       .codigo = 1,
       .sentence = "valor repetido na chave PK_LOJA de LOJA: (\"CODIGO\" = 1) já existe na tabela",
       .server = "violation of PRIMARY or UNIQUE KEY constraint \"PK_LOJA\""},
      {.name = "chave_estrangeira",
       .schema = {"CREATE TABLE OUTRA (ID INTEGER NOT NULL PRIMARY KEY)",
                  "ALTER TABLE LOJA ADD CONSTRAINT FK_LOJA_OUTRA FOREIGN KEY (REF) REFERENCES OUTRA (ID)"},
       .ref = 99,
       .sentence = "a chave estrangeira FK_LOJA_OUTRA de LOJA não encontra a linha a que se refere",
       .server = "violation of FOREIGN KEY constraint \"FK_LOJA_OUTRA\""},
      {.name = "check",
       .schema = {"ALTER TABLE LOJA ADD CONSTRAINT CK_LOJA_V CHECK (V <> 'proibido')"},
       .v = "proibido",
       .sentence = "a restrição CHECK CK_LOJA_V de LOJA recusou os valores da linha",
       .server = "CHECK constraint CK_LOJA_V"},
      {.name = "not_null",
       .schema = {"CREATE TRIGGER LOJA_BI FOR LOJA BEFORE INSERT AS BEGIN NEW.OBRIG = NULL; END"},
       .sentence = "a coluna \"LOJA\".\"OBRIG\" não aceita valor vazio (NULL)",
       .server = "validation error"},
      {.name = "texto_longo",
       .schema = {"CREATE TRIGGER LOJA_BI FOR LOJA BEFORE INSERT AS BEGIN NEW.V = NEW.V || 'mais que dez'; END"},
       .sentence = "um texto é maior do que a coluna de LOJA aceita",
       .server = "string right truncation"},
      {.name = "numero_grande",
       .schema = {"CREATE TRIGGER LOJA_BI FOR LOJA BEFORE INSERT AS BEGIN NEW.S = 100000; END"},
       .sentence = "um número não cabe na coluna de LOJA",
       .server = "numeric"},
      {.name = "excecao",
       .schema = {"CREATE EXCEPTION E_LOJA 'a loja não aceita esta linha'",
                  "CREATE TRIGGER LOJA_BI FOR LOJA BEFORE INSERT AS BEGIN EXCEPTION E_LOJA; END"},
       .sentence = "um gatilho (trigger) de LOJA recusou a linha: a loja não aceita esta linha (exceção E_LOJA)",
       .server = "a loja não aceita esta linha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> schema = {
        "CREATE TABLE LOJA (CODIGO INTEGER NOT NULL, V VARCHAR(10), S SMALLINT, REF INTEGER, "
        "OBRIG VARCHAR(5) DEFAULT 'x' NOT NULL, CONSTRAINT PK_LOJA PRIMARY KEY (CODIGO))",
        "INSERT INTO LOJA (CODIGO) VALUES (1)"};
    // The case's statements go last because they alter LOJA or hang a trigger on it. Row 1 is
    // therefore inserted before any trigger exists that would refuse it.
    schema.insert(schema.end(), c.schema.begin(), c.schema.end());
    TestDatabase db(std::string("recusa_") + c.name, schema);
    Connection connection;
    sorvan::testing::ConnectTo(connection, db);
    ServerWriter writer(connection);
    Dataset loja(writer, kLoja);
    loja.Open();
    loja.Append();
    loja.FieldByName("CODIGO").AsInteger(c.codigo);
    loja.FieldByName("V").AsString(c.v);
    // A NULL foreign key refers to nothing and is not checked, so leaving REF unset keeps the
    // constraint out of the other cases; 99 has no row in OUTRA.
    if (c.ref != 0) loja.FieldByName("REF").AsInteger(c.ref);
    try {
      loja.Post();
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "the server took the row";
    } catch (const DatabaseError& e) {
      const std::string text = e.what();
      // rfind from position 0 can only match at the very start, so this checks that the text
      // begins with the sentence naming the table.
      EXPECT_EQ(text.rfind("O servidor recusou a linha de LOJA: ", 0), 0u) << text;
      EXPECT_NE(text.find(c.sentence), std::string::npos) << text;
      EXPECT_NE(text.find("(servidor: "), std::string::npos) << text;
      EXPECT_NE(text.find(c.server), std::string::npos) << text;
      // The check covers the whole text, so line breaks within the server's part in parentheses
      // count too.
      EXPECT_EQ(text.find('\n'), std::string::npos) << "one line: " << text;
    }
  }
}

}  // namespace
}  // namespace sorvan::target
