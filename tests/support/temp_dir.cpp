/*
 * Gives each object a folder of its own and deletes it in the destructor, so the object must
 * outlive every use of its paths.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace sorvan::testing {

TempDir::TempDir() {
  // Keeps names apart when two objects are made in the same clock tick or on different threads.
  static std::atomic<int> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  path_ = std::filesystem::temp_directory_path() /
          ("sorvan-tmp-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure without throwing a filesystem error out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::Write(const std::string& name, const std::string& bytes) const {
  const auto file = path_ / name;
  WriteFile(file, bytes);
  return file;
}

void TempDir::WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  // Binary mode writes the bytes unchanged, with no newline translation.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace sorvan::testing
