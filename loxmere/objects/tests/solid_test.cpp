// Solid shapes: the record by version (by hand), outlines, measures,
// containment (turned circles too), vertices, creation and drawing.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "base/tests/undo_test_support.h"
#include "core/Globals.h"
#include "attributes/AttribArchive.h"
#include "objects/DL_Solid.h"
#include "objects/ObjectUndo.h"
#include "objects/tests/objects_test_support.h"
#include "objects/tests/geometry_test_support.h"
#include "objects/DL_Text.h"
#include "base/Units.h"
#include "VoDivUze3/LabelFormat.h"
#include "testsupport/InternalError.h"
#include "view/DrawingContexts.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A circle record: options from 259, line (12 bytes), fill (18 bytes from
// 600 on, 16 before), rect, corner, value, labels, centroid, length, area,
// identifier number from 601.
lxtest::RecordBytes SolidRecord(int version, int kind, double value, int id)
{
  lxtest::RecordBytes e;
  e.listStart(0, 0xFFFF, 1);
  e.u32(1).newClass("DL_Solid").header(kind, 0, 0, 0, 40, 20, 2, version >= 500);
  if (version >= 259)
    e.u16(1);
  e.u32(0x000000FF).u16(0).u16(0).f32(0);                 // line: red, solid
  e.u32(0x00FF0000).u32(0xFFFFFF).u16(2).u16(0xFFFE).f32(1);  // fill: solid blue
  if (version >= 600)
    e.u16(0);
  e.f64(0).f64(0).f64(40).f64(20).f64(5000).f64(value);
  e.u32(0).u32(0).f64(20).f64(10).f64(120).f64(800);
  if (version >= 601)
    e.i32(id);
  e.u16(0xABCE);
  return e;
}

DL_Solid* ReadSolid(CDisplayList& list, int version, const std::vector<unsigned char>& bytes)
{
  CObjectStreamContext ctx;
  ctx.fileVersion = version;
  CObjectStreamScope scope(&ctx);
  CAttribStreamContext attrib;  // the bundles branch on the version too
  attrib.fileVersion = version;
  CAttribStreamScope attribScope(&attrib);
  const int cause = lxtest::ReadList(list, bytes, false);
  EXPECT_EQ(cause, -1) << "archive error at version " << version;
  if (cause != -1)
    return nullptr;
  return dynamic_cast<DL_Solid*>(list.GetObjectAt(list.GetTailPosition()));
}

TEST(SolidRecord, OptionsValueAndIdentifierByVersion)
{
  struct Case {
    int version;
    double value;
    int id;
    WORD options;
    double wantValue;
    int wantId;
  };
  const Case cases[] = {
      {258, 7.5, 0, 0, 7.5, -1},      // no options word: the line follows the header
      {259, 7.5, 0, 1, 7.5, -1},
      {600, -1.0, 0, 1, DBL_MAX, -1},  // -1.0 was "no value"
      {601, -1.0, 12, 1, -1.0, 12},
  };
  for (const Case& c : cases) {
    CDisplayList list(DLO_NONE, nullptr);
    DL_Solid* s = ReadSolid(list, c.version, SolidRecord(c.version, DOK_ELLIPSE, c.value, c.id).b);
    ASSERT_NE(s, nullptr) << c.version;
    EXPECT_EQ(s->m_kind, DOK_ELLIPSE);
    EXPECT_EQ(s->m_options, c.options) << c.version;
    EXPECT_EQ(s->m_value, c.wantValue) << c.version;
    EXPECT_EQ(s->m_idNumber, c.wantId) << c.version;
    EXPECT_EQ(s->m_line.color, 0x0000FFu) << c.version;
    EXPECT_EQ(s->m_fill.fgColor, 0xFF0000u) << c.version;
    EXPECT_EQ(s->m_rect.right, 40) << c.version;
    EXPECT_EQ(s->m_corner, 5000) << c.version;
    EXPECT_EQ(s->m_area, 800) << c.version;
  }
}

TEST(SolidRecord, CurrentRecordWrittenBackByteForByte)
{
  const lxtest::RecordBytes e = SolidRecord(704, DOK_ROUNDRECT, 3.5, 4);
  CDisplayList list(DLO_NONE, nullptr);
  ASSERT_NE(ReadSolid(list, 704, e.b), nullptr);
  list.m_state = 0;
  EXPECT_EQ(lxtest::WriteList(list, false), e.b);
  // Cut anywhere in its own fields: refused, nothing stays.
  for (size_t cut : {size_t{3}, size_t{30}, size_t{90}}) {
    std::vector<unsigned char> bytes(e.b.begin(), e.b.end() - static_cast<long>(cut));
    CDisplayList part(DLO_NONE, nullptr);
    EXPECT_NE(lxtest::ReadList(part, bytes, false), -1) << cut;
    EXPECT_EQ(part.GetCount(), 0) << cut;
  }
}

