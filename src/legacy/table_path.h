// Finding a table's file in the legacy folder. The folder comes as UTF-8 text
// as the operator typed it. When the file is not there under its exact name,
// a file whose name differs only in ASCII letter case is taken (folders copied
// from other systems often have lower-case names). Nothing is kept.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sorvan::legacy {

// The path of `file_name` inside `folder`; throws Failure naming the full
// path and the reason when the folder or the file is missing, or when more
// than one file matches.
std::filesystem::path FindTableFile(const std::string& folder, std::string_view file_name);

// The first line of the code-page file beside a table (the table's name with
// ".cpg", any letter case), as GIS tools and exporters write it ("UTF-8",
// "ANSI 1252", "CP850"...), as stored; nothing when there is no such file.
// CodePageFromCpg (code_page_choice.h) makes sense of it.
std::optional<std::string> ReadCodePageFile(const std::filesystem::path& table_file);

}  // namespace sorvan::legacy
