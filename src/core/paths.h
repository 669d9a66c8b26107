// Paths inside the program are UTF-8 text; this is the one place where they
// become the platform's form (wide on Windows) and back.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sorvan {

std::filesystem::path PathFromUtf8(std::string_view text);
std::string PathToUtf8(const std::filesystem::path& path);
// The last part of a UTF-8 path, without its folder ("CONVE23I.DBF").
std::string FileNameOf(std::string_view utf8_path);

}  // namespace sorvan
