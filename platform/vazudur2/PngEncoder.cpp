#include "vazudur2/PngEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace ima {

namespace {

// Raw rows per band compressed on its own (a band's deflate stream does not
// look back into the band before it).
constexpr size_t kBandBytes = size_t(4) << 20;
constexpr unsigned kMaxBands = 4;
// A quick level: with the Paeth filter a map's picture is about half as
// large again as the slowest level makes it, in a fifth of the time.
constexpr int kLevel = 3;

inline unsigned char Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return (unsigned char)(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

void Be32(std::string& out, uint32_t v) {
  const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  out.append(b, 4);
}

void Chunk(std::string& out, const char* type, const char* data, size_t size) {
  Be32(out, uint32_t(size));
  const size_t start = out.size();
  out.append(type, 4);
  out.append(data, size);
  Be32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), uInt(size + 4))));
}

struct Band {
  int first = 0, end = 0;  // rows
  std::string data;        // raw deflate, byte aligned
  uLong adler = 1;
  size_t raw = 0;
  bool ok = false;
};

// The band's rows filtered (Paeth: each byte less the one predicted from
// its left, upper and upper left neighbours) and deflated; the last band
// finishes the stream.
void Compress(const uint32_t* pixels, int width, size_t stride, bool last, Band* band) {
  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  const size_t rowBytes = 1 + size_t(width) * 3;
  std::vector<unsigned char> row(rowBytes), above(size_t(width) * 3, 0), here(size_t(width) * 3);
  auto rgb = [&](int y, unsigned char* out) {
    const uint32_t* p = reinterpret_cast<const uint32_t*>(reinterpret_cast<const unsigned char*>(pixels) + size_t(y) * stride);
    for (int x = 0; x < width; ++x) {
      out[3 * x] = (unsigned char)(p[x] >> 16);
      out[3 * x + 1] = (unsigned char)(p[x] >> 8);
      out[3 * x + 2] = (unsigned char)p[x];
    }
  };
  if (band->first > 0) rgb(band->first - 1, above.data());
  band->data.resize(deflateBound(&z, uLong(rowBytes) * uLong(band->end - band->first)) + 64);
  z.next_out = reinterpret_cast<Bytef*>(band->data.data());
  z.avail_out = uInt(band->data.size());
  int rc = Z_OK;
  for (int y = band->first; y < band->end && rc == Z_OK; ++y) {
    rgb(y, here.data());
    row[0] = 4;
    const size_t n = here.size();
    for (size_t i = 0; i < 3 && i < n; ++i) row[1 + i] = (unsigned char)(here[i] - Paeth(0, above[i], 0));
    for (size_t i = 3; i < n; ++i) row[1 + i] = (unsigned char)(here[i] - Paeth(here[i - 3], above[i], above[i - 3]));
    std::swap(here, above);
    band->adler = adler32(band->adler, row.data(), uInt(rowBytes));
    band->raw += rowBytes;
    z.next_in = row.data();
    z.avail_in = uInt(rowBytes);
    const bool end = y + 1 == band->end;
    rc = deflate(&z, end ? (last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH);
    if (z.avail_in != 0) rc = Z_BUF_ERROR;  // the bound was not enough
  }
  band->ok = (last ? rc == Z_STREAM_END : rc == Z_OK) && z.avail_in == 0;
  band->data.resize(band->data.size() - z.avail_out);
  deflateEnd(&z);
}

}  // namespace

bool EncodePng(const uint32_t* pixels, int width, int height, size_t stride, int dpi, std::string* out) {
  if (!pixels || !out || width <= 0 || height <= 0 || width > (1 << 28) || height > (1 << 28)) return false;
  const size_t rowBytes = 1 + size_t(width) * 3;
  const size_t raw = rowBytes * size_t(height);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned count = unsigned(std::clamp<size_t>(raw / kBandBytes, 1, std::min(kMaxBands, cores)));
  std::vector<Band> bands(count);
  for (unsigned b = 0; b < count; ++b) {
    bands[b].first = int(size_t(height) * b / count);
    bands[b].end = int(size_t(height) * (b + 1) / count);
  }
  std::vector<std::thread> helpers;
  for (unsigned b = 1; b < count; ++b) {
    try {
      helpers.emplace_back(Compress, pixels, width, stride, b + 1 == count, &bands[b]);
    } catch (const std::system_error&) {
      // no thread to be had: the band is compressed here
      Compress(pixels, width, stride, b + 1 == count, &bands[b]);
    }
  }
  Compress(pixels, width, stride, count == 1, &bands[0]);
  for (std::thread& t : helpers) t.join();

  uLong adler = bands[0].adler;
  size_t bytes = 0;
  for (unsigned b = 0; b < count; ++b) {
    if (!bands[b].ok) return false;
    if (b) adler = adler32_combine(adler, bands[b].adler, z_off_t(bands[b].raw));
    bytes += bands[b].data.size();
  }
  out->reserve(out->size() + bytes + 128);
  out->append("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  Be32(header, uint32_t(width));
  Be32(header, uint32_t(height));
  header.append("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, deflate, filtered rows, not interlaced
  Chunk(*out, "IHDR", header.data(), header.size());
  if (dpi > 0) {
    const uint32_t perMetre = uint32_t(dpi / 0.0254 + 0.5);
    std::string phys;
    Be32(phys, perMetre);
    Be32(phys, perMetre);
    phys += '\x01';
    Chunk(*out, "pHYs", phys.data(), phys.size());
  }
  // the zlib stream: its header, the bands' blocks, the check of the rows
  std::string stream = "\x78\x01";
  stream.reserve(bytes + 8);
  for (const Band& b : bands) stream += b.data;
  Be32(stream, uint32_t(adler));
  constexpr size_t kChunk = size_t(1) << 24;
  for (size_t at = 0; at < stream.size(); at += kChunk)
    Chunk(*out, "IDAT", stream.data() + at, std::min(kChunk, stream.size() - at));
  Chunk(*out, "IEND", "", 0);
  return true;
}

}  // namespace ima
