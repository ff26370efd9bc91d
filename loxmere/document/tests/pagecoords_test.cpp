// Page and map coordinates of a document: the linear mapping for a map
// frame that is not square, page inches and centimetres, metres of the
// coordinate systems, cursor and ruler texts, object vertices.
#include <gtest/gtest.h>

#include <cstdio>

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "afx/Exceptions.h"
#include "shell/MapApp.h"
#include "document/PageCoordinates.h"
#include "base/Units.h"
#include "document/tests/doc_test_support.h"
#include "testsupport/InternalError.h"

namespace {

using lxtest::DocFixture;

class PageCoordsTest : public DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    savedRulerOrg = g_rulerOrgAtTopLeft;
    g_rulerOrgAtTopLeft = false;
    // The page-space map rectangle is 4 x 1 inches; the map rectangle runs
    // from (10, 50) at the top left to (30, 40) at the bottom right: 20 map
    // units across, 10 down.
    double lpi = g_logPerInch;
    doc->m_mapFrame.pageMapRect = GRECT{0, 0, 4 * lpi, 1 * lpi};
    doc->m_mapFrame.mapRect = GRECT{10, 50, 30, 40};
  }
  void TearDown() override
  {
    g_rulerOrgAtTopLeft = savedRulerOrg;
    g_defaultProjections[0] = CProjection();
    g_defaultProjections[1] = CProjection();
    DocFixture::TearDown();
  }
  bool savedRulerOrg = false;
};

struct MapPageCase {
  GPOINT map;
  GPOINT page;  // in inches of the page-space frame
};

TEST_F(PageCoordsTest, MapToPageAndBackOnANonSquareFrame)
{
  const MapPageCase cases[] = {
      {{10, 50}, {0, 0}},
      {{30, 40}, {4, 1}},
      {{20, 45}, {2, 0.5}},
      {{15, 48}, {1, 0.2}},
      {{0, 60}, {-2, -1}},  // outside the frame: extrapolated
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    GPOINT page;
    ASSERT_TRUE(MapToPage(&cases[i].map, &page, 1)) << "case " << i;
    EXPECT_NEAR(page.x, cases[i].page.x * g_logPerInch, 1e-6) << "case " << i;
    EXPECT_NEAR(page.y, cases[i].page.y * g_logPerInch, 1e-6) << "case " << i;
    GPOINT map;
    ASSERT_TRUE(PageToMap(&page, &map, 1)) << "case " << i;
    EXPECT_NEAR(map.x, cases[i].map.x, 1e-9) << "case " << i;
    EXPECT_NEAR(map.y, cases[i].map.y, 1e-9) << "case " << i;
  }
  // One map unit across covers a fifth of an inch.
  EXPECT_NEAR(MapLengthToPage(1.0), 0.2 * g_logPerInch, 1e-6);
}

TEST_F(PageCoordsTest, PageInchesAndCentimetresGoThroughThePageCorner)
{
  // A point 1 inch right of the page's left edge and 2 inches above its
  // bottom, given in inches and in centimetres, is the same map point.
  const RECT& page = doc->GetPageRect();
  GPOINT expected{static_cast<double>(page.left) + g_logPerInch,
                  static_cast<double>(page.bottom) - 2.0 * g_logPerInch};
  GPOINT expectedMap;
  PageToMap(&expected, &expectedMap, 1);
  struct Case {
    int unit;
    GPOINT value;
  } cases[] = {{1, {1, 2}}, {2, {2.54, 5.08}}};
  for (bool topLeft : {false, true}) {
    g_rulerOrgAtTopLeft = topLeft;  // never changes these two
    for (const Case& c : cases) {
      GPOINT p = c.value;
      ASSERT_TRUE(CoordUnitsToMap(*doc, c.unit, &p, 1, false));
      EXPECT_NEAR(p.x, expectedMap.x, 1e-9) << c.unit;
      EXPECT_NEAR(p.y, expectedMap.y, 1e-9) << c.unit;
      ASSERT_TRUE(MapToCoordUnits(*doc, c.unit, &p, 1, false));
      EXPECT_NEAR(p.x, c.value.x, 1e-9) << c.unit;
      EXPECT_NEAR(p.y, c.value.y, 1e-9) << c.unit;
    }
  }
}

