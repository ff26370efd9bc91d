// Test fixture of the drawing tests: a memory bitmap with a context on it.
#pragma once

#include <QImage>
#include <cstring>

#include "vazudur2/Gdc.h"
#include "vazudur2/Gdi.h"
#include "scene_fixture.h"

namespace {

// A white 32-bit bottom-up bitmap of w x h pixels at 96 pixels per inch with
// a context of kind 4 on it.
class Bitmap {
 public:
  Bitmap(int w, int h, int bpp = 32) : w_(w), h_(h), bpp_(bpp) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bpp);
    bm_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    old_ = SelectObject(dc_, bm_);
    std::memset(bits_, 0xFF, static_cast<size_t>(DibRowBytes(w, bpp)) * h);
    gdc.SetHGDC(g_imaFnTab.CreateDCDevice(dc_, GDC_BITMAP));
  }
  ~Bitmap() {
    g_imaFnTab.DeleteDevice(gdc.DetachHGDC());
    SelectObject(dc_, old_);
    DeleteObject(bm_);
    DeleteDC(dc_);
  }
  // Pixel (x, y), y from the top, read straight from the DIB's bits.
  COLORREF At(int x, int y) const {
    const auto* row = static_cast<const unsigned char*>(bits_) +
                      static_cast<size_t>(h_ - 1 - y) * DibRowBytes(w_, bpp_);
    const unsigned char* p = row + x * (bpp_ / 8);
    return RGB(p[2], p[1], p[0]);
  }
  int CountColumn(int x, COLORREF c) const {
    int n = 0;
    for (int y = 0; y < h_; ++y) n += At(x, y) == c;
    return n;
  }
  int CountRow(int y, COLORREF c) const {
    int n = 0;
    for (int x = 0; x < w_; ++x) n += At(x, y) == c;
    return n;
  }
  QImage ToImage() const {
    QImage img(w_, h_, QImage::Format_RGB32);
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        COLORREF c = At(x, y);
        img.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
      }
    return img;
  }
  HDC dc() const { return dc_; }
  CGDC gdc;

 private:
  int w_, h_, bpp_;
  HDC dc_;
  HBITMAP bm_;
  HGDIOBJ old_;
  void* bits_ = nullptr;
};

}  // namespace
