// dBASE files as other programs write them (GIS tools, spreadsheet
// exporters, dBASE IV/5/7, FoxPro): the odd shapes the reader accepts, and
// the strictness it keeps because a wrong reading would move or lose data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "core/failure.h"
#include "core/text_encoding.h"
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

// Builds small dBASE files in memory, each with its own oddity, and checks that the reader returns
// the right values or refuses the file with a telling message. A case's lambda yields the bytes;
// Opened writes them as TESTE.DBF, sets the folder and code page and opens the table; a loop then
// compares the values or the failure text. The first tests use this two-field declaration, a later
// one adds an integer field, and the last works on DbfFile directly. Each Opened has its own
// folder, so cases share no files.
constexpr FieldDecl kFields[] = {
    {"NOME", FieldKind::kText, 20},
    {"VALOR", FieldKind::kFloat, 0},
};
const TableDecl kTable{"TBTeste", "TESTE.DBF", kFields};

// Writes `bytes` as TESTE.DBF (and `cpg` beside it), opens it as `decl`.
struct Opened {
  // Declared before the table on purpose: members are destroyed in reverse order, so the table
  // goes before the folder object that its file lives in.
  TempDir dir;
  LegacyTable table;
  // Stays empty when the opening succeeds, so the tests compare it with "" before they read
  // values.
  std::string failure;
  Opened(const std::string& bytes, std::optional<std::string> cpg = std::nullopt,
         std::optional<std::string> setting = std::nullopt, const TableDecl& decl = kTable)
      : table(decl) {
    TempDir::WriteFile(dir.path() / "TESTE.DBF", bytes);
    // The name differs in case from TESTE.DBF, so on a case-sensitive file system the reader must
    // match it without regard to case. An empty string still writes a file; only nullopt leaves
    // the .cpg out.
    if (cpg) TempDir::WriteFile(dir.path() / "teste.CPG", *cpg);
    table.SetDatabaseName(dir.path().string());
    table.SetCodePage(std::move(setting));
    // Only a Failure becomes text to compare. Another exception leaves the constructor and fails
    // the whole test.
    try {
      table.Open();
    } catch (const Failure& f) {
      failure = f.what();
    }
  }
};

