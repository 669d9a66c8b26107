// Unsigned integers read from the bytes a file stores them in: little-endian
// (most of what dBASE files hold: header counts and lengths, binary numbers;
// UTF-16 text from Windows) or big-endian (dBASE 7's ordered numbers). Each
// reads exactly its width from `p`; the caller makes sure the bytes are there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sorvan {

// The `width` bytes at `p` (at most 8), least significant first.
constexpr uint64_t LittleEndian(const uint8_t* p, size_t width) {
  uint64_t value = 0;
  for (size_t i = width; i-- > 0;) value = (value << 8) | p[i];
  return value;
}

// The `width` bytes at `p` (at most 8), most significant first.
constexpr uint64_t BigEndian(const uint8_t* p, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value = (value << 8) | p[i];
  return value;
}

constexpr uint16_t LittleEndian16(const uint8_t* p) { return static_cast<uint16_t>(LittleEndian(p, 2)); }
constexpr uint32_t LittleEndian32(const uint8_t* p) { return static_cast<uint32_t>(LittleEndian(p, 4)); }
constexpr uint64_t LittleEndian64(const uint8_t* p) { return LittleEndian(p, 8); }

constexpr uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(BigEndian(p, 2)); }
constexpr uint32_t BigEndian32(const uint8_t* p) { return static_cast<uint32_t>(BigEndian(p, 4)); }
constexpr uint64_t BigEndian64(const uint8_t* p) { return BigEndian(p, 8); }

}  // namespace sorvan
