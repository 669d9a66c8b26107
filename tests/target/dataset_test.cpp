/*
 * Writes rows through a Dataset and reads them back through the test database to see what the
 * server stored. The Dataset sends its rows through a ServerWriter, which works on a Connection;
 * the fixture builds the three in that order and opens the dataset. A row runs from Append or
 * Insert through the setters of its fields to Post, and after a refusal it stays pending until
 * Cancel. The last tests leave the fixture: one compares generated SQL text, the other runs the
 * discount statement straight on a writer.
 */
#include "target/dataset.h"

#include <gtest/gtest.h>

#include "support/test_database.h"
#include "target/discount_statement.h"
#include "target/server_writer.h"

namespace sorvan::target {
namespace {

using sorvan::testing::Row;
using sorvan::testing::TestDatabase;

// A table with every column type the setters tell apart.
constexpr std::string_view kTiposColumns[] = {"CODIGO", "C",   "V",   "S", "I",   "B",
                                              "N16",    "N32", "N64", "D", "REQ", "V_NULL"};
// V has the same type as V_NULL but is not listed, so the two columns show blank text with and
// without this rule.
constexpr std::string_view kTiposBlankIsNull[] = {"V_NULL"};
// The last list names the columns that are set. Here it is the full list, so a test can give a
// value to whichever column it needs.
const DatasetDefinition kTipos{"TIPOS", kTiposColumns, kTiposBlankIsNull, kTiposColumns};

// Firebird keeps NUMERIC(4,2), NUMERIC(9,2) and NUMERIC(15,2) as integers of 16, 32 and 64 bits.
// N16, N32 and N64 thus meet different limits, on which the overflow cases in SetterRefusals
// depend.
std::vector<std::string> TiposSchema() {
  return {
      "CREATE TABLE TIPOS (CODIGO INTEGER NOT NULL PRIMARY KEY, C CHAR(5), V VARCHAR(10), S SMALLINT, "
      "I INTEGER, B BIGINT, N16 NUMERIC(4,2), N32 NUMERIC(9,2), N64 NUMERIC(15,2), D DOUBLE PRECISION, "
      "REQ VARCHAR(5) NOT NULL, V_NULL VARCHAR(10))",
  };
}

// Gives each test its own database, named after the test, with an open dataset on an empty TIPOS
// table. The connection has to be attached before the dataset opens, since the dataset reaches the
// server through it.
class DatasetTest : public ::testing::Test {
 protected:
  DatasetTest()
      : db_("dataset_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()), TiposSchema()) {
    sorvan::testing::ConnectTo(connection_, db_);
    dataset_.Open();
  }

  // Begins a row with CODIGO and the required column set.
  void Begin(int codigo) {
    // Append is refused while another row is pending, so a test must Post or Cancel before it
    // calls Begin again.
    dataset_.Append();
    dataset_.FieldByName("CODIGO").AsInteger(codigo);
    dataset_.FieldByName("REQ").AsString("x");
  }

  // CODIGO is the primary key, so one row should match. Its values come in the order in which the
  // columns are named, and callers index the row by that order.
  Row Stored(int codigo, const std::string& columns) {
    auto rows = db_.Rows("SELECT " + columns + " FROM TIPOS WHERE CODIGO = " + std::to_string(codigo));
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? Row{} : rows[0];
  }

