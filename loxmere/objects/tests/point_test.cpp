// Point objects: the record at the versions it branches on (by hand),
// creation, bounds, marker scaling, labels, information and drawing.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "base/tests/undo_test_support.h"
#include "core/Globals.h"
#include "objects/DL_Point.h"
#include "objects/ObjectUndo.h"
#include "objects/tests/objects_test_support.h"
#include "testsupport/InternalError.h"
#include "view/DrawingContexts.h"

namespace {

// A point record after the header: options, position, marker (built-in
// symbol 1, size 100), size scale, labels, field 7 (value), centroid and,
// from version 500, field 9 (identifier number).
lxtest::RecordBytes PointRecord(int version, double field7, int field9, uint32_t pid = 0, uint32_t sid = 0)
{
  lxtest::RecordBytes e;
  e.listStart(0, 0xFFFF, 1);
  // The header's bounds reach 10 units to each side of the position (100, 200). The three header
  // strings are written only from version 500, so the flag has to follow the version or every
  // later field would shift.
  e.u32(1).newClass("DL_Point").header(2, 0, 90, 190, 110, 210, 2, version >= 500);
  e.u16(0).f64(100).f64(200);
  // The font index 0xFFFF is read back as -1, which goes with a built-in symbol.
  e.u16(0xFFFF).u16(1).f64(100.0).u32(0x0000FF).u32(0).u32(0);
  e.f64(1000000).u32(pid).u32(sid).f64(field7).f64(100).f64(200);
  if (version >= 500)
    e.i32(field9);
  e.u16(0xABCE);
  return e;
}

DL_Point* ReadPoint(CDisplayList& list, int version, const std::vector<unsigned char>& bytes)
{
  // The version counts only while the scope lives, so the read has to happen inside this function.
  // The returned point stays in the list and is usable only as long as the list is. Null means a
  // refused record or a last object of another type.
  CObjectStreamContext ctx;
  ctx.fileVersion = version;
  CObjectStreamScope scope(&ctx);
  if (lxtest::ReadList(list, bytes, false) != -1)
    return nullptr;
  return dynamic_cast<DL_Point*>(list.GetObjectAt(list.GetTailPosition()));
}

TEST(PointRecord, IdentifierAndValueByVersion)
{
  struct Case {
    int version;
    double field7;
    int field9;
    int id;
    double value;
  };
  // At version 600 the two fields trade roles: field 7 gives the identifier, cut to a whole number
  // (12.7 gives 12), and field 9 the value. An identifier that is negative or too large for an
  // int, such as 3e9, becomes -1, and a field 9 of -1 becomes DBL_MAX, the mark for no value.
  const Case cases[] = {
      {499, 42.0, 0, 42, DBL_MAX},  // no field 9: the identifier came in field 7
      {600, 12.7, 5, 12, 5.0},
      {600, -3, 5, -1, 5.0},
      {600, 3e9, -1, -1, DBL_MAX},
      {601, 12.7, 5, 5, 12.7},      // kept as read
  };
  for (const Case& c : cases) {
    CDisplayList list(DLO_NONE, nullptr);
    DL_Point* p = ReadPoint(list, c.version, PointRecord(c.version, c.field7, c.field9).b);
    ASSERT_NE(p, nullptr) << c.version;
    EXPECT_EQ(p->m_idNumber, c.id) << c.version << " " << c.field7;
    EXPECT_EQ(p->m_value, c.value) << c.version << " " << c.field7;
    EXPECT_EQ(p->m_position, (GPOINT{100, 200}));
    EXPECT_EQ(p->m_marker.symbol, 1);
    EXPECT_EQ(p->m_marker.font, -1);
    EXPECT_DOUBLE_EQ(p->m_sizeScale, 1000000);
  }
}

TEST(PointRecord, WrittenBackByteForByteAndScaledOnPaste)
{
  const lxtest::RecordBytes e = PointRecord(704, 3.5, 7);
  CDisplayList list(DLO_NONE, nullptr);
  DL_Point* p = ReadPoint(list, 704, e.b);
  ASSERT_NE(p, nullptr);
  // The list state is among the first bytes written, so it is set to the 0 that the record
  // carries. No version scope is open any more at this point, so the writer's default layout has
  // to match the one of version 704.
  list.m_state = 0;
  EXPECT_EQ(lxtest::WriteList(list, false), e.b);

  CObjectStreamContext ctx;
  // A paste factor of 2 doubles position, centroid and size scale but leaves the marker size at
  // 100. The drawn extent is size * scale / 1000, so doubling both would make the marker four
  // times as large.
  ctx.factor = 2.0;
  CDisplayList pasted(DLO_NONE, nullptr);
  {
    CObjectStreamScope scope(&ctx);
    ASSERT_EQ(lxtest::ReadList(pasted, e.b, false), -1);
  }
  auto* q = dynamic_cast<DL_Point*>(pasted.GetObjectAt(pasted.GetHeadPosition()));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->m_position, (GPOINT{200, 400}));
  EXPECT_EQ(q->m_centroid, (GPOINT{200, 400}));
  EXPECT_DOUBLE_EQ(q->m_sizeScale, 2000000);
  EXPECT_DOUBLE_EQ(q->m_marker.size, 100);
}

