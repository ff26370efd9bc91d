// Placement transforms: composition modes, moving and rotating with ID
// labels, fitting into a rectangle, label placement and the cleaning of
// vertices a reprojection could not place.
#include <cfloat>
#include <cmath>

#include "base/Geometry.h"
#include "objects/GeometryBuffers.h"
#include "objects/tests/geometry_test_support.h"

using namespace lxtest;

namespace {

// Links both ways: the label points at its owner, and the owner's PID slot, or its SID slot for
// any other kind, points back. The area tests need the back link, because RotateBy and TransformBy
// are called on the area alone and must reach the label from there.
DL_Text* AttachLabel(CDisplayList& list, DisplayObject* owner, BYTE kind, RECT r)
{
  DL_Text* label = MakeTextObject(kind, "L", r);
  list.AddObject(label);
  label->m_pOwner = owner;
  *(kind == DOK_PID ? owner->PIDLabelRef() : owner->SIDLabelRef()) = label;
  return label;
}

// Takes degrees and hands radians to Rotate. RotateBy's own angle has the opposite sign: the test
// below pairs RotateBy(30) with Rotation(-30).
CAffine2D Rotation(double degrees)
{
  CAffine2D r = kIdentityAffine;
  r.Rotate(degrees * kPi / 180);
  return r;
}

}  // namespace

// gtest builds a new fixture for each test, so every test starts with its own list. Within one
// test the objects pile up, which is why the removal checks compare counts before and after
// instead of expecting a fixed number.
class Placement : public GeometryFixture {
 protected:
  CDisplayList list;
};

// Mode 0 sets the transform, mode 2 applies the new one after the present one, mode 1 applies it
// before, and mode 3 is refused. Rotation and translation do not commute, so swapping modes 1 and
// 2 would fail here.
TEST_F(Placement, ModesComposeBeforeOrAfterTheTransform)
{
  CAffine2D quarter = Rotation(90);
  const CAffine2D t{1, 0, 0, 1, 100, 0};
  const GPOINT p{10, 0};
  GPOINT turned = quarter.Apply(p);
  // Mode 1 moves p to (110, 0) and then turns it. That equals the turned p plus the turned offset
  // (100, 0), so dx and dy are taken off to leave the offset as a direction without the rotation's
  // own translation.
  GPOINT turnedT = quarter.Apply(GPOINT{100, 0});
  turnedT.x -= quarter.dx;
  turnedT.y -= quarter.dy;

  DL_Area* after = MakeArea(&list, {SquareRing(0, 0, 10)});
  after->SetTransform(&quarter, 0, 1.0, false, false);
  after->SetTransform(&t, 2, 1.0, false, false);
  GPOINT q = after->m_pTransform->Apply(p);
  EXPECT_NEAR(q.x, turned.x + 100, 1e-9);  // moved by t on the page
  EXPECT_NEAR(q.y, turned.y, 1e-9);

  DL_Area* before = MakeArea(&list, {SquareRing(0, 0, 10)});
  before->SetTransform(&quarter, 0, 1.0, false, false);
  before->SetTransform(&t, 1, 1.0, false, false);
  q = before->m_pTransform->Apply(p);
  EXPECT_NEAR(q.x, turned.x + turnedT.x, 1e-9);  // moved by t turned through the rotation
  EXPECT_NEAR(q.y, turned.y + turnedT.y, 1e-9);

  // The exception arrives as a pointer and has to be released with Delete. Throwing an int
  // afterwards gives EXPECT_THROW a type to match; if SetTransform threw nothing, no int would
  // come and the expectation would fail.
  EXPECT_THROW(
      {
        try {
          before->SetTransform(&t, 3, 1.0, false, false);
        } catch (CException* e) {
          e->Delete();
          throw 3;
        }
      },
      int);
}

// The fourth argument asks for baking: the transform is worked into the stored vertices and then
// reset, so it is not applied twice. (10, 0) becomes (2 * 10 + 5, 2 * 0 + 5) = (25, 5), and the
// length is measured again, from 10 to 20.
TEST_F(Placement, BakingMovesTheVerticesAndLeavesIdentity)
{
  DL_Curve* c = MakeCurve(&list, {{0, 0}, {10, 0}});
  const CAffine2D t{2, 0, 0, 2, 5, 5};
  c->SetTransform(&t, 0, 1.0, true, false);
  EXPECT_TRUE(c->m_pTransform->IsIdentity());
  EXPECT_EQ(c->m_pVertices[1], (GPOINT{25, 5}));
  EXPECT_EQ(c->m_length, 20.0);
}

