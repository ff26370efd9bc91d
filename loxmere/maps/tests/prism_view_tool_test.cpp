// The Prism View tool in a real map view, driven by mouse and key events:
// turning, tilting and the eye distance, Esc, one undo step per drag.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "afx/Wnd.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PrismMap.h"
#include "maps/PrismViewTool.h"
#include "maps/tests/map_test_support.h"
#include "mapview/PlotView.h"
#include "testmain/TestInput.h"
#include "thematic/PrismPinTerritoryRecords.h"

namespace {

// Drives the tool through real mouse and key events on a layer with an installed prism record. The
// fixture lays three squares, installs the record and opens a 240 by 180 pixel view; the tests
// then start the tool, drag, and read the record back from the layer or undo the step. Expected
// numbers are worked out from the window size and the starting view.
constexpr int W = 240, H = 180;

class PrismViewToolTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    AfxEnsureWindowSystem();
    values = std::make_unique<std::map<DisplayObject*, double>>();
    scope = std::make_unique<maptest::ValuesScope>(values.get());
    RegisterPrismMap();
    g_nonInteractive = 1;
    layer = doc->GetActiveLayer();
    for (int i = 0; i < 3; ++i)
      (*values)[lxtest::AddFilledSquare(layer, 1000 + i * 2500, 3000, 2000, RGB(255, 0, 0))] = i + 1;
    // The expectations count from rotation 10, tilt 45 and eye distance 20 with perspective on;
    // changing one here shifts them.
    auto* rec = new PrismMapData;
    rec->variable.column = 1;
    rec->zMin = 100;
    rec->zMax = 1000;
    rec->rotation = 10;
    rec->tilt = 45;
    rec->distance = 20;
    rec->percent = 75;
    rec->flags = PRISM_PERSPECTIVE;
    rec->colorMethod = 1;
    ASSERT_TRUE(RebuildPrismMap(layer, rec, true, false));
    InstallLayerRecord(layer, rec, MAP_PRISM);
    doc->AddView(&view);
    view.m_showFlags = 0;
    ASSERT_TRUE(view.Create(nullptr, "map", WS_OVERLAPPEDWINDOW, CRect(0, 0, W, H), nullptr, 0));
    view.OnSize(0, W, H);
    view.ZoomToRect(-20000, -20000, 30000, 30000, false, false, nullptr, nullptr);
    // Some tests expect UndoLastTransaction to fail when nothing was changed, so set-up must leave
    // no step of its own behind.
    DiscardUndoHistoryIfRequested();
  }
  void TearDown() override
  {
    view.DestroyWindow();
    // The view is a member of the fixture, so the document must let go of it before the base class
    // tears down.
    doc->RemoveView(&view);
    scope.reset();
    DocFixture::TearDown();
  }
  // Looked up on each call, so a check after a drag or an undo reads the record the layer holds
  // then.
  const PrismMapData* Record() { return static_cast<const PrismMapData*>(GetLayerRecordOfType(layer, MAPTYPE_PRISM)); }
  // The device point of the scene's centre.
  POINT Centre()
  {
    const RECT& r = Record()->viewRect;
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    view.LogicalToDevice(&p, 1);
    return p;
  }
  CPrismViewTool* Start()
  {
    // StartPrismViewTool takes no document, so the fixture's one is made current for the call.
    CurrentDocScope current(doc.get(), nullptr);
    EXPECT_TRUE(StartPrismViewTool());
    return dynamic_cast<CPrismViewTool*>(doc->GetCurrentTool());
  }

  std::unique_ptr<std::map<DisplayObject*, double>> values;
  std::unique_ptr<maptest::ValuesScope> scope;
  PlotLayer* layer = nullptr;
  CPlotView view;
};

