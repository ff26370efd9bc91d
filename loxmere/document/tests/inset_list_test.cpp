// Insets: a new inset's region and box, the next names, the reorders and
// deletion keeping the active inset, layer references after a deletion,
// hidden insets in the bounds and the click, and drawing through the
// content transform inside the box.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/Globals.h"
#include "document/InsetList.h"
#include "document/LayerList.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "geom/Rect.h"

namespace {

class InsetListTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    g_logPerInch = 1000;
  }
  std::vector<std::string> Names() const
  {
    std::vector<std::string> out;
    for (const InsetRecord& r : doc->m_insets.insets)
      out.push_back(r.name.GetString());
    return out;
  }
  void Add(std::initializer_list<const char*> names)
  {
    for (const char* n : names) {
      InsetRecord r;
      r.name = n;
      doc->m_insets.insets.push_back(r);
    }
  }
  void Select(std::initializer_list<int> indexes)
  {
    doc->m_insets.SetAllSelected(false);
    for (int i : indexes)
      doc->m_insets.insets[static_cast<size_t>(i)].SetSelected(true);
  }
  std::string Active() const
  {
    const InsetRecord* a = doc->m_insets.GetActive();
    return a ? a->name.GetString() : "none";
  }
  // An inset showing source at box (both page rectangles).
  InsetRecord& Place(int index, const GRECT& source, const GRECT& box)
  {
    InsetRecord& r = doc->m_insets.insets[static_cast<size_t>(index)];
    r.frame.m_rect = source;
    CAffine2D m;
    RectToRectTransform(source, box, &m);
    *r.frame.EnsureTransform() = m;
    r.frame.m_bounds = RECT{static_cast<LONG>(box.left), static_cast<LONG>(box.top), static_cast<LONG>(box.right),
                            static_cast<LONG>(box.bottom)};
    RectToRectTransform(source, box, &r.contentTransform);
    return r;
  }
};

TEST_F(InsetListTest, ANewInsetInAnEmptyDocumentTakesThePageLessATenth)
{
  doc->m_pageRect = RECT{-5000, -6000, 5000, 6000};
  Layers().GetFirstLayer()->SetName("Only");
  const int index = CreateInset(doc.get(), nullptr, 2.0, POINT{3, 4}, 0);
  ASSERT_EQ(index, 0);
  const InsetRecord& r = doc->m_insets.insets[0];
  EXPECT_STREQ(r.name.GetString(), "Inset 1");
  EXPECT_EQ(r.flags, 1u);
  EXPECT_EQ(r.frame.m_flags & kInsetFrameFlag, kInsetFrameFlag);
  EXPECT_EQ(r.frame.m_fill.fgColor, 0xFFFFFFu);
  EXPECT_EQ(r.frame.m_fill.pattern, -2);
  // Source: 10 000 x 12 000 less a tenth on each side.
  EXPECT_DOUBLE_EQ(r.frame.m_rect.left, -4000);
  EXPECT_DOUBLE_EQ(r.frame.m_rect.top, -4800);
  EXPECT_DOUBLE_EQ(r.frame.m_rect.right, 4000);
  EXPECT_DOUBLE_EQ(r.frame.m_rect.bottom, 4800);
  // The lower-left quarter is 2000 x 2400: its smaller side is 2 in already.
  EXPECT_EQ(r.frame.m_bounds.left, -4000);
  EXPECT_EQ(r.frame.m_bounds.bottom, 4800);
  EXPECT_EQ(r.frame.m_bounds.right, -2000);
  EXPECT_EQ(r.frame.m_bounds.top, 2400);
  EXPECT_EQ(r.zoom, 2.0);
  EXPECT_EQ(r.origin.x, 3);
  ASSERT_EQ(r.layers.size(), 1u);
  EXPECT_EQ(r.layers[0], Layers().GetFirstLayer());
  // The content fills the box.
  const GPOINT corner = r.contentTransform.Apply(GPOINT{4000, -4800});
  EXPECT_NEAR(corner.x, -2000, 1e-6);
  EXPECT_NEAR(corner.y, 2400, 1e-6);
}

TEST_F(InsetListTest, ASmallRegionGetsABoxOfAtLeastTwoInchesKeepingItsShape)
{
  lxtest::AddFilledSquare(Layers().GetFirstLayer(), 0, 0, 1600, RGB(0, 0, 0));
  const int index = CreateInset(doc.get(), "Small", 1.0, POINT{0, 0}, 0);
  const InsetRecord& r = doc->m_insets.insets[static_cast<size_t>(index)];
  EXPECT_STREQ(r.name.GetString(), "Small");
  const RECT& box = r.frame.m_bounds;
  // A quarter of 1600 is 400: grown to two inches on each side (square).
  EXPECT_EQ(box.right - box.left, 2000);
  EXPECT_EQ(box.bottom - box.top, 2000);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.bottom, 1600);
}

