// Paths inside the program are UTF-8 text; this is the one place where they
// become the platform's form (wide on Windows) and back.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace sorvan {

std::filesystem::path PathFromUtf8(std::string_view text);
std::string PathToUtf8(const std::filesystem::path& path);
// The last part of a UTF-8 path, without its folder ("CONVE23I.DBF").
std::string FileNameOf(std::string_view utf8_path);

// `stem`, or else "stem-2", "stem-3"...: the first that `taken` says is
// free (a second file made in the same second gets a name of its own).
std::string FirstFreeName(const std::string& stem, const std::function<bool(const std::string& name)>& taken);

}  // namespace sorvan
