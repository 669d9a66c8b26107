// A store copy put back into emptied tables on the test server: every kind
// of value comes back exactly as the copy holds it (read back from the
// server), blobs longer than a chunk included; a copy naming a table,
// column or generator the run may not touch is refused before anything is
// written; a row the server refuses names the copy's line, and the
// caller's rollback leaves the tables as they were.
#include "target/store_copy_restore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

#include "support/hand_copy.h"
#include "support/temp_dir.h"
#include "support/test_database.h"
#include "target/query.h"
#include "target/transaction_modes.h"

namespace sorvan::target {
namespace {

using namespace Firebird;
using sorvan::testing::HandCopy;
using sorvan::testing::TempDir;
using sorvan::testing::TestDatabase;

// The header holds 13 lines; the first statement is on line 14.
constexpr int64_t kFirstStatementLine = 14;

std::vector<std::string> StoreWithMoreColumns() {
  std::vector<std::string> ddl = sorvan::testing::SchemaStatements(sorvan::testing::SchemaFile());
  for (const char* column : {"X_NUMERIC NUMERIC(18,4)", "X_DOUBLE DOUBLE PRECISION", "X_FLOAT FLOAT", "X_BIG BIGINT",
                             "X_DATE DATE", "X_TIME TIME", "X_TS TIMESTAMP", "X_BOOL BOOLEAN",
                             "X_WIN VARCHAR(40) CHARACTER SET WIN1252", "X_UTF VARCHAR(40) CHARACTER SET UTF8",
                             "X_CHAR CHAR(6) CHARACTER SET UTF8", "X_NONE VARCHAR(10) CHARACTER SET NONE",
                             "X_OCTETS CHAR(4) CHARACTER SET OCTETS", "X_TEXT BLOB SUB_TYPE TEXT CHARACTER SET UTF8",
                             "X_WINTEXT BLOB SUB_TYPE TEXT CHARACTER SET WIN1252", "X_CALC COMPUTED BY (CODIGO * 2)"}) {
    ddl.push_back(std::string("ALTER TABLE CLIENTES ADD ") + column);
  }
  ddl.push_back("ALTER TABLE PRODUTOS ADD FOTO BLOB SUB_TYPE BINARY");
  ddl.push_back("ALTER TABLE DESCONTOCONVENIOSUBSECAO ADD NOTA BLOB SUB_TYPE TEXT");
  ddl.push_back("CREATE EXCEPTION SECAO_PROIBIDA 'seção proibida'");
  ddl.push_back(
      "CREATE TRIGGER T_SECAO FOR SECAO BEFORE INSERT AS BEGIN "
      "IF (NEW.SECAO = 'PROIBIDA') THEN EXCEPTION SECAO_PROIBIDA; END");
  // What the store held before the copy goes back.
  for (const char* row :
       {"INSERT INTO CLIENTES (CODIGO, NOME) VALUES (900, 'ANTIGO')",
        "INSERT INTO PRODUTOS (CODIGO, PRODUTO) VALUES ('P900', 'ANTIGO')",
        "INSERT INTO SECAO (CODIGO, SECAO) VALUES (900, 'ANTIGA')", "SET GENERATOR GEN_CLIENTES_ID TO 500"}) {
    ddl.push_back(row);
  }
  return ddl;
}

const std::string_view kTables[] = {"CLIENTES",  "PRODUTOS", "SECAO",
                                    "CONVENIOS", "SUBSECAO", "DESCONTOCONVENIOSUBSECAO"};
const GeneratorLink kGenerators[] = {{"CLIENTES", "GEN_CLIENTES_ID", "CODIGO"}, {"SECAO", "GEN_SECAO_ID", "CODIGO"}};

std::string Literal(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

std::string HexLiteral(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex = "x'";
  for (unsigned char c : bytes) {
    hex += kHex[c / 16];
    hex += kHex[c % 16];
  }
  return hex + "'";
}

// `statements` in the connection's transaction (the caller's purge).
void Purge(Connection& connection, const std::vector<std::string>& statements) {
  Query scratch(connection);
  for (const std::string& sql : statements) {
    scratch.SetSQL(sql);
    scratch.ExecSQL();
  }
}

const std::vector<std::string> kPurge = {"DELETE FROM DESCONTOCONVENIOSUBSECAO",
                                         "DELETE FROM CONVENIOS",
                                         "DELETE FROM SUBSECAO",
                                         "DELETE FROM PRODUTOS",
                                         "DELETE FROM CLIENTES",
                                         "DELETE FROM SECAO"};

// A connection to the test store whose transaction holds its commits, the
// replaced tables emptied in it (or not), and a restorer on it.
struct Restoring {
  enum Tables { kEmptied, kAsTheyAre };
  Restoring(const TestDatabase& db, Tables tables) : held(connection.DefaultTransaction()) {
    sorvan::testing::ConnectTo(connection, db);
    if (tables == kEmptied) Purge(connection, kPurge);
  }
  Connection connection;
  CommitsHeld held;
  CopyRestorer restorer{connection, kTables, kGenerators};
};

// The first row of `sql`, read in the connection's transaction with the
// columns as the server describes them.
struct FirstRow {
  FirstRow(Connection& connection, const std::string& sql) : statement(PrepareStatement(connection, sql)) {
    Released<IMessageMetadata> out(Checked([&](ThrowStatusWrapper* st) { return statement->getOutputMetadata(st); }));
    row = Message(out.get());
    ResultSetHandle cursor(Checked([&](ThrowStatusWrapper* st) {
      return statement->openCursor(st, connection.DefaultTransaction().Handle(), nullptr, nullptr, out.get(), 0);
    }));
    const int fetched = Checked([&](ThrowStatusWrapper* st) { return cursor->fetchNext(st, row.Buffer()); });
    EXPECT_TRUE(fetched == IStatus::RESULT_OK) << "no row: " << sql;
  }
  double Double(size_t i) const {
    EXPECT_EQ(row.Item(i).type, unsigned(SQL_DOUBLE));
    double value;
    std::memcpy(&value, row.Data(i), sizeof value);
    return value;
  }
  float Float(size_t i) const {
    EXPECT_EQ(row.Item(i).type, unsigned(SQL_FLOAT));
    float value;
    std::memcpy(&value, row.Data(i), sizeof value);
    return value;
  }
  StatementHandle statement;
  Message row;
};

double Parsed(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

class Recorder final : public RestoreProgress {
 public:
  void TableStarted(std::string_view table) override { events.push_back("tabela " + std::string(table)); }
  void RowDone() override {
    events.push_back("linha");
    if (stop_at && events.size() == stop_at) throw Interrupted("parar");
  }
  std::vector<std::string> events;
  size_t stop_at = 0;
};

// A text blob's value in pieces of whole characters, and the bytes
// WIN1252 keeps of it.
constexpr int kPieces = 3000;
const std::string kPiece = "ação €|";
const std::string kPieceWin1252 = "a\xE7\xE3o \x80|";

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// INSERT's first chunk, then the further ones keyed by CODIGO = `key`.
std::string TextBlobStatements(const std::string& insert_head, const std::string& insert_tail, const std::string& table,
                               const std::string& column, const std::string& key) {
  std::string statements = insert_head + Literal(Repeated(kPiece, 1400)) + insert_tail;
  for (int pieces : {1400, 200}) {
    statements += "UPDATE \"" + table + "\" SET \"" + column + "\" = \"" + column + "\" || " +
                  Literal(Repeated(kPiece, pieces)) + " WHERE \"CODIGO\" = " + key + ";\n";
  }
  return statements;
}

const char* const kDoubles[] = {"1.0000000000000002E0",   "5E-324",
                                "1.7976931348623157E308", "2.2250738585072014E-308",
                                "-3.141592653589793E0",   "1.2345678901234567E-5"};

TEST(StoreCopyRestoreTest, EveryValueComesBackExactly) {
  TestDatabase db("store_copy_restore", StoreWithMoreColumns());
  const TempDir dir;
  const std::string columns =
      "\"CODIGO\", \"NOME\", \"LIMITEDECOMPRA\", \"X_NUMERIC\", \"X_DOUBLE\", \"X_FLOAT\", \"X_BIG\", \"X_DATE\", "
      "\"X_TIME\", \"X_TS\", \"X_BOOL\", \"X_WIN\", \"X_UTF\", \"X_CHAR\", \"X_NONE\", \"X_OCTETS\", \"X_TEXT\", "
      "\"X_WINTEXT\"";
  std::string statements;
  // One row per double; the first holds every other kind of value too.
  statements += TextBlobStatements(
      "INSERT INTO \"CLIENTES\" (" + columns + ") VALUES (1, 'D''Ávila\nSão João', 12.30, 922337203685477.5807, " +
          kDoubles[0] +
          ", 1.0000000149011612E-1, -9223372036854775808, DATE '2024-02-29', TIME '23:59:59.9999', "
          "TIMESTAMP '1900-01-01 00:00:00.0001', TRUE, 'Coração € Œ', 'ł ß 😀 ção', 'ab', x'C3A7FF00', x'00010203', ",
      ", '');\n", "CLIENTES", "X_TEXT", "1");
  statements += "UPDATE \"CLIENTES\" SET \"X_WINTEXT\" = \"X_WINTEXT\" || " + Literal(Repeated(kPiece, 1400)) +
                " WHERE \"CODIGO\" = 1;\n";
  for (int i = 1; i < 6; ++i) {
    statements += "INSERT INTO \"CLIENTES\" (" + columns + ") VALUES (" + std::to_string(i + 1) +
                  ", NULL, -0.05, -0.0001, " + kDoubles[i] +
                  ", NULL, NULL, NULL, NULL, NULL, FALSE, '', NULL, NULL, x'', NULL, NULL, NULL);\n";
  }
  std::string photo;
  for (int i = 0; i < 40000; ++i) photo += static_cast<char>(i * 31 % 256);
  statements += "INSERT INTO \"PRODUTOS\" (\"CODIGO\", \"PRODUTO\", \"FOTO\") VALUES ('PÃO-1', NULL, " +
                HexLiteral(photo.substr(0, 16384)) + ");\n";
  for (size_t at : {16384, 32768}) {
    statements += "UPDATE \"PRODUTOS\" SET \"FOTO\" = \"FOTO\" || " + HexLiteral(photo.substr(at, 16384)) +
                  " WHERE \"CODIGO\" = 'PÃO-1';\n";
  }
  // A blob of a table whose key has two columns (in the database's
  // ISO8859_1).
  const std::string note = Repeated("ação|", 2400);
  statements +=
      "INSERT INTO \"CONVENIOS\" (\"CODIGO\") VALUES (5);\nINSERT INTO \"SUBSECAO\" (\"CODIGO\") VALUES (7);\n"
      "INSERT INTO \"DESCONTOCONVENIOSUBSECAO\" (\"CONVENIO\", \"SUBSECAO\", \"NOTA\") VALUES (5, 7, " +
      Literal(Repeated("ação|", 2000)) + ");\nUPDATE \"DESCONTOCONVENIOSUBSECAO\" SET \"NOTA\" = \"NOTA\" || " +
      Literal(Repeated("ação|", 400)) + " WHERE \"CONVENIO\" = 5 AND \"SUBSECAO\" = 7;\n";
  statements += "SET GENERATOR \"GEN_CLIENTES_ID\" TO 77;\nSET GENERATOR \"GEN_SECAO_ID\" TO -4;\nCOMMIT;\n";
  const auto copy = dir.Write("copia.sql", HandCopy({{"CLIENTES", 6},
                                                     {"PRODUTOS", 1},
                                                     {"SECAO", 0},
                                                     {"CONVENIOS", 1},
                                                     {"SUBSECAO", 1},
                                                     {"DESCONTOCONVENIOSUBSECAO", 1}},
                                                    {{"GEN_CLIENTES_ID", 77}, {"GEN_SECAO_ID", -4}}, statements, 10));
  const CopyFileHeader header = VerifyCopyFile(copy);

  Restoring restoring(db, Restoring::kEmptied);
  Connection& connection = restoring.connection;
  CopyRestorer& restorer = restoring.restorer;
  restorer.Check(copy);
  Recorder progress;
  const RestoreFigures figures = restorer.Restore(copy, progress);
  restorer.SetGenerators(header);
  connection.DefaultTransaction().Commit();

  EXPECT_EQ(figures.rows, 10);
  EXPECT_EQ(figures.chunks, 6);
  EXPECT_EQ(figures.tables,
            (std::vector<std::pair<std::string, int64_t>>{
                {"CLIENTES", 6}, {"PRODUTOS", 1}, {"CONVENIOS", 1}, {"SUBSECAO", 1}, {"DESCONTOCONVENIOSUBSECAO", 1}}));
  EXPECT_THAT(progress.events,
              ::testing::ElementsAre("tabela CLIENTES", "linha", "linha", "linha", "linha", "linha", "linha",
                                     "tabela PRODUTOS", "linha", "tabela CONVENIOS", "linha", "tabela SUBSECAO",
                                     "linha", "tabela DESCONTOCONVENIOSUBSECAO", "linha"));

  using sorvan::testing::Row;
  EXPECT_EQ(db.Rows("SELECT CODIGO, NOME, LIMITEDECOMPRA, X_NUMERIC, X_BIG, X_DATE, X_TIME, CAST(X_TS AS VARCHAR(30)), "
                    "X_BOOL, X_WIN, "
                    "X_UTF, X_CHAR, X_CALC FROM CLIENTES WHERE CODIGO = 1"),
            (std::vector<Row>{{"1", "D'Ávila\nSão João", "12.30", "922337203685477.5807", "-9223372036854775808",
                               "2024-02-29", "23:59:59.9999", "1900-01-01 00:00:00.0001", "TRUE", "Coração € Œ",
                               "ł ß 😀 ção", "ab    ", "2"}}));
  EXPECT_EQ(db.Rows("SELECT CODIGO, NOME, LIMITEDECOMPRA, X_NUMERIC, X_DATE, X_BOOL, X_WIN, X_UTF, "
                    "OCTET_LENGTH(X_NONE), X_OCTETS, X_TEXT FROM CLIENTES WHERE CODIGO = 2"),
            (std::vector<Row>{{"2", std::nullopt, "-0.05", "-0.0001", std::nullopt, "FALSE", "", std::nullopt, "0",
                               std::nullopt, std::nullopt}}));
  EXPECT_EQ(db.Rows("SELECT COUNT(*) FROM CLIENTES WHERE NOME IS NULL AND X_WIN = ''"), (std::vector<Row>{{"5"}}));
  EXPECT_EQ(db.Rows("SELECT COUNT(*) FROM PRODUTOS"), (std::vector<Row>{{"1"}}));
  EXPECT_EQ(db.Generator("GEN_CLIENTES_ID"), 77);
  EXPECT_EQ(db.Generator("GEN_SECAO_ID"), -4);

  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(kDoubles[i]);
    const FirstRow read(connection, "SELECT X_DOUBLE FROM CLIENTES WHERE CODIGO = " + std::to_string(i + 1));
    const double expected = Parsed(kDoubles[i]);
    const double got = read.Double(0);
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got;
  }
  EXPECT_EQ(FirstRow(connection, "SELECT X_FLOAT FROM CLIENTES WHERE CODIGO = 1").Float(0), 0.1f);
  const FirstRow bytes(
      connection, "SELECT CAST(X_NONE AS VARCHAR(10) CHARACTER SET OCTETS), X_OCTETS FROM CLIENTES WHERE CODIGO = 1");
  EXPECT_EQ(bytes.row.AsLatin1(0), std::string("\xC3\xA7\xFF\x00", 4));
  EXPECT_EQ(bytes.row.AsLatin1(1), std::string("\x00\x01\x02\x03", 4));

  EXPECT_EQ(db.Blob("SELECT X_TEXT FROM CLIENTES WHERE CODIGO = 1"), Repeated(kPiece, kPieces));
  EXPECT_EQ(db.Blob("SELECT X_WINTEXT FROM CLIENTES WHERE CODIGO = 1"), Repeated(kPiece, 1400));
  // Kept in WIN1252: one byte per character.
  EXPECT_EQ(db.Rows("SELECT OCTET_LENGTH(X_WINTEXT) FROM CLIENTES WHERE CODIGO = 1"),
            (std::vector<Row>{{std::to_string(Repeated(kPieceWin1252, 1400).size())}}));
  EXPECT_EQ(db.Blob("SELECT FOTO FROM PRODUTOS"), photo);
  EXPECT_EQ(db.Blob("SELECT NOTA FROM DESCONTOCONVENIOSUBSECAO WHERE CONVENIO = 5 AND SUBSECAO = 7"), note);
  EXPECT_EQ(db.Rows("SELECT OCTET_LENGTH(NOTA) FROM DESCONTOCONVENIOSUBSECAO"), (std::vector<Row>{{"12000"}}));
  EXPECT_EQ(db.Blob("SELECT X_WINTEXT FROM CLIENTES WHERE CODIGO = 2"), "");
  connection.Disconnect();
}

TEST(StoreCopyRestoreTest, WhatTheRunMayNotTouchIsRefusedBeforeAnythingIsWritten) {
  TestDatabase db("store_copy_restore_check", StoreWithMoreColumns());
  const TempDir dir;
  using Kind = CopyRestoreProblem::Kind;
  const std::string good = "INSERT INTO \"SECAO\" (\"CODIGO\", \"SECAO\") VALUES (1, 'UM');\n";
  struct Case {
    const char* what;
    sorvan::testing::NamedCounts tables, generators;
    std::string statements;  // the refused one is the second, when a line is to blame
    Kind kind;
    int64_t line;
    std::string table = {}, column = {}, generator = {};
  };
  const Case cases[] = {
      {"a table the run does not replace",
       {{"SECAO", 1}, {"FORNECEDORES", 1}},
       {},
       good + "INSERT INTO \"FORNECEDORES\" (\"CODIGO\") VALUES (1);\n",
       Kind::kTableNotReplaced,
       0,
       "FORNECEDORES"},
      {"a table the header leaves out",
       {{"SECAO", 1}},
       {},
       good + "INSERT INTO \"secao\" (\"CODIGO\") VALUES (1);\n",
       Kind::kTableNotReplaced,
       kFirstStatementLine + 1,
       "secao"},
      {"a column the table lacks",
       {{"SECAO", 2}},
       {},
       good + "INSERT INTO \"SECAO\" (\"CODIGO\", \"NAO_EXISTE\") VALUES (2, 1);\n",
       Kind::kColumnMissing,
       kFirstStatementLine + 1,
       "SECAO",
       "NAO_EXISTE"},
      {"a computed column",
       {{"SECAO", 1}, {"CLIENTES", 1}},
       {},
       good + "INSERT INTO \"CLIENTES\" (\"CODIGO\", \"X_CALC\") VALUES (2, 4);\n",
       Kind::kColumnComputed,
       kFirstStatementLine + 1,
       "CLIENTES",
       "X_CALC"},
      {"bytes for a text column",
       {{"SECAO", 2}},
       {},
       good + "INSERT INTO \"SECAO\" (\"CODIGO\", \"SECAO\") VALUES (2, x'41');\n",
       Kind::kValueUnfit,
       kFirstStatementLine + 1,
       "SECAO",
       "SECAO"},
      {"a text for a double",
       {{"SECAO", 1}, {"CLIENTES", 1}},
       {},
       good + "INSERT INTO \"CLIENTES\" (\"CODIGO\", \"X_DOUBLE\") VALUES (2, 'x');\n",
       Kind::kValueUnfit,
       kFirstStatementLine + 1,
       "CLIENTES",
       "X_DOUBLE"},
      {"a generator the run does not set",
       {{"SECAO", 1}},
       {{"GEN_FORNECEDORES_ID", 3}},
       good + "SET GENERATOR \"GEN_FORNECEDORES_ID\" TO 3;\n",
       Kind::kGeneratorNotReplaced,
       0,
       "",
       "",
       "GEN_FORNECEDORES_ID"},
  };
  const auto before = db.Snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto copy = dir.Write("copia.sql", HandCopy(c.tables, c.generators, c.statements + "COMMIT;\n", 2));
    Restoring restoring(db, Restoring::kAsTheyAre);
    try {
      restoring.restorer.Check(copy);
      ADD_FAILURE() << "not refused";
    } catch (const CopyRestoreRefused& e) {
      const CopyRestoreProblem& p = e.Finding();
      EXPECT_EQ(p.kind, c.kind);
      EXPECT_EQ(p.line, c.line);
      EXPECT_EQ(p.table, c.table);
      EXPECT_EQ(p.column, c.column);
      EXPECT_EQ(p.generator, c.generator);
      EXPECT_THAT(e.what(), ::testing::HasSubstr("copia.sql"));
    }
    restoring.connection.DefaultTransaction().Commit();
    restoring.connection.Disconnect();
  }

  // A generator the run sets that the store lacks: its statement does not
  // prepare.
  const GeneratorLink missing[] = {{"SECAO", "GEN_SUMIU", "CODIGO"}};
  const auto copy = dir.Write("copia.sql", HandCopy({{"SECAO", 1}}, {{"GEN_SUMIU", 3}},
                                                    good + "SET GENERATOR \"GEN_SUMIU\" TO 3;\nCOMMIT;\n", 1));
  Connection connection;
  sorvan::testing::ConnectTo(connection, db);
  CopyRestorer restorer(connection, kTables, missing);
  try {
    restorer.Check(copy);
    ADD_FAILURE() << "not refused";
  } catch (const CopyRestoreRefused& e) {
    EXPECT_EQ(e.Finding().kind, Kind::kStatementRefused);
    EXPECT_EQ(e.Finding().generator, "GEN_SUMIU");
  }
  EXPECT_THROW(restorer.SetGenerators(ReadCopyHeader(copy)), CopyRestoreRefused);
  connection.DefaultTransaction().Rollback();
  connection.Disconnect();
  EXPECT_EQ(db.Snapshot(), before);
}

TEST(StoreCopyRestoreTest, ARowTheServerRefusesNamesTheCopysLineAndTheRollbackLeavesTheStoreAsItWas) {
  TestDatabase db("store_copy_restore_refused", StoreWithMoreColumns());
  const TempDir dir;
  const std::string two_rows =
      "INSERT INTO \"SECAO\" (\"CODIGO\", \"SECAO\") VALUES (1, 'UM');\n"
      "INSERT INTO \"SECAO\" (\"CODIGO\", \"SECAO\") VALUES (2, 'DOIS');\n";
  struct Case {
    const char* what;
    std::string third;  // the row refused, on the copy's third statement line
    RowRefusal::Kind kind;
  };
  const Case cases[] = {
      {"a repeated key", "INSERT INTO \"SECAO\" (\"CODIGO\", \"SECAO\") VALUES (1, 'DE NOVO');\n",
       RowRefusal::Kind::kRepeatedKey},
      {"a NOT NULL column", "INSERT INTO \"SECAO\" (\"CODIGO\", \"SECAO\") VALUES (NULL, 'SEM CODIGO');\n",
       RowRefusal::Kind::kColumnRefused},
      {"a trigger's exception", "INSERT INTO \"SECAO\" (\"CODIGO\", \"SECAO\") VALUES (3, 'PROIBIDA');\n",
       RowRefusal::Kind::kTriggerException},
      {"a text the column cannot hold", "INSERT INTO \"SECAO\" (\"CODIGO\", \"SECAO\") VALUES (3, 'ł');\n",
       RowRefusal::Kind::kTextUnheld},
  };
  const auto before = db.Snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto copy = dir.Write("copia.sql", HandCopy({{"SECAO", 3}}, {}, two_rows + c.third + "COMMIT;\n", 3));
    Restoring restoring(db, Restoring::kEmptied);
    restoring.restorer.Check(copy);
    Recorder progress;
    try {
      restoring.restorer.Restore(copy, progress);
      ADD_FAILURE() << "not refused";
    } catch (const CopyRowRefused& e) {
      EXPECT_EQ(e.Refusal().kind, c.kind);
      EXPECT_EQ(e.Refusal().table, "SECAO");
      EXPECT_EQ(e.Line(), kFirstStatementLine + 2);
      EXPECT_THAT(e.what(), ::testing::HasSubstr("linha " + std::to_string(kFirstStatementLine + 2)));
      EXPECT_THAT(e.what(), ::testing::HasSubstr("SECAO"));
    }
    EXPECT_THAT(progress.events, ::testing::ElementsAre("tabela SECAO", "linha", "linha"));
    restoring.connection.DefaultTransaction().Rollback();
    restoring.connection.Disconnect();
    EXPECT_EQ(db.Snapshot(), before);
  }

