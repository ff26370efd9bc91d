/*
 * Holds a picture as one packed DIB in memory (header, colour table, then rows) and reads, edits
 * and compresses it. PackedSize is the gate: ChangeFromDIB and TakeDIB accept a block only after
 * it, and set m_dib and m_bitsOffset together, which the pixel readers rely on. The filters change
 * 24- or 32-bit pixels in place through Channels, while ConvertColorDepth and GrayScale build a
 * new 8-bit block and hand it to TakeDIB at the end. Row loops go through ReportRows, whose
 * callback can stop them. The REDezoress functions wrap a zlib stream behind an eight-byte size
 * header and do not touch the bitmap class.
 */
#include "vazudur2/VKBitmap.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

namespace {

DWORD Le32(const BYTE* p)
{
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

void PutLe32(BYTE* p, DWORD v)
{
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<BYTE>(v >> (8 * i));
}

// Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
// 4 words, so 16 bytes for 15 of data.
size_t RowBytes(long long width, int bits) { return static_cast<size_t>(((width * bits + 31) / 32) * 4); }

// Pictures far beyond what a map holds are damaged headers.
constexpr long long kMaxPixels = 1LL << 28;
constexpr size_t kMaxBytes = size_t{1} << 30;

}  // namespace

// Gives the bytes the block takes from header to last row, or 0 when it is refused. A 3 x 2
// picture of 24 bits with a 40-byte header has rows of 12 bytes and no table, so 40 + 24 = 64.
size_t VKBitmap::PackedSize(const void* header, size_t available)
{
  if (!header || available < sizeof(BITMAPINFOHEADER))
    return 0;
  // Copied out, since the caller's block need not be aligned for the structure.
  BITMAPINFOHEADER h;
  std::memcpy(&h, header, sizeof h);
  const int bits = h.biBitCount;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024 || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biPlanes != 1 || h.biCompression != BI_RGB ||
      !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32))
    return 0;
  // Widened before the sign is turned, as the lowest 32-bit height has no positive int. The pixel
  // limit below then refuses that height, so code working on an accepted header can negate
  // biHeight as an int.
  const long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
  if (static_cast<long long>(h.biWidth) * height > kMaxPixels)
    return 0;
  size_t colours = 0;
  if (h.biClrUsed)
    colours = h.biClrUsed;
  else if (bits <= 8)
    colours = size_t{1} << bits;
  // The limit holds for deep pictures too, which may carry a table although their pixels do not
  // index it.
  if (colours > 256)
    return 0;
  const size_t rows = RowBytes(h.biWidth, bits) * static_cast<size_t>(height);
  // A stated image size smaller than the rows would let a reader run off
  // the block; a larger one only carries padding.
  const size_t image = h.biSizeImage ? h.biSizeImage : rows;
  if (image < rows)
    return 0;
  const size_t total = h.biSize + 4 * colours + image;
  if (total > kMaxBytes || total > available)
    return 0;
  return total;
}

// Returns 0 and keeps the present picture when the block is refused. Only the measured size is
// copied, so bytes after the picture are dropped.
int VKBitmap::ChangeFromDIB(const void* packed, size_t bytes)
{
  const size_t size = PackedSize(packed, bytes);
  if (size == 0)
    return 0;
  const auto* p = static_cast<const BYTE*>(packed);
  BITMAPINFOHEADER h;
  std::memcpy(&h, p, sizeof h);
  // Must count colours just as PackedSize does, or the pixels would be looked for in the wrong
  // place. With 8 bits, biClrUsed 0 and a 40-byte header the table has 256 entries and the pixels
  // start at 40 + 1024 = 1064.
  size_t colours = h.biClrUsed ? h.biClrUsed : h.biBitCount <= 8 ? size_t{1} << h.biBitCount : 0;
  m_dib.assign(p, p + size);
  m_bitsOffset = h.biSize + 4 * colours;
  return 1;
}

// As ChangeFromDIB, but takes over the caller's buffer instead of copying it. A refused buffer
// stays with the caller unchanged.
int VKBitmap::TakeDIB(std::vector<BYTE>&& packed)
{
  const size_t size = PackedSize(packed.data(), packed.size());
  if (size == 0)
    return 0;
  BITMAPINFOHEADER h;
  std::memcpy(&h, packed.data(), sizeof h);
  const size_t colours = h.biClrUsed ? h.biClrUsed : h.biBitCount <= 8 ? size_t{1} << h.biBitCount : 0;
  packed.resize(size);
  m_dib = std::move(packed);
  m_bitsOffset = h.biSize + 4 * colours;
  return 1;
}

