// Metafiles through the metafile filter: a picture broken apart into map
// objects of a list (its units one to one on the page, y reversed, the
// document's transform left as it was), the same picture imported as a
// file, and pictures that are not ones.
#include <cmath>
#include <fstream>

#include "data/ImportState.h"
#include "data/tests/import_test_support.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "vazudur2/Gdc.h"

using lxtest::ImportFixture;
using lxtest::OneFile;

namespace {

// A picture 200 x 100 recorder units: a red line, a blue square, a green
// ellipse, a text, two markers, a 2 x 1 image and a pie; a clip and a path
// that make no objects.
HENHMETAFILE Scene()
{
  IMARECT frame{0, 0, 200, 100};
  HGDC rec = g_imaFnTab.OpenMetafileDevice(nullptr, &frame, "scene");
  CGDC g;
  g.SetHGDC(rec);
  g.SetLineColor(RGB(255, 0, 0));
  g.SetLineWidthLogical(3);
  IMAPOINT line[2] = {{10, 10}, {50, 10}};
  g.Polyline(line, 2);
  g.SetLineStyle(IMA_LS_DASH);
  g.SetFillColor(RGB(0, 0, 255));
  g.SetFillStyle(IMA_FS_CROSS);
  g.Rectangle(60, 10, 80, 30);
  g.SetLineStyle(IMA_LS_SOLID);
  g.SetFillStyle(IMA_FS_SOLID);
  g.SetFillColor(RGB(0, 255, 0));
  g.Ellipse(100, 10, 140, 30);
  g.SetTextFace("Sans");
  g.SetTextHeight(12);
  g.SetTextColor(RGB(9, 8, 7));
  g.SetTextAlign(IMA_TA_CENTER | IMA_TA_BASELINE);
  g.TextOut(20, 80, "Hi");
  g.SetMarkerColors(RGB(1, 2, 3), RGB(4, 5, 6));
  IMAPOINT marks[2] = {{150, 50}, {160, 60}};
  g.DrawMarker(marks, 2);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 1;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  const unsigned char pixels[8] = {0, 0, 255, 255, 0, 0, 0, 0};
  IMARECT dest{170, 70, 190, 80};
  g.DrawDIB(&info, pixels, &dest);
  g.Pie(0, 40, 20, 60, 0, 90);
  IMAPOINT box[4] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}};
  int ring = 4;
  g.SetClipPolygon(box, &ring, 1);
  g.BeginPath();
  g.Polygon(box, 4);
  g.EndPath();
  HENHMETAFILE mf = g_imaFnTab.CloseMetafileDevice(rec);
  g_imaFnTab.DeleteDevice(g.DetachHGDC());
  return mf;
}

class ImportMetafile : public ImportFixture {
 protected:
  CDisplayList* List() { return doc->GetActiveLayer()->GetDisplayList(); }
  template <class T>
  std::vector<T*> Of(int kind)
  {
    return Objects<T>(kind);
  }
};

void ExpectPage(const GPOINT& p, double x, double y)
{
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

}  // namespace