TEST_F(Placement, RotatedAreaTakesItsUnselectedLabelUpright)
{
  DL_Area* a = MakeArea(&list, {SquareRing(0, 0, 100)});
  DL_Text* pid = AttachLabel(list, a, DOK_PID, RECT{40, 40, 60, 50});
  DL_Text* sid = AttachLabel(list, a, DOK_SID, RECT{40, 60, 60, 70});
  // Selecting the SID label takes it out of what the area carries along; otherwise a rotation of
  // the whole selection would turn it twice. The PID label stays unselected and goes with the
  // area.
  sid->Select(0, false, false);
  CAffine2D m = Rotation(-30);
  RECT oldArea, newArea;
  RectSetEmpty(&oldArea);
  RectSetEmpty(&newArea);
  int moved = 0;
  a->RotateBy(30, &oldArea, &newArea, &moved, &m, false);
  // The count covers the area only: it is 1 although the PID label was carried too.
  EXPECT_EQ(moved, 1);
  // The area's vertices are baked.
  EXPECT_TRUE(a->m_pTransform->IsIdentity());
  GPOINT corner = m.Apply(GPOINT{100, 0});
  EXPECT_NEAR(a->m_pVertices[1].x, corner.x, 1e-9);
  EXPECT_NEAR(a->m_pVertices[1].y, corner.y, 1e-9);
  // The unselected label travels but keeps its orientation.
  ASSERT_NE(pid->m_pTransform, nullptr);
  // The linear part is the identity again, so what the label keeps of the rotation is at most a
  // shift. A label that had simply taken over m would show cos 30, about 0.866, in m11.
  EXPECT_NEAR(pid->m_pTransform->m11, 1, 1e-12);
  EXPECT_NEAR(pid->m_pTransform->m12, 0, 1e-12);
  EXPECT_NEAR(pid->m_pTransform->m21, 0, 1e-12);
  EXPECT_NEAR(pid->m_pTransform->m22, 1, 1e-12);
  // The selected one is left to its own rotation.
  EXPECT_EQ(sid->m_pTransform, nullptr);
}

// The source is 0 wide and 10 high, the target 100 by 50. A width factor of 100 / 0 is impossible,
// so x keeps factor 1 and only moves: 0..10 becomes 100..110. In y the factor is 50 / 10 = 5, and
// 0..10 becomes 100..150.
TEST_F(Placement, FittingFromAZeroWidthRectangleStillMoves)
{
  DL_Area* a = MakeArea(&list, {SquareRing(0, 0, 10)});
  RECT from{0, 0, 0, 10};
  RECT to{100, 100, 200, 150};
  EXPECT_EQ(a->TransformRectToRect(&from, &to, false), 1);
  EXPECT_EQ(a->m_bounds.left, 100);
  EXPECT_EQ(a->m_bounds.right, 110);  // x factor 1
  EXPECT_EQ(a->m_bounds.top, 100);
  EXPECT_EQ(a->m_bounds.bottom, 150);  // y factor 5
  DL_Area* other = MakeArea(&list, {SquareRing(0, 0, 10)});
  // With the last argument true an unselected object is left alone: the result is 0 and not even
  // an identity transform is created.
  EXPECT_EQ(other->TransformRectToRect(&from, &to, true), 0);  // not selected
  EXPECT_EQ(other->m_pTransform, nullptr);
}

