#include "core/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace sorvan {
namespace {

// Both ways of computing it: the processor's SHA instructions (where it has
// them) and the portable code.
constexpr Sha256::Path kPaths[] = {Sha256::Path::kFastest, Sha256::Path::kPortable};

std::string DigestOf(const std::string& bytes, Sha256::Path path) {
  Sha256 sha(path);
  sha.Update(bytes);
  return sha.HexDigest();
}

// The standard's test vectors, and lengths around the padding's edges
// (55, 56 and 64 bytes), checked against sha256sum.
TEST(Sha256Test, KnownDigests) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrst"
       "u",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {"S\xC3\xA3o Jo\xC3\xA3o\n", "e7bc2d9bf9c6827ebc1a35d8dadd91b3fa7d9594663c02d3e0509ae8df979840"},
  };
  for (const Sha256::Path path : kPaths) {
    for (const auto& [bytes, digest] : cases) EXPECT_EQ(DigestOf(bytes, path), digest) << bytes.size() << " bytes";
  }
}

TEST(Sha256Test, MillionAsInPiecesOfEverySize) {
  const char* const kDigest = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
  for (const Sha256::Path path : kPaths) {
    EXPECT_EQ(DigestOf(std::string(1000000, 'a'), path), kDigest);
    // The same bytes given in pieces that cut blocks anywhere.
    Sha256 pieces(path);
    size_t given = 0;
    for (size_t size = 1; given < 1000000; size = size % 131 + 1) {
      const size_t take = std::min(size, 1000000 - given);
      pieces.Update(std::string(take, 'a'));
      given += take;
    }
    EXPECT_EQ(pieces.HexDigest(), kDigest);
  }
}

}  // namespace
}  // namespace sorvan
