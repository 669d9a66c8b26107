/*
 * Runs the loading of the settings against real files in temporary folders and a made-up
 * environment. Values are layered: built-in defaults, then the one settings file found, then the
 * environment's user and password. The cases cover the encodings and spellings a file may come in,
 * the refusals that must name the file and usually the line, and the password that is taken only
 * from a file closed to other users. Each test writes its file before it loads, since everything
 * is read in that call.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <map>

#include "core/failure.h"
#include "core/paths.h"
#include "core/text_encoding.h"
#include "support/file_access.h"
#include "support/temp_dir.h"

namespace sorvan {
namespace {

using sorvan::testing::TempDir;

// Stands in for the process's environment, so a real ISC_USER on the machine cannot change a
// result. The map is captured by value, which lets the lookup outlive the argument, and a name
// that is absent gives nullopt, not an empty string.
EnvironmentLookup Env(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

using sorvan::testing::MakePrivate;
using sorvan::testing::MakeReadableByEveryone;

// `utf8` as Notepad saves "Unicode" (little-endian) or "Unicode big endian":
// UTF-16 after its byte-order mark.
std::string Utf16WithMark(const std::string& utf8, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char32_t c : DecodeUtf8(utf8)) {
    // Two bytes per character are enough for code points up to U+FFFF; one above that would need a
    // surrogate pair, which is not built here. For "ã", U+00E3, the high byte is 00 and the low
    // one E3, so little-endian writes E3 00.
    const auto high = static_cast<char>(c >> 8);
    const auto low = static_cast<char>(c & 0xFF);
    // The braces build a string of exactly two characters, so a high byte of zero is kept and does
    // not end the string.
    out += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

TEST(SettingsTest, DefaultsWithoutFileOrEnvironment) {
  TempDir dir;
  const Settings s = LoadSettings(dir.path(), Env({}));
  EXPECT_EQ(s.user, "SYSDBA");
  EXPECT_EQ(s.password, "");
  EXPECT_EQ(s.server, "localhost");
  EXPECT_EQ(s.database, (dir.path() / "TORVALE.FDB").string());
  EXPECT_EQ(s.copy_folder, (dir.path() / "copias").string());
  EXPECT_FALSE(s.single_transaction);
}

// The copies' folder: beside the program unless the file names one; a
// relative one is taken from the file's folder, not from wherever the
// program happens to be started.
TEST(SettingsTest, TheCopyFolderComesFromTheFileRelativeToIt) {
  TempDir program, current;
  current.Write(kSettingsFileName, "[importacao]\npasta_copias=guardadas\n");
  // The program's folder has no file, so the current folder's is read and "guardadas" is resolved
  // against that folder, not the program's.
  EXPECT_EQ(LoadSettings(program.path(), Env({}), current.path()).copy_folder, (current.path() / "guardadas").string());
  program.Write(kSettingsFileName, "[importacao]\npasta_copias=" + (current.path() / "c").string() + "\n");
  // An absolute folder is taken as it stands.
  EXPECT_EQ(LoadSettings(program.path(), Env({})).copy_folder, (current.path() / "c").string());
}

TEST(SettingsTest, FileThenEnvironmentEachOverrideTheOneBefore) {
  TempDir dir;
  // Remembers whether the file could really be closed to others; where it could not, the password
  // it gives is not checked below.
  const bool kept =
      MakePrivate(dir.Write(kSettingsFileName,
                            "; loja 12\n[conexao]\nusuario = LOJA\nservidor=\nbanco=/dados/T.FDB\nsenha=segredo\n"
                            "[importacao]\ntransacao=unica\naceitar_gatilhos_no_ensaio=Sim\n"));
  Settings s = LoadSettings(dir.path(), Env({}));
  EXPECT_EQ(s.user, "LOJA");
  // A key present with nothing after it still overrides: the default "localhost" must not come
  // back.
  EXPECT_EQ(s.server, "");  // the embedded engine
  EXPECT_EQ(s.database, "/dados/T.FDB");
  if (kept) {
    EXPECT_EQ(s.password, "segredo");  // Wine keeps no access list a program sets
  }
  EXPECT_TRUE(s.single_transaction);
  EXPECT_TRUE(s.accept_rehearsal_triggers);
  // A key the file leaves out keeps its default, even when others of its section are given.
  EXPECT_FALSE(s.accept_empty_tables);

  s = LoadSettings(dir.path(), Env({{"ISC_USER", "OUTRO"}, {"ISC_PASSWORD", "env"}}));
  EXPECT_EQ(s.user, "OUTRO");
  // This holds whether or not the file could be made private, since the environment's password
  // replaces the file's.
  EXPECT_EQ(s.password, "env");
}

TEST(SettingsTest, PasswordInAFileOthersCanReadIsRefusedWithAReason) {
  TempDir dir;
  const auto file = dir.Write(kSettingsFileName, "[conexao]\nsenha=segredo\n");
  // Were the file still private, its password would be accepted and the checks below would fail
  // for the wrong reason, so the test stops here.
  ASSERT_TRUE(MakeReadableByEveryone(file));
  Settings s = LoadSettings(dir.path(), Env({}));
  // The refusal does not throw: the other settings still load, the password stays empty and the
  // reason is left in password_problem.
  EXPECT_EQ(s.password, "");
  // How to make the file private, the way this system does it.
#ifdef _WIN32
  EXPECT_NE(s.password_problem.find("icacls"), std::string::npos) << s.password_problem;
#else
  EXPECT_NE(s.password_problem.find("chmod 600"), std::string::npos) << s.password_problem;
#endif
  // The reason is shown to the operator, so it must not repeat the password itself.
  EXPECT_EQ(s.password_problem.find("segredo"), std::string::npos);
  // The environment's password makes the file's irrelevant.
  s = LoadSettings(dir.path(), Env({{"ISC_PASSWORD", "env"}}));
  EXPECT_EQ(s.password, "env");
  EXPECT_EQ(s.password_problem, "");
  // Readable by its owner alone, the file lends its password.
  if (!MakePrivate(file)) GTEST_SKIP() << "this system keeps no access list a program sets (Wine)";
  s = LoadSettings(dir.path(), Env({}));
  EXPECT_EQ(s.password, "segredo");
  EXPECT_EQ(s.password_problem, "");
}

TEST(SettingsTest, MalformedLineNamesTheFileAndLine) {
  TempDir dir;
  dir.Write(kSettingsFileName, "[conexao]\nusuario SYSDBA\n");
  try {
    LoadSettings(dir.path(), Env({}));
    FAIL() << "accepted a line without '='";
  } catch (const Failure& f) {
    EXPECT_NE(std::string(f.what()).find("Linha 2"), std::string::npos) << f.what();
    EXPECT_NE(std::string(f.what()).find(kSettingsFileName), std::string::npos);
  }
}

TEST(SettingsTest, FilesAsPeopleWriteThem) {
  struct Case {
    const char* name;
    std::string text;
    std::string database;
    bool single;
    std::string code_page;
  };
  // An empty database stands for the default path, which is known only once the case's folder
  // exists. In the ANSI case the byte E3 followed by "o" is not valid UTF-8, so the file has to be
  // read as Windows-1252, where E3 is "ã". The code page is stored under one name however it is
  // written: both "cp850" and "850" become IBM850.
  const Case cases[] = {
      {"sections and keys in any case", "[Conexao]\nBanco=/lojas/T.FDB\n[IMPORTACAO]\nTransacao=Unica\n",
       "/lojas/T.FDB", true, ""},
      {"Notepad's UTF-8 with a byte-order mark", "\xEF\xBB\xBF[conexao]\nbanco=/lojas/São João/T.FDB\n",
       "/lojas/São João/T.FDB", false, ""},
      {"Notepad's ANSI (Windows-1252)", "[conexao]\r\nbanco=C:\\Lojas\\S\xE3o Jo\xE3o\\T.FDB\r\n",
       "C:\\Lojas\\São João\\T.FDB", false, ""},
      {"única with its accent, in capitals", "[importacao]\ntransacao=ÚNICA\n", "", true, ""},
      {"the legacy code page", "[Legado]\nPagina_De_Codigo=cp850\n", "", false, "IBM850"},
      {"Notepad's Unicode (UTF-16, little-endian)",
       Utf16WithMark("[conexao]\r\nbanco=C:\\Lojas\\São João\\T.FDB\r\n[legado]\r\npagina_de_codigo=850\r\n", false),
       "C:\\Lojas\\São João\\T.FDB", false, "IBM850"},
      {"Notepad's Unicode big endian", Utf16WithMark("[importacao]\r\ntransacao=única\r\n", true), "", true, ""},
      {"a value in double quotes loses them", "[conexao]\nbanco=\"C:\\Sorvan\\TORVALE.FDB\"\n",
       "C:\\Sorvan\\TORVALE.FDB", false, ""},
      {"and in single quotes", "[legado]\npagina_de_codigo='1252'\n", "", false, "CP1252"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write(kSettingsFileName, c.text);
    const Settings s = LoadSettings(dir.path(), Env({}));
    EXPECT_EQ(s.database, c.database.empty() ? (dir.path() / "TORVALE.FDB").string() : c.database);
    EXPECT_EQ(s.single_transaction, c.single);
    EXPECT_EQ(s.legacy_code_page, c.code_page);
  }
}

TEST(SettingsTest, WhatAFileCannotSayIsRefusedWithTheLineAndWhatIsAccepted) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"an unknown section", "[conexao]\nbanco=x\n[conexão extra]\n", {"Linha 3", "seção desconhecida", "[legado]"}},
      {"an unknown key",
       "[conexao]\nbase=/x.fdb\n",
       {"Linha 2", "chave desconhecida base", "usuario, servidor, banco, senha"}},
      {"a value transacao does not accept",
       "[importacao]\ntransacao=Unica2\n",
       {"Linha 2", "transacao=Unica2", "unica"}},
      {"a code page the program does not read", "[legado]\npagina_de_codigo=utf16\n", {"Linha 2", "850"}},
      {"a key outside any section", "banco=/x.fdb\n", {"Linha 1", "fora de uma seção"}},
      {"an empty copies folder", "[importacao]\npasta_copias=\n", {"Linha 2", "pasta_copias está vazia"}},
      {"a key given twice in a section, even across two headings of it",
       "[conexao]\nbanco=/a.fdb\n[legado]\npagina_de_codigo=850\n[Conexao]\nBanco=/b.fdb\n",
       {"Linha 6", "a chave banco da seção [conexao] já foi dada na linha 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write(kSettingsFileName, c.text);
    try {
      LoadSettings(dir.path(), Env({}));
      // FAIL returns from the whole test, so the cases after one wrongly accepted do not run; the
      // trace names the case.
      FAIL() << "accepted";
    } catch (const Failure& f) {
      for (const std::string& part : c.expected)
        EXPECT_NE(std::string(f.what()).find(part), std::string::npos) << f.what();
      EXPECT_NE(std::string(f.what()).find(kSettingsFileName), std::string::npos) << f.what();
    }
  }
  TempDir dir;
  // A folder bearing the file's name must be refused, not passed over as if there were no settings
  // file.
  std::filesystem::create_directory(dir.path() / kSettingsFileName);
  try {
    LoadSettings(dir.path(), Env({}));
    FAIL() << "accepted a folder";
  } catch (const Failure& f) {
    EXPECT_NE(std::string(f.what()).find("é uma pasta"), std::string::npos) << f.what();
  }
}

// The settings file is looked for in the program's folder, then in the
// current one; the one read is named, and the values say where they came from.
TEST(SettingsTest, FileIsReadFromTheProgramFolderThenTheCurrentOne) {
  TempDir program, current;
  const auto here = current.Write(kSettingsFileName, "[conexao]\nservidor=atual\n");
  Settings s = LoadSettings(program.path(), Env({}), current.path());
  EXPECT_EQ(s.server, "atual");
  EXPECT_EQ(s.file, PathToUtf8(here));
  EXPECT_EQ(s.origins.server, "arquivo " + PathToUtf8(here));
  // The origin is kept for each value: the file gave only the server, so the user is still marked
  // as a default.
  EXPECT_EQ(s.origins.user, "padrão");

  const auto beside = program.Write(kSettingsFileName, "[conexao]\nservidor=programa\n");
  // Both folders now have a file, and the program's wins.
  s = LoadSettings(program.path(), Env({{"ISC_USER", "OUTRO"}}), current.path());
  EXPECT_EQ(s.server, "programa");
  EXPECT_EQ(s.file, PathToUtf8(beside));
  EXPECT_EQ(s.origins.user, "variável ISC_USER");

  // The temporary folder object lives until the end of the full expression, so through the call.
  // With no current folder given and no file beside the program, no file is named and the values
  // are defaults.
  s = LoadSettings(TempDir().path(), Env({}), {});
  EXPECT_EQ(s.file, "");
  EXPECT_EQ(s.origins.server, "padrão");
}

}  // namespace
}  // namespace sorvan