TEST_F(Placement, ScaleAboutAndRecentre)
{
  DL_Area* a = MakeArea(&list, {SquareRing(0, 0, 10)});
  const double one[2] = {1, 1};
  GPOINT from{0, 0}, to{10, 10};
  // Factors of 1 succeed without creating a transform, even though the two points differ, so the
  // shift from (0, 0) to (10, 10) is not applied either.
  EXPECT_TRUE(a->ScaleAbout(one, &from, &to));
  EXPECT_EQ(a->m_pTransform, nullptr);
  const double two[2] = {2, 3};
  EXPECT_TRUE(a->ScaleAbout(two, &from, &to));
  // The first point lands on the second and the rest scales around it: (10 + 2 * 1, 10 + 3 * 1) =
  // (12, 13).
  EXPECT_EQ(a->m_pTransform->Apply(GPOINT{1, 1}), (GPOINT{12, 13}));
  // Recentring keeps the scale about the new centre, drops the translation.
  GPOINT centre{5, 5};
  EXPECT_TRUE(a->RecentreTransform(&centre));
  GPOINT c = a->m_pTransform->Apply(centre);
  EXPECT_NEAR(c.x, 5, 1e-9);
  EXPECT_NEAR(c.y, 5, 1e-9);
  // One unit right of the centre becomes two units right, 5 + 2 * 1 = 7, so the x factor 2 has
  // survived the recentring.
  GPOINT e = a->m_pTransform->Apply(GPOINT{6, 5});
  EXPECT_NEAR(e.x, 7, 1e-9);
  // A pure translation: false and identity.
  DL_Area* b = MakeArea(&list, {SquareRing(0, 0, 10)});
  *b->EnsureTransform() = CAffine2D{1, 0, 0, 1, 4, 4};
  EXPECT_FALSE(b->RecentreTransform(&centre));
  EXPECT_TRUE(b->m_pTransform->IsIdentity());
}

TEST_F(Placement, VerticesThroughTheTransformAndTheFarthestOne)
{
  DL_Curve* c = MakeCurve(&list, {{0, 0}, {3, 4}, {1, 0}});
  GPOINT* pts = c->m_pVertices;
  CAutoBuffer buffer;
  EXPECT_TRUE(c->TransformVertices(&pts, 3, &buffer));
  EXPECT_EQ(pts, c->m_pVertices);  // no transform: untouched
  *c->EnsureTransform() = CAffine2D{1, 0, 0, 1, 10, 0};
  // The pointer is both input and output. With a transform it is redirected to a separate array of
  // moved points while the stored vertices stay as they were, so a caller must not take the result
  // for the object's own array.
  EXPECT_TRUE(c->TransformVertices(&pts, 3, &buffer));
  EXPECT_NE(pts, c->m_pVertices);
  EXPECT_EQ(pts[1], (GPOINT{13, 4}));
  EXPECT_EQ(c->m_pVertices[1], (GPOINT{3, 4}));
  GPOINT far{0, 0}, from{10, 0};
  // The distances are measured after the transform. From (10, 0) the moved points (10, 0), (13, 4)
  // and (11, 0) are 0, 5 and 1 away, so (13, 4) wins; measured on the stored points, the first one
  // would be farthest.
  EXPECT_TRUE(c->FarthestVertexFrom(&from, &far));
  EXPECT_EQ(far, (GPOINT{13, 4}));
  DL_Curve empty;
  EXPECT_FALSE(empty.FarthestVertexFrom(&from, &far));
}

TEST_F(Placement, LabelsAtTheEndsOfCurvesReadLeftToRight)
{
  struct Case {
    std::vector<GPOINT> pts;
    WORD bits;
    GPOINT anchor;
    WORD align;
    double turn;  // radians of the label's rotation (y down)
  };
  const Case cases[] = {
      {{{10, 0}, {0, 0}}, 0x120, {0, 0}, 2 | 0xC, -2 * kPi},     // right to left: turned back
      {{{0, 0}, {10, 0}}, 0x120, {10, 0}, 0xC, 0},                // left to right
      {{{0, 0}, {10, 0}}, 0x110 | 0x40, {0, 0}, 2 | 8, -2 * kPi}, // start, above
      {{{0, 0}, {10, 0}, {10, 10}}, 0x100 | 0x80, {10, 0}, 1, -kHalfPi},  // middle: towards the next vertex
  };
  for (const Case& k : cases) {
    DL_Curve* c = MakeCurve(&list, k.pts);
    DL_Text* label = AttachLabel(list, c, DOK_PID, RECT{0, 0, 4, 4});
    // Presets the bits above the alignment, so the check below shows that only the low four bits
    // are rewritten.
    label->m_font.flags = 0xF0;
    RECT dirty;
    RectSetEmpty(&dirty);
    EXPECT_TRUE(c->PlaceLabel(label, k.bits, &dirty));
    EXPECT_EQ(label->m_anchor, k.anchor) << k.bits;
    EXPECT_EQ(label->m_font.flags, 0xF0 | k.align) << k.bits;
    EXPECT_TRUE(label->m_labelFlags & 0x8000);
    // The mask 0x1F4 covers the placement bits 0x100, 0x80, 0x40, 0x20, 0x10 and 0x04; they must
    // be stored just as they were passed.
    EXPECT_EQ(label->m_labelFlags & 0x1F4, k.bits);
    ASSERT_NE(label->m_pTransform, nullptr);
    CAffine2D want = kIdentityAffine;
    want.Rotate(k.turn);
    // Comparing matrix terms instead of angles makes a turn of -2 pi equal to none, since cosine
    // and sine agree to within the tolerance.
    EXPECT_NEAR(label->m_pTransform->m11, want.m11, 1e-9) << k.bits;
    EXPECT_NEAR(label->m_pTransform->m12, want.m12, 1e-9) << k.bits;
  }
}

