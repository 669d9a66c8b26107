// LegacyTable: opening from the folder, binding the declared fields, walking
// live records, reading values and looking records up.
#include "legacy/legacy_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "core/failure.h"
#include "core/paths.h"
#include "support/dbf_writer.h"
#include "support/temp_dir.h"

namespace sorvan::legacy {
namespace {

using sorvan::testing::DbfField;
using sorvan::testing::DbfWriter;
using sorvan::testing::TempDir;
using ::testing::HasSubstr;

// These are the fields a table must have to open as kStock. The files made by StockWriter also
// carry LOT, which is left out here so that the tests can show what happens to an undeclared
// field.
constexpr FieldDecl kStockFields[] = {
    {"CODE", FieldKind::kText, 13},
    {"QTY", FieldKind::kFloat, 0},
};
const TableDecl kStock{"TBStock", "STOCK01.DBF", kStockFields};

// A record is 31 bytes: the one-byte deletion mark, then 13 + 5 + 12. Tests may add fewer values
// than there are fields, as in Add({"A1"}).
DbfWriter StockWriter() { return DbfWriter({{"CODE", 'C', 13}, {"LOT", 'C', 5}, {"QTY", 'N', 12, 3}}); }

// A table of kStock over `writer`'s bytes in a fresh folder.
class StockTable {
 public:
  // The file has to be in the folder, and the folder set, before Open looks for it. The name comes
  // from the declaration, so a test with its own TableDecl gets a file that matches it.
  explicit StockTable(const DbfWriter& writer, const TableDecl& decl = kStock) : table(decl) {
    writer.WriteTo(dir.path() / std::string(decl.file_name));
    table.SetDatabaseName(dir.path().string());
    table.Open();
  }
  // The walk moves the table's own position: it restarts from the first live record wherever the
  // table stood, and leaves the table at the end.
  std::vector<std::string> WalkCodes() {
    std::vector<std::string> codes;
    for (table.First(); !table.Eof(); table.Next()) codes.push_back(table.AsString("CODE"));
    return codes;
  }
  // dir is declared before table, so it is built first and destroyed last, and the folder outlives
  // the table opened from it.
  TempDir dir;
  LegacyTable table;
};

// Success comes back as the text "opened", so callers can compare either outcome as a string. Only
// Failure is caught, and any other exception ends the test as an error.
std::string OpenFailure(LegacyTable& table) {
  try {
    table.Open();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "opened";
}

// ---- opening ----

TEST(LegacyTable, IsClosedUntilOpened) {
  LegacyTable table(kStock);
  table.SetDatabaseName("C:\\Dados\\PX");
  EXPECT_FALSE(table.Active());
}

// Where the table's file is looked for: found whatever the letter case of
// its name, in a folder with accents; otherwise the failure names the full
// path looked at and says what the operator gave instead (no such folder,
// a folder without the file, an empty folder, a folder of other tables, a
// table file instead of its folder, several files told apart only by case,
// an empty text, the store's database or its folder instead of the legacy
// folder).
TEST(LegacyTable, MissingFileSaysWhatTheFolderHolds) {
  // Each member has a default, so a row names only what differs. The designators must keep this
  // declaration order.
  struct Case {
    const char* name = "";
    std::vector<std::string> files = {};  // written into the temporary folder, one record "A1" each
    std::string folder = "";              // given to SetDatabaseName, under the temporary folder (none: itself)
    std::vector<std::string> says = {};   // in the failure; none: the table opens on "A1"
    std::vector<std::string> path = {};   // the full path the failure names, under the temporary folder
    bool given_as_is = false;             // `folder` given as it is (relative to the working folder)
    bool needs_case = false;              // only where the file system tells letter cases apart
  };
  // The rows differ in what the folder holds and in how it is given. With MATER03I.DBF,
  // clien01i.txt and CONVE23I.dbf, the message has to list the two tables sorted by name and leave
  // out the .txt. A folder with TORVALE.FDB counts as the store's only while it has no .DBF, so
  // adding MATER03I.DBF brings back the ordinary list of tables.
  const Case cases[] = {
      {.name = "no such folder",
       .folder = "NoSuchFolder",
       .says = {"a pasta", "não existe"},
       .path = {"NoSuchFolder", "STOCK01.DBF"}},
      {.name = "a relative folder",
       .folder = "no-such-legacy-folder",
       .says = {"não existe"},
       .path = {"no-such-legacy-folder", "STOCK01.DBF"},
       .given_as_is = true},
      {.name = "no file", .says = {"não existe na pasta"}, .path = {"STOCK01.DBF"}},
      {.name = "empty folder", .says = {"que não tem nenhuma tabela .DBF (é a pasta das tabelas do PX-DATA?)"}},
      {.name = "other tables",
       .files = {"MATER03I.DBF", "clien01i.txt", "CONVE23I.dbf"},
       .says = {"(as tabelas .DBF que ela tem: CONVE23I.dbf, MATER03I.DBF)"}},
      {.name = "a table given instead of its folder",
       .files = {"MATER03I.DBF"},
       .folder = "MATER03I.DBF",
       .says = {"é um arquivo: informe a pasta"}},
      {.name = "an empty text", .says = {"A pasta do PX-DATA está em branco"}, .given_as_is = true},
      {.name = "blanks only", .folder = "  ", .says = {"A pasta do PX-DATA está em branco"}, .given_as_is = true},
      {.name = "the store's database given instead of the folder",
       .files = {"TORVALE.FDB"},
       .folder = "TORVALE.FDB",
       .says = {"é o de um banco de dados do Sorvan (um arquivo .FDB), não a pasta do sistema antigo"},
       .path = {"TORVALE.FDB"}},
      {.name = "a path to a database that is not there",
       .folder = PathToUtf8(std::filesystem::path("Sorvan") / "Loja.fdb"),  // as this system writes paths
       .says = {"é o de um banco de dados do Sorvan", "informe a pasta que contém as tabelas .DBF do PX-DATA"},
       .path = {"Sorvan", "Loja.fdb"}},
      {.name = "the store's folder",
       .files = {"TORVALE.FDB", "importacao-sorvan.ini"},
       .says = {"é a do banco de dados do Sorvan (tem o TORVALE.FDB e nenhuma tabela .DBF), não a pasta do sistema "
                "antigo"}},
      {.name = "a legacy folder that also holds a TORVALE.FDB",
       .files = {"TORVALE.FDB", "MATER03I.DBF"},
       .says = {"(as tabelas .DBF que ela tem: MATER03I.DBF)"}},
      {.name = "another letter case", .files = {"stock01.dbf"}},
      {.name = "several files told apart by case",
       .files = {"stock01.dbf", "Stock01.DBF"},
       .says = {"vários arquivos"},
       .needs_case = true},
      {.name = "accents in the folder's name", .files = {"Importação/STOCK01.DBF"}, .folder = "Importação"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row keeps one row's files out of the next row's message.
    TempDir dir;
    for (const std::string& f : c.files) {
      const std::filesystem::path file = dir.path() / PathFromUtf8(f);
      // A name such as "Importação/STOCK01.DBF" has a folder in it, which must exist before the
      // file can be written.
      std::filesystem::create_directories(file.parent_path());
      // Whatever its name, each file holds a valid stock table, so a row that fails does so
      // because of names and places and not because of the content.
      StockWriter().Add({"A1", "L", "1"}).WriteTo(file);
    }
    // The row wants two files that differ only by case. Where case is ignored they are one file,
    // which also answers to STOCK01.DBF, so there is nothing ambiguous to test. Where case counts,
    // neither has that exact name and the row runs.
    if (c.needs_case && std::filesystem::exists(dir.path() / "STOCK01.DBF")) continue;  // case ignored here
    LegacyTable table(kStock);
    const std::filesystem::path folder = c.folder.empty() ? dir.path() : dir.path() / PathFromUtf8(c.folder);
    // given_as_is passes the text untouched. For the row with an empty text this is what sends ""
    // to the table, where the line above would have put the temporary folder in its place.
    table.SetDatabaseName(c.given_as_is ? c.folder : PathToUtf8(folder));
    // A row without expected messages is one that must open, so it checks the record and skips the
    // failure checks below.
    if (c.says.empty()) {
      table.Open();
      EXPECT_EQ(table.AsString("CODE"), "A1");
      EXPECT_EQ(table.RecordCount(), 1);
      continue;
    }
    const std::string message = OpenFailure(table);
    for (const std::string& text : c.says) EXPECT_THAT(message, HasSubstr(text));
    if (!c.path.empty()) {
      // A relative folder is resolved against the working folder, so for such a row the message
      // has to name the absolute path: "no-such-legacy-folder" becomes
      // current_path()/no-such-legacy-folder/STOCK01.DBF.
      std::filesystem::path full = c.given_as_is ? std::filesystem::current_path() : dir.path();
      for (const std::string& part : c.path) full /= part;
      EXPECT_THAT(message, HasSubstr(full.string()));
    }
    EXPECT_FALSE(table.Active());
  }
}

TEST(LegacyTable, FolderCannotChangeWhileOpen) {
  StockTable stock(StockWriter());
  // The refusal depends on the table being open and not on the folder given: after Close the same
  // path is accepted, and it is not checked until the next Open.
  EXPECT_THROW(stock.table.SetDatabaseName("/elsewhere"), Failure);
  stock.table.Close();
  EXPECT_NO_THROW(stock.table.SetDatabaseName("/elsewhere"));
}

TEST(LegacyTable, OpeningAnOpenTableKeepsItsPosition) {
  StockTable stock(StockWriter().Add({"A1"}).Add({"B2"}));
  stock.table.Next();
  // A second Open has to do nothing. Reopening the file would put the table back on A1.
  stock.table.Open();
  EXPECT_EQ(stock.table.AsString("CODE"), "B2");
}

TEST(LegacyTable, ClosedTableRefusesReadsAndClosingTwiceIsHarmless) {
  StockTable stock(StockWriter().Add({"A1"}));
  // The reference is taken while the table is open and kept across Close and Open. Reads through
  // it throw in between, and afterwards it works without another FieldByName, so callers may hold
  // on to field references.
  LegacyField& code = stock.table.FieldByName("CODE");
  stock.table.Close();
  stock.table.Close();
  EXPECT_FALSE(stock.table.Active());
  EXPECT_THROW(code.AsString(), Failure);
  EXPECT_THROW(stock.table.RecordCount(), Failure);
  stock.table.Open();
  EXPECT_EQ(code.AsString(), "A1");  // the same field object binds again
}

TEST(LegacyTable, UnknownCodePageMarkFailsTheOpen) {
  LegacyTable table(kStock);
  TempDir dir;
  // The file has no records, so the refusal comes from the mark in the header at Open, before any
  // text is decoded. The message shows the byte so that the mark can be identified.
  StockWriter().CodePageMark(0x05).WriteTo(dir.path() / "STOCK01.DBF");
  table.SetDatabaseName(dir.path().string());
  EXPECT_THAT(OpenFailure(table), HasSubstr("(byte 0x05)"));
}

// ---- binding declared fields ----

TEST(LegacyTable, MissingDeclaredFieldFailsWithFieldNotFound) {
  TempDir dir;
  // CODE is there and QTY is not, so one missing field is enough to refuse the whole table, even
  // with no record to read. The message has to name both the field and the file.
  DbfWriter({{"CODE", 'C', 13}}).WriteTo(dir.path() / "STOCK01.DBF");
  LegacyTable table(kStock);
  table.SetDatabaseName(dir.path().string());
  const std::string message = OpenFailure(table);
  EXPECT_THAT(message, HasSubstr("Field 'QTY' not found"));
  EXPECT_THAT(message, HasSubstr("STOCK01.DBF"));
}

TEST(LegacyTable, FieldNamesBindWithoutRegardToLetterCase) {
  // Case is ignored twice: when the declared "CODE" is matched to the file's "code", and when the
  // caller asks for "qty". The stored 2.5 is 25000 ten-thousandths.
  StockTable stock(DbfWriter({{"code", 'C', 13}, {"Qty", 'N', 5, 1}}).Add({"x1", "2.5"}));
  EXPECT_EQ(stock.table.AsString("CODE"), "x1");
  EXPECT_EQ(stock.table.AsCurrency("qty"), Currency::FromScaled(25000));
}

// One pairing of a declared kind with a field as the file describes it. The version byte is part
// of the case because the same type letter can mean different things in different versions.
struct Binding {
  FieldKind kind;
  DbfField file_field;
  uint8_t version;
  const char* mismatch;  // nullptr when the field binds
};

class Bindings : public ::testing::TestWithParam<Binding> {};

TEST_P(Bindings, DeclaredKindAcceptsOnlyCompatibleFileTypes) {
  const Binding& binding = GetParam();
  // Only text is declared with a width; the other kinds use 0, as QTY does in kStockFields.
  const FieldDecl fields[] = {{"F", binding.kind, binding.kind == FieldKind::kText ? 10 : 0}};
  const TableDecl decl{"T", "T.DBF", fields};
  DbfField file_field = binding.file_field;
  // The rows leave the name empty, and it is set here so that it matches the declared "F".
  file_field.name = "F";
  std::vector<DbfField> file_fields{file_field};
  // Versions 0x30 to 0x32 get a _NullFlags column, as the varchar tests in the field reader do. It
  // goes after F, so F remains the first field.
  if (binding.version >= 0x30 && binding.version <= 0x32) file_fields.push_back({"_NullFlags", '0', 1, 0, 0x05});
  TempDir dir;
  DbfWriter(file_fields).Version(binding.version).WriteTo(dir.path() / "T.DBF");
  LegacyTable table(decl);
  table.SetDatabaseName(dir.path().string());
  if (binding.mismatch == nullptr) {
    EXPECT_EQ(OpenFailure(table), "opened");
  } else {
    EXPECT_THAT(OpenFailure(table), HasSubstr(binding.mismatch));
  }
}

// An N field counts as an integer or a float by its decimals: N 4,0 binds to SmallInt and N 6,2
// does not, while an F field is a float even with none. Float takes N with or without decimals but
// refuses a true integer, I. The letter B is a number under 0x30 and a Blob under 0x8C.
INSTANTIATE_TEST_SUITE_P(
    KindsAndTypes, Bindings,
    ::testing::Values(
        Binding{FieldKind::kText, {"", 'C', 10}, 0x03, nullptr},
        Binding{FieldKind::kText, {"", 'V', 10}, 0x32, nullptr},
        Binding{FieldKind::kText, {"", 'M', 10}, 0x83, "Type mismatch for field 'F', expecting: String actual: Memo"},
        Binding{FieldKind::kText, {"", 'D', 8}, 0x03, "Type mismatch for field 'F', expecting: String actual: Date"},
        Binding{FieldKind::kText, {"", 'N', 5, 2}, 0x03, "expecting: String actual: Float"},
        Binding{FieldKind::kFloat, {"", 'N', 15, 4}, 0x03, nullptr},
        Binding{FieldKind::kFloat, {"", 'N', 4, 0}, 0x03, nullptr},
        Binding{FieldKind::kFloat, {"", 'F', 20, 6}, 0x8B, nullptr},
        Binding{FieldKind::kFloat, {"", 'B', 8, 2}, 0x30, nullptr},
        Binding{FieldKind::kFloat, {"", 'Y', 8, 4}, 0x30, nullptr},
        Binding{FieldKind::kFloat, {"", 'B', 10}, 0x8C, "expecting: Float actual: Blob"},
        Binding{FieldKind::kFloat, {"", 'C', 10}, 0x03, "expecting: Float actual: String"},
        Binding{FieldKind::kFloat, {"", 'I', 4}, 0x30, "expecting: Float actual: Integer"},
        Binding{FieldKind::kFloat, {"", 'T', 8}, 0x30, "expecting: Float actual: DateTime"},
        Binding{FieldKind::kSmallInt, {"", 'N', 4, 0}, 0x03, nullptr},
        Binding{FieldKind::kSmallInt, {"", 'I', 4}, 0x30, nullptr},
        Binding{FieldKind::kSmallInt, {"", 'I', 4}, 0x04, nullptr},
        Binding{FieldKind::kSmallInt, {"", 'N', 6, 2}, 0x03, "expecting: SmallInt actual: Float"},
        Binding{FieldKind::kSmallInt, {"", 'F', 6, 0}, 0x03, "expecting: SmallInt actual: Float"},
        Binding{FieldKind::kLogical, {"", 'L', 1}, 0x03, nullptr},
        Binding{FieldKind::kLogical, {"", 'C', 1}, 0x03, "expecting: Boolean actual: String"},
        Binding{FieldKind::kLogical, {"", 'N', 1}, 0x03, "expecting: Boolean actual: Integer"},
        Binding{FieldKind::kText, {"", 'G', 10}, 0xF5, "actual: Graphic"},
        Binding{FieldKind::kText, {"", 'X', 3}, 0x03, "actual: Unknown type 'X'"}));

TEST(LegacyTable, DeclaredWidthNeverCutsAValue) {
  const FieldDecl fields[] = {{"NOTE", FieldKind::kText, 20}, {"SHORT", FieldKind::kText, 40}};
  const TableDecl decl{"T", "T.DBF", fields};
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
  // NOTE is 30 wide in the file and declared as 20, and SHORT is 10 against a declared 40. Neither
  // difference stops the open, and the value read has the file's full 30 characters.
  StockTable table(DbfWriter({{"NOTE", 'C', 30}, {"SHORT", 'C', 10}}).Add({thirty, "x"}), decl);
  EXPECT_EQ(table.table.AsString("NOTE"), thirty);
}

TEST(LegacyTable, UndeclaredFieldIsNotFoundByName) {
  StockTable stock(StockWriter().Add({"A1"}));
  try {
    // LOT is in the file, but lookup by name covers only the declared fields. The comparison is of
    // the whole message, so nothing may be added to it.
    stock.table.FieldByName("LOT");
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "Field 'LOT' not found");
  }
}

// ---- walking ----

TEST(LegacyTable, EmptyTableOpensAtTheEnd) {
  StockTable stock(StockWriter());
  // With no live record Open already leaves the table at the end, so a loop that tests Eof first
  // does not run its body. Reading there throws instead of giving an empty string.
  EXPECT_TRUE(stock.table.Eof());
  EXPECT_EQ(stock.table.RecordCount(), 0);
  stock.table.First();
  EXPECT_TRUE(stock.table.Eof());
  EXPECT_THROW(stock.table.AsString("CODE"), Failure);
}

struct DeletionCase {
  const char* name;
  // In file order. The flag decides whether the record is written with Add or AddDeleted.
  std::vector<std::pair<std::string, bool>> records;  // code, deleted
  std::vector<std::string> walked;
};

class DeletedRecords : public ::testing::TestWithParam<DeletionCase> {};

TEST_P(DeletedRecords, AreNeverVisitedNorCounted) {
  DbfWriter writer = StockWriter();
  for (const auto& [code, deleted] : GetParam().records) {
    if (deleted) {
      writer.AddDeleted({code});
    } else {
      writer.Add({code});
    }
  }
  StockTable stock(writer);
  // Checked before any call to First, so it shows that Open itself passes over deleted records at
  // the start. In the "First" case A is deleted and the table opens on B.
  EXPECT_EQ(stock.table.Eof(), GetParam().walked.empty());
  EXPECT_EQ(stock.WalkCodes(), GetParam().walked);
  // The count is taken after the walk has reached the end, so it cannot depend on the current
  // position.
  EXPECT_EQ(stock.table.RecordCount(), static_cast<int32_t>(GetParam().walked.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Placements, DeletedRecords,
    ::testing::Values(DeletionCase{"None", {{"A", false}, {"B", false}}, {"A", "B"}},
                      DeletionCase{"First", {{"A", true}, {"B", false}, {"C", false}}, {"B", "C"}},
                      DeletionCase{"Last", {{"A", false}, {"B", false}, {"C", true}}, {"A", "B"}},
                      DeletionCase{"Consecutive", {{"A", false}, {"B", true}, {"C", true}, {"D", false}}, {"A", "D"}},
                      DeletionCase{"All", {{"A", true}, {"B", true}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LegacyTable, NextAtTheEndStaysAtTheEnd) {
  StockTable stock(StockWriter().Add({"A"}));
  // With one record the first Next reaches the end and the second has nowhere to go. The end is
  // not final: First returns to A.
  stock.table.Next();
  EXPECT_TRUE(stock.table.Eof());
  stock.table.Next();
  EXPECT_TRUE(stock.table.Eof());
  stock.table.First();
  EXPECT_EQ(stock.table.AsString("CODE"), "A");
}

TEST(LegacyTable, HeaderClaimingMoreRecordsThanTheFileHoldsWalksTheWholeOnes) {
  // Without the end mark the last bytes of the file belong to record C, so cutting 3 of them
  // leaves 28 of its 31 bytes. The header still claims three records, but only A and B are whole,
  // and both the count and the walk must stop there.
  std::string bytes = StockWriter().Add({"A"}).Add({"B"}).Add({"C"}).NoEndMark().Bytes();
  bytes.resize(bytes.size() - 3);
  TempDir dir;
  dir.Write("STOCK01.DBF", bytes);
  LegacyTable table(kStock);
  table.SetDatabaseName(dir.path().string());
  table.Open();
  EXPECT_EQ(table.RecordCount(), 2);
  int visited = 0;
  for (table.First(); !table.Eof(); table.Next()) ++visited;
  EXPECT_EQ(visited, 2);
}

// ---- reading ----

TEST(LegacyTable, CodesReadAsIntegersUnderTheSharedRule) {
  const FieldDecl fields[] = {{"CODE", FieldKind::kText, 4}};
  const TableDecl decl{"T", "T.DBF", fields};
  // A leading blank, as in " 12", is accepted, and "12" is padded to the field's four bytes. A
  // blank code throws, unlike a blank amount, which reads as zero: a missing code must not turn
  // into code 0.
  StockTable table(DbfWriter({{"CODE", 'C', 4}}).Add({"0001"}).Add({" 12"}).Add({"12"}).Add({"1A"}).Add({""}), decl);
  EXPECT_EQ(table.table.AsInteger("CODE"), 1);
  table.table.Next();
  EXPECT_EQ(table.table.AsInteger("CODE"), 12);
  table.table.Next();
  EXPECT_EQ(table.table.AsInteger("CODE"), 12);  // trailing padding is not part of the value
  table.table.Next();
  EXPECT_THROW(
      {
        try {
          table.table.AsInteger("CODE");
        } catch (const Failure& failure) {
          EXPECT_STREQ(failure.what(), "'1A' is not a valid integer value");
          throw;
        }
      },
      Failure);
  table.table.Next();
  EXPECT_THROW(table.table.AsInteger("CODE"), Failure);
}

TEST(LegacyTable, AmountsReadAsCurrencyWithTiesToEven) {
  // QTY is declared in the file with 3 decimals, but the stored text has six and all of them
  // count. 0.031250 is 312.5 ten-thousandths and goes to 312, and 0.093750 is 937.5 and goes to
  // 938. The blank amount is zero.
  StockTable stock(StockWriter().Add({"A", "", "0.031250"}).Add({"B", "", "0.093750"}).Add({"C", "", ""}));
  EXPECT_EQ(stock.table.AsCurrency("QTY").ToString(), "0.0312");
  stock.table.Next();
  EXPECT_EQ(stock.table.AsCurrency("QTY").ToString(), "0.0938");
  stock.table.Next();
  EXPECT_EQ(stock.table.AsCurrency("QTY"), Currency());
}

TEST(LegacyTable, BadNumberNamesTheRecordAsNumberedInTheFile) {
  // The deleted X is record 1, so A is the first live record but number 2 in the file. The message
  // uses the file's number, which lets the record be found with other tools.
  StockTable stock(StockWriter().AddDeleted({"X", "", "1"}).Add({"A", "", "****"}));
  try {
    stock.table.AsCurrency("QTY");
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_THAT(failure.what(), HasSubstr("STOCK01.DBF, campo QTY, registro 2 (valor gravado: '****')."));
  }
}

// ---- looking up ----

DbfWriter LotsWriter() {
  // The quantities are all different, so QTY tells which record a lookup stopped on even where the
  // codes differ only by case. Two deleted records are included: an ABC ahead of the live ones and
  // a GONE with no live twin.
  return StockWriter()
      .Add({"7891000", "L1", "5"})
      .AddDeleted({"ABC", "L0", "99"})
      .Add({"abc", "L2", "7"})
      .Add({"ABC", "L3", "8"})
      .Add({"A\xC7\xC3O", "L4", "9"})  // "AÇÃO" in Windows-1252
      .Add({"ABCD", "L5", "10"})
      .AddDeleted({"GONE", "L6", "11"});
}

struct LookupCase {
  const char* key;
  unsigned options;
  // No value means that the lookup must find nothing.
  std::optional<int> quantity;  // of the record found
};

class Lookups : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookups, FindTheFirstLiveMatchInFileOrder) {
  StockTable stock(LotsWriter());
  const bool found = stock.table.Locate("CODE", GetParam().key, GetParam().options);
  EXPECT_EQ(found, GetParam().quantity.has_value());
  // The position is checked only after a match, because a failed lookup does not move the table to
  // a record that could be identified.
  if (found) {
    EXPECT_EQ(stock.table.AsCurrency("QTY"), Currency::FromUnits(*GetParam().quantity));
  }
}

// Order in the file settles ties. "ABC" without case meets abc (7) before ABC (8), and with case
// it passes over abc and gives 8. Partial "AB" gives 7 or 8 in the same way, and partial "ABCD"
// needs all four letters and gives 10. Case folding covers accented letters too, so "ação" finds
// AÇÃO.
INSTANTIATE_TEST_SUITE_P(
    Keys, Lookups,
    ::testing::Values(
        LookupCase{"7891000", loCaseInsensitive, 5},
        LookupCase{"ABC", loCaseInsensitive, 7},  // the deleted ABC comes first but is skipped
        LookupCase{"Abc", loCaseInsensitive, 7}, LookupCase{"ABC", 0, 8}, LookupCase{"abc", 0, 7},
        LookupCase{"Abc", 0, std::nullopt}, LookupCase{"ação", loCaseInsensitive, 9}, LookupCase{"AÇÃO", 0, 9},
        LookupCase{"ABC  ", loCaseInsensitive, 7},          // trailing blanks of the key are ignored
        LookupCase{"AB", loCaseInsensitive, std::nullopt},  // whole value only
        LookupCase{"789", loCaseInsensitive, std::nullopt}, LookupCase{"AB", loCaseInsensitive | loPartialKey, 7},
        LookupCase{"ABCD", loCaseInsensitive | loPartialKey, 10}, LookupCase{"AB", loPartialKey, 8},
        LookupCase{"GONE", loCaseInsensitive, std::nullopt}, LookupCase{"", loCaseInsensitive, std::nullopt}));

TEST(LegacyTable, FailedLookupKeepsTheCurrentRecord) {
  StockTable stock(LotsWriter());
  // The table is placed on the fifth live record first, so that a failed lookup which went back to
  // the start or ran to the end would show in the code read below.
  ASSERT_TRUE(stock.table.Locate("CODE", "ABCD", loCaseInsensitive));
  EXPECT_FALSE(stock.table.Locate("CODE", "missing", loCaseInsensitive));
  EXPECT_EQ(stock.table.AsString("CODE"), "ABCD");
}

TEST(LegacyTable, LookupIsNotDisturbedByAndDoesNotDisturbAnotherTablesWalk) {
  TempDir dir;
  LotsWriter().WriteTo(dir.path() / "STOCK01.DBF");
  // Both tables read the same file, each with its own position. A position shared between them
  // would cut the walk short or repeat records once searched moves.
  LegacyTable walked(kStock), searched(kStock);
  for (LegacyTable* table : {&walked, &searched}) {
    table->SetDatabaseName(dir.path().string());
    table->Open();
  }
  std::vector<std::string> codes;
  for (walked.First(); !walked.Eof(); walked.Next()) {
    codes.push_back(walked.AsString("CODE"));
    // For the walked "ABC" this stops on "abc", the first match without case, so the two tables
    // stand on different records while the walk goes on. The failing lookup that follows must not
    // disturb it either.
    const bool found = searched.Locate("CODE", walked.AsString("CODE"), loCaseInsensitive);
    EXPECT_TRUE(found);
    EXPECT_FALSE(searched.Locate("CODE", "none", loCaseInsensitive));
  }
  // The two deleted records are absent, and "ABC" appears after "abc" as stored: the walk gives
  // the codes in file order, unchanged by the lookups.
  EXPECT_EQ(codes, (std::vector<std::string>{"7891000", "abc", "ABC", "AÇÃO", "ABCD"}));
}

TEST(LegacyTable, WalkContinuesAfterALookupMovedTheTable) {
  StockTable stock(LotsWriter());
  // Locate sets the same position that Next moves from. After AÇÃO comes ABCD, and then only the
  // deleted GONE is left, so the second Next reaches the end.
  ASSERT_TRUE(stock.table.Locate("CODE", "ação", loCaseInsensitive));
  stock.table.Next();
  EXPECT_EQ(stock.table.AsString("CODE"), "ABCD");
  stock.table.Next();
  EXPECT_TRUE(stock.table.Eof());
}

// Counts the bytes read through a source.
class CountingSource : public ByteSource {
 public:
  // inner_ reads from a span into bytes_, so it must be given the member and not the parameter,
  // which has been moved from by then. The counter is shared because the table takes ownership of
  // the source while the test still needs the total.
  CountingSource(std::string bytes, std::shared_ptr<uint64_t> counter)
      : bytes_(std::move(bytes)),
        inner_({reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()}, "T.DBF"),
        counter_(std::move(counter)) {}
  uint64_t Size() const override { return inner_.Size(); }
  // Counts the bytes asked for, before the read is passed on, so each read through the table adds
  // its full size.
  void ReadAt(uint64_t offset, std::span<uint8_t> into) override {
    *counter_ += into.size();
    inner_.ReadAt(offset, into);
  }
  const std::string& Label() const override { return inner_.Label(); }

 private:
  // bytes_ must stay declared before inner_: members are initialized in this order whatever the
  // initializer list says, and inner_ needs the buffer to be in place.
  std::string bytes_;
  MemorySource inner_;
  std::shared_ptr<uint64_t> counter_;
};

TEST(LegacyTable, WholeValueLookupsReadTheFileOnceForAllKeys) {
  DbfWriter writer = StockWriter();
  // Record i has code "P" + i and quantity i, so a lookup's result can be checked from its key
  // alone.
  for (int i = 0; i < 5000; ++i) writer.Add({"P" + std::to_string(i), "", std::to_string(i)});
  auto counter = std::make_shared<uint64_t>(0);
  LegacyTable table(kStock);
  // OpenFrom takes a source directly, with no folder or file, which is what lets the counter sit
  // between the table and the bytes.
  table.OpenFrom(std::make_unique<CountingSource>(writer.Bytes(), counter));
  ASSERT_TRUE(table.Locate("CODE", "p4999", loCaseInsensitive));
  // Taken after the first lookup, so the cost of building the index is left out of the limit
  // checked at the end.
  const uint64_t after_first = *counter;
  // Steps of 7 from 4998 down to 0 make 4998 / 7 + 1 = 715 lookups, the factor used in the limit
  // below. Going backwards means the keys do not come in file order, so reading ahead cannot help.
  for (int i = 4998; i >= 0; i -= 7) {
    ASSERT_TRUE(table.Locate("CODE", "P" + std::to_string(i), loCaseInsensitive));
    EXPECT_EQ(table.AsCurrency("QTY"), Currency::FromUnits(i));
  }
  // After the first lookup built the index, each lookup reads at most its
  // one record; a scan per lookup would read about half the file each time.
  const uint64_t record_length = static_cast<uint64_t>(writer.RecordLengthOfFields());
  // The limit covers the AsCurrency calls in the loop as well, so a lookup and the read after it
  // may together cost one record at most. If the start or the step of the loop changes, 715 has to
  // change with it.
  EXPECT_LE(*counter - after_first, 715 * record_length);
}

}  // namespace
}  // namespace sorvan::legacy
