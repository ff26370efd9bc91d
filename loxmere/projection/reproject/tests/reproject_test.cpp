// Reprojection of a map document: a fixture of areas (one with a hole and ID
// labels, one beyond the reach of a transverse Mercator zone), a curve, a
// rotated text and a clip outline goes geographic -> Albers -> UTM and back
// through Undo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/Undo.h"
#include "core/Globals.h"
#include "data/Import.h"
#include "document/DocumentFile.h"
#include "document/PageCoordinates.h"
#include "document/tests/doc_test_support.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Text.h"
#include "projection/DatumConverter.h"
#include "reproject/DocumentReprojection.h"
#include "reproject/tests/reproject_test_support.h"
#include "zoride/zoride.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180;

GPOINT* Block(const std::vector<GPOINT>& pts)
{
  auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * pts.size()));
  std::copy(pts.begin(), pts.end(), v);
  return v;
}

// A closed ring of n corners around a centre (degrees).
std::vector<GPOINT> Ring(double lon, double lat, double radius, int n)
{
  std::vector<GPOINT> r;
  for (int i = 0; i < n; ++i)
    r.push_back({lon + radius * std::cos(2 * M_PI * i / n), lat + radius * std::sin(2 * M_PI * i / n)});
  r.push_back(r.front());
  return r;
}

using reprojecttest::Albers;

CProjection Utm(int zone, int datum = ZORide::DATUM_WGS84)
{
  CProjection p;
  p.params.type = kProjUTM;
  SetUTMZoneParams(&p, zone);
  p.datumType = datum;
  if (datum != ZORide::DATUM_WGS84)
    p.LoadDatum(datum);
  return p;
}

