// The code page a legacy table is read in: the technician's setting, the
// file's mark, or, for an unmarked file, what its bytes show.
#include "legacy/code_page_choice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/failure.h"
#include "legacy/catalogue.h"
#include "legacy/folder_code_page.h"
#include "legacy/legacy_table.h"
#include "support/legacy_folder.h"
#include "support/temp_dir.h"

namespace sorvan::legacy {
namespace {

using sorvan::testing::LegacyFolder;
using sorvan::testing::TempDir;
using ::testing::HasSubstr;

// Follows the choice of a table's code page from the setting's text to the decoded names. Most
// tests fill a LegacyFolder with accented records, pick the page its bytes are written in and the
// mark its files carry, and open it through Opened. They then check the page chosen, the source
// reported for it and, in most cases, a name read back. The folder test opens three tables itself,
// because DecideFolderCodePage works on tables that are already open and may change the page each
// one settled on alone.
TEST(CodePageFromSetting, AcceptsTheUsualSpellings) {
  const std::pair<const char*, const char*> cases[] = {
      {"850", "IBM850"},           {"cp850", "IBM850"},        {"IBM850", "IBM850"}, {" 437 ", "IBM437"},
      {"852", "IBM852"},           {"860", "IBM860"},          {"863", "IBM863"},    {"865", "IBM865"},
      {"1250", "CP1250"},          {"windows-1252", "CP1252"}, {"CP1252", "CP1252"}, {"ISO-8859-1", "ISO-8859-1"},
      {"iso8859_1", "ISO-8859-1"}, {"Latin1", "ISO-8859-1"},
  };
  for (const auto& [text, page] : cases) EXPECT_EQ(CodePageFromSetting(text), page) << text;
  EXPECT_EQ(CodePageFromSetting("utf-8"), "UTF-8");
  EXPECT_EQ(CodePageFromSetting("ANSI 1250"), "CP1250");
  // Near misses: an unsupported number, an encoding that is not offered, a prefix without its
  // number, and a valid number with a letter after it. Each must give no value, not the closest
  // page.
  for (const char* bad : {"", "851", "utf-16", "8859", "cp", "1252x"}) EXPECT_FALSE(CodePageFromSetting(bad)) << bad;
}

// Portuguese names and addresses, as a DOS-era store keeps them.
LegacyFolder AccentedClients() {
  // Nine of the ten names carry accents, and so does the address repeated in each record. That
  // gives detection plenty of bytes to judge by, unlike the two-record folder further down.
  LegacyFolder f;
  const char* names[] = {"JOÃO DA CONCEIÇÃO", "ÁGUA É VIDA LTDA", "SÃO JOSÉ DO RIO PRETO", "CORAÇÃO DE JESUS",
                         "ESTÔNCIO ÂNGELO",   "MARIA DAS GRAÇAS", "CONFECÇÕES ÚNICA",      "ANTÔNIO PÃES",
                         "LOURDES ASSUNÇÃO",  "CIDADE NOVA"};
  for (const char* name : names) f.clientes.push_back({{"NOMCLIE1", name}, {"ENDCLIE1", "AV. GETÚLIO VARGAS"}});
  return f;
}

// The folder is declared before the table, so it is destroyed after it and still exists while the
// table goes away. The constructor writes the files first and hands over the setting before Open,
// since the page is chosen during the open.
struct Opened {
  TempDir dir;
  LegacyTable table{kOrigClientes};
  Opened(LegacyFolder f, std::optional<std::string> setting = std::nullopt) {
    f.WriteTo(dir.path());
    table.SetDatabaseName(dir.path().string());
    table.SetCodePage(std::move(setting));
    table.Open();
  }
  std::string Name() { return table.AsString("NOMCLIE1"); }
};

TEST(CodePageChoice, UnmarkedDos850FolderIsDetectedAndReadRight) {
  LegacyFolder f = AccentedClients();
  f.code_page = "IBM850";
  // Mark 0 means unmarked, so the page can come only from the bytes.
  f.mark = 0;
  Opened o(f);
  EXPECT_EQ(o.table.CodePage().code_page, "IBM850");
  EXPECT_EQ(o.table.CodePage().source, CodePageSource::kDetected);
  EXPECT_THAT(o.table.CodePage().evidence, HasSubstr("em 850"));
  EXPECT_EQ(o.Name(), "JOÃO DA CONCEIÇÃO");
  // A single sample comes back, the first client's name, although many records hold accents.
  EXPECT_EQ(o.table.AccentedSamples(), std::vector<std::string>{"JOÃO DA CONCEIÇÃO"});
}

TEST(CodePageChoice, TheSettingWinsOverDetectionAndMark) {
  LegacyFolder f = AccentedClients();
  f.code_page = "IBM850";
  f.mark = 0x03;  // marked as Windows-1252, wrongly
  Opened o(f, "IBM850");
  EXPECT_EQ(o.table.CodePage().source, CodePageSource::kSetting);
  EXPECT_EQ(o.Name(), "JOÃO DA CONCEIÇÃO");
}

TEST(CodePageChoice, UnmarkedWindows1252FolderStays1252) {
  LegacyFolder f = AccentedClients();
  f.mark = 0;
  Opened o(f);
  EXPECT_EQ(o.table.CodePage().code_page, "CP1252");
  // The source tells this apart from a detection: the page is the one used when the bytes give no
  // reason to leave it.
  EXPECT_EQ(o.table.CodePage().source, CodePageSource::kDefault);
  EXPECT_EQ(o.Name(), "JOÃO DA CONCEIÇÃO");
}

TEST(CodePageChoice, FewAccentsKeepTheDefault) {
  LegacyFolder f;
  // The whole table holds one accented letter, the Ã of JOÃO. That is too little evidence, so the
  // default stays even though the bytes were written in 850.
  f.clientes = {{{"NOMCLIE1", "JOÃO SILVA"}}, {{"NOMCLIE1", "PEDRO SOUZA"}}};
  f.code_page = "IBM850";
  f.mark = 0;
  Opened o(f);
  EXPECT_EQ(o.table.CodePage().code_page, "CP1252");
  EXPECT_EQ(o.table.CodePage().source, CodePageSource::kDefault);
  EXPECT_THAT(o.table.CodePage().evidence, HasSubstr("poucos bytes"));
}

// One program wrote the whole folder: a table with too few accents to decide
// alone reads in the page its folder's other unmarked files show, and a
// marked file keeps its mark.
TEST(CodePageChoice, UnmarkedFilesOfOneFolderShareThePageTheirBytesShowTogether) {
  LegacyFolder f = AccentedClients();
  f.produtos = {{{"CODMAT03", "1"}, {"DESMAT03", "CAFÉ TORRADO"}}, {{"CODMAT03", "2"}, {"DESMAT03", "SÃO JOÃO"}}};
  f.code_page = "IBM850";
  f.mark = 0;
  TempDir dir;
  f.WriteTo(dir.path());
  LegacyFolder marked;
  marked.grupos = {{{"CODGRU21", "1"}, {"DESGRU21", "BEBIDAS"}}};
  marked.mark = 0x03;
  // The marked folder is written apart because the mark applies to a whole LegacyFolder; its
  // groups file then replaces the unmarked one in the main folder.
  marked.WriteTo(dir.path() / "marcado");
  // Removed first: MinGW's copy_file fails with "File exists" when asked to
  // overwrite (seen under Wine).
  std::filesystem::remove(dir.path() / "GRUPO21I.DBF");
  std::filesystem::copy_file(dir.path() / "marcado" / "GRUPO21I.DBF", dir.path() / "GRUPO21I.DBF");
  LegacyTable clients{kOrigClientes}, products{kOrigProdutos}, groups{kOrigSubSecao};
  LegacyTable* folder[] = {&clients, &products, &groups};
  for (LegacyTable* t : folder) {
    t->SetDatabaseName(dir.path().string());
    t->Open();
  }
  // Must be checked before the folder decision. Without it the test could pass on a page that
  // products had found by itself.
  ASSERT_EQ(products.CodePage().code_page, "CP1252") << "alone, too few accents to decide";
  DecideFolderCodePage(folder);
  EXPECT_EQ(products.CodePage().code_page, "IBM850");
  EXPECT_EQ(products.CodePage().source, CodePageSource::kDetected);
  // The count is 2, not 3: clients and products are unmarked, while the groups file has its own
  // mark and takes no part.
  EXPECT_THAT(products.CodePage().evidence, HasSubstr("a mesma para os 2 arquivos sem marca da pasta"));
  // Decoded in the new page without opening the table again.
  EXPECT_EQ(products.AsString("DESMAT03"), "CAFÉ TORRADO");
  EXPECT_EQ(clients.CodePage().code_page, "IBM850");
  EXPECT_EQ(groups.CodePage().source, CodePageSource::kMark);
}

TEST(CodePageChoice, AKnownMarkIsTheFilesWord) {
  LegacyFolder f = AccentedClients();
  f.code_page = "IBM850";
  f.mark = 0x25;  // Portuguese (Brazil), DOS
  Opened o(f);
  // The bytes alone would also point to 850, so it is the source, not the page, that shows the
  // mark was used.
  EXPECT_EQ(o.table.CodePage().source, CodePageSource::kMark);
  EXPECT_EQ(o.Name(), "JOÃO DA CONCEIÇÃO");
}

TEST(CodePageChoice, AnUnknownMarkIsRefusedNamingTheSetting) {
  LegacyFolder f = AccentedClients();
  f.mark = 0x05;
  try {
    // Open runs inside the constructor, so the Failure is thrown from this declaration.
    Opened o(f);
    FAIL() << "opened";
  } catch (const Failure& e) {
    EXPECT_THAT(e.what(), HasSubstr("byte 0x05"));
    EXPECT_THAT(e.what(), HasSubstr("pagina_de_codigo"));
  }
  // The same unknown mark no longer matters once a setting is given, which is why the message
  // names the setting.
  Opened with_setting(f, "CP1252");
  EXPECT_EQ(with_setting.Name(), "JOÃO DA CONCEIÇÃO");
}

}  // namespace
}  // namespace sorvan::legacy