int VKBitmap::ChangeFromVKBitmap(const VKBitmap& other)
{
  m_dib = other.m_dib;
  m_bitsOffset = other.m_bitsOffset;
  return 1;
}

// Returns a malloc'd copy that the caller must free, or null when there is no picture or no
// memory. The size is stored before either check, so a null result can come with a size that is
// not zero.
void* VKBitmap::CreateDIB(size_t* bytes) const
{
  if (bytes)
    *bytes = m_dib.size();
  if (m_dib.empty())
    return nullptr;
  void* p = std::malloc(m_dib.size());
  if (p)
    std::memcpy(p, m_dib.data(), m_dib.size());
  return p;
}

// Calls the callback only when the whole percentage changes: with 1000 rows, rows 10 to 19 all
// give 1 and make one call. False means the callback returned 0 and the caller must stop; without
// a callback the work goes on.
bool VKBitmap::ReportRows(int done, int rows)
{
  if (!m_progress.callback || rows <= 0)
    return true;
  // Multiplied as long long, since done * 100 could overflow an int.
  const int percent = static_cast<int>(static_cast<long long>(done) * 100 / rows);
  if (percent == m_progress.shown)
    return true;
  m_progress.shown = percent;
  return m_progress.callback(m_progress.context, percent) != 0;
}

int VKBitmap::GetBitmapInfo(VKBITMAPINFO* info) const
{
  if (m_dib.empty())
    return 0;
  const BITMAPINFOHEADER& h = Info()->bmiHeader;
  info->width = h.biWidth;
  info->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  info->bitsPerPixel = h.biBitCount;
  // Everything after the table counts, including padding from a stated image size larger than the
  // rows.
  info->imageBytes = static_cast<int>(m_dib.size() - m_bitsOffset);
  return 1;
}

