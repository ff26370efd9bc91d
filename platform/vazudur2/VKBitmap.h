// VKBitmap: a packed device-independent bitmap (BITMAPINFOHEADER, colour
// table, rows bottom first) of 1, 4, 8, 16, 24 or 32 bits per pixel, and the
// compressed block documents store it in.
//
// Compressed block (little-endian): DWORD block length (these 8 bytes
// included), DWORD expanded length, then one zlib stream.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "vazudur2/Gdi.h"
#include "win/win.h"

struct VKBITMAPINFO {
  int width;
  int height;
  int bitsPerPixel;
  int imageBytes;  // the pixel rows
};

class VKBitmap {
 public:
  VKBitmap() = default;
  virtual ~VKBitmap() = default;
  VKBitmap(const VKBitmap&) = default;
  VKBitmap& operator=(const VKBitmap&) = default;

  // The byte size of the packed bitmap a header describes (header, colour
  // table of biClrUsed entries or 2^bits up to 8 bits, and the rows:
  // biSizeImage or the 32-bit rows times the height); 0 when the header is
  // not a bitmap this class keeps or the size passes available.
  static size_t PackedSize(const void* header, size_t available);

  // The image from a packed bitmap of `bytes` bytes (copied); 0 (image
  // unchanged) when the header does not describe a bitmap within them.
  int ChangeFromDIB(const void* packed, size_t bytes);
  // The same, taking the block over (left as it was on failure).
  int TakeDIB(std::vector<BYTE>&& packed);
  int ChangeFromVKBitmap(const VKBitmap& other);
  void Swap(VKBitmap& other)
  {
    m_dib.swap(other.m_dib);
    std::swap(m_bitsOffset, other.m_bitsOffset);
  }
  // A malloc copy of the packed bitmap (null when empty); the caller frees.
  void* CreateDIB(size_t* bytes) const;
  // The packed bitmap (null when empty) until UnlockImage.
  const BITMAPINFO* LockImage() const { return m_dib.empty() ? nullptr : Info(); }
  void UnlockImage() const {}
  // 0 when empty.
  int GetBitmapInfo(VKBITMAPINFO* info) const;
  bool IsEmpty() const { return m_dib.empty(); }
  size_t GetPackedSize() const { return m_dib.size(); }

  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(m_dib.data()); }
  // The pixel rows (bottom row first).
  const BYTE* Bits() const { return m_dib.data() + m_bitsOffset; }
  BYTE* Bits() { return m_dib.data() + m_bitsOffset; }
  // The progress sink of the long operations below (the filters, the grey
  // scale and the colour-depth conversion): called with the percent done as
  // rows are finished; an answer of 0 stops the operation, which then
  // returns 0 and may leave the image part-done. The sink belongs to this
  // object: copies of the image do not take it.
  using ProgressCallback = int (*)(void* context, int percent);
  void SetProgressCallback(ProgressCallback callback, void* context)
  {
    m_progress.callback = callback;
    m_progress.context = context;
    m_progress.shown = -1;
  }
  // Rows `done` of `rows` are finished: false once the sink asked to stop.
  bool ReportRows(int done, int rows);

  // Image operations on 24- and 32-bit images (1 success, 0 for other
  // depths or bad arguments, the image then unchanged). amount -1.0..1.0.
  int Sharpen(double amount);
  int ChangeBrightness(double amount);
  int ChangeContrast(double amount);
  int ChangeSaturation(double amount);
  // The median of each channel over the n x n neighbourhood (n odd, 3-11);
  // edges mirrored (the edge pixel repeated first).
  int MedianFilter(int n);
  // One of the 17 3 x 3 kernels (1-based, the list of the filter dialog):
  // the convolution, edges mirrored, each channel clamped to 0..255.
  int SpatialFilter(int filter);
  // 8-bit grey scale with a grey colour table.
  int GrayScale();
  // An 8-bit image of any depth's pixels, each the nearest (in red, green
  // and blue) of `colors` palette entries: the given ones, or without a
  // palette the application palette of 236 colours (the 6 x 6 x 6 cube of
  // 0, 51 .. 255, then 20 greys k x 255 / 19). Method 1 only; 0 (image
  // unchanged) for any other bits, count or method.
  int ConvertColorDepth(int bits, const RGBQUAD* palette, int colors, int method);

  // The colour of a pixel (row 0 at the top) as COLORREF; CLR_INVALID outside.
  COLORREF GetPixelColor(int x, int y) const;
  // The colour-table index of a pixel of 8 bits or fewer; -1 outside or
  // for deeper pixels.
  int GetPixelIndex(int x, int y) const;

 private:
  std::vector<BYTE> m_dib;
  size_t m_bitsOffset = 0;
  struct Progress {
    Progress() = default;
    Progress(const Progress&) {}
    Progress& operator=(const Progress&) { return *this; }
    ProgressCallback callback = nullptr;
    void* context = nullptr;
    int shown = -1;
  } m_progress;
};

// The program's image type.
class CBitmapImage : public VKBitmap {
 public:
  ~CBitmapImage() override = default;
};

// The undo journal's image entries: a copy of a CBitmapImage, the copy put
// back into the image, and the copy deleted.
void* CopyBitmapForUndo(void* image);
void RestoreBitmapFromUndo(void* image, void* copy);
void DeleteBitmapUndoCopy(void* copy);

// A 1-bit packed bitmap of the size with every bit set (all visible).
std::vector<BYTE> MakeMaskDib(int width, int height);
// Sets (visible) or clears bit (x, y; row 0 at the top) of a 1-bit bitmap.
void SetMaskBit(std::vector<BYTE>& mask, int x, int y, bool visible);

// The compressed block: 0 on success (the block's bytes in out), else a
// nonzero code.
int REDezoress_Encode(const void* source, size_t length, std::vector<BYTE>* out);
// The lengths the block's header carries; 0 when the block is shorter than
// its header or says it is longer than available.
size_t REDezoress_GetCompressedSize(const void* block, size_t available);
size_t REDezoress_GetUncompressedSize(const void* block, size_t available);
// Expands into target, which must hold exactly the expanded length; 0 on
// success.
int REDezoress_Decode(const void* block, size_t available, void* target, size_t length);
