// Areas and curves drawn into an off-screen bitmap with their line and fill
// records: lakes stay unfilled, a thematic fill does not touch the area's
// own, transforms move what is drawn.
#include "attributes/Attributes.h"
#include "objects/tests/geometry_test_support.h"
#include "vazudur2/ImaPolygon.h"
#include "view/DrawingContexts.h"

using namespace lxtest;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);

FILLBUNDLE SolidFill(COLORREF c)
{
  FILLBUNDLE f;
  vkc::InitFillBundle(&f, c, kWhite, vkc::FILL_OPAQUE, vkc::FP_SOLID, 1.0, 2);
  return f;
}

LINEBUNDLE Line(COLORREF c, int style)
{
  LINEBUNDLE l;
  vkc::InitLineBundle(&l, c, style, 0);
  return l;
}

}  // namespace

class AreaDrawing : public GeometryFixture {
 protected:
  // A new list for each test, since the test framework builds a fresh fixture object every time.
  CDisplayList list;
};

TEST_F(AreaDrawing, FilledIslandWithAnUnfilledLakeAndItsOutline)
{
  // The island spans 10..70 and the lake 30..50 on both axes, so (60, 40) checks that the fill
  // resumes to the right of the lake.
  DL_Area* a = MakeArea(&list, {SquareRing(10, 10, 60), SquareRing(30, 30, 20)});
  ASSERT_NE(a, nullptr);
  a->m_fill = SolidFill(kBlue);
  a->m_line = Line(kRed, vkc::LS_SOLID);
  CDibGDC dib(80, 80, 32);
  dib.FillDib(kWhite);
  a->Draw(&dib);
  EXPECT_EQ(dib.GetDibPixel(20, 20), kBlue);   // island
  EXPECT_EQ(dib.GetDibPixel(60, 40), kBlue);
  EXPECT_EQ(dib.GetDibPixel(40, 40), kWhite);  // lake
  EXPECT_EQ(dib.GetDibPixel(5, 5), kWhite);    // outside
  EXPECT_EQ(dib.GetDibPixel(10, 40), kRed);    // outer outline
  EXPECT_EQ(dib.GetDibPixel(30, 40), kRed);    // lake outline
}

TEST_F(AreaDrawing, ThematicFillLeavesTheAreasOwnFill)
{
  DL_Area* a = MakeArea(&list, {SquareRing(10, 10, 40)});
  a->m_fill = SolidFill(kBlue);
  // The invisible outline leaves the fill as the one thing that can colour a pixel.
  a->m_line = Line(0, vkc::LS_INVISIBLE);
  FILLBUNDLE green = SolidFill(kGreen);
  CDibGDC dib(60, 60, 32);
  dib.FillDib(kWhite);
  a->DrawWithStyle(&dib, &green);
  EXPECT_EQ(dib.GetDibPixel(30, 30), kGreen);
  EXPECT_EQ(a->m_fill.fgColor, kBlue);
  // Drawn over the green without clearing, so blue shows that the area's own fill is in use again.
  a->Draw(&dib);
  EXPECT_EQ(dib.GetDibPixel(30, 30), kBlue);
}

TEST_F(AreaDrawing, HiddenAreasDrawNothingAndTransformsMoveTheShape)
{
  DL_Area* a = MakeArea(&list, {SquareRing(0, 0, 20)});
  a->m_fill = SolidFill(kBlue);
  a->m_line = Line(0, vkc::LS_INVISIBLE);
  // The last two entries are the shift: the square 0..20 lands on 30..50, with (40, 40) in its
  // middle and (10, 10) where it stood before.
  CAffine2D move{1, 0, 0, 1, 30, 30};
  a->SetTransform(&move, 0, 1.0, false, false);
  EXPECT_EQ(a->m_bounds.left, 30);
  EXPECT_EQ(a->m_bounds.right, 50);
  CDibGDC dib(60, 60, 32);
  dib.FillDib(kWhite);
  a->Draw(&dib);
  EXPECT_EQ(dib.GetDibPixel(10, 10), kWhite);
  EXPECT_EQ(dib.GetDibPixel(40, 40), kBlue);
  // Cleared again, because the blue left by the first draw would make the hidden area look drawn.
  dib.FillDib(kWhite);
  a->m_flags |= DOF_HIDDEN;
  a->Draw(&dib);
  EXPECT_EQ(dib.GetDibPixel(40, 40), kWhite);
}

