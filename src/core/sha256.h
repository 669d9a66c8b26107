// Sha256: the SHA-256 digest (FIPS 180-4) of a stream of bytes given in
// pieces of any size, for the checksum a file carries of its own contents.
// On x86-64 processors with the SHA extensions the blocks go through them
// (several times faster: a store's copy is hashed as it is written); the
// portable code serves everywhere else.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvan {

class Sha256 {
 public:
  // The processor's SHA instructions where it has them, or the portable
  // code always (both give the same digest).
  enum class Path { kFastest, kPortable };
  explicit Sha256(Path path = Path::kFastest);
  // Adds bytes after those already given.
  void Update(std::string_view bytes);
  // The digest of every byte given, as 64 lower-case hexadecimal digits.
  // Ends the stream: call it once.
  std::string HexDigest();

 private:
  // Adds `count` whole blocks of 64 bytes.
  void Compress(const unsigned char* blocks, size_t count);

  Path path_;
  std::array<uint32_t, 8> state_;
  std::array<unsigned char, 64> pending_{};  // bytes not yet making a whole block
  size_t pending_size_ = 0;
  uint64_t total_bytes_ = 0;
};

}  // namespace sorvan
