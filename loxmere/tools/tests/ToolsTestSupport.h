// A map document in a real map view off screen, with the program's tools
// installed: the tests drive it with real mouse and key events.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "afx/Input.h"
#include "afx/Wnd.h"
#include "VoDivUze3/Attrib.h"
#include "base/Undo.h"
#include "core/ProgramContext.h"
#include "document/InsetList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DisplayList.h"
#include "testmain/TestInput.h"
#include "tools/MapTools.h"

namespace tools_test {
// The static local runs its initialiser on the first call alone, so the path is chosen once per
// process however many tests call this. The process id in the name keeps test programs running
// side by side from sharing one file.
inline bool UsePrivateRegistry()
{
  static const bool done = [] {
    std::string path = "/tmp/lx_tools_tests_" + std::to_string(getpid()) + ".reg";
    setenv("LX_REGISTRY_FILE", path.c_str(), 1);
    return true;
  }();
  return done;
}

// A square area of the active layer (page units, y as stored).
inline DL_Area* AddSquare(CDisplayList* list, int x, int y, int size)
{
  LINEBUNDLE line;
  FILLBUNDLE fill;
  InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
  InitFillBundle(&fill, RGB(200, 180, 90), RGB(255, 255, 255), 2, -2, 1.0f, 2);
  // The ring is closed by hand: five points for four corners, the first one repeated at the end,
  // which is why the ring length passed on is 5. A square at (2000, 2000) of size 1000 runs to
  // (3000, 3000) and back.
  const double l = x, t = y, r = x + size, b = y + size;
  return CreateAreaFromArrays(list, {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}}, {5}, &line, &fill, 1);
}

// A curve of the list through the points (page units).
inline DL_Curve* AddCurve(CDisplayList* list, const std::vector<GPOINT>& pts)
{
  LINEBUNDLE line;
  InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
  auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * pts.size()));
  std::copy(pts.begin(), pts.end(), block);
  return CreateCurveObject(list, 0, 0.0, block, static_cast<int>(pts.size()), &line, nullptr, 1);
}

// A new inset of the document showing source (page units of the map) in
// box, made the active inset.
inline InsetRecord& AddActiveInset(CPlotDoc* doc, const GRECT& source, const GRECT& box)
{
  const int index = CreateInset(doc, "Corner", 1.0, POINT{0, 0}, 0);
  InsetRecord& inset = doc->m_insets.insets[static_cast<size_t>(index)];
  inset.frame.m_rect = source;
  CAffine2D m;
  // The same matrix goes to the frame and to contentTransform below, so both agree on where a map
  // point lands. A source 1000 wide shown in a box 500 wide gives a scale of one half.
  RectToRectTransform(source, box, &m);
  *inset.frame.EnsureTransform() = m;
  // The casts drop fractions, so pass a box with whole coordinates if the bounds have to match it
  // exactly.
  inset.frame.m_bounds = RECT{static_cast<LONG>(box.left), static_cast<LONG>(box.top), static_cast<LONG>(box.right),
                              static_cast<LONG>(box.bottom)};
  inset.contentTransform = m;
  doc->m_insets.SetActive(index);
  return inset;
}

// The window is 300 pixels square and the page 10000 units, about 33 page units to the pixel when
// the page just fills it. Positions that come from mouse events are therefore coarse, and expected
// values have to start from the pixel, not from the page point aimed at.
class MapWindowTest : public ::testing::Test {
 protected:
  static constexpr int W = 300, H = 300;
  void SetUp() override
  {
    // The registry path must be in the environment before the window system and the tools start,
    // or settings they read by then would come from elsewhere.
    UsePrivateRegistry();
    AfxEnsureWindowSystem();
    InstallMapTools();
    doc = std::make_unique<CPlotDoc>();
    doc->SetPageSize(10000, 10000);
    doc->AddView(&view);
    view.m_showFlags = 0;
    ASSERT_TRUE(view.Create(nullptr, "map", WS_OVERLAPPEDWINDOW, CRect(0, 0, W, H), nullptr, 0));
    // The size is handed to the view directly, ahead of the zoom that fits the page into it.
    view.OnSize(0, W, H);
    view.ZoomToRect(0, 0, 10000, 10000, false, false, nullptr, nullptr);
    view.OnActivateView(TRUE, &view, nullptr);
    scope = std::make_unique<CurrentDocScope>(doc.get(), &view);
  }
  void TearDown() override
  {
    // Teardown runs backwards through SetUp. The scope was built from the document and the view,
    // so it goes first, and the view is taken off the document before the document is destroyed.
    scope.reset();
    view.OnActivateView(FALSE, nullptr, &view);
    view.DestroyWindow();
    doc->RemoveView(&view);
    doc.reset();
  }
  CDisplayList* List() { return doc->GetActiveLayer()->GetDisplayList(); }
  POINT Device(int x, int y)
  {
    // The conversion works in place on whole pixels, so Page(Device(x, y)) can differ from (x, y)
    // by part of a pixel's worth of page units.
    POINT p{x, y};
    view.LogicalToDevice(&p, 1);
    return p;
  }
  POINT Page(POINT device)
  {
    view.DeviceToLogical(&device, 1);
    return device;
  }
  std::vector<int> SelectedIndexes()
  {
    std::vector<int> out;
    int i = 0;
    // GetNextObject moves pos on while the loop header counts, so i stays the list index of the
    // object being looked at.
    for (POSITION pos = List()->GetHeadPosition(); pos; ++i)
      if (List()->GetNextObject(pos)->IsSelected()) out.push_back(i);
    return out;
  }
  DisplayObject* At(int i) { return List()->GetObjectAt(i, false); }

  std::unique_ptr<CPlotDoc> doc;
  CPlotView view;
  std::unique_ptr<CurrentDocScope> scope;
};
}  // namespace tools_test
