/*
 * Draws previews of lines, symbols and fills inside owner-drawn items, and a dashed cross on a
 * bare device context. An item preview first draws the frame, which shrinks the item's rcItem to
 * the space left inside; it then opens its own temporary device on the same HDC and draws clipped
 * to that smaller rectangle. The frame must therefore come first, and once per item. Coordinates
 * are pixels, and line widths in thousandths of an inch are converted with the screen's
 * resolution.
 */
#include "shell/Swatches.h"

#include <algorithm>
#include <cmath>

#include "VoDivUze3/VkcDC.h"
#include "core/Globals.h"
#include "vazudur2/Gdi.h"

namespace {
// The system's 3-D colours
constexpr COLORREF kHilight = RGB(255, 255, 255);
constexpr COLORREF kLight = RGB(227, 227, 227);
constexpr COLORREF kFace = RGB(240, 240, 240);
constexpr COLORREF kShadow = RGB(160, 160, 160);
constexpr COLORREF kDkShadow = RGB(105, 105, 105);

// A device of the attribute library on the item's device context, in
// pixels; null device when none can be made.
struct ItemDC {
  // With a null hdc no device is attached, so callers test ok() before they draw.
  explicit ItemDC(HDC hdc) {
    if (hdc) dc.SetHGDC(g_imaFnTab.CreateHdcDevice(hdc));
  }
  bool ok() const { return dc.GetHGDC() != nullptr; }
  vkc::VkcDC dc;
};

void Line(CGDC& dc, COLORREF c, double x0, double y0, double x1, double y1) {
  dc.SetLineColor(c);
  dc.SetLineStyle(IMA_LS_SOLID);
  dc.SetLineWidthLogical(1);
  IMAPOINT pts[2] = {{x0, y0}, {x1, y1}};
  dc.Polyline(pts, 2);
}

// One ring of an edge: top and left in one colour, bottom and right in the other.
void EdgeRing(CGDC& dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
  // A RECT's right and bottom lie one past its last pixel: a rectangle from 0 to 20 gets its lines
  // at 0 and 19.
  const double l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
  Line(dc, topLeft, l, b, l, t);
  Line(dc, topLeft, l, t, rr, t);
  Line(dc, bottomRight, rr, t, rr, b);
  Line(dc, bottomRight, rr, b, l, b);
}

RECT Inset(const RECT& r, int l, int t, int rr, int b) { return RECT{r.left + l, r.top + t, r.right - rr, r.bottom - b}; }

int ScreenDpi(int index) {
  int dpi = GetDeviceCaps(GetScreenDC(), index);
  return dpi > 0 ? dpi : 96;
}

// Clipped one pixel inside the item's (inner) rectangle.
void ClipInside(CGDC& dc, const RECT& r) {
  IMARECT clip{double(r.left + 1), double(r.top + 1), double(r.right - 1), double(r.bottom - 1)};
  dc.SetClipRect(&clip);
}

// The line of a swatch: pixel width from the bundle's thousandths of an inch.
int SetSwatchLine(vkc::VkcDC& dc, const LINEBUNDLE* line, const vkc::CLineStyleTable* table,
                  const LINEENDSTYLE* ends) {
  const int dpiX = ScreenDpi(LOGPIXELSX), dpiY = ScreenDpi(LOGPIXELSY);
  dc.SetLineBkColor(RGB(255, 255, 255));
  dc.SetFillBkMode(IMA_TRANSPARENT);
  dc.SetLineBundle(line, table);
  dc.SetLineStyleScale(static_cast<double>(dpiX) / (g_logPerInch > 0 ? g_logPerInch : 1000000));
  // Whole-number division drops the fraction: 30 thousandths at 96 dpi gives 2 pixels, and 10
  // gives 0. The width is set after the bundle so that this value holds.
  const int width = line->width * dpiY / 1000;
  dc.SetLineWidthLogical(width);
  if (ends) {
    dc.SetLineEnds(ends->start, ends->end);
    dc.SetLineEndScale(ends->scale * dpiX / 1000);
  }
  return width;
}
}  // namespace

