/*
 * Classifies a binary by its leading bytes alone, without loading it. InspectLibraryFile reads up
 * to 4 KiB and hands them to LibraryFileKindOf, which tries the ELF signature first and then
 * follows the DOS header to the PE header.
 */
#include "core/library_file.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <system_error>

#include "core/bytes.h"

namespace sorvan {

namespace {

constexpr size_t kHeadBytes = 4096;

// Machine field of the PE file header.
constexpr uint16_t kMachineAmd64 = 0x8664;
constexpr uint16_t kMachineI386 = 0x014c;

const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace

LibraryFileKind LibraryFileKindOf(std::string_view head) {
  // The fifth byte is the class read below. The literal is split because 'E' is a hexadecimal
  // digit and would otherwise join the \x7f escape.
  if (head.size() >= 5 && head.substr(0, 4) ==
                              "\x7f"
                              "ELF") {
    switch (head[4]) {  // EI_CLASS
      case 1: return LibraryFileKind::kElf32;
      case 2: return LibraryFileKind::kElf64;
      default: return LibraryFileKind::kNotALibrary;
    }
  }
  // DOS header "MZ"; at 0x3C the offset of "PE\0\0", then the machine.
  if (head.size() < 0x40 || head.substr(0, 2) != "MZ") return LibraryFileKind::kNotALibrary;
  const uint32_t pe = LittleEndian32(Bytes(head) + 0x3C);
  // The offset comes from the file, so it is compared first to keep the subtraction from wrapping.
  // Six bytes cover the signature and the machine field.
  if (pe > head.size() || head.size() - pe < 6 || head.substr(pe, 4) != std::string_view("PE\0\0", 4)) {
    return LibraryFileKind::kNotALibrary;
  }
  switch (LittleEndian16(Bytes(head) + pe + 4)) {
    case kMachineAmd64: return LibraryFileKind::kWindows64;
    case kMachineI386: return LibraryFileKind::kWindows32;
    default: return LibraryFileKind::kWindowsOther;
  }
}

LibraryFileKind InspectLibraryFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return LibraryFileKind::kMissing;
  std::ifstream in(file, std::ios::binary);
  if (!in) return LibraryFileKind::kUnreadable;
  std::string head(kHeadBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A shorter file fills only part of the buffer; without the cut, the zero filler would be
  // classified as file content.
  head.resize(static_cast<size_t>(in.gcount()));
  return LibraryFileKindOf(head);
}

}  // namespace sorvan
