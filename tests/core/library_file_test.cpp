// What a would-be client library is, from its first bytes: the cases that
// decide the operator's message when fbclient.dll is there but unusable.
#include "core/library_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace sorvan {
namespace {

// A DOS header whose e_lfanew points at `pe_at`, then "PE\0\0" and the
// machine field there.
std::string PeImage(uint16_t machine, uint32_t pe_at = 0x80) {
  // Room for the 4-byte signature and the 20-byte file header after it, so the default image is
  // 0x80 + 24 = 152 bytes long.
  std::string bytes(pe_at + 24, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  // The offset is stored low byte first: 0x400 becomes 00 04 00 00 at 0x3C to 0x3F. The header
  // must start at 0x40 or later, or it would overlap this field.
  for (int i = 0; i < 4; ++i) bytes[0x3C + i] = static_cast<char>((pe_at >> (8 * i)) & 0xFF);
  // The length is given because a string built from the bare literal would end at the first zero
  // byte.
  bytes.replace(pe_at, 4, std::string("PE\0\0", 4));
  bytes[pe_at + 4] = static_cast<char>(machine & 0xFF);
  bytes[pe_at + 5] = static_cast<char>(machine >> 8);
  return bytes;
}

// The byte after the magic number is the ELF class, 1 for 32 bits and 2 for 64. With the zeros the
// result is 64 bytes, the size of a 64-bit ELF header.
std::string Elf(char cls) {
  return std::string(
             "\x7f"
             "ELF",
             4) +
         cls + std::string(59, '\0');
}

TEST(LibraryFileTest, TellsTheKindOfBinaryFromItsHeader) {
  struct Case {
    const char* what;
    std::string bytes;
    LibraryFileKind kind;
  };
  // The broken images each stop the reader at a different step: 0x30 bytes end before the offset
  // field at 0x3C, and 0x82 bytes keep only two of the signature's four. An offset of 0xFFFFFFFF
  // plus 4 would wrap round to 3 in 32-bit arithmetic, so a bounds check done that way would let
  // it through.
  const Case cases[] = {
      {"64-bit Windows DLL", PeImage(0x8664), LibraryFileKind::kWindows64},
      {"32-bit Windows DLL", PeImage(0x014c), LibraryFileKind::kWindows32},
      {"ARM64 Windows DLL", PeImage(0xAA64), LibraryFileKind::kWindowsOther},
      {"PE header far into the file", PeImage(0x8664, 0x400), LibraryFileKind::kWindows64},
      {"64-bit ELF", Elf(2), LibraryFileKind::kElf64},
      {"32-bit ELF", Elf(1), LibraryFileKind::kElf32},
      {"ELF of no class", Elf(0), LibraryFileKind::kNotALibrary},
      {"text saved as .dll", "Este arquivo não é uma biblioteca.\r\n", LibraryFileKind::kNotALibrary},
      {"empty file", "", LibraryFileKind::kNotALibrary},
      {"DOS header cut short", PeImage(0x8664).substr(0, 0x30), LibraryFileKind::kNotALibrary},
      {"PE offset past the end", PeImage(0x8664).substr(0, 0x82), LibraryFileKind::kNotALibrary},
      {"PE offset absurd", PeImage(0x8664, 0x80).replace(0x3C, 4, "\xff\xff\xff\xff"), LibraryFileKind::kNotALibrary},
      {"MZ without PE signature", PeImage(0x8664).replace(0x80, 4, std::string("NE\0\0", 4)),
       LibraryFileKind::kNotALibrary},
  };
  for (const Case& c : cases) EXPECT_EQ(LibraryFileKindOf(c.bytes), c.kind) << c.what;
}

TEST(LibraryFileTest, InspectsFilesOnDisk) {
  testing::TempDir dir;
  dir.Write("fbclient.dll", PeImage(0x014c));
  EXPECT_EQ(InspectLibraryFile(dir.path() / "fbclient.dll"), LibraryFileKind::kWindows32);
  EXPECT_EQ(InspectLibraryFile(dir.path() / "nada.dll"), LibraryFileKind::kMissing);
}

}  // namespace
}  // namespace sorvan
