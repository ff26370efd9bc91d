// Document drawing around the layers: the collar and the under-map
// graticule through the frame-element drawers, outline clipping, the device
// kinds that draw the whole space, the print tiles, and the order in which a
// layer draws its parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/LayerDraw.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "view/DrawingContexts.h"

namespace {

using Picture = lxtest::DrawPicture;
using lxtest::AddFilledSquare;

// What the installed drawers saw, in order.
struct Call {
  std::string what;
  // A copy and not the pointer, because Draw may change the caller's rectangle, as the metafile
  // test shows.
  RECT rect;
  int mode;
  // Stays 0 for the drawers that get no second mode.
  int mode2;
};
// The fakes are plain functions without a fixture to write to, so they report through globals. The
// order of the entries is the order of drawing.
std::vector<Call> g_calls;
// Set to false by a test to play a drawer that was stopped.
bool g_graticuleResult = true;
RECT g_graticuleExtent{0, 0, 0, 0};
RECT g_collarExtent{0, 0, 0, 0};

// Logs each call, whether it draws or measures. With mode 1 it also stores the extent in the
// document's graticule record, where the measured size is expected.
bool FakeGraticule(CPlotDoc* doc, CProgressGDC*, const RECT* rect, int mode, int mode2)
{
  g_calls.push_back({"graticule", *rect, mode, mode2});
  if (mode == 1)  // measuring: the extent goes into the record
    doc->m_mapFrame.graticule.DrawnExtent = g_graticuleExtent;
  return g_graticuleResult;
}
bool FakeCollar(CPlotDoc*, CProgressGDC*, const RECT* rect, int mode)
{
  g_calls.push_back({"collar", *rect, mode, 0});
  return true;
}
// Logs nothing, so measuring the collar leaves no entry in g_calls.
bool FakeCollarExtent(const CPlotDoc*, RECT* out)
{
  *out = g_collarExtent;
  return true;
}
bool FakePosted(PlotLayer*, CProgressGDC*, const RECT* rect)
{
  g_calls.push_back({"posted", *rect, 0, 0});
  return true;
}
// Takes the place of the content drawing for MAP_HATCH. A layer has to be given that map type for
// "content" to appear in the log; other layers draw their objects as usual.
bool LoggingContent(PlotLayer*, CProgressGDC*, const RECT* rect, bool, const InsetRecord*)
{
  g_calls.push_back({"content", *rect, 0, 0});
  return true;
}

// Swaps the document's frame drawers and the content drawing of one map type for logging fakes, so
// a test can read from g_calls what Draw or DrawLayer called, in which order and with which
// rectangle. The tests that look at pixels use a picture instead.
class DocFrameDrawTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    // The globals outlive a test, so the log and the result are reset before each one.
    g_calls.clear();
    g_graticuleResult = true;
    DocDrawHooks hooks;
    hooks.drawGraticule = FakeGraticule;
    hooks.drawMapCollar = FakeCollar;
    hooks.getCollarExtent = FakeCollarExtent;
    hooks.drawPostedData = FakePosted;
    // Setting the hooks hands back the earlier ones, which are kept for TearDown; the same goes
    // for the draw procedure below.
    oldHooks = SetDocDrawHooks(hooks);
    oldContent = SetMapTypeDrawProc(MAP_HATCH, LoggingContent);
  }
  // Puts the earlier procedures back in reverse order, so the fakes do not reach the tests that
  // run afterwards.
  void TearDown() override
  {
    SetMapTypeDrawProc(MAP_HATCH, oldContent);
    SetDocDrawHooks(oldHooks);
    DocFixture::TearDown();
  }
  PlotLayer* Base() { return doc->GetActiveLayer(); }
  std::vector<std::string> Sequence() const
  {
    std::vector<std::string> out;
    for (const Call& c : g_calls)
      out.push_back(c.what);
    return out;
  }
  // The graticule drawn under the map: 0x100, 0x80 and bit 0x1.
  void UnderMapGraticule() { doc->m_mapFrame.graticule.Flags = 0x100 | 0x80 | 0x1; }
  // Sets the shape and the flag together, since the outline clips only while MFF_CLIP_OUTLINE is
  // set.
  void ClipToOutline(const GRECT& r)
  {
    doc->m_mapFrame.outline.PolygonFromRect(r);
    doc->m_mapFrame.flags |= MFF_CLIP_OUTLINE;
  }

  DocDrawHooks oldHooks;
  MapTypeDrawProc oldContent = nullptr;
  // The whole logical space, so that the update rectangle itself cuts nothing off.
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
};

