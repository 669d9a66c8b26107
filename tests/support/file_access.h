// Who may read a file, set the way each platform keeps it: POSIX permission
// bits, or a Windows access list (the owner alone, or everyone).
#pragma once

#include <filesystem>

namespace sorvan::testing {

void MakePrivate(const std::filesystem::path& file);
void MakeReadableByEveryone(const std::filesystem::path& file);

}  // namespace sorvan::testing
