#include "attributes/GraticuleStyle.h"

#include "attributes/Attributes.h"
#include "base/Rounding.h"
#include "core/Globals.h"

GraticuleAxisStyle::GraticuleAxisStyle() {
  InitDefaultLineBundle(&line);
  InitDefaultFontBundle(&font);
  InitDefaultLabelFormat(&format);
}

GraticuleAxisStyle::~GraticuleAxisStyle() {
  ReleaseFontBundle(&font);
  ReleaseLabelFormat(&format);
  ReleaseLineBundle(&line);
}

namespace {
void InitAxis(GraticuleAxisStyle* axis) {
  for (LONG& v : axis->lead) v = 0;
  axis->flags = 0;
  axis->frequency = 1;
  axis->offset = 50;
  vkc::InitLineBundle(&axis->line, RGB(0, 0, 0), vkc::LS_SOLID, 0);
  InitFontBundle(&axis->font, 0, 12, 12.0, RGB(0, 0, 0), RGB(255, 255, 255));
}
}  // namespace

void InitGraticuleSettings(GraticuleSettings* s) {
  s->state = 0;
  RectSetEmpty(&s->pageRect);
  s->option1 = 3;
  s->option2 = 3;
  vkc::InitFillBundle(&s->background, RGB(230, 230, 230), RGB(255, 255, 255), vkc::FILL_OPAQUE,
                      vkc::FP_SOLID, 1.0, 2);
  InitAxis(&s->longitude);
  InitAxis(&s->latitude);
}

void SubdividedRectOutline(GPOINT out[16], double x0, double y0, double x1, double y1) {
  const GPOINT corners[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  for (int side = 0; side < 4; ++side) {
    const GPOINT& a = corners[side];
    const GPOINT& b = corners[side + 1];
    GPOINT mid{MidpointDouble(a.x, b.x), MidpointDouble(a.y, b.y)};
    GPOINT q1{MidpointDouble(a.x, mid.x), MidpointDouble(a.y, mid.y)};
    GPOINT q3{MidpointDouble(mid.x, b.x), MidpointDouble(mid.y, b.y)};
    out[side * 4 + 0] = a;
    out[side * 4 + 1] = q1;
    out[side * 4 + 2] = mid;
    out[side * 4 + 3] = q3;
  }
}

void SetLogPerInch(int value) { g_logPerInch = value; }
