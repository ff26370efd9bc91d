// Images placed on the map: PNG, BMP and TIFF files laid out by hand from
// the formats' descriptions, world files written by hand, TIFF files
// tagged by geotifcp (geotiff-bin) from a metadata listing, the
// georeference methods for counts of control points, a rotated frame that
// asks whether to go on, and image files that are not images.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "data/ImportState.h"
#include "data/tests/image_fixtures.h"
#include "data/tests/import_test_support.h"
#include "maps/OffscreenGL.h"
#include "objects/DL_Bitmap.h"

using lxtest::ImportFixture;
using lxtest::OneFile;

namespace {

// Pixels of a w x h image, row by row from the top, red, green, blue:
// red at the top left pixel, blue elsewhere.
std::vector<uint8_t> Pixels(int w, int h)
{
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = 0;
    rgb[i + 1] = 0;
    rgb[i + 2] = 255;
  }
  rgb[0] = 255;
  rgb[2] = 0;
  return rgb;
}

class ImportImages : public ImportFixture {
 protected:
  std::string SaveImage(const char* name, int w, int h, const char* format)
  {
    const std::string kind = format;
    const std::vector<uint8_t> rgb = Pixels(w, h);
    return WriteText(name, kind == "PNG"   ? lxtest::Png(w, h, rgb)
                           : kind == "BMP" ? lxtest::Bmp(w, h, rgb)
                                           : lxtest::Tiff(w, h, rgb));
  }
  static GPOINT Page(double x, double y)
  {
    GPOINT in{x, y}, out{};
    MapToPagePoints(&in, &out, 1);
    return out;
  }
  std::vector<DL_Bitmap*> Images() const { return Objects<DL_Bitmap>(DOK_BITMAP); }
  void ExpectFrame(DL_Bitmap* b, double left, double top, double right, double bottom)
  {
    const GPOINT a = Page(left, top), c = Page(right, bottom);
    EXPECT_NEAR(b->m_frame.left, std::min(a.x, c.x), 1e-6);
    EXPECT_NEAR(b->m_frame.right, std::max(a.x, c.x), 1e-6);
    EXPECT_NEAR(b->m_frame.top, std::min(a.y, c.y), 1e-6);
    EXPECT_NEAR(b->m_frame.bottom, std::max(a.y, c.y), 1e-6);
  }
};

}  // namespace

