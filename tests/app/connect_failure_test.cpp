// A failed connect says, after the client's own message, what was tried
// (server, database, user and where each came from, the password's source,
// the settings file read) and what to check for the common failures.
#include "app/import_run.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/shown_without.h"
#include "support/one_run.h"
#include "support/run_settings.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace sorvan {
namespace {

using sorvan::testing::OneRun;
using sorvan::testing::RunOnce;
using sorvan::testing::SettingsFor;
using sorvan::testing::TempDir;
using sorvan::testing::TestDatabase;

class PasswordFromEnvironmentHidden {
 public:
  PasswordFromEnvironmentHidden() {
    if (const char* p = std::getenv("ISC_PASSWORD")) saved_ = p;
    unsetenv("ISC_PASSWORD");
  }
  ~PasswordFromEnvironmentHidden() {
    if (!saved_.empty()) setenv("ISC_PASSWORD", saved_.c_str(), 1);
  }

 private:
  std::string saved_;
};

TEST(ConnectFailureTest, SaysWhatWasTriedAndWhatToCheck) {
  TestDatabase db("connect_failure");
  TempDir dir;
  struct Case {
    const char* name;
    void (*change)(Settings&);
    const char* hint;
  };
  const Case cases[] = {
      {"no password anywhere",
       [](Settings& s) {
         s.password.clear();
         s.origins.password = "nenhuma";
       },
       "O que fazer: nenhuma senha foi dada"},
      {"wrong password", [](Settings& s) { s.password = "errada"; },
       "O que fazer: o servidor 127.0.0.1 recusou o usuário e a senha"},
      {"missing database file", [](Settings& s) { s.database = "/tmp/nao-existe/TORVALE.FDB"; },
       "O que fazer: o servidor 127.0.0.1 não encontrou o arquivo /tmp/nao-existe/TORVALE.FDB"},
      {"Windows path to a Linux server", [](Settings& s) { s.database = "C:\\Sorvan\\TORVALE.FDB"; },
       "O que fazer: C:\\Sorvan\\TORVALE.FDB é um caminho do Windows"},
      {"server not reachable", [](Settings& s) { s.server = "127.0.0.1/3999"; },
       "O que fazer: o servidor 127.0.0.1/3999 não respondeu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The client library falls back on ISC_PASSWORD itself: away while the
    // run has no password of its own.
    PasswordFromEnvironmentHidden hidden;
    Settings s = SettingsFor(db);
    s.origins.server = "linha de comando";
    s.origins.password = "variável ISC_PASSWORD";
    c.change(s);
    const OneRun ran = RunOnce(s, dir.path() / "legado");
    EXPECT_EQ(ran.outcome, RunOutcome::kConnectFailed);
    const std::string& box = ran.log.at(2);
    EXPECT_EQ(box.rfind("message Falha ao conectar no banco de dados!!!\n", 0), 0u) << box;
    EXPECT_NE(box.find("\nTentativa: servidor " + s.server + " (linha de comando); banco " + s.database +
                       " (padrão: pasta do programa); usuário " + s.user + " (padrão); senha: " + s.origins.password +
                       "; arquivo de configuração: nenhum"),
              std::string::npos)
        << box;
    EXPECT_NE(box.find(c.hint), std::string::npos) << box;
    EXPECT_NE(box.find("\nCliente Firebird: "), std::string::npos) << box;
    if (!s.password.empty()) {
      // The password must not show; the database's path may hold the same letters.
      EXPECT_EQ(sorvan::testing::ShownWithout(box, s.database).find(s.password), std::string::npos)
          << "the password shown: " << box;
    }
  }
}

}  // namespace
}  // namespace sorvan