TEST_F(InsetListTest, TheNextNameCountsPastEveryInsetNumber)
{
  struct Case {
    std::vector<const char*> names;
    const char* next;
  };
  const Case cases[] = {
      {{}, "Inset 1"},
      {{"Inset 2", "Harbour"}, "Inset 3"},
      {{"Inset 9"}, "Inset 10"},
      {{"Inset ab"}, "Inset 2"},  // letters count as 0, the count as 1
      {{"Inset 1", "Inset 7"}, "Inset 8"},
      {{"inset 40"}, "Inset 2"},  // the prefix is case-sensitive
  };
  for (const Case& c : cases) {
    InsetList list;
    for (const char* n : c.names) {
      InsetRecord r;
      r.name = n;
      list.insets.push_back(r);
    }
    EXPECT_STREQ(NextInsetName(list).GetString(), c.next) << c.names.size();
  }
  InsetList list;
  InsetRecord r;
  r.name = "Harbour";
  list.insets.push_back(r);
  EXPECT_EQ(FindInsetByName(list, "Harbour"), 0);
  EXPECT_EQ(FindInsetByName(list, "harbour"), -1);
}

TEST_F(InsetListTest, ReordersMoveBlocksAndKeepTheActiveInset)
{
  struct Case {
    std::vector<int> selected;
    int op;  // 0 forward, 1 backward, 2 to the back, 3 to the front
    std::vector<std::string> order;
    int moved;
  };
  const Case cases[] = {
      {{3}, 0, {"I0", "I1", "I2", "I3"}, 0},
      {{1, 2}, 0, {"I0", "I3", "I1", "I2"}, 2},
      {{0}, 1, {"I0", "I1", "I2", "I3"}, 0},
      {{1, 2}, 1, {"I1", "I2", "I0", "I3"}, 2},
      {{2, 3}, 2, {"I2", "I3", "I0", "I1"}, 2},
      {{0, 2}, 3, {"I1", "I3", "I0", "I2"}, 2},
  };
  for (const Case& c : cases) {
    doc->m_insets.Clear();
    Add({"I0", "I1", "I2", "I3"});
    doc->m_insets.activeIndex = 1;
    doc->m_insets.SetAllSelected(false);
    for (int i : c.selected)
      doc->m_insets.insets[static_cast<size_t>(i)].SetSelected(true);
    InsetList& l = doc->m_insets;
    const int moved = c.op == 0   ? l.MoveSelectedForward()
                      : c.op == 1 ? l.MoveSelectedBackward()
                      : c.op == 2 ? l.MoveSelectedTo(0)
                                  : l.MoveSelectedTo(l.GetCount());
    EXPECT_EQ(Names(), c.order) << c.op;
    EXPECT_EQ(moved, c.moved) << c.op;
    EXPECT_EQ(Active(), "I1") << c.op;
    for (const InsetRecord& r : l.insets)
      EXPECT_EQ(r.flags & INSET_ACTIVE_MARK, 0u);
  }
}

TEST_F(InsetListTest, DeletingKeepsTheActiveInsetOrTheIndexOfADeletedOne)
{
  Add({"I0", "I1", "I2", "I3", "I4"});
  doc->m_insets.activeIndex = 2;
  int focus = 0;
  // An inset below the active one: the same inset stays active.
  Select({0});
  EXPECT_EQ(doc->m_insets.DeleteSelected(doc.get(), &focus), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"I1", "I2", "I3", "I4"}));
  EXPECT_EQ(Active(), "I2");
  EXPECT_EQ(focus, 0);
  // The active inset itself: the inset that now has its index.
  Select({1});
  EXPECT_EQ(doc->m_insets.DeleteSelected(doc.get(), &focus), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"I1", "I3", "I4"}));
  EXPECT_EQ(Active(), "I3");
  EXPECT_EQ(focus, 0);
  // The active last inset: the new last one.
  doc->m_insets.activeIndex = 2;
  Select({2});
  EXPECT_EQ(doc->m_insets.DeleteSelected(doc.get(), &focus), 1);
  EXPECT_EQ(Active(), "I3");
  EXPECT_EQ(focus, 1);
  // The last ones.
  Select({0, 1});
  EXPECT_EQ(doc->m_insets.DeleteSelected(doc.get(), &focus), 2);
  EXPECT_EQ(doc->m_insets.GetCount(), 0);
  EXPECT_EQ(doc->m_insets.activeIndex, -1);
  EXPECT_EQ(focus, -1);
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(InsetListTest, ReferencesFollowTheLayerListAndAnEmptyInsetStillDrawsItsFrame)
{
  PlotLayer* a = Layers().GetFirstLayer();
  PlotLayer* b = Layers().AddLayer("B", false);
  PlotLayer* c = Layers().AddLayer("C", false);
  Add({"P"});
  InsetRecord& r = Place(0, GRECT{-40000, -40000, 40000, 40000}, GRECT{0, 0, 20000, 20000});
  r.layers = {c, a, b};
  doc->m_insets.SyncLayers(&Layers());
  EXPECT_EQ(r.layers, (std::vector<PlotLayer*>{a, b, c})) << "list order";
  r.layers = {b};
  Layers().SetActiveLayer(a);
  b->SetManagerSelected(true);
  ASSERT_NE(Layers().DeleteMarkedLayers(), nullptr);
  EXPECT_TRUE(r.layers.empty());
  // The frame (black outline, red fill) still draws.
  vkc::InitLineBundle(&r.frame.m_line, RGB(0, 0, 0), 0, 0);
  r.frame.m_fill.fgColor = RGB(255, 0, 0);
  lxtest::DrawPicture pic;
  ASSERT_TRUE(doc->Draw(&pic.dc, nullptr, false));
  EXPECT_EQ(pic.At(50, 60), RGB(0, 0, 0)) << "the frame's edge";
  EXPECT_EQ(pic.At(60, 60), RGB(255, 0, 0)) << "inside: the fill";
}

