// The Add to Territory tool in a real map view with real mouse events: the
// tip with the object's ID and its side near the edges, a click adding the
// object to the active territory, no active territory, labels and empty
// map, and a persistent session as one undo step.
#include <gtest/gtest.h>

#include <vector>

#include "afx/Wnd.h"
#include "base/Undo.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/MapTypeProtocol.h"
#include "maps/TerritoryMap.h"
#include "maps/TerritoryTool.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "testmain/TestInput.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "tools/ToolFeedback.h"
#include "win/messages.h"

namespace {

constexpr int W = 400, H = 500;

// The tip starts above the cursor and to its right (twice the offset the
// first time); near the right edge it goes to the left of the cursor and
// stays there until it comes near the left edge; near the top it hangs
// below the cursor and stays there until it comes near the bottom.
TEST(TerritoryTip, SidesNearTheEdges)
{
  const RECT client{0, 0, 400, 300};
  const SIZE text{60, 16};
  struct Case {
    POINT cursor;
    bool left, below;
  } cases[] = {
      {{100, 100}, false, false}, {{100, 100}, false, false},
      {{380, 100}, true, false},  // near the right edge: to the left
      {{200, 100}, true, false},  // and there it stays
      {{50, 100}, false, false},  // near the left edge: to the right again
      {{100, 5}, false, true},    // near the top: below
      {{100, 150}, false, true},  // and there it stays
      {{100, 295}, false, false}, // near the bottom: above again
  };
  TerritoryTipLayout layout;
  int n = 0;
  for (const Case& c : cases) {
    const RECT r = layout.Place(client, c.cursor, text, 1);
    EXPECT_EQ(r.right - r.left, 61) << n;
    EXPECT_EQ(r.bottom - r.top, 17) << n;
    if (c.left)
      EXPECT_EQ(r.right, c.cursor.x - 12 + 1) << n;
    else
      EXPECT_EQ(r.left, c.cursor.x + (n == 0 ? 24 : 12) - 1) << n;
    if (c.below)
      EXPECT_EQ(r.top, c.cursor.y - 1) << n;
    else
      EXPECT_EQ(r.bottom, c.cursor.y + 1) << n;
    ++n;
  }
}

class TerritoryToolTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    doc.SetPageSize(8500, 11000);
    doc.AddView(&view);
    view.m_showFlags = 0;
    ASSERT_TRUE(view.Create(nullptr, "map", WS_OVERLAPPEDWINDOW, CRect(0, 0, W, H), nullptr, 0));
    view.OnSize(0, W, H);
    view.ZoomToRect(0, 0, 8500, 11000, false, false, nullptr, nullptr);
    scope = std::make_unique<CurrentDocScope>(&doc, &view);
    layer = doc.GetActiveLayer();
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, 0, 0, 0);
    InitFillBundle(&fill, RGB(0, 160, 0), RGB(255, 255, 255), 2, -2, 1.0, 2);
    for (int i = 0; i < 3; ++i) {
      const double x = 1000 + i * 2500;
      areas.push_back(CreateAreaFromArrays(layer->GetDisplayList(),
                                           {{x, 1000}, {x + 2000, 1000}, {x + 2000, 3000}, {x, 3000}, {x, 1000}}, {5},
                                           &line, &fill, 1));
      SetObjectTerritory(areas.back(), 0, false);
      areas.back()->Deselect(false, false);
    }
    record = CreateTerritoryMapData();
    LoadTerritoryDefaults(record);
    InitTerritoryRecords(record, 3, -1);
    record->index = 2;
    InstallLayerRecord(layer, record, MAP_TERRITORY);
  }
  void TearDown() override
  {
    while (doc.GetCurrentTool() && doc.GetCurrentTool()->GetToolId() == TOOL_TERRITORY)
      delete doc.PopTool();
    while (!IsUndoTransactionClosed())
      EndUndo(false);
    scope.reset();
    view.DestroyWindow();
    doc.RemoveView(&view);
  }
  POINT Device(int x, int y)
  {
    POINT p{x, y};
    view.LogicalToDevice(&p, 1);
    return p;
  }
  POINT Centre(int i) { return Device(2000 + i * 2500, 2000); }
  CAddToTerritoryTool* Start()
  {
    auto* tool = new CAddToTerritoryTool;
    EXPECT_TRUE(doc.PushTool(tool));
    return tool;
  }
  double Slot(int i) { return *areas[static_cast<size_t>(i)]->ValueRef(); }

  CPlotDoc doc;
  CPlotView view;
  std::unique_ptr<CurrentDocScope> scope;
  PlotLayer* layer = nullptr;
  TerritoryMapData* record = nullptr;
  std::vector<DL_Area*> areas;
};