class ReprojectFixture : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    layer = doc->m_layers.AddLayer(nullptr, true);
    list = layer->GetDisplayList();
    doc->m_mapFrame.coordSystem = CProjection();
    doc->m_mapFrame.coordSystem.params.type = kProjLatLon;  // WGS 84
    GRECT map{-112, 48, -84, 28};
    ASSERT_TRUE(ComputeMapToPageTransform(&map, nullptr, nullptr, nullptr, true, true));
  }
  void TearDown() override
  {
    ZORide::ProjFailAfterCalls(-1);
    DocFixture::TearDown();
  }

  // Page points of longitude/latitude under the document's present mapping.
  std::vector<GPOINT> Page(std::vector<GPOINT> lonLat) const
  {
    MapToPagePoints(lonLat.data(), lonLat.data(), static_cast<int>(lonLat.size()));
    return lonLat;
  }
  GPOINT Page(GPOINT lonLat) const { return Page(std::vector<GPOINT>{lonLat})[0]; }
  GPOINT Map(GPOINT page) const
  {
    GPOINT m;
    PageToMap(*doc, &page, &m, 1);
    return m;
  }

  DL_Area* AddArea(const std::vector<std::vector<GPOINT>>& rings)
  {
    std::vector<GPOINT> all;
    std::vector<int> counts;
    for (const auto& r : rings) {
      std::vector<GPOINT> p = Page(r);
      all.insert(all.end(), p.begin(), p.end());
      counts.push_back(static_cast<int>(p.size()));
    }
    auto* a = new DL_Area;
    int* c = nullptr;
    if (counts.size() > 1) {
      c = static_cast<int*>(std::malloc(sizeof(int) * counts.size()));
      std::copy(counts.begin(), counts.end(), c);
    }
    a->SetVertices(Block(all), static_cast<int>(all.size()), c, static_cast<WORD>(counts.size()));
    list->AddObject(a);
    a->UpdateBounds(true, true, true, true, true, true);
    return a;
  }
  DL_Curve* AddCurve(const std::vector<GPOINT>& lonLat)
  {
    auto* c = new DL_Curve;
    std::vector<GPOINT> p = Page(lonLat);
    c->SetVertices(Block(p), static_cast<int>(p.size()));
    list->AddObject(c);
    c->UpdateBounds(true, true, true, true, true, true);
    return c;
  }
  DL_Text* AddLabel(DL_Area* owner, BYTE kind, const char* text, GPOINT lonLat)
  {
    GPOINT p = Page(lonLat);
    RECT r{int(p.x) - 40, int(p.y) - 10, int(p.x) + 40, int(p.y) + 10};
    return lxtest::AddLabel(*list, owner, kind, text, r);
  }
  // A text rotated by the angle (degrees, page coordinates) about its centre.
  DL_Text* AddRotatedText(GPOINT lonLat, double degrees)
  {
    GPOINT p = Page(lonLat);
    RECT r{int(p.x) - 100, int(p.y) - 20, int(p.x) + 100, int(p.y) + 20};
    DL_Text* t = MakeTextObject(DOK_TEXT, "Rotated", r);
    t->m_font.height = 12;
    const GPOINT c{(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0};
    CAffine2D* m = t->EnsureTransform();
    m->Translate(-c.x, -c.y);
    m->Rotate(degrees * kDeg);
    m->Translate(c.x, c.y);
    list->AddObject(t);
    return t;
  }
  void AddOutline(const std::vector<GPOINT>& lonLat)
  {
    std::vector<GPOINT> p = Page(lonLat);
    PolygonRecord& o = doc->m_mapFrame.outline;
    o.Free();
    o.points = new GPOINT[p.size()];
    std::copy(p.begin(), p.end(), o.points);
    o.count = static_cast<int>(p.size());
    GRECT b = kEmptyGRect;
    for (const GPOINT& q : p)
      b.ExtendByPoint(q);
    o.bounds = b;
    doc->m_mapFrame.flags |= MFF_CLIP_OUTLINE;
  }

  // The fixture of the walk.
  void BuildFixture()
  {
    kansas = AddArea({Ring(-98, 38.5, 2, 24), Ring(-98, 38.5, 0.5, 8)});
    pid = AddLabel(kansas, DOK_PID, "KS", {-98, 38.5});
    sid = AddLabel(kansas, DOK_SID, "Kansas", {-98, 37.8});
    partly = AddArea({{{-104, 42}, {-100, 42}, {-100, 45}, {-104, 45}, {-103, 44}, {-104, 42}}});
    curve = AddCurve({{-108, 30}, {-100, 32}, {-92, 34}, {-88, 36}});
    text = AddRotatedText({-94, 44}, 100);
    AddOutline({{-110, 30}, {-86, 30}, {-86, 46}, {-110, 46}, {-110, 30}});
  }

  std::vector<BYTE> Saved()
  {
    std::vector<BYTE> bytes;
    EXPECT_TRUE(SaveDocumentToBytes(*doc, bytes, "fixture.vkm"));
    return bytes;
  }
  int Count(int id) const
  {
    int n = 0;
    for (const auto& d : ui.dialogs)
      n += static_cast<int>(d.helpContext) - 0x30000 == id;
    return n;
  }
  int Objects() const { return static_cast<int>(list->GetCount()); }

  PlotLayer* layer = nullptr;
  CDisplayList* list = nullptr;
  DL_Area* kansas = nullptr;
  DL_Area* partly = nullptr;
  DL_Curve* curve = nullptr;
  DL_Text* pid = nullptr;
  DL_Text* sid = nullptr;
  DL_Text* text = nullptr;
};

// The direction of the text's baseline on the page (radians, the text's
// horizontal through its transform).
double Baseline(const DL_Text* t)
{
  GPOINT a{0, 0};
  GPOINT b{1, 0};
  CAffine2D m = *t->m_pTransform;
  m.dx = m.dy = 0;
  a = m.Apply(a);
  b = m.Apply(b);
  return std::atan2(b.y - a.y, b.x - a.x);
}

}  // namespace