TEST_F(Placement, LabelsAgainstTheBoundsAndPlacedByHand)
{
  DL_Area* a = MakeArea(&list, {SquareRing(0, 0, 10)});
  DL_Text* label = AttachLabel(list, a, DOK_PID, RECT{0, 0, 2, 2});
  struct Case {
    WORD bits;
    GPOINT anchor;
    WORD align;
  };
  // One label serves all the cases, so each placement must fully replace the alignment of the one
  // before; the third expects 0 right after 2 | 8. Opposite bits such as 0x40 with 0x80 cancel out
  // and give the centre, as no bits do.
  const Case cases[] = {
      {0, {5, 5}, 1 | 0xC},
      {0x10 | 0x40, {0, 0}, 2 | 8},
      {0x20 | 0x80, {10, 10}, 0},
      {0x40 | 0x80, {5, 5}, 1 | 0xC},
  };
  for (const Case& k : cases) {
    EXPECT_TRUE(a->PlaceLabel(label, k.bits, nullptr));
    EXPECT_EQ(label->m_anchor, k.anchor) << k.bits;
    EXPECT_EQ(label->GetAlignment(), k.align) << k.bits;
  }
  // An anchor far outside the square shows that a label placed by hand is not moved. The new bits
  // are added to the flags already there: 0x8002 with 0x24 gives 0x8026.
  label->m_anchor = {77, 77};
  label->m_labelFlags = 0x8002;
  EXPECT_TRUE(a->PlaceLabel(label, 0x04 | 0x20, nullptr));
  EXPECT_EQ(label->m_anchor, (GPOINT{77, 77}));
  EXPECT_EQ(label->m_labelFlags, 0x8002 | 0x04 | 0x20);
}