void DrawSwatchFrame(DRAWITEMSTRUCT* item) {
  if (!item) return;
  RECT r = item->rcItem;
  {
    // The enclosing block ends this device before the focus step opens another on the same HDC.
    ItemDC d(item->hDC);
    if (d.ok()) {
      if (item->itemState & ODS_SELECTED) {
        // bump edge (raised outside, sunken inside), soft, with its middle
        RECT b = RECT{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
        FILLBUNDLE middle;
        middle.fgColor = middle.bgColor = kFace;
        middle.pattern = vkc::FP_SOLID;
        d.dc.SetFillBundle(&middle, nullptr);
        d.dc.SetLineColor(kFace);
        d.dc.SetLineStyle(IMA_LS_SOLID);
        d.dc.SetLineWidthLogical(1);
        // The filled middle comes before the two rings, which it could otherwise cover.
        d.dc.Rectangle(b.left, b.top, b.right - 1, b.bottom - 1);
        EdgeRing(d.dc, b, kHilight, kDkShadow);
        EdgeRing(d.dc, Inset(b, 1, 1, 1, 1), kShadow, kLight);
      } else {
        EdgeRing(d.dc, r, kLight, kDkShadow);
        EdgeRing(d.dc, Inset(r, 1, 1, 1, 1), kHilight, kShadow);
      }
    }
  }
  r = Inset(r, 1, 1, 2, 2);
  if (item->itemState & ODS_FOCUS) {
    ItemDC d(item->hDC);
    if (d.ok()) {
      d.dc.SetLineColor(RGB(0, 0, 0));
      d.dc.SetLineStyle(IMA_LS_DOT);
      d.dc.SetLineWidthLogical(1);
      const double l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
      IMAPOINT ring[5] = {{l, t}, {rr, t}, {rr, b}, {l, b}, {l, t}};
      d.dc.Polyline(ring, 5);
    }
  }
  // The caller gets the inner rectangle even if nothing was drawn: 0,0 to 40,20 becomes 3,3 to
  // 36,16. A second call on the same item would shrink it again.
  item->rcItem = Inset(r, 2, 2, 2, 2);
}

void DrawLineSwatch(DRAWITEMSTRUCT* item, const LINEBUNDLE* line, const vkc::CLineStyleTable* table,
                    const LINEENDSTYLE* ends) {
  if (!item || !line) return;
  DrawSwatchFrame(item);
  ItemDC d(item->hDC);
  if (!d.ok()) return;
  const RECT& r = item->rcItem;
  ClipInside(d.dc, r);
  const int width = SetSwatchLine(d.dc, line, table, ends);
  const double y = (r.top + r.bottom) / 2;
  // Both ends are pulled in by half the width, rounded up, plus 2 pixels, which leaves room for a
  // thick line's ends: with width 4, a rectangle from 3 to 36 gives a line from 7 to 32.
  IMAPOINT pts[2] = {{double(r.left + (width + 1) / 2 + 2), y}, {double(r.right - (width + 1) / 2 - 2), y}};
  d.dc.Polyline(pts, 2);
}

void DrawSymbolSwatch(DRAWITEMSTRUCT* item, const MARKERBUNDLE* marker, const vkc::CFontTable* table) {
  if (!item || !marker) return;
  DrawSwatchFrame(item);
  ItemDC d(item->hDC);
  if (!d.ok()) return;
  const RECT& r = item->rcItem;
  ClipInside(d.dc, r);
  // The symbol is 3 pixels smaller than the shorter side, so 10 for 33 by 13; an item too small
  // for it keeps just its frame.
  const int size = std::min(r.right - r.left, r.bottom - r.top) - 3;
  if (size <= 0) return;
  d.dc.SetMarkerBundle(marker, table, size);
  IMAPOINT centre{(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0};
  d.dc.DrawMarker(&centre, 1);
}

void DrawSampleCrossHair(HDC hdc, const RECT& r, double fx, double fy) {
  ItemDC d(hdc);
  if (!d.ok()) return;
  d.dc.SetFillBkMode(IMA_TRANSPARENT);
  d.dc.SetLineColor(RGB(0, 0, 0));
  d.dc.SetLineStyle(IMA_LS_DASH);
  d.dc.SetLineWidthLogical(0);
  // The fractions fx and fy are rounded to whole pixels: 0.5 across 0 to 33 gives 17. They are not
  // limited to 0..1.
  const double x = std::lround(r.left + fx * (r.right - r.left));
  const double y = std::lround(r.top + fy * (r.bottom - r.top));
  IMAPOINT across[2] = {{double(r.left), y}, {double(r.right), y}};
  IMAPOINT down[2] = {{x, double(r.top)}, {x, double(r.bottom)}};
  d.dc.Polyline(down, 2);
  d.dc.Polyline(across, 2);
}

void DrawLineFillSwatch(DRAWITEMSTRUCT* item, const LINEBUNDLE* line, const vkc::CLineStyleTable* lineTable,
                        const FILLBUNDLE* fill, const vkc::CFillPatternTable* fillTable) {
  if (!item || !line || !fill) return;
  DrawSwatchFrame(item);
  ItemDC d(item->hDC);
  if (!d.ok()) return;
  const RECT& r = item->rcItem;
  ClipInside(d.dc, r);
  // Pattern -1 shows the word NONE in place of the sample, so the line bundle is not drawn either.
  if (fill->pattern == -1) {
    d.dc.SetTextFace("");
    d.dc.SetTextHeight(std::max<LONG>(8, (r.bottom - r.top) * 2 / 3));
    d.dc.SetTextBkMode(IMA_TRANSPARENT);
    d.dc.SetTextColor(RGB(0, 0, 0));
    d.dc.SetTextAlign(int(IMA_TA_CENTER) | int(IMA_TA_VCENTER));
    d.dc.TextOut((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, "NONE");
    return;
  }
  const int width = SetSwatchLine(d.dc, line, lineTable, nullptr);
  d.dc.SetFillBundle(fill, fillTable);
  // Half the outline's width, rounded up, plus 1 stays free on each side, so width 4 gives 3. The
  // extra 1 at the right and bottom allows for the exclusive edges.
  const int in = (width + 1) / 2 + 1;
  d.dc.Rectangle(r.left + in, r.top + in, r.right - in - 1, r.bottom - in - 1);
}