TEST_F(InsetListTest, AHiddenInsetCountsForTheBoundsAndTheClickButIsNotDrawn)
{
  Add({"P", "Q"});
  Place(0, GRECT{0, 0, 1000, 1000}, GRECT{5000, 5000, 7000, 7000});
  Place(1, GRECT{0, 0, 1000, 1000}, GRECT{6000, 6000, 9000, 9000});
  doc->m_insets.insets[1].SetVisible(false, false);
  const RECT frames = doc->m_insets.GetFramesBounds();
  EXPECT_TRUE(lxtest::SameRect(frames, RECT{5000, 5000, 9000, 9000}));
  // The last frame that holds the point wins, hidden or not.
  EXPECT_EQ(doc->m_insets.HitTest(GPOINT{6500, 6500}), 1);
  EXPECT_EQ(doc->m_insets.HitTest(GPOINT{5500, 5500}), 0);
  EXPECT_EQ(doc->m_insets.HitTest(GPOINT{100, 100}), -1);
  // The document's bounds with the insets hold both frames.
  doc->ComputeBounds(false, true, false, true, true, true, false, true);
  EXPECT_LE(doc->m_mapFrame.bounds.left, 5000);
  EXPECT_GE(doc->m_mapFrame.bounds.right, 9000);
  // The hidden one draws nothing: its own area stays white.
  vkc::InitLineBundle(&doc->m_insets.insets[1].frame.m_line, RGB(0, 0, 0), 0, 30);
  doc->m_insets.insets[1].frame.m_fill.fgColor = RGB(255, 0, 0);
  lxtest::DrawPicture pic;
  ASSERT_TRUE(doc->Draw(&pic.dc, nullptr, false));
  EXPECT_EQ(pic.At(58, 58), RGB(255, 255, 255));
}

TEST_F(InsetListTest, TheInsetShowsItsLayersThroughTheContentTransformInsideTheBox)
{
  PlotLayer* base = Layers().GetFirstLayer();
  // A green square in the north-east of the map, and the inset showing the
  // north-east quarter at twice the size in the south-west.
  lxtest::AddFilledSquare(base, 10000, -30000, 10000, RGB(0, 160, 0));
  Add({"North-east"});
  InsetRecord& r = Place(0, GRECT{0, -40000, 40000, 0}, GRECT{-45000, -5000, -5000, 35000});
  r.layers = {base};
  // Partly outside the region: cut at the box's right edge.
  lxtest::AddFilledSquare(base, 38000, -10000, 10000, RGB(0, 0, 255));
  lxtest::DrawPicture pic;
  ASSERT_TRUE(doc->Draw(&pic.dc, nullptr, false));
  // The square itself at (60..70, 20..30) pixels.
  EXPECT_EQ(pic.At(65, 25), RGB(0, 160, 0));
  // Through the inset: x -45000 + (15000 - 0) * 1 ... the centre (15000,
  // -25000) goes to (-30000, 10000): pixel (20, 60).
  EXPECT_EQ(pic.At(20, 60), RGB(0, 160, 0));
  // Inside the box the second square shows to the box's edge, not beyond.
  EXPECT_EQ(pic.At(44, 80), RGB(0, 0, 255));
  EXPECT_EQ(pic.At(47, 80), RGB(255, 255, 255));
  // The invalidation of a change in the square reaches the inset's copy.
  const RECT shown = r.ContentToPage(RECT{10000, -30000, 20000, -20000});
  EXPECT_TRUE(lxtest::SameRect(shown, RECT{-35000, 5000, -25000, 15000}));
  RECT affected;
  RectSetEmpty(&affected);
  r.AddAffectedArea(&affected);
  EXPECT_TRUE(lxtest::SameRect(affected, RECT{-45000, -40000, 40000, 35000}));
}