TEST_F(PageCoordsTest, DocumentsInCentimetresShowCentimetres)
{
  doc->SetPageUnits(PU_CENTIMETRES);
  const RECT& page = doc->GetPageRect();
  // One inch above the page bottom: "1" inch, "2.54" centimetres.
  POINT p{page.left + g_logPerInch, page.bottom - g_logPerInch};
  char text[256];
  doc->m_coordDisplayUnits = 2;
  FormatCursorPosition(p, false, text);
  EXPECT_STREQ(text, "2.54 cm, 2.54 cm");
  doc->m_coordDisplayUnits = 1;
  FormatCursorPosition(p, false, text);
  EXPECT_STREQ(text, "1.00 in, 1.00 in");
  g_rulerOrgAtTopLeft = true;
  FormatCursorPosition(p, false, text);
  double fromTop = static_cast<double>(p.y - page.top) / g_logPerInch;
  char expected[64];
  std::snprintf(expected, sizeof expected, "1.00 in, %.2f in", fromTop);
  EXPECT_STREQ(text, expected);
  FormatCursorPosition(p, true, text);
  std::snprintf(expected, sizeof expected, "%ld.00 lu, %ld.00 lu", static_cast<long>(p.x),
                static_cast<long>(p.y));
  EXPECT_STREQ(text, expected);
  FormatPageLength(text, 2.0 * g_logPerInch, 2);
  EXPECT_STREQ(text, "5.08 cm");
  FormatPageLength(text, 2.0 * g_logPerInch, 1);
  EXPECT_STREQ(text, "2.00 in");
  LX_EXPECT_THROW(FormatPageLength(text, 1, 3), CUserException);
}

TEST_F(PageCoordsTest, DegenerateFramesGiveZeroAndFalse)
{
  doc->m_mapFrame.mapRect = GRECT{10, 50, 10, 40};  // no width
  GPOINT in[2] = {{12, 45}, {20, 41}};
  GPOINT out[2];
  EXPECT_FALSE(MapToPage(in, out, 2));
  EXPECT_EQ(out[0].x, 0);
  EXPECT_EQ(out[1].x, 0);
  EXPECT_NE(out[0].y, 0);
  doc->m_mapFrame.pageMapRect = GRECT{0, 5, 100, 5};  // no height
  EXPECT_FALSE(PageToMap(in, out, 2));
  EXPECT_EQ(out[0].y, 0);
  EXPECT_EQ(out[1].y, 0);
}

TEST_F(PageCoordsTest, ClampedPointsReportFalse)
{
  GPOINT far{1e12, 45};
  GPOINT out;
  EXPECT_FALSE(MapToPage(&far, &out, 1));
  EXPECT_EQ(out.x, g_logSpaceMax);
}

TEST_F(PageCoordsTest, SkipUnsetCopiesMarkedPoints)
{
  GPOINT in[2] = {{DBL_MAX, 3}, {2.0 * g_logPerInch, 0.5 * g_logPerInch}};
  GPOINT out[2];
  ASSERT_TRUE(PageToMapSkipUnset(in, out, 2));
  EXPECT_EQ(out[0].x, DBL_MAX);
  EXPECT_EQ(out[0].y, 3);
  EXPECT_NEAR(out[1].x, 20, 1e-9);
  EXPECT_NEAR(out[1].y, 45, 1e-9);
}

