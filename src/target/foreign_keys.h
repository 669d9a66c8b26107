// The database's foreign keys, as its system tables tell them: which table
// refers to which, by which columns, with which delete rule, and whether
// every referring column takes NULL. One reading serves the reservation
// (the tables referring to the replaced ones), the references check (rows
// the purge would cut) and the purge's order (keys among the replaced
// tables). The Connection must be connected.
#pragma once

#include <string>
#include <vector>

#include "target/connection.h"

namespace sorvan::target {

struct ForeignKey {
  std::string constraint;
  std::string table;                 // the referring table
  std::vector<std::string> columns;  // its referring columns, in key order
  std::string referred;              // the table referred to
  std::string rule;                  // the delete rule: NO ACTION, RESTRICT, CASCADE, SET NULL, SET DEFAULT
  bool nullable = true;              // every referring column takes NULL

  // Deleting the referred rows never fails for this key.
  bool ActsOnDelete() const { return rule == "CASCADE" || rule == "SET NULL"; }
};

// Every foreign key, by referring table and constraint name.
std::vector<ForeignKey> ForeignKeys(Connection& connection);
// The tables with a foreign key whose names the connection's character set
// cannot hold (ForeignKeys fails on them), in UTF-8: read as their bytes.
std::vector<std::string> ForeignKeyTablesOutsideCharSet(Connection& connection);

}  // namespace sorvan::target
