// ReadRows: a read-only query with text parameters, every value returned as
// text (integers in decimal, NULL as nothing). Used to read the target's
// system tables (columns, keys, triggers, generators); values from outside
// always travel as parameters, never inside the statement's text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "target/connection.h"

namespace sorvan::target {

using TextRow = std::vector<std::optional<std::string>>;

// A short transaction of its own on the connection's attachment, beside the
// default one (and any reservation it holds): read only, or writing when
// asked. Commit ends it; otherwise it is rolled back, quietly, when it goes
// (its connection may be gone). The Connection must outlive it.
class SideTransaction {
 public:
  enum Mode { kRead, kWrite };
  explicit SideTransaction(Connection& connection, Mode mode = kRead);
  ~SideTransaction();
  SideTransaction(const SideTransaction&) = delete;
  SideTransaction& operator=(const SideTransaction&) = delete;
  Firebird::ITransaction* Handle() const { return handle_; }
  void Commit();

 private:
  Firebird::ITransaction* handle_;
};

std::vector<TextRow> ReadRows(Connection& connection, const std::string& sql,
                              const std::vector<std::string>& params = {});
// The same in `transaction`, another transaction of the connection's
// attachment.
std::vector<TextRow> ReadRows(Connection& connection, Firebird::ITransaction* transaction, const std::string& sql,
                              const std::vector<std::string>& params = {});

// The same in a short read-only transaction of its own on the connection's
// attachment, committed before it returns; the default transaction (and any
// reservation it holds) is left as it is. The server's monitoring tables
// (MON$...) keep one picture per transaction: read through this, each call
// sees them as they are now.
std::vector<TextRow> ReadRowsApart(Connection& connection, const std::string& sql,
                                   const std::vector<std::string>& params = {});

}  // namespace sorvan::target