TEST_F(PageCoordsTest, MetresOfTheCoordinateSystems)
{
  struct Case {
    int type;
    double e;
    int ellipsoid;
    double in;
    double metres;
  } cases[] = {
      {5, 1.0, 0, 250.0, 250.0},          // e = 1: unchanged
      {5, 0.0, 0, 250.0, 250.0},          // e = 0: unchanged
      {5, 3.28084, 0, 328.084, 100.0},    // feet
      {5, 2.0, 49, 1.0, 6370997.0 / 2},   // the sphere of radius 1
      {-1, 2.0, 0, 7.0, 7.0},             // none: nothing
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    CProjection cs;
    cs.params.type = cases[i].type;
    cs.params.scale = cases[i].e;
    cs.params.ellipsoid = cases[i].ellipsoid;
    GPOINT p{cases[i].in, cases[i].in};
    ProjectedToMetres(&p, 1, cs, false);
    EXPECT_NEAR(p.x, cases[i].metres, 1e-6) << "case " << i;
    MetresToProjected(&p, 1, cs, false);
    EXPECT_NEAR(p.x, cases[i].in, 1e-9) << "case " << i;
  }
}

TEST_F(PageCoordsTest, GeographicMetresFallBackToThePlainFormula)
{
  GPOINT p{1.0, 60.0};
  GeographicToMetres(&p, 1, true);
  EXPECT_NEAR(p.x, 111322.8969 * 0.5, 1e-3);
  EXPECT_NEAR(p.y, 60 * 110567.0, 1e-6);
  MetresToGeographic(&p, 1, true);
  EXPECT_NEAR(p.y, 60 * 110567.0 * 9.044289887579e-6, 1e-9);
  // Once the application's helper projections are set up they serve.
  InitAlbersMetreProjection(&g_defaultProjections[0]);
  InitEquidistantMetreProjection(&g_defaultProjections[1]);
  GPOINT q{1, 60};
  GeographicToMetres(&q, 1, true);  // equidistant cylindrical on WGS 84
  EXPECT_NEAR(q.x, 111319.49079327357, 1e-6);
  EXPECT_NEAR(q.y, 60 * 111319.49079327357, 1e-6);
  MetresToGeographic(&q, 1, true);
  EXPECT_NEAR(q.x, 1, 1e-12);
  EXPECT_NEAR(q.y, 60, 1e-12);
  GPOINT origin{-95, 22};
  GeographicToMetres(&origin, 1, false);  // Albers about 22 N, 95 W
  EXPECT_NEAR(origin.x, 0, 1e-6);
  EXPECT_NEAR(origin.y, 0, 1e-6);
  GPOINT east{-94, 22};
  GeographicToMetres(&east, 1, false);
  EXPECT_GT(east.x, 100000);
  MetresToGeographic(&east, 1, false);
  EXPECT_NEAR(east.x, -94, 1e-9);
  EXPECT_NEAR(east.y, 22, 1e-9);
}

TEST_F(PageCoordsTest, ConversionsThatNeedACoordinateSystemRefuseWithoutOne)
{
  GPOINT p{0, 0};
  GPOINT out;
  LX_EXPECT_THROW(PageToProjectedMetres(&p, &out, 1, false), CUserException);
  LX_EXPECT_THROW(MetresToPage(&p, &out, 1, false), CUserException);
  LX_EXPECT_THROW(MapToGeographic(*doc, &p, &out, 1), CUserException);
  LX_EXPECT_THROW(CoordUnitsToMetres(*doc, 3, &p, 1), CUserException);
  // PageToMapOrMetres falls back to map coordinates.
  GPOINT page{2.0 * g_logPerInch, 0};
  ASSERT_TRUE(PageToMapOrMetres(&page, &out, 1, false));
  EXPECT_NEAR(out.x, 20, 1e-9);
}

