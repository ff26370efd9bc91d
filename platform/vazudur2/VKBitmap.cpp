#include "vazudur2/VKBitmap.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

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

size_t RowBytes(long long width, int bits) { return static_cast<size_t>(((width * bits + 31) / 32) * 4); }

// Pictures far beyond what a map holds are damaged headers.
constexpr long long kMaxPixels = 1LL << 28;
constexpr size_t kMaxBytes = size_t{1} << 30;

}  // namespace

size_t VKBitmap::PackedSize(const void* header, size_t available)
{
  if (!header || available < sizeof(BITMAPINFOHEADER))
    return 0;
  BITMAPINFOHEADER h;
  std::memcpy(&h, header, sizeof h);
  const int bits = h.biBitCount;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024 || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biPlanes != 1 || h.biCompression != BI_RGB ||
      !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32))
    return 0;
  const long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
  if (static_cast<long long>(h.biWidth) * height > kMaxPixels)
    return 0;
  size_t colours = 0;
  if (h.biClrUsed)
    colours = h.biClrUsed;
  else if (bits <= 8)
    colours = size_t{1} << bits;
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

int VKBitmap::ChangeFromDIB(const void* packed, size_t bytes)
{
  const size_t size = PackedSize(packed, bytes);
  if (size == 0)
    return 0;
  const auto* p = static_cast<const BYTE*>(packed);
  BITMAPINFOHEADER h;
  std::memcpy(&h, p, sizeof h);
  size_t colours = h.biClrUsed ? h.biClrUsed : h.biBitCount <= 8 ? size_t{1} << h.biBitCount : 0;
  m_dib.assign(p, p + size);
  m_bitsOffset = h.biSize + 4 * colours;
  return 1;
}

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

int VKBitmap::GetBitmapInfo(VKBITMAPINFO* info) const
{
  if (m_dib.empty())
    return 0;
  const BITMAPINFOHEADER& h = Info()->bmiHeader;
  info->width = h.biWidth;
  info->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  info->bitsPerPixel = h.biBitCount;
  info->imageBytes = static_cast<int>(m_dib.size() - m_bitsOffset);
  return 1;
}

COLORREF VKBitmap::GetPixelColor(int x, int y) const
{
  if (m_dib.empty())
    return CLR_INVALID;
  const BITMAPINFOHEADER& h = Info()->bmiHeader;
  const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (x < 0 || y < 0 || x >= h.biWidth || y >= height)
    return CLR_INVALID;
  const int row = h.biHeight < 0 ? y : height - 1 - y;
  const BYTE* line = Bits() + RowBytes(h.biWidth, h.biBitCount) * static_cast<size_t>(row);
  const BYTE* table = m_dib.data() + h.biSize;
  auto fromTable = [&](unsigned index) {
    const size_t colours = h.biClrUsed ? h.biClrUsed : size_t{1} << h.biBitCount;
    if (index >= colours)
      return static_cast<COLORREF>(0);
    const BYTE* q = table + 4 * index;  // blue, green, red, reserved
    return RGB(q[2], q[1], q[0]);
  };
  switch (h.biBitCount) {
    case 1:
      return fromTable((line[x / 8] >> (7 - x % 8)) & 1);
    case 4:
      return fromTable((line[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F);
    case 8:
      return fromTable(line[x]);
    case 16: {
      const unsigned v = line[2 * x] | line[2 * x + 1] << 8;  // 5-5-5
      return RGB(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
    }
    case 24:
      return RGB(line[3 * x + 2], line[3 * x + 1], line[3 * x]);
    default:
      return RGB(line[4 * x + 2], line[4 * x + 1], line[4 * x]);
  }
}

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

void* CopyBitmapForUndo(void* image)
{
  auto* copy = new CBitmapImage;
  copy->ChangeFromVKBitmap(*static_cast<CBitmapImage*>(image));
  return copy;
}

void RestoreBitmapFromUndo(void* image, void* copy)
{
  static_cast<CBitmapImage*>(image)->ChangeFromVKBitmap(*static_cast<CBitmapImage*>(copy));
}

void DeleteBitmapUndoCopy(void* copy) { delete static_cast<CBitmapImage*>(copy); }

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

void SetMaskBit(std::vector<BYTE>& mask, int x, int y, bool visible)
{
  BITMAPINFOHEADER h;
  std::memcpy(&h, mask.data(), sizeof h);
  const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (x < 0 || y < 0 || x >= h.biWidth || y >= height)
    return;
  const int row = h.biHeight < 0 ? y : height - 1 - y;
  BYTE& b = mask[h.biSize + 8 + RowBytes(h.biWidth, 1) * static_cast<size_t>(row) + static_cast<size_t>(x / 8)];
  const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
  b = visible ? static_cast<BYTE>(b | bit) : static_cast<BYTE>(b & ~bit);
}

int REDezoress_Encode(const void* source, size_t length, std::vector<BYTE>* out)
{
  if (!source || length == 0 || length > kMaxBytes)
    return 1;
  uLongf bound = compressBound(static_cast<uLong>(length));
  out->assign(bound + 8, 0);
  uLongf written = bound;
  if (compress2(out->data() + 8, &written, static_cast<const Bytef*>(source), static_cast<uLong>(length),
                Z_BEST_SPEED) != Z_OK)
    return 2;
  out->resize(written + 8);
  PutLe32(out->data(), static_cast<DWORD>(written + 8));
  PutLe32(out->data() + 4, static_cast<DWORD>(length));
  return 0;
}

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
