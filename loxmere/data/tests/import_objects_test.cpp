// Points, texts, shapes, images and recorded pictures of imported records:
// a hand-written interchange text file with a BMP file and a recorded
// picture beside it becomes objects of the right kinds, placed where the
// map-to-page transform puts their map coordinates.
#include <cmath>
#include <cstring>
#include <fstream>

#include "data/ImportState.h"
#include "data/tests/image_fixtures.h"
#include "data/tests/import_test_support.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Metafile.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "vazudur2/Gdc.h"

using lxtest::ImportFixture;
using lxtest::OneFile;

namespace {

// A 2 x 2 BMP file: blue and white on the top row, red and green below.
std::string TwoByTwoBmp()
{
  // The twelve values are the four pixels at three colour values each. The left pixels of the two
  // rows differ, blue above red, so an importer that either turned the rows upside down or swapped
  // red with blue would fail in ImagesAndPicturesLandOnTheirFrames.
  return lxtest::Bmp(2, 2, {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0});
}

// The stored form of a recorded picture: a filled rectangle.
std::string RecordedPicture()
{
  IMARECT frame{0, 0, 100, 50};
  HGDC rec = g_imaFnTab.OpenMetafileDevice(nullptr, &frame, "box");
  // The ASSERT macros need a void function, so a failure here comes back as an empty string, which
  // ImagesAndPicturesLandOnTheirFrames rejects before it imports anything.
  if (!rec)
    return {};
  CGDC g;
  g.SetHGDC(rec);
  g.SetFillColor(RGB(200, 10, 10));
  g.Rectangle(10, 10, 90, 40);
  HENHMETAFILE mf = g_imaFnTab.CloseMetafileDevice(rec);
  // The device goes before the picture handle is tested, so the failure path deletes it too.
  // Detaching leaves g without a handle to the deleted device.
  g_imaFnTab.DeleteDevice(g.DetachHGDC());
  if (!mf)
    return {};
  // With a null buffer the call returns just the size needed, which sizes the string for the
  // second call. Neither call frees the picture, hence the explicit delete below.
  std::string bytes(GetEnhMetaFileBits(mf, 0, nullptr), '\0');
  GetEnhMetaFileBits(mf, static_cast<UINT>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data()));
  DeleteEnhMetaFile(mf);
  return bytes;
}

// VALUES, PEN and BRUSH lines belong to the record above them. A PEN line begins with its colour,
// while a BRUSH line has one number before its fill and background colours. The tests count the
// objects by kind, so a record added here changes the expected sizes. The two ELLIPSE records
// differ on purpose: 20 by 20 units must become a circle, 30 by 20 an ellipse.
constexpr const char* kObjects =
    "VKI 1\n"
    "PROJECTION NONE\n"
    "NAMES \"Code\" \"Name\"\n"
    "EXTENT 0 100 200 0\n"
    "DATA\n"
    "POINT 50 50\n"
    "  VALUES \"P1\" \"Well\"\n"
    "  PEN 0 0 255 0 0\n"
    "  BRUSH 1 0 128 0 255 255 255\n"
    "POINT 60 50\n"
    "TEXT 100 20 10 0 \"Serif\" \"Valley\"\n"
    "  BRUSH 1 10 20 30 250 250 250\n"
    "TEXT 100 30 10 0 \"Serif\" \"\"\n"
    "ELLIPSE 10 10 30 30 0\n"
    "  VALUES \"C1\" \"\"\n"
    "ELLIPSE 10 10 40 30 0\n"
    "RECT 120 10 160 30 0\n"
    "ROUNDRECT 120 40 160 60 0 5\n"
    "IMAGE 0 100 20 80 \"tile.bmp\"\n"
    "METAFILE 150 100 200 75 \"box.vkp\"\n"
    "END\n";

