// Test helper: a compound (structured-storage) file laid out by hand around
// one stream of the root storage, as the programs that save compound
// documents write them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace lxtest {

using Bytes = std::vector<unsigned char>;

inline void PutCompound32(Bytes& b, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

inline void PutCompoundName(Bytes& b, size_t entry, const char* name)
{
  const size_t n = std::strlen(name);
  for (size_t i = 0; i < n; ++i)
    b[entry + 2 * i] = static_cast<unsigned char>(name[i]);
  b[entry + 0x40] = static_cast<unsigned char>(2 * (n + 1));
}

// A compound file (version 3, 512-byte sectors) whose root holds the one
// stream given: first the FAT's sectors, then the directory, then the
// stream's sectors; a stream below 4096 bytes goes in 64-byte mini sectors
// into the mini stream (the root's chain), with the mini FAT in the last
// sector.
inline Bytes CompoundFileBytes(const char* streamName, const Bytes& stream)
{
  const uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kNone = 0xFFFFFFFF;
  const bool small = stream.size() < 4096;
  const size_t miniSectors = (stream.size() + 63) / 64;
  const size_t dataSectors = small ? (miniSectors * 64 + 511) / 512 : (stream.size() + 511) / 512;
  size_t fats = 1;
  while (fats * 128 < fats + 1 + dataSectors + (small ? 1 : 0))
    ++fats;
  const size_t dirSector = fats, firstData = fats + 1;
  const size_t sectors = firstData + dataSectors + (small ? 1 : 0);
  Bytes b(512 * (1 + sectors), 0);
  const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(b.data(), sig, 8);
  b[0x18] = 0x3E;
  b[0x1A] = 3;
  b[0x1C] = 0xFE, b[0x1D] = 0xFF;
  b[0x1E] = 9;
  b[0x20] = 6;
  PutCompound32(b, 0x2C, static_cast<uint32_t>(fats));
  PutCompound32(b, 0x30, static_cast<uint32_t>(dirSector));
  PutCompound32(b, 0x38, 4096);
  const uint32_t miniFatSector = static_cast<uint32_t>(firstData + dataSectors);
  PutCompound32(b, 0x3C, small ? miniFatSector : kEnd);
  PutCompound32(b, 0x40, small ? 1 : 0);
  PutCompound32(b, 0x44, kEnd);
  for (int i = 0; i < 109; ++i)
    PutCompound32(b, 0x4C + 4 * i, i < static_cast<int>(fats) ? static_cast<uint32_t>(i) : kFree);
  auto sector = [](size_t s) { return 512 * (s + 1); };
  auto setFat = [&](size_t s, uint32_t v) { PutCompound32(b, sector(s / 128) + 4 * (s % 128), v); };
  for (size_t s = 0; s < fats * 128; ++s)
    setFat(s, kFree);
  for (size_t s = 0; s < fats; ++s)
    setFat(s, kFatSect);
  setFat(dirSector, kEnd);
  for (size_t s = firstData; s < firstData + dataSectors; ++s)
    setFat(s, s + 1 < firstData + dataSectors ? static_cast<uint32_t>(s + 1) : kEnd);
  const size_t dir = sector(dirSector);
  if (small) {
    setFat(miniFatSector, kEnd);
    const size_t miniFat = sector(miniFatSector);
    for (int i = 0; i < 128; ++i)
      PutCompound32(b, miniFat + 4 * i, kFree);
    for (size_t m = 0; m < miniSectors; ++m)
      PutCompound32(b, miniFat + 4 * m, m + 1 < miniSectors ? static_cast<uint32_t>(m + 1) : kEnd);
  }
  PutCompoundName(b, dir, "Root Entry");
  b[dir + 0x42] = 5;
  PutCompound32(b, dir + 0x44, kNone);
  PutCompound32(b, dir + 0x48, kNone);
  PutCompound32(b, dir + 0x4C, 1);
  PutCompound32(b, dir + 0x74, small ? static_cast<uint32_t>(firstData) : kEnd);
  PutCompound32(b, dir + 0x78, small ? static_cast<uint32_t>(miniSectors * 64) : 0);
  const size_t e = dir + 128;
  PutCompoundName(b, e, streamName);
  b[e + 0x42] = 2;
  PutCompound32(b, e + 0x44, kNone);
  PutCompound32(b, e + 0x48, kNone);
  PutCompound32(b, e + 0x4C, kNone);
  PutCompound32(b, e + 0x74, small ? 0 : static_cast<uint32_t>(firstData));
  PutCompound32(b, e + 0x78, static_cast<uint32_t>(stream.size()));
  for (size_t x = dir + 256; x < dir + 512; x += 128) {
    PutCompound32(b, x + 0x44, kNone);
    PutCompound32(b, x + 0x48, kNone);
    PutCompound32(b, x + 0x4C, kNone);
  }
  std::memcpy(b.data() + sector(firstData), stream.data(), stream.size());
  return b;
}

}  // namespace lxtest
