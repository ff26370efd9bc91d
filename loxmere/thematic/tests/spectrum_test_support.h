// Test support of the spectra, levels and their controls: the texts of the
// messages shown so far, and a white 32-bit memory picture to draw into.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "afx/WinDefs.h"
#include "screenshot/Picture.h"
#include "thematic/ColorMap.h"
#include "testsupport/MessageFixture.h"
#include "vazudur2/Gdi.h"

namespace lxtest {

// The texts of the message dialogs shown so far; forgets them.
inline std::vector<std::string> TakeMessages(RecordingUi& ui)
{
  std::vector<std::string> texts;
  for (const DialogCall& d : ui.dialogs)
    texts.push_back(d.text);
  ui.dialogs.clear();
  return texts;
}

// A white 32-bit memory picture with an owner-draw record of its size.
struct Canvas {
  Canvas(int w, int h) : width(w), height(h)
  {
    dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bmp = CreateSizedDIBSection(dc, w, h, 32, nullptr, &bits);
    old = SelectObject(dc, bmp);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    item.CtlType = ODT_BUTTON;
    item.itemAction = ODA_DRAWENTIRE;
    item.hDC = dc;
    item.rcItem = RECT{0, 0, w, h};
  }
  ~Canvas()
  {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  std::vector<COLORREF> All() const
  {
    std::vector<COLORREF> v;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        v.push_back(At(x, y));
    return v;
  }
  // The darkest grey level inside the rectangle (255 when all white).
  int Darkest(const RECT& r) const
  {
    int d = 255;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        COLORREF c = At(x, y);
        d = std::min(d, int(GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3);
      }
    return d;
  }
  // Whether a pixel within r of (x, y) is dark.
  bool DarkNear(int x, int y, int r = 1) const
  {
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        COLORREF c = At(x + dx, y + dy);
        if (c != CLR_INVALID && GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100)
          return true;
      }
    return false;
  }
  int width, height;
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
  DRAWITEMSTRUCT item{};
};

// Whether the picture shows the spectrum's ramp as DrawSpectrum paints it
// into ramp: column i at position i / (width - 3), each channel within 1.
inline ::testing::AssertionResult RampMatches(const CPicture& shot, const RECT& ramp, const ColorMap& spectrum)
{
  const int n = (ramp.right - ramp.left) - 3;
  if (n <= 20)
    return ::testing::AssertionFailure() << "a ramp of " << n + 3 << " pixels";
  const int y = (ramp.top + ramp.bottom) / 2;
  for (int i = 0; i <= n; ++i) {
    const COLORREF want = spectrum.GetColor(double(i) / n);
    const uint32_t got = shot.At(ramp.left + 1 + i, y);
    const int d[3] = {int(GetRValue(want)) - int((got >> 16) & 255), int(GetGValue(want)) - int((got >> 8) & 255),
                      int(GetBValue(want)) - int(got & 255)};
    for (int c : d)
      if (c < -1 || c > 1)
        return ::testing::AssertionFailure() << "column " << i << ": 0x" << std::hex << got << " for 0x" << want;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace lxtest
