// Who may read a file, set the way each platform keeps it: POSIX permission
// bits, or a Windows access list (the owner alone, or everyone).
#pragma once

#include <filesystem>

namespace sorvan::testing {

// Each answers whether the file's access now reads as asked: Wine, for
// one, reports a file's access list from its Unix permission bits and keeps
// no list a program sets.
bool MakePrivate(const std::filesystem::path& file);
bool MakeReadableByEveryone(const std::filesystem::path& file);

}  // namespace sorvan::testing