TEST_F(DocFrameDrawTest, HiddenLayersLeaveOnlyTheCollarAndTheUnderMapGraticule)
{
  Base()->SetMapType(MAP_HATCH);
  // The layer has the logged map type, so "content" would show up if the hidden layer were drawn
  // after all.
  Base()->SetVisible(false, false);
  doc->m_mapFrame.collar.ShowCollar = 1;
  UnderMapGraticule();
  Picture p;
  RECT update{-10000, -10000, 10000, 10000};
  ASSERT_TRUE(doc->Draw(&p.dc, &update, false));
  ASSERT_EQ(Sequence(), (std::vector<std::string>{"collar", "graticule"}));
  // Mode 0 is drawing; the measuring call would come with mode 1.
  EXPECT_EQ(g_calls[0].mode, 0);
  EXPECT_EQ(g_calls[0].rect.left, -10000);
  EXPECT_EQ(g_calls[1].mode, 0);
  // The document's own pass under the map gives 1 here, while the pass inside a layer gives 2 or
  // 3, as a later test checks.
  EXPECT_EQ(g_calls[1].mode2, 1);
  // Layers only: not even those.
  g_calls.clear();
  ASSERT_TRUE(doc->Draw(&p.dc, &update, true));
  EXPECT_TRUE(g_calls.empty());
  // The bounds of the visible layers are empty; with the frame elements
  // they are the measured extents.
  EXPECT_FALSE(doc->ComputeBounds(true, false, false, true, false, false, false, false));
  EXPECT_GT(doc->m_mapFrame.bounds.left, doc->m_mapFrame.bounds.right);
  g_graticuleExtent = RECT{-3000, -2000, 3000, 2000};
  g_collarExtent = RECT{-4000, -1000, 1000, 5000};
  EXPECT_TRUE(doc->ComputeBounds(true, false, false, true, false, false, true, false));
  // The union of both extents: left and bottom come from the collar, top and right from the
  // graticule.
  EXPECT_TRUE(lxtest::SameRect(doc->m_mapFrame.bounds, RECT{-4000, -2000, 3000, 5000}));
}

TEST_F(DocFrameDrawTest, TheGraticuleIsDrawnUnderTheMapOnlyWithAllItsBits)
{
  struct Case {
    LONG state;
    bool drawn;
  };
  // 0x100 and 0x80 are both required, together with at least one of 0x1 and 0x2. The last three
  // cases each lack one of these parts.
  const Case cases[] = {
      {0x100 | 0x80 | 0x1, true}, {0x100 | 0x80 | 0x2, true}, {0x100 | 0x80, false},
      {0x80 | 0x1, false},        {0x100 | 0x1, false},
  };
  // With the layer hidden and no collar shown, any entry in the log must be the graticule under
  // the map.
  Base()->SetVisible(false, false);
  for (const Case& c : cases) {
    doc->m_mapFrame.graticule.Flags = c.state;
    g_calls.clear();
    Picture p;
    ASSERT_TRUE(doc->Draw(&p.dc, &all, false));
    EXPECT_EQ(!g_calls.empty(), c.drawn) << std::hex << c.state;
  }
}

TEST_F(DocFrameDrawTest, AStoppedGraticuleEndsTheDrawingBeforeTheLayers)
{
  Base()->SetMapType(MAP_HATCH);
  UnderMapGraticule();
  // The false result has to come out of Draw and end it: the visible layer below would otherwise
  // add "content" to the log.
  g_graticuleResult = false;
  Picture p;
  EXPECT_FALSE(doc->Draw(&p.dc, &all, false));
  EXPECT_EQ(Sequence(), (std::vector<std::string>{"graticule"}));
}

TEST_F(DocFrameDrawTest, OutlineClippingGivesTheFrameElementsTheClipBounds)
{
  doc->m_mapFrame.collar.ShowCollar = 1;
  UnderMapGraticule();
  ClipToOutline(GRECT{-20000, -15000, 25000, 30000});
  Base()->SetVisible(false, false);
  Picture p;
  // Larger than the outline on every side, so the rectangles seen by the drawers can only come
  // from the clip.
  RECT update{-50000, -50000, 50000, 50000};
  ASSERT_TRUE(doc->Draw(&p.dc, &update, false));
  // Without this the loop would pass on an empty log.
  ASSERT_EQ(g_calls.size(), 2u);
  for (const Call& c : g_calls)
    EXPECT_TRUE(lxtest::SameRect(c.rect, RECT{-20000, -15000, 25000, 30000})) << c.what;
  // The clip is given back afterwards.
  EXPECT_FALSE(p.dc.HasClipPolygon());
}

