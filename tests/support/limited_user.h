// A user of the test server with no privilege in the database until granted
// one; dropped when the object goes (the test server's users are shared).
#pragma once

#include <unistd.h>

#include <exception>
#include <string>

#include "app/settings.h"
#include "support/run_settings.h"
#include "support/test_database.h"

namespace sorvan::testing {

class LimitedUser {
 public:
  explicit LimitedUser(const TestDatabase& db) : db_(db), name_("SORVAN_LIMITADO_" + std::to_string(getpid())) {
    db_.Execute({"CREATE OR ALTER USER " + name_ + " PASSWORD 'limitado'"});
  }
  ~LimitedUser() {
    try {
      db_.Execute({"DROP USER " + name_});
    } catch (const std::exception&) {
      // Nothing more to do: the next test run's CREATE OR ALTER reuses it.
    }
  }
  const std::string& Name() const { return name_; }
  Settings SettingsFor() const {
    Settings s = sorvan::testing::SettingsFor(db_);
    s.user = name_;
    s.password = "limitado";
    return s;
  }

 private:
  const TestDatabase& db_;
  std::string name_;
};

}  // namespace sorvan::testing
