// The store's copy against the test server: written from a store with
// columns of every type, then run by Firebird's own isql over the changed
// store, it puts back every row (every column, blobs included, as the server
// returns them) and every generator exactly.
#include "target/store_copy_writer.h"

#include <gtest/gtest.h>

#include <firebird/Interface.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/byte_sink.h"
#include "core/failure.h"
#include "core/sha256.h"
#include "stages/stage_table.h"
#include "support/temp_dir.h"
#include "support/test_database.h"
#include "target/approximate_literal.h"
#include "target/fb_client.h"
#include "target/findings.h"
#include "target/purge_plan.h"
#include "target/query.h"
#include "target/store_copy_reader.h"
#include "target/store_copy_restore.h"
#include "target/transaction_modes.h"

namespace sorvan::target {
namespace {

using namespace Firebird;
using sorvan::testing::TempDir;
using sorvan::testing::TestDatabase;

std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Hex(const unsigned char* p, size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < n; ++i) {
    text += kHex[p[i] >> 4];
    text += kHex[p[i] & 0xF];
  }
  return text;
}

std::vector<std::string> Strings(std::span<const std::string_view> names) {
  return std::vector<std::string>(names.begin(), names.end());
}

std::vector<std::string> GeneratorNames() {
  std::vector<std::string> names;
  for (const GeneratorLink& g : stages::GeneratorOrder()) names.emplace_back(g.generator);
  return names;
}

// Runs the copy with isql as an operator would; isql's output, and whether it succeeded.
std::pair<bool, std::string> RunWithIsql(const TestDatabase& db, const std::filesystem::path& copy) {
  TempDir dir;
  const std::filesystem::path output = dir.path() / "isql.txt";
  const std::string command = "isql-fb -ch UTF8 -b -q -i '" + copy.string() + "' -user '" + db.Login().user +
                              "' -password '" + db.Login().password + "' '" + db.Dsn() + "' > '" + output.string() +
                              "' 2>&1";
  const int status = std::system(command.c_str());
  return {status == 0, Contents(output)};
}

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The columns added to the sample schema: one of each type, text in four
// character sets, blobs of text and bytes, a computed column, and a name
// that must be quoted.
const std::vector<std::string> kRichColumns = {
    "ALTER TABLE PRODUTOS ADD C_SMALL SMALLINT, ADD C_INT INTEGER, ADD C_BIG BIGINT, ADD C_NUM NUMERIC(18,4), "
    "ADD C_DEC DECIMAL(9,2), ADD C_DOUBLE DOUBLE PRECISION, ADD C_FLOAT FLOAT, ADD C_DATE DATE, ADD C_TIME TIME, "
    "ADD C_STAMP TIMESTAMP, ADD C_BOOL BOOLEAN, ADD C_CHAR CHAR(10), ADD C_WIN VARCHAR(40) CHARACTER SET WIN1252, "
    "ADD C_UTF VARCHAR(40) CHARACTER SET UTF8, ADD C_CHAR_UTF CHAR(6) CHARACTER SET UTF8, "
    "ADD C_NONE VARCHAR(20) CHARACTER SET NONE, ADD C_OCTETS VARCHAR(20) CHARACTER SET OCTETS, "
    "ADD C_CHAR_OCTETS CHAR(4) CHARACTER SET OCTETS, ADD C_MEMO BLOB SUB_TYPE TEXT CHARACTER SET WIN1252, "
    "ADD C_MEMO_UTF BLOB SUB_TYPE TEXT CHARACTER SET UTF8, ADD C_MEMO_NONE BLOB SUB_TYPE TEXT CHARACTER SET NONE, "
    "ADD C_BIN BLOB SUB_TYPE BINARY, ADD C_TWICE COMPUTED BY (C_INT * 2)",
    "ALTER TABLE CLIENTES ADD \"Obs \"\"livre\"\" ç\" VARCHAR(30), ADD C_MEMO BLOB SUB_TYPE TEXT, "
    "ADD C_LONGO VARCHAR(9000) CHARACTER SET WIN1252",
    "ALTER TABLE DESCONTOCONVENIOSUBSECAO ADD NOTA BLOB SUB_TYPE BINARY",
};

std::vector<std::string> RichRows() {
  std::vector<std::string> rows = {
      "INSERT INTO SECAO (CODIGO, SECAO) VALUES (1, 'Perfumaria')",
      "INSERT INTO SECAO (CODIGO, SECAO) VALUES (2, 'Medicação')",
      "INSERT INTO SUBSECAO (CODIGO, NOME, SECAO, DESCONTOMAXIMO) VALUES (10, 'Xampus', 1, 5.5)",
      "INSERT INTO SUBSECAO (CODIGO, NOME, SECAO, DESCONTOMAXIMO) VALUES (11, 'Genéricos', 2, -0.05)",
      "INSERT INTO CONVENIOS (CODIGO, NOME, DESCONTO, LIMITE) VALUES (7, 'Convênio São João', 12.3, 1500.75)",
      "INSERT INTO DESCONTOCONVENIOSUBSECAO (CONVENIO, SUBSECAO, DESCONTOVISTA, DESCONTOPRAZO) VALUES (7, 10, 0, 12.3)",
      "INSERT INTO DESCONTOCONVENIOSUBSECAO (CONVENIO, SUBSECAO, DESCONTOVISTA, DESCONTOPRAZO) VALUES (7, 11, 0, 12.3)",
      "INSERT INTO FORNECEDORES (CODIGO, NOME, OBSERVACAO) VALUES (3, 'Laboratório D''Ávila', "
      "'linha 1\nlinha 2 -- não é comentário; /* nem isto */')",
      "INSERT INTO CLIENTES (CODIGO, NOME, NASCIMENTO, LIMITEDECOMPRA, \"Obs \"\"livre\"\" ç\", C_MEMO) "
      "VALUES (1, 'José d''Água', DATE '1970-02-28', 99.99, 'aspas \"duplas\"', 'memo Latin-1: ÀÉÎÕÜ')",
      "INSERT INTO CLIENTES (CODIGO, NOME) VALUES (2, NULL)",
      // Extremes and rounding-prone values of each type.
      "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, C_SMALL, C_INT, C_BIG, C_NUM, C_DEC, C_DOUBLE, C_FLOAT, "
      "C_DATE, C_TIME, C_STAMP, C_BOOL, C_CHAR, C_WIN, C_UTF, C_CHAR_UTF, C_NONE, C_OCTETS, C_CHAR_OCTETS) VALUES "
      "('1', 'ÁÉÍÓÚ çãõ', 12.3456, -32768, 2147483647, 9223372036854775807, 922337203685477.5807, -0.05, "
      "1e0/3e0, 0.1, DATE '0001-01-01', TIME '23:59:59.9999', TIMESTAMP '9999-12-31 23:59:59.9999', TRUE, "
      "'abc', '€ ‚ƒ „ Ž ž Ÿ ção', 'Ωλ € 😀 ção', 'ã€', x'E9FF00', x'00FF0A27', x'41')",
      "INSERT INTO PRODUTOS (CODIGO, C_SMALL, C_BIG, C_NUM, C_DEC, C_DOUBLE, C_FLOAT, C_DATE, C_TIME, C_STAMP, C_BOOL, "
      "C_CHAR, C_WIN, C_NONE, C_OCTETS, C_CHAR_OCTETS, C_MEMO, C_MEMO_UTF, C_MEMO_NONE, C_BIN) VALUES "
      "('2', 0, -9223372036854775808, -922337203685477.5808, 0, -SQRT(2e0) * 1e300, -3.5, DATE '2024-02-29', "
      "TIME '00:00:00.0001', TIMESTAMP '1900-01-01 00:00:00.0000', FALSE, '  lead', 'aspa '' e \n quebra', '', "
      "x'', x'00000000', '', '', '', x'')",
      "INSERT INTO PRODUTOS (CODIGO, C_DOUBLE, C_FLOAT, C_WIN) VALUES ('3', EXP(1e0) * 1e-200, 1e0/3e0, 'x ')",
      "INSERT INTO PRODUTOS (CODIGO, C_DOUBLE) VALUES ('4', -0e0)",
      "INSERT INTO PRODUTOS (CODIGO, C_DOUBLE, C_FLOAT) VALUES ('5', PI(), 3.4028234E38)",
      "INSERT INTO PRODUTOS (CODIGO, C_DOUBLE, C_FLOAT) VALUES ('6', 0.1e0 + 0.2e0, 1.4E-45)",
      "INSERT INTO PRODUTOS (CODIGO, C_DOUBLE) VALUES ('7', 1e300)",
      "INSERT INTO PRODUTOS (CODIGO) VALUES ('vazio')",
      "SET GENERATOR GEN_CLIENTES_ID TO 120",
      "SET GENERATOR GEN_SECAO_ID TO 2",
      "SET GENERATOR GEN_SUBSECAO_ID TO -5",
      "SET GENERATOR GEN_FORNECEDORES_ID TO 9000000000",
  };
  // Blobs of many pieces: accents whose UTF-8 pieces must be cut between
  // characters, more than 40,000 bytes; bytes of every value.
  for (int i = 0; i < 9; ++i) {
    rows.push_back("UPDATE PRODUTOS SET C_MEMO = COALESCE(C_MEMO, '') || '" + Repeated("ação € ", 700) +
                   "', C_MEMO_UTF = COALESCE(C_MEMO_UTF, '') || '" + Repeated("😀é''", 1200) +
                   "', C_MEMO_NONE = COALESCE(C_MEMO_NONE, x'') || x'" + Repeated("00E9FF", 1000) +
                   "' WHERE CODIGO = '1'");
  }
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes += "0123456789ABCDEF"[b >> 4], all_bytes += "0123456789ABCDEF"[b & 15];
  for (int i = 0; i < 4; ++i) {
    rows.push_back("UPDATE PRODUTOS SET C_BIN = COALESCE(C_BIN, x'') || x'" + Repeated(all_bytes, 40) +
                   "' WHERE CODIGO = '1'");
  }
  rows.push_back("UPDATE CLIENTES SET C_MEMO = C_MEMO || '\n' || '" + Repeated("texto longo; ", 1000) +
                 "' WHERE CODIGO = 1");
  // A blob of many pieces in a table whose key has two columns.
  rows.push_back("UPDATE DESCONTOCONVENIOSUBSECAO SET NOTA = x'" + Repeated("5A", 16000) + "' || x'" +
                 Repeated("A5", 16000) + "' WHERE SUBSECAO = 10");
  // A text column too long to be read as a VARCHAR of UTF-8.
  rows.push_back("UPDATE CLIENTES SET C_LONGO = '" + Repeated("ção€ ", 1700) + "' WHERE CODIGO = 2");
  return rows;
}

void MakeRich(const TestDatabase& db) {
  db.Execute(kRichColumns);
  db.Execute(RichRows());
}

// Puts `file` back with the program's own restorer, as the undo does: the
// plan's purge, every row, the generators, one commit.
void RestoreWithTheProgram(const TestDatabase& db, const std::filesystem::path& file,
                           std::span<const std::string_view> tables, GeneratorList generators) {
  struct Quiet : RestoreProgress {
    void TableStarted(std::string_view) override {}
    void RowDone() override {}
  } quiet;
  const CopyFileHeader header = VerifyCopyFile(file);
  Connection connection;
  sorvan::testing::ConnectTo(connection, db);
  {
    const CommitsHeld held(connection.DefaultTransaction());
    const PurgePlan plan = PlanPurge(connection, tables);
    Query purge(connection);
    for (const KeyAmongReplaced& key : plan.cleared_first) {
      for (const std::string& column : key.columns) {
        purge.SetSQL("UPDATE " + QuotedIdentifier(key.table) + " SET " + QuotedIdentifier(column) + " = NULL");
        purge.ExecSQL();
      }
    }
    for (const std::string& table : plan.order) {
      purge.SetSQL("DELETE FROM " + QuotedIdentifier(table));
      purge.ExecSQL();
    }
    CopyRestorer restorer(connection, tables, generators);
    restorer.Check(file);
    restorer.Restore(file, quiet);
    restorer.SetGenerators(header);
  }
  connection.DefaultTransaction().Commit();
  connection.Disconnect();
}

struct WrittenCopy {
  CopyFigures figures;
  int64_t rows_seen = 0;
};

CopyHeader TestHeader(const std::string& database, const std::string& identity) {
  return {database, identity, "2026-12-18 04:00:00", "importacao", "9.9.9-teste"};
}

// Writes the copy of the seven tables as a run does: inside the default
// transaction, with the tables reserved.
WrittenCopy WriteCopy(const TestDatabase& db, ByteSink& sink, const std::function<void()>& also = {}) {
  Connection connection;
  sorvan::testing::ConnectTo(connection, db);
  const TablesReserved reserved(connection.DefaultTransaction(), Strings(stages::PurgeOrder()));
  const PurgePlan plan = PlanPurge(connection, stages::PurgeOrder());
  WrittenCopy written;
  written.figures = WriteStoreCopy(connection, plan, stages::GeneratorOrder(),
                                   TestHeader(connection.DatabaseName(), DatabaseIdentity(connection)), sink, [&] {
                                     ++written.rows_seen;
                                     if (also) also();
                                   });
  return written;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; at = end + 1, end = text.find('\n', at)) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

TEST(StoreCopyWriterTest, IsqlPutsBackEveryRowAndGeneratorExactly) {
  TestDatabase db("store_copy_rich");
  MakeRich(db);
  const std::vector<std::string> tables = Strings(stages::PurgeOrder());
  const std::vector<std::string> before = db.ExactDump(tables, GeneratorNames());

  TempDir dir;
  const std::filesystem::path file = dir.path() / "cópia antes da importação.sql";
  WrittenCopy written;
  {
    FileSink sink(file);
    written = WriteCopy(db, sink);
  }
  const std::string copy = Contents(file);
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(written.figures.bytes, static_cast<int64_t>(copy.size()));
  EXPECT_EQ(written.figures.total_rows, written.rows_seen);
  EXPECT_EQ(written.figures.total_rows, 18);

  // The store changes: rows go, change and come; the generators move.
  db.Execute({"DELETE FROM DESCONTOCONVENIOSUBSECAO WHERE SUBSECAO = 11",
              "UPDATE PRODUTOS SET C_MEMO = 'outro', C_DOUBLE = 2, C_WIN = NULL WHERE CODIGO = '1'",
              "DELETE FROM PRODUTOS WHERE CODIGO IN ('2', '5')",
              "INSERT INTO PRODUTOS (CODIGO, PRODUTO) VALUES ('novo', 'importado')",
              "UPDATE CLIENTES SET NOME = 'Outro' WHERE CODIGO = 1", "INSERT INTO SECAO (CODIGO) VALUES (3)",
              "SET GENERATOR GEN_CLIENTES_ID TO 500", "SET GENERATOR GEN_CONVENIOS_ID TO 77"});
  ASSERT_NE(db.ExactDump(tables, GeneratorNames()), before);

  const auto [succeeded, output] = RunWithIsql(db, file);
  ASSERT_TRUE(succeeded) << output;
  EXPECT_EQ(db.ExactDump(tables, GeneratorNames()), before);
}

// The layout the reader relies on: first line, header keys in order,
// statements, trailer with the row count and the digest of the bytes
// before it; blobs of many pieces continued by UPDATEs on the key.
TEST(StoreCopyWriterTest, FileLayout) {
  TestDatabase db("store_copy_layout");
  MakeRich(db);
  TempDir dir;
  const std::filesystem::path file = dir.path() / "copia.sql";
  CopyFigures figures;
  {
    FileSink sink(file);
    figures = WriteCopy(db, sink).figures;
  }
  const std::string copy = Contents(file);
  ASSERT_EQ(copy.back(), '\n');
  const std::vector<std::string> lines = Lines(copy);
  ASSERT_GT(lines.size(), 20u);
  EXPECT_EQ(lines[0], "-- Sorvan: copia dos dados substituidos pela importacao (formato 1)");
  const char* const keys[] = {"banco", "identidade", "feita_em", "feita_por", "programa", "tabelas", "geradores"};
  for (size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_EQ(lines[1 + i].rfind(std::string("-- ") + keys[i] + ": ", 0), 0u) << lines[1 + i];
  }
  EXPECT_EQ(lines[1], "-- banco: " + db.Dsn());
  EXPECT_EQ(lines[2].find("-- identidade: " + db.Path().string() + "|"), 0u) << lines[2];
  EXPECT_EQ(lines[2].size(), std::string("-- identidade: " + db.Path().string() + "|").size() + 24) << lines[2];
  EXPECT_EQ(lines[6],
            "-- tabelas: DESCONTOCONVENIOSUBSECAO=2 CLIENTES=2 PRODUTOS=8 SECAO=2 SUBSECAO=2 CONVENIOS=1 "
            "FORNECEDORES=1");
  EXPECT_EQ(lines[7],
            "-- geradores: GEN_CLIENTES_ID=120 GEN_SECAO_ID=2 GEN_SUBSECAO_ID=-5 GEN_FORNECEDORES_ID=9000000000 "
            "GEN_CONVENIOS_ID=0");
  const size_t set_at = std::find(lines.begin(), lines.end(), "SET SQL DIALECT 3;") - lines.begin();
  ASSERT_LT(set_at + 3, lines.size());
  for (size_t i = 8; i < set_at; ++i) EXPECT_EQ(lines[i].rfind("-- ", 0), 0u) << lines[i];
  EXPECT_EQ(lines[set_at + 1], "SET BAIL ON;");
  EXPECT_EQ(lines[set_at + 2], "SET AUTODDL OFF;");
  EXPECT_EQ(lines[set_at + 3], "DELETE FROM \"DESCONTOCONVENIOSUBSECAO\";");
  EXPECT_EQ(lines[set_at + 9], "DELETE FROM \"FORNECEDORES\";");
  // Rows in the reverse of the DELETEs: the suppliers' first.
  EXPECT_EQ(lines[set_at + 10].rfind("INSERT INTO \"FORNECEDORES\" (\"CODIGO\", \"NOME\", ", 0), 0u);
  // No computed column; a name with quotes doubled.
  EXPECT_EQ(copy.find("\"C_TWICE\""), std::string::npos);
  EXPECT_NE(copy.find("\"Obs \"\"livre\"\" ç\""), std::string::npos);
  EXPECT_NE(copy.find("UPDATE \"PRODUTOS\" SET \"C_MEMO\" = \"C_MEMO\" || '"), std::string::npos);
  EXPECT_NE(copy.find("UPDATE \"PRODUTOS\" SET \"C_BIN\" = \"C_BIN\" || x'"), std::string::npos);
  EXPECT_NE(copy.find("\" || x'00E9FF00E9FF"), std::string::npos);
  EXPECT_NE(copy.find(" WHERE \"CODIGO\" = '1';\n"), std::string::npos);
  EXPECT_NE(copy.find(" WHERE \"CONVENIO\" = 7 AND \"SUBSECAO\" = 10;\n"), std::string::npos);
  EXPECT_NE(copy.find(", TRUE, 'abc', '€ ‚ƒ „ Ž ž Ÿ ção', 'Ωλ € 😀 ção', 'ã€', x'E9FF00', x'00FF0A27', x'41000000'"),
            std::string::npos);
  EXPECT_NE(copy.find("-32768, 2147483647, 9223372036854775807, 922337203685477.5807, -0.05, "
                      "3.333333333333333E-1, 1E-1, DATE '0001-01-01', TIME '23:59:59.9999', "
                      "TIMESTAMP '9999-12-31 23:59:59.9999', TRUE"),
            std::string::npos);
  EXPECT_NE(copy.find("'aspa '' e \n quebra'"), std::string::npos);
  EXPECT_NE(copy.find("VALUES ('1', 'ÁÉÍÓÚ çãõ', 12.3456, "), std::string::npos);
  EXPECT_NE(copy.find(", '" + Repeated("ção€ ", 1700) + "');\n"), std::string::npos);
  EXPECT_NE(copy.find("'memo Latin-1: ÀÉÎÕÜ\ntexto longo; texto longo; "), std::string::npos);
  EXPECT_EQ(lines[lines.size() - 4], "SET GENERATOR \"GEN_CONVENIOS_ID\" TO 0;");
  EXPECT_EQ(lines[lines.size() - 3], "COMMIT;");
  EXPECT_EQ(lines[lines.size() - 2], "-- linhas: " + std::to_string(figures.total_rows));
  Sha256 digest;
  digest.Update(std::string_view(copy).substr(0, copy.size() - lines.back().size() - 1));
  EXPECT_EQ(lines.back(), "-- sha256: " + digest.HexDigest());
  // No piece of a blob goes past the limit of one literal (bytes take two
  // hexadecimal digits each).
  for (const std::string& line : lines) {
    if (line.rfind("UPDATE \"PRODUTOS\" SET", 0) == 0) {
      EXPECT_LT(line.size(), 2 * kCopyPieceBytes + 100);
    }
  }

  // The same copy counted instead of written: the same size.
  CountingSink counted;
  WriteCopy(db, counted);
  EXPECT_EQ(counted.Bytes(), std::filesystem::file_size(file));
}

TEST(StoreCopyWriterTest, StopAfterARowLeavesNoFile) {
  TestDatabase db("store_copy_stop");
  MakeRich(db);
  TempDir dir;
  const std::filesystem::path file = dir.path() / "copia.sql";
  int rows = 0;
  try {
    FileSink sink(file);
    WriteCopy(db, sink, [&rows] {
      if (++rows == 3) throw Interrupted("parada pedida");
    });
    FAIL() << "the copy went on past the stop";
  } catch (const Interrupted&) {
  }
  EXPECT_EQ(rows, 3);
  EXPECT_FALSE(std::filesystem::exists(file));
}

// A table without a key: small blobs are copied; one of many pieces cannot
// be (its row could not be found again), and the table and column are named.
TEST(StoreCopyWriterTest, BlobOfManyPiecesNeedsAKey) {
  TestDatabase db("store_copy_no_key", {"CREATE TABLE SEM_CHAVE (ID INTEGER, NOTA BLOB SUB_TYPE TEXT)",
                                        "INSERT INTO SEM_CHAVE VALUES (1, 'curta')"});
  const std::vector<std::string_view> tables = {"SEM_CHAVE"};
  const auto write = [&](ByteSink& sink) {
    Connection connection;
    sorvan::testing::ConnectTo(connection, db);
    return WriteStoreCopy(connection, PlanPurge(connection, tables), {}, TestHeader("x", "y"), sink, {});
  };
  CountingSink small;
  EXPECT_EQ(write(small).total_rows, 1);
  db.Execute({"INSERT INTO SEM_CHAVE VALUES (2, '" + std::string(kCopyPieceBytes, 'a') + "' || 'b')"});
  TempDir dir;
  const std::filesystem::path file = dir.path() / "copia.sql";
  try {
    FileSink sink(file);
    write(sink);
    FAIL() << "a blob of two pieces was copied without a key";
  } catch (const CopyImpossible& e) {
    EXPECT_EQ(e.Finding().kind, CopyProblem::Kind::kBlobWithoutKey);
    EXPECT_EQ(e.Finding().table, "SEM_CHAVE");
    EXPECT_EQ(e.Finding().column, "NOTA");
    EXPECT_EQ(e.Finding().row, 2);
    EXPECT_NE(std::string(e.what()).find("SEM_CHAVE"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(file));
}

// A product referring to another: the purge the copy starts with clears
// the referring column first, one statement per column, as the run's plan
// does, before the DELETEs.
TEST(StoreCopyWriterTest, PurgeClearsReferringColumnsFirst) {
  TestDatabase db("store_copy_cleared");
  db.Execute({"ALTER TABLE PRODUTOS ADD CODIGO_PAI VARCHAR(13)",
              "ALTER TABLE PRODUTOS ADD CONSTRAINT FK_PAI FOREIGN KEY (CODIGO_PAI) REFERENCES PRODUTOS (CODIGO)"});
  TempDir dir;
  const std::filesystem::path file = dir.path() / "copia.sql";
  {
    FileSink sink(file);
    WriteCopy(db, sink);
  }
  const std::string copy = Contents(file);
  const size_t cleared = copy.find(
      "\nSET AUTODDL OFF;\nUPDATE \"PRODUTOS\" SET \"CODIGO_PAI\" = NULL;\n"
      "DELETE FROM \"DESCONTOCONVENIOSUBSECAO\";\n");
  EXPECT_NE(cleared, std::string::npos) << copy.substr(0, 2000);
}

// Without a primary key, a unique key of NOT NULL columns finds the row
// (a unique key on a column that takes NULL does not); isql puts the blob
// back whole.
TEST(StoreCopyWriterTest, UniqueKeyOfNotNullColumnsFindsTheRow) {
  TestDatabase db(
      "store_copy_unique",
      {"CREATE TABLE COM_UNICA (ID INTEGER NOT NULL, OUTRO INTEGER, NOTA BLOB SUB_TYPE TEXT, "
       "CONSTRAINT UQ_OUTRO UNIQUE (OUTRO), CONSTRAINT UQ_ID UNIQUE (ID))",
       "INSERT INTO COM_UNICA VALUES (1, 10, '" + Repeated("é", 9000) + "' || '" + Repeated("ü", 9000) + "')",
       "INSERT INTO COM_UNICA VALUES (2, NULL, NULL)"});
  const std::vector<std::string> tables = {"COM_UNICA"};
  const std::vector<std::string> before = db.ExactDump(tables, {});
  TempDir dir;
  const std::filesystem::path file = dir.path() / "copia.sql";
  {
    Connection connection;
    sorvan::testing::ConnectTo(connection, db);
    const std::vector<std::string_view> names = {"COM_UNICA"};
    FileSink sink(file);
    WriteStoreCopy(connection, PlanPurge(connection, names), {}, TestHeader("x", "y"), sink, {});
  }
  EXPECT_NE(Contents(file).find("\" || 'üüü"), std::string::npos);
  EXPECT_NE(Contents(file).find(" WHERE \"ID\" = 1;\n"), std::string::npos);
  db.Execute({"DELETE FROM COM_UNICA"});
  const auto [succeeded, output] = RunWithIsql(db, file);
  ASSERT_TRUE(succeeded) << output;
  EXPECT_EQ(db.ExactDump(tables, {}), before);
}

// Values and columns no statement of the copy can put back exactly: each
// named by its kind, table, column and row.
TEST(StoreCopyWriterTest, WhatCannotBeCopiedIsNamed) {
  struct Case {
    const char* name;
    std::vector<std::string> ddl;
    CopyProblem::Kind kind;
    const char* column;
    int64_t row;
  };
  const std::string long_text = "'" + std::string(16000, 'a') + "' || '" + std::string(400, 'b') + "'";
  const Case cases[] = {
      {"a row referring to another in a table with no key to find it again",
       {"CREATE TABLE MEDIDAS (ID INTEGER UNIQUE, VALOR INTEGER, "
        "CONSTRAINT FK_MEDIDA FOREIGN KEY (VALOR) REFERENCES MEDIDAS (ID))",
        "INSERT INTO MEDIDAS VALUES (1, NULL)", "INSERT INTO MEDIDAS VALUES (2, 1)"},
       CopyProblem::Kind::kLinkWithoutKey,
       "VALOR",
       2},
      {"a text longer than one literal",
       {"CREATE TABLE MEDIDAS (ID INTEGER NOT NULL PRIMARY KEY, VALOR VARCHAR(20000))",
        "INSERT INTO MEDIDAS VALUES (1, 'curto')", "INSERT INTO MEDIDAS VALUES (2, " + long_text + ")"},
       CopyProblem::Kind::kTextTooLong,
       "VALOR",
       2},
      {"an array",
       {"CREATE TABLE MEDIDAS (ID INTEGER NOT NULL PRIMARY KEY, VALOR INTEGER[3])",
        "INSERT INTO MEDIDAS (ID) VALUES (1)"},
       CopyProblem::Kind::kUnknownType,
       "VALOR",
       0},
  };
  for (const Case& c : cases) {
    TestDatabase db("store_copy_impossible", c.ddl);
    Connection connection;
    sorvan::testing::ConnectTo(connection, db);
    const std::vector<std::string_view> tables = {"MEDIDAS"};
    CountingSink sink;
    try {
      WriteStoreCopy(connection, PlanPurge(connection, tables), {}, TestHeader("x", "y"), sink, {});
      ADD_FAILURE() << c.name << ": copied";
    } catch (const CopyImpossible& e) {
      EXPECT_EQ(e.Finding().kind, c.kind) << c.name;
      EXPECT_EQ(e.Finding().table, "MEDIDAS") << c.name;
      EXPECT_EQ(e.Finding().column, c.column) << c.name;
      EXPECT_EQ(e.Finding().row, c.row) << c.name;
      EXPECT_NE(std::string(e.what()).find("MEDIDAS"), std::string::npos) << e.what();
    }
  }
}

// The server's reading of approximate literals, as approximate_literal.cpp
// models it, checked against the server: each literal chosen equals the
// value built exactly from its binary parts (an integer times a power of
// two, neither rounded).
TEST(StoreCopyWriterTest, ServerReadsLiteralsBackExactly) {
  TestDatabase db("store_copy_literals", {"CREATE TABLE X (I INTEGER)"});
  std::mt19937_64 random(1812);
  for (int query = 0; query < 10; ++query) {
    std::string select = "SELECT 0";
    std::vector<std::string> literals;
    while (literals.size() < 100) {
      const double value =
          std::ldexp(static_cast<double>(random() >> 11), -53) * std::pow(10.0, static_cast<int>(random() % 600) - 300);
      const std::optional<std::string> literal = DoubleLiteral(value);
      if (!literal || value == 0) continue;
      int exponent = 0;
      const double fraction = std::frexp(value, &exponent);
      const auto mantissa = static_cast<int64_t>(std::ldexp(fraction, 53));
      select += " + IIF(CAST(" + *literal + " AS DOUBLE PRECISION) = CAST(" + std::to_string(mantissa) +
                " AS DOUBLE PRECISION) * POWER(2e0, " + std::to_string(exponent - 53) + "), 0, 1)";
      literals.push_back(*literal);
    }
    const auto rows = db.Rows(select + " FROM RDB$DATABASE");
    EXPECT_EQ(rows.at(0).at(0), "0") << "literals read back otherwise among: " << literals.front() << " ...";
  }
}

// Doubles no plain literal brings back (about one in sixteen), the least
// subnormal, the largest magnitude: the copy writes them as an integer times
// a power of two, which the server computes without rounding, into DOUBLE
// PRECISION and FLOAT columns alike; isql and the program's restorer both
// put back the very bits.
TEST(StoreCopyWriterTest, NumbersWithoutAnExactLiteralComeBackAsTheirBits) {
  TestDatabase db("store_copy_power",
                  {"CREATE TABLE NUMEROS (ID INTEGER NOT NULL PRIMARY KEY, D DOUBLE PRECISION, F FLOAT)"});
  std::vector<double> doubles = {std::ldexp(1.0, -1074), -std::numeric_limits<double>::max(),
                                 std::numeric_limits<double>::min(), -std::ldexp(1234567.0, -1074),
                                 std::sqrt(2.0) * 1e-150 * 1e-150};
  std::mt19937_64 random(2026);
  while (doubles.size() < 40) {
    const uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value) && !DoubleLiteral(value)) doubles.push_back(value);
  }
  std::vector<float> floats = {std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::max()};
  while (floats.size() < doubles.size()) {
    const auto bits = static_cast<uint32_t>(random());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) floats.push_back(value);
  }
  std::vector<std::string> inserts, expected;
  for (size_t i = 0; i < doubles.size(); ++i) {
    EXPECT_FALSE(i >= 4 && DoubleLiteral(doubles[i])) << doubles[i];
    const int32_t id = static_cast<int32_t>(i);
    inserts.push_back("INSERT INTO NUMEROS VALUES (" + std::to_string(id) + ", " + *PowerOfTwoExpression(doubles[i]) +
                      ", " + *PowerOfTwoExpression(floats[i]) + ")");
    expected.push_back("NUMEROS|ID=" + Hex(reinterpret_cast<const unsigned char*>(&id), sizeof id) +
                       "|D=" + Hex(reinterpret_cast<const unsigned char*>(&doubles[i]), sizeof(double)) +
                       "|F=" + Hex(reinterpret_cast<const unsigned char*>(&floats[i]), sizeof(float)));
  }
  db.Execute(inserts);
  std::sort(expected.begin(), expected.end());
  const std::vector<std::string> tables = {"NUMEROS"};
  // The server's own computation of the expression gives the bits.
  ASSERT_EQ(db.ExactDump(tables, {}), expected);

