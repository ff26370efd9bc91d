// The bounds of a thematic layer's objects in the program's real windows,
// off screen: the sample states imported and linked; each state of a pie
// map holds its pie in its bounds (and so the layer's extent holds every
// pie), "Base Map..." gives the states their own bounds again and keeps the
// values the layer posts, and after a prism map the states and their ID
// labels come back to their own places, one Undo taking the prisms'
// back; the Blended Boundary Bitmap takes the proportions of the repaired
// boundaries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "app/LibraryBinding.h"
#include "core/Globals.h"
#include "data/Import.h"
#include "data/ImportFilterLoader.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "geom/Rect.h"
#include "link/WorksheetLinks.h"
#include "maps/PieMap.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "thematic/ChartRecords.h"
#include "thematic/PostSettings.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "base/Geometry.h"
#include "zadeva/General.h"
#include "VoDivUze3/Attrib.h"
#include "program_fixture.h"
#include "states_fixture.h"

namespace {

void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

bool SameRect(const RECT& a, const RECT& b)
{
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// The same up to a page unit on each side: a prism map mends the rings it
// extrudes, which can move an outline's bounds by the rounding of a unit.
bool NearRect(const RECT& a, const RECT& b)
{
  return std::abs(a.left - b.left) <= 1 && std::abs(a.top - b.top) <= 1 && std::abs(a.right - b.right) <= 1 &&
         std::abs(a.bottom - b.bottom) <= 1;
}

class ThematicObjectBounds : public lxtest::StatesFixture {
 protected:
  void SetUp() override
  {
    StatesFixture::SetUp();
    if (HasFatalFailure())
      return;
    for (DL_Area* a : States())
      outline[a] = a->m_bounds;
    ASSERT_GT(outline.size(), 40u);
  }

  void Undo()
  {
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
    AfxPumpMessages();
  }
  // The pie map of Farms, Forest and Water.
  void MakePieMap()
  {
    MapCommand(1083, [](CWnd* d) {
      lxtest::ChooseChartColumns(d, 108);
      Command(d, IDOK, BN_CLICKED);
    });
    ASSERT_EQ(layer->GetMapType(), MAP_PIE);
  }
  // Every state has the bounds of its own outline.
  void ExpectOwnBounds()
  {
    for (DL_Area* a : States()) {
      const RECT& own = outline.at(a);
      EXPECT_TRUE(NearRect(a->m_bounds, own)) << a->m_bounds.left << "," << a->m_bounds.top << " "
                                              << a->m_bounds.right << "," << a->m_bounds.bottom << " own "
                                              << own.left << "," << own.top << " " << own.right << ","
                                              << own.bottom;
    }
  }
  // The states whose pie is not inside their own outline's bounds (the
  // pies that reach out of their state); every state's bounds hold its pie
  // and its outline, and the layer's extent holds them all.
  int ExpectBoundsHoldThePies()
  {
    int outside = 0, pies = 0;
    RECT extent = layer->GetExtent();
    for (DL_Area* a : States()) {
      RECT pie;
      if (!GetPieMapSymbolRect(layer, a, &pie))
        continue;
      ++pies;
      const RECT& own = outline.at(a);
      if (!RectContainsRect(&own, &pie))
        ++outside;
      EXPECT_TRUE(RectContainsRect(&a->m_bounds, &pie)) << "the pie of a state is in its bounds";
      EXPECT_TRUE(RectContainsRect(&a->m_bounds, &own));
      EXPECT_TRUE(RectContainsRect(&extent, &pie)) << "and in the layer's extent";
    }
    EXPECT_GT(pies, 40);
    return outside;
  }

  std::map<DL_Area*, RECT> outline;
};

// A pie map from the Map menu: each state's bounds (what redraws, selection
// and zooming use) hold its pie; Base Map... gives the states their own
// bounds back in one undo step, and Undo the pie map's again.
TEST_F(ThematicObjectBounds, EachStateOfAPieMapHoldsItsPieUntilTheLayerIsABaseMapAgain)
{
  MakePieMap();
  const int outside = ExpectBoundsHoldThePies();
  EXPECT_GT(outside, 0) << "some pies reach out of their states";

  MapCommand(1080);
  ASSERT_EQ(layer->GetMapType(), MAP_BASE);
  ExpectOwnBounds();
  RECT extent = layer->GetExtent();
  for (DL_Area* a : States())
    EXPECT_TRUE(RectContainsRect(&extent, &a->m_bounds));

  Undo();
  ASSERT_EQ(layer->GetMapType(), MAP_PIE);
  EXPECT_EQ(ExpectBoundsHoldThePies(), outside);
}

// The values a layer posts stay when Base Map... takes its thematic map
// away, and Undo gives the pie map back with them.
TEST_F(ThematicObjectBounds, BaseMapKeepsTheValuesTheLayerPosts)
{
  MakePieMap();
  PostSettings* settings = CreatePostSettings(1);
  settings->Variables()[0].column = 3;
  layer->FreePostSettings();
  *layer->PostSettingsSlot() = settings;

  MapCommand(1080);
  ASSERT_EQ(layer->GetMapType(), MAP_BASE);
  ASSERT_EQ(layer->GetPostSettings(), settings) << "the posted values stay";
  EXPECT_EQ(layer->GetPostSettings()->Variables()[0].column, 3);

  Undo();
  EXPECT_EQ(layer->GetMapType(), MAP_PIE);
  EXPECT_EQ(layer->GetPostSettings(), settings);
}

// A prism map from the Map menu shows the states extruded, their bounds
// and label points those of the prisms; Base Map... gives each state its
// own bounds and label point back and places its ID label in the middle of
// them again (where the state places a centred label), in one undo step:
// Undo takes the prisms' back.
TEST_F(ThematicObjectBounds, BaseMapAfterAPrismMapPutsTheStatesAndTheirLabelsBack)
{
  std::map<DL_Area*, GPOINT> ownPoint;
  for (DL_Area* a : States()) {
    ASSERT_NE(a->CentroidRef(), nullptr);
    ownPoint[a] = *a->CentroidRef();
  }
  MapCommand(1086, [](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  view->UpdateWindow();
  AfxPumpMessages();
  std::map<DL_Area*, RECT> prismBounds;
  std::map<DL_Area*, GPOINT> prismPoint;
  std::map<DL_Text*, GPOINT> prismAnchor;
  int extruded = 0, moved = 0;
  for (DL_Area* a : States()) {
    prismBounds[a] = a->m_bounds;
    prismPoint[a] = *a->CentroidRef();
    if (DL_Text* pid = a->GetPIDLabel())
      prismAnchor[pid] = pid->m_anchor;
    extruded += !NearRect(a->m_bounds, outline.at(a));
    moved += std::fabs(a->CentroidRef()->x - ownPoint.at(a).x) + std::fabs(a->CentroidRef()->y - ownPoint.at(a).y) >
             g_logPerInch / 100.0;
  }
  ASSERT_GT(extruded, 40) << "the prisms' bounds";
  ASSERT_GT(moved, 40) << "and label points";
  ASSERT_GT(prismAnchor.size(), 40u);

  MapCommand(1080);
  ASSERT_EQ(layer->GetMapType(), MAP_BASE);
  ExpectOwnBounds();
  for (DL_Area* a : States()) {
    // (a unit more or less of a mended ring's bounds can move the point a
    // little along its scan line)
    EXPECT_NEAR(a->CentroidRef()->x, ownPoint.at(a).x, g_logPerInch / 1000.0);
    EXPECT_NEAR(a->CentroidRef()->y, ownPoint.at(a).y, g_logPerInch / 1000.0);
    DL_Text* pid = a->GetPIDLabel();
    if (!pid)
      continue;
    const RECT& own = outline.at(a);
    EXPECT_NEAR(pid->m_anchor.x, double((own.left + own.right) / 2), 2) << pid->m_text.c_str();
    // stacked with an SID label it stands half its height off the middle
    EXPECT_NEAR(pid->m_anchor.y, double((own.top + own.bottom) / 2), 2 + (pid->m_box.bottom - pid->m_box.top) / 2)
        << pid->m_text.c_str();
    EXPECT_TRUE(RectsIntersect(&pid->m_bounds, &own)) << "the label's bounds follow it";
  }

  Undo();
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  for (DL_Area* a : States()) {
    EXPECT_TRUE(SameRect(a->m_bounds, prismBounds.at(a)));
    EXPECT_DOUBLE_EQ(a->CentroidRef()->x, prismPoint.at(a).x);
    EXPECT_DOUBLE_EQ(a->CentroidRef()->y, prismPoint.at(a).y);
  }
  for (auto& [pid, anchor] : prismAnchor) {
    EXPECT_DOUBLE_EQ(pid->m_anchor.x, anchor.x);
    EXPECT_DOUBLE_EQ(pid->m_anchor.y, anchor.y);
  }
}

// Image > Blended Boundary Bitmap... on the states with a self-crossing
// area among them: the rings are repaired before the dialog opens, and the
// dialog's size keeps the proportions of the boundaries.
TEST_F(ThematicObjectBounds, TheBlendedBoundaryBitmapTakesTheRepairedBoundariesOwnProportions)
{
  DL_Area* bowTie = nullptr;
  {
    CurrentDocScope scope(doc, view);
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    InitFillBundle(&fill, RGB(200, 40, 40), RGB(255, 255, 255), 2, -2, 1.0f, 2);
    RECT all;
    RectSetEmpty(&all);
    for (auto& [a, own] : outline)
      RectUnion(&all, &own);
    const LONG x = (all.left + all.right) / 2, y = (all.top + all.bottom) / 2, d = (all.right - all.left) / 20;
    bowTie = CreateAreaFromArrays(layer->GetDisplayList(),
                                  {{double(x - d), double(y - d)}, {double(x + d), double(y + d)},
                                   {double(x + d), double(y - d)}, {double(x - d), double(y + d)},
                                   {double(x - d), double(y - d)}},
                                  {5}, &line, &fill, 1);
    ASSERT_NE(bowTie, nullptr);
    outline[bowTie] = bowTie->m_bounds;
  }
  const auto crosses = [](DL_Area* a) {
    const std::vector<int> counts = a->RingCountVector();
    return PolyPolygonSelfIntersects(a->m_pVertices, a->m_nVertices, counts.data(), int(counts.size()));
  };
  ASSERT_TRUE(crosses(bowTie));
  RECT boundaries;
  RectSetEmpty(&boundaries);
  for (auto& [a, own] : outline)
    RectUnion(&boundaries, &own);
  const double aspect = double(boundaries.right - boundaries.left) / (boundaries.bottom - boundaries.top);

  int width = 0, height = 0;
  AfxQueueModalAction([&](CWnd* d) {
    width = int(d->GetDlgItemInt(105));
    height = int(d->GetDlgItemInt(106));
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Image", 1140));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u) << "the dialog opened";
  EXPECT_FALSE(crosses(bowTie)) << "the rings were repaired";
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  EXPECT_NEAR(double(width) / height, aspect, 2.0 * aspect / height) << width << " x " << height;
}

}  // namespace
