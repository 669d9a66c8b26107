// The console program under the signals a technician's session sends it:
// a closed output pipe, Ctrl-C and termination. Runs the real executable.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/legacy_folder.h"
#include "support/tcp_cut_proxy.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

extern char** environ;

namespace sorvan::cli {
namespace {

using sorvan::testing::LegacyFolder;
using sorvan::testing::TempDir;
using sorvan::testing::TestDatabase;

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Starts `command` under /bin/sh with its output in `out` and `err`.
pid_t Start(const std::string& command, const std::filesystem::path& out, const std::filesystem::path& err) {
  const std::string line = command + " >'" + out.string() + "' 2>'" + err.string() + "'";
  const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  return pid;
}

int ExitCode(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The exit code, or -1 (and the process killed) when it has not ended within
// `limit`.
int ExitCodeWithin(pid_t pid, std::chrono::seconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits (up to a minute) until `ready` holds.
template <typename Ready>
void WaitFor(Ready ready) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ready() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string Console(const TestDatabase& db, const std::string& server, const std::string& options,
                    const std::filesystem::path& folder) {
  return std::string("'") + SORVAN_CONSOLE + "' --servidor '" + server + "' --banco '" + db.Path().string() + "' " +
         options + " '" + folder.string() + "'";
}

TEST(SignalsTest, OutputClosedAfterOneLineDoesNotStopTheImport) {
  TempDir dir;
  TestDatabase db("signals_pipe");
  sorvan::testing::DemoLegacyFolder().WriteTo(dir.path() / "legado");
  // The shell gives the importer's exit status, not head's.
  const std::string command = "sh -c \"" + Console(db, db.Login().server, "", dir.path() / "legado") + " 2>'" +
                              (dir.path() / "importer-err").string() + "'; echo \\$? > '" +
                              (dir.path() / "status").string() + "'\" | head -1";
  const pid_t pid = Start(command, dir.path() / "out", dir.path() / "err");
  ASSERT_EQ(ExitCode(pid), 0);
  EXPECT_EQ(ReadAll(dir.path() / "status"), "0\n") << ReadAll(dir.path() / "importer-err");
  EXPECT_EQ(ReadAll(dir.path() / "out").rfind("Verificando o banco de dados... em ", 0), 0u);
  EXPECT_EQ(db.Count("CLIENTES"), 3);
  EXPECT_EQ(db.Count("CONVENIOS"), 2);
  EXPECT_EQ(db.Generator("GEN_CONVENIOS_ID"), 15);  // the demo's highest agreement
}

// Inserts the import has made so far, seen from another attachment.
int64_t InsertsSoFar(const TestDatabase& db) {
  const auto rows = db.Rows(
      "SELECT COALESCE(SUM(R.MON$RECORD_INSERTS), 0) FROM MON$ATTACHMENTS A "
      "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
  return rows.empty() || !rows[0][0] ? 0 : std::stoll(*rows[0][0]);
}

TEST(SignalsTest, InterruptStopsAtTheNextRecordInEveryModeAndSaysWhatItLeft) {
  TempDir dir;
  LegacyFolder store;
  for (int i = 0; i < 100000; ++i) store.clientes.push_back({{"NOMCLIE1", "CLIENTE " + std::to_string(i)}});
  store.produtos = {{{"CODMAT03", "P1"}, {"GRUMAT03", "1"}}};
  store.WriteTo(dir.path() / "legado");
  struct Case {
    const char* name;
    bool embedded;
    bool single;
    int signal_number;
  };
  const Case cases[] = {
      {"Ctrl-C, one commit per row, server", false, false, SIGINT},
      {"SIGTERM, all-or-nothing, server", false, true, SIGTERM},
      {"Ctrl-C, one commit per row, embedded engine", true, false, SIGINT},
      {"SIGHUP, all-or-nothing, embedded engine", true, true, SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDatabase db(std::string("signals_") + std::to_string(&c - cases));
    db.Execute({"INSERT INTO CLIENTES (CODIGO, NOME) VALUES (900000, 'ANTIGO')", "SET GENERATOR GEN_CLIENTES_ID TO 5"});
    const auto before = db.Snapshot();
    const auto out = dir.path() / ("out" + std::to_string(&c - cases));
    const auto err_file = dir.path() / ("err" + std::to_string(&c - cases));
    const pid_t pid = Start("exec " + Console(db, c.embedded ? "" : db.Login().server,
                                              c.single ? "--transacao-unica" : "", dir.path() / "legado"),
                            out, err_file);
    // Waits until the import is writing client rows, then sends the signal:
    // in the default mode rows it has committed (the dress rehearsal before
    // the purge inserts uncommitted ones), in the all-or-nothing mode any.
    // The embedded engine keeps the file to itself: there the console's line
    // for the step before the clients says the clients have begun. On the
    // server the counts are read only once the purge's line has ended: a
    // program connected before the purge would refuse the run.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto writing = [&] {
      if (!c.embedded) {
        if (ReadAll(out).find("Apagando os dados antigos") == std::string::npos) return false;
        if (c.single) return InsertsSoFar(db) >= 2000;
        const auto rows = db.Rows("SELECT COUNT(*) FROM CLIENTES WHERE CODIGO < 900000");
        return !rows.empty() && rows[0][0] && std::stoll(*rows[0][0]) >= 2000;
      }
      const char* step_before = c.single ? "Verificando os dados" : "Apagando os dados antigos";
      if (ReadAll(out).find(step_before) == std::string::npos) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      return true;
    };
    while (!writing() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, c.signal_number);
    EXPECT_EQ(ExitCode(pid), 130) << ReadAll(err_file);
    const std::string err = ReadAll(err_file);
    EXPECT_NE(err.find("Importação interrompida pelo operador."), std::string::npos) << err;
    if (c.single) {
      EXPECT_NE(err.find("desfeita por inteiro"), std::string::npos) << err;
      EXPECT_EQ(db.Snapshot(), before);
    } else {
      const int64_t clients = db.Count("CLIENTES");
      EXPECT_GT(clients, 0);
      EXPECT_LT(clients, 100000);
      EXPECT_EQ(db.Generator("GEN_CLIENTES_ID"), clients);  // renumbered 1..n, no gap
      EXPECT_NE(err.find("Os geradores foram acertados"), std::string::npos) << err;
    }
  }
}

// Ctrl-C while the server works on one long call (a trigger that takes
// minutes over one client): the call is cancelled, and the run ends as any
// stopped run, at once, having changed nothing.
TEST(SignalsTest, InterruptCancelsALongServerCall) {
  TempDir dir;
  LegacyFolder store;
  store.clientes = {{{"NOMCLIE1", "ANA"}}, {{"NOMCLIE1", "LENTO"}}};
  store.WriteTo(dir.path() / "legado");
  TestDatabase db("signals_cancel");
  db.Execute(
      {"CREATE TRIGGER T_LENTO FOR CLIENTES BEFORE INSERT AS DECLARE I BIGINT = 0; BEGIN "
       "IF (NEW.NOME = 'LENTO') THEN WHILE (I < 4000000000) DO I = I + 1; END"});
  db.Execute({"INSERT INTO CLIENTES (CODIGO, NOME) VALUES (900, 'ANTIGO')"});
  const auto before = db.Snapshot();
  const auto out = dir.path() / "out";
  const auto err_file = dir.path() / "err";
  const pid_t pid = Start("exec " + Console(db, db.Login().server, "", dir.path() / "legado"), out, err_file);
  // The check's line is printed when the dress rehearsal, which meets the
  // slow trigger, begins.
  WaitFor([&] { return ReadAll(out).find("Verificando os dados") != std::string::npos; });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto signalled = std::chrono::steady_clock::now();
  kill(pid, SIGINT);
  EXPECT_EQ(ExitCodeWithin(pid, std::chrono::seconds(30)), 130) << ReadAll(err_file);
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(4));
  const std::string err = ReadAll(err_file);
  EXPECT_NE(err.find("Importação interrompida pelo operador.\nNada foi apagado nem gravado"), std::string::npos) << err;
  EXPECT_EQ(err.find("não respondeu"), std::string::npos) << err;
  EXPECT_EQ(db.Snapshot(), before);
}

// Ctrl-C while the link to the server carries nothing any more (the socket
// stays open): no answer will ever come, so the program ends by itself a few
// seconds later, saying what the server undoes and what the target holds.
TEST(SignalsTest, InterruptOverAFrozenLinkEndsTheProgramSayingWhatTheTargetHolds) {
  TempDir dir;
  LegacyFolder store;
  for (int i = 0; i < 20000; ++i) store.clientes.push_back({{"NOMCLIE1", "CLIENTE " + std::to_string(i)}});
  store.WriteTo(dir.path() / "legado");
  TestDatabase db("signals_frozen");
  sorvan::testing::TcpCutProxy proxy(db.Login().server);
  const auto out = dir.path() / "out";
  const auto err_file = dir.path() / "err";
  const pid_t pid = Start("exec " + Console(db, proxy.Server(), "", dir.path() / "legado"), out, err_file);
  // Counted only once the purge's line has ended: a program connected before
  // the purge would refuse the run.
  WaitFor([&] { return ReadAll(out).find("Apagando os dados antigos") != std::string::npos; });
  WaitFor([&] { return db.Count("CLIENTES") >= 200; });
  proxy.Freeze();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGINT);
  EXPECT_EQ(ExitCodeWithin(pid, std::chrono::seconds(30)), 130) << ReadAll(err_file);
  const std::string err = ReadAll(err_file);
  EXPECT_NE(err.find("O servidor não respondeu ao pedido de parada"), std::string::npos) << err;
  EXPECT_NE(err.find("rode a importação de novo antes de usar o sistema da loja"), std::string::npos) << err;
  proxy.Cut();  // the server sees the client gone and undoes what it held
  EXPECT_GE(db.Count("CLIENTES"), 200);
}

// A run whose link froze during its checks is given up (exit 130, nothing
// changed, as it says), and its attachment stays on the server holding the
// tables, as after a cut cable. While that process still lives another run
// is refused, saying how an administrator ends an attachment; once it is
// gone, the next run on this machine ends the attachment, says so, and
// imports.
TEST(SignalsTest, DeadRunLeftByAFrozenLinkIsEndedByTheNextRunALiveOneIsNot) {
  TempDir dir;
  LegacyFolder store;
  for (int i = 0; i < 20000; ++i) store.clientes.push_back({{"NOMCLIE1", "CLIENTE " + std::to_string(i)}});
  const auto folder = dir.path() / "legado";
  store.WriteTo(folder);
  TestDatabase db("signals_dead_run");
  db.Execute({"INSERT INTO CLIENTES (CODIGO, NOME) VALUES (900, 'ANTIGO')"});
  const auto before = db.Snapshot();
  sorvan::testing::TcpCutProxy proxy(db.Login().server);
  const pid_t frozen =
      Start("exec " + Console(db, proxy.Server(), "", folder), dir.path() / "out1", dir.path() / "err1");
  // The checks' line is printed as the dress rehearsal begins.
  WaitFor([&] { return ReadAll(dir.path() / "out1").find("Verificando os dados") != std::string::npos; });
  proxy.Freeze();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // The frozen run's process lives: an import running now, refused, nothing
  // ended, and no recipe for ending it.
  const pid_t second = Start(Console(db, db.Login().server, "", folder), dir.path() / "out2", dir.path() / "err2");
  EXPECT_EQ(ExitCodeWithin(second, std::chrono::seconds(60)), 1);
  const std::string refused = ReadAll(dir.path() / "err2");
  EXPECT_NE(refused.find("Uma importação está em andamento agora neste banco de dados"), std::string::npos) << refused;
  EXPECT_NE(refused.find("importacao-sorvan (processo " + std::to_string(frozen) + ")"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("DELETE FROM MON$ATTACHMENTS"), std::string::npos) << refused;
  EXPECT_EQ(db.Snapshot(), before);

  kill(frozen, SIGINT);
  EXPECT_EQ(ExitCodeWithin(frozen, std::chrono::seconds(30)), 130);
  const std::string gave_up = ReadAll(dir.path() / "err1");
  EXPECT_NE(gave_up.find("não tinha apagado nem gravado nada"), std::string::npos) << gave_up;
  EXPECT_NE(gave_up.find("a próxima importação rodada nesta máquina encerra essa conexão"), std::string::npos)
      << gave_up;

  // Its process is gone: the next run ends its attachment and imports.
  const pid_t third = Start(Console(db, db.Login().server, "", folder), dir.path() / "out3", dir.path() / "err3");
  EXPECT_EQ(ExitCodeWithin(third, std::chrono::seconds(120)), 0) << ReadAll(dir.path() / "err3");
  const std::string told = ReadAll(dir.path() / "err3");
  EXPECT_NE(told.find("Aviso: Uma importação anterior deste programa terminou sem se desconectar"), std::string::npos)
      << told;
  EXPECT_NE(told.find("(processo " + std::to_string(frozen) + ")"), std::string::npos) << told;
  EXPECT_NE(told.find("o servidor desfez a transação dela"), std::string::npos) << told;
  EXPECT_NE(ReadAll(dir.path() / "out3").find("Importação realizada com sucesso!!!"), std::string::npos);
  EXPECT_EQ(db.Count("CLIENTES"), 20000);
  proxy.Cut();
}

// A live import whose process this machine cannot see: run in a process-id
// space of its own (a container), its process number names no process here.
// Another run, real or dry, finds its connection working and never ends it;
// the live import finishes.
TEST(SignalsTest, LiveRunInAnotherProcessSpaceIsNeverEndedByAnotherRun) {
#ifdef __SANITIZE_THREAD__
  // Its 120,000 records are there to keep the live import busy for a while,
  // not to look for races: too slow under ThreadSanitizer's build.
  GTEST_SKIP() << "a long import, left to the plain build";
#endif
  if (geteuid() != 0 || std::system("unshare --pid --fork --mount-proc true 2>/dev/null") != 0) {
    GTEST_SKIP() << "needs root and unshare to make a process-id space";
  }
  TempDir dir;
  LegacyFolder store;
  for (int i = 0; i < 120000; ++i) store.clientes.push_back({{"NOMCLIE1", "CLIENTE " + std::to_string(i)}});
  const auto folder = dir.path() / "legado";
  store.WriteTo(folder);
  TestDatabase db("signals_live_elsewhere");
  db.Execute({"INSERT INTO CLIENTES (CODIGO, NOME) VALUES (900, 'ANTIGO')"});
  // A process number free here, for the live import inside its space.
  pid_t free_here = 30000;
  while (free_here > 2000 && (kill(free_here, 0) == 0 || errno != ESRCH)) --free_here;
  const std::string inside = "echo " + std::to_string(free_here - 1) + " > /proc/sys/kernel/ns_last_pid; " +
                             Console(db, db.Login().server, "", folder) + "; exit \\$?";
  const pid_t live =
      Start("unshare --pid --fork --mount-proc sh -c \"" + inside + "\"", dir.path() / "out1", dir.path() / "err1");
  // The purge's line ends as the clients begin.
  WaitFor([&] { return ReadAll(dir.path() / "out1").find("Apagando os dados antigos") != std::string::npos; });
  ASSERT_NE(ReadAll(dir.path() / "out1").find("Apagando os dados antigos"), std::string::npos)
      << ReadAll(dir.path() / "err1");

  // One after the other: two at once would find each other running.
  for (const auto& [options, err] : {std::pair{"--verificar", "err2"}, std::pair{"", "err3"}}) {
    const pid_t other = Start(Console(db, db.Login().server, options, folder), dir.path() / "out2", dir.path() / err);
    EXPECT_EQ(ExitCodeWithin(other, std::chrono::seconds(60)), 1) << ReadAll(dir.path() / err);
    const std::string refused = ReadAll(dir.path() / err);
    EXPECT_NE(refused.find("pode ser uma importação em andamento, e ela nunca é encerrada por outra"),
              std::string::npos)
        << refused;
    EXPECT_NE(refused.find("(processo " + std::to_string(free_here) + ")"), std::string::npos) << refused;
  }
  EXPECT_EQ(ExitCodeWithin(live, std::chrono::seconds(240)), 0) << ReadAll(dir.path() / "err1");
  EXPECT_NE(ReadAll(dir.path() / "out1").find("Importação realizada com sucesso!!!"), std::string::npos);
  EXPECT_EQ(db.Count("CLIENTES"), 120000);
}

}  // namespace
}  // namespace sorvan::cli
