/*
 * Sets up, copies and releases the graticule record with its two axes, and computes the outline of
 * a coordinate rectangle. Constructors first put the line, font and label format into a valid
 * default state; InitGraticuleRecord then writes the new-document values over it. Copies go
 * through the bundle functions field by field, and the destructors release what each bundle holds.
 */
#include "attributes/GraticuleStyle.h"

#include "attributes/Attributes.h"
#include "base/Rounding.h"
#include "core/Globals.h"

GraticuleAxis::GraticuleAxis() {
  InitDefaultLineBundle(&Line);
  InitDefaultFontBundle(&LabelFont);
  InitDefaultLabelFormat(&LabelFormat);
}

GraticuleAxis::~GraticuleAxis() {
  ReleaseFontBundle(&LabelFont);
  ReleaseLabelFormat(&LabelFormat);
  ReleaseLineBundle(&Line);
}

void GraticuleAxis::CopyFrom(const GraticuleAxis& o) {
  if (this == &o) return;
  Flags = o.Flags;
  Start = o.Start;
  End = o.End;
  Increment = o.Increment;
  LabelFrequency = o.LabelFrequency;
  LabelOffset = o.LabelOffset;
  CopyLineBundle(&Line, &o.Line);
  CopyFontBundle(&LabelFont, &o.LabelFont);
  CopyLabelFormat(&LabelFormat, &o.LabelFormat);
}

GraticuleRecord::~GraticuleRecord() { ReleaseFillBundle(&BkFill); }

void GraticuleRecord::CopyFrom(const GraticuleRecord& o) {
  // A copy onto itself ends here, before a bundle is made both source and target.
  if (this == &o) return;
  Flags = o.Flags;
  DrawnExtent = o.DrawnExtent;
  GratUnitType = o.GratUnitType;
  GratLabUnitType = o.GratLabUnitType;
  CopyFillBundle(&BkFill, &o.BkFill);
  Lon.CopyFrom(o.Lon);
  Lat.CopyFrom(o.Lat);
}

namespace {
void InitAxis(GraticuleAxis* axis) {
  axis->Flags = 0;
  axis->Start = axis->End = axis->Increment = 0;
  axis->LabelFrequency = 1;
  axis->LabelOffset = 50;
  vkc::InitLineBundle(&axis->Line, RGB(0, 0, 0), vkc::LS_SOLID, 0);
  // Flags 12 hold the alignment: 12 & 3 = 0 is left and (12 >> 2) & 3 = 3 is centred vertically,
  // as the font dialog reads them.
  InitFontBundle(&axis->LabelFont, 0, 12, 12.0, RGB(0, 0, 0), RGB(255, 255, 255));
}
}  // namespace

void InitGraticuleRecord(GraticuleRecord* s) {
  s->Flags = 0;
  RectSetEmpty(&s->DrawnExtent);
  s->GratUnitType = 3;
  s->GratLabUnitType = 3;
  vkc::InitFillBundle(&s->BkFill, RGB(230, 230, 230), RGB(255, 255, 255), vkc::FILL_OPAQUE,
                      vkc::FP_SOLID, 1.0, 2);
  InitAxis(&s->Lon);
  InitAxis(&s->Lat);
}

void SubdividedRectOutline(GPOINT out[16], double x0, double y0, double x1, double y1) {
  const GPOINT corners[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  for (int side = 0; side < 4; ++side) {
    const GPOINT& a = corners[side];
    const GPOINT& b = corners[side + 1];
    GPOINT mid{MidpointDouble(a.x, b.x), MidpointDouble(a.y, b.y)};
    GPOINT q1{MidpointDouble(a.x, mid.x), MidpointDouble(a.y, mid.y)};
    GPOINT q3{MidpointDouble(mid.x, b.x), MidpointDouble(mid.y, b.y)};
    // Each side stores its start but not its end, which the next side stores. For (0, 0)-(8, 4)
    // the first side gives x = 0, 2, 4, 6 at y = 0, and the second starts at (8, 0).
    out[side * 4 + 0] = a;
    out[side * 4 + 1] = q1;
    out[side * 4 + 2] = mid;
    out[side * 4 + 3] = q3;
  }
}

void SetLogPerInch(int value) { g_logPerInch = value; }
