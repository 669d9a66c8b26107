// Whether the connected user may do everything the run will do, read from
// the target's system tables before anything changes: SELECT, INSERT and
// DELETE on each replaced table, SELECT on each table that refers to them
// (the references are counted), UPDATE on each replaced table whose
// referring columns the purge clears first (`cleared`), and ALTER on each generator (SET GENERATOR).
// SYSDBA, the database's owner and a connection in the role RDB$ADMIN may do
// everything; otherwise a privilege comes from owning the object, or from
// RDB$USER_PRIVILEGES granted to the user, to PUBLIC or to the connection's
// role; ALTER on a generator also from ALTER ANY SEQUENCE. Each missing
// privilege is a finding (the object, the privilege, why the run needs it
// and the GRANT that gives it); the app layer words the refusal. The
// Connection must be connected.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "target/connection.h"
#include "target/maintenance.h"

namespace sorvan::target {

struct MissingPrivilege {
  enum class Need {
    kReplaced,   // a replaced table
    kCounted,    // a table that refers to the replaced ones: its references are counted
    kCleared,    // the purge clears its referring columns first
    kCopied,     // a generator whose value the copy keeps (USAGE)
    kGenerator,  // SET GENERATOR, at the end
  };
  Need need = Need::kReplaced;
  std::string privilege;  // SELECT, INSERT, DELETE, UPDATE, ALTER
  std::string object;     // the table or generator
  std::string grant;      // the statement that gives it
};

struct PrivilegesMissing {
  std::string user;
  std::string role;  // "NONE" or empty without one
  std::vector<MissingPrivilege> missing;
};

// What the connected user lacks; `missing` is empty when nothing.
PrivilegesMissing MissingPrivileges(Connection& connection, std::span<const std::string_view> replaced,
                                    std::span<const GeneratorLink> generators,
                                    const std::vector<std::string>& read_only,
                                    const std::vector<std::string>& cleared = {});

}  // namespace sorvan::target