TEST_F(Placement, UnplottableVerticesAreDropped)
{
  // One coordinate equal to DBL_MAX is enough to mark a vertex as unplottable. The marked points
  // come in an array apart from the object's own.
  const double X = DBL_MAX;
  // A curve of 3 points losing 2 is removed.
  DL_Curve* c = MakeCurve(&list, {{0, 0}, {1, 1}, {2, 2}});
  std::vector<GPOINT> cp{{X, 0}, {1, 1}, {2, X}};
  GPOINT* cpp = cp.data();
  int cn = 3;
  const int before = list.GetCount();
  // False means that the object has left the list, so c must not be used after this call.
  EXPECT_FALSE(c->DropUnplottableVertices(&cpp, &cn));
  EXPECT_EQ(list.GetCount(), before - 1);
  // A curve keeping two points.
  DL_Curve* d = MakeCurve(&list, {{0, 0}, {1, 1}, {2, 2}});
  std::vector<GPOINT> dp{{5, 5}, {X, X}, {7, 7}};
  GPOINT* dpp = dp.data();
  int dn = 3;
  EXPECT_TRUE(d->DropUnplottableVertices(&dpp, &dn));
  EXPECT_EQ(dn, 2);
  EXPECT_EQ(d->m_nVertices, 2);
  // The stored vertex was (2, 2) before: the points that are kept replace the object's own
  // vertices as well.
  EXPECT_EQ(d->m_pVertices[1], (GPOINT{7, 7}));
  // An area: the first ring loses an inner vertex (still closed, 4 points),
  // the second only its first vertex (4 left, closed again: B C D A B), the
  // third its first and its closing vertex (3 left: removed), the fourth
  // an inner vertex (3 left, closing one included: removed).
  DL_Area* a = MakeArea(&list, {SquareRing(0, 0, 10), SquareRing(20, 0, 10), SquareRing(60, 0, 10),
                                {{40, 0}, {41, 0}, {41, 1}, {40, 0}}});
  std::vector<GPOINT> ap;
  for (const Ring& r : RingsOfArea(*a))
    ap.insert(ap.end(), r.begin(), r.end());
  // The rings hold 5, 5, 5 and 4 points and start at indexes 0, 5, 10 and 15, so 14 closes the
  // third ring and 16 lies inside the fourth. What remains is 4 + 5 = 9 points, the second ring
  // starting at index 4.
  ap[1] = {X, X};
  ap[5] = {X, 0};
  ap[10] = {X, 0};
  ap[14] = {0, X};
  ap[16] = {X, 0};
  GPOINT* app = ap.data();
  int an = static_cast<int>(ap.size());
  EXPECT_TRUE(a->DropUnplottableVertices(&app, &an));
  std::vector<int> counts = a->RingCountVector();
  ASSERT_EQ(counts, (std::vector<int>{4, 5}));
  EXPECT_EQ(an, 9);
  EXPECT_EQ(a->m_pVertices[4], (GPOINT{30, 0}));
  EXPECT_EQ(a->m_pVertices[7], (GPOINT{20, 0}));
  EXPECT_EQ(a->m_pVertices[8], (GPOINT{30, 0}));
  // Nothing left: removed.
  DL_Area* gone = MakeArea(&list, {SquareRing(0, 0, 1)});
  std::vector<GPOINT> gp(5, GPOINT{X, X});
  GPOINT* gpp = gp.data();
  int gn = 5;
  const int count = list.GetCount();
  EXPECT_FALSE(gone->DropUnplottableVertices(&gpp, &gn));
  EXPECT_EQ(list.GetCount(), count - 1);
}

TEST_F(Placement, SelectionMovesCarryUnselectedLabelsAndEmphasisScalesVertices)
{
  DL_Area* a = MakeArea(&list, {SquareRing(0, 0, 10)});
  DL_Text* pid = AttachLabel(list, a, DOK_PID, RECT{4, 4, 6, 6});
  const CAffine2D t{1, 0, 0, 1, 20, 0};
  RECT oldArea, newArea;
  RectSetEmpty(&oldArea);
  RectSetEmpty(&newArea);
  int moved = 0;
  a->TransformBy(&oldArea, &newArea, &moved, &t, 1.0, false, true);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(oldArea.left, 0);
  EXPECT_EQ(newArea.right, 30);
  ASSERT_NE(pid->m_pTransform, nullptr);
  EXPECT_EQ(pid->m_pTransform->dx, 20.0);
  // Without labels following, the label stays.
  a->TransformBy(&oldArea, &newArea, &moved, &t, 1.0, false, false);
  EXPECT_EQ(pid->m_pTransform->dx, 20.0);
  // The second move is added to the first, 20 + 20 = 40, while the label keeps its 20.
  EXPECT_EQ(a->m_pTransform->dx, 40.0);
  // Emphasis: the stored vertices move about the centre by the percentage.
  DL_Area* b = MakeArea(&list, {SquareRing(0, 0, 10)});
  const POINT centre{5, 5};
  b->ScaleVerticesByPercent(&centre, 200);
  // Each vertex doubles its distance from (5, 5): 5 + (0 - 5) * 2 = -5 and 5 + (10 - 5) * 2 = 15.
  // Bounds and area must follow, the area as 20 * 20 = 400.
  EXPECT_EQ(b->m_pVertices[0], (GPOINT{-5, -5}));
  EXPECT_EQ(b->m_pVertices[2], (GPOINT{15, 15}));
  EXPECT_EQ(b->m_bounds.left, -5);
  EXPECT_DOUBLE_EQ(b->m_area, 400.0);
}
