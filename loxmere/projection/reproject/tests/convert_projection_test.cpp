// The Convert Projection command end to end: the sample states (imported
// through the program's filters, longitude/latitude) converted to Albers
// through the Map Projection dialog, in one undo step; the vertices and the
// drawn boundary where the projection library's forward step puts them;
// save, reopen and save give the same bytes, and Undo gives back the
// document as it was saved before.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "data/tests/import_test_support.h"
#include "document/DocumentFile.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/tests/doc_draw_test_support.h"
#include "graticule/Graticule.h"
#include "reproject/ProjectionDialogs.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "screenshot/Picture.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"
#include "zoride/zoride.h"

namespace {

// The first offset where two files differ (-1 when equal), for readable failures.
long FirstDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b)
{
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i])
      return static_cast<long>(i);
  return a.size() == b.size() ? -1 : static_cast<long>(n);
}

void Command(CWnd* d, int id, int code) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

class ConvertProjectionTest : public lxtest::ImportFixture {
 protected:
  void SetUp() override
  {
    ImportFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    g_nonInteractive = 1;
    ASSERT_EQ(Import(lxtest::OneFile(lxtest::Sample("us_states.bna")), "PrimaryIDField=2"), 1);
    g_nonInteractive = 0;
    layer = doc->GetActiveLayer();
    // The boundary file holds longitude/latitude but does not say so: the
    // document is told, as the import's projection page would.
    ASSERT_TRUE(doc->m_mapFrame.coordSystem.IsNone());
    doc->m_mapFrame.coordSystem.params.type = kProjLatLon;
  }
  void TearDown() override
  {
    AfxClearModalActions();
    ImportFixture::TearDown();
  }
  std::vector<BYTE> Saved(CPlotDoc& d)
  {
    std::vector<BYTE> bytes;
    CurrentDocScope s(&d, nullptr);
    EXPECT_TRUE(SaveDocumentToBytes(d, bytes, "states.vkm"));
    return bytes;
  }
  // Pictures go to the test's folder, or to LX_TEST_SHOT_DIR to be looked at.
  std::string ShotPath(const char* name) const
  {
    const char* shots = std::getenv("LX_TEST_SHOT_DIR");
    return ((shots && *shots) ? std::filesystem::path(shots) : dir) / name;
  }
  // The bytes after one more read and save.
  std::vector<BYTE> Reopened(const std::vector<BYTE>& bytes)
  {
    CPlotDoc d;
    {
      CurrentDocScope s(&d, nullptr);
      EXPECT_TRUE(OpenDocumentFromBytes(d, bytes.data(), bytes.size(), "states.vkm"));
    }
    return Saved(d);
  }
  // The area with the most vertices.
  DisplayObject* LargestArea() const
  {
    DisplayObject* best = nullptr;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->m_kind == DOK_AREA && (!best || o->GetVertexCount() > best->GetVertexCount()))
        best = o;
    }
    return best;
  }
  PlotLayer* layer = nullptr;
};

