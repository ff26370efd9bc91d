// Image files laid out by hand from the formats' descriptions, for the
// import's tests: PNG, BMP and TIFF of 8-bit RGB pixels given row by row
// from the top.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace lxtest {

inline void Put16(std::string& s, uint32_t v, bool big = false)
{
  if (big) {
    s.push_back(static_cast<char>(v >> 8));
    s.push_back(static_cast<char>(v));
  } else {
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
  }
}
inline void Put32(std::string& s, uint32_t v, bool big = false)
{
  if (big) {
    Put16(s, v >> 16, true);
    Put16(s, v & 0xFFFF, true);
  } else {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
  }
}

inline uint32_t Crc32(const std::string& bytes)
{
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k)
      c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

// PNG: the signature, IHDR (8-bit RGB), one IDAT of a zlib stream of stored
// deflate blocks (each row led by filter byte 0), IEND; chunks with CRCs.
inline std::string Png(int w, int h, const std::vector<uint8_t>& rgb)
{
  std::string raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);
    raw.append(reinterpret_cast<const char*>(rgb.data()) + static_cast<size_t>(y) * w * 3, static_cast<size_t>(w) * 3);
  }
  std::string z("\x78\x01", 2);
  for (size_t at = 0; at < raw.size() || at == 0;) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    z.push_back(at + n >= raw.size() ? 1 : 0);
    Put16(z, static_cast<uint32_t>(n));
    Put16(z, static_cast<uint32_t>(~n & 0xFFFF));
    z.append(raw, at, n);
    at += n;
    if (n == 0)
      break;
  }
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, b << 16 | a, true);
  auto chunk = [](const char* type, const std::string& data) {
    std::string c;
    Put32(c, static_cast<uint32_t>(data.size()), true);
    std::string body = std::string(type, 4) + data;
    c += body;
    Put32(c, Crc32(body), true);
    return c;
  };
  std::string ihdr;
  Put32(ihdr, static_cast<uint32_t>(w), true);
  Put32(ihdr, static_cast<uint32_t>(h), true);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", "");
}

// BMP: file header, 40-byte information header, 24-bit rows bottom first
// in blue, green, red, each padded to four bytes.
inline std::string Bmp(int w, int h, const std::vector<uint8_t>& rgb)
{
  const int stride = (w * 3 + 3) & ~3;
  std::string rows;
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      rows.push_back(static_cast<char>(p[2]));
      rows.push_back(static_cast<char>(p[1]));
      rows.push_back(static_cast<char>(p[0]));
    }
    rows.append(static_cast<size_t>(stride - w * 3), '\0');
  }
  std::string s = "BM";
  Put32(s, static_cast<uint32_t>(54 + rows.size()));
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, static_cast<uint32_t>(w));
  Put32(s, static_cast<uint32_t>(h));
  Put16(s, 1);
  Put16(s, 24);
  Put32(s, 0);
  Put32(s, static_cast<uint32_t>(rows.size()));
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, 0);
  Put32(s, 0);
  return s + rows;
}

// TIFF (little-endian baseline RGB): the header, the pixels in one strip,
// the three bits-per-sample values, then one directory of nine entries.
inline std::string Tiff(int w, int h, const std::vector<uint8_t>& rgb)
{
  std::string s = "II";
  Put16(s, 42);
  const uint32_t pixelsAt = 8, bitsAt = pixelsAt + static_cast<uint32_t>(rgb.size());
  const uint32_t ifdAt = bitsAt + 6;
  Put32(s, ifdAt);
  s.append(reinterpret_cast<const char*>(rgb.data()), rgb.size());
  Put16(s, 8);
  Put16(s, 8);
  Put16(s, 8);
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    Put16(s, tag);
    Put16(s, type);
    Put32(s, count);
    if (type == 3 && count == 1) {
      Put16(s, value);
      Put16(s, 0);
    } else {
      Put32(s, value);
    }
  };
  Put16(s, 9);
  entry(256, 3, 1, static_cast<uint32_t>(w));       // ImageWidth
  entry(257, 3, 1, static_cast<uint32_t>(h));       // ImageLength
  entry(258, 3, 3, bitsAt);                         // BitsPerSample
  entry(259, 3, 1, 1);                              // no compression
  entry(262, 3, 1, 2);                              // RGB
  entry(273, 4, 1, pixelsAt);                       // StripOffsets
  entry(277, 3, 1, 3);                              // SamplesPerPixel
  entry(278, 3, 1, static_cast<uint32_t>(h));       // RowsPerStrip
  entry(279, 4, 1, static_cast<uint32_t>(rgb.size()));  // StripByteCounts
  Put32(s, 0);
  return s;
}

}  // namespace lxtest
