// Sha256: the SHA-256 digest of a stream of bytes fed in pieces, for the
// digest that closes a store copy file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvan {

class Sha256 {
 public:
  Sha256();
  void Update(std::string_view bytes);
  // The digest of every byte given, as 64 lower-case hex digits. Ends the
  // stream: call it once.
  std::string HexDigest();

 private:
  void Block(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> pending_{};
  size_t pending_size_ = 0;
  uint64_t total_ = 0;
};

}  // namespace sorvan