TEST_F(ConvertProjectionTest, TheStatesGoToAlbersInOneStepWhereTheForwardStepPutsThem)
{
  DisplayObject* area = LargestArea();
  ASSERT_NE(area, nullptr);
  GPOINT* pts = nullptr;
  const int n = area->GetVertices(&pts);
  ASSERT_GT(n, 10);
  // longitude/latitude of every fifth vertex before the change
  std::vector<GPOINT> lonLat;
  for (int i = 0; i < n; i += 5)
    lonLat.push_back(pts[i]);
  ASSERT_TRUE(PageToMap(*doc, lonLat.data(), lonLat.data(), static_cast<int>(lonLat.size())));
  const std::vector<BYTE> before = Saved(*doc);

  std::string suitability;
  AfxQueueModalAction([&](CWnd* d) {
    ASSERT_TRUE(SelectComboItemData(static_cast<CComboBox*>(d->GetDlgItem(101)), kProjAlbers));
    Command(d, 101, CBN_SELCHANGE);
    CPicture dialogShot;
    EXPECT_TRUE(GrabWindowPicture(d, dialogShot));
    EXPECT_TRUE(SavePicture(ShotPath("map_projection_dialog.png").c_str(), dialogShot));
    suitability = std::string(CString([&] {
      CString t;
      d->GetDlgItemText(107, t);
      return t;
    }()));
    Command(d, IDOK, BN_CLICKED);
  });
  const int undoBefore = doc->m_nUndoCount;
  ASSERT_TRUE(OnConvertProjection());
  EXPECT_EQ(doc->m_nUndoCount, undoBefore + 1);
  EXPECT_EQ(suitability, "Continent/ocean, region/sea, large scale.\nOther scales may cause undesirable results.");
  const CProjection& albers = doc->m_mapFrame.coordSystem;
  ASSERT_EQ(albers.params.type, kProjAlbers);
  // the dialog derived the centre from the map's limits
  EXPECT_GT(albers.params.centralLon, -130);
  EXPECT_LT(albers.params.centralLon, -60);

  // vertices where the forward step of the new projection puts them
  std::vector<GPOINT> expected = lonLat;
  std::vector<PROJPOINT> pp(expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    pp[i] = {expected[i].x, expected[i].y};
  ASSERT_EQ(albers.Forward(pp.data(), static_cast<int>(pp.size())), 1);
  for (size_t i = 0; i < expected.size(); ++i)
    expected[i] = {pp[i].x, pp[i].y};
  MapToPagePoints(expected.data(), expected.data(), static_cast<int>(expected.size()));
  area->GetVertices(&pts);
  ASSERT_EQ(area->GetVertexCount(), n);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(pts[i * 5].x, expected[i].x, 1.0) << i;
    EXPECT_NEAR(pts[i * 5].y, expected[i].y, 1.0) << i;
  }

  // the drawn boundary passes there
  const RECT e = layer->GetExtent();
  const int w = 800, h = 500;
  CDibGDC dc(w, h, 32);
  lxtest::ShowExtent(dc, e, w, h);
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  ASSERT_TRUE(doc->Draw(&dc, &all, false));
  EXPECT_TRUE(SavePicture(ShotPath("albers_states.png").c_str(), lxtest::PictureOf(dc, w, h)));
  int hits = 0;
  for (const GPOINT& p : expected) {
    const int px = static_cast<int>(std::lround((p.x - e.left) * w / double(e.right - e.left)));
    const int py = static_cast<int>(std::lround((p.y - e.top) * h / double(e.bottom - e.top)));
    bool dark = false;
    for (int dy = -1; dy <= 1 && !dark; ++dy)
      for (int dx = -1; dx <= 1 && !dark; ++dx) {
        const int x = std::clamp(px + dx, 0, w - 1), y = std::clamp(py + dy, 0, h - 1);
        dark = (dc.GetDibPixel(x, y) & 0xFFFFFF) != RGB(255, 255, 255);
      }
    hits += dark;
  }
  EXPECT_EQ(hits, static_cast<int>(expected.size()));

  // save, reopen, save: the same bytes (from a document that was read once:
  // a document never read numbers its layer list's owner differently)
  const std::vector<BYTE> saved = Reopened(Saved(*doc));
  CPlotDoc reopened;
  {
    CurrentDocScope s(&reopened, nullptr);
    ASSERT_TRUE(OpenDocumentFromBytes(reopened, saved.data(), saved.size(), "states.vkm"));
  }
  EXPECT_EQ(FirstDifference(Saved(reopened), saved), -1) << saved.size();
  EXPECT_EQ(reopened.m_mapFrame.coordSystem.params.type, kProjAlbers);
  EXPECT_EQ(ProjectionParamsEqual(reopened.m_mapFrame.coordSystem, albers), true);

  // one Undo gives back the geographic document
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(doc->m_mapFrame.coordSystem.IsGeographic());
  EXPECT_EQ(FirstDifference(Reopened(Saved(*doc)), Reopened(before)), -1) << before.size();
}