// A record here takes 1 + 20 + 14 = 35 bytes, the deletion flag included; the cases with a wrong
// record length or a raw record count on that.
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
       [] {
         return Plain().Add({"ANA", "     .    "}).Bytes();
       },
       "ANA", Currency(), ""},
      {"a number in exponent form",
       [] {
         // 139.45052 times 10000 is 1394505.2, and Currency keeps four decimals, so 1394505 is
         // expected. The text form stays as stored.
         return Plain().Add({"BIA", "1.3945052E+02"}).Bytes();
       },
       "BIA", Currency::FromScaled(1394505), "1.3945052E+02"},
      {"a number in exponent form with a lower-case e and a padded exponent",
       [] {
         return DbfWriter({{"NOME", 'C', 20}, {"VALOR", 'F', 19, 11}}).Add({"CAIO", "3.85141393728e+008"}).Bytes();
       },
       "CAIO", Currency::FromScaled(3851413937280), "3.85141393728e+008"},
      {"descriptors ending with a line feed",
       [] {
         std::string b = Plain().Add({"DUDA", "1"}).Bytes();
         // Offset 96 is the 32-byte header plus two 32-byte descriptors, the place of the byte
         // that ends the descriptor list, normally 0x0D.
         b[32 + 2 * 32] = '\x0A';
         return b;
       },
       "DUDA", Currency::FromUnits(1), "1"},
      {"an undeclared field of odd shape (a date 10 wide)",
       [] {
         // DATA is not in kTable, so its odd width is tolerated, but its 10 bytes still count:
         // VALOR starts at 1 + 20 + 10 = 31 in the record.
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
       [] {
         // Some dialects use this byte as the high half of a character field's width. Taken that
         // way, NOME would be 2 * 256 + 20 = 532 wide instead of 20.
         return DbfWriter({{"NOME", 'C', 20, 2}, {"VALOR", 'N', 14, 4}}).Add({"GIL", "4"}).Bytes();
       },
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
    // ASSERT leaves the whole test, so a table that did not open is not read; the cases after it
    // do not run either.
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
         // Taken as written, the header would swallow the flag and each record would start one
         // byte late: "J" would be the deletion flag and NOME would begin "OSE DA SILVA".
         b[8] = static_cast<char>(b[8] + 1);  // the first record's flag is taken into the header
         return b;
       },
       "não são de preenchimento"},
      {"a record length that disagrees with the fields",
       [] {
         // The fields and the flag add up to 35, not 30. Stepping by 30 would put the second
         // record inside the first.
         return Plain().RecordLength(30).Add({"A", "1"}).Bytes();
       },
       "seus campos somam"},
      {"a NUL deletion flag", [] { return Plain().AddRaw(std::string(1, '\0') + std::string(34, ' ')).Bytes(); },
       "marcador de apagado 0x00"},
      {"a declared field of impossible shape",
       [] {
         // The same 10-wide date passes in the test above as an undeclared field. Here the import
         // reads VALOR, so the shape matters.
         return DbfWriter({{"NOME", 'C', 20}, {"VALOR", 'D', 10}}).Add({"X", "2024-06-01"}).Bytes();
       },
       "O campo VALOR do arquivo"},
      {"a declared field name used twice",
       [] {
         // With two columns called VALOR there is no telling which one the declaration means; a
         // repeated name that is not declared is accepted above.
         return DbfWriter({{"NOME", 'C', 20}, {"VALOR", 'N', 5}, {"VALOR", 'N', 5}}).Add({"X", "1", "2"}).Bytes();
       },
       "aparece duas vezes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o(c.bytes());
    EXPECT_THAT(o.failure, HasSubstr(c.expected));
  }
  // Padding between the descriptors and the first record is fine.
  Opened padded(Plain().HeaderPadding(3).Add({"PADDED", "1"}).Bytes());
  // A header longer than its descriptors is not refused for its length alone: what the extra bytes
  // hold decides.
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
    // The header carries a code page mark too, so a source of kCpgFile shows that the file beside
    // the table goes before the mark.
    Opened o(Plain().CodePageMark(0x03).Add({c.stored, "1"}).Bytes(), c.cpg);
    ASSERT_EQ(o.failure, "");
    EXPECT_EQ(o.table.AsString("NOME"), c.reads);
    EXPECT_EQ(o.table.CodePage().source, CodePageSource::kCpgFile);
  }
  // The technician's setting wins over the .cpg.
  Opened set(Plain().Add({"A\xC7\xC3O", "1"}).Bytes(), "UTF-8", "CP1252");
  // The bytes C7 C3 are "ÇÃ" in CP1252 but malformed in UTF-8, so this text can only come out if
  // the setting beat the .cpg.
  EXPECT_EQ(set.table.AsString("NOME"), "AÇÃO");
  // A .cpg naming a page the program does not know is refused, not guessed.
  Opened unknown(Plain().Add({"X", "1"}).Bytes(), "KOI8-R");
  EXPECT_THAT(unknown.failure, HasSubstr("\"KOI8-R\""));
  // The message has to name the setting as well, because setting the page by hand gets past a .cpg
  // that cannot be used.
  EXPECT_THAT(unknown.failure, HasSubstr("pagina_de_codigo"));
}

constexpr FieldDecl kNumberFields[] = {
    {"NOME", FieldKind::kText, 20},
    {"VALOR", FieldKind::kFloat, 0},
    {"CODIGO", FieldKind::kSmallInt, 0},
};
// Keeps the file name TESTE.DBF because Opened writes its bytes under that name whatever
// declaration it is given.
const TableDecl kNumbers{"TBNumeros", "TESTE.DBF", kNumberFields};

DbfWriter Dbase3Numbers() { return DbfWriter({{"NOME", 'C', 20}, {"VALOR", 'N', 14, 4}, {"CODIGO", 'N', 4}}); }

