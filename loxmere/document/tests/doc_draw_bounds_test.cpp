// Bounds of the map document: content against the map outline, the clipped
// content, the layers of the active inset, recomputing every layer after a
// change of coordinates, and scaling text sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"

namespace {

// Objects come from AddSquare with left, top and size, so 100, 200, 300 covers
// (100,200)-(400,500). The tests compare what the document computes with the bounds of these
// squares, after setting an outline where one matters.
class DocBoundsTest : public lxtest::DocFixture {
 protected:
  // Looks up the active layer at each call, so it would give another layer once the active one
  // changes.
  PlotLayer* Base() { return doc->GetActiveLayer(); }
  // Replaces the map outline with a copy of the ring and works out its rectangle. The ring must
  // have at least one point, since ring[0] is read. Freeing the old points first lets a test call
  // it again with another shape.
  void Outline(const std::vector<GPOINT>& ring)
  {
    PolygonRecord& o = doc->m_mapFrame.outline;
    o.Free();
    o.points = new GPOINT[ring.size()];
    for (size_t i = 0; i < ring.size(); ++i)
      o.points[i] = ring[i];
    o.count = static_cast<int32_t>(ring.size());
    // Starts from the first point and not from zero, so a ring that lies wholly on one side of the
    // origin still gets its true rectangle.
    GRECT b{ring[0].x, ring[0].y, ring[0].x, ring[0].y};
    for (const GPOINT& p : ring) {
      b.left = std::min(b.left, p.x);
      b.top = std::min(b.top, p.y);
      b.right = std::max(b.right, p.x);
      b.bottom = std::max(b.bottom, p.y);
    }
    o.bounds = b;
  }
};

TEST_F(DocBoundsTest, AnOutlineThatIsNoRectangleCountsObjectsWithAVertexInside)
{
  // A triangle over (0,0)-(1000,1000): the lower left half, y down.
  Outline({{0, 0}, {0, 1000}, {1000, 1000}, {0, 0}});
  // Spans x 100 to 200 and y 700 to 800. Inside the triangle y is greater than x, which holds for
  // all four corners.
  DL_Area* inside = AddSquare(Base()->GetDisplayList(), 100, 700, 100);
  // Its rectangle meets the outline's, but every vertex lies above the
  // hypotenuse.
  DL_Area* corner = AddSquare(Base()->GetDisplayList(), 700, 100, 100);
  RECT first, content;
  ASSERT_TRUE(doc->ComputeContentBounds(&first, &content, true, false, false, false, false, false));
  EXPECT_TRUE(lxtest::SameRect(content, inside->m_bounds));
  // Left greater than right is how an empty rectangle shows.
  EXPECT_GT(first.left, first.right);  // nothing of legends or scales
  // The same objects against a rectangular outline both count.
  Outline({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
  ASSERT_TRUE(doc->ComputeContentBounds(&first, &content, true, false, false, false, false, false));
  // The union of the two squares is (100,100)-(800,800).
  RECT both = inside->m_bounds;
  RectUnion(&both, &corner->m_bounds);
  EXPECT_TRUE(lxtest::SameRect(content, both));
}

TEST_F(DocBoundsTest, ContentSkipsHiddenObjectsHiddenLayersAndWhatMissesTheOutline)
{
  Outline({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
  DL_Area* shown = AddSquare(Base()->GetDisplayList(), 100, 100, 100);
  DL_Area* hidden = AddSquare(Base()->GetDisplayList(), 500, 500, 100);
  // Lies within the outline on a visible layer, so the flag alone keeps it out.
  hidden->m_flags |= DOF_HIDDEN;
  AddSquare(Base()->GetDisplayList(), 5000, 5000, 100);  // off the outline
  PlotLayer* other = Layers().AddLayer(nullptr, false);
  DL_Area* onOther = AddSquare(other->GetDisplayList(), 800, 800, 100);
  // The object on this layer is not hidden itself; the layer's state is what leaves it out.
  other->SetVisible(false, false);
  RECT first, content;
  doc->ComputeContentBounds(&first, &content, true, false, true, false, false, false);
  EXPECT_TRUE(lxtest::SameRect(content, shown->m_bounds));
  // Hidden objects count without skipHidden, hidden layers without visibleOnly.
  doc->ComputeContentBounds(&first, &content, false, false, false, false, false, false);
  // The union runs from (100,100) to (900,900). The square at 5000 is still missing, so the
  // outline test holds whatever the two flags say.
  RECT all = shown->m_bounds;
  RectUnion(&all, &hidden->m_bounds);
  RectUnion(&all, &onOther->m_bounds);
  EXPECT_TRUE(lxtest::SameRect(content, all));
}

TEST_F(DocBoundsTest, ClippedContentIsCutToTheOutlineOrIsTheWholeOutline)
{
  // The half unit at the bottom makes the rounding visible: 1000.5 becomes 1001 in the
  // whole-number result.
  Outline({{0, 0}, {1000, 0}, {1000, 1000.5}, {0, 1000.5}, {0, 0}});
  AddSquare(Base()->GetDisplayList(), 800, 900, 400);  // reaches out of the outline
  RECT r;
  RectSetEmpty(&r);
  ASSERT_TRUE(doc->ComputeClippedContentBounds(&r, true, false, false, false, false, false));
  // The square reaches to (1200,1300), so its right and bottom edges come from the outline and its
  // left and top edges from the content.
  EXPECT_TRUE(lxtest::SameRect(r, RECT{800, 900, 1000, 1001}));  // the outline rounded up at the bottom
  // Nothing inside: the whole outline rectangle.
  Base()->GetDisplayList()->DeleteObjectsAfter(nullptr);
  // Emptied again so that nothing of the first result can get into the second.
  RectSetEmpty(&r);
  ASSERT_TRUE(doc->ComputeClippedContentBounds(&r, true, false, false, false, false, false));
  EXPECT_TRUE(lxtest::SameRect(r, RECT{0, 0, 1000, 1001}));
}

TEST_F(DocBoundsTest, InsetContentWalksOnlyTheActiveInsetsLayers)
{
  PlotLayer* second = Layers().AddLayer(nullptr, false);
  AddSquare(Base()->GetDisplayList(), 0, 0, 100);
  DL_Area* inInset = AddSquare(second->GetDisplayList(), 2000, 2000, 300);
  InsetRecord inset;
  // The base layer is left out on purpose: its square at the origin would pull the result to (0,0)
  // if it were walked.
  inset.layers = {second};
  doc->m_insets.insets.push_back(inset);
  RECT r;
  RectSetEmpty(&r);
  // No active inset: nothing.
  ASSERT_TRUE(doc->ComputeInsetContentBounds(&r, true, false, false, false, true));
  EXPECT_GT(r.left, r.right);
  // Picks the record just pushed; until now no inset was active although one existed.
  doc->m_insets.activeIndex = 0;
  ASSERT_TRUE(doc->ComputeInsetContentBounds(&r, true, false, false, false, true));
  EXPECT_TRUE(lxtest::SameRect(r, inInset->m_bounds));
  // With outline clipping the content is cut to the outline.
  Outline({{0, 0}, {2100, 0}, {2100, 2200}, {0, 2200}, {0, 0}});
  doc->m_mapFrame.flags |= MFF_CLIP_OUTLINE;
  RectSetEmpty(&r);
  ASSERT_TRUE(doc->ComputeInsetContentBounds(&r, true, false, false, false, true));
  // The square (2000,2000)-(2300,2300) loses 200 units on the right and 100 at the bottom.
  EXPECT_TRUE(lxtest::SameRect(r, RECT{2000, 2000, 2100, 2200}));
  // The record points to a layer of this document, so it is dropped before the fixture tears the
  // document down.
  doc->m_insets.Clear();
}

TEST_F(DocBoundsTest, TransformLayersRecomputesObjectBoundsAndTheDocumentBounds)
{
  DL_Area* a = AddSquare(Base()->GetDisplayList(), 100, 200, 300);
  PlotLayer* second = Layers().AddLayer(nullptr, false);
  DL_Area* b = AddSquare(second->GetDisplayList(), -500, -400, 100);
  // Stale rectangles, as after the vertices were moved by a projection.
  a->m_bounds = RECT{0, 0, 1, 1};
  b->m_bounds = RECT{0, 0, 1, 1};
  doc->TransformLayers(false, true, false, false);
  // Derived from the vertices again: 100 + 300 and 200 + 300 give the right and bottom edges, and
  // the stale rectangle leaves no trace.
  EXPECT_TRUE(lxtest::SameRect(a->m_bounds, RECT{100, 200, 400, 500}));
  EXPECT_TRUE(lxtest::SameRect(b->m_bounds, RECT{-500, -400, -400, -300}));
  EXPECT_TRUE(lxtest::SameRect(Base()->GetExtent(), a->m_bounds));
  // The union over both layers: left and top come from the second layer's square, right and bottom
  // from the first.
  EXPECT_TRUE(lxtest::SameRect(doc->m_mapFrame.bounds, RECT{-500, -400, 400, 500}));
}

TEST_F(DocBoundsTest, ScaleTextSizesStopsBelowSevenHundredTwentyPoints)
{
  struct Case {
    BYTE kind;
    double height;
    double factor;
    double expected;
  };
  // 359 x 2 gives 718 and is applied, while 360 x 2 gives exactly 720 and leaves the height as it
  // was; a size past the limit is not clamped but skipped. A factor of -2 acts like 2, and a
  // factor of 0 changes nothing.
  const Case cases[] = {
      {DOK_TEXT, 12, 2, 24},      {DOK_PID, 10, 3, 30},    {DOK_SID, 10, 0.5, 5},
      {DOK_TEXT, 12, -2, 24},     {DOK_TEXT, 359, 2, 718}, {DOK_TEXT, 360, 2, 360},
      {DOK_TEXT, 400, 2, 400},    {DOK_TEXT, 12, 0, 12},
  };
  for (const Case& c : cases) {
    // Leaves one text per case; the texts of earlier cases would otherwise be scaled along.
    Base()->GetDisplayList()->DeleteObjectsAfter(nullptr);
    DL_Text* t = MakeTextObject(c.kind, "A", RECT{0, 0, 10, 10});
    Base()->GetDisplayList()->AddObject(t);
    t->m_font.height = c.height;
    const double perPoint = t->m_pageUnitsPerPoint;
    doc->ScaleTextSizes(c.factor);
    EXPECT_DOUBLE_EQ(t->m_font.height, c.expected) << c.height << " x " << c.factor;
    // The factor that really took effect, which is 1 for a skipped size. The units per point move
    // against the height: doubling 12 to 24 halves them, and 360 x 2 leaves them alone.
    const double applied = c.expected / c.height;
    EXPECT_DOUBLE_EQ(t->m_pageUnitsPerPoint, perPoint / applied) << c.height << " x " << c.factor;
  }
  // This text joins no list, so the pointer has to delete it.
  std::unique_ptr<DL_Text> fresh(MakeTextObject(DOK_TEXT, "A", RECT{}));
  // An inch has 72 points, so an unscaled text starts with a 72nd of the units per inch.
  EXPECT_DOUBLE_EQ(fresh->m_pageUnitsPerPoint, g_logPerInch / 72.0);
}

TEST_F(DocBoundsTest, ScaledTextSizesComeBackWithUndo)
{
  DL_Text* t = MakeTextObject(DOK_PID, "A", RECT{0, 0, 10, 10});
  Base()->GetDisplayList()->AddObject(t);
  t->m_font.height = 12;
  const double perPoint = t->m_pageUnitsPerPoint;
  // The scaling has to run between BeginUndo and EndUndo, so that it forms the one transaction
  // undone below.
  ASSERT_TRUE(BeginUndo(7326));
  doc->ScaleTextSizes(3);
  ASSERT_TRUE(EndUndo(true));
  EXPECT_DOUBLE_EQ(t->m_font.height, 36);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_DOUBLE_EQ(t->m_font.height, 12);
  // Both values have to come back together, as scaling changes them in opposite directions.
  EXPECT_DOUBLE_EQ(t->m_pageUnitsPerPoint, perPoint);
}

TEST_F(DocBoundsTest, ScaleTextSizesLeavesOtherObjects)
{
  DL_Area* a = AddSquare(Base()->GetDisplayList(), 0, 0, 100);
  const RECT before = a->m_bounds;
  // The list holds no text at all, so the call must pass over the area and leave its rectangle
  // alone.
  doc->ScaleTextSizes(2);
  EXPECT_TRUE(lxtest::SameRect(a->m_bounds, before));
}

}  // namespace