class SolidTest : public lxtest::UndoFixture {
 protected:
  CDisplayList list{DLO_NONE, nullptr};
  void SetUp() override
  {
    UndoFixture::SetUp();
    list.m_showKinds = 0xFFFFFFFF;
  }
  DL_Solid* Make(BYTE kind, GRECT r, double rotation = 0)
  {
    LINEBUNDLE line;
    line.color = RGB(0, 0, 0);
    line.style = 0;
    line.width = 0;
    FILLBUNDLE fill;
    fill.fgColor = RGB(0, 0, 255);
    fill.bgColor = RGB(255, 255, 255);
    fill.bkMode = 2;
    fill.pattern = -2;
    fill.scale = 1;
    return CreateSolidObject(&list, kind, 0, 0, r, &line, &fill, rotation, 0, 3);
  }
};

TEST_F(SolidTest, MeasuresOfEveryKind)
{
  struct Case {
    BYTE kind;
    GRECT rect;
    double length;
    double area;
  };
  const Case cases[] = {
      {DOK_CIRCLE, {0, 0, 2, 2}, 6.2831853071796, 3.1415926535898},
      {DOK_RECT, {0, 0, 4, 3}, 14, 12},
      {DOK_SQUARE, {10, 10, 15, 15}, 20, 25},
      {DOK_ELLIPSE, {0, 0, 4, 2}, 6.2831853071796 * std::sqrt((4.0 + 1.0) / 2), 3.1415926535898 * 2},
      {DOK_ROUNDRECT, {0, 0, 10, 0}, 20, 0},  // no height: the rectangle's measures
  };
  for (const Case& c : cases) {
    DL_Solid* s = Make(c.kind, c.rect);
    EXPECT_DOUBLE_EQ(s->GetLength(), c.length) << int(c.kind);
    EXPECT_DOUBLE_EQ(s->GetArea(), c.area) << int(c.kind);
  }
  // A rounded rectangle of 10 x 6 with corner 2: the corners cut off.
  DL_Solid* rr = Make(DOK_ROUNDRECT, {0, 0, 10, 6});
  rr->m_corner = 2;
  rr->UpdateBounds(true, true, true, true, true, true);
  EXPECT_DOUBLE_EQ(rr->GetLength(), 2 * 16 - 4 * 4 + 6.2831853071796 * 2);
  EXPECT_DOUBLE_EQ(rr->GetArea(), 60 - 16 + 3.1415926535898 * 4);
}

TEST_F(SolidTest, OutlinesHaveTheirCountsAndFollowTheShape)
{
  DL_Solid* e = Make(DOK_ELLIPSE, {0, 0, 40, 20});
  GPOINT* p = nullptr;
  ASSERT_EQ(e->GetOutline(&p), 60);
  EXPECT_NEAR(p[0].x, 40, 1e-9);  // starts at the middle of the right side
  EXPECT_NEAR(p[0].y, 10, 1e-9);
  for (int i = 0; i < 60; ++i) {
    const double dx = (p[i].x - 20) / 20, dy = (p[i].y - 10) / 10;
    EXPECT_NEAR(dx * dx + dy * dy, 1, 1e-9) << i;
  }
  EXPECT_LT(p[15].y, 10);  // a quarter on: the top (page y downwards)
  std::free(p);
  DL_Solid* r = Make(DOK_RECT, {0, 0, 40, 20});
  ASSERT_EQ(r->GetOutline(&p), 4);
  EXPECT_EQ(p[2], (GPOINT{40, 20}));
  std::free(p);
  DL_Solid* rr = Make(DOK_ROUNDRECT, {0, 0, 40, 20});
  rr->m_corner = 8;
  ASSERT_EQ(rr->GetOutline(&p), 60);
  EXPECT_NEAR(p[0].x, 4, 1e-9);  // top of the top left corner
  EXPECT_NEAR(p[0].y, 0, 1e-9);
  EXPECT_NEAR(p[14].x, 0, 1e-9);  // its left end
  EXPECT_NEAR(p[14].y, 4, 1e-9);
  for (int i = 0; i < 60; ++i) {
    EXPECT_GE(p[i].x, -1e-9);
    EXPECT_LE(p[i].x, 40 + 1e-9);
  }
  std::free(p);
}

