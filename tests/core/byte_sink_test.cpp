/*
 * Writes files through FileSink in a fresh temporary folder and reads them back to check what is
 * left on disk. A sink creates its file in the constructor, takes bytes through Write and keeps
 * the file only if Finish is called before it is destroyed. Failures to create come out as
 * FileNotWritten, which carries the path and a reason for the operator.
 */
#include "core/byte_sink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "core/paths.h"
#include "support/temp_dir.h"

namespace sorvan {
namespace {

std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Pieces larger than the sink's buffer and many small ones, bytes of every
// value (no text translation), and what a CountingSink counts of the same.
TEST(FileSinkTest, FinishedFileHoldsEveryByteWritten) {
  testing::TempDir dir;
  const std::filesystem::path file = dir.path() / "cópia.sql";
  std::string expected;
  for (int i = 0; i < 256; ++i) expected += static_cast<char>(i);
  // 256 + 200000 + 3 = 200259 bytes, so the loop below makes 28 writes of 7000 and a last one of
  // 4259. The line ends would change in number if the file were written as text on Windows.
  expected += std::string(200000, 'x') + "\r\n\n";
  CountingSink counted;
  {
    FileSink sink(file);
    for (size_t at = 0; at < expected.size(); at += 7000) {
      sink.Write(std::string_view(expected).substr(at, 7000));
      counted.Write(std::string_view(expected).substr(at, 7000));
    }
    sink.Finish();
  }
  // Read only after the block has destroyed the sink, so nothing can still be held back in it.
  EXPECT_EQ(Contents(file), expected);
  EXPECT_EQ(counted.Bytes(), std::filesystem::file_size(file));
}

TEST(FileSinkTest, SinkGoneWithoutFinishLeavesNoFile) {
  testing::TempDir dir;
  const std::filesystem::path file = dir.path() / "partial.sql";
  {
    FileSink sink(file);
    sink.Write(std::string(300000, 'y'));
    // Shows that the file exists under its final name while the sink lives, so its absence below
    // means it was removed, not that it was never made.
    EXPECT_TRUE(std::filesystem::exists(file));
  }
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(FileSinkTest, RefusesAnExistingFileAndLeavesItAlone) {
  testing::TempDir dir;
  const std::filesystem::path file = dir.Write("old.sql", "kept");
  try {
    FileSink sink(file);
    FAIL() << "an existing file was taken";
  } catch (const FileNotWritten& e) {
    EXPECT_EQ(e.Path(), file);
    EXPECT_EQ(e.Reason(), "o arquivo já existe");
    EXPECT_NE(std::string(e.what()).find(PathToUtf8(file)), std::string::npos) << e.what();
  }
  EXPECT_EQ(Contents(file), "kept");
}

TEST(FileSinkTest, FileThatCannotBeCreatedNamesItsPath) {
  testing::TempDir dir;
  const std::filesystem::path file = dir.path() / "no such folder" / "copia.sql";
  try {
    FileSink sink(file);
    FAIL() << "a file was made in a missing folder";
  } catch (const FileNotWritten& e) {
    EXPECT_EQ(e.Path(), file);
    EXPECT_NE(std::string(e.what()).find(PathToUtf8(file)), std::string::npos) << e.what();
    // The text depends on the system's error, so only its presence is checked.
    EXPECT_FALSE(e.Reason().empty());
  }
}

// Why a write failed, as the operator reads it: the usual causes in
// Portuguese, anything else in the system's own words.
TEST(FileSinkTest, ReasonsForErrors) {
  EXPECT_EQ(WhyNotWritten(ENOSPC), "disco cheio");
  EXPECT_EQ(WhyNotWritten(EACCES), "sem permissão para gravar");
  EXPECT_EQ(WhyNotWritten(EPERM), "sem permissão para gravar");
  EXPECT_EQ(WhyNotWritten(EROFS), "o disco só permite leitura");
  EXPECT_EQ(WhyNotWritten(EIO), std::generic_category().message(EIO));
}

}  // namespace
}  // namespace sorvan
