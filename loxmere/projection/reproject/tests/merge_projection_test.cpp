// Pasting a UTM zone 15 document into a latitude/longitude one: the copied
// vertices land where cs2cs puts them, the target's own objects keep their
// place (also when the combined extent makes the target refit its frame),
// one Undo restores the target, and a failing conversion leaves it as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/Undo.h"
#include "core/Globals.h"
#include "data/Import.h"
#include "document/MergeDocument.h"
#include "document/PageCoordinates.h"
#include "document/tests/doc_test_support.h"
#include "objects/DL_Area.h"
#include "reproject/DocumentReprojection.h"
#include "zoride/zoride.h"

namespace {

// cs2cs -f %.10f EPSG:32615 +to EPSG:4326 of (400000, 4300000),
// (450000, 4300000), (450000, 4350000), (400000, 4350000).
const GPOINT kCorners[4] = {{-94.1522876146, 38.8431344100},
                            {-93.5761844714, 38.8473971404},
                            {-93.5798598850, 39.2979363850},
                            {-94.1596364225, 39.2936050520}};
// Same order as kCorners, index by index, counterclockwise from the south-west, as easting and
// northing in metres.
const GPOINT kUtm[4] = {{400000, 4300000}, {450000, 4300000}, {450000, 4350000}, {400000, 4350000}};

// The copy outlives the local vector that AddMapArea converts in; the pointer goes straight to
// SetVertices.
GPOINT* Block(const std::vector<GPOINT>& pts)
{
  auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * pts.size()));
  std::copy(pts.begin(), pts.end(), v);
  return v;
}

// An area of the map points (closed here) under the current document's
// mapping.
DL_Area* AddMapArea(CDisplayList* list, std::vector<GPOINT> map)
{
  // Four corners become five vertices, the count that ExpectCorners asserts.
  map.push_back(map.front());
  MapToPagePoints(map.data(), map.data(), static_cast<int>(map.size()));
  auto* a = new DL_Area;
  a->SetVertices(Block(map), static_cast<int>(map.size()), nullptr, 1);
  list->AddObject(a);
  a->UpdateBounds(true, true, true, true, true, true);
  return a;
}

// Holds a latitude/longitude target (the fixture's doc) and a separate source document. A test
// calls MakeTarget, then MakeSource, then Merge, and reads the outcome back through LonLat or
// PageVertices.
class MergeProjectionTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    InstallMergeProjection();
    g_nonInteractive = 1;
    // Starts from a default projection, so that nothing but the type set next differs from the
    // defaults.
    doc->m_mapFrame.coordSystem = CProjection();
    doc->m_mapFrame.coordSystem.params.type = kProjLatLon;
  }
  // Also called in mid-test by the datum cases, so it has to leave everything ready for another
  // SetUp.
  void TearDown() override
  {
    g_nonInteractive = 0;
    // Repeated here because a failed ASSERT can leave a test before its own reset, and the forced
    // failure would then reach the next test.
    ZORide::ProjFailAfterCalls(-1);
    source.reset();
    GetMergeProjectionHooks() = MergeProjectionHooks{};
    DocFixture::TearDown();
  }
  // The target mapped to the longitude/latitude rectangle, one area of its
  // own near (-95, 37).
  void MakeTarget(GRECT map, double size)
  {
    // Rectangles are left, top, right, bottom with top above bottom, since latitude grows
    // northward: {-100, 42, -88, 34} is 12 degrees wide and 8 high.
    ASSERT_TRUE(ComputeMapToPageTransform(&map, nullptr, nullptr, nullptr, true, true));
    own = AddMapArea(Layers().GetFirstLayer()->GetDisplayList(),
                     {{-95, 37}, {-95 + size, 37}, {-95 + size, 37 + size}, {-95, 37 + size}});
    doc->m_mapFrame.flags |= MFF_PLACED;
  }
  // A UTM zone 15 source with one area at the four UTM corners.
  void MakeSource()
  {
    source = std::make_unique<CPlotDoc>();
    // The transform and AddMapArea take no document and work on the current one. Without this
    // scope they would change the target's mapping; it ends on return, before Merge runs.
    CurrentDocScope current(source.get(), nullptr);
    source->m_mapFrame.coordSystem.params.type = kProjUTM;
    SetUTMZoneParams(&source->m_mapFrame.coordSystem, 15);
    // Leaves 50000 m around the area on each side: 400000 - 50000 = 350000 on the left, 4350000 +
    // 50000 = 4400000 at the top.
    GRECT map{350000, 4400000, 500000, 4250000};
    ASSERT_TRUE(ComputeMapToPageTransform(&map, nullptr, nullptr, nullptr, false, true));
    source->m_mapFrame.flags |= MFF_PLACED;
    AddMapArea(source->GetActiveLayer()->GetDisplayList(), {kUtm[0], kUtm[1], kUtm[2], kUtm[3]});
    source->SetTitle("utm");
  }
  // Runs the merge in one undo scope, so a single Undo takes back both the copies and a refit. The
  // result is 1 when merged, 0 when the conversion failed and -1 when a datum question was
  // answered No; only 0 ends the scope with false.
  int Merge()
  {
    CUndoScope undo(7359);
    const int r = doc->MergeDocument(source.get(), true);
    undo.End(r != 0);
    return r;
  }
  // Reads page vertices back through the target's mapping. The result is in degrees only because
  // the target is kProjLatLon, so it suits areas in the target, not in the source.
  std::vector<GPOINT> LonLat(DL_Area* a) const
  {
    GPOINT* v = nullptr;
    a->GetVertices(&v);
    std::vector<GPOINT> out(static_cast<size_t>(a->m_nVertices));
    PageToMap(*doc, v, out.data(), a->m_nVertices);
    return out;
  }
  // The merged layer comes last. Before a merge the last layer is the target's only one, and this
  // would return own.
  DL_Area* CopiedArea()
  {
    CDisplayList* list = Layers().GetLastLayer()->GetDisplayList();
    return list->GetCount() ? static_cast<DL_Area*>(list->GetHead()) : nullptr;
  }
  // Returns a copy, so a later change to the area's vertices can't alter the values kept for
  // comparison.
  std::vector<GPOINT> PageVertices(DL_Area* a) const
  {
    GPOINT* v = nullptr;
    a->GetVertices(&v);
    return std::vector<GPOINT>(v, v + a->m_nVertices);
  }

  std::unique_ptr<CPlotDoc> source;
  // Belongs to the target's display list, not to the fixture.
  DL_Area* own = nullptr;
};