TEST_F(ReprojectFixture, GeographicToAlbersConvertsEveryKind)
{
  BuildFixture();
  std::vector<GPOINT> lonLat;
  {
    GPOINT* v = nullptr;
    const int n = kansas->GetVertices(&v);
    for (int i = 0; i < n; ++i)
      lonLat.push_back(Map(v[i]));
  }
  const GPOINT labelLonLat = Map(GPOINT{(pid->m_bounds.left + pid->m_bounds.right) / 2.0,
                                        (pid->m_bounds.top + pid->m_bounds.bottom) / 2.0});
  const std::vector<GPOINT> outlineLonLat = {{-110, 30}, {-86, 30}, {-86, 46}, {-110, 46}, {-110, 30}};
  const int undoBefore = doc->m_nUndoCount;

  const CProjection albers = Albers();
  ASSERT_TRUE(ChangeMapProjection(albers, true, false));
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjAlbers);
  EXPECT_EQ(doc->m_nUndoCount, undoBefore + 1);
  EXPECT_EQ(Count(5143), 0);

  // Every vertex lies where the Albers forward puts it.
  CProjection check = albers;
  ASSERT_TRUE(check.CreateHandle());
  std::vector<GPOINT> expected = lonLat;
  ASSERT_EQ(check.Forward(reinterpret_cast<PROJPOINT*>(expected.data()), static_cast<int>(expected.size())), 1);
  GPOINT* v = nullptr;
  ASSERT_EQ(kansas->GetVertices(&v), static_cast<int>(expected.size()));
  EXPECT_EQ(kansas->m_nRings, 2);
  for (size_t i = 0; i < expected.size(); ++i) {
    const GPOINT m = Map(v[i]);
    EXPECT_NEAR(m.x, expected[i].x, 1e-3) << i;
    EXPECT_NEAR(m.y, expected[i].y, 1e-3) << i;
  }
  // The label's centre follows it (through the label's new transform).
  GPOINT lc = labelLonLat;
  check.Forward(reinterpret_cast<PROJPOINT*>(&lc), 1);
  GRECT frame;
  ASSERT_TRUE(pid->GetFrameRect(&frame));
  GPOINT centre{(frame.left + frame.right) / 2.0, (frame.top + frame.bottom) / 2.0};
  ASSERT_NE(pid->m_pTransform, nullptr);
  centre = pid->m_pTransform->Apply(centre);
  const GPOINT lm = Map(centre);
  EXPECT_NEAR(lm.x, lc.x, 1e-3);
  EXPECT_NEAR(lm.y, lc.y, 1e-3);
  // The clip outline went the same way and still clips.
  const PolygonRecord& o = doc->m_mapFrame.outline;
  ASSERT_EQ(o.count, 5);
  EXPECT_TRUE(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE);
  for (int i = 0; i < 5; ++i) {
    GPOINT e = outlineLonLat[i];
    check.Forward(reinterpret_cast<PROJPOINT*>(&e), 1);
    const GPOINT m = Map(o.points[i]);
    EXPECT_NEAR(m.x, e.x, 1e-3);
    EXPECT_NEAR(m.y, e.y, 1e-3);
    EXPECT_GE(o.points[i].x, o.bounds.left);
    EXPECT_LE(o.points[i].x, o.bounds.right);
  }
  // The map rectangle is the Albers extent, and the new mapping fits the page.
  const GRECT& mr = doc->m_mapFrame.mapRect;
  EXPECT_GT(mr.top, mr.bottom);
  EXPECT_GT(mr.right - mr.left, 1e6);
  for (const GPOINT& p : {GPOINT{mr.left, mr.top}, GPOINT{mr.right, mr.bottom}}) {
    GPOINT page;
    MapToPagePoints(&p, &page, 1);
    EXPECT_GE(page.x, doc->GetPageRect().left - 1);
    EXPECT_LE(page.x, doc->GetPageRect().right + 1);
  }
}