TEST_F(ImportMetafile, APictureBreaksApartIntoObjectsOnThePage)
{
  HENHMETAFILE mf = Scene();
  ASSERT_NE(mf, nullptr);
  const GPOINT origin = doc->m_pageOrigin, mapOrigin = doc->m_mapOrigin, scale = doc->m_mapToPageScale;
  const WORD flags = doc->m_mapFrame.flags;
  ASSERT_TRUE(BreakApartMetafile(nullptr, mf, true, List())) << ::testing::PrintToString(MessageIds());
  DeleteEnhMetaFile(mf);

  // the transform and the map frame are as they were
  EXPECT_EQ(doc->m_pageOrigin.x, origin.x);
  EXPECT_EQ(doc->m_pageOrigin.y, origin.y);
  EXPECT_EQ(doc->m_mapOrigin.y, mapOrigin.y);
  EXPECT_EQ(doc->m_mapToPageScale.x, scale.x);
  EXPECT_EQ(doc->m_mapToPageScale.y, scale.y);
  EXPECT_EQ(doc->m_mapFrame.flags, flags);

  // the picture's units on the page, y as drawn (the unit square's top at 10)
  ASSERT_EQ(Curves().size(), 1u);
  DL_Curve* c = Curves()[0];
  ASSERT_EQ(c->m_nVertices, 2);
  ExpectPage(c->m_pVertices[0], 10, 20);
  ExpectPage(c->m_pVertices[1], 50, 20);
  EXPECT_EQ(c->m_line.color, RGB(255, 0, 0));
  EXPECT_FLOAT_EQ(c->m_line.realWidth, 3);  // widths as the picture gives them
  EXPECT_EQ(c->m_line.width, -1);

  // the square and the pie are areas
  ASSERT_EQ(Areas().size(), 2u);
  DL_Area* square = Areas()[0];
  ASSERT_EQ(square->m_nVertices, 5);
  ExpectPage(square->m_pVertices[2], 80, 40);
  EXPECT_EQ(square->m_fill.fgColor, RGB(0, 0, 255));
  EXPECT_EQ(square->m_fill.pattern, -7);  // cross hatch
  EXPECT_EQ(square->m_line.style, 1);     // dashed
  DL_Area* pie = Areas()[1];
  EXPECT_EQ(pie->m_nVertices, kImportArcPoints + 1);
  // the pie's quarter lies right of and above its centre (10, 60) as drawn
  ExpectPage(pie->m_pVertices[0], 10, 60);
  for (int i = 0; i < pie->m_nVertices; ++i) {
    EXPECT_GE(pie->m_pVertices[i].x, 10 - 1e-9);
    EXPECT_LE(pie->m_pVertices[i].y, 60 + 1e-9);
  }
  ExpectPage(pie->m_pVertices[1], 20, 60);
  ExpectPage(pie->m_pVertices[kImportArcPoints - 1], 10, 50);

  const auto ellipses = Of<DL_Solid>(DOK_ELLIPSE);
  ASSERT_EQ(ellipses.size(), 1u);
  EXPECT_NEAR(ellipses[0]->m_rect.left, 100, 1e-9);
  EXPECT_NEAR(ellipses[0]->m_rect.top, 20, 1e-9);
  EXPECT_NEAR(ellipses[0]->m_rect.right, 140, 1e-9);
  EXPECT_NEAR(ellipses[0]->m_rect.bottom, 40, 1e-9);
  EXPECT_EQ(ellipses[0]->m_fill.fgColor, RGB(0, 255, 0));

  const auto texts = Of<DL_Text>(DOK_TEXT);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_STREQ(texts[0]->m_text, "Hi");
  ExpectPage(texts[0]->m_anchor, 20, 90);
  EXPECT_EQ(texts[0]->m_font.color, RGB(9, 8, 7));
  EXPECT_EQ(texts[0]->m_font.flags & 0xF, 1 | 4);  // centred on the base line
  EXPECT_NEAR(texts[0]->m_font.height, 12 * 72.0 / g_logPerInch, 1e-9);

  const auto points = Of<DL_Point>(DOK_POINT);
  ASSERT_EQ(points.size(), 2u);
  ExpectPage(points[1]->m_position, 160, 70);
  EXPECT_EQ(points[0]->m_marker.fillColor, RGB(1, 2, 3));

  const auto images = Of<DL_Bitmap>(DOK_BITMAP);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_NEAR(images[0]->m_frame.left, 170, 1e-9);
  EXPECT_NEAR(images[0]->m_frame.bottom, 90, 1e-9);
  EXPECT_EQ(images[0]->m_image.GetPixelColor(0, 0), RGB(255, 0, 0));

  // nothing else: the clip and the path made no objects
  EXPECT_EQ(List()->GetCount(), 8);
  EXPECT_TRUE(MessageIds().empty()) << ::testing::PrintToString(MessageIds());
}

