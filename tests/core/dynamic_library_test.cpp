// The loader tells why it passed over each candidate, so that the operator
// hears "32 bits" or "older than Firebird 3" rather than "not found".
#include "core/dynamic_library.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

#include "support/temp_dir.h"

namespace sorvan {
namespace {

#ifdef _WIN32
constexpr const char* kSystemLibrary = "kernel32.dll";
constexpr const char* kSystemSymbol = "GetTickCount";
// A PE header for 32-bit x86: Windows refuses it in a 64-bit process.
std::string ThirtyTwoBitLibrary() {
  std::string bytes(0x200, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[0x3C] = static_cast<char>(0x80);
  bytes.replace(0x80, 6, std::string("PE\0\0\x4c\x01", 6));
  return bytes;
}
#else
constexpr const char* kSystemLibrary = "libm.so.6";
constexpr const char* kSystemSymbol = "cos";
// An ELF header of class 32: the loader refuses it in a 64-bit process.
std::string ThirtyTwoBitLibrary() {
  return std::string(
             "\x7f"
             "ELF\x01\x01\x01",
             7) +
         std::string(57, '\0');
}
#endif

TEST(DynamicLibraryTest, SaysWhyEachCandidateWasPassedOver) {
  testing::TempDir dir;
  const auto missing = dir.path() / "ausente" / "fbclient.dll";
  const auto thirty_two = dir.Write("32bits.dll", ThirtyTwoBitLibrary());
  const auto text = dir.Write("texto.dll", "não sou uma biblioteca\n");
  const LoadedEntryPoint loaded =
      LoadEntryPoint({missing, thirty_two, text, kSystemLibrary, kSystemLibrary}, "fb_get_master_interface");
  EXPECT_EQ(loaded.entry, nullptr);
  ASSERT_EQ(loaded.passed_over.size(), 5u);
  EXPECT_EQ(loaded.passed_over[0].problem, LibraryProblem::kMissing);
  EXPECT_EQ(loaded.passed_over[1].problem, LibraryProblem::kThirtyTwoBits);
  EXPECT_EQ(loaded.passed_over[2].problem, LibraryProblem::kNotALibrary);
  EXPECT_EQ(loaded.passed_over[3].problem, LibraryProblem::kNoEntryPoint);
  EXPECT_EQ(loaded.passed_over[1].candidate, thirty_two);
  // A bare name found by the system's search is shown as the file it found.
  EXPECT_TRUE(loaded.passed_over[3].candidate.has_parent_path()) << loaded.passed_over[3].candidate;
}

TEST(DynamicLibraryTest, ReturnsTheFirstLibraryWithTheEntryPointAndItsFile) {
  testing::TempDir dir;
  const auto text = dir.Write("texto.dll", "x");
  const LoadedEntryPoint loaded = LoadEntryPoint({text, kSystemLibrary}, kSystemSymbol);
  ASSERT_NE(loaded.entry, nullptr);
  EXPECT_EQ(loaded.passed_over.size(), 1u);
  EXPECT_TRUE(loaded.file.has_parent_path()) << loaded.file;
  EXPECT_NE(SymbolOf(loaded.library, kSystemSymbol), nullptr);
  EXPECT_EQ(SymbolOf(loaded.library, "fb_get_master_interface"), nullptr);
}

#ifndef _WIN32
// The window runs in the user's locale, where the loader's messages are
// translated: a library the system's search does not find is still missing.
TEST(DynamicLibraryTest, BareNameNotFoundIsMissingUnderAPortugueseLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "pt_BR.UTF-8"), nullptr)
      << "the pt_BR.UTF-8 locale is not installed (scripts/packages.sh installs it)";
  // The system's texts are translated here (glibc's messages are installed).
  const std::string no_such_file = std::strerror(ENOENT);
  const LoadedEntryPoint loaded = LoadEntryPoint({"libsorvan-ausente.so.9"}, kSystemSymbol);
  std::setlocale(LC_ALL, before.c_str());
  EXPECT_NE(no_such_file, "No such file or directory");
  ASSERT_EQ(loaded.passed_over.size(), 1u);
  EXPECT_EQ(loaded.passed_over[0].problem, LibraryProblem::kMissing) << loaded.passed_over[0].detail;
}
#endif

}  // namespace
}  // namespace sorvan