TEST(PointRecord, CutRecordIsRefusedAndNothingStays)
{
  const lxtest::RecordBytes e = PointRecord(704, 3.5, 7);
  // Counted from the end, 3 bytes take the list's end mark and one byte of field 9, 10 reach into
  // the centroid, and 40 reach into the size scale. An object read only in part must not stay in
  // the list.
  for (size_t cut : {size_t{3}, size_t{10}, size_t{40}}) {
    std::vector<unsigned char> bytes(e.b.begin(), e.b.end() - static_cast<long>(cut));
    CDisplayList list(DLO_NONE, nullptr);
    EXPECT_NE(lxtest::ReadList(list, bytes, false), -1) << cut;
    EXPECT_EQ(list.GetCount(), 0) << cut;
  }
}

class PointTest : public lxtest::UndoFixture {
 protected:
  CDisplayList list{DLO_NONE, nullptr};
  void SetUp() override
  {
    UndoFixture::SetUp();
    // Sets every kind bit, so that the list's kind filter does not decide what the drawing test
    // sees.
    list.m_showKinds = 0xFFFFFFFF;
  }
  MARKERBUNDLE Marker(double size)
  {
    MARKERBUNDLE m;
    m.font = -1;
    m.symbol = 0;  // square
    m.size = size;
    // Fill and line share one colour, so a pixel check need not care whether it hits the edge or
    // the inside.
    m.fillColor = RGB(255, 0, 0);
    m.lineColor = RGB(255, 0, 0);
    return m;
  }
};

