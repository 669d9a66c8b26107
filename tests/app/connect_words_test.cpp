// The operator's words for a failed connect, without a server: what to check
// for each problem the connect ran into, and why no client library could be
// used.
#include <gtest/gtest.h>

#include <firebird/Interface.h>

#include <string>

#include "app/connect_failure.h"
#include "target/fb_client.h"
#include "target/findings.h"

namespace sorvan {
namespace {

using target::ConnectProblem;

// Each case runs both steps in a row: the status codes and the attempt are turned into a problem,
// and that problem is turned into the operator's hint.
TEST(ConnectWordsTest, EachProblemSaysWhatToCheck) {
  struct Case {
    const char* name;
    std::vector<intptr_t> codes;
    // Server, database path and whether a password was given, in that order. The flag alone
    // separates the first two cases: isc_login with false reads as kNoPassword, with true as
    // kLoginRefused. An empty server means the embedded engine, so the hint speaks of the file
    // instead of a server.
    target::ConnectAttempt attempt;
    ConnectProblem problem;
    // The whole hint, compared exactly, so any change of wording must be made here too; empty when
    // there is nothing to advise.
    std::string hint;
  };
  // isc_io_error appears three times because the attempt decides its meaning. With srv,
  // C:\Sorvan\T.FDB is taken for a Windows path on another server, while /d/T.FDB is a file not
  // found. With no server, C:\T.FDB is simply a file not found, since the path is this machine's
  // own. For localhost the hint also drops the words about how the server sees the path.
  const Case cases[] = {
      {"no password",
       {isc_login},
       {"srv", "/d/T.FDB", false},
       ConnectProblem::kNoPassword,
       "O que fazer: nenhuma senha foi dada. Defina a variável ISC_PASSWORD ou a chave senha= na seção [conexao] do "
       "arquivo importacao-sorvan.ini (que só o dono pode ler)."},
      {"login refused",
       {isc_login},
       {"srv", "/d/T.FDB", true},
       ConnectProblem::kLoginRefused,
       "O que fazer: o servidor srv recusou o usuário e a senha. Confira os dois (a senha diferencia maiúsculas de "
       "minúsculas)."},
      {"login refused, embedded",
       {isc_login_same_as_role_name},
       {"", "/d/T.FDB", true},
       ConnectProblem::kLoginRefused,
       "O que fazer: o arquivo (sem servidor) recusou o usuário e a senha. Confira os dois (a senha diferencia "
       "maiúsculas de minúsculas)."},
      {"server not reached",
       {isc_network_error, isc_net_connect_err},
       {"srv/3999", "/d/T.FDB", true},
       ConnectProblem::kServerNotReached,
       "O que fazer: o servidor srv/3999 não respondeu. Confira o nome do servidor, se o serviço do Firebird está "
       "rodando nele e se a porta 3050 não está bloqueada por um firewall."},
      {"Windows path",
       {isc_io_error},
       {"srv", "C:\\Sorvan\\T.FDB", true},
       ConnectProblem::kWindowsPathOnOtherServer,
       "O que fazer: C:\\Sorvan\\T.FDB é um caminho do Windows. Se o servidor srv não for Windows, use o caminho do "
       "banco como ele o vê (por exemplo /dados/TORVALE.FDB)."},
      {"file not found, remote server",
       {isc_io_error},
       {"srv", "/d/T.FDB", true},
       ConnectProblem::kDatabaseNotFound,
       "O que fazer: o servidor srv não encontrou o arquivo /d/T.FDB. Confira o caminho do banco como o servidor o "
       "vê (chave banco= ou opção --banco)."},
      {"file not found, this machine",
       {isc_io_open_err},
       {"localhost", "/d/T.FDB", true},
       ConnectProblem::kDatabaseNotFound,
       "O que fazer: o servidor localhost não encontrou o arquivo /d/T.FDB. Confira o caminho do banco (chave banco= "
       "ou opção --banco)."},
      {"file not found, embedded",
       {isc_io_error},
       {"", "C:\\T.FDB", true},
       ConnectProblem::kDatabaseNotFound,
       "O que fazer: o arquivo C:\\T.FDB não foi encontrado. Confira o caminho do banco (chave banco= ou opção "
       "--banco)."},
      {"nothing to add", {isc_unavailable}, {"srv", "/d/T.FDB", true}, ConnectProblem::kNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConnectProblem problem = target::ReadConnectProblem(c.codes, c.attempt);
    // Not an ASSERT, so the hint is still compared when the problem is wrong. The hint is built
    // from the problem just read, so a misread one normally fails both checks.
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(ConnectHint(problem, c.attempt), c.hint);
  }
}

TEST(ConnectWordsTest, NoUsableClientLibrarySaysWhereItLookedAndWhyEachFileWasPassedOver) {
  const PassedOver missing{"fbclient.dll", LibraryProblem::kMissing, ""};
  const PassedOver old{"C:/Firebird/fbclient.dll", LibraryProblem::kNoEntryPoint, ""};
  const PassedOver narrow{"C:/Prog/fbclient.dll", LibraryProblem::kThirtyTwoBits, ""};
  // With nothing but missing files the message says the library was not found and gives no reason
  // per file.
  EXPECT_EQ(target::Worded(target::ClientLibraryUnusable{"fbclient.dll", {missing}}),
            "A biblioteca do cliente Firebird (fbclient.dll) não foi encontrada. Procurada em: fbclient.dll. Instale "
            "o cliente Firebird ou copie fbclient.dll para a pasta do programa.");
  // One file that exists but cannot be used changes the message to found but unusable. The list
  // holds old twice, yet it is told once, both among the reasons and in the places searched. The
  // missing file has no reason line and appears only among the places, which keep the order of the
  // search.
  EXPECT_EQ(target::Worded(target::ClientLibraryUnusable{"fbclient.dll", {narrow, old, missing, old}}),
            "A biblioteca do cliente Firebird (fbclient.dll) foi encontrada, mas não pôde ser usada:\n"
            "  C:/Prog/fbclient.dll: é de 32 bits; este programa é de 64 bits e precisa de um cliente Firebird de 64 "
            "bits\n"
            "  C:/Firebird/fbclient.dll: é de um cliente Firebird anterior à versão 3 (não tem "
            "fb_get_master_interface); este programa precisa do cliente do Firebird 3 ou mais novo\n"
            "Procurada em: C:/Prog/fbclient.dll; C:/Firebird/fbclient.dll; fbclient.dll. "
            "Instale o cliente do Firebird 3 de 64 bits ou copie o fbclient.dll dele para a pasta do programa.");
  // When a client was loaded, the text names the unusable file passed over and leaves out the
  // missing one.
  const target::ClientLibraryInfo used{"/usr/lib/libfbclient.so.2", "Firebird 3.0", {missing, narrow}};
  EXPECT_EQ(ClientLibraryText(used),
            "/usr/lib/libfbclient.so.2 (Firebird 3.0); não usada: C:/Prog/fbclient.dll: é de 32 bits; este programa "
            "é de 64 bits e precisa de um cliente Firebird de 64 bits");
}

// The third number of the reported version is kept and the build number dropped. In
// LI-V6.3.11.33703 the leading 6.3 is not the product's release: 3.0 comes from the words after it
// and 11 from the third number, giving 3.0.11. Text with no version in it comes back unchanged.
TEST(ConnectWordsTest, ClientVersionIsTheProductsRelease) {
  const struct {
    const char* reported;
    const char* shown;
  } cases[] = {
      {"WI-V3.0.11.33703 Firebird 3.0", "Firebird 3.0.11"}, {"LI-V6.3.11.33703 Firebird 3.0", "Firebird 3.0.11"},
      {"LI-V4.0.2.2816 Firebird 4.0", "Firebird 4.0.2"},    {"3.0", "Firebird 3.0"},
      {"cliente sem versão", "cliente sem versão"},
  };
  for (const auto& c : cases) EXPECT_EQ(target::ProductVersion(c.reported), c.shown) << c.reported;
}

// Settings read from the file name it once, at the end of the line; the
// others keep their own origin.
TEST(ConnectWordsTest, AttemptNamesTheSettingsFileOnce) {
  // The user's name is not assigned here, only its origin, so the SYSDBA expected below comes from
  // the defaults.
  Settings s;
  s.file = "/loja/importacao-sorvan.ini";
  s.server = "srv";
  s.database = "/d/T.FDB";
  s.password = "x";
  s.origins.server = "arquivo " + s.file;
  s.origins.database = "arquivo " + s.file;
  s.origins.password = "arquivo " + s.file;
  s.origins.user = "variável ISC_USER";
  // isc_unavailable is the code that brings no hint in the cases above.
  const std::string text = ConnectAttemptLines(ConnectFailure("recusada", {isc_unavailable}), s);
  // The text starts with a line break, so the search begins at 1; from 0 it would find that break
  // and leave an empty line.
  const std::string line = text.substr(0, text.find('\n', 1));
  EXPECT_EQ(line,
            "\nTentativa: servidor srv (arquivo de configuração); banco /d/T.FDB (arquivo de configuração); usuário "
            "SYSDBA (variável ISC_USER); senha: arquivo de configuração; arquivo de configuração: "
            "/loja/importacao-sorvan.ini.");
}

}  // namespace
}  // namespace sorvan