// A circle of radius 10 turned about its centre: points just inside and
// just outside along the axes of the page stay where they are.
TEST_F(SolidTest, TurnedCircleContainsWhatLiesInIt)
{
  for (double degrees : {0.0, 30.0, 90.0}) {
    DL_Solid* c = Make(DOK_CIRCLE, {90, 90, 110, 110}, degrees * kPi / 180);
    const GPOINT inside[] = {{100, 100}, {109.9, 100}, {100, 90.1}, {93, 93}};
    const GPOINT outside[] = {{110.1, 100}, {100, 89.9}, {92, 92}};
    EXPECT_TRUE(c->ContainsPoints(nullptr, inside, 4, false)) << degrees;
    for (const GPOINT& p : outside)
      EXPECT_FALSE(c->ContainsPoints(nullptr, &p, 1, true)) << degrees << " " << p.x << "," << p.y;
    EXPECT_TRUE(c->ContainsPoints(nullptr, outside, 3, false) == false);
    const GPOINT mixed[] = {outside[0], inside[0]};
    EXPECT_TRUE(c->ContainsPoints(nullptr, mixed, 2, true)) << degrees;
    EXPECT_FALSE(c->ContainsPoints(nullptr, mixed, 2, false)) << degrees;
  }
  DL_Solid* c = Make(DOK_CIRCLE, {0, 0, 2, 2});
  EXPECT_FALSE(c->ContainsPoints(nullptr, nullptr, 0, true));
  EXPECT_TRUE(c->ContainsPoints(nullptr, nullptr, 0, false));
  // A rectangle turned by 90 degrees: 2 x 1 becomes 1 x 2 on the page.
  DL_Solid* r = Make(DOK_RECT, {0, 0, 20, 10}, kPi / 2);
  const GPOINT tall{10, 0}, wide{19, 5};
  EXPECT_TRUE(r->ContainsPoints(nullptr, &tall, 1, true));
  EXPECT_FALSE(r->ContainsPoints(nullptr, &wide, 1, true));
}

TEST_F(SolidTest, TurningKeepsTheStoredRectangle)
{
  DL_Solid* r = Make(DOK_RECT, {0, 0, 2000, 1000}, kPi / 2);
  EXPECT_EQ(r->m_rect.right, 2000);
  EXPECT_EQ(r->m_rect.bottom, 1000);
  // Outward rounding of the turned corners may add a unit.
  EXPECT_NEAR(r->m_bounds.right - r->m_bounds.left, 1000, 1);
  EXPECT_NEAR(r->m_bounds.bottom - r->m_bounds.top, 2000, 1);
  EXPECT_NEAR(r->m_centroid.x, 1000, 1e-9);
  EXPECT_NEAR(r->m_centroid.y, 500, 1e-9);
  EXPECT_DOUBLE_EQ(r->GetArea(), 2000.0 * 1000.0);
}

TEST_F(SolidTest, VerticesAgreeWithTheirCountAndInformation)
{
  struct Case {
    BYTE kind;
    const char* name;
  };
  const Case cases[] = {{DOK_RECT, "Rectangle"}, {DOK_ROUNDRECT, "Rounded Rectangle"},
                        {DOK_SQUARE, "Square"},  {DOK_ELLIPSE, "Ellipse"}, {DOK_CIRCLE, "Circle"}};
  for (const Case& c : cases) {
    DL_Solid* s = Make(c.kind, {1, 2, 3, 4});
    GPOINT* v = nullptr;
    ASSERT_EQ(s->GetVertices(&v), s->GetVertexCount()) << c.name;
    EXPECT_EQ(v[0], (GPOINT{1, 2}));
    EXPECT_EQ(v[3], (GPOINT{1, 4}));
    EXPECT_EQ(s->GetTypeName(), c.name);
    EXPECT_EQ(s->GetDescription(), c.name);
    CString out;
    EXPECT_EQ(s->GetInfoValue(8, out, nullptr), 0);
    EXPECT_EQ(out, "4");
    EXPECT_EQ(s->GetInfoValue(5, out, nullptr), 2);
    EXPECT_EQ(s->GetInfoValue(11, out, nullptr), 0);
    EXPECT_EQ(out, "NA");
  }
  DL_Solid* s = Make(DOK_CIRCLE, {0, 0, 2, 2});
  CString out;
  double value = 0;
  s->GetInfoValue(9, out, &value);
  EXPECT_DOUBLE_EQ(value, 6.2831853071796);
  ASSERT_TRUE(s->SetAttributeText(1, "C1"));
  EXPECT_EQ(s->GetDescription(), "Circle (PID - \"C1\")");
  EXPECT_EQ(s->HasLabel(1), 1);
}

