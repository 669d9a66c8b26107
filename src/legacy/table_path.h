// Finding a table's file in the legacy folder. The folder comes as UTF-8 text
// as the operator typed it. When the file is not there under its exact name,
// a file whose name differs only in ASCII letter case is taken (folders copied
// from other systems often have lower-case names). Nothing is kept.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sorvan::legacy {

// The path of `file_name` inside `folder`; throws Failure naming the full
// path and the reason when the folder or the file is missing, or when more
// than one file matches.
std::filesystem::path FindTableFile(const std::string& folder, std::string_view file_name);

}  // namespace sorvan::legacy
