// The copy a run keeps of what it replaces, in the operator's words: where
// the file goes and what it is called, why it could not be written, and why
// a copy given to be put back is refused.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "target/store_copy_reader.h"

namespace sorvan {

// The copy's file name, without its ".sql", for a run over `database` (its
// path as configured) started at `when`: "copia-AAAAMMDD-HHMMSS-BANCO", the
// database's file name without its extension, every character but letters,
// digits, '-' and '_' replaced by '_'.
std::string CopyFileName(const std::string& database, std::chrono::system_clock::time_point when);

// The copy could not be written whole; nothing was deleted.
std::string CopyNotWrittenText(const std::string& file, const std::string& reason);
// The store holds something the copy cannot keep exactly: `what`, a
// sentence (the CopyImpossible finding's words).
std::string CopyImpossibleText(const std::string& file, const std::string& what);
// A copy given to be put back that is not whole, not a copy, or altered.
std::string CopyRefusedText(const target::CopyFileRefused& refused);
// A copy of another database than the one the run is connected to.
std::string OtherDatabaseText(const std::string& file, const target::CopyFileHeader& copy, const std::string& identity);

// A copy a later run kept of the same database.
struct LaterCopy {
  std::string file;
  std::string made_at;
  std::string made_by;
};
// The copy is older than `later` (newest last): refused, or, when the
// operator asked for it, told as what it replaces.
std::string LaterCopiesRefusal(const std::string& file, const std::vector<LaterCopy>& later);
std::string LaterCopiesNotice(const std::string& file, const std::vector<LaterCopy>& later);

}  // namespace sorvan
