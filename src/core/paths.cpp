/*
 * Converts between UTF-8 text and filesystem paths, and picks unused names.
 */
#include "core/paths.h"

namespace sorvan {

std::filesystem::path PathFromUtf8(std::string_view text) {
  // The char8_t string makes the path constructor read UTF-8 instead of the platform's narrow
  // encoding.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string FileNameOf(std::string_view utf8_path) { return PathToUtf8(PathFromUtf8(utf8_path).filename()); }

std::string FirstFreeName(const std::string& stem, const std::function<bool(const std::string& name)>& taken) {
  for (int n = 1;; ++n) {
    // With "a" and "a-2" taken, the third pass gives "a-3".
    std::string name = n == 1 ? stem : stem + "-" + std::to_string(n);
    if (!taken(name)) return name;
  }
}

}  // namespace sorvan
