// Whether the connected user may do everything the run will do, read from
// the target's system tables before anything changes: SELECT, INSERT and
// DELETE on each replaced table, SELECT on each table that refers to them
// (the references are counted), UPDATE on each replaced table whose
// referring columns the purge clears first (`cleared`), and ALTER on each generator (SET GENERATOR).
// SYSDBA, the database's owner and a connection in the role RDB$ADMIN may do
// everything; otherwise a privilege comes from owning the object, or from
// RDB$USER_PRIVILEGES granted to the user, to PUBLIC or to the connection's
// role; ALTER on a generator also from ALTER ANY SEQUENCE. A missing
// privilege refuses the run naming the object, the privilege and the GRANT
// that gives it. The Connection must be connected.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "target/connection.h"
#include "target/maintenance.h"

namespace sorvan::target {

void CheckPrivileges(Connection& connection, std::span<const std::string_view> replaced,
                     std::span<const GeneratorLink> generators, const std::vector<std::string>& read_only,
                     const std::vector<std::string>& cleared = {});

}  // namespace sorvan::target