TEST_F(PrismViewToolTest, DraggingLeftByHalfTheWindowTurnsFromTenTo280InOneUndoStep)
{
  ASSERT_NE(Start(), nullptr);
  const POINT c = Centre();
  // The larger window side, 240 pixels, stands for 180 degrees: 120 pixels left is -90, and 10 -
  // 90 = -80 wraps to 280.
  lxtest::Drag(&view, c, POINT{c.x - W / 2, c.y});
  EXPECT_EQ(Record()->rotation, 280);
  EXPECT_EQ(Record()->tilt, 45);
  // The tool ended with the drag.
  ASSERT_NE(doc->GetCurrentTool(), nullptr);
  EXPECT_NE(doc->GetCurrentTool()->GetToolId(), TOOL_PRISM_VIEW);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Record()->rotation, 10);
}

TEST_F(PrismViewToolTest, TiltStopsAtNinetyAndAtZero)
{
  Start();
  POINT c = Centre();
  // 170 pixels is 127.5 degrees, more than the whole tilt range, so either drag runs into its
  // limit.
  lxtest::Drag(&view, c, POINT{c.x, c.y + 170});
  EXPECT_EQ(Record()->tilt, 90);
  // The first drag ended the tool, so the second needs a new start.
  Start();
  c = Centre();
  lxtest::Drag(&view, c, POINT{c.x, c.y - 170});
  EXPECT_EQ(Record()->tilt, 0);
}

TEST_F(PrismViewToolTest, EscapeDuringADragChangesNothingAndAddsNoStep)
{
  CPrismViewTool* tool = Start();
  ASSERT_NE(tool, nullptr);
  const POINT c = Centre();
  lxtest::MousePress(&view, c);
  lxtest::MouseMove(&view, POINT{c.x - 60, c.y + 30}, lxtest::kLeft);
  EXPECT_TRUE(tool->IsRotating());
  EXPECT_NE(tool->CurrentView().rotation, 10);
  lxtest::Key(&view, 27);
  EXPECT_NE(doc->GetCurrentTool()->GetToolId(), TOOL_PRISM_VIEW);
  // The button is still down when Esc ends the tool; the late release must not store the view.
  lxtest::MouseRelease(&view, POINT{c.x - 60, c.y + 30});
  EXPECT_EQ(Record()->rotation, 10);
  EXPECT_EQ(Record()->tilt, 45);
  EXPECT_FALSE(UndoLastTransaction());
}

TEST_F(PrismViewToolTest, TheRightButtonChangesTheEyeDistanceAndOneHundredIsOrthographic)
{
  Start();
  const POINT c = Centre();
  // 170 of 240 pixels would add about 142 to the distance of 20, which stops at 100.
  lxtest::Drag(&view, c, POINT{c.x, c.y + 170}, 0, 4, lxtest::kRight);
  EXPECT_EQ(Record()->distance, 100);
  EXPECT_FALSE(Record()->flags & PRISM_PERSPECTIVE);
  EXPECT_EQ(Record()->rotation, 10);
}

TEST_F(PrismViewToolTest, AClickOutsideThePictureChangesNothing)
{
  Start();
  lxtest::Click(&view, POINT{2, 2});
  EXPECT_EQ(Record()->rotation, 10);
  EXPECT_FALSE(UndoLastTransaction());
}

TEST_F(PrismViewToolTest, TheKeepCommandKeepsTheToolAfterADrag)
{
  CPrismViewTool* tool = Start();
  ASSERT_NE(tool, nullptr);
  EXPECT_TRUE(tool->OnCommand(&view, ID_KEEP_TOOL));
  const POINT c = Centre();
  // 60 of 240 pixels is 45 degrees, and 10 + 45 = 55.
  lxtest::Drag(&view, c, POINT{c.x + W / 4, c.y});
  EXPECT_EQ(Record()->rotation, 55);
  EXPECT_EQ(doc->GetCurrentTool(), tool);
  lxtest::Key(&view, 27);
  EXPECT_NE(doc->GetCurrentTool()->GetToolId(), TOOL_PRISM_VIEW);
}

}  // namespace
