// The legacy folder held still: a legacy file written after the run read it
// (the old system still open on a till) stops the run, before the purge when
// it was written during the checks, and never ends in a success when it was
// written during the import.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/import_run.h"
#include "support/legacy_folder.h"
#include "support/old_store.h"
#include "support/one_run.h"
#include "support/run_settings.h"
#include "support/store_folder.h"
#include "support/test_database.h"

namespace sorvan {
namespace {

using sorvan::testing::FillWithOldRows;
using sorvan::testing::kImportModes;
using sorvan::testing::OneRun;
using sorvan::testing::RunIn;
using sorvan::testing::RunMode;
using sorvan::testing::RunOnce;
using sorvan::testing::SettingsFor;
using sorvan::testing::SmallStore;
using sorvan::testing::StoreFolder;
using sorvan::testing::TestDatabase;

// A record's worth of bytes added at the end, as a program appending would.
void Append(const std::filesystem::path& file) {
  std::ofstream(file, std::ios::app | std::ios::binary) << std::string(64, ' ');
}

// The first record's text changed in place, the file's size and time kept.
void EditInPlace(const std::filesystem::path& file) {
  const auto time = std::filesystem::last_write_time(file);
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const size_t at = bytes.find("ANA");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 3, "EVA");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  std::filesystem::last_write_time(file, time);
}

TEST(LegacyHeldStillTest, FileWrittenDuringTheChecksStopsTheRunBeforeThePurge) {
  struct Case {
    const char* name;
    bool single;
    const char* when;  // the caption at which the file is written
    const char* file;
    std::function<void(const std::filesystem::path&)> write;
  };
  const Case cases[] = {
      {"a supplier appended during the dress rehearsal", false, kDressRehearsalCaption, "FORNE02I.DBF", Append},
      {"a client renamed in place during the dress rehearsal", false, kDressRehearsalCaption, "CLIEN01I.DBF",
       EditInPlace},
      {"a supplier appended during the checks, all-or-nothing", true, kCheckWalkCaption, "FORNE02I.DBF", Append},
      {"a client renamed in place during the checks, all-or-nothing", true, kCheckWalkCaption, "CLIEN01I.DBF",
       EditInPlace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StoreFolder written(SmallStore());
    const auto& folder = written.path();
    TestDatabase db("held_still_checks");
    FillWithOldRows(db);
    const auto before = db.Snapshot();
    Settings s = SettingsFor(db);
    s.single_transaction = c.single;
    const OneRun ran = RunOnce(s, folder, false, [&](const std::string& caption) {
      if (caption == c.when) c.write(folder / c.file);
    });
    ASSERT_EQ(ran.outcome, RunOutcome::kFailed) << ran.text;
    EXPECT_NE(ran.text.find((folder / c.file).string() + " foi alterado durante a importação"), std::string::npos)
        << ran.text;
    EXPECT_NE(ran.text.find(kNothingChangedText), std::string::npos) << ran.text;
    EXPECT_EQ(db.Snapshot(), before);
  }
}

TEST(LegacyHeldStillTest, RecordAppendedDuringTheImportIsNeverASuccess) {
  for (const RunMode& mode : kImportModes) {
    SCOPED_TRACE(mode.name);
    const StoreFolder written(SmallStore());
    const auto& folder = written.path();
    TestDatabase db("held_still_import");
    FillWithOldRows(db);
    const auto before = db.Snapshot();
    const OneRun ran = RunIn(mode, SettingsFor(db), folder, [&](const std::string& caption) {
      if (caption == "Importando Fornecedores...") Append(folder / "CLIEN01I.DBF");
    });
    ASSERT_EQ(ran.outcome, RunOutcome::kFailed) << ran.text;
    EXPECT_NE(ran.text.find((folder / "CLIEN01I.DBF").string() + " foi alterado durante a importação"),
              std::string::npos)
        << ran.text;
    if (mode.single) {
      EXPECT_EQ(db.Snapshot(), before);
    } else {
      // What was imported stays, told as such.
      EXPECT_EQ(db.Count("CLIENTES"), 3);
      EXPECT_EQ(ran.text.find(kNothingChangedText), std::string::npos) << ran.text;
    }
  }
}

}  // namespace
}  // namespace sorvan