TEST_F(ReprojectFixture, RotatedTextStaysUprightAndKeepsItsSizeRelation)
{
  BuildFixture();
  const double before = Baseline(text);
  const double height = text->m_font.height;
  ASSERT_GT(std::fabs(before), M_PI / 2);  // 100 degrees: reads upside down once turned a little
  ASSERT_TRUE(ChangeMapProjection(Albers(), true, false));
  const double after = Baseline(text);
  // The baseline runs left to right again: turned by about 180 degrees.
  EXPECT_LE(std::fabs(after), M_PI / 2 + 1e-9);
  double turn = std::fabs(after - before);
  if (turn > M_PI)
    turn = 2 * M_PI - turn;
  EXPECT_NEAR(turn, M_PI, 0.3);
  // The font follows the local change of scale (the page scale changed).
  EXPECT_NE(text->m_font.height, height);
  ASSERT_TRUE(ChangeMapProjection(Utm(15), true, false));
  EXPECT_LE(std::fabs(Baseline(text)), M_PI / 2 + 1e-9);
}

TEST_F(ReprojectFixture, AlbersToUtmRemovesWhatTheZoneCannotTakeWithOneWarning)
{
  BuildFixture();
  // a second area wholly out of the zone's reach (a quarter of the globe from
  // its meridian on the equator), and a corner of another
  AddArea({Ring(-3, 0, 1, 6)});
  {
    GPOINT* v = nullptr;
    partly->GetVertices(&v);
    v[4] = Page(GPOINT{-3, 0.5});
    partly->UpdateBounds(true, true, true, true, true, true);
  }
  const std::vector<BYTE> original = Saved();
  const int objects = Objects();
  ASSERT_TRUE(ChangeMapProjection(Albers(), true, false));
  EXPECT_EQ(Count(5143), 0);
  EXPECT_EQ(Objects(), objects);
  ASSERT_TRUE(ChangeMapProjection(Utm(15), true, false));
  EXPECT_EQ(Count(5143), 1);
  // the far area is gone, the other lost one corner and stays closed
  EXPECT_EQ(Objects(), objects - 1);
  EXPECT_EQ(partly->m_nVertices, 5);
  GPOINT* v = nullptr;
  partly->GetVertices(&v);
  EXPECT_EQ(v[0], v[4]);
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjUTM);
  // Undo twice gives the saved file back byte for byte.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjAlbers);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Objects(), objects);
  EXPECT_EQ(Saved(), original);
}

TEST_F(ReprojectFixture, UndoRestoresTheSavedFileByteForByte)
{
  BuildFixture();
  const std::vector<BYTE> original = Saved();
  ASSERT_TRUE(ChangeMapProjection(Albers(), true, false));
  EXPECT_NE(Saved(), original);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Saved(), original);
  // and Redo does the change again
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjAlbers);
}

TEST_F(ReprojectFixture, TheSameProjectionLeavesNoUndoStep)
{
  BuildFixture();
  ASSERT_TRUE(ChangeMapProjection(Albers(), true, false));
  const std::vector<BYTE> bytes = Saved();
  const int undo = doc->m_nUndoCount;
  EXPECT_TRUE(ChangeMapProjection(Albers(), true, false));
  EXPECT_EQ(doc->m_nUndoCount, undo);
  EXPECT_EQ(Saved(), bytes);
}