// Coordinates count from the top left whatever the stored row order. Outside the picture, or
// without one, the result is CLR_INVALID.
COLORREF VKBitmap::GetPixelColor(int x, int y) const
{
  if (m_dib.empty())
    return CLR_INVALID;
  const BITMAPINFOHEADER& h = Info()->bmiHeader;
  const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (x < 0 || y < 0 || x >= h.biWidth || y >= height)
    return CLR_INVALID;
  // A positive height means the bottom row is stored first: with height 10, y = 0 is stored row 9.
  const int row = h.biHeight < 0 ? y : height - 1 - y;
  const BYTE* line = Bits() + RowBytes(h.biWidth, h.biBitCount) * static_cast<size_t>(row);
  const BYTE* table = m_dib.data() + h.biSize;
  auto fromTable = [&](unsigned index) {
    const size_t colours = h.biClrUsed ? h.biClrUsed : size_t{1} << h.biBitCount;
    // A table may be shorter than the depth allows, so a pixel can name an entry that is not
    // there; it reads as black instead of running into the pixel data.
    if (index >= colours)
      return static_cast<COLORREF>(0);
    const BYTE* q = table + 4 * index;  // blue, green, red, reserved
    return RGB(q[2], q[1], q[0]);
  };
  switch (h.biBitCount) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
      return fromTable((line[x / 8] >> (7 - x % 8)) & 1);
    case 4:
      return fromTable((line[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F);
    case 8:
      return fromTable(line[x]);
    case 16: {
      const unsigned v = line[2 * x] | line[2 * x + 1] << 8;  // 5-5-5
      // Spreads 0..31 over 0..255, rounding down: 31 gives 255 and 16 gives 131.
      return RGB(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
    }
    case 24:
      return RGB(line[3 * x + 2], line[3 * x + 1], line[3 * x]);
    default:
      return RGB(line[4 * x + 2], line[4 * x + 1], line[4 * x]);
  }
}

// The stored index of a pixel, or -1 outside the picture or above 8 bits. Unlike GetPixelColor it
// does not compare the index with the table's length, so a caller with a short table must do so.
int VKBitmap::GetPixelIndex(int x, int y) const
{
  if (m_dib.empty())
    return -1;
  const BITMAPINFOHEADER& h = Info()->bmiHeader;
  const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (x < 0 || y < 0 || x >= h.biWidth || y >= height || h.biBitCount > 8)
    return -1;
  const int row = h.biHeight < 0 ? y : height - 1 - y;
  const BYTE* line = Bits() + RowBytes(h.biWidth, h.biBitCount) * static_cast<size_t>(row);
  switch (h.biBitCount) {
    case 1:
      return (line[x / 8] >> (7 - x % 8)) & 1;
    case 4:
      return (line[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
    default:
      return line[x];
  }
}

// The void pointers must come from CBitmapImage pointers, as the casts are unchecked. The caller
// owns the copy and releases it with DeleteBitmapUndoCopy.
void* CopyBitmapForUndo(void* image)
{
  auto* copy = new CBitmapImage;
  copy->ChangeFromVKBitmap(*static_cast<CBitmapImage*>(image));
  return copy;
}

// Copies rather than moves, so the undo copy stays whole and still has to be deleted.
void RestoreBitmapFromUndo(void* image, void* copy)
{
  static_cast<CBitmapImage*>(image)->ChangeFromVKBitmap(*static_cast<CBitmapImage*>(copy));
}

void DeleteBitmapUndoCopy(void* copy) { delete static_cast<CBitmapImage*>(copy); }

// Makes a bottom-up 1-bit mask with every bit set, which is what SetMaskBit writes for visible.
// The 8 bytes after the header are two colour entries; entry 0 stays black from the zero fill.
std::vector<BYTE> MakeMaskDib(int width, int height)
{
  const size_t rows = RowBytes(width, 1) * static_cast<size_t>(height);
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 8 + rows, 0);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 1;
  h.biCompression = BI_RGB;
  h.biClrUsed = 2;
  std::memcpy(dib.data(), &h, sizeof h);
  BYTE* table = dib.data() + sizeof h;
  table[4] = table[5] = table[6] = 0xFF;  // entry 1 white
  std::memset(dib.data() + sizeof h + 8, 0xFF, rows);
  return dib;
}

// Works on masks laid out as MakeMaskDib does: the fixed 8 below is the two-entry table, and the
// depth is not checked. Points outside the mask are ignored.
void SetMaskBit(std::vector<BYTE>& mask, int x, int y, bool visible)
{
  BITMAPINFOHEADER h;
  std::memcpy(&h, mask.data(), sizeof h);
  const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (x < 0 || y < 0 || x >= h.biWidth || y >= height)
    return;
  const int row = h.biHeight < 0 ? y : height - 1 - y;
  BYTE& b = mask[h.biSize + 8 + RowBytes(h.biWidth, 1) * static_cast<size_t>(row) + static_cast<size_t>(x / 8)];
  // For x = 10 the byte is number 1 and the bit 0x80 >> 2 = 0x20.
  const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
  b = visible ? static_cast<BYTE>(b | bit) : static_cast<BYTE>(b & ~bit);
}

namespace {

// Large blocks are deflated in pieces of this size at once, each piece on
// its own, into one zlib stream: the pieces are raw deflate data ended on a
// byte boundary (a full flush), so that they follow each other as one
// stream, after the stream's header and before the Adler-32 of the whole.
// The pieces do not depend on how many threads there are, so a block
// always gives the same bytes.
constexpr size_t kPiece = size_t(1) << 20;

// Compresses one piece in a single deflate call, so the output must have room for all of it at
// once. Only the last piece is finished; an earlier one marked as the end would make a reader stop
// there.
bool DeflatePiece(const Bytef* in, size_t n, bool last, std::vector<Bytef>* out)
{
  z_stream z{};
  // The negative window size asks for raw deflate data, without a zlib header and checksum for
  // each piece.
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  out->resize(deflateBound(&z, static_cast<uLong>(n)) + 16);
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(n);
  z.next_out = out->data();
  z.avail_out = static_cast<uInt>(out->size());
  const int r = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
  // Z_STREAM_END is the only full success for the last piece; the others must have taken all their
  // input.
  const bool ok = last ? r == Z_STREAM_END : (r == Z_OK && z.avail_in == 0);
  out->resize(z.total_out);
  deflateEnd(&z);
  return ok;
}

// Leaves the first 8 bytes of the result zero for the caller's sizes. The length must not be zero,
// as the count of helpers is taken from the count of pieces less one.
bool DeflateInPieces(const Bytef* in, size_t length, std::vector<BYTE>* out)
{
  const size_t pieces = (length + kPiece - 1) / kPiece;
  std::vector<std::vector<Bytef>> parts(pieces);
  std::vector<uLong> sums(pieces);
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&]() {
    // The shared counter gives each piece to one thread, which writes only that piece's slots in
    // parts and sums, so no lock is needed. After a failure no further pieces are started.
    for (size_t i; (i = next++) < pieces && !failed;) {
      const size_t at = i * kPiece, n = std::min(kPiece, length - at);
      sums[i] = adler32(adler32(0L, Z_NULL, 0), in + at, static_cast<uInt>(n));
      if (!DeflatePiece(in + at, n, i + 1 == pieces, &parts[i]))
        failed = true;
    }
  };
  // The calling thread works too, hence the less one: 3 pieces on a machine with 16 threads get 2
  // helpers. An unknown thread count is reported as 0 and gives no helpers.
  const size_t helpers = std::min<size_t>(pieces, std::max(1u, std::min(8u, std::thread::hardware_concurrency()))) - 1;
  std::vector<std::thread> threads;
  try {
    for (size_t t = 0; t < helpers; ++t)
      threads.emplace_back(work);
  } catch (const std::system_error&) {
    // fewer threads: the pieces are the same
  }
  work();
  // The parts, sums and flag may be read only once every helper has ended.
  for (std::thread& t : threads)
    t.join();
  if (failed)
    return false;
  // Eight bytes for the two sizes, two for the zlib header and four for the Adler-32.
  size_t total = 8 + 2 + 4;
  for (const auto& part : parts)
    total += part.size();
  out->assign(total, 0);
  BYTE* at = out->data() + 8;
  *at++ = 0x78;  // deflate, 32K window
  *at++ = 0x01;  // the fastest level, no dictionary (0x7801 is a multiple of 31)
  uLong sum = adler32(0L, Z_NULL, 0);
  for (size_t i = 0; i < pieces; ++i) {
    std::memcpy(at, parts[i].data(), parts[i].size());
    at += parts[i].size();
    // Joins the sums without reading the data again; it needs the length of the piece being added,
    // which is shorter for the last one.
    sum = adler32_combine(sum, sums[i], static_cast<z_off_t>(std::min(kPiece, length - i * kPiece)));
  }
  // The zlib checksum has its high byte first, unlike the two sizes in front of the stream.
  for (int shift = 24; shift >= 0; shift -= 8)
    *at++ = static_cast<BYTE>(sum >> shift);
  return true;
}

}  // namespace

// The block is its whole size, the source length (both 32 bits, low byte first), then the zlib
// stream. Returns 0 when done, 1 for a null, empty or too large source and 2 when compression
// fails; after 2 the contents of out are not a block.
int REDezoress_Encode(const void* source, size_t length, std::vector<BYTE>* out)
{
  if (!source || length == 0 || length > kMaxBytes)
    return 1;
  // Both branches give one ordinary zlib stream, so decoding need not know which was taken.
  if (length > 2 * kPiece) {
    if (!DeflateInPieces(static_cast<const Bytef*>(source), length, out))
      return 2;
  } else {
    uLongf bound = compressBound(static_cast<uLong>(length));
    out->assign(bound + 8, 0);
    uLongf written = bound;
    if (compress2(out->data() + 8, &written, static_cast<const Bytef*>(source), static_cast<uLong>(length),
                  Z_BEST_SPEED) != Z_OK)
      return 2;
    out->resize(written + 8);
  }
  PutLe32(out->data(), static_cast<DWORD>(out->size()));
  PutLe32(out->data() + 4, static_cast<DWORD>(length));
  return 0;
}

// The stated size counts its own 8-byte header. Anything below 8 or beyond the bytes at hand gives
// 0.
size_t REDezoress_GetCompressedSize(const void* block, size_t available)
{
  if (!block || available < 8)
    return 0;
  const size_t n = Le32(static_cast<const BYTE*>(block));
  return n >= 8 && n <= available ? n : 0;
}

size_t REDezoress_GetUncompressedSize(const void* block, size_t available)
{
  if (REDezoress_GetCompressedSize(block, available) == 0)
    return 0;
  const size_t n = Le32(static_cast<const BYTE*>(block) + 4);
  return n <= kMaxBytes ? n : 0;
}

// The length must be exactly the stated one, so callers ask REDezoress_GetUncompressedSize first
// and allocate that much. Returns 1 for unfit arguments and 2 for a stream that does not unpack to
// that length; target may then be partly written.
int REDezoress_Decode(const void* block, size_t available, void* target, size_t length)
{
  const size_t n = REDezoress_GetCompressedSize(block, available);
  if (n == 0 || REDezoress_GetUncompressedSize(block, available) != length || !target)
    return 1;
  uLongf written = static_cast<uLongf>(length);
  if (uncompress(static_cast<Bytef*>(target), &written, static_cast<const Bytef*>(block) + 8,
                 static_cast<uLong>(n - 8)) != Z_OK ||
      written != length)
    return 2;
  return 0;
}

// ---------------------------------------------------------------------------
// Image operations

namespace {

// The 3 x 3 kernels of the spatial filters, rows top to bottom.
const int kKernels[17][9] = {
    {0, -1, 0, -1, 4, -1, 0, -1, 0},      // Laplacian omnidirectional 1
    {-1, -1, -1, -1, 8, -1, -1, -1, -1},  // Laplacian omnidirectional 2
    {1, -2, 1, -2, 4, -2, 1, -2, 1},      // Laplacian omnidirectional 3
    {-1, 0, -1, 0, 4, 0, -1, 0, -1},      // Laplacian diagonal
    {0, -1, 0, 0, 2, 0, 0, -1, 0},        // Laplacian horizontal (edges along rows)
    {0, 0, 0, -1, 2, -1, 0, 0, 0},        // Laplacian vertical
    {1, 2, 1, 0, 0, 0, -1, -2, -1},       // Sobel horizontal
    {1, 0, -1, 2, 0, -2, 1, 0, -1},       // Sobel vertical
    {1, 1, 1, 0, 0, 0, -1, -1, -1},       // Prewitt horizontal
    {1, 0, -1, 1, 0, -1, 1, 0, -1},       // Prewitt vertical
    {-1, 0, 0, 0, 1, 0, 0, 0, 0},         // shift-difference diagonal
    {0, 0, 0, -1, 1, 0, 0, 0, 0},         // shift-difference horizontal
    {0, -1, 0, 0, 1, 0, 0, 0, 0},         // shift-difference vertical
    {-1, -1, -1, 2, 2, 2, -1, -1, -1},    // line segment horizontal
    {-1, 2, -1, -1, 2, -1, -1, 2, -1},    // line segment vertical
    {2, -1, -1, -1, 2, -1, -1, -1, 2},    // line segment left to right
    {-1, -1, 2, -1, 2, -1, 2, -1, -1},    // line segment right to left
};

// An index mirrored into 0..n-1 (the edge pixel repeated: -1 -> 0).
int Mirror(int i, int n)
{
  if (n == 1)
    return 0;
  // The pattern of the line and its mirror image repeats every 2n: with n = 4, index 4 gives 3, 5
  // gives 2, and -2 becomes 6 and gives 1. The remainder keeps this right for windows wider than
  // the picture.
  const int period = 2 * n;
  i %= period;
  // The remainder of a negative number is negative in C++.
  if (i < 0)
    i += period;
  return i < n ? i : period - 1 - i;
}

// Limited before narrowing, as 256 would otherwise wrap to 0. Halves round away from zero, so
// 127.5 gives 128.
BYTE Clamp255(double v) { return static_cast<BYTE>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

namespace {

// The channels of a 24- or 32-bit image, row 0 at the top: {b, g, r} per
// pixel; false for other depths.
struct Channels {
  int width = 0, height = 0, step = 0;
  size_t rowBytes = 0;
  bool topDown = false;
  BYTE* bits = nullptr;
  // Takes y from the top and does no range check: callers loop within the size or pass coordinates
  // through Mirror.
  BYTE* At(int x, int y) const
  {
    const int row = topDown ? y : height - 1 - y;
    return bits + rowBytes * static_cast<size_t>(row) + static_cast<size_t>(step) * static_cast<size_t>(x);
  }
};

// The bits point into the picture's own buffer, so a Channels is of no use once the picture takes
// another block.
bool GetChannels(VKBitmap& image, Channels* c)
{
  if (image.IsEmpty())
    return false;
  const BITMAPINFOHEADER& h = image.Info()->bmiHeader;
  if (h.biBitCount != 24 && h.biBitCount != 32)
    return false;
  c->width = h.biWidth;
  c->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  c->topDown = h.biHeight < 0;
  c->step = h.biBitCount / 8;
  c->rowBytes = RowBytes(h.biWidth, h.biBitCount);
  c->bits = image.Bits();
  return true;
}

// Runs f on every pixel in place. Returns 0 for an amount outside -1..1 or an unfit depth, before
// any change, and also when the callback stops the work, in which case the finished rows stay
// changed.
template <class F>
int PerPixel(VKBitmap& image, double amount, F f)
{
  Channels c;
  // Written as a negated range so that a NaN, which fails both comparisons, is refused.
  if (!(amount >= -1.0 && amount <= 1.0) || !GetChannels(image, &c))
    return 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x)
      f(c.At(x, y));
    if (!image.ReportRows(y + 1, c.height))
      return 0;
  }
  return 1;
}

// The n x n (or 3 x 3 kernel) neighbourhood operation into a copy.
template <class F>
int Neighbourhood(VKBitmap& image, F f)
{
  Channels c;
  if (!GetChannels(image, &c))
    return 0;
  const size_t bytes = c.rowBytes * static_cast<size_t>(c.height);
  // Neighbours are read from this copy; read from the picture itself, pixels already done would
  // feed into those after them. It does not bring the picture back when the callback stops the
  // work.
  std::vector<BYTE> source(c.bits, c.bits + bytes);
  Channels src = c;
  src.bits = source.data();
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x)
      f(src, x, y, c.At(x, y));
    if (!image.ReportRows(y + 1, c.height))
      return 0;
  }
  return 1;
}

}  // namespace