TEST_F(ImportMetafile, APictureFileImportsThroughTheFilter)
{
  HENHMETAFILE mf = Scene();
  const std::string path = (dir / "scene.emf").string();
  HENHMETAFILE copy = CopyEnhMetaFile(mf, path.c_str());
  ASSERT_NE(copy, nullptr);
  DeleteEnhMetaFile(copy);
  DeleteEnhMetaFile(mf);
  ASSERT_EQ(Import(OneFile(path)), 1) << ::testing::PrintToString(MessageIds());
  EXPECT_EQ(Curves().size(), 1u);
  EXPECT_EQ(Areas().size(), 2u);
  // the frame is the map: the picture is fitted to the page and keeps its proportions
  const GRECT m = doc->m_mapFrame.mapRect;
  EXPECT_NEAR(m.right - m.left, 200, 1e-9);
  EXPECT_NEAR(std::fabs(m.top - m.bottom), 100, 1e-9);
  EXPECT_NEAR(std::fabs(doc->m_mapToPageScale.x), std::fabs(doc->m_mapToPageScale.y), 1e-12);
}

TEST_F(ImportMetafile, BytesThatAreNoPictureGiveOneMessageAndNoObjects)
{
  HENHMETAFILE mf = Scene();
  std::vector<BYTE> bytes(GetEnhMetaFileBits(mf, 0, nullptr));
  GetEnhMetaFileBits(mf, static_cast<UINT>(bytes.size()), bytes.data());
  DeleteEnhMetaFile(mf);
  const std::string cut = WriteText("cut.emf", std::string(bytes.begin(), bytes.end() - 20));
  EXPECT_EQ(Import(OneFile(cut)), 0);
  EXPECT_EQ(MessageIds(), std::vector<int>{5101});
  EXPECT_EQ(List()->GetCount(), 0);
}

TEST_F(ImportMetafile, WithoutTheFilterNothingIsBrokenApart)
{
  HENHMETAFILE mf = Scene();
  // a filter list without the metafile entries
  const std::string ini = WriteText("filters.ini", "[VK Import Filters]\nBoundary Text=lxf_bna.so;bna;Text\n");
  SetImportFilterListFile(ini.c_str());
  EXPECT_FALSE(BreakApartMetafile(nullptr, mf, false, List()));
  EXPECT_EQ(List()->GetCount(), 0);
  SetImportFilterListFile(nullptr);
  // the Windows kind goes through the same filter
  EXPECT_TRUE(BreakApartMetafile(nullptr, mf, false, List()));
  EXPECT_EQ(List()->GetCount(), 8);
  DeleteEnhMetaFile(mf);
}

TEST_F(ImportMetafile, AnEllipseThePictureTurnsBecomesItsOutline)
{
  IMARECT frame{0, 0, 100, 100};
  HGDC rec = g_imaFnTab.OpenMetafileDevice(nullptr, &frame, "turned");
  CGDC g;
  g.SetHGDC(rec);
  g.RotateCTM(90, 50, 50);
  g.Ellipse(30, 40, 70, 60);  // 40 wide and 20 high, turned upright about its centre
  HENHMETAFILE mf = g_imaFnTab.CloseMetafileDevice(rec);
  g_imaFnTab.DeleteDevice(g.DetachHGDC());
  ASSERT_TRUE(BreakApartMetafile(nullptr, mf, true, List()));
  DeleteEnhMetaFile(mf);
  EXPECT_TRUE(Of<DL_Solid>(DOK_ELLIPSE).empty());
  ASSERT_EQ(Areas().size(), 1u);
  DL_Area* a = Areas()[0];
  EXPECT_EQ(a->m_nVertices, kImportArcPoints + 1);
  double l = 1e9, r = -1e9, t = 1e9, b = -1e9;
  for (int i = 0; i < a->m_nVertices; ++i) {
    l = std::min(l, a->m_pVertices[i].x);
    r = std::max(r, a->m_pVertices[i].x);
    t = std::min(t, a->m_pVertices[i].y);
    b = std::max(b, a->m_pVertices[i].y);
  }
  EXPECT_NEAR(r - l, 20, 0.01);
  EXPECT_NEAR(b - t, 40, 0.01);
  EXPECT_NEAR((l + r) / 2, 50, 1e-6);
  EXPECT_NEAR((t + b) / 2, 60, 1e-6);  // the centre (50, 50) with the page's 10 below the unit square's top
}
