// Fuzz target for the store copy reader: any bytes, read as a copy file,
// end in a CopyFileRefused or in the header and statements of a copy, never
// in a crash or another exception. The statements are walked whatever the
// digest says, so the grammar is reached by inputs whose digest is wrong.
// Run it with a folder of its own for the corpus; it writes each input to a
// file in the system's temporary folder.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "target/store_copy_reader.h"

namespace {

using namespace sorvan::target;

const std::filesystem::path& InputFile() {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("copy_fuzzer_" + std::to_string(::getpid()) + ".sql");
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(InputFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    VerifyCopyFile(InputFile());
  } catch (const CopyFileRefused&) {
  }
  try {
    CopyStatements statements(InputFile());
    CopyStatement statement;
    while (statements.Next(statement)) {
      if (statement.kind == CopyStatement::kInsert && statement.values.size() != statement.columns.size())
        __builtin_trap();
    }
  } catch (const CopyFileRefused&) {
  }
  return 0;
}