TEST_F(DocFrameDrawTest, AnOutlineOutsideTheClipDrawsNeitherAndIsNoError)
{
  doc->m_mapFrame.collar.ShowCollar = 1;
  UnderMapGraticule();
  ClipToOutline(GRECT{20000, 20000, 40000, 40000});
  Base()->SetVisible(false, false);
  Picture p;
  // The upper left quarter, which has no point in common with the outline, so the intersection is
  // empty.
  IMARECT clip{-50000, -50000, 0, 0};
  p.dc.SetClipRect(&clip);
  // An empty intersection means there is nothing to draw, which counts as success and not as a
  // stopped drawing.
  EXPECT_TRUE(doc->Draw(&p.dc, &all, false));
  EXPECT_TRUE(g_calls.empty());
  // The context keeps its own clip.
  CImaPolygon now;
  ASSERT_TRUE(p.dc.GetClipPolygon(&now));
  EXPECT_NEAR(now.GetBounds().right, 0, 1);
}

TEST_F(DocFrameDrawTest, MetafilesGetTheWholeSpaceUnclippedWhateverTheUpdateRectangle)
{
  Base()->SetMapType(MAP_HATCH);
  const RECT frame{0, 0, 100, 100};
  CMetafileGDC mf(nullptr, &frame, "test");
  ASSERT_NE(mf.GetHGDC(), nullptr);
  IMARECT clip{0, 0, 10, 10};
  // Set so that there is a clip to lose: Draw has to take it off a metafile.
  mf.SetClipRect(&clip);
  RECT update{0, 0, 10, 10};
  ASSERT_TRUE(doc->Draw(&mf, &update, false));
  EXPECT_FALSE(mf.HasClipPolygon());
  ASSERT_EQ(Sequence(), (std::vector<std::string>{"content", "posted"}));
  EXPECT_EQ(g_calls[0].rect.left, g_logSpaceMin);
  EXPECT_EQ(g_calls[0].rect.right, g_logSpaceMax);
  // The update rectangle works both ways: for a metafile Draw widens the caller's copy to the
  // whole space.
  EXPECT_EQ(update.top, g_logSpaceMin);
  EXPECT_EQ(update.bottom, g_logSpaceMax);
  // A bitmap keeps the rectangle it was given.
  g_calls.clear();
  Picture p;
  RECT small{0, 0, 10, 10};
  ASSERT_TRUE(doc->Draw(&p.dc, &small, false));
  EXPECT_EQ(g_calls[0].rect.right, 10);
}

TEST_F(DocFrameDrawTest, ThreePrintTilesAreRedAndNumbered)
{
  Base()->SetVisible(false, false);
  doc->m_printTiles = {RECT{-48000, -20000, -18000, 20000}, RECT{-15000, -20000, 15000, 20000},
                       RECT{18000, -20000, 48000, 20000}};
  Picture p;
  ASSERT_TRUE(doc->Draw(&p.dc, &all, false));
  // Accepts shades near red rather than the exact colour, so slightly blended pixels still count.
  auto red = [](COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 120 && GetBValue(c) < 120; };
  // Each tile's left edge is red, and red marks are drawn around its centre
  // (its number); the three numbers differ.
  std::vector<std::vector<bool>> numbers;
  for (const RECT& t : doc->m_printTiles) {
    // The picture has 1000 units to a pixel and starts at -50000, so the first tile runs from
    // pixel 2 to 32 across and from 30 to 70 down.
    const int left = (t.left + 50000) / 1000;
    const int right = (t.right + 50000) / 1000;
    const int top = (t.top + 50000) / 1000;
    const int bottom = (t.bottom + 50000) / 1000;
    EXPECT_TRUE(red(p.At(left, (top + bottom) / 2))) << left;
    std::vector<bool> mask;
    int marks = 0;
    // Staying 3 pixels inside keeps the red border out of the mask, so the marks found belong to
    // the number. All tiles are equally large, which gives masks of the same 24 by 34 pixels that
    // can be compared place by place.
    for (int y = top + 3; y < bottom - 3; ++y)
      for (int x = left + 3; x < right - 3; ++x) {
        const bool r = red(p.At(x, y));
        mask.push_back(r);
        marks += r ? 1 : 0;
      }
    EXPECT_GT(marks, 0) << "tile at " << left;
    numbers.push_back(mask);
  }
  EXPECT_NE(numbers[0], numbers[1]);
  EXPECT_NE(numbers[1], numbers[2]);
  doc->m_printTiles.clear();
}

