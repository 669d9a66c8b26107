// The run's settings for a test database on the test server.
#pragma once

#include "app/settings.h"
#include "support/test_database.h"

namespace sorvan::testing {

inline Settings SettingsFor(const TestDatabase& db) {
  Settings s;
  s.user = db.Login().user;
  s.password = db.Login().password;
  s.server = db.Login().server;
  s.database = db.Path().string();
  s.copy_folder = db.CopyFolder().string();
  return s;
}

}  // namespace sorvan::testing