TEST_F(AreaDrawing, CurveDrawsItsLineAndRestoresTheLineEnds)
{
  DL_Curve* c = MakeCurve(&list, {{5, 30}, {55, 30}});
  c->m_line = Line(kRed, vkc::LS_SOLID);
  c->m_lineEnds = LINEENDSTYLE{0, 2, 0.01};
  CDibGDC dib(60, 60, 32);
  dib.FillDib(kWhite);
  // These differ from the curve's own 2 and 0.01, so the checks after Draw would notice line ends
  // that were not put back.
  dib.SetLineEnds(0, 0);
  dib.SetLineEndScale(7.0);
  c->Draw(&dib);
  EXPECT_EQ(dib.GetDibPixel(30, 30), kRed);
  EXPECT_EQ(dib.GetDibPixel(30, 20), kWhite);
  int start = -1, end = -1;
  dib.GetLineEnds(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(dib.GetLineEndScale(), 7.0);
  // A highlight colour, the curve's own line untouched.
  COLORREF green = kGreen;
  dib.FillDib(kWhite);
  c->DrawWithStyle(&dib, &green);
  EXPECT_EQ(dib.GetDibPixel(30, 30), kGreen);
  EXPECT_EQ(c->m_line.color, kRed);
}

TEST_F(AreaDrawing, CurvesArePickedWithinTheTolerance)
{
  // The line runs along y 1000, so the three picks lie 0, 40 and 80 away from it, on both sides of
  // the tolerance of 50.
  DL_Curve* c = MakeCurve(&list, {{1000, 1000}, {5000, 1000}});
  ASSERT_EQ(c->m_bounds.top, 1000);
  DisplayObject* hit = nullptr;
  EXPECT_NE(list.HitTestPoint(nullptr, 3000, 1000, false, &hit), 0);  // on the line
  EXPECT_EQ(hit, c);
  EXPECT_NE(list.HitTestPoint(nullptr, 3000, 1040, false, &hit), 0);  // within 50
  EXPECT_EQ(list.HitTestPoint(nullptr, 3000, 1080, false, &hit), 0);
}

TEST_F(AreaDrawing, LayerAreasBecomeContoursOfThePolygon)
{
  DL_Area* a = MakeArea(&list, {SquareRing(0, 0, 10), SquareRing(2, 2, 4)});
  DL_Area* b = MakeArea(&list, {SquareRing(20, 0, 10)});
  *b->EnsureTransform() = CAffine2D{1, 0, 0, 1, 100, 0};
  MakeCurve(&list, {{0, 0}, {50, 50}});
  CImaPolygon polygon;
  EXPECT_TRUE(AddListAreasToPolygon(&list, &polygon));
  // Two rings of a and one of b; the curve adds no contour.
  EXPECT_EQ(polygon.GetNumContours(), 3u);
  EXPECT_EQ(polygon.PointInside({3, 3}), -1);   // the lake
  EXPECT_EQ(polygon.PointInside({8, 8}), 1);
  // b covers x 20..30 as stored and 120..130 after its shift by 100, so (125, 5) is inside while
  // (25, 5) is not.
  EXPECT_EQ(polygon.PointInside({125, 5}), 1);  // through the transform
  EXPECT_EQ(polygon.PointInside({25, 5}), -1);
  (void)a;
}

// The drawing thread's document gives the style tables, not the program's
// current document.
class CountingDoc : public CObjectDocument {
 public:
  // Mutable because the const getter below counts its calls.
  mutable int lineTables = 0;
  const vkc::CLineStyleTable* GetLineStyleTable() const override
  {
    ++lineTables;
    return nullptr;
  }
};

TEST_F(AreaDrawing, DrawingScopeSuppliesTheDocument)
{
  DL_Area* a = MakeArea(&list, {SquareRing(0, 0, 10)});
  DL_Curve* c = MakeCurve(&list, {{0, 0}, {5, 5}});
  CountingDoc doc;
  CDibGDC dib(20, 20, 32);
  {
    // The inner block ends the scope before the last draw. Each of the two draws inside asks doc
    // once for its table; the count staying at 2 afterwards shows that doc is no longer consulted.
    CObjectDrawScope scope(&doc);
    a->Draw(&dib);
    c->Draw(&dib);
  }
  EXPECT_EQ(doc.lineTables, 2);
  a->Draw(&dib);
  EXPECT_EQ(doc.lineTables, 2);
}
