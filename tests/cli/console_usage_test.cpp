// The console's command line: what it refuses and what it answers without
// touching a database.
#include <gtest/gtest.h>

#include "cli/run_console.h"
#include "legacy/code_page_choice.h"
#include "support/temp_dir.h"

namespace sorvan::cli {
namespace {

using sorvan::testing::TempDir;

// Each error says what is wrong on one line, with the usage after it; a
// Windows-style switch and a folder with spaces left unquoted are told how
// to write them.
TEST(ConsoleUsageTest, UsageErrorsExitWith64) {
  TempDir dir;
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{}, "falta a PASTA"},
      {{"--nope", "x"}, "opção desconhecida: --nope\n"},
      {{"a", "b"}, "só uma PASTA pode ser dada"},
      {{"--servidor"}, "a opção --servidor precisa de um valor"},
      {{"--senha", "x", "pasta"}, "a senha não é aceita na linha de comando"},
      {{"--pagina-de-codigo", "utf16", "pasta"}, "página de código desconhecida: utf16"},
      {{"--relatorio"}, "a opção --relatorio precisa de um valor"},
      {{"/verificar", "C:\\PX"}, "opção desconhecida: /verificar (as opções começam com dois traços: use --verificar)"},
      {{"C:\\PX", "/Transacao-Unica"}, "use --transacao-unica)"},
      {{"C:\\Meus", "Dados\\PX"}, "ponha a pasta entre aspas: \"C:\\Meus Dados\\PX\"\n"},
      {{"--verificar", "/dados/px", "antigo", "2"}, "ponha a pasta entre aspas: \"/dados/px antigo 2\"\n"},
      {{"--desfazer", "copia.sql", "C:\\PX"}, "--desfazer põe de volta uma cópia e não lê nenhuma PASTA"},
      {{"--desfazer"}, "a opção --desfazer precisa de um valor"},
      {{"--restaurar-copia-antiga", "C:\\PX"}, "--restaurar-copia-antiga só vale com --desfazer COPIA"},
      {{"--pasta-copias"}, "a opção --pasta-copias precisa de um valor"},
  };
  for (const auto& c : cases) {
    const ConsoleResult r = RunConsole(c.args, dir.path());
    EXPECT_EQ(r.code, 64) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Uso: importacao-sorvan"), std::string::npos);
  }
  // The help however it is asked for, Windows' spellings included: "/?" is
  // never taken for the folder.
  for (const char* help : {"--help", "-h", "-?", "/?"}) {
    const ConsoleResult r = RunConsole({help}, dir.path());
    EXPECT_EQ(r.code, 0) << help;
    EXPECT_NE(r.out.find("Uso: importacao-sorvan"), std::string::npos) << help;
  }
  EXPECT_NE(RunConsole({"--version"}, dir.path()).out.find("importacao-sorvan "), std::string::npos);
}

// The help lists the code pages the option takes, every one of them accepted.
TEST(ConsoleUsageTest, HelpListsEveryAcceptedCodePage) {
  TempDir dir;
  const std::string help = RunConsole({"--help"}, dir.path()).out;
  for (const char* page : {"437", "850", "852", "860", "863", "865", "1250", "1252", "ISO-8859-1", "UTF-8"}) {
    EXPECT_NE(help.find(page), std::string::npos) << page;
    EXPECT_TRUE(legacy::CodePageFromSetting(page)) << page;
  }
}

// A settings file the program cannot use is the operator's to mend, like a
// bad option: 64, not the failed-import code.
TEST(ConsoleUsageTest, BadSettingsFileExitsWith64NamingTheLine) {
  TempDir dir;
  dir.Write("importacao-sorvan.ini", "[conexao]\nbase=x\n");
  const ConsoleResult r = RunConsole({"pasta"}, dir.path());
  EXPECT_EQ(r.code, 64);
  EXPECT_NE(r.err.find("Linha 2"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace sorvan::cli