  TempDir dir;
  const std::filesystem::path file = dir.path() / "copia.sql";
  {
    Connection connection;
    sorvan::testing::ConnectTo(connection, db);
    const std::vector<std::string_view> names = {"NUMEROS"};
    FileSink sink(file);
    WriteStoreCopy(connection, PlanPurge(connection, names), {}, TestHeader("x", "y"), sink, {});
  }
  const std::string copy = Contents(file);
  // SQRT(2) * 1E-300, as M * 2^E with M odd.
  EXPECT_NE(copy.find(", (CAST(4265308554203411 AS DOUBLE PRECISION) * POWER(2E0, -1048)), "), std::string::npos)
      << copy;
  size_t expressions = 0;
  for (size_t at = copy.find("POWER(2E0, "); at != std::string::npos; at = copy.find("POWER(2E0, ", at + 1)) {
    ++expressions;
  }
  EXPECT_GE(expressions, doubles.size() - 4);
  // The least subnormal has no literal the server reads (5E-324 is past its
  // scale); plain literals wherever they are exact.
  EXPECT_NE(copy.find("VALUES (0, (CAST(1 AS DOUBLE PRECISION) * POWER(2E0, -1074)), 1E-45);\n"), std::string::npos);
  EXPECT_NE(copy.find("VALUES (1, -1.7976931348623157E308, -3.4028234E38);\n"), std::string::npos);