// --- A layer's own drawing --------------------------------------------------

TEST_F(DocFrameDrawTest, ALayerDrawsGraticuleBelowContentPostedDataAndGraticuleAbove)
{
  Base()->SetMapType(MAP_HATCH);
  Base()->SetGraticuleLayer(true);
  // Two passes are asked for, one below and one above the content; taking 0x8 away further down
  // removes the one above.
  doc->m_mapFrame.graticule.Flags = 0x1 | 0x4 | 0x8;
  Picture p;
  // Called on the layer directly, so the document's own graticule under the map cannot mix into
  // the log.
  ASSERT_TRUE(DrawLayer(Base(), &p.dc, &all, false, nullptr));
  ASSERT_EQ(Sequence(), (std::vector<std::string>{"graticule", "content", "posted", "graticule"}));
  EXPECT_EQ(g_calls[0].mode2, 3);  // without 0x100
  doc->m_mapFrame.graticule.Flags |= 0x100;
  g_calls.clear();
  ASSERT_TRUE(DrawLayer(Base(), &p.dc, &all, false, nullptr));
  // With 0x100 set, the pass below the content gets 2 in place of 3.
  EXPECT_EQ(g_calls[0].mode2, 2);
  // Only below.
  doc->m_mapFrame.graticule.Flags = 0x1 | 0x4;
  g_calls.clear();
  ASSERT_TRUE(DrawLayer(Base(), &p.dc, &all, false, nullptr));
  EXPECT_EQ(Sequence(), (std::vector<std::string>{"graticule", "content", "posted"}));
  // The selection alone: no graticule, no posted data.
  g_calls.clear();
  // The flag for the selection is on: the content drawer still runs, and everything around it is
  // left out.
  ASSERT_TRUE(DrawLayer(Base(), &p.dc, &all, true, nullptr));
  EXPECT_EQ(Sequence(), (std::vector<std::string>{"content"}));
  // A layer that is not the graticule layer draws no graticule.
  Base()->SetGraticuleLayer(false);
  g_calls.clear();
  ASSERT_TRUE(DrawLayer(Base(), &p.dc, &all, false, nullptr));
  EXPECT_EQ(Sequence(), (std::vector<std::string>{"content", "posted"}));
}

TEST_F(DocFrameDrawTest, OutlineClippingCutsALayersObjects)
{
  // Covers -40000 to 40000 both ways, so it reaches well past the outline, which starts at 0.
  AddFilledSquare(Base(), -40000, -40000, 80000, RGB(0, 0, 255));
  ClipToOutline(GRECT{0, 0, 50000, 50000});
  Picture p;
  ASSERT_TRUE(doc->Draw(&p.dc, &all, false));
  const COLORREF white = RGB(255, 255, 255);
  // Pixel 70 lies at 20000, within both the square and the outline. Pixel 30 lies at -20000,
  // within the square but outside the outline, so it shows the cut.
  EXPECT_NE(p.At(70, 70), white);  // inside the outline
  EXPECT_EQ(p.At(30, 30), white);  // cut away
  EXPECT_FALSE(p.dc.HasClipPolygon());
  // Without the clip bit the whole square is drawn.
  doc->m_mapFrame.flags &= ~MFF_CLIP_OUTLINE;
  // A fresh picture, so that no pixels of the clipped drawing can be mistaken for the new one.
  Picture q;
  ASSERT_TRUE(doc->Draw(&q.dc, &all, false));
  EXPECT_NE(q.At(30, 30), white);
}

TEST_F(DocFrameDrawTest, ALayerWhoseOutlineLiesOutsideTheClipDrawsNoContentAndSucceeds)
{
  Base()->SetMapType(MAP_HATCH);
  ClipToOutline(GRECT{20000, 20000, 40000, 40000});
  Picture p;
  IMARECT clip{-50000, -50000, 0, 0};
  p.dc.SetClipRect(&clip);
  EXPECT_TRUE(DrawLayer(Base(), &p.dc, &all, false, nullptr));
  // An empty log covers the posted data as well as the content: neither drawer is called once the
  // clip turns out empty.
  EXPECT_TRUE(g_calls.empty());
}

}  // namespace
