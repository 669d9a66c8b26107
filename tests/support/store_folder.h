// StoreFolder: a legacy store's folder ("legado") written from a
// LegacyFolder into a temporary folder of its own, removed with the object:
// the folder a run test points the import at.
#pragma once

#include <filesystem>

#include "support/legacy_folder.h"
#include "support/temp_dir.h"

namespace sorvan::testing {

class StoreFolder {
 public:
  explicit StoreFolder(const LegacyFolder& store) : path_(dir_.path() / "legado") { store.WriteTo(path_); }

  const std::filesystem::path& path() const { return path_; }

 private:
  TempDir dir_;
  std::filesystem::path path_;
};

}  // namespace sorvan::testing