class ImportObjects : public ImportFixture {
 protected:
  void SetUp() override
  {
    // The base class goes first because the two files below are written into its dir. They must
    // lie there, since the IMAGE and METAFILE records name them without a folder.
    ImportFixture::SetUp();
    std::ofstream(dir / "tile.bmp", std::ios::binary) << TwoByTwoBmp();
    std::ofstream(dir / "box.vkp", std::ios::binary) << RecordedPicture();
  }
  // Converts with the transform in force at the time of the call. The import fits the map to the
  // page, so the tests call this after Import; a point converted earlier could differ from where
  // the objects were placed.
  static GPOINT Page(double x, double y)
  {
    GPOINT in{x, y}, out{};
    MapToPagePoints(&in, &out, 1);
    return out;
  }
};

}  // namespace

TEST_F(ImportObjects, PointsTakeTheDefaultMarkerWithTheRecordsColoursAndTheirIds)
{
  // The result 1 means success and is no count: this one file yields objects of many kinds.
  ASSERT_EQ(Import(OneFile(WriteText("objects.vki", kObjects))), 1) << ::testing::PrintToString(MessageIds());
  std::vector<DL_Point*> points = Objects<DL_Point>(DOK_POINT);
  ASSERT_EQ(points.size(), 2u);
  const GPOINT at = Page(50, 50);
  EXPECT_NEAR(points[0]->m_position.x, at.x, 1e-6);
  EXPECT_NEAR(points[0]->m_position.y, at.y, 1e-6);
  EXPECT_EQ(points[0]->m_marker.lineColor, RGB(0, 0, 255));
  EXPECT_EQ(points[0]->m_marker.fillColor, RGB(0, 128, 0));
  // The record carries colours but no marker size, so the size has to come from the document's
  // default.
  EXPECT_EQ(points[0]->m_marker.size, doc->m_defMarker.size);
  EXPECT_EQ(Pid(points[0]), "P1");
  EXPECT_EQ(Sid(points[0]), "Well");
  // without attributes: the document's marker as it is, no labels
  EXPECT_EQ(points[1]->m_marker.fillColor, doc->m_defMarker.fillColor);
  EXPECT_EQ(points[1]->m_marker.lineColor, doc->m_defMarker.lineColor);
  EXPECT_EQ(Pid(points[1]), "");
}

TEST_F(ImportObjects, TextsGetTheirFaceHeightOnThePageAndColours)
{
  ASSERT_EQ(Import(OneFile(WriteText("objects.vki", kObjects))), 1);
  std::vector<DL_Text*> texts = Objects<DL_Text>(DOK_TEXT);
  ASSERT_EQ(texts.size(), 1u);  // the empty text made nothing
  DL_Text* t = texts[0];
  EXPECT_EQ(std::string(t->m_text), "Valley");
  const GPOINT anchor = Page(100, 20);
  EXPECT_NEAR(t->m_anchor.x, anchor.x, 1e-6);
  EXPECT_NEAR(t->m_anchor.y, anchor.y, 1e-6);
  // 10 map units tall, measured on the page, in points
  const double pageHeight = std::fabs(Page(0, 10).y - Page(0, 0).y);
  // Page units divided by g_logPerInch are inches, and an inch has 72 points: a text half an inch
  // tall on the page gets a height of 36.
  EXPECT_NEAR(t->m_font.height, pageHeight * 72.0 / g_logPerInch, 1e-9);
  vkc::FONTITEM face;
  // The text holds a number into the document's font table and not the face name, so the name has
  // to be looked up.
  ASSERT_TRUE(doc->GetFontTable().Get(t->m_font.font, &face));
  EXPECT_STREQ(face.face, "Serif");
  EXPECT_EQ(t->m_font.flags & 0x0F, 0 | 4);  // left, base line
  EXPECT_EQ(t->m_font.color, RGB(10, 20, 30));
  EXPECT_EQ(t->m_font.bkColor, RGB(250, 250, 250));
  EXPECT_EQ(Pid(t), "");  // texts get no identifiers
}