TEST_F(ReprojectFixture, DatumShiftIsAppliedOnce)
{
  // A NAD27 document in Albers to UTM on WGS 84: inverse with the shift in
  // the first pass, the forward alone in the second.
  BuildFixture();
  CProjection nad27 = Albers();
  nad27.datumType = ZORide::DATUM_NAD27;
  ASSERT_TRUE(nad27.LoadDatum(ZORide::DATUM_NAD27));
  ASSERT_TRUE(ChangeMapProjection(nad27, false, false));  // relabelled, no shift
  GPOINT* v = nullptr;
  kansas->GetVertices(&v);
  const GPOINT before = Map(v[0]);

  const CProjection utm = Utm(14);
  ASSERT_TRUE(ChangeMapProjection(utm, true, false));
  CProjection from = nad27;
  CProjection to = utm;
  ASSERT_TRUE(from.CreateHandle());
  ASSERT_TRUE(to.CreateHandle());
  CDatumConverter shift;
  ASSERT_TRUE(PrepareDatumShift(&shift, from, to));
  PROJPOINT once{before.x, before.y};
  ASSERT_EQ(from.Inverse(&once, 1), 1);
  PROJPOINT none = once;
  ASSERT_EQ(shift.Convert(&once, 1), 1);
  PROJPOINT twice = once;
  ASSERT_EQ(shift.Convert(&twice, 1), 1);
  to.Forward(&once, 1);
  to.Forward(&none, 1);
  to.Forward(&twice, 1);
  kansas->GetVertices(&v);
  const GPOINT after = Map(v[0]);
  EXPECT_NEAR(after.x, once.x, 1e-3);
  EXPECT_NEAR(after.y, once.y, 1e-3);
  // the shift is large enough to tell the cases apart
  EXPECT_GT(std::hypot(once.x - none.x, once.y - none.y), 10.0);
  EXPECT_GT(std::hypot(once.x - twice.x, once.y - twice.y), 10.0);
}

TEST_F(ReprojectFixture, DatumChangeOnTheSameUtmZoneConvertsTheDocument)
{
  BuildFixture();
  CProjection nad27 = Utm(14, ZORide::DATUM_NAD27);
  ASSERT_TRUE(ChangeMapProjection(nad27, false, false));
  GPOINT* v = nullptr;
  kansas->GetVertices(&v);
  const GPOINT before = Map(v[0]);
  const int undo = doc->m_nUndoCount;
  ASSERT_TRUE(ChangeMapProjection(Utm(14), true, false));
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);
  EXPECT_EQ(doc->m_mapFrame.coordSystem.datumType, ZORide::DATUM_WGS84);
  kansas->GetVertices(&v);
  const GPOINT after = Map(v[0]);
  EXPECT_GT(std::hypot(after.x - before.x, after.y - before.y), 10.0);
  EXPECT_LT(std::hypot(after.x - before.x, after.y - before.y), 300.0);
}

TEST_F(ReprojectFixture, LibraryFailureMidWalkReportsRestoresTheMappingAndUndoRestores)
{
  BuildFixture();
  const std::vector<BYTE> original = Saved();
  const GRECT map = doc->m_mapFrame.mapRect;
  const GRECT page = doc->m_mapFrame.pageMapRect;
  const GPOINT scale = doc->m_mapToPageScale;
  const GPOINT outline0 = doc->m_mapFrame.outline.points[0];
  // Geographic -> UTM runs one forward per object in the extents; the walk
  // takes the areas' and the curve's points from there and converts the
  // labels and the text itself: fail at the second label, after the
  // boundaries and the first label have been converted.
  const int objects = Objects();
  ZORide::ProjFailAfterCalls(objects + 1);
  const int undo = doc->m_nUndoCount;
  EXPECT_FALSE(ChangeMapProjection(Utm(15), true, false));
  ZORide::ProjFailAfterCalls(-1);
  EXPECT_EQ(Count(5286), 1);
  EXPECT_EQ(Count(5143), 0);
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjLatLon);
  EXPECT_EQ(doc->m_mapFrame.mapRect, map);
  EXPECT_EQ(doc->m_mapFrame.pageMapRect, page);
  EXPECT_EQ(doc->m_mapToPageScale, scale);
  EXPECT_EQ(doc->m_mapFrame.outline.points[0], outline0);
  // some objects were converted: the undo step holds them
  EXPECT_NE(Saved(), original);
  ASSERT_EQ(doc->m_nUndoCount, undo + 1);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Saved(), original);
}