TEST_F(PageCoordsTest, CursorTextOfGeographicAndUnreferencedDocuments)
{
  POINT p{static_cast<LONG>(2 * g_logPerInch), static_cast<LONG>(g_logPerInch / 2)};
  char text[256];
  doc->m_coordDisplayUnits = 3;
  FormatCursorPosition(p, false, text);
  EXPECT_STREQ(text, "20.00, 45.00");
  doc->m_mapFrame.coordSystem.params.type = 0;
  FormatCursorPosition(p, false, text);
  EXPECT_STREQ(text, "20.00\xC2\xB0, 45.00\xC2\xB0");
  // A projected document whose projection cannot be made shows the limits
  // text.
  doc->m_mapFrame.coordSystem.params.type = 2;
  doc->m_mapFrame.coordSystem.params.latOf1stPt = 30;
  doc->m_mapFrame.coordSystem.params.latOf2ndPt = -30;
  FormatCursorPosition(p, false, text);
  EXPECT_STREQ(text, "Outside projection limits");
  // A usable one shows the position's longitude and latitude: the map
  // position (20, 45) is a Mercator position near the origin.
  CProjection& cs = doc->m_mapFrame.coordSystem;
  cs.params.type = 1;
  cs.params.centralLon = 0;
  cs.params.centralLat = 0;
  doc->m_mapFrame.mapRect = GRECT{1e6, 5e6, 3e6, 4e6};
  FormatCursorPosition(p, false, text);
  PROJPOINT m{2e6, 4.5e6};
  ASSERT_EQ(cs.Inverse(&m, 1), 1);
  char want[256];
  std::snprintf(want, sizeof want, "%.2f\xC2\xB0, %.2f\xC2\xB0", m.x, m.y);
  EXPECT_STREQ(text, want);
}

TEST_F(PageCoordsTest, CoordinateValueOfAnUnreferencedDocument)
{
  char buf[64];
  GPOINT page{0, 0};
  FormatCoordinateValue(buf, sizeof buf, 1234567.891, page, true, 3, nullptr);
  EXPECT_STREQ(buf, "1.23457E+06");
  FormatCoordinateValue(buf, sizeof buf, 1234567.891, page, true, 3, &doc->m_defNumberFormat);
  EXPECT_STREQ(buf, "1234567.89");
  // Page inches from the page's left edge, "%.2f" without a format.
  const RECT& r = doc->GetPageRect();
  GPOINT q{static_cast<double>(r.left) + 1.5 * g_logPerInch, 0};
  FormatCoordinateValue(buf, sizeof buf, 0, q, true, 1, nullptr);
  EXPECT_STREQ(buf, "1.50");
  FormatCoordinateValue(buf, sizeof buf, 0, q, true, 2, nullptr);
  EXPECT_STREQ(buf, "3.81");
}

TEST_F(PageCoordsTest, CoordToPageOfTypedPositions)
{
  const RECT& page = doc->GetPageRect();
  GPOINT out;
  ASSERT_TRUE(CoordToPage(1, 2, &out, 1));
  EXPECT_EQ(out.x, page.left + 1.0 * g_logPerInch);
  EXPECT_EQ(out.y, page.bottom - 2.0 * g_logPerInch);
  g_rulerOrgAtTopLeft = true;
  ASSERT_TRUE(CoordToPage(1, 2, &out, 1));
  EXPECT_EQ(out.y, page.top + 2.0 * g_logPerInch);
  ASSERT_TRUE(CoordToPage(20, 45, &out, 4));
  EXPECT_NEAR(out.x, 2.0 * g_logPerInch, 1e-6);
  EXPECT_NEAR(out.y, 0.5 * g_logPerInch, 1e-6);
  ASSERT_TRUE(CoordToPage(1e13, 5, &out, 9));  // page units, clamped
  EXPECT_EQ(out.x, g_logSpaceMax);
}

TEST_F(PageCoordsTest, GroundDistanceWithoutCoordinateSystemIsAMapLength)
{
  GPOINT p{0, 0};
  EXPECT_NEAR(GroundDistanceToPage(p, -5.0), 5 * 0.2 * g_logPerInch, 1e-6);
}

