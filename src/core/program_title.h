// ProgramTitleFor / ProgramTitle: the title the program shows on its message
// boxes (and, on Windows, on the taskbar), derived from its executable's file
// name: the part before the first '.', every character after the first in
// lower case ("ImportacaoSorvan.exe" gives "Importacaosorvan"). Lower case
// covers the Latin letters (ASCII, Latin-1 and Latin Extended-A); other
// characters are kept as they are. Texts are UTF-8; pure functions.
#pragma once

#include <filesystem>
#include <string>

namespace sorvan {

// The title for an executable path or bare file name (the folder is ignored;
// on Windows both '\' and '/' separate folders).
std::string ProgramTitleFor(const std::filesystem::path& executable);

// The running program's title.
std::string ProgramTitle();

}  // namespace sorvan