void ExpectCorners(const std::vector<GPOINT>& lonLat)
{
  ASSERT_EQ(lonLat.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    // The closing vertex, i = 4, is checked against corner 4 % 4 = 0. A tolerance of 1e-6 degrees
    // is about 0.1 m on the ground in latitude.
    EXPECT_NEAR(lonLat[static_cast<size_t>(i)].x, kCorners[i % 4].x, 1e-6) << i;
    EXPECT_NEAR(lonLat[static_cast<size_t>(i)].y, kCorners[i % 4].y, 1e-6) << i;
  }
}

TEST_F(MergeProjectionTest, UtmCopiesLandWhereCs2csPutsThemAndTheTargetKeepsItsFrame)
{
  // The source, about -94.16..-93.58 by 38.84..39.30, lies well inside this frame, so the combined
  // extent needs no refit.
  MakeTarget(GRECT{-100, 42, -88, 34}, 1);
  MakeSource();
  const std::vector<GPOINT> ownBefore = PageVertices(own);
  const GRECT mapRect = doc->m_mapFrame.mapRect;
  ASSERT_EQ(Merge(), 1);
  ASSERT_EQ(Layers().GetCount(), 2);
  ASSERT_NE(CopiedArea(), nullptr);
  ExpectCorners(LonLat(CopiedArea()));
  EXPECT_EQ(PageVertices(own), ownBefore) << "no refit: the target's own objects stay";
  EXPECT_EQ(doc->m_mapFrame.mapRect.left, mapRect.left);
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjLatLon);
  EXPECT_EQ(source->GetActiveLayer()->GetDisplayList()->GetCount(), 1) << "the source is left alone";
}

TEST_F(MergeProjectionTest, ACombinedExtentBeyondThePageRefitsTheTargetAndUndoPutsItBack)
{
  // A target zoomed so far in that the source lies beyond the page range.
  MakeTarget(GRECT{-95.001, 37.002, -94.998, 36.999}, 0.001);
  // The frame is 0.003 degrees wide, while the source starts about 0.84 degrees east of own, some
  // 280 frame widths away.
  MakeSource();
  const std::vector<GPOINT> ownPage = PageVertices(own);
  const std::vector<GPOINT> ownLonLat = LonLat(own);
  const GRECT mapRect = doc->m_mapFrame.mapRect;
  ASSERT_EQ(Merge(), 1);
  ExpectCorners(LonLat(CopiedArea()));
  // A refit changes page positions but not places on the map, so own is compared in degrees, with
  // a tolerance for the trip through two mappings.
  const std::vector<GPOINT> refitted = LonLat(own);
  for (size_t i = 0; i < refitted.size(); ++i) {
    EXPECT_NEAR(refitted[i].x, ownLonLat[i].x, 1e-6);
    EXPECT_NEAR(refitted[i].y, ownLonLat[i].y, 1e-6);
  }
  EXPECT_NE(PageVertices(own), ownPage) << "the target's objects follow its new frame";
  // The new frame has to reach from own's west edge at -95 to the copy's east edge near -93.576
  // and north edge near 39.298.
  EXPECT_LE(doc->m_mapFrame.mapRect.left, -95.0);
  EXPECT_GT(doc->m_mapFrame.mapRect.right, -93.58);
  EXPECT_GT(doc->m_mapFrame.mapRect.top, 39.29);

  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Layers().GetCount(), 1);
  // Exact equality: Undo must bring back the same page values, not nearly equal recomputed ones.
  EXPECT_EQ(PageVertices(own), ownPage);
  EXPECT_EQ(doc->m_mapFrame.mapRect.left, mapRect.left);
  EXPECT_EQ(doc->m_mapFrame.mapRect.top, mapRect.top);
}