TEST_F(PageCoordsTest, GroundDistanceNearTheSouthPoleMovesNorth)
{
  // A geographic frame: longitude 0..40 across 4 inches, latitude -80..-90
  // down 1 inch.
  doc->m_mapFrame.coordSystem.params.type = 0;
  doc->m_mapFrame.mapRect = GRECT{0, -80, 40, -90};
  doc->m_distUnits = 1;
  GPOINT p{2.0 * g_logPerInch, 0.9 * g_logPerInch};  // latitude -89
  double one = GroundDistanceToPage(p, 1.0);
  ASSERT_GT(one, 0);
  // The offset point lies north of p, by the degrees of the distance.
  double deg = LinearUnitToDegrees(1.0, 1, true);
  EXPECT_NEAR(one, deg * 0.1 * g_logPerInch, 1e-3 * g_logPerInch);
}

TEST_F(PageCoordsTest, ObjectVerticesThroughTheObjectTransform)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  DL_Area* area = AddSquare(list, 0, 0, 100);
  GPOINT* buffer = static_cast<GPOINT*>(std::malloc(4 * sizeof(GPOINT)));
  int capacity = 4;
  GPOINT* out = nullptr;
  // Untransformed: the object's own vertices.
  ASSERT_EQ(GetObjectVertices(area, &buffer, &capacity, &out), 5);
  GPOINT* own = nullptr;
  area->GetVertices(&own);
  EXPECT_EQ(out, own);
  // A translation by (10, 20): into the buffer, grown to five points; the
  // save stack is back where it was.
  CAffine2D* t = area->EnsureTransform();
  t->dx = 10;
  t->dy = 20;
  ASSERT_EQ(GetObjectVertices(area, &buffer, &capacity, &out), 5);
  EXPECT_EQ(out, buffer);
  EXPECT_EQ(capacity, 5);
  EXPECT_DOUBLE_EQ(out[2].x, 110);
  EXPECT_DOUBLE_EQ(out[2].y, 120);
  EXPECT_EQ(doc->GetSaveStackTop(), 0);
  EXPECT_TRUE(doc->m_drawMatrix.IsIdentity());
  // A text: its bounds' four corners, never transformed.
  DL_Text* text = MakeTextObject(DOK_TEXT, "T", RECT{1, 2, 3, 4});
  list->AddObject(text);
  text->EnsureTransform()->dx = 1000;
  ASSERT_EQ(GetObjectVertices(text, &buffer, &capacity, &out), 4);
  EXPECT_EQ(out[0].x, 1);
  EXPECT_EQ(out[0].y, 2);
  EXPECT_EQ(out[2].x, 3);
  EXPECT_EQ(out[3].y, 4);
  std::free(buffer);
}

TEST_F(PageCoordsTest, TheDocumentAnswersTheObjectsQuestions)
{
  CObjectDocument* od = GetCurrentObjectDocument();
  ASSERT_EQ(od, static_cast<CObjectDocument*>(doc.get()));
  EXPECT_EQ(od->GetCoordSystemKind(), -1);
  GPOINT page{2.0 * g_logPerInch, 0.5 * g_logPerInch};
  GPOINT map;
  ASSERT_TRUE(od->PageToMap(&page, &map, 1));
  EXPECT_NEAR(map.x, 20, 1e-9);
  EXPECT_EQ(od->GetActiveList(), doc->GetActiveLayer()->GetDisplayList());
  EXPECT_EQ(od->GetLayerMapType(doc->GetActiveLayer()->GetDisplayList()), 0);
  doc->GetActiveLayer()->SetMapType(MAP_PRISM);
  EXPECT_EQ(od->GetLayerMapType(doc->GetActiveLayer()->GetDisplayList()), 1086);
  od->MarkModified();
  EXPECT_TRUE(doc->IsModified());
}

}  // namespace
