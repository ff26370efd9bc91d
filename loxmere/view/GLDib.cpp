/*
 * Renders OpenGL into memory instead of a window: a DIB section is selected into a memory device
 * context, and a rendering context made on that device context draws into its bits. CDibSectionDC
 * owns the device context, the section and the bitmap selected before it; CGLDib adds the pixel
 * format, an optional palette and the rendering context. The picture leaves through GetPackedDIB,
 * which copies the section's bits, or through ReadDepthMaskDIB, which reads depth from whatever
 * context is current on the thread. Both build their result with NewPackedDIB.
 */
#include "view/GLDib.h"

#include <algorithm>

#include <cstring>

#include "base/MemoryBlocks.h"
#include "core/Messages.h"
#include "win/files.h"

namespace {

// A packed bitmap: header, colour table of `colors` entries, then the bits.
BITMAPINFOHEADER* NewPackedDIB(int width, int height, int bitCount, int colors) {
  size_t image = static_cast<size_t>(DibRowBytes(width, bitCount)) * static_cast<size_t>(height);
  size_t offset = sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * static_cast<size_t>(colors);
  auto* h = static_cast<BITMAPINFOHEADER*>(CheckedMalloc(static_cast<int>(offset + image)));
  // Clears just the header and colour table. The bits stay uninitialised, so the caller has to
  // fill all biSizeImage bytes.
  std::memset(h, 0, offset);
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = static_cast<WORD>(bitCount);
  h->biCompression = BI_RGB;
  h->biSizeImage = static_cast<DWORD>(image);
  h->biClrUsed = static_cast<DWORD>(colors);
  return h;
}

const int kScale1[2] = {0, 255};
const int kScale2[4] = {0, 85, 170, 255};
const int kScale3[8] = {0, 36, 73, 109, 146, 182, 219, 255};

// Spreads a 1 to 3 bit component over 0 to 255 by table: 5 in 3 bits gives 182, close to 5 * 255 /
// 7. Other widths give 0.
int ScaleComponent(int value, int bits) {
  switch (bits) {
    case 1: return kScale1[value & 1];
    case 2: return kScale2[value & 3];
    case 3: return kScale3[value & 7];
    default: return 0;
  }
}

struct SystemColor {
  int index;
  BYTE r, g, b;
};
const SystemColor kSystemColors[12] = {
    {3, 128, 0, 0},     {24, 0, 128, 0},     {27, 128, 128, 0},   {64, 0, 0, 128},
    {67, 128, 0, 128},  {88, 0, 128, 128},   {173, 192, 220, 192}, {181, 166, 202, 240},
    {236, 255, 251, 240}, {247, 160, 160, 164}, {164, 128, 128, 128}, {91, 192, 192, 192},
};

}  // namespace

CDibSectionDC::~CDibSectionDC() { Release(); }

// A bitmap can't be deleted while selected, so the old one goes back in first, while the context
// still exists. Clearing the handles makes a second call, such as the destructor's, do nothing.
void CDibSectionDC::Release() {
  if (m_hdc && m_oldBitmap) SelectObject(m_hdc, m_oldBitmap);
  m_oldBitmap = nullptr;
  if (m_dib) DeleteObject(m_dib);
  m_dib = nullptr;
  m_bits = nullptr;
  if (m_hdc) DeleteDC(m_hdc);
  m_hdc = nullptr;
}

void CDibSectionDC::CreateDIB(int width, int height, int bitCount, const BITMAPINFO* info) {
  m_hdc = CreateCompatibleDC(nullptr);
  if (!m_hdc) {
    SET_ERRLOC();
    ThrowError(0, "CreateCompatibleDC failed");
  }
  m_dib = CreateSizedDIBSection(m_hdc, width, height, bitCount, info, &m_bits);
  if (!m_dib) {
    SET_ERRLOC();
    ThrowError(0, "CreateDIBSection failed");
  }
  m_oldBitmap = SelectObject(m_hdc, m_dib);
  m_width = width;
  m_height = height;
  // A caller's header decides the depth, whatever bitCount says.
  m_bitCount = info ? info->bmiHeader.biBitCount : bitCount;
}

void CDibSectionDC::SetColorTableFromPalette(const std::vector<PALETTEENTRY>& palette) {
  std::vector<RGBQUAD> colors(palette.size());
  for (size_t i = 0; i < palette.size(); ++i)
    colors[i] = {palette[i].peBlue, palette[i].peGreen, palette[i].peRed, 0};
  SetDIBColorTable(m_hdc, 0, static_cast<UINT>(colors.size()), colors.data());
}

BITMAPINFOHEADER* CDibSectionDC::GetPackedDIB(bool) const {
  if (!m_bits) return nullptr;
  void* bits = nullptr;
  const BITMAPINFOHEADER* src = GetSelectedDibHeader(m_hdc, &bits);
  // The table length comes from the section's own header; with no header or a zero biClrUsed, the
  // bits follow the new header directly.
  int colors = src ? static_cast<int>(src->biClrUsed) : 0;
  int rows = m_height < 0 ? -m_height : m_height;
  BITMAPINFOHEADER* h = NewPackedDIB(m_width, rows, m_bitCount, colors);
  auto* p = reinterpret_cast<unsigned char*>(h);
  if (colors)
    std::memcpy(p + sizeof(BITMAPINFOHEADER), reinterpret_cast<const unsigned char*>(src) + src->biSize,
                sizeof(RGBQUAD) * static_cast<size_t>(colors));
  std::memcpy(p + sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * static_cast<size_t>(colors), m_bits,
              h->biSizeImage);
  return h;
}