// dBASE 7 keeps a double ('O') and an integer ('I', '+') big-endian with the
// sign bit flipped; never entered, they are zero bytes.
DbfWriter Dbase7Numbers(char codigo_type) {
  // The type of CODIGO is a parameter so that the same layout serves the plain integer 'I' and the
  // autoincrement '+'.
  return DbfWriter({{"NOME", 'C', 20}, {"VALOR", 'O', 8}, {"CODIGO", codigo_type, 4}})
      .Version(sorvan::testing::kDbase7);
}
// The explicit length is needed in these constants: built from the literal alone, the string would
// end at its first zero byte.
const std::string kOrdered12_5("\xC0\x29\x00\x00\x00\x00\x00\x00", 8);
// A stored zero has the flipped sign bit set, which tells it from a field never entered: the first
// reads "0", the second an empty text.
const std::string kOrderedZero("\x80\x00\x00\x00\x00\x00\x00\x00", 8);
const std::string kOrdered7("\x80\x00\x00\x07", 4);
const std::string kOrderedIntZero("\x80\x00\x00\x00", 4);

// A dBASE 7 field-properties block holding one default value: the 16-byte
// head (one standard property, where its descriptor and the data start, the
// block's size), the property's 15-byte descriptor, and its data.
std::string PropertiesBlock() {
  std::string head(16, '\0');
  head[0] = 1;
  // The offsets count from the start of the block: the descriptor follows the head at 16, the data
  // follows at 16 + 15 = 31, and two bytes of data make the size 33. Change one part and the
  // others must follow.
  head[2] = 16;
  head[12] = 31;
  head[14] = 33;
  std::string descriptor(15, '\0');
  descriptor[0] = 1;
  descriptor[2] = 3;
  descriptor[4] = 2;
  descriptor[5] = 'I';
  descriptor[11] = 31;
  descriptor[13] = 2;
  return head + descriptor + std::string("1\0", 2);
}

// Visual FoxPro's backlink naming its database container, 263 bytes.
std::string Backlink() {
  std::string path = "..\\dados\\loja.dbc";
  // The path has 17 characters, so 246 zero bytes fill it up to 263. The exact length matters, as
  // the reader accepts these non-zero bytes only where they fit as a backlink.
  return path + std::string(263 - path.size(), '\0');
}

// Moves the header length stored at bytes 8-9 by `delta` (small tables:
// the low byte is enough).
std::string WithHeaderLengthMoved(std::string bytes, int delta) {
  // No carry goes into byte 9, so a low byte of 255 with +1, or 0 with -1, would give a wrong
  // length. The backlink table's header of 32 + 3 * 32 + 1 + 263 = 392 is 0x0188, and its low byte
  // moves from 0x88 to 0x89.
  bytes[8] = static_cast<char>(static_cast<unsigned char>(bytes[8]) + delta);
  return bytes;
}

