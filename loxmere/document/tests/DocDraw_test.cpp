// Drawing of the map document and its layers: the order, the map-type
// dispatch, stopping, print tiles and the device kinds that draw the whole
// page space.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <thread>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "document/LayerDraw.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "objects/ObjectDocument.h"
#include "shell/MapApp.h"
#include "core/Globals.h"
#include "view/DrawingContexts.h"
#include "document/tests/doc_draw_test_support.h"

namespace {
// This runs while the program's statics are set up, so the variable is in place before a test body
// starts. The process id in the name keeps test programs that run side by side from sharing one
// registry file.
const bool kRegistry = [] {
  const std::string path = "/tmp/lx_docdraw_tests_" + std::to_string(getpid()) + ".reg";
  setenv("LX_REGISTRY_FILE", path.c_str(), 1);
  return true;
}();

using lxtest::AddFilledSquare;
using Picture = lxtest::DrawPicture;

// Each test gets a new document. Base() is the active layer, which is the layer the document
// starts with as long as no test makes another one active.
class DocDrawTest : public ::testing::Test {
 protected:
  CPlotDoc doc;
  PlotLayer* Base() { return doc.GetActiveLayer(); }
};

TEST_F(DocDrawTest, LayersDrawInListOrderAndHiddenOnesNot)
{
  PlotLayer* first = Base();
  PlotLayer* second = doc.GetLayerList().AddLayer(nullptr, false);
  // The checked pixels fit 1000 units to a pixel with zero at pixel 50. The red square from -40000
  // to 20000 then covers pixels 10 to 70 and the blue one from -20000 to 40000 covers 30 to 90, so
  // (20, 20) is red alone, (50, 50) is shared and (80, 80) is blue alone.
  AddFilledSquare(first, -40000, -40000, 60000, RGB(255, 0, 0));
  AddFilledSquare(second, -20000, -20000, 60000, RGB(0, 0, 255));
  Picture p;
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  ASSERT_TRUE(doc.Draw(&p.dc, &all, false));
  EXPECT_EQ(p.At(20, 20), RGB(255, 0, 0));  // only the first
  EXPECT_EQ(p.At(50, 50), RGB(0, 0, 255));  // the second on top
  EXPECT_EQ(p.At(80, 80), RGB(0, 0, 255));
  second->SetVisible(false, false);
  Picture q;
  ASSERT_TRUE(doc.Draw(&q.dc, &all, false));
  EXPECT_EQ(q.At(50, 50), RGB(255, 0, 0));
  EXPECT_EQ(q.At(80, 80), RGB(255, 255, 255));
}

TEST_F(DocDrawTest, ObjectsOutsideTheUpdateRectangleAreSkipped)
{
  AddFilledSquare(Base(), -40000, -40000, 20000, RGB(255, 0, 0));
  AddFilledSquare(Base(), 20000, 20000, 20000, RGB(0, 255, 0));
  Picture p;
  // The red square ends at -20000, outside this rectangle, so its pixel stays white. The green
  // one, from 20000 to 40000, lies inside.
  RECT update{10000, 10000, 50000, 50000};
  ASSERT_TRUE(doc.Draw(&p.dc, &update, false));
  EXPECT_EQ(p.At(20, 20), RGB(255, 255, 255));
  EXPECT_EQ(p.At(80, 80), RGB(0, 255, 0));
}

int g_calls = 0;
bool StoppingDraw(PlotLayer*, CProgressGDC*, const RECT*, bool, const InsetRecord*)
{
  ++g_calls;
  return false;
}
bool CountingDraw(PlotLayer*, CProgressGDC*, const RECT*, bool, const InsetRecord*)
{
  ++g_calls;
  return true;
}

TEST_F(DocDrawTest, MapTypesDispatchAndABaseMapStandsInForTheOthers)
{
  AddFilledSquare(Base(), -40000, -40000, 80000, RGB(0, 128, 0));
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  // A map type without drawing of its own draws its display list.
  Base()->SetMapType(MAP_PRISM);
  Picture p;
  EXPECT_TRUE(DrawLayer(Base(), &p.dc, &all, false, nullptr));
  EXPECT_EQ(p.At(50, 50), RGB(0, 128, 0));
  // With an entry installed the entry draws instead.
  MapTypeDrawProc old = SetMapTypeDrawProc(MAP_PRISM, CountingDraw);
  g_calls = 0;
  Picture q;
  EXPECT_TRUE(DrawLayer(Base(), &q.dc, &all, false, nullptr));
  EXPECT_EQ(g_calls, 1);
  // The counting entry paints nothing itself. A white pixel therefore shows that the display list
  // was not drawn in addition to the entry.
  EXPECT_EQ(q.At(50, 50), RGB(255, 255, 255));
  // The table of draw procedures outlives the test, so the earlier entry goes back in, or later
  // prism layers would still reach the counter.
  SetMapTypeDrawProc(MAP_PRISM, old);
  // An unknown map type draws nothing and answers false.
  Base()->SetMapType(1200);
  EXPECT_FALSE(DrawMapTypeContent(Base(), &q.dc, &all, false, nullptr));
  Base()->SetMapType(MAP_BASE);
}

TEST_F(DocDrawTest, AStoppedLayerEndsTheDrawing)
{
  PlotLayer* second = doc.GetLayerList().AddLayer(nullptr, false);
  PlotLayer* third = doc.GetLayerList().AddLayer(nullptr, false);
  second->SetMapType(MAP_HATCH);
  third->SetMapType(MAP_PIE);
  MapTypeDrawProc oldHatch = SetMapTypeDrawProc(MAP_HATCH, StoppingDraw);
  MapTypeDrawProc oldPie = SetMapTypeDrawProc(MAP_PIE, CountingDraw);
  g_calls = 0;
  Picture p;
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  // The layers draw as base, hatch, pie. The hatch entry answers false, which ends the loop over
  // the layers and becomes the answer of Draw itself, so the count stays at one.
  EXPECT_FALSE(doc.Draw(&p.dc, &all, false));
  EXPECT_EQ(g_calls, 1);  // the pie layer above was skipped
  SetMapTypeDrawProc(MAP_HATCH, oldHatch);
  SetMapTypeDrawProc(MAP_PIE, oldPie);
}

bool StopAlways(CProgressGDC*, void*) { return true; }

TEST_F(DocDrawTest, TheProgressCallbackStopsBetweenObjects)
{
  for (int i = 0; i < 5; ++i) AddFilledSquare(Base(), -40000 + i * 10000, -40000, 5000, RGB(255, 0, 0));
  // The device asks this callback whether to stop, and it says yes from the first call on. The
  // list drawing and the document drawing above it must both pass that on as false.
  CDibGDC dc(10, 10, 32, StopAlways, nullptr);
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  EXPECT_FALSE(DrawDisplayList(Base()->GetDisplayList(), &dc, &all, false));
  EXPECT_FALSE(doc.Draw(&dc, &all, false));
}

TEST_F(DocDrawTest, SelectedOnlyDrawsTheSelection)
{
  DL_Area* a = AddFilledSquare(Base(), -40000, -40000, 30000, RGB(255, 0, 0));
  DL_Area* b = AddFilledSquare(Base(), 10000, 10000, 30000, RGB(0, 0, 255));
  // Both flags are set by hand, so the result does not hang on the state in which the helper
  // leaves a new object.
  a->m_flags &= ~DOF_SELECTED;
  b->m_flags |= DOF_SELECTED;
  Picture p;
  EXPECT_TRUE(DrawDisplayList(Base()->GetDisplayList(), &p.dc, nullptr, true));
  EXPECT_EQ(p.At(25, 25), RGB(255, 255, 255));
  EXPECT_EQ(p.At(75, 75), RGB(0, 0, 255));
}

TEST_F(DocDrawTest, PrintTilesAppearOnlyOnBitmapDevices)
{
  doc.m_printTiles = {RECT{-45000, -45000, -5000, -5000}, RECT{5000, 5000, 45000, 45000}};
  Picture p;  // a bitmap device (kind 4)
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  ASSERT_TRUE(doc.Draw(&p.dc, &all, false));
  // The tile's red outline at its left edge.
  const COLORREF edge = p.At(5, 25);
  // The tile starts at -45000, which is pixel 5, and row 25 lies between its top and bottom. The
  // limits are loose so that a blend of the outline with its surroundings still counts as red.
  EXPECT_GT(GetRValue(edge), 200);
  EXPECT_LT(GetGValue(edge), 120);
  doc.m_printTiles.clear();
}

TEST_F(DocDrawTest, MetafilesDrawTheWholeSpace)
{
  const RECT frame{0, 0, 100, 100};
  CMetafileGDC mf(nullptr, &frame, "test");
  ASSERT_NE(mf.GetHGDC(), nullptr);
  RECT update{0, 0, 10, 10};
  EXPECT_TRUE(doc.Draw(&mf, &update, false));
  // Draw writes the widened area back into the caller's rectangle, so a caller that needs its own
  // rectangle afterwards must keep a copy.
  EXPECT_EQ(update.left, g_logSpaceMin);
  EXPECT_EQ(update.bottom, g_logSpaceMax);
}

TEST_F(DocDrawTest, BoundsOfTheVisibleLayers)
{
  AddFilledSquare(Base(), -40000, -30000, 20000, RGB(255, 0, 0));
  PlotLayer* second = doc.GetLayerList().AddLayer(nullptr, false);
  AddFilledSquare(second, 10000, 10000, 30000, RGB(0, 0, 255));
  ASSERT_TRUE(doc.ComputeBounds(true, false, false, true, false, false, false, false));
  EXPECT_LE(doc.m_mapFrame.bounds.left, -40000);
  EXPECT_GE(doc.m_mapFrame.bounds.right, 40000);
  // Without the second layer the right edge comes from the first square alone, which ends at
  // -20000, hence a bound below zero.
  second->SetVisible(false, false);
  ASSERT_TRUE(doc.ComputeBounds(true, false, false, true, false, false, false, false));
  EXPECT_LT(doc.m_mapFrame.bounds.right, 0);
}

int g_invalidations = 0;
void CountInvalidation(CView*, const RECT*) { ++g_invalidations; }

TEST_F(DocDrawTest, InvalidateViewsReachesEveryView)
{
  CView a, b;
  doc.AddView(&a);
  doc.AddView(&b);
  CPlotDoc::ViewInvalidateHook old = CPlotDoc::SetViewInvalidateHook(CountInvalidation);
  g_invalidations = 0;
  doc.InvalidateViews(nullptr);
  EXPECT_EQ(g_invalidations, 2);
  CPlotDoc::SetViewInvalidateHook(old);
  // The views are locals and die before the fixture's document, so they are taken off its list
  // first.
  doc.RemoveView(&a);
  doc.RemoveView(&b);
}
}  // namespace

