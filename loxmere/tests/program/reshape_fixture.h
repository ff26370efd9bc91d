// The reshape tests' started program: a square's side and a top left corner
// placed by fractions of the page, the active layer's list, an object's
// vertices, and the view's conversions between page and device points.
#pragma once

#include <cmath>
#include <vector>

#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"

namespace lxtest {

class ReshapeFixture : public ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(view, nullptr);
    const RECT& r = doc->m_pageRect;
    side = std::floor((r.right - r.left) * 0.15);
    origin = GPOINT{std::floor(r.left + (r.right - r.left) * 0.25), std::floor(r.top + (r.bottom - r.top) * 0.3)};
  }
  CDisplayList* List() const { return doc->GetActiveLayer()->GetDisplayList(); }
  static std::vector<GPOINT> Vertices(DisplayObject* o)
  {
    GPOINT* v = nullptr;
    const int n = o->GetVertices(&v);
    return std::vector<GPOINT>(v, v + n);
  }
  POINT Device(const GPOINT& p) const
  {
    GPOINT d = p;
    view->LogicalToDeviceD(&d, 1);
    return POINT{static_cast<LONG>(std::lround(d.x)), static_cast<LONG>(std::lround(d.y))};
  }
  GPOINT Page(POINT d) const
  {
    POINT p = d;
    view->DeviceToLogical(&p, 1);
    return GPOINT{double(p.x), double(p.y)};
  }
  int CurrentToolId() const { return doc->GetCurrentTool() ? doc->GetCurrentTool()->GetToolId() : 0; }

  double side = 0;
  GPOINT origin{0, 0};
};

}  // namespace lxtest
