/*
 * Computes SHA-256 over bytes that arrive in pieces of any length. Update first completes a partly
 * filled pending block, then compresses whole blocks straight from the caller's memory and keeps
 * the rest. HexDigest sends the padding through Update and writes the state as 64 hexadecimal
 * digits. After that the state includes the padding, so another Update or HexDigest does not give
 * the digest of the text alone.
 */
#include "core/sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#define SORVAN_SHA_EXTENSIONS 1
#endif

namespace sorvan {
namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32_t RotateRight(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void CompressPortable(uint32_t* state, const unsigned char* block) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    // The words are big-endian by definition; assembling them from bytes gives the same result on
    // any host and needs no alignment.
    w[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 | uint32_t{block[4 * i + 2]} << 8 |
           uint32_t{block[4 * i + 3]};
  }
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
    // Each new word depends on words 16, 15, 7 and 2 places back; the sums are meant to wrap at 32
    // bits.
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
    const uint32_t choice = (e & f) ^ (~e & g);
    const uint32_t t1 = h + s1 + choice + kRound[i] + w[i];
    const uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
    const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const uint32_t t2 = s0 + majority;
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

#ifdef SORVAN_SHA_EXTENSIONS
// The same rounds through the processor's SHA instructions. They keep the
// state as two halves, ABEF and CDGH, and take four rounds' message words
// at a time; the schedule keeps the last four groups of four words.
__attribute__((target("sha,sse4.1"))) void CompressWithExtensions(uint32_t* state, const unsigned char* blocks,
                                                                  size_t count) {
  // Reverses the bytes within each 32-bit word, turning big-endian message words into the
  // processor's order.
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
  __m128i hgfe = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
  // The state is stored as a..d and e..h, but the round instruction wants a, b, e, f together and
  // c, d, g, h together, with a and c in the highest lanes.
  __m128i abef = _mm_alignr_epi8(cdab, hgfe, 8);
  __m128i cdgh = _mm_blend_epi16(hgfe, cdab, 0xF0);
  for (; count > 0; --count, blocks += 64) {
    const __m128i abef_before = abef, cdgh_before = cdgh;
    __m128i words[4];
    for (int g = 0; g < 16; ++g) {
      __m128i& group = words[g & 3];
      if (g < 4) {
        group = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * g)), byte_swap);
      } else {
        const __m128i& next = words[(g + 1) & 3];
        const __m128i& third = words[(g + 2) & 3];
        const __m128i& last = words[(g + 3) & 3];
        // On entry, group holds the words 16 to 13 places back, so it can be overwritten. The
        // alignr picks those 7 to 4 places back, and msg2 adds the part that depends on the two
        // words before, including ones it has just made.
        group = _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(group, next), _mm_alignr_epi8(last, third, 4)),
                                     last);
      }
      __m128i k = _mm_add_epi32(group, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * g)));
      // Each instruction does two rounds and returns the new ABEF, while the old ABEF serves as
      // the new CDGH. The variables therefore swap roles here, and the second call, fed the upper
      // two words of k, swaps them back.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, k);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(k, 0x0E));
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  // Undoes the regrouping, so state is again a..h in order, as the portable routine also leaves
  // it.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// Asked of the processor itself (CPUID): leaf 1 ECX bit 19 is SSE4.1, leaf
// 7 EBX bit 29 the SHA extensions.
bool AskShaExtensions() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & (1u << 19)) == 0) return false;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ebx & (1u << 29)) != 0;
}

bool HasShaExtensions() {
  // The processor is asked once, at the first call; later calls reuse the answer.
  static const bool has = AskShaExtensions();
  return has;
}
#endif

}  // namespace

Sha256::Sha256(Path path)
    : path_(path), state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::Compress(const unsigned char* blocks, size_t count) {
#ifdef SORVAN_SHA_EXTENSIONS
  if (path_ == Path::kFastest && HasShaExtensions()) {
    CompressWithExtensions(state_.data(), blocks, count);
    return;
  }
#endif
  for (; count > 0; --count, blocks += 64) CompressPortable(state_.data(), blocks);
}

void Sha256::Update(std::string_view bytes) {
  total_bytes_ += bytes.size();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t left = bytes.size();
  if (pending_size_ > 0) {
    const size_t take = std::min(left, pending_.size() - pending_size_);
    std::memcpy(pending_.data() + pending_size_, p, take);
    pending_size_ += take;
    p += take;
    left -= take;
    // The input ran out before the block filled, so there is nothing to compress yet.
    if (pending_size_ < pending_.size()) return;
    Compress(pending_.data(), 1);
    pending_size_ = 0;
  }
  const size_t whole = left / 64;
  if (whole > 0) Compress(p, whole);
  p += whole * 64;
  left -= whole * 64;
  // Fewer than 64 bytes remain and the pending block is empty here, so they go to its start.
  std::memcpy(pending_.data(), p, left);
  pending_size_ = left;
}

std::string Sha256::HexDigest() {
  // Padding: one 1 bit, zeros up to 56 bytes of the last block, the length
  // in bits as a big-endian 64-bit number.
  const uint64_t bits = total_bytes_ * 8;
  unsigned char tail[72] = {0x80};
  // Offset of the length field within tail, counting the 0x80 byte. With 3 bytes pending it is 53,
  // and 3 + 53 + 8 fills one block; with 60 pending the length no longer fits, so it is 60 and two
  // blocks are filled. The largest case, 56 pending, uses all 72 bytes of tail.
  const size_t zeros = (pending_size_ < 56 ? 56 : 120) - pending_size_;
  for (int i = 0; i < 8; ++i) tail[zeros + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  // The bit count had to be taken before this call, which adds the padding to total_bytes_. The
  // padding ends on a block boundary, so every pending byte has been compressed when the state is
  // read.
  Update(std::string_view(reinterpret_cast<const char*>(tail), zeros + 8));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digest;
  for (uint32_t word : state_) {
    for (int shift = 28; shift >= 0; shift -= 4) digest += kHex[(word >> shift) & 0xF];
  }
  return digest;
}

}  // namespace sorvan