  // The order of these members matters: the writer is built on the connection and the dataset on
  // the writer. They are destroyed in reverse, so each outlives what was built on it and the
  // database goes last.
  TestDatabase db_;
  Connection connection_;
  ServerWriter writer_{connection_};
  Dataset dataset_{writer_, kTipos};
};

TEST_F(DatasetTest, UnsetColumnsAreStoredNull) {
  Begin(1);
  dataset_.Post();
  EXPECT_EQ(dataset_.State(), dssBrowse);
  const Row row = Stored(1, "C, V, S, I, B, N16, N32, N64, D, V_NULL");
  for (const auto& value : row) EXPECT_FALSE(value.has_value());
}

TEST_F(DatasetTest, TextRules) {
  struct Case {
    const char* column;
    const char* value;
    std::optional<std::string> stored;
  };
  // Replacement comes before the cut to ten characters. In the case with the euro sign, that sign
  // becomes EUR and the curly quotes become plain ones; 10EUR, a blank and the quoted ok then fill
  // ten characters, and the dash falls away.
  const Case cases[] = {
      {"V", "  ab  \t", "  ab"},             // trailing blanks and controls go, leading stay
      {"V", "0123456789ABC", "0123456789"},  // cut to the declared length, no error
      {"V", "", ""},                         // empty text is not NULL
      {"V_NULL", "   ", std::nullopt},       // BLANKISNULL
      {"C", "ab", "ab   "},                  // CHAR padded
      {"V", "AÇÚCAR ção", "AÇÚCAR ção"},     // Latin-1 round trip
      {"V", "10€ “ok”—", "10EUR \"ok\""},    // transliterated, then cut
      {"V", "Čeština", "Cestina"},
  };
  int codigo = 0;
  for (const auto& c : cases) {
    Begin(++codigo);
    dataset_.FieldByName(c.column).AsString(c.value);
    dataset_.Post();
    EXPECT_EQ(Stored(codigo, c.column)[0], c.stored) << c.column << " <- \"" << c.value << '"';
  }
}

TEST_F(DatasetTest, IntegerAndCurrencyIntoTextAndNumbers) {
  Begin(1);
  dataset_.FieldByName("V").AsInteger(7);
  // A Currency counts ten-thousandths, while these columns keep two decimals. Both ties land on
  // the even digit: 12.345 gives 12.34 and 12.355 gives 12.36, and the sign makes no difference.
  dataset_.FieldByName("N32").AsCurrency(Currency::FromScaled(123450));   // 12.345
  dataset_.FieldByName("N64").AsCurrency(Currency::FromScaled(-123450));  // -12.345
  dataset_.FieldByName("N16").AsCurrency(Currency::FromScaled(123550));   // 12.355
  dataset_.FieldByName("D").AsCurrency(Currency::FromScaled(125000));
  dataset_.FieldByName("I").AsString("  42 ");
  // This value is beyond 32 bits, so the text has to be read as a 64-bit number.
  dataset_.FieldByName("B").AsString("9000000000");
  dataset_.FieldByName("S").AsString("-7");
  dataset_.Post();
  const Row row = Stored(1, "V, N32, N64, N16, D, I, B, S");
  EXPECT_EQ(row[0], "7");
  EXPECT_EQ(row[1], "12.34");
  EXPECT_EQ(row[2], "-12.34");
  EXPECT_EQ(row[3], "12.36");
  // Compared as a number, so the way the double is written out does not matter.
  EXPECT_EQ(std::stod(*row[4]), 12.5);
  EXPECT_EQ(row[5], "42");
  EXPECT_EQ(row[6], "9000000000");
  EXPECT_EQ(row[7], "-7");
}

TEST_F(DatasetTest, SetterRefusals) {
  struct Case {
    const char* column;
    std::function<void(Field&)> set;
    const char* message;
  };
  // The overflows come from the stored integer. 400 at two decimals is 40000, above the 32767 of
  // 16 bits, and 30000000 becomes 3000000000, above the 2147483647 of 32 bits.
  const Case cases[] = {
      {"I", [](Field& f) { f.AsString("12a"); }, "'12a' is not a valid integer value"},
      {"S", [](Field& f) { f.AsString("40000"); }, "Value out of range"},
      {"S", [](Field& f) { f.AsString("   "); }, "'' is not a valid integer value"},
      {"N16", [](Field& f) { f.AsCurrency(Currency::FromUnits(400)); }, "Smallint overflow"},
      {"N32", [](Field& f) { f.AsCurrency(Currency::FromUnits(30000000)); }, "Integer overflow"},
      {"I", [](Field& f) { f.AsCurrency(Currency::FromScaled(75000)); }, "'7.5' is not a valid integer value"},
  };
  // One pending row serves all the cases and is not posted, so the refusals come from the setters
  // and not from the server.
  Begin(1);
  for (const auto& c : cases) {
    try {
      c.set(dataset_.FieldByName(c.column));
      // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would end the test.
      ADD_FAILURE() << c.column << " accepted the value";
    } catch (const Failure& f) {
      EXPECT_STREQ(f.what(), c.message) << c.column;
    }
  }
  EXPECT_THROW(dataset_.FieldByName("NOPE"), Failure);
}

// The integer types differ here: blank text makes the INTEGER column NULL, while SetterRefusals
// expects the SMALLINT column to refuse it.
TEST_F(DatasetTest, EmptyTextIntoAnIntegerColumnIsNull) {
  Begin(1);
  dataset_.FieldByName("I").AsString("  ");
  dataset_.Post();
  EXPECT_FALSE(Stored(1, "I")[0].has_value());
}

TEST_F(DatasetTest, RequiredFieldIsCheckedBeforeAnythingIsSent) {
  dataset_.Append();
  dataset_.FieldByName("CODIGO").AsInteger(1);
  try {
    dataset_.Post();
    FAIL() << "posted without REQ";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "TIPOS.REQ is a required field");  // the table named too
  }
  // The refused Post leaves the row pending, so the caller still has to complete or cancel it.
  EXPECT_EQ(dataset_.State(), dssInsert);
  EXPECT_EQ(db_.Count("TIPOS"), 0);
}

TEST_F(DatasetTest, RefusedRowStaysPendingUntilCancelThenAFreshRowStartsNull) {
  Begin(1);
  dataset_.Post();
  Begin(1);  // duplicate key
  dataset_.FieldByName("V").AsString("second");
  try {
    dataset_.Post();
    FAIL() << "duplicate accepted";
  } catch (const Failure& f) {
    // This text is the server's, so only the part that names the violation is looked for.
    EXPECT_NE(std::string(f.what()).find("violation of PRIMARY or UNIQUE KEY constraint"), std::string::npos);
  }
  EXPECT_EQ(dataset_.State(), dssInsert);
  dataset_.Cancel();
  EXPECT_EQ(dataset_.State(), dssBrowse);
  dataset_.Insert();
  // The text set on the cancelled row must not carry over into the next one.
  EXPECT_TRUE(dataset_.FieldByName("V").IsNull());
  dataset_.FieldByName("CODIGO").AsInteger(2);
  dataset_.FieldByName("REQ").AsString("y");
  dataset_.Post();
  EXPECT_EQ(db_.Count("TIPOS"), 2);
  EXPECT_FALSE(Stored(2, "V")[0].has_value());
}

// Post and Cancel need a pending row, and Append needs that there is none.
TEST_F(DatasetTest, OwnRefusals) {
  EXPECT_THROW(dataset_.Post(), Failure);
  EXPECT_THROW(dataset_.Cancel(), Failure);
  dataset_.Append();
  EXPECT_THROW(dataset_.Append(), Failure);
}

// The columns no stage sets are named with NULL: stored NULL, no DEFAULT.
TEST(DatasetStatementsTest, SubSecaoStatementsAreGeneratedLineByLine) {
  const auto s = GenerateStatements(kDestSubSecao);
  const std::vector<std::string> select = {
      "SELECT CODIGO",         "     , NOME",     "     , SECAO",       "     , DESCONTOMAXIMO",
      "     , SENHALIBERACAO", "     , COMISSAO", "     , NAOATUALIZA", "     , ALTERAPRECOENTRADA",
      "FROM SUBSECAO"};
  // Names and values pair by position, so both lists must keep one order. The fifth and sixth
  // values are the NULLs of SENHALIBERACAO and COMISSAO, which therefore have no parameter to set.
  const std::vector<std::string> insert = {"INSERT INTO SUBSECAO(",
                                           "   CODIGO, /*PK*/",
                                           "   NOME,",
                                           "   SECAO,",
                                           "   DESCONTOMAXIMO,",
                                           "   SENHALIBERACAO,",
                                           "   COMISSAO,",
                                           "   NAOATUALIZA,",
                                           "   ALTERAPRECOENTRADA)",
                                           "VALUES (",
                                           "   :CODIGO,",
                                           "   :NOME,",
                                           "   :SECAO,",
                                           "   :DESCONTOMAXIMO,",
                                           "   NULL,",
                                           "   NULL,",
                                           "   :NAOATUALIZA,",
                                           "   :ALTERAPRECOENTRADA)"};
  EXPECT_EQ(s.select, select);
  EXPECT_EQ(s.insert, insert);
}

TEST(DiscountStatementTest, InsertsOneRowPerSubSectionAndNoneWithoutSubSections) {
  TestDatabase db("discount_statement");
  Connection c;
  sorvan::testing::ConnectTo(c, db);
  ServerWriter writer(c);
  DiscountStatement q(writer);
  EXPECT_FALSE(q.Prepared());
  // Prepares on the first run only; the second run sets new parameters on the same prepared
  // statement.
  auto run = [&](int convenio, Currency desconto) {
    if (!q.Prepared()) q.Prepare();
    q.ParamByName("CONVENIO").AsInteger(convenio);
    q.ParamByName("DESCONTO").AsCurrency(desconto);
    q.ExecSQL();
  };
  // The agreements exist before either run, while the sub-sections are still missing. The first
  // run thus finds nothing to insert and must pass without an error.
  db.Execute({"INSERT INTO CONVENIOS (CODIGO) VALUES (1)", "INSERT INTO CONVENIOS (CODIGO) VALUES (2)"});
  run(1, Currency::FromUnits(5));
  EXPECT_EQ(db.Count("DESCONTOCONVENIOSUBSECAO"), 0);
  db.Execute({"INSERT INTO SUBSECAO (CODIGO) VALUES (3)", "INSERT INTO SUBSECAO (CODIGO) VALUES (9)"});
  run(2, Currency::FromScaled(125));  // 0.0125 -> 0.01 at two decimals
  const auto rows = db.Rows(
      "SELECT CONVENIO, SUBSECAO, DESCONTOVISTA, DESCONTOPRAZO FROM DESCONTOCONVENIOSUBSECAO "
      "ORDER BY SUBSECAO");
  ASSERT_EQ(rows.size(), 2u);
  // The parameter lands in DESCONTOPRAZO, while DESCONTOVISTA is 0.00. Agreement 1 has no rows
  // even now, because it ran before the sub-sections were there.
  EXPECT_EQ(rows[0], (Row{"2", "3", "0.00", "0.01"}));
  EXPECT_EQ(rows[1], (Row{"2", "9", "0.00", "0.01"}));
  EXPECT_THROW(q.ParamByName("OUTRO"), Failure);
}

}  // namespace
}  // namespace sorvan::target