TEST_F(PointTest, CreatedPointHasItsBoundsCentroidAndUndoableInsertion)
{
  MARKERBUNDLE m = Marker(100);  // a tenth of an inch: 100 000 page units
  // The insertion is recorded between BeginUndo and EndUndo, which makes it one transaction.
  // Undoing it empties the list, so p is not touched after that.
  ASSERT_TRUE(BeginUndo(7312));
  DL_Point* p = CreatePointObject(&list, {500000, 300000}, &m, 0, 3, 0, -1);
  EndUndo(true);
  EXPECT_EQ(p->m_kind, DOK_POINT);
  EXPECT_DOUBLE_EQ(p->MarkerExtent(), 100000);
  // Half the extent of 100000 lies on each side of the position: 500000 - 50000 = 450000 on the
  // left, 550000 on the right.
  EXPECT_EQ(p->m_bounds.left, 450000);
  EXPECT_EQ(p->m_bounds.top, 250000);
  EXPECT_EQ(p->m_bounds.right, 550000);
  EXPECT_EQ(p->m_bounds.bottom, 350000);
  EXPECT_EQ(p->m_centroid, (GPOINT{500000, 300000}));
  GPOINT* v = nullptr;
  EXPECT_EQ(p->GetVertices(&v), p->GetVertexCount());
  // A point offers its position as its single vertex, so code that walks vertices works on it too.
  EXPECT_EQ(*v, p->m_position);
  EXPECT_EQ(list.GetCount(), 1);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(PointTest, ScalingKeepsTheDrawnExtentAndStopsAt4000)
{
  MARKERBUNDLE m = Marker(100);
  DL_Point* p = CreatePointObject(&list, {0, 0}, &m, 0, 1, 0, -1);
  const double extent = p->MarkerExtent();
  CAffine2D twice = kIdentityAffine;
  twice.Scale(2, 2);
  // The marker size doubles to 200 and the size scale has to halve, which keeps size * scale /
  // 1000 at 100000. The transform then does the enlarging, so the bounds double once and not
  // twice.
  p->SetTransform(&twice, 2, 2, false, true);
  EXPECT_DOUBLE_EQ(p->m_marker.size, 200);
  EXPECT_DOUBLE_EQ(p->MarkerExtent(), extent);
  // Drawn through the transform: the bounds double.
  EXPECT_EQ(p->m_bounds.right - p->m_bounds.left, 2 * 100000);

  // Doubling 2500 would give 5000, above the limit of 4000, so neither the size nor the size scale
  // changes.
  MARKERBUNDLE big = Marker(2500);
  DL_Point* q = CreatePointObject(&list, {0, 0}, &big, 0, 1, 0, -1);
  const double scale = q->m_sizeScale;
  q->SetTransform(&twice, 2, 2, false, true);
  EXPECT_DOUBLE_EQ(q->m_marker.size, 2500);
  EXPECT_DOUBLE_EQ(q->m_sizeScale, scale);
  CAffine2D same = kIdentityAffine;
  // The mode is checked even when the transform is the identity.
  LX_EXPECT_THROW(q->SetTransform(&same, 3, 1, false, true), CUserException);
}

TEST_F(PointTest, DescriptionInformationAndLabels)
{
  MARKERBUNDLE m = Marker(100);
  DL_Point* p = CreatePointObject(&list, {100000, 100000}, &m, 0, 1, 0, -1);
  EXPECT_EQ(p->GetDescription(), "Point");
  EXPECT_EQ(p->HasLabel(1), 0);
  ASSERT_TRUE(p->SetAttributeText(1, "A12"));  // made by the label service
  ASSERT_NE(p->GetPIDLabel(), nullptr);
  EXPECT_EQ(p->GetPIDLabel()->m_pOwner, p);
  EXPECT_EQ(p->GetPIDLabel()->m_anchor, p->m_centroid);
  EXPECT_EQ(p->HasLabel(1), 1);
  EXPECT_EQ(p->GetDescription(), "Point (PID - \"A12\")");
  struct Case {
    int code;
    int result;
    const char* text;
  };
  const Case cases[] = {{0, 0, "Point"}, {1, 0, "A12"}, {2, 0, ""}, {6, 3, ""}, {8, 0, "1"}, {9, 0, "NA"}};
  for (const Case& c : cases) {
    CString out;
    // A start value of -5 shows that the number is set to 0 for each code, including code 6 with
    // its result of 3.
    double value = -5;
    EXPECT_EQ(p->GetInfoValue(c.code, out, &value), c.result) << c.code;
    EXPECT_EQ(out, c.text) << c.code;
    EXPECT_EQ(value, 0) << c.code;
  }
  // An empty PID text: "Point" alone. Undo brings the label back.
  ASSERT_TRUE(p->SetAttributeText(1, ""));
  EXPECT_EQ(p->GetPIDLabel(), nullptr);
  EXPECT_EQ(p->GetDescription(), "Point");
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_NE(p->GetPIDLabel(), nullptr);
  EXPECT_EQ(p->GetPIDLabel()->m_text, "A12");
}

TEST_F(PointTest, LabelsAreCopiedAndRelinkedWithTheirPoint)
{
  MARKERBUNDLE m = Marker(100);
  DL_Point* p = CreatePointObject(&list, {100000, 100000}, &m, 0, 1, 0, 9);
  ASSERT_TRUE(SetIDLabel(nullptr, p, "9", true, false, nullptr));
  // Only the point is selected, yet two objects arrive in the target: the label is written along
  // with its point, and on reading its owner is set to the new point.
  p->Select(0, false, false);
  std::vector<unsigned char> bytes = lxtest::WriteList(list, true);
  CDisplayList target(DLO_NONE, nullptr);
  ASSERT_EQ(lxtest::ReadList(target, bytes, true), -1);
  ASSERT_EQ(target.GetCount(), 2);
  auto* q = dynamic_cast<DL_Point*>(target.GetObjectAt(target.GetHeadPosition()));
  ASSERT_NE(q, nullptr);
  ASSERT_NE(q->GetPIDLabel(), nullptr);
  EXPECT_EQ(q->GetPIDLabel()->m_pOwner, q);
  EXPECT_EQ(q->GetPIDLabel()->m_text, "9");
  EXPECT_EQ(q->m_idNumber, 9);

  CDisplayList copies(DLO_NONE, nullptr);
  // The clone gets a label of its own. If both points shared one, its single owner pointer could
  // match only one of them.
  DisplayObject* c = p->Clone(&copies);
  ASSERT_EQ(copies.GetCount(), 2);
  ASSERT_NE(c->GetPIDLabel(), nullptr);
  EXPECT_NE(c->GetPIDLabel(), p->GetPIDLabel());
  EXPECT_EQ(c->GetPIDLabel()->m_pOwner, c);
}

TEST_F(PointTest, DrawnMarkerCoversItsBoundsAndHiddenDrawsNothing)
{
  CDibGDC dib(100, 100, 32);
  dib.FillDib(RGB(255, 255, 255));
  MARKERBUNDLE m = Marker(100);
  DL_Point* p = CreatePointObject(&list, {50, 50}, &m, 0, 1, 0, -1);
  // 100 * 200 / 1000 gives 20 units, so the square covers 40 to 60 in both directions. (44, 56)
  // lies inside near a corner, while (35, 50) and (50, 65) lie just outside.
  p->m_sizeScale = 200;  // 20 units across, one unit a pixel
  // The size scale was written directly, so the bounds still belong to the old extent until they
  // are updated here.
  p->UpdateBounds(true, true, false, false, false, true);
  p->Draw(&dib);
  EXPECT_EQ(dib.GetDibPixel(50, 50), RGB(255, 0, 0));
  EXPECT_EQ(dib.GetDibPixel(44, 56), RGB(255, 0, 0));
  EXPECT_EQ(dib.GetDibPixel(35, 50), RGB(255, 255, 255));
  EXPECT_EQ(dib.GetDibPixel(50, 65), RGB(255, 255, 255));
  const COLORREF blue = RGB(0, 0, 255);
  // Drawn over the red marker on the same bitmap, so a blue centre proves that the passed colour
  // was used.
  p->DrawWithStyle(&dib, &blue);
  EXPECT_EQ(dib.GetDibPixel(50, 50), blue);
  EXPECT_EQ(p->m_marker.fillColor, RGB(255, 0, 0));  // its own marker untouched

  CDibGDC blank(100, 100, 32);
  blank.FillDib(RGB(255, 255, 255));
  p->m_flags |= DOF_HIDDEN;
  p->Draw(&blank);
  EXPECT_EQ(blank.GetDibPixel(50, 50), RGB(255, 255, 255));
  RECT r = p->m_bounds;
  // Even a rectangle equal to its own bounds does not hit a hidden point.
  EXPECT_EQ(p->HitTestRect(&r, true), 0);
}

}  // namespace