TEST_F(TerritoryToolTest, TheTipShowsTheIdUnderTheCursor)
{
  CAddToTerritoryTool* tool = Start();
  lxtest::MouseMove(&view, Centre(0));
  EXPECT_EQ(tool->GetTipText(), "Unknown");  // no primary ID label
  EXPECT_GT(tool->GetTipRect().left, Centre(0).x);
  lxtest::MouseMove(&view, Device(8000, 9000));  // off every object
  EXPECT_EQ(tool->GetTipText(), "");
  EXPECT_EQ(doc.GetCurrentTool(), tool);
}

// The tool's cursor gives way to the tip cursor once a tip is shown, and
// the view holds the mouse while the tip is up.
TEST_F(TerritoryToolTest, TheTipCursorAndTheMouseHoldComeWithTheTip)
{
  CAddToTerritoryTool* tool = Start();
  EXPECT_EQ(tool->GetCursor(), LoadToolCursor(280));
  lxtest::MouseMove(&view, Centre(0));
  EXPECT_EQ(tool->GetCursor(), LoadToolCursor(279));
  EXPECT_EQ(CWnd::GetCapture(), &view);
  lxtest::MouseMove(&view, Device(8000, 9000));  // off every object
  EXPECT_NE(CWnd::GetCapture(), &view);
}

TEST_F(TerritoryToolTest, AClickAddsTheObjectAndEndsTheTool)
{
  Start();
  lxtest::Click(&view, Device(8000, 9000));  // empty map: the tool stays
  ASSERT_NE(doc.GetCurrentTool(), nullptr);
  EXPECT_EQ(doc.GetCurrentTool()->GetToolId(), TOOL_TERRITORY);
  lxtest::Click(&view, Centre(1));
  EXPECT_EQ(Slot(1), 2);
  EXPECT_EQ(Slot(0), 0);
  EXPECT_NE(doc.GetCurrentTool()->GetToolId(), TOOL_TERRITORY);  // ended
  EXPECT_EQ(record->flag1, 1);  // statistics stale
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Slot(1), 0);
}

// A click on an object already in the active territory counts as a change
// of the tool's session too: the statistics go stale and the map is marked.
TEST_F(TerritoryToolTest, AClickOnAnObjectAlreadyInTheTerritoryCounts)
{
  SetObjectTerritory(areas[0], 2, false);
  record->flag1 = 0;
  doc.SetModifiedFlag(false);
  CAddToTerritoryTool* tool = Start();
  view.SendMessage(WM_COMMAND, ID_KEEP_TOOL, 0);
  lxtest::Click(&view, Centre(0));
  EXPECT_EQ(Slot(0), 2);
  EXPECT_TRUE(tool->Changed());
  EXPECT_EQ(record->flag1, 1);  // statistics stale
  view.SendMessage(WM_COMMAND, 1204, 0);  // ends the tool
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(TerritoryToolTest, WithoutAnActiveTerritoryNothingChangesAndTheToolEnds)
{
  record->index = -1;
  Start();
  lxtest::Click(&view, Centre(0));
  EXPECT_EQ(Slot(0), 0);
  EXPECT_NE(doc.GetCurrentTool()->GetToolId(), TOOL_TERRITORY);
}

TEST_F(TerritoryToolTest, APersistentSessionIsOneUndoStep)
{
  Start();
  view.SendMessage(WM_COMMAND, ID_KEEP_TOOL, 0);
  ASSERT_EQ(doc.GetCurrentTool()->GetToolId(), TOOL_TERRITORY);
  EXPECT_TRUE(doc.GetCurrentTool()->GetRepeat());
  lxtest::Click(&view, Centre(0));
  lxtest::Click(&view, Centre(2));
  EXPECT_EQ(Slot(0), 2);
  EXPECT_EQ(Slot(2), 2);
  ASSERT_EQ(doc.GetCurrentTool()->GetToolId(), TOOL_TERRITORY);
  // Choosing the command again only ends the tool.
  view.SendMessage(WM_COMMAND, 1204, 0);
  EXPECT_NE(doc.GetCurrentTool()->GetToolId(), TOOL_TERRITORY);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Slot(0), 0);
  EXPECT_EQ(Slot(2), 0);
}

}  // namespace
