// Sha256: the SHA-256 digest (FIPS 180-4) of a stream of bytes given in
// pieces of any size, for the checksum a file carries of its own contents.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvan {

class Sha256 {
 public:
  Sha256();
  // Adds bytes after those already given.
  void Update(std::string_view bytes);
  // The digest of every byte given, as 64 lower-case hexadecimal digits.
  // Ends the stream: call it once.
  std::string HexDigest();

 private:
  void Compress(const unsigned char* block);

  std::array<uint32_t, 8> state_;
  std::array<unsigned char, 64> pending_{};  // bytes not yet making a whole block
  size_t pending_size_ = 0;
  uint64_t total_bytes_ = 0;
};

}  // namespace sorvan
