// Files written by independent dBASE writers (python3-dbf and GDAL's
// ogr2ogr; see fixtures/README.md), read back field by field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/failure.h"
#include "legacy/legacy_table.h"

namespace sorvan::legacy {
namespace {

using ::testing::HasSubstr;

// Reads three stored dBASE files through LegacyTable and compares record counts, values, deleted
// records and searches with what each file is known to hold. Every test builds a table from its
// declaration, opens it with OpenFixture and walks it with Next, so the order of the checks is the
// order of the records. The folder is derived from this source file's path as the compiler saw it,
// so the source tree must still be there when the tests run.
std::string FixtureFolder() { return (std::filesystem::path(__FILE__).parent_path() / "fixtures").string(); }

constexpr FieldDecl kDbase3Fields[] = {
    {"CODMAT", FieldKind::kText, 13}, {"DESMAT", FieldKind::kText, 30},    {"VENMAT", FieldKind::kFloat, 0},
    {"QTDMAT", FieldKind::kFloat, 0}, {"GRUMAT", FieldKind::kSmallInt, 0}, {"ATIVO", FieldKind::kLogical, 0},
};
// The second string is the file's name in the fixtures folder; the field names above must match
// that file's columns.
const TableDecl kDbase3{"PyDbase3", "pydbf_db3.dbf", kDbase3Fields};

constexpr FieldDecl kFoxFields[] = {
    {"CODIGO", FieldKind::kText, 10},  {"NOME", FieldKind::kText, 25}, {"PRECO", FieldKind::kFloat, 0},
    {"VALOR", FieldKind::kFloat, 0},   {"TAXA", FieldKind::kFloat, 0}, {"QTD", FieldKind::kSmallInt, 0},
    {"ATIVO", FieldKind::kLogical, 0}, {"OBS", FieldKind::kText, 12},
};
const TableDecl kFox{"PyFox", "pydbf_vfp.dbf", kFoxFields};

constexpr FieldDecl kOgrFields[] = {
    {"CODFORN", FieldKind::kText, 4},
    {"NOMFORN", FieldKind::kText, 30},
    {"LIMITE", FieldKind::kFloat, 0},
    {"PRAZO", FieldKind::kSmallInt, 0},
};
const TableDecl kOgr{"Ogr", "ogr_cp1252.dbf", kOgrFields};

void OpenFixture(LegacyTable& table) {
  // The folder has to be set before Open, which looks for the file there. After Open the table
  // stands on its first record, so the tests read at once.
  table.SetDatabaseName(FixtureFolder());
  table.Open();
}

// Goes through a double, which is exact enough for the short decimals used here because Currency
// keeps just four places.
Currency Money(const char* text) { return Currency::FromDouble(std::stod(text)); }

TEST(ThirdPartyFixtures, DbaseThreeFromPythonDbfInCodePage850) {
  LegacyTable table(kDbase3);
  OpenFixture(table);
  EXPECT_EQ(table.RecordCount(), 3);  // the deleted fourth record of the file is not counted

  EXPECT_EQ(table.AsString("CODMAT"), "7891000100103");
  EXPECT_EQ(table.AsString("DESMAT"), "AÇÚCAR CRISTAL 1KG");
  EXPECT_EQ(table.AsCurrency("VENMAT"), Money("4.99"));
  EXPECT_EQ(table.AsCurrency("QTDMAT"), Money("12.5"));
  EXPECT_EQ(table.AsString("GRUMAT"), "3");
  EXPECT_EQ(table.FieldByName("ATIVO").AsBoolean(), true);

  table.Next();
  // CODMAT is declared as text, so this also checks that a text field converts to a number on
  // request.
  EXPECT_EQ(table.AsInteger("CODMAT"), 1);
  EXPECT_EQ(table.AsString("DESMAT"), "café torrado");
  EXPECT_EQ(table.AsCurrency("VENMAT"), Money("12"));
  EXPECT_EQ(table.AsCurrency("QTDMAT"), Money("0.125"));
  EXPECT_EQ(table.AsInteger("GRUMAT"), 12);
  EXPECT_EQ(table.FieldByName("ATIVO").AsBoolean(), false);

  table.Next();  // passes over the deleted record "DEL"
  EXPECT_EQ(table.AsInteger("CODMAT"), 12);
  EXPECT_EQ(table.AsString("DESMAT"), "PÃO FRANCÊS");
  EXPECT_EQ(table.AsCurrency("VENMAT"), Money("0.03"));
  EXPECT_EQ(table.AsCurrency("QTDMAT"), Money("-2.5"));
  EXPECT_EQ(table.AsInteger("GRUMAT"), 0);
  // A logical field without a value is neither true nor false, hence nullopt rather than false.
  EXPECT_EQ(table.FieldByName("ATIVO").AsBoolean(), std::nullopt);

  table.Next();
  EXPECT_TRUE(table.Eof());
  // Letter case is ignored, so "del" would match the code "DEL" if deleted records were searched;
  // only the deletion keeps it from being found.
  EXPECT_FALSE(table.Locate("CODMAT", "del", loCaseInsensitive));
  // The table is past its end here, so the search must cover records already walked. It must also
  // fold accented letters, "ã" with "Ã" and "ê" with "Ê".
  EXPECT_TRUE(table.Locate("DESMAT", "pão francês", loCaseInsensitive));
  EXPECT_EQ(table.AsInteger("CODMAT"), 12);
}

TEST(ThirdPartyFixtures, VisualFoxProFromPythonDbfWithBinaryAndNullFields) {
  LegacyTable table(kFox);
  OpenFixture(table);
  EXPECT_EQ(table.RecordCount(), 2);

  EXPECT_EQ(table.AsString("CODIGO"), "A1");
  EXPECT_EQ(table.AsString("NOME"), "São João");
  // FromScaled counts ten-thousandths: 12345678 is 1234.5678, and further down -52500 is -5.25.
  EXPECT_EQ(table.AsCurrency("PRECO"), Currency::FromScaled(12345678));
  EXPECT_EQ(table.AsCurrency("VALOR"), Currency::FromScaled(999901));
  EXPECT_EQ(table.AsCurrency("TAXA"), Currency::FromScaled(938));
  EXPECT_EQ(table.AsInteger("QTD"), 42);
  EXPECT_EQ(table.FieldByName("ATIVO").AsBoolean(), true);
  EXPECT_EQ(table.AsString("OBS"), "nota");

  table.Next();
  EXPECT_EQ(table.AsString("CODIGO"), "b2");
  EXPECT_EQ(table.AsString("NOME"), "ÁGUA MINERAL");
  EXPECT_EQ(table.AsCurrency("PRECO"), Currency::FromScaled(312));
  EXPECT_EQ(table.AsCurrency("VALOR"), Currency::FromScaled(-52500));
  EXPECT_EQ(table.AsCurrency("TAXA"), Currency::FromScaled(-15000));
  EXPECT_EQ(table.AsInteger("QTD"), -7);
  EXPECT_EQ(table.FieldByName("ATIVO").AsBoolean(), false);
  // A null text reads as an empty string, not as a failure.
  EXPECT_EQ(table.AsString("OBS"), "");  // null

  table.Next();
  EXPECT_TRUE(table.Eof());  // the deleted "C3" is not visited
  EXPECT_TRUE(table.Locate("CODIGO", "B2", loCaseInsensitive));
  EXPECT_EQ(table.AsInteger("QTD"), -7);
}

TEST(ThirdPartyFixtures, OgrShapefileTableWithoutACodePageMarkReadsAsWindows1252) {
  LegacyTable table(kOgr);
  OpenFixture(table);
  EXPECT_EQ(table.RecordCount(), 3);

  EXPECT_EQ(table.AsInteger("CODFORN"), 1);
  EXPECT_EQ(table.AsString("NOMFORN"), "DISTRIBUIDORA SÃO JOSÉ LTDA");
  EXPECT_EQ(table.AsCurrency("LIMITE"), Currency::FromScaled(150005000));
  EXPECT_EQ(table.AsString("PRAZO"), "30");

  table.Next();
  EXPECT_EQ(table.AsInteger("CODFORN"), 12);
  EXPECT_EQ(table.AsString("NOMFORN"), "Farmácia Ação & Cia");
  EXPECT_EQ(table.AsCurrency("LIMITE"), Currency::FromScaled(300));
  // Currency() is zero, which a blank number gives as well, so this line does not tell the two
  // apart.
  EXPECT_EQ(table.AsCurrency("PRAZO"), Currency());

  table.Next();
  EXPECT_EQ(table.AsInteger("CODFORN"), 99);
  EXPECT_EQ(table.AsString("NOMFORN"), "ÓTICA, VIDROS E CIA");
  EXPECT_EQ(table.AsCurrency("LIMITE"), Currency::FromScaled(-22500));
  // The writer marks an empty number with asterisks; that is no number.
  try {
    table.AsCurrency("PRAZO");
    // Reached only if no Failure was thrown. FAIL reports and leaves the test, so a silent zero
    // cannot pass.
    FAIL() << "asterisks read as a number";
  } catch (const Failure& failure) {
    // The message must lead the user to the cell: file, field, record number and the characters
    // stored there.
    EXPECT_THAT(failure.what(), HasSubstr("ogr_cp1252.dbf, campo PRAZO, registro 3 (valor gravado: '***')."));
  }
}

}  // namespace
}  // namespace sorvan::legacy