namespace {
// The worker writes this and the test reads it after join, which orders the two accesses without a
// lock.
const CObjectDocument* g_drawingDoc = nullptr;
bool RecordDrawingDocument(PlotLayer*, CProgressGDC*, const RECT*, bool, const InsetRecord*)
{
  g_drawingDoc = &DrawingObjectDocument();
  return true;
}
}  // namespace

TEST_F(DocDrawTest, ObjectsOnAWorkerThreadReadTheDocumentBeingDrawn)
{
  // The worker draws this document while another one is current on the
  // user-interface thread: objects must read the one being drawn.
  CPlotDoc other;
  CurrentDocScope current(&other, nullptr);
  Base()->SetMapType(MAP_PRISM);
  MapTypeDrawProc old = SetMapTypeDrawProc(MAP_PRISM, RecordDrawingDocument);
  g_drawingDoc = nullptr;
  std::thread worker([this] {
    Picture p;
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    doc.Draw(&p.dc, &all, false);
  });
  worker.join();
  SetMapTypeDrawProc(MAP_PRISM, old);
  Base()->SetMapType(MAP_BASE);
  EXPECT_EQ(g_drawingDoc, static_cast<const CObjectDocument*>(&doc));
  // After the drawing the thread's own scope is gone again.
  EXPECT_NE(&DrawingObjectDocument(), static_cast<const CObjectDocument*>(&doc));
}