// An amount of 0.5 adds 127.5, so 100 becomes 228 and 200 stops at 255. The fourth byte of a
// 32-bit pixel is left alone, here and in the other filters.
int VKBitmap::ChangeBrightness(double amount)
{
  const double shift = amount * 255.0;
  return PerPixel(*this, amount, [&](BYTE* p) {
    for (int k = 0; k < 3; ++k)
      p[k] = Clamp255(p[k] + shift);
  });
}

// An amount of 0.5 gives the factor 3: 150 lies 22.5 above the middle and moves to 127.5 + 67.5 =
// 195.
int VKBitmap::ChangeContrast(double amount)
{
  // amount 1 is the strongest stretch about the middle grey, -1 flat grey.
  const double factor = amount >= 0 ? 1.0 + 4.0 * amount : 1.0 + amount;
  return PerPixel(*this, amount, [&](BYTE* p) {
    for (int k = 0; k < 3; ++k)
      p[k] = Clamp255((p[k] - 127.5) * factor + 127.5);
  });
}

// Moves each channel away from or towards the pixel's weighted grey, red being p[2]. Pure red has
// grey 76.245; an amount of -0.5 gives red 166 and 38 for the others, and -1 gives 76 for all
// three.
int VKBitmap::ChangeSaturation(double amount)
{
  const double factor = 1.0 + amount;
  return PerPixel(*this, amount, [&](BYTE* p) {
    const double grey = 0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0];
    for (int k = 0; k < 3; ++k)
      p[k] = Clamp255(grey + (p[k] - grey) * factor);
  });
}