TEST_F(SolidTest, RegionShapeIsARedOutlineWithTheRegionFlag)
{
  LINEBUNDLE line;
  FILLBUNDLE fill;
  fill.pattern = -2;
  DL_Solid* s = CreateSolidObject(&list, DOK_CIRCLE, 1124, 5, {0, 0, 10, 10}, &line, &fill, 0, 0, 3);
  EXPECT_TRUE(s->m_flags & DOF_REGION);
  EXPECT_EQ(s->m_fill.pattern, -1);
  EXPECT_EQ(s->m_line.color, RGB(255, 0, 0));
  EXPECT_EQ(s->m_line.style, 2);
  EXPECT_EQ(s->m_value, 0);  // no coordinate system: no measure as the value
  LX_EXPECT_THROW(CreateSolidObject(&list, DOK_TEXT, 0, 0, {0, 0, 1, 1}, &line, &fill, 0, 0, 3), CUserException);
}

TEST_F(SolidTest, DrawnShapesCoverTheirRectangle)
{
  CDibGDC dib(100, 100, 32);
  dib.FillDib(RGB(255, 255, 255));
  DL_Solid* r = Make(DOK_RECT, {10, 10, 40, 30});
  r->Draw(&dib);
  EXPECT_EQ(dib.GetDibPixel(25, 20), RGB(0, 0, 255));
  EXPECT_EQ(dib.GetDibPixel(45, 20), RGB(255, 255, 255));
  DL_Solid* e = Make(DOK_ELLIPSE, {50, 50, 90, 90});
  e->Draw(&dib);
  EXPECT_EQ(dib.GetDibPixel(70, 70), RGB(0, 0, 255));
  EXPECT_EQ(dib.GetDibPixel(52, 52), RGB(255, 255, 255));  // the corner lies outside the ellipse
  e->m_flags |= DOF_HIDDEN;
  CDibGDC blank(100, 100, 32);
  blank.FillDib(RGB(255, 255, 255));
  e->Draw(&blank);
  EXPECT_EQ(blank.GetDibPixel(70, 70), RGB(255, 255, 255));
  // Undo of the creation takes the shape away.
  const int before = list.GetCount();
  ASSERT_TRUE(BeginUndo(7312));
  Make(DOK_SQUARE, {0, 0, 5, 5});
  EndUndo(true);
  EXPECT_EQ(list.GetCount(), before + 1);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(list.GetCount(), before);
}

}  // namespace

// A region circle or square of a map with a coordinate system keeps its
// radius as the value and shows it as its SID label, to the right of it; a
// region rectangle never does.
class RegionLabelTest : public lxtest::GeometryFixture {};

TEST_F(RegionLabelTest, ARegionCircleShowsItsRadiusInTheDistanceUnitAsItsSid)
{
  UseDocument(1);
  CDisplayList list{DLO_NONE, nullptr};
  list.m_showKinds = 0xFFFFFFFF;
  LINEBUNDLE line;
  FILLBUNDLE fill;
  DL_Solid* circle = CreateSolidObject(&list, DOK_CIRCLE, 1124, 12.5, {0, 0, 1000, 1000}, &line, &fill, 0, 0, 3);
  EXPECT_EQ(circle->m_value, 12.5);
  DL_Text* label = circle->GetSIDLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->m_kind, DOK_SID);
  EXPECT_EQ(label->m_pOwner, circle);
  EXPECT_TRUE(label->m_flags & DOF_REGION);
  char expected[256];
  LABELFORMAT general;
  InitDefaultLabelFormat(&general);
  FormatLinearValue(geo->GetDistanceUnit(), 12.5, expected, true, &general);
  EXPECT_STREQ(label->m_text.c_str(), expected);
  EXPECT_NE(std::string(expected).find("12.5"), std::string::npos) << expected;
  EXPECT_EQ(label->GetAlignment(), 0x0c);  // position 2: right of the owner
  EXPECT_GT(label->m_anchor.x, 1000);
  DL_Solid* rect = CreateSolidObject(&list, DOK_RECT, 1126, 12.5, {0, 0, 1000, 500}, &line, &fill, 0, 0, 3);
  EXPECT_EQ(rect->m_value, 0);
  EXPECT_EQ(rect->GetSIDLabel(), nullptr);
}
