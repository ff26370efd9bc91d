/*
 * Paints small previews of line, fill, marker and font records into a rectangle of a caller's HDC.
 * Each painter wraps the HDC in a local drawing context, clips to the rectangle, loads the record
 * with its sizes cut down to fit, and draws one figure. Changes for the preview go into local
 * copies, so the caller's record stays as it was.
 */
#include "attributes/SamplePainters.h"

#include "base/Rounding.h"
#include "view/DrawingContexts.h"

namespace {

constexpr COLORREF kGrey = RGB(179, 179, 179);

void ClipInside(CGDC& dc, const RECT& r, int by) {
  IMARECT clip{double(r.left + by), double(r.top + by), double(r.right - by), double(r.bottom - by)};
  dc.SetClipRect(&clip);
}

void DrawSampleLine(CProgressGDC& dc, const RECT& rect, int penWidth) {
  // The pen width is taken as thousandths of an inch: 50 at 96 dpi gives 5 pixels. Each end is
  // then drawn in by half of that rounded up, plus one, here 4, so that a thick line stays inside;
  // a rectangle too narrow for this gets no line.
  int w = MulDiv(penWidth, g_screenDpiY, 1000);
  int y = MidpointInt(rect.top, rect.bottom) - 1;
  int x0 = rect.left + (w + 1) / 2 + 1;
  int x1 = rect.right - (w + 1) / 2 - 1;
  if (x1 > x0) {
    IMAPOINT pts[2] = {{double(x0), double(y)}, {double(x1), double(y)}};
    dc.CGDC::Polyline(pts, 2);
  }
}

bool HasEnds(const LINEENDSTYLE* ends) { return ends && (ends->start || ends->end); }

}  // namespace

void DrawLineBundleSample(HDC hdc, const RECT& rect, const LINEBUNDLE* line,
                          const LINEENDSTYLE* ends, bool enabled,
                          const vkc::CLineStyleTable* table) {
  if (!line) return;
  // An invisible line would leave the sample blank, so a word is written in its place.
  if (line->style == vkc::LS_INVISIBLE) {
    CHdcGDC dc(hdc);
    if (!dc.GetHGDC()) return;
    dc.SetTextFace("");
    dc.SetTextHeight(12);
    dc.SetTextAttrib(4);
    dc.SetTextBkMode(IMA_TRANSPARENT);
    dc.SetTextColor(enabled ? RGB(0, 0, 0) : kGrey);
    dc.SetTextAlign(int(IMA_TA_CENTER) | int(IMA_TA_VCENTER));
    dc.CGDC::TextOut((rect.left + rect.right) / 2.0, (rect.top + rect.bottom) / 2.0, "Invisible");
    return;
  }
  LINEBUNDLE copy(*line);
  if (!enabled) copy.color = kGrey;
  // Integer division: a width of 400 becomes 10, and anything below 40 becomes 0. The same value
  // goes to the pen and to the inset of the line, which must agree.
  int penWidth = copy.width / 40;
  copy.width = static_cast<SHORT>(penWidth);
  CDeviceGDC dc(hdc, 1);
  ClipInside(dc, rect, 1);
  dc.SetLineBundle(&copy, table);
  int oldStart = 0, oldEnd = 0;
  double oldScale = dc.GetLineEndScale();
  dc.GetLineEnds(&oldStart, &oldEnd);
  if (HasEnds(ends)) {
    dc.SetLineEnds(ends->start, ends->end);
    dc.SetLineEndScale(g_screenDpiX * ends->scale / 1000);
  }
  DrawSampleLine(dc, rect, penWidth);
  dc.SetLineEnds(oldStart, oldEnd);
  dc.SetLineEndScale(oldScale);
}

void DrawLineSample(HDC hdc, const RECT& rect, const LINEBUNDLE* line, const LINEENDSTYLE* ends,
                    const vkc::CLineStyleTable* table) {
  if (!line || rect.right - rect.left < 4) return;
  CHdcGDC dc(hdc);
  if (!dc.GetHGDC()) return;
  ClipInside(dc, rect, 1);
  LINEBUNDLE copy(*line);
  // Half the reduction of DrawLineBundleSample, so the same record looks twice as thick here: 400
  // becomes 20.
  int penWidth = copy.width / 20;
  copy.width = static_cast<SHORT>(penWidth);
  dc.SetLineBundle(&copy, table);
  if (HasEnds(ends)) {
    dc.SetLineEnds(ends->start, ends->end);
    dc.SetLineEndScale(g_screenDpiX * ends->scale / 1000);
  }
  DrawSampleLine(dc, rect, penWidth);
}