int VKBitmap::Sharpen(double amount)
{
  // Checked here because Neighbourhood, unlike PerPixel, takes no amount.
  if (!(amount >= -1.0 && amount <= 1.0))
    return 0;
  // The pixel pushed away from (amount > 0) or towards (amount < 0) the mean
  // of its eight neighbours.
  return Neighbourhood(*this, [&](const Channels& s, int x, int y, BYTE* out) {
    for (int k = 0; k < 3; ++k) {
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (dx || dy)
            sum += s.At(Mirror(x + dx, s.width), Mirror(y + dy, s.height))[k];
      const double centre = s.At(x, y)[k];
      // With centre 100 and a neighbour mean of 90, an amount of 0.5 gives 110, and -0.5 gives the
      // mean itself.
      out[k] = Clamp255(centre + amount * 2.0 * (centre - sum / 8.0));
    }
  });
}

// Takes odd sizes from 3 to 11, so that the window has a centre pixel and a single middle value: n
// = 5 gives 25 samples and the one at index 12. Channels are handled apart, so the result may be a
// colour that no neighbour had.
int VKBitmap::MedianFilter(int n)
{
  if (n < 3 || n > 11 || n % 2 == 0)
    return 0;
  const int r = n / 2;
  std::vector<BYTE> window(static_cast<size_t>(n) * static_cast<size_t>(n));
  return Neighbourhood(*this, [&](const Channels& s, int x, int y, BYTE* out) {
    for (int k = 0; k < 3; ++k) {
      size_t i = 0;
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
          window[i++] = s.At(Mirror(x + dx, s.width), Mirror(y + dy, s.height))[k];
      // Only the middle place needs to be right, which is cheaper than a full sort. The window is
      // left in disorder, but it is refilled for the next channel.
      std::nth_element(window.begin(), window.begin() + static_cast<long>(window.size() / 2), window.end());
      out[k] = window[window.size() / 2];
    }
  });
}