TEST_F(ReprojectFixture, ExtentOfAnEmptyDocumentComesFromItsMapRectangle)
{
  GRECT geo;
  GRECT mapRect;
  int count = -1;
  int maxPoints = 0;
  bool removed = false;
  ASSERT_TRUE(ComputeDocumentExtent(doc->m_mapFrame.coordSystem, &geo, &mapRect, &count, &maxPoints, &removed));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(maxPoints, 3);
  EXPECT_EQ(mapRect, doc->m_mapFrame.mapRect);
  EXPECT_EQ(geo, doc->m_mapFrame.mapRect);
  GRECT target;
  const CProjection utm = Utm(15);
  CProjection source = doc->m_mapFrame.coordSystem;
  ASSERT_TRUE(ComputeReprojectedExtents(source, utm, nullptr, &geo, &target, &count, &maxPoints, &removed, false));
  EXPECT_GT(target.top, target.bottom);
  EXPECT_GT(target.right, target.left);
}

TEST_F(ReprojectFixture, DocumentExtentCountsObjectsAndTheirLargestVertexCount)
{
  BuildFixture();
  GRECT geo;
  GRECT mapRect;
  int count = 0;
  int maxPoints = 0;
  bool removed = false;
  ASSERT_TRUE(ComputeDocumentExtent(doc->m_mapFrame.coordSystem, &geo, &mapRect, &count, &maxPoints, &removed));
  EXPECT_EQ(count, Objects());
  EXPECT_EQ(maxPoints, kansas->m_nVertices);
  EXPECT_FALSE(removed);
  EXPECT_NEAR(geo.left, -108, 1e-6);  // the curve's first vertex
  EXPECT_NEAR(geo.bottom, 30, 1e-6);
  EXPECT_GT(geo.top, geo.bottom);
}

// Enough areas for the walks to run on several threads: every vertex and
// every measure as a plain conversion in this thread gives them.
TEST_F(ReprojectFixture, ManyAreasConvertAndMeasureAsOneByOne)
{
  std::vector<DL_Area*> areas;
  std::vector<std::vector<GPOINT>> lonLat;
  for (int i = 0; i < 3000; ++i) {
    const double lon = -110 + (i % 60) * 0.4;
    const double lat = 30 + (i / 60) * 0.3;
    std::vector<GPOINT> ring = Ring(lon, lat, 0.1, 7);
    areas.push_back(AddArea({ring}));
    GPOINT* v = nullptr;
    const int n = areas.back()->GetVertices(&v);
    std::vector<GPOINT> m(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
      m[static_cast<size_t>(k)] = Map(v[k]);
    lonLat.push_back(m);
  }
  const std::vector<BYTE> original = Saved();
  const CProjection albers = Albers();
  ASSERT_TRUE(ChangeMapProjection(albers, true, false));
  CProjection check = albers;
  ASSERT_TRUE(check.CreateHandle());
  for (size_t i = 0; i < areas.size(); ++i) {
    std::vector<GPOINT> e = lonLat[i];
    ASSERT_EQ(check.Forward(reinterpret_cast<PROJPOINT*>(e.data()), static_cast<int>(e.size())), 1);
    GPOINT* v = nullptr;
    const int n = areas[i]->GetVertices(&v);
    ASSERT_EQ(n, static_cast<int>(e.size()));
    for (int k = 0; k < n; ++k) {
      const GPOINT m = Map(v[k]);
      ASSERT_NEAR(m.x, e[static_cast<size_t>(k)].x, 1e-3) << i << " " << k;
      ASSERT_NEAR(m.y, e[static_cast<size_t>(k)].y, 1e-3) << i << " " << k;
    }
    // the measures are those of the area's own update in this thread
    const double length = areas[i]->GetLength();
    const double area = areas[i]->GetArea();
    areas[i]->UpdateBounds(false, false, false, true, false, true);
    ASSERT_EQ(areas[i]->m_length, length) << i;
    ASSERT_EQ(areas[i]->m_area, area) << i;
    ASSERT_GT(area, 0);
  }
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Saved(), original);
}