TEST_F(MergeProjectionTest, AFailingConversionLeavesTheTargetAsItWas)
{
  MakeTarget(GRECT{-100, 42, -88, 34}, 1);
  MakeSource();
  const std::vector<GPOINT> ownPage = PageVertices(own);
  const GRECT mapRect = doc->m_mapFrame.mapRect;
  // A refit would change the scale as well as mapRect, so both are kept for the check.
  const GPOINT scale = doc->m_mapToPageScale;
  // the extents convert; the library fails in the walk over the copies
  ZORide::ProjFailAfterCalls(1);
  EXPECT_EQ(Merge(), 0);
  ZORide::ProjFailAfterCalls(-1);
  ASSERT_EQ(ui.dialogs.size(), 1u) << "one message";
  EXPECT_EQ(Layers().GetCount(), 1);
  EXPECT_EQ(PageVertices(own), ownPage);
  EXPECT_EQ(doc->m_mapFrame.mapRect.left, mapRect.left);
  EXPECT_EQ(doc->m_mapToPageScale.x, scale.x);
  EXPECT_EQ(doc->m_mapToPageScale.y, scale.y);
  char text[256];
  // The setup adds its objects outside an undo scope, so any undo text here would come from the
  // failed merge.
  EXPECT_FALSE(GetUndoMenuText(text, false));
}

TEST_F(MergeProjectionTest, TheDatumQuestionsByTheirYesAndNoBranches)
{
  const std::string noInverse =
      "The destination datum doesn't support inverse transformation.  Would you like to proceed without "
      "performing the datum transformation?";
  const std::string noContext =
      "Unable to create the specified datum transformation context.  Would you like to proceed without "
      "performing the datum transformation?";
  struct Case {
    const char* what;
    int targetDatum, sourceDatum;
    int answer;  // 1 Yes, 2 No
    bool automation;
    std::string question;  // empty: none asked
    int result;
  };
  // A target without a datum raises the inverse question, a source without one the context
  // question. The last two cases carry the answer No but expect 1, so a question wrongly asked
  // would show in the result too.
  const Case cases[] = {
      {"no inverse, Yes", ZORide::DATUM_NONE, ZORide::DATUM_WGS84, 1, false, noInverse, 1},
      {"no inverse, No", ZORide::DATUM_NONE, ZORide::DATUM_WGS84, 2, false, noInverse, -1},
      {"no context, Yes", ZORide::DATUM_WGS84, ZORide::DATUM_NONE, 1, false, noContext, 1},
      {"no context, No", ZORide::DATUM_WGS84, ZORide::DATUM_NONE, 2, false, noContext, -1},
      {"no context under automation", ZORide::DATUM_WGS84, ZORide::DATUM_NONE, 2, true, "", 1},
      {"the same datum", ZORide::DATUM_WGS84, ZORide::DATUM_WGS84, 2, false, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a new target, since a merge adds a layer. The test framework has already run
    // SetUp once and will run the last TearDown, hence this order.
    TearDown();
    SetUp();
    MakeTarget(GRECT{-100, 42, -88, 34}, 1);
    MakeSource();
    doc->m_mapFrame.coordSystem.datumType = c.targetDatum;
    source->m_mapFrame.coordSystem.datumType = c.sourceDatum;
    // SetUp has turned questions off; they are turned on again for all but the automation case.
    g_nonInteractive = c.automation ? 1 : 0;
    ui.answer = c.answer;
    ui.dialogs.clear();
    EXPECT_EQ(Merge(), c.result);
    std::vector<std::string> asked;
    for (const auto& d : ui.dialogs)
      asked.push_back(d.text);
    EXPECT_EQ(asked, c.question.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.question});
    EXPECT_EQ(Layers().GetCount(), c.result == 1 ? 2 : 1);
    if (c.result == 1)
      ExpectCorners(LonLat(CopiedArea()));  // WGS 84 both ways: no shift either way
  }
}

}  // namespace