// Filters are numbered from 1, in the order of kKernels.
int VKBitmap::SpatialFilter(int filter)
{
  if (filter < 1 || filter > 17)
    return 0;
  const int* kernel = kKernels[filter - 1];
  // The convolution: the kernel turned by half a turn over the neighbours.
  return Neighbourhood(*this, [&](const Channels& s, int x, int y, BYTE* out) {
    for (int k = 0; k < 3; ++k) {
      int sum = 0;
      // The offsets 1 - i and 1 - j make the half turn: the left kernel column meets the right
      // neighbour. Filter 12, with -1 left of its centre, so gives the pixel less its right
      // neighbour.
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
          sum += kernel[j * 3 + i] * s.At(Mirror(x + 1 - i, s.width), Mirror(y + 1 - j, s.height))[k];
      // Negative sums become 0, so a kernel whose weights sum to zero shows only changes of one
      // direction.
      out[k] = static_cast<BYTE>(std::clamp(sum, 0, 255));
    }
  });
}

namespace {

// An 8-bit packed bitmap of the size with the colour table, pixels 0.
std::vector<BYTE> EightBitDib(int width, int height, const RGBQUAD* table, int colors)
{
  const size_t tableBytes = sizeof(RGBQUAD) * static_cast<size_t>(colors);
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + tableBytes + RowBytes(width, 8) * static_cast<size_t>(height), 0);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biCompression = BI_RGB;
  h.biClrUsed = static_cast<DWORD>(colors);
  std::memcpy(dib.data(), &h, sizeof h);
  std::memcpy(dib.data() + sizeof h, table, tableBytes);
  return dib;
}