TEST_F(ImportImages, AWorldFilePlacesThePixelsEdges)
{
  const std::string png = SaveImage("tile.png", 4, 2, "PNG");
  // pixels 10 wide and 10 high, the centre of the top left pixel at (505, 1995)
  WriteText("tile.pgw", "10\n0\n0\n-10\n505\n1995\n");
  ASSERT_EQ(Import(OneFile(png)), 1) << ::testing::PrintToString(MessageIds());
  ASSERT_EQ(Images().size(), 1u);
  DL_Bitmap* b = Images()[0];
  ExpectFrame(b, 500, 2000, 540, 1980);
  VKBITMAPINFO info{};
  ASSERT_TRUE(b->m_image.GetBitmapInfo(&info));
  EXPECT_EQ(info.width, 4);
  EXPECT_EQ(info.height, 2);
  EXPECT_EQ(b->m_image.GetPixelColor(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(b->m_image.GetPixelColor(3, 1), RGB(0, 0, 255));
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(ImportImages, AnImageWithoutPlacementKeepsItsPixelsAsMapUnits)
{
  const std::string bmp = SaveImage("plain.bmp", 8, 5, "BMP");
  ASSERT_EQ(Import(OneFile(bmp)), 1) << ::testing::PrintToString(MessageIds());
  ASSERT_EQ(Images().size(), 1u);
  ExpectFrame(Images()[0], 0, 5, 8, 0);
}

TEST_F(ImportImages, ARotatedFrameAsksWhetherToGoOn)
{
  const std::string png = SaveImage("turned.png", 4, 4, "PNG");
  WriteText("turned.pgw", "7.07\n7.07\n7.07\n-7.07\n100\n100\n");
  ui.answer = 2;  // No: the file is not imported
  EXPECT_NE(Import(OneFile(png)), 1);
  EXPECT_EQ(MessageIds(), std::vector<int>{5149});
  EXPECT_TRUE(Images().empty());
  // Yes, then Yes again keeps its placement
  ui.dialogs.clear();
  ui.answer = 1;
  EXPECT_EQ(Import(OneFile(png)), 1);
  EXPECT_EQ(MessageIds(), (std::vector<int>{5149, 5257}));
  EXPECT_EQ(Images().size(), 1u);
}

TEST_F(ImportImages, ARefusedPlacementLeavesThePixelsAsMapUnits)
{
  const std::string png = SaveImage("turned.png", 4, 4, "PNG");
  WriteText("turned.pgw", "7.07\n7.07\n7.07\n-7.07\n100\n100\n");
  // Yes to going on, No to keeping the placement
  static lxtest::RecordingUi* answering = nullptr;
  answering = &ui;
  ui.onDialog = [] { answering->answer = answering->dialogs.size() == 1 ? 1 : 2; };
  EXPECT_EQ(Import(OneFile(png)), 1) << ::testing::PrintToString(MessageIds());
  ui.onDialog = nullptr;
  EXPECT_EQ(MessageIds(), (std::vector<int>{5149, 5257}));
  ASSERT_EQ(Images().size(), 1u);
  ExpectFrame(Images()[0], 0, 4, 4, 0);
}

TEST_F(ImportImages, AGeoTiffTaggedByGeotifcpLandsOnItsFrame)
{
  const std::string plain = SaveImage("plain.tif", 8, 4, "TIFF");
  WriteText("meta.txt",
            "Geotiff_Information:\n"
            "   Version: 1\n"
            "   Key_Revision: 1.0\n"
            "   Tagged_Information:\n"
            "      ModelTiepointTag (2,3):\n"
            "         0 0 0\n"
            "         -100 41 0\n"
            "      ModelPixelScaleTag (1,3):\n"
            "         0.25 0.5 0\n"
            "      End_Of_Tags.\n"
            "   Keyed_Information:\n"
            "      GTModelTypeGeoKey (Short,1): ModelTypeGeographic\n"
            "      GTRasterTypeGeoKey (Short,1): RasterPixelIsArea\n"
            "      GeographicTypeGeoKey (Short,1): GCS_WGS_84\n"
            "      End_Of_Keys.\n"
            "   End_Of_Geotiff.\n");
  const std::string tagged = (dir / "tagged.tif").string();
  const std::string command =
      "geotifcp -g '" + (dir / "meta.txt").string() + "' '" + plain + "' '" + tagged + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_EQ(Import(OneFile(tagged)), 1) << ::testing::PrintToString(MessageIds());
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, 0);  // the tags' latitude/longitude
  ASSERT_EQ(Images().size(), 1u);
  ExpectFrame(Images()[0], -100, 41, -98, 39);
}

TEST_F(ImportImages, TheMethodFollowsTheCountOfControlPoints)
{
  const struct {
    int count, method;
  } cases[] = {{1, -1}, {2, 0}, {3, 1}, {4, 2}, {5, 0}, {6, 3}, {7, 0}, {9, 0}, {10, 4}, {12, 4}};
  for (const auto& c : cases)
    EXPECT_EQ(ImportGeoreferenceMethod(c.count), c.method) << c.count;
}

TEST_F(ImportImages, ControlPointsOfAnUprightFrameAreProperAndATurnedOneIsNot)
{
  // points of a 5 x 4 grid on a frame scaled by 2 and moved by (100, 50)
  std::vector<VKI_CONTROL_POINT> upright, turned;
  for (int k = 0; k < 20; ++k) {
    // the grid's points in an order whose first ones are not on one line
    const int at = (k * 7) % 20;
    const double x = (at % 5) * 10.0, y = (at / 5) * 10.0;
    upright.push_back({x, y, 100 + 2 * x, 50 - 2 * y});
    turned.push_back({x, y, 100 + x + y, 50 + x - y});
  }
  ImportState& state = g_importState;
  for (int n : {5, 6, 12}) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(SetupImportGeoreference(state, upright.data(), n));
    GPOINT p{30, 20};
    ASSERT_TRUE(state.georef.system.Forward(&p, 1));
    EXPECT_NEAR(p.x, 160, 1e-6);
    EXPECT_NEAR(p.y, 10, 1e-6);
    EXPECT_FALSE(SetupImportGeoreference(state, turned.data(), n));
  }
  EXPECT_FALSE(SetupImportGeoreference(state, upright.data(), 1));
  state.georef.system.Release();
}

TEST_F(ImportImages, AFileThatIsNoImageGivesOneMessage)
{
  for (const char* name : {"garbage.png", "garbage.jpg", "garbage.tif", "garbage.bmp"}) {
    SCOPED_TRACE(name);
    ui.dialogs.clear();
    std::string bytes = name[8] == 'p' ? std::string("\x89PNG\r\n\x1a\n", 8) : std::string("BM");
    bytes += std::string(40, '\x7f');
    WriteText(name, bytes);
    EXPECT_NE(Import(OneFile((dir / name).string())), 1);
    EXPECT_EQ(ui.dialogs.size(), 1u);
    EXPECT_TRUE(Images().empty());
  }
}

// The bitmap files of other commands (the boundary bitmaps of maps) are read
// through the same filters.
TEST_F(ImportImages, ABitmapFileIsReadThroughItsFilter)
{
  const BitmapFileLoader old = SetBitmapFileLoader(LoadImageFileThroughFilter);
  const std::string png = SaveImage("tile.png", 4, 2, "PNG");
  VKBitmap* bitmap = nullptr;
  ASSERT_TRUE(LoadBitmapFile(png.c_str(), &bitmap));
  ASSERT_NE(bitmap, nullptr);
  VKBITMAPINFO info{};
  ASSERT_TRUE(bitmap->GetBitmapInfo(&info));
  EXPECT_EQ(info.width, 4);
  EXPECT_EQ(info.height, 2);
  EXPECT_EQ(bitmap->GetPixelColor(0, 0), RGB(255, 0, 0));
  EXPECT_TRUE(Images().empty());  // nothing reached the map
  // a damaged file: one message, the bitmap kept
  WriteText("bad.png", std::string("\x89PNG\r\n\x1a\n", 8) + "garbage");
  VKBitmap* kept = bitmap;
  EXPECT_FALSE(LoadBitmapFile((dir / "bad.png").c_str(), &bitmap));
  EXPECT_EQ(bitmap, kept);
  EXPECT_EQ(ui.dialogs.size(), 1u);
  // a file no filter reads
  EXPECT_FALSE(LoadBitmapFile((dir / "none.xyz").c_str(), &bitmap));
  delete bitmap;
  SetBitmapFileLoader(old);
}

// An image file loaded straight into a list (the texture tools' load): one
// bitmap object in one run, a damaged file one message and no object.
TEST_F(ImportImages, AnImageFileLoadsIntoAListAsOneBitmap)
{
  const std::string png = SaveImage("tile.png", 4, 2, "PNG");
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  ASSERT_TRUE(LoadBitmapFileIntoList(nullptr, png.c_str(), list)) << ::testing::PrintToString(MessageIds());
  ASSERT_EQ(Images().size(), 1u);
  DL_Bitmap* b = Images()[0];
  EXPECT_EQ(b->m_image.GetPixelColor(0, 0), RGB(255, 0, 0));
  const double w = b->m_frame.right - b->m_frame.left;
  const double h = b->m_frame.bottom - b->m_frame.top;
  EXPECT_GT(h, 0);
  EXPECT_NEAR(w / h, 2, 1e-9);  // the pixels' proportions
  EXPECT_TRUE(ui.dialogs.empty());
  WriteText("bad.png", std::string("\x89PNG\r\n\x1a\n", 8) + "garbage");
  EXPECT_FALSE(LoadBitmapFileIntoList(nullptr, (dir / "bad.png").c_str(), list));
  EXPECT_EQ(MessageIds(), std::vector<int>{5101});
  EXPECT_EQ(Images().size(), 1u);
}