  db.Execute({"UPDATE NUMEROS SET D = 1, F = 2"});
  const auto [succeeded, output] = RunWithIsql(db, file);
  ASSERT_TRUE(succeeded) << output;
  EXPECT_EQ(db.ExactDump(tables, {}), expected);

  db.Execute({"UPDATE NUMEROS SET D = 1, F = 2"});
  const std::vector<std::string_view> names = {"NUMEROS"};
  RestoreWithTheProgram(db, file, names, {});
  EXPECT_EQ(db.ExactDump(tables, {}), expected);
}

// Rows referring to rows of the same table (a product to a later product)
// and tables referring to each other (a section to its main sub-section):
// the INSERTs leave those references NULL, and an UPDATE per referring row,
// after every table's INSERTs, sets them. isql and the restorer both give
// the store back exactly.
TEST(StoreCopyWriterTest, RowsReferringToOtherRowsGetTheirReferencesAfterEveryInsert) {
  TestDatabase db("store_copy_links");
  db.Execute({"ALTER TABLE PRODUTOS ADD CODIGO_PAI VARCHAR(13)", "ALTER TABLE SECAO ADD PRINCIPAL INTEGER"});
  db.Execute({"ALTER TABLE PRODUTOS ADD CONSTRAINT FK_PAI FOREIGN KEY (CODIGO_PAI) REFERENCES PRODUTOS (CODIGO)",
              "ALTER TABLE SUBSECAO ADD CONSTRAINT FK_SUB_SECAO FOREIGN KEY (SECAO) REFERENCES SECAO (CODIGO)",
              "ALTER TABLE SECAO ADD CONSTRAINT FK_PRINCIPAL FOREIGN KEY (PRINCIPAL) REFERENCES SUBSECAO (CODIGO)"});
  db.Execute({"INSERT INTO PRODUTOS (CODIGO, PRODUTO) VALUES ('P1', 'filho')",
              "INSERT INTO PRODUTOS (CODIGO, PRODUTO) VALUES ('P2', 'solto')",
              "INSERT INTO PRODUTOS (CODIGO, PRODUTO) VALUES ('P3', 'pai')",
              "UPDATE PRODUTOS SET CODIGO_PAI = 'P3' WHERE CODIGO = 'P1'",
              "UPDATE PRODUTOS SET CODIGO_PAI = 'P1' WHERE CODIGO = 'P3'",
              "INSERT INTO SECAO (CODIGO, SECAO) VALUES (1, 'Perfumaria')",
              "INSERT INTO SECAO (CODIGO, SECAO) VALUES (2, 'Vazia')",
              "INSERT INTO SUBSECAO (CODIGO, NOME, SECAO) VALUES (10, 'Xampus', 1)",
              "INSERT INTO SUBSECAO (CODIGO, NOME, SECAO) VALUES (11, 'Sabonetes', 1)",
              "UPDATE SECAO SET PRINCIPAL = 11 WHERE CODIGO = 1"});
  const std::vector<std::string> tables = Strings(stages::PurgeOrder());
  const std::vector<std::string> before = db.ExactDump(tables, GeneratorNames());

  TempDir dir;
  const std::filesystem::path file = dir.path() / "copia.sql";
  WrittenCopy written;
  {
    FileSink sink(file);
    written = WriteCopy(db, sink);
  }
  EXPECT_EQ(written.figures.total_rows, 7);
  const std::string copy = Contents(file);
  const std::vector<std::string> lines = Lines(copy);
  size_t last_insert = 0, first_generator = lines.size();
  std::vector<std::string> relinks;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("INSERT INTO ")) last_insert = i;
    if (lines[i].starts_with("SET GENERATOR ") && first_generator == lines.size()) first_generator = i;
    if (lines[i].starts_with("UPDATE ") && lines[i].find(" WHERE ") != std::string::npos) {
      relinks.push_back(lines[i]);
      EXPECT_GT(i, last_insert) << lines[i];
      EXPECT_LT(i, first_generator) << lines[i];
    }
  }
  // Which of the pair's keys the purge clears is the plan's to say; each
  // referring row gets one UPDATE, and no INSERT carries a reference.
  const bool section_cleared = copy.find("UPDATE \"SECAO\" SET \"PRINCIPAL\" = NULL;\n") != std::string::npos;
  std::vector<std::string> wanted = {"UPDATE \"PRODUTOS\" SET \"CODIGO_PAI\" = 'P3' WHERE \"CODIGO\" = 'P1';",
                                     "UPDATE \"PRODUTOS\" SET \"CODIGO_PAI\" = 'P1' WHERE \"CODIGO\" = 'P3';"};
  if (section_cleared) {
    wanted.push_back("UPDATE \"SECAO\" SET \"PRINCIPAL\" = 11 WHERE \"CODIGO\" = 1;");
  } else {
    wanted.push_back("UPDATE \"SUBSECAO\" SET \"SECAO\" = 1 WHERE \"CODIGO\" = 10;");
    wanted.push_back("UPDATE \"SUBSECAO\" SET \"SECAO\" = 1 WHERE \"CODIGO\" = 11;");
  }
  std::sort(relinks.begin(), relinks.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(relinks, wanted) << copy;
  // The INSERT of the row referring to a later row leaves the reference NULL.
  const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("INSERT INTO \"PRODUTOS\"") && line.find("'P1', 'filho'") != std::string::npos;
  });
  ASSERT_NE(first, lines.end()) << copy;
  EXPECT_EQ(first->find("'P3'"), std::string::npos) << *first;

  db.Execute({"UPDATE PRODUTOS SET CODIGO_PAI = NULL", "DELETE FROM PRODUTOS WHERE CODIGO = 'P2'",
              "UPDATE SECAO SET PRINCIPAL = 10 WHERE CODIGO = 1"});
  const auto [succeeded, output] = RunWithIsql(db, file);
  ASSERT_TRUE(succeeded) << output;
  EXPECT_EQ(db.ExactDump(tables, GeneratorNames()), before);

  db.Execute({"UPDATE PRODUTOS SET CODIGO_PAI = NULL", "DELETE FROM PRODUTOS WHERE CODIGO = 'P2'",
              "UPDATE SECAO SET PRINCIPAL = 10 WHERE CODIGO = 1"});
  RestoreWithTheProgram(db, file, stages::PurgeOrder(), stages::GeneratorOrder());
  EXPECT_EQ(db.ExactDump(tables, GeneratorNames()), before);
}

}  // namespace
}  // namespace sorvan::target
