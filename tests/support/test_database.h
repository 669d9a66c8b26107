// TestDatabase: a fresh Firebird database on the test server (127.0.0.1 by
// default), built from schema/torvale.sql or from given statements, dropped
// when the object goes. The server's SYSDBA password comes from ISC_PASSWORD
// (scripts/test.sh sets it); without it the tests fail with a clear message.
// Rows(sql) reads a query back through a separate UTF-8 attachment with every
// value as text, std::nullopt for NULL. ConnectTo points a test's own
// Connection at a test database and connects it.
#pragma once

#include "support/schema_file.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvan::target {
class Connection;
}

namespace sorvan::testing {

using Row = std::vector<std::optional<std::string>>;

struct ServerLogin {
  std::string server;    // "127.0.0.1", or SORVAN_TEST_SERVER
  std::string user;      // ISC_USER or SYSDBA
  std::string password;  // ISC_PASSWORD
};
ServerLogin TestServerLogin();

// The folder for test databases; the server (user firebird) can write it.
std::filesystem::path TestDatabaseFolder();

// The five generators the import sets.
inline const std::vector<std::string> kImportGenerators = {"GEN_CLIENTES_ID", "GEN_SECAO_ID", "GEN_SUBSECAO_ID",
                                                           "GEN_FORNECEDORES_ID", "GEN_CONVENIOS_ID"};

class TestDatabase {
 public:
  // Creates `name`.fdb from the sample schema, or from `ddl` when given.
  explicit TestDatabase(const std::string& name, const std::vector<std::string>& ddl = {});
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // A folder for the copies the runs over this database keep, removed with
  // the database.
  std::filesystem::path CopyFolder() const { return path_.parent_path() / (path_.stem().string() + "-copias"); }
  const ServerLogin& Login() const { return login_; }
  std::string Dsn() const { return login_.server + ":" + path_.string(); }

  // Runs statements in one transaction and commits (setup of a case).
  void Execute(const std::vector<std::string>& statements) const;
  std::vector<Row> Rows(const std::string& select) const;
  // The blob in the first column of the first row `select` gives, read
  // whole: a text blob in UTF-8, any other as it is stored.
  std::string Blob(const std::string& select) const;
  int64_t Count(const std::string& table) const;
  int64_t Generator(const std::string& name) const;
  // Every row of every table (the seven the import touches and the store's
  // others) and the five generators, one line each: to tell "exactly as
  // before".
  std::vector<std::string> Snapshot() const;
  // Every row of `tables` (names as stored), each value as the bytes the
  // server keeps, through an attachment in NONE (a double's bits, a
  // timestamp's days and ticks, a text's bytes in its column's character
  // set, a blob's whole contents), in hexadecimal, one line per row,
  // sorted; then `generators`' values. To tell "exactly as before" across a
  // round trip, whatever the types.
  std::vector<std::string> ExactDump(const std::vector<std::string>& tables,
                                     const std::vector<std::string>& generators = kImportGenerators) const;

 private:
  ServerLogin login_;
  std::filesystem::path path_;
};

// A Snapshot() without the lines of `table`'s rows: to tell "as before but
// for that table".
std::vector<std::string> WithoutTable(std::vector<std::string> snapshot, const std::string& table);

// Points a disconnected `connection` at `path` on the server of `login`
// (the connection is not connected: a test of connecting goes on from there).
void PointTo(target::Connection& connection, const ServerLogin& login, const std::filesystem::path& path);

// Points a disconnected `connection` at `db` with its login, and connects.
// A mode the connection's transaction should have from its start (commits
// held, read-only) is made before; `db` must outlive the connection.
void ConnectTo(target::Connection& connection, const TestDatabase& db);

}  // namespace sorvan::testing