TEST_F(ConvertProjectionTest, CancelLeavesTheDocumentAndNoUndoStep)
{
  const std::vector<BYTE> before = Saved(*doc);
  AfxQueueModalAction([&](CWnd* d) {
    ASSERT_TRUE(SelectComboItemData(static_cast<CComboBox*>(d->GetDlgItem(101)), kProjAlbers));
    Command(d, 101, CBN_SELCHANGE);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  const int undoBefore = doc->m_nUndoCount;
  EXPECT_FALSE(OnConvertProjection());
  EXPECT_EQ(doc->m_nUndoCount, undoBefore);
  EXPECT_EQ(FirstDifference(Saved(*doc), before), -1);
}

TEST_F(ConvertProjectionTest, ApplyConvertsAndTheDialogStaysOpen)
{
  bool openAfterApply = false;
  AfxQueueModalAction([&](CWnd* d) {
    ASSERT_TRUE(SelectComboItemData(static_cast<CComboBox*>(d->GetDlgItem(101)), kProjMercator));
    Command(d, 101, CBN_SELCHANGE);
    Command(d, 12321, BN_CLICKED);
    openAfterApply = d->IsWindowVisible();
    EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjMercator);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  const int undoBefore = doc->m_nUndoCount;
  EXPECT_FALSE(OnConvertProjection());
  EXPECT_TRUE(openAfterApply);
  EXPECT_EQ(doc->m_nUndoCount, undoBefore + 1);
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjMercator);
}

TEST_F(ConvertProjectionTest, AGraticuleWithAFixedRangeTakesTheConvertedMapsRange)
{
  InstallProjectionCommands();
  GraticuleRecord& g = doc->m_mapFrame.graticule;
  g.Flags = GRAT_SHOW_LON | GRAT_SHOW_LAT | GRAT_OVER_MAP;
  g.GratUnitType = 3;
  g.Lon.Start = 0;
  g.Lon.End = 1;
  AfxQueueModalAction([&](CWnd* d) {
    ASSERT_TRUE(SelectComboItemData(static_cast<CComboBox*>(d->GetDlgItem(101)), kProjAlbers));
    Command(d, 101, CBN_SELCHANGE);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(OnConvertProjection());
  // the states span -124.73..-66.95 and 24.55..49.38: by 4 and by 2
  EXPECT_EQ(g.Lon.Increment, 4);
  EXPECT_EQ(g.Lon.Start, -128);
  EXPECT_EQ(g.Lon.End, -64);
  EXPECT_EQ(g.Lat.Increment, 2);
  EXPECT_EQ(g.Lat.Start, 24);
  EXPECT_EQ(g.Lat.End, 50);
  // a range recomputed at each drawing is left to the drawing
  ASSERT_TRUE(UndoLastTransaction());
  g.Flags |= GRAT_AUTO_RANGE;
  g.Lon.Start = 0;
  AfxQueueModalAction([&](CWnd* d) {
    ASSERT_TRUE(SelectComboItemData(static_cast<CComboBox*>(d->GetDlgItem(101)), kProjAlbers));
    Command(d, 101, CBN_SELCHANGE);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(OnConvertProjection());
  EXPECT_EQ(g.Lon.Start, 0);
}

TEST_F(ConvertProjectionTest, TheGraticuleOfTheConvertedMapDrawsItsMeridiansWhereTheForwardStepPutsThem)
{
  InstallGraticule();
  InstallProjectionCommands();
  layer->SetGraticuleLayer(true);
  GraticuleRecord& g = doc->m_mapFrame.graticule;
  ASSERT_TRUE(g.Shown());
  ASSERT_FALSE(g.Flags & GRAT_AUTO_RANGE);
  AfxQueueModalAction([&](CWnd* d) {
    ASSERT_TRUE(SelectComboItemData(static_cast<CComboBox*>(d->GetDlgItem(101)), kProjAlbers));
    Command(d, 101, CBN_SELCHANGE);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(OnConvertProjection());
  ASSERT_EQ(g.Lon.Start, -128);
  ASSERT_EQ(g.Lon.Increment, 4);
  ASSERT_EQ(g.Lat.Increment, 2);
  // labels at the south and west ends (drawn outside the layer's extent)
  g.Lon.Flags = GRAX_START_TICKS | GRAX_START_LABELS;
  g.Lat.Flags = GRAX_START_TICKS | GRAX_START_LABELS;
  g.Lon.LabelFrequency = 2;

  const RECT e = layer->GetExtent();
  const int w = 800, h = 500;
  CDibGDC dc(w, h, 32);
  lxtest::ShowExtent(dc, e, w, h);
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  ASSERT_TRUE(doc->Draw(&dc, &all, false));
  EXPECT_TRUE(SavePicture(ShotPath("albers_graticule.png").c_str(), lxtest::PictureOf(dc, w, h)));
  {
    // the whole graticule with its labels, as measured by the drawing
    const RECT ge = g.DrawnExtent;
    ASSERT_LT(ge.left, e.left);
    ASSERT_GT(ge.bottom, e.bottom);
    CDibGDC whole(w, h, 32);
    lxtest::ShowExtent(whole, ge, w, h);
    ASSERT_TRUE(doc->Draw(&whole, &all, false));
    EXPECT_TRUE(SavePicture(ShotPath("albers_graticule_labels.png").c_str(), lxtest::PictureOf(whole, w, h)));
  }
  const auto pixel = [&](double lon, double lat) {
    PROJPOINT p{lon, lat};
    EXPECT_EQ(doc->m_mapFrame.coordSystem.Forward(&p, 1), 1);
    GPOINT q{p.x, p.y};
    MapToPagePoints(&q, &q, 1);
    return POINT{static_cast<LONG>(std::lround((q.x - e.left) * w / double(e.right - e.left))),
                 static_cast<LONG>(std::lround((q.y - e.top) * h / double(e.bottom - e.top)))};
  };
  const auto darkNear = [&](POINT p) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = std::clamp<int>(p.x + dx, 0, w - 1), y = std::clamp<int>(p.y + dy, 0, h - 1);
        if ((dc.GetDibPixel(x, y) & 0xFFFFFF) != RGB(255, 255, 255))
          return true;
      }
    return false;
  };
  // over the Gulf of Mexico: the meridian -92 and the parallels 26 and 28
  // are there, the sea between the lines is white
  for (double lat : {26.5, 27.0, 27.5})
    EXPECT_TRUE(darkNear(pixel(-92, lat))) << lat;
  for (double lat : {26.0, 28.0})
    EXPECT_TRUE(darkNear(pixel(-90.5, lat))) << lat;
  for (double lon : {-91.0, -90.5, -89.0}) {
    const POINT sea = pixel(lon, 27);
    EXPECT_EQ(dc.GetDibPixel(sea.x, sea.y) & 0xFFFFFF, RGB(255, 255, 255)) << lon;
  }
}

}  // namespace
