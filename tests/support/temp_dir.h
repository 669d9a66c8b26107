// TempDir: a fresh folder under the system's temporary folder, removed with
// everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>

namespace sorvan::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` to the file `name` inside the folder and returns its path.
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const;
  // Writes `bytes` to any file.
  static void WriteFile(const std::filesystem::path& file, const std::string& bytes);

 private:
  std::filesystem::path path_;
};

}  // namespace sorvan::testing