void DrawFillSample(HDC hdc, const RECT& rect, const FILLBUNDLE* fill, const LINEBUNDLE* line,
                    const vkc::CLineStyleTable* lineTable,
                    const vkc::CFillPatternTable* fillTable) {
  if (!fill || !line || rect.right - rect.left < 4) return;
  CHdcGDC dc(hdc);
  if (!dc.GetHGDC()) return;
  ClipInside(dc, rect, 1);
  LINEBUNDLE outline(*line);
  outline.width = static_cast<SHORT>(outline.width / 20);
  dc.SetLineBundle(&outline, lineTable);
  dc.SetFillBundle(fill, fillTable);
  dc.SetScreenFillVectorPatternParams(rect.left, rect.top, fill->scale > 0 ? fill->scale : 1.0);
  // A width of exactly 4 passes the test at the top but leaves nothing between the margins, so
  // only the rectangle is skipped.
  if (rect.left + 2 < rect.right - 2)
    dc.CGDC::Rectangle(rect.left + 2, rect.top + 3, rect.right - 2, rect.bottom - 3);
}

void DrawMarkerSample(HDC hdc, const RECT& rect, const MARKERBUNDLE* marker,
                      const vkc::CFontTable* table) {
  if (!marker || rect.right - rect.left < 4) return;
  CHdcGDC dc(hdc);
  if (!dc.GetHGDC()) return;
  ClipInside(dc, rect, 1);
  dc.SetMarkerBundle(marker, table, rect.bottom - rect.top - 4);
  IMAPOINT at{double((rect.left + rect.right) / 2), double((rect.top + rect.bottom) / 2 - 1)};
  dc.CGDC::DrawMarker(&at, 1);
}

void DrawFontSample(HDC hdc, const RECT& rect, const FONTBUNDLE* font, const char* text,
                    const vkc::CFontTable* table) {
  if (!font || !text || rect.right - rect.left < 4) return;
  CHdcGDC dc(hdc);
  if (!dc.GetHGDC()) return;
  ClipInside(dc, rect, 0);
  const vkc::CFontTable* t = table ? table : &vkc::GetGlobalFontTable();
  vkc::FONTITEM item;
  // A font missing from the table adds no bits and the sample is still drawn.
  WORD entryBits = t->Get(font->font, &item) ? (item.attrib & 0x700) : 0;
  // The parts share no bits, so adding them works like OR: flags 0x30 give 7 + 0x10 = 0x17. Flags
  // 0x40 and 0x80 do not map in order; they become 0x40 and 0x20.
  int attrib = (font->flags & 0x10) ? 7 : 4;
  attrib += entryBits;
  if (font->flags & 0x20) attrib += 0x10;
  if (font->flags & 0x40) attrib += 0x40;
  if (font->flags & 0x80) attrib += 0x20;
  FONTBUNDLE rec(*font);
  rec.flags = 0;  // drawn from its top-left corner; the frame is drawn apart
  double h = rect.bottom - rect.top - 4;
  if (h <= 0) return;
  dc.SetFontAttributes(&rec, t, h, attrib);
  double cx = 0, cy = 0;
  // The text was measured at height h, so scaling by h / cy makes its full extent fit: with h 20
  // and a measured 25, the height becomes 16.
  if (dc.GetTextExtent(text, &cx, &cy) && cy > 0) dc.SetTextHeight(h * h / cy);
  // Any of the four top bits asks for the background box. It is measured after the height is
  // corrected and painted before the text, which would otherwise be covered.
  if (font->flags & 0xF000) {
    IMARECT b;
    if (dc.MTXGetTextBounds(text, &b)) {
      FILLBUNDLE solid;
      InitFillBundle(&solid, font->bkColor, font->bkColor, 2, -2, 1, 2);
      LINEBUNDLE none;
      InitLineBundle(&none, 0, vkc::LS_INVISIBLE, 0);
      dc.SetFillBundle(&solid, nullptr);
      dc.SetLineBundle(&none, nullptr);
      // The bounds are relative to the text origin, so they are shifted by the same 2 pixel offset
      // that TextOut uses below.
      dc.CGDC::Rectangle(rect.left + 2 + b.left, rect.top + 2 + b.top, rect.left + 2 + b.right,
                         rect.top + 2 + b.bottom);
    }
  }
  dc.SetTextBkMode(IMA_TRANSPARENT);
  dc.CGDC::TextOut(rect.left + 2, rect.top + 2, text);
}
