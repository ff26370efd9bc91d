// OpenGL pictures rendered off screen into a device-independent bitmap
// section, taken out as a packed bitmap or as the one-bit mask of the
// pixels that were drawn.
#pragma once

#include <vector>

#include "opengl/Wgl.h"
#include "vazudur2/Gdi.h"
#include "win/win.h"

// A memory device context with a DIB section selected into it.
class CDibSectionDC {
 public:
  CDibSectionDC() = default;
  virtual ~CDibSectionDC();
  CDibSectionDC(const CDibSectionDC&) = delete;
  CDibSectionDC& operator=(const CDibSectionDC&) = delete;

  // A memory context compatible with the screen holding a section of the
  // size and depth, from the header given (its colour table and depth
  // used; the caller's header is left as it was) or a plain one. Failures
  // abandon the command.
  void CreateDIB(int width, int height, int bitCount, const BITMAPINFO* info = nullptr);
  // Copies the palette entries into the section's colour table.
  void SetColorTableFromPalette(const std::vector<PALETTEENTRY>& palette);
  // A packed bitmap (header, colour table, bits) in a CheckedMalloc block
  // the caller releases with FreeIfSet. The header describes the section's
  // own depth; asImage gives the same packed form.
  BITMAPINFOHEADER* GetPackedDIB(bool asImage) const;
  // Deletes the section and the memory context.
  void Release();

  HDC GetDC() const { return m_hdc; }
  HBITMAP GetSection() const { return m_dib; }
  void* GetBits() const { return m_bits; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetBitCount() const { return m_bitCount; }

 protected:
  HDC m_hdc = nullptr;
  HBITMAP m_dib = nullptr;
  HGDIOBJ m_oldBitmap = nullptr;
  void* m_bits = nullptr;
  int m_width = 0, m_height = 0, m_bitCount = 0;
};

class CGLDib : public CDibSectionDC {
 public:
  CGLDib() = default;
  ~CGLDib() override;
  // The section, a pixel format with 16 depth bits and the stencil bits, a
  // 3-3-2 palette when the format needs one, and a rendering context made
  // current on this thread. Failures abandon the command with their text.
  void Create(int width, int height, int colorBits, int stencilBits,
              const BITMAPINFO* info = nullptr);
  HGLRC GetRenderingContext() const { return m_hglrc; }
  // Deletes the section and the memory context; the rendering context,
  // when current, stops being current first (it writes into the section).
  void Release();
  bool HasPalette() const { return !m_palette.empty(); }
  const std::vector<PALETTEENTRY>& GetPalette() const { return m_palette; }

 private:
  HGLRC m_hglrc = nullptr;
  std::vector<PALETTEENTRY> m_palette;
};

// The pixels of the current OpenGL picture where something was drawn (depth
// below 1) as a packed one-bit bitmap: bottom row first, most significant
// bit first, rows padded to 32 bits. CheckedMalloc block (FreeIfSet).
BITMAPINFOHEADER* ReadDepthMaskDIB(int width, int height);
