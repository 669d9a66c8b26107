// dBASE files as other programs write them (GIS tools, spreadsheet
// exporters, dBASE IV/5/7, FoxPro): the odd shapes the reader accepts, and
// the strictness it keeps because a wrong reading would move or lose data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "core/failure.h"
#include "legacy/code_page.h"
#include "legacy/dbf_file.h"
#include "legacy/legacy_table.h"
#include "support/dbf_writer.h"
#include "support/legacy_folder.h"
#include "support/temp_dir.h"

namespace sorvan::legacy {
namespace {

using sorvan::testing::DbfWriter;
using sorvan::testing::TempDir;
using ::testing::HasSubstr;

constexpr FieldDecl kFields[] = {
    {"NOME", FieldKind::kText, 20},
    {"VALOR", FieldKind::kFloat, 0},
};
const TableDecl kTable{"TBTeste", "TESTE.DBF", kFields};

// Writes `bytes` as TESTE.DBF (and `cpg` beside it), opens it as kTable.
struct Opened {
  TempDir dir;
  LegacyTable table{kTable};
  std::string failure;
  Opened(const std::string& bytes, std::optional<std::string> cpg = std::nullopt,
         std::optional<std::string> setting = std::nullopt) {
    TempDir::WriteFile(dir.path() / "TESTE.DBF", bytes);
    if (cpg) TempDir::WriteFile(dir.path() / "teste.CPG", *cpg);
    table.SetDatabaseName(dir.path().string());
    table.SetCodePage(std::move(setting));
    try {
      table.Open();
    } catch (const Failure& f) {
      failure = f.what();
    }
  }
};

DbfWriter Plain() { return DbfWriter({{"NOME", 'C', 20}, {"VALOR", 'N', 14, 4}}); }

TEST(OtherWriters, OddShapesThatReadRight) {
  struct Case {
    const char* name;
    std::function<std::string()> bytes;
    std::string nome;
    Currency valor;
    std::string valor_text;
  };
  const Case cases[] = {
      {"an empty number stored as a lone point (dBASE IV, 5, FoxPro 2.6)",
       [] { return Plain().Add({"ANA", "     .    "}).Bytes(); }, "ANA", Currency(), ""},
      {"a number in exponent form",
       [] { return Plain().Add({"BIA", "1.3945052E+02"}).Bytes(); }, "BIA", Currency::FromScaled(1394505),
       "1.3945052E+02"},
      {"a number in exponent form with a lower-case e and a padded exponent",
       [] { return DbfWriter({{"NOME", 'C', 20}, {"VALOR", 'F', 19, 11}}).Add({"CAIO", "3.85141393728e+008"}).Bytes(); },
       "CAIO", Currency::FromScaled(3851413937280), "3.85141393728e+008"},
      {"descriptors ending with a line feed",
       [] {
         std::string b = Plain().Add({"DUDA", "1"}).Bytes();
         b[32 + 2 * 32] = '\x0A';
         return b;
       },
       "DUDA", Currency::FromUnits(1), "1"},
      {"an undeclared field of odd shape (a date 10 wide)",
       [] {
         return DbfWriter({{"NOME", 'C', 20}, {"DATA", 'D', 10}, {"VALOR", 'N', 14, 4}})
             .Add({"EVA", "2024-06-01", "2"})
             .Bytes();
       },
       "EVA", Currency::FromUnits(2), "2"},
      {"an undeclared field name used twice",
       [] {
         return DbfWriter({{"NOME", 'C', 20}, {"OBS", 'C', 3}, {"OBS", 'C', 3}, {"VALOR", 'N', 14, 4}})
             .Add({"FABIO", "a", "b", "3"})
             .Bytes();
       },
       "FABIO", Currency::FromUnits(3), "3"},
      {"a character field whose decimals byte an exporter set",
       [] { return DbfWriter({{"NOME", 'C', 20, 2}, {"VALOR", 'N', 14, 4}}).Add({"GIL", "4"}).Bytes(); },
       "GIL", Currency::FromUnits(4), "4"},
      {"a dBASE 7 double field",
       [] {
         // 12.5 ordered: big-endian with the sign bit flipped.
         const std::string ordered("\xC0\x29\x00\x00\x00\x00\x00\x00", 8);
         return DbfWriter({{"NOME", 'C', 20}, {"VALOR", 'O', 8}})
             .Version(sorvan::testing::kDbase7)
             .Add({"HUGO", ordered})
             .Bytes();
       },
       "HUGO", Currency::FromScaled(125000), "12.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o(c.bytes());
    ASSERT_EQ(o.failure, "");
    EXPECT_EQ(o.table.AsString("NOME"), c.nome);
    EXPECT_EQ(o.table.AsCurrency("VALOR"), c.valor);
    EXPECT_EQ(o.table.AsString("VALOR"), c.valor_text);
  }
}

TEST(OtherWriters, StrictnessThatProtectsTheData) {
  struct Case {
    const char* name;
    std::function<std::string()> bytes;
    const char* expected;
  };
  const Case cases[] = {
      {"a header one byte too long whose extra byte is not padding: every field would shift",
       [] {
         std::string b = Plain().Add({"JOSE DA SILVA", "1"}).Bytes();
         b[8] = static_cast<char>(b[8] + 1);  // the first record's flag is taken into the header
         return b;
       },
       "não são de preenchimento"},
      {"a record length that disagrees with the fields", [] { return Plain().RecordLength(30).Add({"A", "1"}).Bytes(); },
       "seus campos somam"},
      {"a NUL deletion flag", [] { return Plain().AddRaw(std::string(1, '\0') + std::string(34, ' ')).Bytes(); },
       "marcador de apagado 0x00"},
      {"a declared field of impossible shape",
       [] { return DbfWriter({{"NOME", 'C', 20}, {"VALOR", 'D', 10}}).Add({"X", "2024-06-01"}).Bytes(); },
       "O campo VALOR do arquivo"},
      {"a declared field name used twice",
       [] { return DbfWriter({{"NOME", 'C', 20}, {"VALOR", 'N', 5}, {"VALOR", 'N', 5}}).Add({"X", "1", "2"}).Bytes(); },
       "aparece duas vezes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o(c.bytes());
    EXPECT_THAT(o.failure, HasSubstr(c.expected));
  }
  // Padding between the descriptors and the first record is fine.
  Opened padded(Plain().HeaderPadding(3).Add({"PADDED", "1"}).Bytes());
  EXPECT_EQ(padded.failure, "");
  EXPECT_EQ(padded.table.AsString("NOME"), "PADDED");
}

TEST(OtherWriters, CodePageFileBesideTheTable) {
  const std::string stored_1250 = sorvan::testing::EncodeTo("CP1250", "ŁÓDŹ");
  struct Case {
    const char* cpg;
    std::string stored;
    std::string reads;
  };
  const Case cases[] = {
      {"ANSI 1250", stored_1250, "ŁÓDŹ"},
      {"UTF-8", "S\xC3\x83O PAULO", "SÃO PAULO"},
      {"CP850\r\n", sorvan::testing::EncodeTo("IBM850", "AÇÃO"), "AÇÃO"},
      {"1252", "A\xC7\xC3O", "AÇÃO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cpg);
    Opened o(Plain().CodePageMark(0x03).Add({c.stored, "1"}).Bytes(), c.cpg);
    ASSERT_EQ(o.failure, "");
    EXPECT_EQ(o.table.AsString("NOME"), c.reads);
    EXPECT_EQ(o.table.CodePage().source, CodePageSource::kCpgFile);
  }
  // The technician's setting wins over the .cpg.
  Opened set(Plain().Add({"A\xC7\xC3O", "1"}).Bytes(), "UTF-8", "CP1252");
  EXPECT_EQ(set.table.AsString("NOME"), "AÇÃO");
  // A .cpg naming a page the program does not know is refused, not guessed.
  Opened unknown(Plain().Add({"X", "1"}).Bytes(), "KOI8-R");
  EXPECT_THAT(unknown.failure, HasSubstr("\"KOI8-R\""));
  EXPECT_THAT(unknown.failure, HasSubstr("pagina_de_codigo"));
}

TEST(OtherWriters, FieldNamesOutsideAsciiAreDecodedWithTheTablesCodePage) {
  TempDir dir;
  const std::string name = sorvan::testing::EncodeTo("IBM850", "AÇÃO");
  DbfWriter({{name, 'C', 5}}).CodePageMark(0x02).Add({"x"}).WriteTo(dir.path() / "T.DBF");
  DbfFile file(std::make_unique<FileSource>(dir.path() / "T.DBF"));
  TextDecoder decoder("IBM850");
  file.DecodeFieldNames(decoder);
  EXPECT_EQ(file.Layout().fields[0].name, "AÇÃO");
}

}  // namespace
}  // namespace sorvan::legacy