// Runs before the base destructor, so the rendering context is gone before its device context and
// section are.
CGLDib::~CGLDib() {
  if (m_hglrc) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(m_hglrc);
    m_hglrc = nullptr;
  }
  m_palette.clear();
}

// Leaves m_hglrc set: the context is detached here but deleted in the destructor.
void CGLDib::Release() {
  if (m_hglrc && wglGetCurrentContext() == m_hglrc) wglMakeCurrent(nullptr, nullptr);
  CDibSectionDC::Release();
}

// The order is fixed: the section must be selected before a format is chosen for its device
// context, and the format set before wglCreateContext.
void CGLDib::Create(int width, int height, int colorBits, int stencilBits, const BITMAPINFO* info) {
  CreateDIB(width, height, colorBits, info);
  PIXELFORMATDESCRIPTOR pfd;
  std::memset(&pfd, 0, sizeof pfd);
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = static_cast<BYTE>(colorBits);
  pfd.cDepthBits = 16;
  pfd.cStencilBits = static_cast<BYTE>(stencilBits);
  pfd.iLayerType = PFD_MAIN_PLANE;
  int format = ChoosePixelFormat(m_hdc, &pfd);
  if (!format) {
    SET_ERRLOC();
    ThrowError(0, "ChoosePixelFormat failed");
  }
  if (!SetPixelFormat(m_hdc, format, &pfd)) {
    SET_ERRLOC();
    ThrowError(0, "SetPixelFormat failed");
  }
  PIXELFORMATDESCRIPTOR chosen;
  if (!DescribePixelFormat(m_hdc, format, sizeof chosen, &chosen)) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  if (chosen.dwFlags & PFD_NEED_PALETTE) {
    // 4 colour bits give 16 entries, 8 give 256, and deeper formats stop at 256.
    int n = 1 << (colorBits > 8 ? 8 : colorBits);
    m_palette.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      m_palette[i].peRed = static_cast<BYTE>(
          ScaleComponent((i >> chosen.cRedShift) & ((1 << chosen.cRedBits) - 1), chosen.cRedBits));
      m_palette[i].peGreen = static_cast<BYTE>(ScaleComponent(
          (i >> chosen.cGreenShift) & ((1 << chosen.cGreenBits) - 1), chosen.cGreenBits));
      m_palette[i].peBlue = static_cast<BYTE>(ScaleComponent(
          (i >> chosen.cBlueShift) & ((1 << chosen.cBlueBits) - 1), chosen.cBlueBits));
      m_palette[i].peFlags = 0;
    }
    // The fixed indices fit just this layout, red in bits 0-2, green in 3-5, blue in 6-7. Index
    // 173 splits into 5, 5, 2 and would be (182, 182, 170); it becomes (192, 220, 192).
    if (colorBits == 8 && chosen.cRedBits == 3 && chosen.cRedShift == 0 && chosen.cGreenBits == 3 &&
        chosen.cGreenShift == 3 && chosen.cBlueBits == 2 && chosen.cBlueShift == 6)
      for (const SystemColor& s : kSystemColors) m_palette[s.index] = {s.r, s.g, s.b, 0};
    SetColorTableFromPalette(m_palette);
  }
  m_hglrc = wglCreateContext(m_hdc);
  if (!m_hglrc) {
    SET_ERRLOC();
    ThrowError(0, "wglCreateContext Failed");
  }
  if (!wglMakeCurrent(m_hdc, m_hglrc)) {
    SET_ERRLOC();
    ThrowError(0, "Unable to make rendering context current.  Error code=%08x",
               static_cast<unsigned>(GetLastError()));
  }
}

BITMAPINFOHEADER* ReadDepthMaskDIB(int width, int height) {
  BITMAPINFOHEADER* h = NewPackedDIB(width, height, 1, 2);
  auto* colors = reinterpret_cast<RGBQUAD*>(h + 1);
  colors[0] = {0, 0, 0, 0};
  colors[1] = {255, 255, 255, 0};
  auto* bits = reinterpret_cast<unsigned char*>(colors + 2);
  // The loop below only sets bits, so undrawn pixels and row padding depend on this clearing.
  std::memset(bits, 0, h->biSizeImage);
  LONG stride = DibRowBytes(width, 1);
  // a band of rows a read: each read waits for the renderer
  const int band = 64;
  // At least 1, so that the buffer isn't empty for a zero width.
  const size_t w = static_cast<size_t>(width > 0 ? width : 1);
  std::vector<float> depth(w * band);
  // Floats take 4 bytes, so with this alignment rows lie exactly w floats apart.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  for (int y0 = 0; y0 < height; y0 += band) {
    // The last band may be short: a height of 150 is read as 64, 64 and 22 rows.
    const int rows = std::min(band, height - y0);
    glReadPixels(0, y0, width, rows, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    for (int r = 0; r < rows; ++r) {
      const float* d = depth.data() + static_cast<size_t>(r) * w;
      // OpenGL also counts rows from the bottom, so no flip is needed.
      unsigned char* row = bits + static_cast<size_t>(y0 + r) * stride;
      // Pixel 10 goes to byte 1 with mask 0x80 >> 2, which is 0x20.
      for (int x = 0; x < width; ++x)
        if (d[x] < 1.0f) row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    }
  }
  return h;
}