TEST_F(InsetListTest, ADrawingOfPartOfTheBoxDrawsOnlyWhatFallsInThatPart)
{
  // The box spans pixels 5..45; the drawing rectangle ends at pixel 12.
  // The red square's copy lies in it, the green square's copy beyond it:
  // only the red one is drawn (the plain map outside the rectangle is not
  // drawn either).
  PlotLayer* base = Layers().GetFirstLayer();
  lxtest::AddFilledSquare(base, 10000, -30000, 10000, RGB(0, 160, 0));
  lxtest::AddFilledSquare(base, 0, -30000, 6000, RGB(200, 0, 0));
  Add({"North-east"});
  InsetRecord& r = Place(0, GRECT{0, -40000, 40000, 0}, GRECT{-45000, -5000, -5000, 35000});
  r.layers = {base};
  lxtest::DrawPicture whole;
  ASSERT_TRUE(doc->Draw(&whole.dc, nullptr, false));
  EXPECT_EQ(whole.At(20, 60), RGB(0, 160, 0));
  EXPECT_EQ(whole.At(8, 58), RGB(200, 0, 0));
  RECT part{-50000, -50000, -38000, 50000};
  lxtest::DrawPicture pic;
  ASSERT_TRUE(doc->Draw(&pic.dc, &part, false));
  EXPECT_EQ(pic.At(8, 58), RGB(200, 0, 0));
  EXPECT_EQ(pic.At(20, 60), RGB(255, 255, 255));
  // A rectangle given bottom to top is the same rectangle.
  RECT upside{-50000, 50000, -38000, -50000};
  lxtest::DrawPicture flipped;
  ASSERT_TRUE(doc->Draw(&flipped.dc, &upside, false));
  EXPECT_EQ(flipped.At(8, 58), RGB(200, 0, 0));
  EXPECT_EQ(flipped.At(20, 60), RGB(255, 255, 255));
}

TEST_F(InsetListTest, InsetsDrawnOnTwoDrawingThreadsUseTheirOwnStateWhileTheInterfaceThreadMovesOn)
{
  // Two views' drawing threads draw the document with an inset while the
  // user-interface thread switches the current document and the active
  // layer: both pictures equal the one drawn alone.
  PlotLayer* base = Layers().GetFirstLayer();
  PlotLayer* other = Layers().AddLayer("Other", false);
  lxtest::AddFilledSquare(base, 10000, -30000, 10000, RGB(0, 160, 0));
  lxtest::AddFilledSquare(other, -30000, 10000, 10000, RGB(160, 0, 0));
  Add({"North-east"});
  InsetRecord& r = Place(0, GRECT{0, -40000, 40000, 0}, GRECT{-45000, -5000, -5000, 35000});
  r.layers = {base, other};
  doc->m_insets.activeIndex = 0;
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  lxtest::DrawPicture reference;
  ASSERT_TRUE(doc->Draw(&reference.dc, &all, false));
  std::atomic<int> drawn{0};
  auto drawMany = [&](std::vector<int>* mismatches) {
    for (int k = 0; k < 20; ++k) {
      lxtest::DrawPicture pic;
      doc->Draw(&pic.dc, &all, false);
      int bad = 0;
      for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 100; x += 3)
          bad += pic.At(x, y) != reference.At(x, y);
      mismatches->push_back(bad);
      ++drawn;
    }
  };
  std::vector<int> first, second;
  std::thread a(drawMany, &first), b(drawMany, &second);
  {
    CPlotDoc elsewhere;
    while (drawn < 40) {
      CurrentDocScope scope(&elsewhere, nullptr);
      std::this_thread::yield();
    }
  }
  a.join();
  b.join();
  ASSERT_EQ(first.size(), 20u);
  ASSERT_EQ(second.size(), 20u);
  for (int bad : first)
    EXPECT_EQ(bad, 0);
  for (int bad : second)
    EXPECT_EQ(bad, 0);
  // The active inset's dotted red outline was drawn from a copy: the record
  // keeps its own line.
  EXPECT_NE(r.frame.m_line.color, 0xFF0000u);
}

}  // namespace