// The 236 entries of the application palette (blue, green, red order).
std::vector<RGBQUAD> ApplicationPalette236()
{
  // The order matters to NearestApplicationEntry: the cube entry for levels r, g, b is at r * 36 +
  // g * 6 + b, and the 20 greys follow from 216.
  std::vector<RGBQUAD> out;
  out.reserve(236);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        out.push_back(RGBQUAD{BYTE(b * 51), BYTE(g * 51), BYTE(r * 51), 0});
  for (int k = 0; k < 20; ++k) {
    const BYTE v = BYTE(k * 255 / 19);
    out.push_back(RGBQUAD{v, v, v, 0});
  }
  return out;
}

// The squared distance, enough for comparing; at most 3 * 255 * 255 = 195075.
int Distance(COLORREF c, const RGBQUAD& q)
{
  const int dr = int(GetRValue(c)) - q.rgbRed, dg = int(GetGValue(c)) - q.rgbGreen, db = int(GetBValue(c)) - q.rgbBlue;
  return dr * dr + dg * dg + db * db;
}

// The first nearest entry.
int NearestEntry(COLORREF c, const RGBQUAD* table, int count)
{
  // The table must have at least one entry. Ties keep the lower index, and an exact match ends the
  // search.
  int best = 0, bestDistance = Distance(c, table[0]);
  for (int i = 1; i < count && bestDistance > 0; ++i) {
    const int d = Distance(c, table[i]);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// The first nearest entry of the application palette, worked out: the
// cube's nearest colour rounds each channel to its level; the greys are
// tried around the channels' mean.
int NearestApplicationEntry(COLORREF c, const RGBQUAD* table)
{
  const auto level = [](int v) { return (v + 25) / 51; };  // 25.5 rounds down: the lower level first
  const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  int best = level(r) * 36 + level(g) * 6 + level(b);
  int bestDistance = Distance(c, table[best]);
  // The grey step at or below the mean. For 125, 125, 125 it is 9, so steps 8 to 11 are tried;
  // step 9 is grey 120, nearer than the cube's 102, and entry 225 wins. On a tie the cube entry
  // stays, being the earlier one.
  const int k = (r + g + b) * 19 / (3 * 255);
  for (int i = std::max(0, k - 1); i <= std::min(19, k + 2); ++i) {
    const int d = Distance(c, table[216 + i]);
    if (d < bestDistance) {
      best = 216 + i;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace

// Accepts only 8 bits and method 1, with either a palette of 1 to 256 entries or a null palette
// and 236 colours. The new picture is built apart, so a refusal or a stop by the callback leaves
// the old one as it was.
int VKBitmap::ConvertColorDepth(int bits, const RGBQUAD* palette, int colors, int method)
{
  VKBITMAPINFO info{};
  if (bits != 8 || method != 1 || !GetBitmapInfo(&info) || info.width <= 0 || info.height <= 0)
    return 0;
  std::vector<RGBQUAD> table;
  if (palette) {
    if (colors < 1 || colors > 256)
      return 0;
    table.assign(palette, palette + colors);
  } else {
    if (colors != 236)
      return 0;
    table = ApplicationPalette236();
  }
  const size_t row = RowBytes(info.width, 8);
  std::vector<BYTE> dib;
  try {
    dib = EightBitDib(info.width, info.height, table.data(), int(table.size()));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  BYTE* out = dib.data() + sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * table.size();
  // A given palette is searched once per colour of the image.
  std::unordered_map<COLORREF, BYTE> found;
  const auto nearest = [&](COLORREF c) -> BYTE {
    if (!palette)
      return BYTE(NearestApplicationEntry(c, table.data()));
    auto it = found.find(c);
    if (it == found.end())
      it = found.emplace(c, BYTE(NearestEntry(c, table.data(), int(table.size())))).first;
    return it->second;
  };
  // Neighbouring pixels often share a colour, so the last answer is kept. CLR_INVALID cannot equal
  // a colour masked to 24 bits, so the first pixel is looked up.
  COLORREF lastColour = CLR_INVALID;
  BYTE lastIndex = 0;
  for (int y = 0; y < info.height; ++y) {
    // EightBitDib makes a bottom-up picture, so the top row is written last in the block.
    BYTE* line = out + row * static_cast<size_t>(info.height - 1 - y);
    for (int x = 0; x < info.width; ++x) {
      const COLORREF c = GetPixelColor(x, y) & 0xFFFFFF;
      if (c != lastColour) {
        lastColour = c;
        lastIndex = nearest(c);
      }
      line[x] = lastIndex;
    }
    if (!ReportRows(y + 1, info.height))
      return 0;
  }
  return TakeDIB(std::move(dib));
}

// Turns a 24- or 32-bit picture into an 8-bit one whose table maps each index to the same grey, so
// the stored byte is the brightness itself. Red 200, green 100, blue 50 gives 124. Other depths
// return 0.
int VKBitmap::GrayScale()
{
  Channels c;
  if (!GetChannels(*this, &c))
    return 0;
  const size_t row = RowBytes(c.width, 8);
  RGBQUAD greys[256];
  for (int i = 0; i < 256; ++i)
    greys[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  std::vector<BYTE> dib = EightBitDib(c.width, c.height, greys, 256);
  BYTE* bits = dib.data() + sizeof(BITMAPINFOHEADER) + sizeof greys;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const BYTE* p = c.At(x, y);
      bits[row * static_cast<size_t>(c.height - 1 - y) + static_cast<size_t>(x)] =
          Clamp255(0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0]);
    }
    if (!ReportRows(y + 1, c.height))
      return 0;
  }
  // Done last, as c still points into the old buffer that this replaces.
  return TakeDIB(std::move(dib));
}