TEST_F(ImportObjects, ShapesBecomeSolidsOfTheirKinds)
{
  ASSERT_EQ(Import(OneFile(WriteText("objects.vki", kObjects))), 1);
  struct Case {
    int kind;
    double x1, y1, x2, y2;
  } cases[] = {
      {DOK_CIRCLE, 10, 10, 30, 30},
      {DOK_ELLIPSE, 10, 10, 40, 30},
      {DOK_RECT, 120, 10, 160, 30},
      {DOK_ROUNDRECT, 120, 40, 160, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<DL_Solid*> solids = Objects<DL_Solid>(c.kind);
    ASSERT_EQ(solids.size(), 1u);
    const GPOINT a = Page(c.x1, c.y1), b = Page(c.x2, c.y2);
    // Page y runs against map y, so the corner with the larger map y gives the top edge: for the
    // circle that is y 30, not 10. Taking min and max keeps the cases free of that rule.
    EXPECT_NEAR(solids[0]->m_rect.left, std::min(a.x, b.x), 1e-6);
    EXPECT_NEAR(solids[0]->m_rect.right, std::max(a.x, b.x), 1e-6);
    EXPECT_NEAR(solids[0]->m_rect.top, std::min(a.y, b.y), 1e-6);
    EXPECT_NEAR(solids[0]->m_rect.bottom, std::max(a.y, b.y), 1e-6);
    // The comparisons above would also hold for a rectangle shrunk to nothing by a zero scale;
    // these two would not.
    EXPECT_LT(solids[0]->m_rect.left, solids[0]->m_rect.right);
    EXPECT_LT(solids[0]->m_rect.top, solids[0]->m_rect.bottom);
  }
  EXPECT_EQ(Pid(Objects<DL_Solid>(DOK_CIRCLE)[0]), "C1");
  // the corner radius is measured on the page after the conversion
  DL_Solid* rounded = Objects<DL_Solid>(DOK_ROUNDRECT)[0];
  // Subtracting two converted points cancels the origin and leaves the length of 5 map units, the
  // radius given in the ROUNDRECT record.
  EXPECT_NEAR(rounded->m_corner, std::fabs(Page(125, 40).x - Page(120, 40).x), 1e-6);
}

TEST_F(ImportObjects, ImagesAndPicturesLandOnTheirFrames)
{
  ASSERT_FALSE(RecordedPicture().empty());
  ASSERT_EQ(Import(OneFile(WriteText("objects.vki", kObjects))), 1) << ::testing::PrintToString(MessageIds());
  std::vector<DL_Bitmap*> images = Objects<DL_Bitmap>(DOK_BITMAP);
  ASSERT_EQ(images.size(), 1u);
  VKBITMAPINFO info{};
  ASSERT_TRUE(images[0]->m_image.GetBitmapInfo(&info));
  EXPECT_EQ(info.width, 2);
  EXPECT_EQ(info.height, 2);
  EXPECT_EQ(images[0]->m_image.GetPixelColor(0, 0), RGB(0, 0, 255));    // top left blue
  EXPECT_EQ(images[0]->m_image.GetPixelColor(0, 1), RGB(255, 0, 0));    // bottom left red
  // The record gives the corner with the larger map y first, so it is already the upper left on
  // the page and needs no min or max.
  const GPOINT topLeft = Page(0, 100), bottomRight = Page(20, 80);
  EXPECT_NEAR(images[0]->m_frame.left, topLeft.x, 1e-6);
  EXPECT_NEAR(images[0]->m_frame.top, topLeft.y, 1e-6);
  EXPECT_NEAR(images[0]->m_frame.right, bottomRight.x, 1e-6);
  EXPECT_NEAR(images[0]->m_frame.bottom, bottomRight.y, 1e-6);

  std::vector<DL_Metafile*> pictures = Objects<DL_Metafile>(DOK_METAFILE);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_TRUE(pictures[0]->m_enhanced);
  // A fatal check, so that a null handle is not passed to the record count below.
  ASSERT_NE(pictures[0]->m_hPicture, nullptr);
  EXPECT_GT(GetEnhMetaFileRecordCount(pictures[0]->m_hPicture), 0u);
  const GPOINT a = Page(150, 100), b = Page(200, 75);
  EXPECT_NEAR(pictures[0]->m_frame.left, a.x, 1e-6);
  EXPECT_NEAR(pictures[0]->m_frame.right, b.x, 1e-6);
  EXPECT_NEAR(pictures[0]->m_frame.top, std::min(a.y, b.y), 1e-6);
}

TEST_F(ImportObjects, UndoOfImportRemovesEveryKind)
{
  ASSERT_TRUE(BeginUndo(7319));
  ASSERT_EQ(Import(OneFile(WriteText("objects.vki", kObjects))), 1);
  EndUndo(true);
  // Without this check an import that made nothing would pass the test as well.
  EXPECT_FALSE(doc->HasNoObjects());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(doc->HasNoObjects());
}

TEST_F(ImportObjects, PictureAndImageFilesMustBePlainNamesBesideTheFile)
{
  // In turn: a path through the parent folder, an absolute path, a name with no file behind it,
  // and a file that does lie beside the import file but holds a recorded picture instead of an
  // image.
  for (const char* name : {"../tile.bmp", "/etc/passwd", "missing.bmp", "box.vkp"}) {
    SCOPED_TRACE(name);
    const std::string text = std::string("VKI 1\nDATA\nIMAGE 0 10 10 0 \"") + name + "\"\nEND\n";
    // Each case must raise exactly one dialog, so those of the case before are dropped first.
    ui.dialogs.clear();
    EXPECT_NE(Import(OneFile(WriteText("bad.vki", text))), 1);
    EXPECT_TRUE(Objects<DL_Bitmap>(DOK_BITMAP).empty());
    EXPECT_EQ(ui.dialogs.size(), 1u);
  }
}

TEST_F(ImportObjects, DashPatternsBecomeTableStylesMeasuredOnThePage)
{
  // ten thousandths of an inch per map unit
  doc->m_mapToPageScale = GPOINT{g_logPerInch / 100.0, -g_logPerInch / 100.0};
  VKI_LINE line{};
  line.dashCount = 2;
  line.dashes[0] = 3;
  line.dashes[1] = 1.5;
  const int style = ImportLineStyle(&line, doc.get());
  // Numbers from 1000 up stand for entries of the line style table, with 1000 added to the index.
  // Lower ones are plain styles, such as the 3 returned below when there are no dashes.
  ASSERT_GE(style, 1000);
  vkc::LINEITEM item;
  ASSERT_TRUE(doc->GetLineStyleTable().Get(style - 1000, &item));
  EXPECT_STREQ(item.name, "Unknown Imported");
  EXPECT_EQ(item.count, 2);
  // 3 map units at a hundredth of an inch each are 0.03 inch, stored as 30; 1.5 units give 15 in
  // the same way.
  EXPECT_EQ(item.values[0], 30);
  EXPECT_EQ(item.values[1], 15);
  line.dashCount = 0;
  line.style = 3;
  EXPECT_EQ(ImportLineStyle(&line, doc.get()), 3);
}

// An object whose identifiers cannot be stored (here: its row, with no
// worksheet to be had) stops the filter; what was made stays, under the
// command's one undo step.
TEST_F(ImportObjects, AnObjectThatCannotBeStoredStopsTheFilterAndStaysUndoable)
{
  // The services are shared by the whole program, so they are put back at the end.
  const PlotLayerServices saved = GetPlotLayerServices();
  GetPlotLayerServices().createWorksheet = nullptr;
  g_nonInteractive = 1;
  const std::string path = WriteText("three.vki",
                                     "VKI 1\nNAMES \"Code\"\nDATA\n"
                                     "POLYGON 1 4 0 0 1 0 1 1 0 1\n  VALUES \"A\"\n"
                                     "POLYGON 1 4 2 0 3 0 3 1 2 1\n  VALUES \"B\"\n"
                                     "POLYGON 1 4 4 0 5 0 5 1 4 1\n  VALUES \"C\"\n"
                                     "END\n");
  // the option string of automation asks for the rows
  ASSERT_TRUE(BeginUndo(7319));
  EXPECT_EQ(ImportFilesIntoLayer(doc->GetActiveLayer(), OneFile(path).c_str(), "ImportAttrToWks=1", false), 0);
  EndUndo(true);
  EXPECT_EQ(g_importState.status, IMPORT_STORE_FAILED);
  ASSERT_EQ(Areas().size(), 1u);  // the filter stopped at the first object
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(Areas().empty());
  // Identifiers are text objects of their own and have to go with the area.
  EXPECT_TRUE(Objects<DL_Text>(DOK_PID).empty());
  g_nonInteractive = 0;
  GetPlotLayerServices() = saved;
}
