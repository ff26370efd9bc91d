// Little-endian numbers of the street files and street sources.
#pragma once

#include <cstdint>
#include <cstring>

namespace geobytes {

inline void PutU16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>(v >> 8);
}
// Going through uint32_t keeps the right shifts well defined for negative values: -2 becomes
// 0xFFFFFFFE and is written as FE FF FF FF.
inline void PutI32(unsigned char* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFF);
}
inline void PutF64(unsigned char* p, double d) {
  uint64_t u;
  // Copying the bits with memcpy avoids an aliasing violation, and the shifts below then put the
  // low byte first whatever the host's byte order.
  std::memcpy(&u, &d, 8);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFF);
}
inline uint16_t GetU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int32_t GetI32(const unsigned char* p) {
  // Each byte is widened to uint32_t before its shift, because a top byte of 0x80 or more would
  // not fit a signed int when shifted by 24.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
inline double GetF64(const unsigned char* p) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(p[i]) << (8 * i);
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}
inline float GetF32(const unsigned char* p) {
  uint32_t u = static_cast<uint32_t>(GetI32(p));
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
inline void PutF32(unsigned char* p, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  PutI32(p, static_cast<int32_t>(u));
}

}  // namespace geobytes