TEST(OtherWriters, HeadersValuesCodePageFilesAndCountsOfOtherPrograms) {
  // Some lambdas below capture this by reference, so it must outlive the case table.
  const std::string stored_850 = sorvan::testing::EncodeTo("IBM850", "AÇÃO");
  struct Case {
    const char* name;
    std::function<std::string()> bytes;
    // nullopt writes no .cpg, while "" writes an empty one; a case below depends on the
    // difference.
    std::optional<std::string> cpg = std::nullopt;
    // Parts of the message that refuses the table at its opening or at the
    // record-count check; none when the table reads.
    std::vector<std::string> failure = {};
    // The first record as read, and the code page chosen.
    std::string nome = "";
    std::string valor_text = "";
    Currency valor = Currency();
    std::string codigo = "";
    // The page expected when neither a mark nor a .cpg decides.
    std::string code_page = "CP1252";
    // An empty string is found in any text, so this is checked only for a case that fills it.
    std::string evidence = "";
  };
  const Case cases[] = {
      {.name = "a dBASE 7 field-properties block after the descriptors",
       .bytes =
           [] {
             return Dbase7Numbers('+').HeaderTail(PropertiesBlock()).Add({"ANA", kOrdered12_5, kOrdered7}).Bytes();
           },
       .nome = "ANA",
       .valor_text = "12.5",
       .valor = Currency::FromScaled(125000),
       .codigo = "7"},
      {.name = "a blank dBASE 7 double and integer",
       .bytes =
           [] {
             return Dbase7Numbers('I').Add({"BIA", "", ""}).Bytes();
           },
       .nome = "BIA"},
      {.name = "a dBASE 7 double and integer holding zero",
       .bytes =
           [] {
             // The amount is Currency() for a blank field too; only the texts, "0" against "",
             // show that a stored zero was told from a blank.
             return Dbase7Numbers('I').Add({"CAIO", kOrderedZero, kOrderedIntZero}).Bytes();
           },
       .nome = "CAIO",
       .valor_text = "0",
       .codigo = "0"},
      {.name = "a blank dBASE 7 autoincrement",
       .bytes =
           [] {
             return Dbase7Numbers('+').Add({"DUDA", kOrdered12_5, ""}).Bytes();
           },
       .nome = "DUDA",
       .valor_text = "12.5",
       .valor = Currency::FromScaled(125000)},
      {.name = "a backlink exactly filling the header under version 0x03",
       .bytes =
           [] {
             return Dbase3Numbers().HeaderTail(Backlink()).Add({"EVA", "2.5", "3"}).Bytes();
           },
       .nome = "EVA",
       .valor_text = "2.5",
       .valor = Currency::FromScaled(25000),
       .codigo = "3"},
      {.name = "an empty .cpg leaves the choice to the mark",
       .bytes =
           [&] {
             return Dbase3Numbers().CodePageMark(0x02).Add({stored_850, "1", "1"}).Bytes();
           },
       .cpg = "",
       .nome = "AÇÃO",
       .valor_text = "1",
       .valor = Currency::FromUnits(1),
       .codigo = "1",
       .code_page = "IBM850"},
      {.name = "a .cpg with a UTF-8 byte-order mark",
       .bytes =
           [&] {
             // The .cpg literal below is split after the byte-order mark because a hex escape
             // takes in all hex digits that follow: \xBF850 would be read as one escape.
             return Dbase3Numbers().Add({stored_850, "1", "1"}).Bytes();
           },
       .cpg = "\xEF\xBB\xBF"
              "850\r\n",
       .nome = "AÇÃO",
       .valor_text = "1",
       .valor = Currency::FromUnits(1),
       .codigo = "1",
       .code_page = "IBM850"},
      {.name = "a .cpg saying OEM",
       .bytes =
           [&] {
             return Dbase3Numbers().Add({stored_850, "1", "1"}).Bytes();
           },
       .cpg = "OEM",
       .nome = "AÇÃO",
       .valor_text = "1",
       .valor = Currency::FromUnits(1),
       .codigo = "1",
       .code_page = "IBM850",
       .evidence = "Brasil (850)"},
      {.name = "a garbled .cpg",
       .bytes =
           [] {
             // The length 6 keeps the zero bytes in the .cpg. The message must show unprintable
             // bytes as escapes, and the expected quotation ends at the 5, without the last zero
             // byte.
             return Dbase3Numbers().Add({"X", "1", "1"}).Bytes();
           },
       .cpg = std::string("\xFF\xFE"
                          "8\x00"
                          "5\x00",
                          6),
       .failure = {"\"\\xFF\\xFE8\\x005\"", "pagina_de_codigo na seção [legado]", "--pagina-de-codigo"}},
      {.name = "a header counting fewer records than the file holds",
       .bytes = [] { return Dbase3Numbers().Add({"A"}).Add({"B"}).Add({"C"}).HeaderRecordCount(2).Bytes(); },
       .failure = {"TESTE.DBF tem 1 registro além dos que o cabeçalho indica: o cabeçalho conta 2 registros e o "
                   "arquivo guarda 3.",
                   "Se a cópia nova mostrar o mesmo, o cabeçalho da tabela está desatualizado: corrija-o no "
                   "sistema antigo"}},
      {.name = "a header counting more records than the file holds, the end mark after the last one",
       .bytes = [] { return Dbase3Numbers().Add({"A"}).Add({"B"}).HeaderRecordCount(4).Bytes(); },
       .failure = {"TESTE.DBF tem 2 registros, mas o cabeçalho indica 4",
                   "Se a cópia nova mostrar o mesmo, o cabeçalho da tabela está desatualizado: corrija-o no "
                   "sistema antigo"}},
      {.name = "a copy cut short in its last record",
       .bytes =
           [] {
             // Without the end mark, all three bytes cut off belong to the last record, leaving 36
             // of its 1 + 20 + 14 + 4 = 39 bytes.
             std::string b = Dbase3Numbers().Add({"A"}).Add({"B"}).Add({"C"}).NoEndMark().Bytes();
             return b.substr(0, b.size() - 3);
           },
       .failure = {"TESTE.DBF está incompleto: faltam 1 dos registros"}},
      {.name = "a dBASE 7 header one byte too long: every field would shift",
       .bytes =
           [] {
             return WithHeaderLengthMoved(Dbase7Numbers('I').Add({"F", "", ""}).Bytes(), +1);
           },
       .failure = {"não são de preenchimento"}},
      {.name = "a dBASE 7 header one byte too short for its properties block",
       .bytes =
           [] {
             // The block says it is 33 bytes long but only 32 lie inside the shortened header, so
             // it no longer accounts for the bytes after the descriptors.
             return WithHeaderLengthMoved(Dbase7Numbers('I').HeaderTail(PropertiesBlock()).Add({"G", "", ""}).Bytes(),
                                          -1);
           },
       .failure = {"não são de preenchimento"}},
      {.name = "a header one byte too long after a backlink",
       .bytes = [] { return WithHeaderLengthMoved(Dbase3Numbers().HeaderTail(Backlink()).Add({"H"}).Bytes(), +1); },
       .failure = {"não são de preenchimento"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o(c.bytes(), c.cpg, std::nullopt, kNumbers);
    // A wrong record count does not stop the opening, so it is asked for separately, and its
    // message goes into the same string for the comparison below.
    if (o.failure.empty()) {
      try {
        o.table.CheckRecordCounts();
      } catch (const Failure& f) {
        o.failure = f.what();
      }
    }
    if (!c.failure.empty()) {
      for (const std::string& part : c.failure) EXPECT_THAT(o.failure, HasSubstr(part));
      // Names and .cpg bytes from a file can end up in the message; quoted raw, FF FE would make
      // it invalid UTF-8.
      EXPECT_TRUE(IsValidUtf8(o.failure)) << o.failure;
      continue;
    }
    EXPECT_EQ(o.failure, "");
    // Goes on to the next case, where an ASSERT would end the test, and keeps the reads below off
    // a table that was refused.
    if (!o.failure.empty()) continue;
    try {
      EXPECT_EQ(o.table.AsString("NOME"), c.nome);
      EXPECT_EQ(o.table.AsString("VALOR"), c.valor_text);
      EXPECT_EQ(o.table.AsCurrency("VALOR"), c.valor);
      EXPECT_EQ(o.table.AsString("CODIGO"), c.codigo);
    } catch (const Failure& f) {
      // Reports a value that cannot be read under its own case and lets the rest run.
      ADD_FAILURE() << f.what();
    }
    EXPECT_EQ(o.table.CodePage().code_page, c.code_page);
    EXPECT_THAT(o.table.CodePage().evidence, HasSubstr(c.evidence));
  }
}

TEST(OtherWriters, FieldNamesOutsideAsciiAreDecodedWithTheTablesCodePage) {
  TempDir dir;
  const std::string name = sorvan::testing::EncodeTo("IBM850", "AÇÃO");
  DbfWriter({{name, 'C', 5}}).CodePageMark(0x02).Add({"x"}).WriteTo(dir.path() / "T.DBF");
  DbfFile file(std::make_unique<FileSource>(dir.path() / "T.DBF"));
  TextDecoder decoder("IBM850");
  // The decoder is chosen by hand, so this checks the decoding and not the choice of page. In
  // IBM850 the name is stored as 41 80 C7 4F, which CP1252 would show as "A€ÇO".
  file.DecodeFieldNames(decoder);
  EXPECT_EQ(file.Layout().fields[0].name, "AÇÃO");
}

}  // namespace
}  // namespace sorvan::legacy