  // A stop request while the rows go in: the rollback undoes the rows and
  // the generators alike.
  const auto copy = dir.Write("copia.sql", HandCopy({{"SECAO", 2}}, {{"GEN_SECAO_ID", 9}},
                                                    two_rows + "SET GENERATOR \"GEN_SECAO_ID\" TO 9;\nCOMMIT;\n", 2));
  Restoring restoring(db, Restoring::kEmptied);
  restoring.restorer.SetGenerators(VerifyCopyFile(copy));
  Recorder progress;
  progress.stop_at = 3;  // the second row's RowDone
  EXPECT_THROW(restoring.restorer.Restore(copy, progress), Interrupted);
  restoring.connection.DefaultTransaction().Rollback();
  restoring.connection.Disconnect();
  EXPECT_EQ(db.Snapshot(), before);
}

TEST(StoreCopyRestoreTest, ABlobsChunkWhoseKeyFindsNoRowIsRefused) {
  TestDatabase db("store_copy_restore_chunk", StoreWithMoreColumns());
  const TempDir dir;
  const auto copy = dir.Write(
      "copia.sql", HandCopy({{"CLIENTES", 1}}, {},
                            "INSERT INTO \"CLIENTES\" (\"CODIGO\", \"X_TEXT\") VALUES (1, 'a');\n"
                            "UPDATE \"CLIENTES\" SET \"X_TEXT\" = \"X_TEXT\" || 'b' WHERE \"CODIGO\" = 2;\nCOMMIT;\n",
                            1));
  Restoring restoring(db, Restoring::kEmptied);
  Recorder progress;
  try {
    restoring.restorer.Restore(copy, progress);
    ADD_FAILURE() << "not refused";
  } catch (const CopyRestoreRefused& e) {
    EXPECT_EQ(e.Finding().kind, CopyRestoreProblem::Kind::kChunkWithoutRow);
    EXPECT_EQ(e.Finding().line, kFirstStatementLine + 1);
    EXPECT_EQ(e.Finding().column, "X_TEXT");
  }
  restoring.connection.DefaultTransaction().Rollback();
  restoring.connection.Disconnect();
}

// A double or float written as an integer times a power of two comes back
// as those bits; references the INSERTs left NULL are set by their UPDATEs
// (a product referring to a later one), and such an UPDATE whose key finds
// no row is refused with its line.
TEST(StoreCopyRestoreTest, PowersOfTwoAndReferencesSetAfterTheRowsComeBack) {
  std::vector<std::string> ddl = StoreWithMoreColumns();
  ddl.push_back("ALTER TABLE PRODUTOS ADD CODIGO_PAI VARCHAR(13)");
  ddl.push_back("ALTER TABLE PRODUTOS ADD CONSTRAINT FK_PAI FOREIGN KEY (CODIGO_PAI) REFERENCES PRODUTOS (CODIGO)");
  TestDatabase db("store_copy_restore_links", ddl);
  const TempDir dir;
  const std::string rows =
      "INSERT INTO \"CLIENTES\" (\"CODIGO\", \"X_DOUBLE\", \"X_FLOAT\") VALUES (1, "
      "(CAST(4265308554203411 AS DOUBLE PRECISION) * POWER(2E0, -1048)), "
      "(CAST(-11184811 AS DOUBLE PRECISION) * POWER(2E0, -25)));\n"
      "INSERT INTO \"CLIENTES\" (\"CODIGO\", \"X_DOUBLE\", \"X_FLOAT\") VALUES (2, "
      "(CAST(1 AS DOUBLE PRECISION) * POWER(2E0, -1074)), (CAST(1 AS DOUBLE PRECISION) * POWER(2E0, -149)));\n"
      "INSERT INTO \"PRODUTOS\" (\"CODIGO\", \"CODIGO_PAI\") VALUES ('P1', NULL);\n"
      "INSERT INTO \"PRODUTOS\" (\"CODIGO\", \"CODIGO_PAI\") VALUES ('P2', NULL);\n"
      "UPDATE \"PRODUTOS\" SET \"CODIGO_PAI\" = 'P2' WHERE \"CODIGO\" = 'P1';\n";
  {
    const auto copy = dir.Write("copia.sql", HandCopy({{"CLIENTES", 2}, {"PRODUTOS", 2}}, {}, rows + "COMMIT;\n", 4));
    VerifyCopyFile(copy);
    Restoring restoring(db, Restoring::kEmptied);
    restoring.restorer.Check(copy);
    Recorder progress;
    const RestoreFigures figures = restoring.restorer.Restore(copy, progress);
    EXPECT_EQ(figures.rows, 4);
    EXPECT_EQ(figures.relinks, 1);
    EXPECT_THAT(progress.events,
                ::testing::ElementsAre("tabela CLIENTES", "linha", "linha", "tabela PRODUTOS", "linha", "linha"));
    Connection& connection = restoring.connection;
    const struct {
      int id;
      double d;
      float f;
    } expected[] = {{1, std::ldexp(4265308554203411.0, -1048), std::ldexp(-11184811.0f, -25)},
                    {2, std::ldexp(1.0, -1074), std::ldexp(1.0f, -149)}};
    for (const auto& e : expected) {
      const FirstRow read(connection, "SELECT X_DOUBLE, X_FLOAT FROM CLIENTES WHERE CODIGO = " + std::to_string(e.id));
      const double d = read.Double(0);
      const float f = read.Float(1);
      EXPECT_EQ(std::memcmp(&d, &e.d, sizeof d), 0) << d;
      EXPECT_EQ(std::memcmp(&f, &e.f, sizeof f), 0) << f;
    }
    EXPECT_EQ(FirstRow(connection, "SELECT CODIGO_PAI FROM PRODUTOS WHERE CODIGO = 'P1'").row.AsLatin1(0), "P2");
    restoring.connection.DefaultTransaction().Rollback();
    restoring.connection.Disconnect();
  }
  const auto lost = dir.Write(
      "perdida.sql", HandCopy({{"PRODUTOS", 1}}, {},
                              "INSERT INTO \"PRODUTOS\" (\"CODIGO\", \"CODIGO_PAI\") VALUES ('P1', NULL);\n"
                              "UPDATE \"PRODUTOS\" SET \"CODIGO_PAI\" = 'P1' WHERE \"CODIGO\" = 'P9';\nCOMMIT;\n",
                              1));
  Restoring restoring(db, Restoring::kEmptied);
  Recorder progress;
  try {
    restoring.restorer.Restore(lost, progress);
    ADD_FAILURE() << "not refused";
  } catch (const CopyRestoreRefused& e) {
    EXPECT_EQ(e.Finding().kind, CopyRestoreProblem::Kind::kLinkWithoutRow);
    EXPECT_EQ(e.Finding().line, kFirstStatementLine + 1);
    EXPECT_EQ(e.Finding().column, "CODIGO_PAI");
    EXPECT_NE(std::string(e.what()).find("PRODUTOS.CODIGO_PAI"), std::string::npos) << e.what();
  }
  restoring.connection.DefaultTransaction().Rollback();
  restoring.connection.Disconnect();
}

}  // namespace
}  // namespace sorvan::target
