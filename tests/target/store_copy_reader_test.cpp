// Store copy files read back: every literal the writer makes, as the values
// the restorer sends; and each way a file is refused (not a copy, cut
// short, altered, outside the grammar, counts that disagree), with the line.
#include "target/store_copy_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "core/sha256.h"
#include "support/hand_copy.h"
#include "support/temp_dir.h"

#if defined(__linux__)
#include <sys/resource.h>
#endif

namespace sorvan::target {
namespace {

using sorvan::testing::CopyHeaderText;
using sorvan::testing::HandCopy;
using sorvan::testing::TempDir;
using sorvan::testing::WithTrailer;

// The header holds 13 lines; the first statement is on line 14.
constexpr int64_t kFirstStatementLine = 14;

// Numbers, dates, times and booleans are expected through this helper too: the reader hands them
// over as the characters written, not as converted values.
CopyValue Text(std::string text) { return {CopyValue::kText, std::move(text)}; }
CopyValue Bytes(std::string bytes) { return {CopyValue::kBytes, std::move(bytes)}; }
// NULL has a kind of its own, so it cannot equal an empty text or empty bytes, which differ from
// each other by kind as well.
CopyValue Null() { return {CopyValue::kNull, {}}; }

// Walks the file without calling VerifyCopyFile, so neither digest nor counts are asked for here.
// Next refills the same object at each step, hence the copy pushed into the list; a refusal passes
// through to the caller.
std::vector<CopyStatement> AllStatements(const std::filesystem::path& file) {
  CopyStatements statements(file);
  std::vector<CopyStatement> all;
  CopyStatement s;
  while (statements.Next(s)) all.push_back(s);
  return all;
}

// The problem and line of the refusal `read` throws.
template <typename F>
std::pair<CopyFileProblem, int64_t> RefusalOf(F read) {
  // Only CopyFileRefused is caught; an exception of another type leaves the helper and fails the
  // test by itself.
  try {
    read();
  } catch (const CopyFileRefused& e) {
    return {e.problem, e.line};
  }
  ADD_FAILURE() << "no refusal";
  // Reached only after the failure is recorded. Line -1 matches no expected line, so a comparison
  // of the whole pair fails as well.
  return {CopyFileProblem::kUnreadable, -1};
}

// The order is the one a copy must keep: the purge (references emptied, tables deleted), then the
// rows, each followed by its chunks of long text, then the generators and COMMIT. An UPDATE
// without WHERE that sets NULL belongs to the purge.
const std::string kStatements =
    "UPDATE \"CLIENTES\" SET \"CONVENIOS\" = NULL;\n"
    "DELETE FROM \"PRODUTOS\";\n"
    "DELETE FROM \"CLIENTES\";\n"
    "INSERT INTO \"CLIENTES\" (\"CODIGO\", \"NOME\", \"LIMITE\", \"TAXA\", \"FATOR\", \"NASCIMENTO\", \"HORA\", "
    "\"QUANDO\", \"ATIVO\", \"BLOQUEADO\", \"FOTO\", \"OBS\", \"VAZIO\", \"NADA\", \"UM\", \"GRANDE\") VALUES "
    "(-12, 'D''Ávila\nsegunda linha; com ponto e vírgula', 12.30, -0.05, 1.0000000000000001E-1, DATE '2024-01-31', "
    "TIME '10:00:00.0000', TIMESTAMP '2024-01-31 23:59:59.9999', TRUE, FALSE, x'00FF0A27', NULL, '', x'', 3E0, "
    "-1.5E-300);\n"
    "UPDATE \"CLIENTES\" SET \"OBS\" = \"OBS\" || 'mais texto' WHERE \"CODIGO\" = -12 AND \"NOME\" = 'k';\n"
    "INSERT INTO \"Tab \"\"X\"\"\" (\"a b\") VALUES ('ç');\n"
    "SET GENERATOR \"GEN_CLIENTES_ID\" TO 120;\n"
    "SET GENERATOR \"GEN_NEGATIVO\" TO -3;\n"
    "COMMIT;\n";

TEST(StoreCopyReaderTest, EveryLiteralKindReadsAsTheValueTheServerIsSent) {
  const TempDir dir;
  // The last argument is the trailer's row count. It is 2 for the two INSERTs: the UPDATE that
  // appends text continues a row and is not counted. Quotes in a table's name are doubled in the
  // statements but plain in the counts.
  const auto file = dir.Write("copia.sql", HandCopy({{"CLIENTES", 1}, {"PRODUTOS", 0}, {"Tab \"X\"", 1}},
                                                    {{"GEN_CLIENTES_ID", 120}, {"GEN_NEGATIVO", -3}}, kStatements, 2));

  const CopyFileHeader header = VerifyCopyFile(file);
  EXPECT_EQ(header.database, "127.0.0.1:/lojas/São João/TORVALE.FDB");
  EXPECT_EQ(header.identity, "/lojas/São João/TORVALE.FDB|2024-01-31 10:00:00.0000");
  EXPECT_EQ(header.made_at, "2024-02-01 08:30:00");
  EXPECT_EQ(header.made_by, "importacao");
  EXPECT_EQ(header.program, "1.0.0");
  using Counts = std::vector<std::pair<std::string, int64_t>>;
  EXPECT_EQ(header.tables, (Counts{{"CLIENTES", 1}, {"PRODUTOS", 0}, {"Tab \"X\"", 1}}));
  EXPECT_EQ(header.generators, (Counts{{"GEN_CLIENTES_ID", 120}, {"GEN_NEGATIVO", -3}}));
  EXPECT_EQ(header.rows, 2);

  const auto all = AllStatements(file);
  // Two INSERTs, one chunk and two generators. COMMIT is not handed out either.
  ASSERT_EQ(all.size(), 5u);  // the purge is passed over
  const CopyStatement& row = all[0];
  EXPECT_EQ(row.kind, CopyStatement::kInsert);
  EXPECT_EQ(row.table, "CLIENTES");
  EXPECT_EQ(row.line, kFirstStatementLine + 3);
  EXPECT_THAT(row.columns,
              ::testing::ElementsAre("CODIGO", "NOME", "LIMITE", "TAXA", "FATOR", "NASCIMENTO", "HORA", "QUANDO",
                                     "ATIVO", "BLOQUEADO", "FOTO", "OBS", "VAZIO", "NADA", "UM", "GRANDE"));
  // The spelling survives: 12.30 keeps its last zero and 3E0 its exponent, while the words DATE,
  // TIME and TIMESTAMP are dropped. The byte string needs its length of 4 given, because its first
  // byte is zero and would otherwise end it.
  EXPECT_THAT(row.values,
              ::testing::ElementsAre(Text("-12"), Text("D'Ávila\nsegunda linha; com ponto e vírgula"), Text("12.30"),
                                     Text("-0.05"), Text("1.0000000000000001E-1"), Text("2024-01-31"),
                                     Text("10:00:00.0000"), Text("2024-01-31 23:59:59.9999"), Text("TRUE"),
                                     Text("FALSE"), Bytes(std::string("\x00\xFF\x0A\x27", 4)), Null(), Text(""),
                                     Bytes(""), Text("3E0"), Text("-1.5E-300")));

  const CopyStatement& chunk = all[1];
  EXPECT_EQ(chunk.kind, CopyStatement::kAppend);
  EXPECT_EQ(chunk.table, "CLIENTES");
  EXPECT_EQ(chunk.line, kFirstStatementLine + 5);  // the text above holds a line break
  // An append lists the column that grows first and the key columns after it, with the values in
  // the same order, so position alone tells the text from the key.
  EXPECT_THAT(chunk.columns, ::testing::ElementsAre("OBS", "CODIGO", "NOME"));
  EXPECT_THAT(chunk.values, ::testing::ElementsAre(Text("mais texto"), Text("-12"), Text("k")));

  EXPECT_EQ(all[2].table, "Tab \"X\"");
  EXPECT_THAT(all[2].columns, ::testing::ElementsAre("a b"));
  EXPECT_EQ(all[3].kind, CopyStatement::kGenerator);
  EXPECT_EQ(all[3].table, "GEN_CLIENTES_ID");
  EXPECT_EQ(all[3].generator_value, 120);
  EXPECT_EQ(all[4].generator_value, -3);
}

// A double as an integer times a power of two; the references the INSERTs
// leave NULL, set after every row: the columns set, then the key.
TEST(StoreCopyReaderTest, PowersOfTwoAndReferencesSetAfterTheRows) {
  // The purge's UPDATE and the later ones set the same column; the WHERE with a key is what makes
  // the later ones links to restore and not part of the purge.
  const TempDir dir;
  const std::string statements =
      "UPDATE \"P\" SET \"PAI\" = NULL;\n"
      "DELETE FROM \"P\";\n"
      "INSERT INTO \"P\" (\"ID\", \"K\", \"PAI\", \"PESO\") VALUES (1, 'a', NULL, "
      "(CAST(-9007199254740991 AS DOUBLE PRECISION) * POWER(2E0, 971)));\n"
      "INSERT INTO \"P\" (\"ID\", \"K\", \"PAI\", \"PESO\") VALUES (2, 'b', NULL, "
      "(CAST(1 AS DOUBLE PRECISION) * POWER(2E0, -1074)));\n"
      "UPDATE \"P\" SET \"PAI\" = 2, \"OUTRO\" = NULL WHERE \"ID\" = 1 AND \"K\" = 'a';\n"
      "UPDATE \"P\" SET \"PAI\" = 1 WHERE \"ID\" = 2 AND \"K\" = 'b';\n"
      "SET GENERATOR \"G\" TO 1;\n"
      "COMMIT;\n";
  const auto file = dir.Write("copia.sql", HandCopy({{"P", 2}}, {{"G", 1}}, statements, 2));
  EXPECT_EQ(VerifyCopyFile(file).rows, 2);  // the UPDATEs are no rows
  const auto all = AllStatements(file);
  ASSERT_EQ(all.size(), 5u);
  // The two ends of a double's range: 2^53 - 1 times 2^971 is the largest finite value, here
  // negative, and 2^-1074 the smallest above zero. Integer and exponent are kept apart, so nothing
  // is rounded on the way.
  CopyValue largest{CopyValue::kPowerOfTwo, "-9007199254740991"};
  largest.binary_exponent = 971;
  CopyValue least{CopyValue::kPowerOfTwo, "1"};
  least.binary_exponent = -1074;
  EXPECT_THAT(all[0].values, ::testing::ElementsAre(Text("1"), Text("a"), Null(), largest));
  EXPECT_THAT(all[1].values, ::testing::ElementsAre(Text("2"), Text("b"), Null(), least));

  const CopyStatement& link = all[2];
  EXPECT_EQ(link.kind, CopyStatement::kRelink);
  EXPECT_EQ(link.table, "P");
  EXPECT_EQ(link.line, kFirstStatementLine + 4);
  // The first `assigned` columns are set and the rest are the key. With 2 here, PAI and OUTRO are
  // set where ID and K match; NULL is allowed among the set values as long as another one is not
  // NULL.
  EXPECT_EQ(link.assigned, 2u);
  EXPECT_THAT(link.columns, ::testing::ElementsAre("PAI", "OUTRO", "ID", "K"));
  EXPECT_THAT(link.values, ::testing::ElementsAre(Text("2"), Null(), Text("1"), Text("a")));
  EXPECT_EQ(all[3].kind, CopyStatement::kRelink);
  EXPECT_EQ(all[3].assigned, 1u);
  EXPECT_EQ(all[4].kind, CopyStatement::kGenerator);

  // A reference to a table the header does not name.
  const auto stray = dir.Write(
      "estranha.sql", HandCopy({{"P", 0}}, {}, "UPDATE \"Q\" SET \"PAI\" = 1 WHERE \"ID\" = 2;\nCOMMIT;\n", 0));
  EXPECT_EQ(RefusalOf([&] { VerifyCopyFile(stray); }),
            std::make_pair(CopyFileProblem::kMalformed, kFirstStatementLine));
}

TEST(StoreCopyReaderTest, TheHeaderAloneIsReadWithoutTheRest) {
  const TempDir dir;
  // A copy cut short after its header still shows what it is.
  const auto file = dir.Write("copia.sql", CopyHeaderText({{"CLIENTES", 7}}, {{"GEN_CLIENTES_ID", 9}}) + "INSERT IN");
  // ReadCopyHeader answers although the file breaks off in the middle of "INSERT IN" and has no
  // trailer; VerifyCopyFile below refuses the same file.
  const CopyFileHeader header = ReadCopyHeader(file);
  EXPECT_EQ(header.made_by, "importacao");
  EXPECT_EQ(header.tables.at(0), (std::pair<std::string, int64_t>{"CLIENTES", 7}));
  EXPECT_EQ(header.generators.at(0).second, 9);
  EXPECT_EQ(RefusalOf([&] { VerifyCopyFile(file); }).first, CopyFileProblem::kCutShort);
}

TEST(StoreCopyReaderTest, LongLiteralsCrossTheReadersBuffers) {
  const TempDir dir;
  std::string text, literal;
  // Every hundredth step adds a quote and a line break, the quote doubled in the literal. The
  // other steps add a two-byte letter, so 40,200 bytes of literal give many places where a
  // buffer's edge could split a letter or a doubled quote.
  for (int i = 0; i < 20000; ++i) {
    text += i % 100 == 0 ? "'\n" : "ã";
    literal += i % 100 == 0 ? "''\n" : "ã";
  }
  std::string hex;
  std::string bytes;
  // All 256 byte values, 64 times over, zero and the quote's code included. For i = 171 the digits
  // are 171 / 16 = 10 and 171 % 16 = 11, written "AB".
  for (int i = 0; i < 16384; ++i) {
    bytes += static_cast<char>(i % 256);
    static const char kHex[] = "0123456789ABCDEF";
    hex += kHex[(i % 256) / 16];
    hex += kHex[i % 16];
  }
  std::string statements;
  // Three equal rows let an error in one row's length show in the next, either in its values or in
  // its line.
  for (int row = 0; row < 3; ++row) {
    statements += "INSERT INTO \"T\" (\"ID\", \"TEXTO\", \"DADOS\") VALUES (" + std::to_string(row) + ", '" + literal +
                  "', x'" + hex + "');\n";
  }
  const auto file = dir.Write("copia.sql", HandCopy({{"T", 3}}, {}, statements + "COMMIT;\n", 3));
  EXPECT_EQ(VerifyCopyFile(file).rows, 3);
  const auto all = AllStatements(file);
  ASSERT_EQ(all.size(), 3u);
  for (const CopyStatement& s : all) {
    EXPECT_EQ(s.values[1], Text(text));
    EXPECT_EQ(s.values[2], Bytes(bytes));
  }
  // Each row takes 1 + 200 lines, its own and the breaks inside its text, so the third starts at
  // 14 + 402 = 416.
  EXPECT_EQ(all[2].line, kFirstStatementLine + 2 * (1 + 200));
}

#if defined(__linux__)
// The most memory the process has held so far, in KiB.
long PeakMemory() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(StoreCopyReaderTest, AFileFarLargerThanTheReadersBuffersIsReadInPieces) {
#ifdef __SANITIZE_ADDRESS__
  // Its shadow memory and the quarantine of freed blocks grow the peak
  // whatever the reader does (scripts/sanitize.sh).
  GTEST_SKIP() << "peak memory is AddressSanitizer's here";
#endif
  const TempDir dir;
  const auto file = dir.path() / "grande.sql";
  constexpr int kRows = 12000;
  {
    // 12,000 rows of about 1.4 KiB: some 16 MiB, written as it goes.
    std::ofstream out(file, std::ios::binary);
    Sha256 sha;
    // File and digest are fed the same bytes piece by piece, so the whole text is never held in
    // memory, which would raise the peak before the measurement starts.
    const auto write = [&](const std::string& text) {
      out << text;
      sha.Update(text);
    };
    write(CopyHeaderText({{"T", kRows}}, {}));
    const std::string text(1400, 'a');
    for (int row = 0; row < kRows; ++row) {
      write("INSERT INTO \"T\" (\"ID\", \"TEXTO\") VALUES (" + std::to_string(row) + ", '" + text + "');\n");
    }
    write("COMMIT;\n-- linhas: " + std::to_string(kRows) + "\n");
    // Written past the helper, since the digest covers everything before its own line, the row
    // count included, and cannot cover itself.
    out << "-- sha256: " << sha.HexDigest() << "\n";
  }
  ASSERT_GT(std::filesystem::file_size(file), 16'000'000u);
  // Taken after the file is written and closed, so what writing cost is already in the baseline.
  const long before = PeakMemory();
  EXPECT_EQ(VerifyCopyFile(file).rows, kRows);
  CopyStatements statements(file);
  CopyStatement s;
  int rows = 0;
  // Only the latest first value is kept. Collecting the statements, as AllStatements does, would
  // hold the file's contents and spoil the measurement.
  CopyValue last;
  while (statements.Next(s)) {
    ++rows;
    last = s.values.at(0);
  }
  EXPECT_EQ(rows, kRows);
  EXPECT_EQ(last, Text(std::to_string(kRows - 1)));
  // The limit is 8 MiB, about half the file, and it spans both passes, the verification and the
  // walk. Reading the file whole in either would go past it.
  EXPECT_LT(PeakMemory() - before, 8 * 1024) << "KiB more at the peak";
}
#endif

// The line between the two problems: a file that ends before a complete digest line, its line
// break included, is cut short; one with a complete trailer whose digest does not match is
// altered.
TEST(StoreCopyReaderTest, ACopyCutShortIsToldFromAnAlteredOne) {
  const TempDir dir;
  const std::string whole = HandCopy({{"CLIENTES", 1}, {"PRODUTOS", 0}, {"Tab \"X\"", 1}},
                                     {{"GEN_CLIENTES_ID", 120}, {"GEN_NEGATIVO", -3}}, kStatements, 2);
  // "COMMIT;\n" has 8 characters, so this is the position just after it, where the trailer begins.
  const size_t commit = whole.find("COMMIT;\n") + 8;
  const size_t in_row = whole.find("segunda linha");
  const size_t digest_line = whole.rfind("-- sha256:");
  struct Case {
    const char* what;
    std::string bytes;
    CopyFileProblem problem;
  };
  std::string altered = whole;
  // 12.30 becomes 13.30: still a well-formed number of the same length, so nothing but the digest
  // can tell.
  altered[whole.find("12.30") + 1] = '3';
  std::string digest_altered = whole;
  // "-- sha256: " takes 11 characters, so position 20 is the tenth digit of the digest. Choosing
  // between 'a' and 'b' makes sure that it changes and is still a hexadecimal digit.
  digest_altered[digest_line + 20] = digest_altered[digest_line + 20] == 'a' ? 'b' : 'a';
  const Case cases[] = {
      {"empty file", "", CopyFileProblem::kCutShort},
      {"first line cut", whole.substr(0, 20), CopyFileProblem::kCutShort},
      {"header only", whole.substr(0, whole.find("DELETE")), CopyFileProblem::kCutShort},
      {"cut inside a literal", whole.substr(0, in_row), CopyFileProblem::kCutShort},
      {"no trailer", whole.substr(0, commit), CopyFileProblem::kCutShort},
      {"no digest", whole.substr(0, digest_line), CopyFileProblem::kCutShort},
      {"digest cut", whole.substr(0, whole.size() - 5), CopyFileProblem::kCutShort},
      {"no line break after the digest", whole.substr(0, whole.size() - 1), CopyFileProblem::kCutShort},
      {"a value changed", altered, CopyFileProblem::kAltered},
      {"the digest changed", digest_altered, CopyFileProblem::kAltered},
      {"a line added", whole.substr(0, commit) + "-- x\n" + whole.substr(commit), CopyFileProblem::kAltered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = dir.Write("copia.sql", c.bytes);
    EXPECT_EQ(RefusalOf([&] { VerifyCopyFile(file); }).first, c.problem);
  }

  // Walked without the digest, a copy cut inside a row stops at that row.
  const auto file = dir.Write("copia.sql", whole.substr(0, in_row));
  CopyStatements statements(file);
  CopyStatement s;
  // A single Next is enough: it passes over the purge and runs into the end of the file inside the
  // first row.
  const auto refusal = RefusalOf([&] { statements.Next(s); });
  EXPECT_EQ(refusal.first, CopyFileProblem::kCutShort);
  EXPECT_EQ(refusal.second, kFirstStatementLine + 4);  // where the file ends, inside the row's text
}

TEST(StoreCopyReaderTest, AFileOfAnotherKindIsNoCopy) {
  const TempDir dir;
  // Another script, a later format number, a lower-case name and a byte order mark before the
  // right words. The first line has to match exactly, byte for byte.
  for (const std::string first :
       {"SET SQL DIALECT 3;", "-- Sorvan: copia dos dados substituidos pela importacao (formato 2)",
        "-- sorvan: copia dos dados substituidos pela importacao (formato 1)", "\xEF\xBB\xBF-- Sorvan: copia"}) {
    SCOPED_TRACE(first);
    // A trailer is added so that the file is not refused for lacking one; the first line alone
    // decides.
    const auto file = dir.Write("copia.sql", WithTrailer(first + "\nCOMMIT;\n", 0));
    EXPECT_EQ(RefusalOf([&] { VerifyCopyFile(file); }), std::make_pair(CopyFileProblem::kNotACopy, int64_t{1}));
    EXPECT_EQ(RefusalOf([&] { ReadCopyHeader(file); }).first, CopyFileProblem::kNotACopy);
  }
  // 100,000 bytes without a line break: the first line never ends, yet the answer is "not a copy"
  // and not "cut short", because these bytes do not begin as a copy's first line does.
  const auto binary = dir.Write("foto.jpg", std::string(100000, '\xFF'));
  EXPECT_EQ(RefusalOf([&] { VerifyCopyFile(binary); }).first, CopyFileProblem::kNotACopy);
  EXPECT_EQ(RefusalOf([&] { ReadCopyHeader(binary); }).first, CopyFileProblem::kNotACopy);
  EXPECT_EQ(RefusalOf([&] { VerifyCopyFile(dir.path() / "nao-existe.sql"); }).first, CopyFileProblem::kUnreadable);
  try {
    VerifyCopyFile(dir.Write("outro.sql", "SELECT 1;\n"));
    FAIL();
  } catch (const CopyFileRefused& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("não é uma cópia dos dados substituídos"));
    EXPECT_THAT(e.what(), ::testing::HasSubstr("outro.sql"));
  }
}

TEST(StoreCopyReaderTest, AStatementOutsideTheGrammarIsRefusedWithItsLine) {
  const TempDir dir;
  const std::string insert = "INSERT INTO \"T\" (\"A\") VALUES (1);\n";
  struct Case {
    const char* what;
    std::string statements;  // the second statement (line kFirstStatementLine + 1) is the wrong one
  };
  // Besides the form of a statement, the cases hold the order (rows with their chunks, references,
  // generators) and the limits of a power of two: 2^53 is one past the largest integer allowed,
  // 2^-1075 is under the least subnormal, and 3 times 2^1023 exceeds the largest double.
  const Case cases[] = {
      {"another statement", insert + "DROP TABLE \"T\";\n"},
      {"a name not quoted", insert + "INSERT INTO T (\"A\") VALUES (1);\n"},
      {"two blanks", insert + "INSERT INTO  \"T\" (\"A\") VALUES (1);\n"},
      {"an expression", insert + "INSERT INTO \"T\" (\"A\") VALUES (1+1);\n"},
      {"a function", insert + "INSERT INTO \"T\" (\"A\") VALUES (CURRENT_DATE);\n"},
      {"lower-case hex", insert + "INSERT INTO \"T\" (\"A\") VALUES (x'0a');\n"},
      {"odd hex", insert + "INSERT INTO \"T\" (\"A\") VALUES (x'0A1');\n"},
      {"a date's shape", insert + "INSERT INTO \"T\" (\"A\") VALUES (DATE '2024-1-31');\n"},
      {"a time without its decimals", insert + "INSERT INTO \"T\" (\"A\") VALUES (TIME '10:00:00');\n"},
      {"more values than columns", insert + "INSERT INTO \"T\" (\"A\") VALUES (1, 2);\n"},
      {"two statements on a line", insert + "INSERT INTO \"T\" (\"A\") VALUES (1); COMMIT;\n"},
      {"a comment", insert + "/* nada */\n"},
      {"a blank line", insert + "\n"},
      {"text outside UTF-8", insert + "INSERT INTO \"T\" (\"A\") VALUES ('\xE7');\n"},
      {"a purge after the rows", insert + "DELETE FROM \"T\";\n"},
      {"a row after the generators", "SET GENERATOR \"G\" TO 1;\n" + insert},
      {"a chunk of another table", insert + "UPDATE \"U\" SET \"A\" = \"A\" || 'x' WHERE \"ID\" = 1;\n"},
      {"a chunk of another column", insert + "UPDATE \"T\" SET \"A\" = \"B\" || 'x' WHERE \"ID\" = 1;\n"},
      {"a chunk with no key", insert + "UPDATE \"T\" SET \"A\" = \"A\" || 'x';\n"},
      {"a generator's value as text", insert + "SET GENERATOR \"G\" TO '1';\n"},
      {"lower-case keyword", insert + "insert into \"T\" (\"A\") values (1);\n"},
      {"a power of two times an integer past 53 bits",
       insert + "INSERT INTO \"T\" (\"A\") VALUES ((CAST(9007199254740992 AS DOUBLE PRECISION) * POWER(2E0, 0)));\n"},
      {"a power of two below the least subnormal",
       insert + "INSERT INTO \"T\" (\"A\") VALUES ((CAST(1 AS DOUBLE PRECISION) * POWER(2E0, -1075)));\n"},
      {"a product past the largest double",
       insert + "INSERT INTO \"T\" (\"A\") VALUES ((CAST(3 AS DOUBLE PRECISION) * POWER(2E0, 1023)));\n"},
      {"a power of three",
       insert + "INSERT INTO \"T\" (\"A\") VALUES ((CAST(1 AS DOUBLE PRECISION) * POWER(3E0, 2)));\n"},
      {"a mantissa with decimals",
       insert + "INSERT INTO \"T\" (\"A\") VALUES ((CAST(1.5 AS DOUBLE PRECISION) * POWER(2E0, 2)));\n"},
      {"a reference set to NULL alone", insert + "UPDATE \"T\" SET \"A\" = NULL WHERE \"ID\" = 1;\n"},
      {"a reference whose key is NULL", insert + "UPDATE \"T\" SET \"A\" = 1 WHERE \"ID\" = NULL;\n"},
      {"a reference with no key", insert + "UPDATE \"T\" SET \"A\" = 1;\n"},
      {"a reference naming a column twice", insert + "UPDATE \"T\" SET \"A\" = 1 WHERE \"A\" = 2;\n"},
      {"a row after the references", "UPDATE \"T\" SET \"A\" = 1 WHERE \"ID\" = 1;\n" + insert},
      {"a chunk after the references",
       "UPDATE \"T\" SET \"A\" = 1 WHERE \"ID\" = 1;\nUPDATE \"T\" SET \"B\" = \"B\" || 'x' WHERE \"ID\" = 1;\n"},
      {"a generator before the references",
       "SET GENERATOR \"G\" TO 1;\nUPDATE \"T\" SET \"A\" = 1 WHERE \"ID\" = 1;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The counts given here do not fit most cases, and wrong counts are also kMalformed. The line
    // in the expected pair is therefore what shows that the statement itself was refused.
    const auto file = dir.Write("copia.sql", HandCopy({{"T", 2}}, {{"G", 1}}, c.statements + "COMMIT;\n", 2));
    EXPECT_EQ(RefusalOf([&] { VerifyCopyFile(file); }),
              std::make_pair(CopyFileProblem::kMalformed, kFirstStatementLine + 1));
  }
}

TEST(StoreCopyReaderTest, AHeaderOutsideTheGrammarIsRefused) {
  const TempDir dir;
  // A good header for an empty table and the shortest body; each case then spoils one place in it.
  const std::string good = CopyHeaderText({{"T", 0}}, {}) + "COMMIT;\n";
  struct Case {
    const char* what;
    std::string from, to;
    // The line in the edited text. With "programa" removed, the line that followed it moves up to
    // 6 and is the one refused; with two keys swapped, the first out of place is reported.
    int64_t line;
  };
  const Case cases[] = {
      {"a key missing", "-- programa: 1.0.0\n", "", 6},
      {"keys swapped", "-- feita_em: 2024-02-01 08:30:00\n-- feita_por: importacao\n",
       "-- feita_por: importacao\n-- feita_em: 2024-02-01 08:30:00\n", 4},
      {"a count that is no number", "-- tabelas: T=0", "-- tabelas: T=zero", 7},
      {"a run of another kind", "-- feita_por: importacao", "-- feita_por: exportacao", 5},
      {"a time of another shape", "-- feita_em: 2024-02-01 08:30:00", "-- feita_em: 01/02/2024 08:30", 4},
      {"a setting missing", "SET BAIL ON;\n", "", 12},
      {"a line that is no comment", "-- isql-fb", "isql-fb", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = good;
    text.replace(text.find(c.from), c.from.size(), c.to);
    // The trailer is made after the edit, so its digest fits the edited text and the refusal must
    // come from the header's form.
    const auto file = dir.Write("copia.sql", WithTrailer(text, 0));
    EXPECT_EQ(RefusalOf([&] { VerifyCopyFile(file); }), std::make_pair(CopyFileProblem::kMalformed, c.line));
  }
}

TEST(StoreCopyReaderTest, CountsThatDisagreeWithTheRowsAreRefused) {
  const TempDir dir;
  // Two rows of T, one of U and generator G at 5: the figures that the header and the trailer have
  // to agree with.
  const std::string rows =
      "INSERT INTO \"T\" (\"A\") VALUES (1);\nINSERT INTO \"T\" (\"A\") VALUES (2);\nINSERT INTO \"U\" (\"A\") "
      "VALUES (3);\nSET GENERATOR \"G\" TO 5;\nCOMMIT;\n";
  struct Case {
    const char* what;
    sorvan::testing::NamedCounts tables, generators;
    int64_t rows;
  };
  // Each case departs from the right figures in one entry. The table named twice has the right
  // count both times, so it is the repetition that is refused.
  const Case cases[] = {
      {"a table's count", {{"T", 3}, {"U", 1}}, {{"G", 5}}, 3},
      {"the trailer's count", {{"T", 2}, {"U", 1}}, {{"G", 5}}, 4},
      {"a table the header leaves out", {{"T", 2}}, {{"G", 5}}, 3},
      {"a table twice", {{"T", 2}, {"U", 1}, {"T", 2}}, {{"G", 5}}, 3},
      {"a generator's value", {{"T", 2}, {"U", 1}}, {{"G", 6}}, 3},
      {"a generator the header leaves out", {{"T", 2}, {"U", 1}}, {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = dir.Write("copia.sql", HandCopy(c.tables, c.generators, rows, c.rows));
    EXPECT_EQ(RefusalOf([&] { VerifyCopyFile(file); }).first, CopyFileProblem::kMalformed);
  }
  // The same statements with the right figures pass, which shows that the refusals above came from
  // the figures and not from the statements.
  const auto file = dir.Write("copia.sql", HandCopy({{"T", 2}, {"U", 1}}, {{"G", 5}}, rows, 3));
  EXPECT_EQ(VerifyCopyFile(file).rows, 3);
}

}  // namespace
}  // namespace sorvan::target
