// The map document file: a full document saved and opened again, files of
// older versions made by hand from the archive format, rescaling between
// logical resolutions, style tables, and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "afx/Archive.h"
#include "afx/File.h"
#include "attributes/AttribArchive.h"
#include "document/DocumentFile.h"
#include "document/InsetList.h"
#include "document/LayerRecords.h"
#include "document/LoadContext.h"
#include "testsupport/ArchiveBytes.h"
#include "document/tests/doc_test_support.h"
#include "document/tests/hand_made_doc_file.h"
#include "objects/DL_Area.h"
#include "objects/DL_Bitmap.h"
#include "objects/tests/image_test_support.h"
#include "thematic/ChartRecords.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/MapTypeData.h"
#include "thematic/PostSettings.h"
#include "thematic/ThematicFile.h"
#include "win/tests/failing_writes.h"

namespace {

using lxtest::DocFixture;
using lxtest::StoreBytes;
// FileBytes, the Put pieces and MakeFile
using namespace lxtest::docfile;

// Helpers for the round trips. The bytes stay in memory and the path is a name handed along with
// them. Open gives back the document even when reading failed, so a test can look at what a
// refused file left behind.
class DocumentFileTest : public DocFixture {
 protected:
  // Opens the bytes into a new document made current for the call.
  std::unique_ptr<CPlotDoc> Open(const FileBytes& bytes, bool* ok = nullptr)
  {
    // The new document is current while it is being read and no longer once Open returns, because
    // the scope ends with the function. A test that needs it to be current afterwards has to open
    // a scope of its own.
    auto d = std::make_unique<CPlotDoc>();
    CurrentDocScope current(d.get(), nullptr);
    bool result = OpenDocumentFromBytes(*d, bytes.data(), bytes.size(), "/maps/test.vkm");
    if (ok)
      *ok = result;
    return d;
  }
  FileBytes Save(CPlotDoc& d)
  {
    // A failed save is recorded as a test failure but does not stop the test, and the caller then
    // goes on with whatever bytes were written.
    FileBytes out;
    EXPECT_TRUE(SaveDocumentToBytes(d, out, "/maps/test.vkm"));
    return out;
  }
  static std::vector<std::string> Messages(const lxtest::RecordingUi& ui)
  {
    std::vector<std::string> out;
    for (const auto& d : ui.dialogs)
      out.push_back(d.text);
    return out;
  }
};

// The record of a layer's thematic map on its own, for comparing records.
FileBytes RecordBytes(MapTypeData* record, int mapType)
{
  // Each call stores its record under a new object context. Two records are thus written from the
  // same starting point, and a difference in the bytes comes from the records and not from what
  // was stored earlier.
  CObjectStreamContext objects;
  CObjectStreamScope scope(&objects);
  return StoreBytes([&](CArchive& ar) { SerializeMapTypeData(ar, record, mapType); });
}

// ---------------------------------------------------------------------------
// A full document

class FullDocumentTest : public DocumentFileTest {
 protected:
  // Fills the fixture's document with settings, one base layer and one layer for each thematic
  // record kind. The reopening test repeats these values in its checks, so a value changed here
  // has to be changed there too.
  void Build()
  {
    doc->SetPageSize(11000, 8500);
    doc->m_pageUnits = PU_CENTIMETRES;
    doc->m_landscape = true;
    doc->m_coordDisplayUnits = 5;
    doc->m_distUnits = 2;
    doc->m_areaUnits = 3;
    doc->m_reserved = 3;
    vkc::LINEITEM dash;
    std::strcpy(dash.name, "Long dash");
    dash.type = 3;
    dash.count = 2;
    dash.values[0] = 300;
    dash.values[1] = 100;
    int dashIndex = doc->m_lineStyleTable.Add(dash);
    // A line style of 1000 or more means the document's own table: 1000 plus the index. The first
    // entry has index 0, so the default line gets style 1000. This reference also keeps the entry
    // alive on reopening, since tables are cut down to the styles in use.
    doc->m_defLine.style = static_cast<WORD>(1000 + dashIndex);
    doc->m_defLine.color = 0x123456;
    vkc::PATITEM bricks;
    // The rows come out as 0x11, 0x22, 0x44, 0x88 and then the same four again, so a row that is
    // lost or moved changes the pattern.
    for (int i = 0; i < 8; ++i)
      bricks.rows[i] = static_cast<WORD>(0x11 << (i % 4));
    int patIndex = doc->m_fillPatternTable.Add(bricks);
    // Fill patterns are referred to by the bare table index, without the 1000 that line styles
    // add. The first pattern is therefore 0, and a reader has to tell that from no pattern at all.
    doc->m_defFill.pattern = static_cast<SHORT>(patIndex);
    MapFrameRecord& f = doc->m_mapFrame;
    f.flags = MFF_PLACED | MFF_CLIP_OUTLINE;
    f.bounds = RECT{-100000, -200000, 300000, 400000};
    f.pageMapRect = GRECT{-3000000, -2000000, 3000000, 2000000};
    f.mapRect = GRECT{-120.5, 48.25, -110.0, 40.0};
    // The polygon of a rectangle has five points, the last closing it. Point 2 is the corner
    // opposite the first, at right and bottom, and that is the one the tests look at.
    f.outline.PolygonFromRect(f.pageMapRect);
    f.coordSystem.params.type = 0;
    f.coordSystem.params.centralLat = 45.0;
    f.graticule.Flags = 0x81;
    f.graticule.DrawnExtent = RECT{-10, -20, 30, 40};
    f.graticule.GratUnitType = 2;
    f.graticule.Lon.LabelFrequency = 7;
    f.graticule.Lat.LabelOffset = 80;
    f.collar.ShowCollar = 1;
    // the collar's own settings are kept by the document too
    f.collar.LimUnitType = 12;
    f.collar.Limits = GRECT{-125, 50, -66, 24};
    f.collar.CollarFill.fgColor = 0x123456;
    f.collar.Outer.TickSpacing = 2.5;
    f.collar.Inner.Minor.LabFreq = 77;
    doc->m_pageOrigin = GPOINT{-3000000, -2000000};
    doc->m_mapOrigin = GPOINT{-120.5, 48.25};
    // A current file stores this scale, so it has to come back as it is and is not worked out
    // again from the frame. The x value is close to the 6000000 page units of pageMapRect over the
    // 10.5 map units of mapRect.
    doc->m_mapToPageScale = GPOINT{571428.5, -571428.5};
    doc->m_mapScaleDenominator = 2500000.0;

    // Layer 1: a base map with objects.
    PlotLayer* base = Layers().GetFirstLayer();
    base->SetName("Counties");
    AddSquare(base->GetDisplayList(), 1000, 2000, 500);
    AddSquare(base->GetDisplayList(), 5000, 2000, 700);
    base->AddBoundaryFile("counties.vkb");
    // This is the box around the two squares just added: the first covers 1000 to 1500 across, the
    // second 5000 to 5700 across and 2000 to 2700 down.
    base->m_extent = RECT{1000, 2000, 5700, 2700};
    // One layer per thematic record kind, the first with posted data.
    for (int code = MAPTYPE_FIRST; code <= MAPTYPE_LAST; ++code) {
      // The new layers follow the base layer in code order. The hatch and density lookups below
      // and the paired walk in the reopening test both count on that order.
      PlotLayer* layer = Layers().AddLayer(nullptr, false);
      // The layer and its record number the map types differently. The layer holds the converted
      // value, while the record's typeId keeps the code itself, and the reopening test checks the
      // two separately.
      layer->m_mapType = static_cast<WORD>(LayerTypeOfMapTypeCode(code));
      layer->m_pMapTypeData = CreateMapTypeData(code, 3);
      // A fatal check leaves Build but not the test that called it. The test would then go on with
      // a partly filled document, so the first failure in the log is the one to look at.
      ASSERT_NE(layer->m_pMapTypeData, nullptr) << code;
      layer->m_nDataColumns = 3;
      layer->m_dataColumns[2] = static_cast<WORD>(code);
      layer->m_idColumn = 1;
      layer->m_linkWords[1] = code * 2;
      // No such file is expected on the machine. The layer's digest then stays empty, and the
      // saved bytes do not depend on the contents of a data file.
      std::snprintf(layer->m_dataPath, kDataPathSize, "/data/missing-%d.dat", code);
      std::strcpy(layer->m_sheetName, "Sheet1");
      layer->m_valueMin = -code;
      layer->m_valueMax = code * 1000.0;
      // A legend names other layers by pointer. On reading, this must turn into the base layer of
      // the new document, not the one of the document that was saved.
      layer->m_legendLayers.push_back(base);
      layer->m_legendProps.options = 0x0105;
      layer->m_legendProps.title = "Legend";
      AddSquare(layer->GetDisplayList(), code * 10, code * 20, 50);
      // Posted data goes on one layer, so the other layers cover the case of an empty slot. The
      // auxiliary worksheet is set here on a layer that is no pin map, so that the file can be
      // seen to leave it out.
      if (code == MAPTYPE_FIRST) {
        PostSettings* post = CreatePostSettings(2);
        post->Variables()[0].column = 4;
        post->Variables()[1].column = 6;
        post->Variables()[1].offsetX = 150;
        *layer->PostSettingsSlot() = post;
        layer->m_auxDataPath = "/data/pins.dat";
        layer->m_auxSheetName = "Locations";
      }
    }
    // The cast finds the record by its real class. If the map type codes were put in another
    // order, it would give null and the check would stop Build before a wrong record is written
    // to.
    auto* hatch = dynamic_cast<HatchMapData*>(Layers().NextLayer(base)->m_pMapTypeData);
    ASSERT_NE(hatch, nullptr);
    hatch->varColumn = 7;
    hatch->drawType = 2;
    hatch->Classes()[1].max = 125.5;
    auto* density = dynamic_cast<DensityMapData*>(
        Layers().NextLayer(Layers().NextLayer(base))->m_pMapTypeData);
    ASSERT_NE(density, nullptr);
    density->maxDots = 40;
    density->dotValue = 2.5;
    // The active layer and the graticule layer are deliberately two different ones. Mixing up the
    // two references while saving or reading would then show.
    Layers().SetActiveLayer(Layers().NextLayer(base));
    Layers().SetGraticuleLayerRef(base);
  }
};

TEST_F(FullDocumentTest, SavesAsCurrentVersionAndReopensEqual)
{
  Build();
  FileBytes first = Save(*doc);
  ASSERT_GT(first.size(), 100u);
  // Magic 10642, version 704, signature, the writer's logical units per inch.
  EXPECT_EQ(first[0] | first[1] << 8, 10642);
  EXPECT_EQ(first[2] | first[3] << 8 | first[4] << 16 | first[5] << 24, 704);
  EXPECT_EQ(first[6], 7);
  EXPECT_EQ(first[7], 4);
  EXPECT_EQ(first[8], 170);
  EXPECT_EQ(first[9], 0);
  // The top byte is made a DWORD before it is shifted by 24. As a plain int, a byte of 0x80 or
  // more would be moved into the sign bit.
  DWORD lpi = first[10] | first[11] << 8 | first[12] << 16 | static_cast<DWORD>(first[13]) << 24;
  EXPECT_EQ(lpi, static_cast<DWORD>(g_logPerInch));

  bool ok = false;
  std::unique_ptr<CPlotDoc> again = Open(first, &ok);
  ASSERT_TRUE(ok) << Log();
  CPlotDoc& d = *again;
  EXPECT_EQ(d.GetFileVersion(), 704u);
  EXPECT_EQ(d.m_pageRect.left, doc->m_pageRect.left);
  EXPECT_EQ(d.m_pageRect.bottom, doc->m_pageRect.bottom);
  EXPECT_EQ(d.m_pageUnits, PU_CENTIMETRES);
  EXPECT_TRUE(d.m_landscape);
  EXPECT_EQ(d.m_coordDisplayUnits, 5);
  EXPECT_EQ(d.m_distUnits, 2);
  EXPECT_EQ(d.m_areaUnits, 3);
  EXPECT_EQ(d.m_reserved, 3);
  EXPECT_EQ(d.m_defLine.color, 0x123456u);
  EXPECT_EQ(d.m_defLine.style, 1000);
  ASSERT_EQ(d.m_lineStyleTable.GetCount(), 1);
  vkc::LINEITEM dash;
  d.m_lineStyleTable.Get(0, &dash);
  EXPECT_STREQ(dash.name, "Long dash");
  EXPECT_EQ(dash.values[1], 100);
  EXPECT_EQ(d.m_fillPatternTable.GetCount(), 1);
  EXPECT_EQ(d.m_defFill.pattern, 0);
  const MapFrameRecord& f = d.m_mapFrame;
  EXPECT_EQ(f.flags, MFF_PLACED | MFF_CLIP_OUTLINE);
  EXPECT_EQ(f.bounds.right, 300000);
  EXPECT_EQ(f.pageMapRect.left, -3000000.0);
  EXPECT_EQ(f.mapRect.left, -120.5);
  EXPECT_EQ(f.mapRect.bottom, 40.0);
  ASSERT_EQ(f.outline.count, 5);
  EXPECT_EQ(f.outline.points[2].x, 3000000.0);
  EXPECT_EQ(f.coordSystem.params.type, 0);
  EXPECT_EQ(f.coordSystem.params.centralLat, 45.0);
  EXPECT_EQ(f.graticule.Flags, 0x81);
  EXPECT_EQ(f.graticule.DrawnExtent.bottom, 40);
  EXPECT_EQ(f.graticule.GratUnitType, 2);
  EXPECT_EQ(f.graticule.Lon.LabelFrequency, 7);
  EXPECT_EQ(f.graticule.Lat.LabelOffset, 80);
  EXPECT_EQ(f.collar.ShowCollar, 1);
  EXPECT_EQ(f.collar.LimUnitType, 12);
  EXPECT_EQ(f.collar.Limits.left, -125);
  EXPECT_EQ(f.collar.CollarFill.fgColor, 0x123456u);
  EXPECT_EQ(f.collar.Outer.TickSpacing, 2.5);
  EXPECT_EQ(f.collar.Inner.Minor.LabFreq, 77);
  EXPECT_EQ(d.m_mapToPageScale.x, 571428.5);
  EXPECT_EQ(d.m_mapOrigin.y, 48.25);
  EXPECT_EQ(d.m_mapScaleDenominator, 2500000.0);

  // The base layer and one layer for each of the 14 map type codes.
  ASSERT_EQ(d.m_layers.GetCount(), 15);
  PlotLayer* base = d.m_layers.GetFirstLayer();
  EXPECT_EQ(base->GetName(), "Counties");
  EXPECT_EQ(base->GetDisplayList()->GetCount(), 2);
  EXPECT_EQ(base->m_extent.right, 5700);
  ASSERT_EQ(base->m_boundaryFiles.GetSize(), 1);
  EXPECT_EQ(base->m_boundaryFiles[0], "counties.vkb");
  EXPECT_EQ(d.m_layers.GetGraticuleLayer(), base);
  EXPECT_EQ(d.m_layers.GetActiveLayer(), d.m_layers.NextLayer(base));

  // The original and the reopened list are walked in step. The first GetNextLayer on each side
  // passes over the base layer, which has been checked above, so that both positions stand on the
  // first thematic layer when the loop begins.
  POSITION pa = Layers().GetHeadPosition();
  POSITION pb = d.m_layers.GetHeadPosition();
  Layers().GetNextLayer(pa);
  d.m_layers.GetNextLayer(pb);
  for (int code = MAPTYPE_FIRST; code <= MAPTYPE_LAST; ++code) {
    PlotLayer* a = Layers().GetNextLayer(pa);
    PlotLayer* b = d.m_layers.GetNextLayer(pb);
    SCOPED_TRACE(code);
    EXPECT_EQ(b->GetMapType(), LayerTypeOfMapTypeCode(code));
    ASSERT_NE(b->m_pMapTypeData, nullptr);
    EXPECT_EQ(b->m_pMapTypeData->typeId, code);
    // The records have different classes, so they are compared by the bytes they store. That
    // covers the stored fields of each kind without a list of checks per class, but a field that
    // is not stored would go unnoticed.
    EXPECT_EQ(RecordBytes(b->m_pMapTypeData, b->GetMapType()),
              RecordBytes(a->m_pMapTypeData, a->GetMapType()));
    EXPECT_EQ(b->m_nDataColumns, 3);
    EXPECT_EQ(b->m_dataColumns[2], code);
    EXPECT_EQ(b->m_linkWords[1], code * 2);
    EXPECT_EQ(b->m_valueMin, -code);
    EXPECT_EQ(b->m_valueMax, code * 1000.0);
    EXPECT_STREQ(b->m_dataPath, a->m_dataPath);
    EXPECT_STREQ(b->m_sheetName, "Sheet1");
    ASSERT_EQ(b->m_legendLayers.size(), 1u);
    // Comparing the pointer with the base layer of the reopened document proves that the reference
    // was resolved inside that document.
    EXPECT_EQ(b->m_legendLayers[0], base);
    EXPECT_EQ(b->m_legendProps.options, 0x0105);
    EXPECT_EQ(b->m_legendProps.title, "Legend");
    EXPECT_EQ(b->GetDisplayList()->GetCount(), 1);
    EXPECT_EQ(b->m_dataFileDigest, "");  // the data files do not exist
    // The back pointer has to name the list of the new document, because the layer was made by the
    // archive and not through AddLayer of that list.
    EXPECT_EQ(b->GetOwnerList(), &d.m_layers);
  }
  PlotLayer* hatchLayer = d.m_layers.NextLayer(base);
  auto* hatch = dynamic_cast<HatchMapData*>(hatchLayer->m_pMapTypeData);
  ASSERT_NE(hatch, nullptr);
  EXPECT_EQ(hatch->varColumn, 7);
  EXPECT_EQ(hatch->Classes()[1].max, 125.5);
  PostSettings* post = *hatchLayer->PostSettingsSlot();
  ASSERT_NE(post, nullptr);
  ASSERT_EQ(post->GetCount(), 2);
  EXPECT_EQ(post->Variables()[1].column, 6);
  EXPECT_EQ(post->Variables()[1].offsetX, 150);
  // only a pin map located through its auxiliary worksheet keeps that
  // worksheet's place: a hatch map's is written empty
  EXPECT_EQ(hatchLayer->m_auxDataPath, "");
  EXPECT_EQ(hatchLayer->m_auxSheetName, "");

  // Saved again, the document gives the same bytes, and so on.
  FileBytes second = Save(d);
  // Comparing whole files catches what the field checks miss, such as tables in another order. The
  // auxiliary worksheet left out above does not disturb this, since both saves write it empty.
  EXPECT_EQ(second, first);
  std::unique_ptr<CPlotDoc> third = Open(second, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Save(*third), second);
}

// Goes through Serialize with a context, a binding and an archive set up by hand, and expects the
// same bytes as the save helper gives. The two ways of writing a document must not drift apart.
TEST_F(FullDocumentTest, TheDocumentsOwnSerializeWritesAndReadsTheFile)
{
  Build();
  FileBytes expected = Save(*doc);
  FileBytes viaDocument;
  {
    // The context is declared before the binding that points to it, so it is destroyed after it.
    // The inner block ends the binding before the second document gets its own.
    CDocArchiveContext ctx("/maps/test.vkm");
    CDocArchiveBinding binding(doc.get(), &ctx);
    viaDocument = StoreBytes([&](CArchive& ar) {
      ar.m_pDocument = doc.get();
      doc->Serialize(ar);
    });
  }
  EXPECT_EQ(viaDocument, expected);
  auto d = std::make_unique<CPlotDoc>();
  {
    CurrentDocScope current(d.get(), nullptr);
    CDocArchiveContext ctx("/maps/test.vkm");
    CDocArchiveBinding binding(d.get(), &ctx);
    CMemFile file;
    file.Write(expected.data(), static_cast<unsigned>(expected.size()));
    // Writing leaves the position at the end of the memory file. Without going back to the start,
    // the archive would find nothing to read.
    file.Seek(0, CFile::begin);
    CArchive ar(&file, CArchive::load);
    ar.m_pDocument = d.get();
    d->Serialize(ar);
  }
  EXPECT_EQ(d->m_layers.GetCount(), 15);
  EXPECT_EQ(Save(*d), expected);
}

TEST_F(FullDocumentTest, SavedToAFileAndOpenedFromIt)
{
  Build();
  std::string path = (dir / "map.vkm").string();
  ASSERT_TRUE(SaveDocumentFile(*doc, path.c_str()));
  // Saving under a path also makes it the document's path, and opening does the same for the new
  // document below.
  EXPECT_EQ(doc->m_path, path);
  auto d = std::make_unique<CPlotDoc>();
  CurrentDocScope current(d.get(), nullptr);
  ASSERT_TRUE(OpenDocumentFile(*d, path.c_str())) << Log();
  EXPECT_EQ(d->m_layers.GetCount(), 15);
  EXPECT_EQ(d->m_path, path);
  // Reading fills the document through many changes, yet a document just opened must not ask to be
  // saved.
  EXPECT_FALSE(d->IsModified());
}

// A save that the disk refuses leaves the old file byte for byte, nothing
// beside it, and says why; a save that succeeds keeps the old file's mode.
class FailedSaveTest : public FullDocumentTest,
                       public ::testing::WithParamInterface<lxtest::DiskFailure> {};

// Runs once for each kind of disk failure. It makes a good save first, then arms the failure,
// saves a larger document over the first and hands the outcome to CheckRefusedSave.
TEST_P(FailedSaveTest, LeavesTheOldFileAndSaysWhy)
{
  const lxtest::DiskFailure& c = GetParam();
  const std::string folder = (std::filesystem::path(dir) / "maps").string();
  std::filesystem::create_directory(folder);
  // The body reports by its return value and not by test checks. kChildSkipped means the failure
  // cannot be arranged here, 2 means that even the first save failed, and otherwise it is the
  // verdict of CheckRefusedSave, where 0 is success.
  const int code = lxtest::RunInChild([&] {
    if (!c.arrange(folder))
      return lxtest::kChildSkipped;
    Build();
    const std::string path = folder + "/map.vkm";
    if (!SaveDocumentFile(*doc, path.c_str()))
      return 2;
    // These bytes are taken before the failure is armed and are what the file must still hold
    // after the refused save.
    const std::string old = lxtest::ReadFile(path);
    // The document grows beyond what the disk takes.
    CDisplayList* list = doc->m_layers.GetFirstLayer()->GetDisplayList();
    for (int i = 0; i < 2000; ++i)
      AddSquare(list, i * 10, 0, 5);
    // Cleared so that the messages passed on below come from the refused save alone.
    ui.dialogs.clear();
    // Arming must come after the first save, which has to succeed for there to be an old file to
    // protect.
    lxtest::Arm(c);
    const bool saved = SaveDocumentFile(*doc, path.c_str());
    return lxtest::CheckRefusedSave(c, saved, folder, path, old, Messages(ui));
  });
  if (code == lxtest::kChildSkipped)
    GTEST_SKIP() << c.name << ": this machine cannot make the failure (a small disk needs root)";
  EXPECT_EQ(code, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Disks, FailedSaveTest, ::testing::ValuesIn(lxtest::kDiskFailures),
                         lxtest::DiskFailureName);

TEST_F(FullDocumentTest, SaveKeepsTheModeOfTheFileItReplaces)
{
  Build();
  const std::filesystem::path folder = std::filesystem::path(dir) / "shared";
  std::filesystem::create_directory(folder);
  const std::string path = (folder / "map.vkm").string();
  ASSERT_TRUE(SaveDocumentFile(*doc, path.c_str()));
  // The mode is set by hand to one that lets the group read and shuts out others, so it can be
  // told from the usual mode of a new file. A save that replaced the file without copying the mode
  // would lose it.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  AddSquare(doc->m_layers.GetFirstLayer()->GetDisplayList(), 0, 0, 5);
  ASSERT_TRUE(SaveDocumentFile(*doc, path.c_str()));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the bits for the type of file and keeps the nine permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // One entry in the folder means the save left no temporary or backup file next to the map.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
            1);
}

class InsetFileTest : public DocumentFileTest, public ::testing::WithParamInterface<int> {};

// Reads two insets written by hand in each version, checks their fields, and then checks that
// saving is stable. Version 700 has no stored flags, 701 is the first with them and 704 is the
// current one.
TEST_P(InsetFileTest, HandMadeInsetsOpenAndSaveReopenSaveKeepsTheBytes)
{
  FixtureLayout layout;
  layout.version = GetParam();
  layout.insets = true;
  bool ok = false;
  std::unique_ptr<CPlotDoc> d = Open(MakeFile(layout), &ok);
  ASSERT_TRUE(ok) << Log();
  ASSERT_EQ(d->m_insets.GetCount(), 2);
  const InsetRecord& north = d->m_insets.insets[0];
  const InsetRecord& east = d->m_insets.insets[1];
  EXPECT_STREQ(north.name.GetString(), "North");
  EXPECT_STREQ(east.name.GetString(), "East");
  // Before 701 the flags are not stored: every inset is visible only.
  EXPECT_EQ(north.flags, layout.version >= 701 ? 0x5u : 0x1u);
  EXPECT_EQ(east.flags, layout.version >= 701 ? 0x2u : 0x1u);
  EXPECT_EQ(north.frame.m_kind, DOK_RECT);
  // The flags are masked because other bits may be set on the frame too. What counts here is that
  // reading marks the rectangle as an inset's frame.
  EXPECT_EQ(north.frame.m_flags & kInsetFrameFlag, kInsetFrameFlag);
  EXPECT_EQ(north.frame.m_rect.right, 5000);
  ASSERT_NE(north.frame.m_pTransform, nullptr);
  EXPECT_EQ(north.frame.m_pTransform->m11, 0.5);
  EXPECT_EQ(north.frame.m_line.color, 0x0000FFu);
  EXPECT_EQ(north.contentTransform.m11, 2.0);
  EXPECT_EQ(north.contentTransform.dy, 20.0);
  EXPECT_EQ(north.zoom, 1.5);
  EXPECT_EQ(north.origin.x, 7);
  EXPECT_EQ(north.origin.y, -8);
  // The identifier of no layer is dropped; the layer's stays.
  ASSERT_EQ(north.layers.size(), 1u);
  EXPECT_EQ(north.layers[0], d->m_layers.GetFirstLayer());
  EXPECT_TRUE(east.layers.empty());

  FileBytes first = Save(*d);
  bool again = false;
  std::unique_ptr<CPlotDoc> reopened = Open(first, &again);
  ASSERT_TRUE(again) << Log();
  ASSERT_EQ(reopened->m_insets.GetCount(), 2);
  EXPECT_EQ(reopened->m_insets.insets[0].layers.size(), 1u);
  // The comparison starts from the first save and not from the hand-made bytes, because an older
  // file is written back in the current version and so differs from its source.
  EXPECT_EQ(Save(*reopened), first);
}

INSTANTIATE_TEST_SUITE_P(Versions, InsetFileTest, ::testing::Values(700, 701, 704));

TEST_F(DocumentFileTest, MissingFileAndForeignFileAreRefused)
{
  auto d = std::make_unique<CPlotDoc>();
  CurrentDocScope current(d.get(), nullptr);
  std::string missing = (dir / "none.vkm").string();
  EXPECT_FALSE(OpenDocumentFile(*d, missing.c_str()));
  std::string foreign = (dir / "notes.vkm").string();
  {
    // The inner block closes the file before it is opened for reading. The length of 24 is the
    // text without its closing zero, and its first two bytes, h and e, make 25960 where 10642 is
    // expected.
    CFile f(foreign.c_str(), CFile::modeCreate | CFile::modeWrite);
    f.Write("hello, this is not a map", 24);
  }
  EXPECT_FALSE(OpenDocumentFile(*d, foreign.c_str()));
  std::vector<std::string> msgs = Messages(ui);
  // Each refused open gives exactly one message, so the first belongs to the missing file and the
  // second to the foreign one.
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_NE(msgs[0].find("Unable to find"), std::string::npos) << msgs[0];
  EXPECT_NE(msgs[1].find("is not a valid Loxmere file"), std::string::npos) << msgs[1];
}

// A document whose image record says its compressed block is longer than
// the file (or whose block says it expands to more than it holds): one
// message, and the document opens with nothing of it.
// An ID label no object of its layer claims is read as a free text, and the
// Object Manager is told to list it; a file whose labels all have their
// owners does not ask that. Either way the Object Manager is refreshed once
// more when the document is read whole.
TEST_F(DocumentFileTest, LabelsWithoutOwnerBecomeTextsAndRefreshTheObjectManager)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  DL_Area* area = AddSquare(list, 100, 100);
  DL_Text* label = AddLabel(list, area, DOK_PID, "Ohio");
  const FileBytes claimed = Save(*doc);
  // the area forgets its label before the save: the label is stored unclaimed
  *area->PIDLabelRef() = nullptr;
  const FileBytes unclaimed = Save(*doc);
  *area->PIDLabelRef() = label;
  // The claimed file keeps its label as DOK_PID and refreshes once, at the end of reading. In the
  // unclaimed file the label turns into DOK_TEXT, which adds a second refresh.
  for (const auto& [bytes, refreshes, kind] : {std::tuple{claimed, 1, DOK_PID}, std::tuple{unclaimed, 2, DOK_TEXT}}) {
    docUi.objectManagerRefreshes = 0;
    bool ok = false;
    std::unique_ptr<CPlotDoc> read = Open(bytes, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(docUi.objectManagerRefreshes, refreshes);
    CDisplayList* readList = read->GetActiveLayer()->GetDisplayList();
    int texts = 0;
    for (POSITION pos = readList->GetHeadPosition(); pos;) {
      DisplayObject* o = readList->GetNextObject(pos);
      // The comparison gives 0 or 1, so the sum counts the objects of the expected kind. The area
      // has another kind and does not add to it.
      texts += o->m_kind == kind;
    }
    EXPECT_EQ(texts, 1) << refreshes;
  }
}

TEST_F(DocumentFileTest, ADamagedImageRecordIsOneMessageAndNothingRead)
{
  // A 4 x 4 24-bit image.
  const std::vector<BYTE> dib = lxtest::PackedDib(4, 4, 24, 0x40);
  CBitmapImage image;
  ASSERT_TRUE(image.ChangeFromDIB(dib.data(), dib.size()));
  doc->GetActiveLayer()->GetDisplayList()->AddObject(
      CreateBitmapObject(nullptr, image, nullptr, GRECT{100, 100, 500, 500}, 1));
  const FileBytes good = Save(*doc);
  // The record's n comes just before the block, whose own first field is
  // its length again, followed by the length it expands to.
  size_t at = 0;
  // Searches the saved bytes for the image record, as its offset depends on what is stored before
  // it. The loop stops 12 bytes before the end so that three numbers can be read, and ends at the
  // first match. An offset of 0 stands for not found, which is safe to use because the file starts
  // with its header.
  for (size_t i = 0; i + 12 <= good.size() && !at; ++i) {
    uint32_t n, length, expanded;
    // The bytes are copied out because i may be an offset at which a 32-bit number cannot be read
    // directly.
    std::memcpy(&n, &good[i], 4);
    std::memcpy(&length, &good[i + 4], 4);
    std::memcpy(&expanded, &good[i + 8], 4);
    // Three conditions together make a chance match unlikely. Without the lower limit on n, a run
    // of zeros would already pass the test that the two lengths are equal.
    if (n > 8 && n == length && expanded == dib.size())
      at = i;
  }
  ASSERT_NE(at, 0u);
  struct Damage {
    const char* what;
    size_t offset;
    uint32_t value;
  };
  // From the start of the record, n is at 0, the block's own length at 4 and the expanded length
  // at 8. Each case spoils one of them: n claims almost 2 GB in a small file, and the expanded
  // length claims 1 GB for a 4 x 4 image.
  for (const Damage d : {Damage{"n", at, 0x7FFFFFF0u}, Damage{"expanded length", at + 8, 0x40000000u}}) {
    FileBytes bad = good;
    std::memcpy(&bad[d.offset], &d.value, 4);
    ui.dialogs.clear();
    // Set to true beforehand, so that the false expected below can only come from Open.
    bool ok = true;
    std::unique_ptr<CPlotDoc> opened = Open(bad, &ok);
    EXPECT_FALSE(ok) << d.what;
    EXPECT_EQ(ui.dialogs.size(), 1u) << d.what << ": " << ::testing::PrintToString(Messages(ui));
    int images = 0;
    // Looks through the layers that the refused document still holds. An image object with no
    // picture behind it would be counted here as well.
    for (POSITION lp = opened->m_layers.GetHeadPosition(); lp;)
      if (PlotLayer* layer = opened->m_layers.GetNextLayer(lp))
        for (POSITION p = layer->GetDisplayList()->GetHeadPosition(); p;)
          images += layer->GetDisplayList()->GetNextObject(p)->m_kind == DOK_BITMAP;
    EXPECT_EQ(images, 0) << d.what;
  }
  // The undamaged file opens with its image.
  ui.dialogs.clear();
  // The same bytes without the damage must open silently. This ties the refusals above to the
  // changed number and not to the file as a whole.
  bool ok = false;
  std::unique_ptr<CPlotDoc> opened = Open(good, &ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(ui.dialogs.empty());
}

// ---------------------------------------------------------------------------
// Hand-made files of the versions the records branch on

struct VersionCase {
  // The version is what goes into the hand-made file. The other fields are what the document or
  // the view state must hold after it has been read.
  int version;
  double valueMax;         // the layer's upper value limit read
  int pageLeft;            // page left after rescaling
  double scaleX;           // map-to-page scale x
  int graticuleCode1;      // first graticule code
  int xGridDivisions;      // view state read
  int xRulerDivisions;
  bool collarShown;
  double denominator;
  bool hasLegendProps;     // legend appearance and boundary files stored
  int columns;             // legend columns
  const char* auxPath;
  const char* digest;
};

class DocumentVersionTest : public DocumentFileTest,
                            public ::testing::WithParamInterface<VersionCase> {};

// Records the view state given to the views.
DocViewState g_appliedView;
// The hook below captures nothing, so it leaves what it was given here. The count tells a state
// applied once from one applied twice or not at all, which the state alone could not show.
int g_appliedCount = 0;

// Opens one hand-made file per version and compares it with the case. Files before 500 follow
// their own rules for the page, the graticule and the view. At the end the document is saved and
// read again as a current file.
TEST_P(DocumentVersionTest, HandMadeFileReadsToTheExpectedFields)
{
  const VersionCase& c = GetParam();
  FixtureLayout layout;
  layout.version = c.version;
  if (c.version < 500)
    layout.page = RECT{-4250, -5500, 4250, 5500};  // thousandths of an inch
  // A copy of the hooks, which are shared by the whole program and would otherwise keep this
  // test's lambda.
  DocumentFileHooks saved = GetDocumentFileHooks();
  g_appliedCount = 0;
  GetDocumentFileHooks().applyViewState = [](CPlotDoc*, const DocViewState& v) {
    g_appliedView = v;
    ++g_appliedCount;
  };
  bool ok = false;
  std::unique_ptr<CPlotDoc> d = Open(MakeFile(layout), &ok);
  // Put back before the ASSERT that follows. A failed ASSERT leaves the test at once, and the
  // replaced hook would stay in place for the tests after it.
  GetDocumentFileHooks() = saved;
  ASSERT_TRUE(ok) << Log();
  EXPECT_EQ(d->GetFileVersion(), static_cast<DWORD>(c.version));
  EXPECT_EQ(d->m_pageRect.left, c.pageLeft);
  EXPECT_EQ(d->m_reserved, 7);
  EXPECT_EQ(d->m_defLine.color, 0x0000FFu);
  EXPECT_EQ(d->m_defFill.fgColor, 0x00FF00u);
  EXPECT_EQ(d->m_defFont.height, 14.0);
  ASSERT_EQ(d->m_fontTable.GetCount(), 1);
  vkc::FONTITEM face;
  d->m_fontTable.Get(0, &face);
  EXPECT_STREQ(face.face, "Times New Roman");
  // Compared as nearly equal because the value may be a product. For 256 the frame gives 100000
  // and the factor of 1.1 makes it 110000, which need not come out exact in binary.
  EXPECT_DOUBLE_EQ(d->m_mapToPageScale.x, c.scaleX);
  EXPECT_EQ(d->m_mapFrame.graticule.GratUnitType, c.graticuleCode1);
  if (c.version < 500) {
    EXPECT_EQ(d->m_mapFrame.graticule.GratLabUnitType, 4);  // the coordinate display units
    // older files have no fill of their own: a blue one
    EXPECT_EQ(d->m_mapFrame.graticule.BkFill.fgColor, 0xFF0000u);
    EXPECT_EQ(d->m_mapFrame.graticule.BkFill.bgColor, 0xFFFFFFu);
    EXPECT_EQ(d->m_mapFrame.graticule.BkFill.pattern, -2);
    EXPECT_EQ(d->m_mapFrame.graticule.BkFill.bkMode, 2);
    EXPECT_EQ(d->m_mapFrame.graticule.BkFill.scale, 1.0f);
    EXPECT_EQ(d->m_mapFrame.graticule.BkFill.cover, 2);
  } else {
    // the file's own fill
    EXPECT_EQ(d->m_mapFrame.graticule.BkFill.fgColor, 0xE6E6E6u);
  }
  // These are the versions in the table whose files show no collar. Saved again, they become
  // current files, and what was filled in on reading must now be read from the file itself.
  if (c.version < 500 || c.version == 599) {
    // saved again and read back: the lat/lon unit and the fill are now the file's
    bool reread = false;
    std::unique_ptr<CPlotDoc> back = Open(Save(*d), &reread);
    ASSERT_TRUE(reread);
    EXPECT_EQ(back->m_mapFrame.graticule.GratUnitType, c.graticuleCode1);
    EXPECT_EQ(back->m_mapFrame.graticule.BkFill.fgColor, d->m_mapFrame.graticule.BkFill.fgColor);
    EXPECT_EQ(back->m_mapFrame.collar.ShowCollar, 0);
  }
  EXPECT_EQ(d->m_mapFrame.collar.ShowCollar, c.collarShown ? 1 : 0);
  EXPECT_EQ(d->m_mapScaleDenominator, c.denominator);
  ASSERT_EQ(g_appliedCount, 1);
  EXPECT_EQ(g_appliedView.showFlags, 17);
  EXPECT_EQ(g_appliedView.xGridDivisions, c.xGridDivisions);
  EXPECT_EQ(g_appliedView.rulers[0].divisions, c.xRulerDivisions);
  EXPECT_EQ(g_appliedView.xSnap, 1);
  if (c.version < 500) {
    // Files before 500 give no y division of their own here, and the view state carries -1 in its
    // place.
    EXPECT_EQ(g_appliedView.yGridDivisions, -1);
  }

  ASSERT_EQ(d->m_layers.GetCount(), 1);
  PlotLayer* layer = d->m_layers.GetFirstLayer();
  EXPECT_EQ(layer->GetName(), "Roads");
  EXPECT_EQ(d->m_layers.GetActiveLayer(), layer);
  // PLF_THEME_OF_HIDDEN is masked out, so the test says nothing about it. The two remaining flags
  // must match exactly, with no further one set.
  EXPECT_EQ(layer->GetFlags() & ~PLF_THEME_OF_HIDDEN, PLF_VISIBLE | PLF_LOCKED);
  EXPECT_EQ(layer->m_valueMax, c.valueMax);
  EXPECT_EQ(layer->m_nDataColumns, 2);
  EXPECT_EQ(layer->m_dataColumns[1], 5);
  EXPECT_EQ(layer->m_idColumn, 9);
  EXPECT_EQ(layer->m_linkWords[2], 3);
  EXPECT_STREQ(layer->m_dataPath, "/data/roads.dat");
  EXPECT_STREQ(layer->m_sheetName, "Sheet1");
  EXPECT_EQ(layer->m_auxDataPath, c.auxPath);
  EXPECT_EQ(layer->m_dataFileDigest, c.digest);
  if (c.hasLegendProps) {
    EXPECT_EQ(layer->m_legendProps.options, 0x0105);
    EXPECT_EQ(layer->m_legendProps.title, "Legend of Roads");
    EXPECT_EQ(layer->m_legendProps.sampleCount, 4);
    // The legend of this layer lists the layer itself. The reference therefore points to an object
    // that is still being read and must nevertheless be resolved.
    ASSERT_EQ(layer->m_legendLayers.size(), 1u);
    EXPECT_EQ(layer->m_legendLayers[0], layer);
    ASSERT_EQ(layer->m_boundaryFiles.GetSize(), 1);
  } else {
    EXPECT_TRUE(layer->m_legendProps.IsUnset());
    EXPECT_TRUE(layer->m_legendLayers.empty());
  }
  // Checked for old files too: they store no legend settings, and the column count must then be 1
  // and not 0.
  EXPECT_EQ(layer->m_legendProps.columnCount, c.columns);

  // Saved again, it is a current file that reads back the same.
  FileBytes current = Save(*d);
  std::unique_ptr<CPlotDoc> again = Open(current, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(again->GetFileVersion(), 704u);
  // The rescaling must not happen twice. The page is now stored in the current units together with
  // their number per inch, so the second reading leaves it as it is.
  EXPECT_EQ(again->m_pageRect.left, c.pageLeft);
  EXPECT_EQ(Save(*again), current);
}

// Pages of files before 500 are in thousandths of an inch (no registry
// value: 1000 per inch) and are scaled to the current units. Before 260 the
// transform is computed from the frame (the page-space rectangle over the
// map rectangle: 100000 here), and before 262 its x is multiplied by 1.1;
// from 260 it is read (100) and, before 500, scaled with the page.
INSTANTIATE_TEST_SUITE_P(
    Versions, DocumentVersionTest,
    ::testing::Values(
        VersionCase{256, 0.0, -4250000, 110000.0, 3, 4, 8, false, 1.0, false, 1, "", ""},
        VersionCase{499, 50.0, -4250000, 100000.0, 3, 4, 8, false, 1.0, false, 1, "", ""},
        VersionCase{599, 50.0, -4250000, 100.0, 5, 4, 8, false, 1.0, true, 1, "", ""},
        VersionCase{699, 50.0, -4250000, 100.0, 5, 4, 8, true, 1.0, true, 2, "pins.dat", ""},
        VersionCase{702, 50.0, -4250000, 100.0, 5, 4, 8, true, 25000.0, true, 2, "pins.dat", ""},
        VersionCase{704, 50.0, -4250000, 100.0, 5, 4, 8, true, 25000.0, true, 2, "pins.dat",
                    "0123456789abcdef0123456789abcdef"}),
    [](const ::testing::TestParamInfo<VersionCase>& info) {
      // The test framework takes only letters, digits and underscores in these names, and each
      // must differ. The version number after a V meets both, as in V256.
      return "V" + std::to_string(info.param.version);
    });

// The records inside the layers read with the document's version: a pie
// map's diameters before 700 become radii.
struct PieCase {
  int version;
  // The radii expected after reading. The cases 699 and 700 stand on either side of the change, so
  // both the conversion and its absence are covered.
  int minRadius, maxRadius;
};

class PieVersionTest : public DocumentFileTest, public ::testing::WithParamInterface<PieCase> {};

TEST_P(PieVersionTest, SliceSizesReadAsRadii)
{
  FixtureLayout layout;
  layout.version = GetParam().version;
  layout.pie = true;
  bool ok = false;
  std::unique_ptr<CPlotDoc> d = Open(MakeFile(layout), &ok);
  ASSERT_TRUE(ok) << Log();
  PlotLayer* layer = d->m_layers.GetFirstLayer();
  EXPECT_EQ(layer->GetMapType(), MAP_PIE);
  // The class of the record must fit the map type of the layer. The cast gives null for another
  // class, and the check then stops the test before the slices are read.
  auto* pie = dynamic_cast<PieMapData*>(layer->m_pMapTypeData);
  ASSERT_NE(pie, nullptr);
  ASSERT_EQ(pie->numSlices, 1);
  EXPECT_EQ(pie->rangeMax, 99.5);
  EXPECT_EQ(pie->Slices()[0].column, 3);
  EXPECT_EQ(pie->Slices()[0].minRadius, GetParam().minRadius);
  EXPECT_EQ(pie->Slices()[0].maxRadius, GetParam().maxRadius);
  EXPECT_EQ(pie->Slices()[0].fill.fgColor, 0xFF0000u);
}

INSTANTIATE_TEST_SUITE_P(Versions, PieVersionTest,
                         ::testing::Values(PieCase{699, 200, 500}, PieCase{700, 150, 600},
                                           PieCase{704, 150, 600}),
                         [](const ::testing::TestParamInfo<PieCase>& info) {
                           return "V" + std::to_string(info.param.version);
                         });

TEST_F(DocumentFileTest, OldOutlineIsTheMapRectangleOnThePage)
{
  FixtureLayout layout;
  layout.version = 499;
  layout.page = RECT{-4250, -5500, 4250, 5500};
  bool ok = false;
  std::unique_ptr<CPlotDoc> d = Open(MakeFile(layout), &ok);
  ASSERT_TRUE(ok) << Log();
  // Map (20, 40)-(30, 35) through map (10, 50)-(50, 30) onto the page
  // rectangle (-2000, -1000)-(2000, 1000): page (-1000, 0)-(0, 500), then x1000.
  const PolygonRecord& o = d->m_mapFrame.outline;
  ASSERT_EQ(o.count, 5);
  // Traced through the numbers: 4000 page units over 40 map units gives 100 per unit, so map x 20
  // is (20 - 10) * 100 - 2000 = -1000. Downwards the map values fall from 50 to 30 while the page
  // values rise, so map y 40 is (50 - 40) * 100 - 1000 = 0 and 35 becomes 500.
  EXPECT_DOUBLE_EQ(o.bounds.left, -1000000.0);
  EXPECT_DOUBLE_EQ(o.bounds.top, 0.0);
  EXPECT_DOUBLE_EQ(o.bounds.right, 0.0);
  EXPECT_DOUBLE_EQ(o.bounds.bottom, 500000.0);
  EXPECT_DOUBLE_EQ(o.points[2].x, 0.0);
  EXPECT_DOUBLE_EQ(d->m_mapFrame.pageMapRect.left, -2000000.0);
  EXPECT_EQ(d->m_mapFrame.mapRect.left, 10.0);  // map units are never scaled
  EXPECT_EQ(d->m_mapFrame.bounds.right, 300000);
}

// ---------------------------------------------------------------------------
// Logical resolution

TEST_F(DocumentFileTest, PageCoordinatesFollowTheLogicalResolution)
{
  // The writer's resolution goes into the file's header. It is set before the source document is
  // made, so its page is in the same units. With 500000 on writing and 1000000 on reading, page
  // values must double.
  g_logPerInch = 500000;
  auto src = std::make_unique<CPlotDoc>();
  FileBytes bytes;
  {
    CurrentDocScope current(src.get(), nullptr);
    src->m_mapFrame.bounds = RECT{-1000, -2000, 3000, 4000};
    src->m_mapFrame.pageMapRect = GRECT{-500, -250, 500, 250};
    src->m_mapFrame.mapRect = GRECT{100.5, 60.25, 200.5, 10.25};
    src->m_mapFrame.outline.PolygonFromRect(src->m_mapFrame.pageMapRect);
    src->m_mapFrame.graticule.DrawnExtent = RECT{10, 20, 30, 40};
    src->m_pageOrigin = GPOINT{-500, -250};
    src->m_mapOrigin = GPOINT{100.5, 60.25};
    // The scale is in page units per map unit, so it doubles with the page while the map origin
    // stays. The y part is negative because map and page count in opposite directions, and it must
    // keep its sign.
    src->m_mapToPageScale = GPOINT{10, -10};
    PlotLayer* layer = src->m_layers.GetFirstLayer();
    DL_Area* area = AddSquare(layer->GetDisplayList(), 100, 200, 50);
    (void)area;
    layer->m_extent = RECT{100, 200, 150, 250};
    bytes = Save(*src);
  }
  RECT page500 = src->m_pageRect;
  // Changed only after the bytes and the old page rectangle have been taken, so the reader finds a
  // file in units other than its own.
  g_logPerInch = 1000000;
  bool ok = false;
  std::unique_ptr<CPlotDoc> d = Open(bytes, &ok);
  ASSERT_TRUE(ok) << Log();
  EXPECT_EQ(d->m_pageRect.left, page500.left * 2);
  EXPECT_EQ(d->m_pageRect.bottom, page500.bottom * 2);
  EXPECT_EQ(d->m_mapFrame.bounds.left, -2000);
  EXPECT_EQ(d->m_mapFrame.bounds.bottom, 8000);
  EXPECT_EQ(d->m_mapFrame.pageMapRect.right, 1000.0);
  EXPECT_EQ(d->m_mapFrame.outline.points[2].y, 500.0);
  EXPECT_EQ(d->m_mapFrame.graticule.DrawnExtent.right, 60);
  EXPECT_EQ(d->m_pageOrigin.x, -1000.0);
  EXPECT_EQ(d->m_mapToPageScale.x, 20.0);
  EXPECT_EQ(d->m_mapToPageScale.y, -20.0);
  // Map coordinates stay.
  EXPECT_EQ(d->m_mapFrame.mapRect.left, 100.5);
  EXPECT_EQ(d->m_mapFrame.mapRect.bottom, 10.25);
  EXPECT_EQ(d->m_mapOrigin.x, 100.5);
  EXPECT_EQ(d->m_mapOrigin.y, 60.25);
  PlotLayer* layer = d->m_layers.GetFirstLayer();
  EXPECT_EQ(layer->m_extent.left, 200);
  EXPECT_EQ(layer->m_extent.bottom, 500);
  ASSERT_EQ(layer->GetDisplayList()->GetCount(), 1);
  POSITION pos = layer->GetDisplayList()->GetHeadPosition();
  DisplayObject* obj = layer->GetDisplayList()->GetNextObject(pos);
  // The square from 100 to 150 must double in place and in size, giving 200 to 300. Objects are
  // rescaled along with the layer's extent, or the two would no longer fit together.
  EXPECT_EQ(obj->m_bounds.left, 200);
  EXPECT_EQ(obj->m_bounds.right, 300);
}

TEST_F(DocumentFileTest, PageBeyondTheCoordinateSpaceIsRefused)
{
  FixtureLayout layout;
  // One unit outside the coordinate space on the left side alone, with the other three sides left
  // at ordinary page values. It is the smallest step that must be refused.
  layout.page = RECT{g_logSpaceMin - 1, -5500000, 4250000, 5500000};
  bool ok = true;
  Open(MakeFile(layout), &ok);
  EXPECT_FALSE(ok);
  std::vector<std::string> msgs = Messages(ui);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_NE(msgs[0].find("Page size exceeded coordinate space"), std::string::npos) << msgs[0];
}

// ---------------------------------------------------------------------------
// Style tables

TEST_F(DocumentFileTest, LoadedTablesHoldOnlyTheStylesInUse)
{
  vkc::LINEITEM unused, used;
  std::strcpy(unused.name, "Never used");
  unused.type = 3;
  std::strcpy(used.name, "Used");
  used.type = 3;
  used.count = 1;
  doc->m_lineStyleTable.Add(unused);
  int usedIndex = doc->m_lineStyleTable.Add(used);
  // The used style has to stand second. Once the unused one before it is dropped, its index falls
  // from 1 to 0, and a reader that forgot to renumber would leave the default line at 1001.
  ASSERT_EQ(usedIndex, 1);
  doc->m_defLine.style = static_cast<WORD>(1000 + usedIndex);
  vkc::FONTITEM extraFont;
  std::strcpy(extraFont.face, "Courier New");
  // Nothing in the document refers to this face, so it must be gone after opening, leaving the one
  // font of the default text.
  doc->m_fontTable.Add(extraFont);
  FileBytes first = Save(*doc);
  bool ok = false;
  std::unique_ptr<CPlotDoc> d = Open(first, &ok);
  ASSERT_TRUE(ok) << Log();
  ASSERT_EQ(d->m_lineStyleTable.GetCount(), 1);
  vkc::LINEITEM item;
  d->m_lineStyleTable.Get(0, &item);
  EXPECT_STREQ(item.name, "Used");
  EXPECT_EQ(d->m_defLine.style, 1000);  // re-indexed
  EXPECT_EQ(d->m_fontTable.GetCount(), 1);
  // Written again, the tables hold only those entries, and stay so.
  FileBytes second = Save(*d);
  // The first file still holds the unused entries, as saving writes the tables as they stand. The
  // cutting down happens on reading, so the second file is the smaller one.
  EXPECT_LT(second.size(), first.size());
  std::unique_ptr<CPlotDoc> third = Open(second, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Save(*third), second);
}

TEST_F(DocumentFileTest, EmptyFontTableKeepsTheDocumentsFont)
{
  FileBytes b = MakeFile(FixtureLayout{});
  // Replace the font table (count 1 and one 36-byte item at offset 14) by
  // an empty one; the default font's index 0 then keeps the document's face.
  b.erase(b.begin() + 14, b.begin() + 14 + 2 + 36);
  // The header takes 14 bytes: 2 for the magic number and 4 each for the version, the signature
  // and the units per inch. The 38 bytes after it go and two zero bytes, a count of 0, take their
  // place, so the rest of the file follows directly.
  b.insert(b.begin() + 14, {0, 0});
  bool ok = false;
  std::unique_ptr<CPlotDoc> d = Open(b, &ok);
  ASSERT_TRUE(ok) << Log();
  ASSERT_EQ(d->m_fontTable.GetCount(), 1);
  vkc::FONTITEM face;
  d->m_fontTable.Get(0, &face);
  // The fixture's own face is Times New Roman. Finding Arial shows that the face comes from the
  // document as it was made and not from the file.
  EXPECT_STREQ(face.face, "Arial");
}

// ---------------------------------------------------------------------------
// Damaged files

struct DamageCase {
  const char* name;
  // A function and not the bytes themselves, so the file is built when its test runs and not while
  // the tests are being registered.
  std::function<FileBytes()> make;
  const char* message;  // part of the message shown, or null: any message
};

class DamagedFileTest : public DocumentFileTest, public ::testing::WithParamInterface<DamageCase> {};

// Opens each damaged file, expects one message and no success, and then opens a sound file in the
// same process to show that the failed read left nothing behind that disturbs the next one.
TEST_P(DamagedFileTest, IsRefusedWithAMessageAndTheProgramGoesOn)
{
  const DamageCase& c = GetParam();
  bool ok = true;
  std::unique_ptr<CPlotDoc> d = Open(c.make(), &ok);
  EXPECT_FALSE(ok);
  std::vector<std::string> msgs = Messages(ui);
  // Exactly one message: an error noticed deep inside a record must not be reported again by the
  // levels above it.
  ASSERT_EQ(msgs.size(), 1u) << Log();
  if (c.message) {
    EXPECT_NE(msgs[0].find(c.message), std::string::npos) << msgs[0];
  }
  d.reset();  // the half-read document goes away cleanly
  // A sound file opens afterwards.
  std::unique_ptr<CPlotDoc> good = Open(MakeFile(FixtureLayout{}), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(good->m_layers.GetCount(), 1);
}

// The default fixture with one change.
std::function<FileBytes()> FileWith(void (*change)(FixtureLayout&))
{
  // The pointer to the change is captured by value, because the returned function is called long
  // after FileWith has ended.
  return [change] {
    FixtureLayout s;
    change(s);
    return MakeFile(s);
  };
}

FileBytes Truncated(size_t keep)
{
  FileBytes b = MakeFile(FixtureLayout{});
  // The result is always shorter than the sound file: a length that reaches or passes the end
  // takes off one byte instead. Keeping 20 bytes, for example, cuts into the first font item,
  // which runs from byte 16 to byte 51.
  b.resize(keep < b.size() ? keep : b.size() - 1);
  return b;
}

// Each case changes one thing in a sound file. A null message accepts whatever text the failure
// brings, while the other cases name the part that must appear, so that a refusal for the wrong
// reason fails the test.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFileTest,
    ::testing::Values(
        DamageCase{"NewerVersion",
                   FileWith([](FixtureLayout& s) { s.version = 705; }),
                   "Unable to read newer file format"},
        DamageCase{"WrongMagic",
                   [] {
                     FileBytes b = MakeFile(FixtureLayout{});
                     // Flipping the lowest bit turns the magic number 10642 into 10643, so a near
                     // miss is refused like a foreign file.
                     b[0] ^= 1;
                     return b;
                   },
                   "is not a valid Loxmere file"},
        DamageCase{"TruncatedInHeader", [] { return Truncated(20); }, nullptr},
        DamageCase{"TruncatedInMapFrame", [] { return Truncated(400); }, nullptr},
        DamageCase{"TruncatedInLayer", [] { return Truncated(MakeFile(FixtureLayout{}).size() - 60); },
                   nullptr},
        DamageCase{"TruncatedAtEnd", [] { return Truncated(MakeFile(FixtureLayout{}).size() - 6); },
                   nullptr},
        DamageCase{"WrongOpenGuard", FileWith([](FixtureLayout& s) { s.listOpenGuard = 0xABCE; }), nullptr},
        DamageCase{"WrongCloseGuard", FileWith([](FixtureLayout& s) { s.listCloseGuard = 0xABCD; }), nullptr},
        DamageCase{"LayerCountBeyondTheData", FileWith([](FixtureLayout& s) { s.layerCount = 5; }), nullptr},
        DamageCase{"TooManyDataColumns", FileWith([](FixtureLayout& s) { s.dataColumns = 21; }), nullptr},
        DamageCase{"UnknownPageUnits", FileWith([](FixtureLayout& s) { s.pageUnits = 9; }), nullptr},
        // Entries of a display list that are no object of their own.
        DamageCase{"EntryIsTheLayerBeingRead",
                   FileWith([](FixtureLayout& s) { s.entries = {ReferenceEntry(11, kTagLayer)}; }),
                   "refers to an object that is not there"},
        DamageCase{"EntryIsTheLayerList",
                   FileWith([](FixtureLayout& s) { s.entries = {ReferenceEntry(11, kTagLayerList)}; }),
                   "refers to an object that is not there"},
        DamageCase{"EntryIsItsOwnDisplayList",
                   FileWith([](FixtureLayout& s) { s.entries = {ReferenceEntry(11, kTagDisplayList)}; }),
                   "refers to an object that is not there"},
        DamageCase{"EntryIsNull",
                   FileWith([](FixtureLayout& s) { s.entries = {ReferenceEntry(11, 0)}; }),
                   "refers to an object that is not there"},
        DamageCase{"SecondEntryIsTheFirstAgain",
                   FileWith([](FixtureLayout& s) {
                     // The second entry refers back to the text read by the first. Accepting it
                     // would put one object into the list twice.
                     s.entries = {TextEntry(11), ReferenceEntry(12, kTagFirstText)};
                   }),
                   "refers to an object that is not there"},
        DamageCase{"EntryIsALayer",
                   FileWith([](FixtureLayout& s) {
                     // In the archive format the top bit marks a class that was met before, and
                     // the rest is its number. The entry thus announces a new object of that
                     // class, which the archive can make but a display list must not hold.
                     FileBytes b = ReferenceEntry(11, 0x8000 | 2);  // the class PlotLayer
                     s.entries = {b};
                   }),
                   "an object of an unknown or unexpected kind"},
        // Kind bytes a text cannot hold.
        DamageCase{"KindBeyondTheKinds",
                   FileWith([](FixtureLayout& s) { s.entries = {TextEntry(11, 15)}; }),
                   "an object of an unknown or unexpected kind"},
        DamageCase{"KindOfAnArea",
                   FileWith([](FixtureLayout& s) { s.entries = {TextEntry(11, 0)}; }),
                   "an object of an unknown or unexpected kind"},
        DamageCase{"KindOfALegend",
                   FileWith([](FixtureLayout& s) { s.entries = {TextEntry(11, 9)}; }),
                   "an object of an unknown or unexpected kind"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// The entries of the hand-made display list read as they are written: the
// archive's numbering of the damaged cases above is the one of a sound file.
TEST_F(DocumentFileTest, HandMadeDisplayListEntriesRead)
{
  FixtureLayout s;
  // Kinds 10 and 11 are labels and are accepted on reading, unlike the kinds in the damaged cases.
  // Each of the three entries must give an object of its own.
  s.entries = {TextEntry(11), TextEntry(12, 10, false), TextEntry(13, 11, false)};
  bool ok = false;
  std::unique_ptr<CPlotDoc> d = Open(MakeFile(s), &ok);
  ASSERT_TRUE(ok) << Log();
  CDisplayList* list = d->m_layers.GetFirstLayer()->GetDisplayList();
  ASSERT_EQ(list->GetCount(), 3);
  std::vector<int> kinds;
  for (POSITION pos = list->GetHeadPosition(); pos;)
    kinds.push_back(list->GetNextObject(pos)->m_kind);
  // Labels that no owner claims become free texts.
  EXPECT_EQ(kinds, (std::vector<int>{DOK_TEXT, DOK_TEXT, DOK_TEXT}));
}

TEST_F(DocumentFileTest, NewerVersionIsRefusedBeforeAnythingIsRead)
{
  FixtureLayout s;
  s.version = 705;
  bool ok = true;
  std::unique_ptr<CPlotDoc> d = Open(MakeFile(s), &ok);
  EXPECT_FALSE(ok);
  // The document still holds what it was made with.
  EXPECT_EQ(d->m_layers.GetCount(), 1);
  // The fixture's layer is called Roads. The name Layer #1 therefore shows that the original layer
  // is still there, which the count of one could not prove, since the file holds one layer too.
  EXPECT_EQ(d->m_layers.GetFirstLayer()->GetName(), "Layer #1");
  EXPECT_EQ(d->m_fontTable.GetCount(), 1);
}

// A document read through its own Serialize while another is current (File
// Open of the program) measures its texts with its own font table: a text
// in its second face has the bounds it was saved with.
TEST_F(DocumentFileTest, TextsOfTheReadDocumentMeasureWithItsOwnFaces)
{
  auto source = std::make_unique<CPlotDoc>();
  // Declared outside the block because the bounds have to outlast it: they are compared after the
  // source is no longer current.
  CRect bounds[2];
  {
    CurrentDocScope current(source.get(), nullptr);
    vkc::FONTITEM mono;
    std::snprintf(mono.face, sizeof mono.face, "%s", "Courier New");
    const SHORT face = static_cast<SHORT>(source->GetFontTable().Add(mono));
    // The index must be 1, since below it selects the place in bounds as well as the face.
    ASSERT_EQ(face, 1);
    CDisplayList* list = source->m_layers.GetFirstLayer()->GetDisplayList();
    FONTBUNDLE font;
    font.height = 24;
    for (SHORT f : {SHORT(0), face}) {
      font.font = f;
      // The factor of 2000 sets the texts at x 100 and x 2100. Narrow and wide letters are mixed
      // because a face with fixed widths gives them equal room, which a proportional face does
      // not.
      DL_Text* t = CreateTextObject(list, DOK_TEXT, GPOINT{100.0 + 2000 * f, 500}, 0.0, &font, "iiiiiiii WWW", 0, 1, 1.0);
      ASSERT_NE(t, nullptr);
      bounds[f] = CRect(t->m_bounds);
    }
    // The faces measure differently, else this test shows nothing.
    ASSERT_NE(bounds[0].Width(), bounds[1].Width());
  }
  const FileBytes bytes = Save(*source);
  // The fixture's document, which knows one face, stays current.
  auto read = std::make_unique<CPlotDoc>();
  {
    // No scope makes the new document current here, unlike in the earlier test of Serialize.
    // Reading has to see to that itself, and a reader that used the fixture's font table would not
    // find face 1 there.
    CDocArchiveContext ctx("/maps/test.vkm");
    CDocArchiveBinding binding(read.get(), &ctx);
    CMemFile file;
    file.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
    file.Seek(0, CFile::begin);
    CArchive ar(&file, CArchive::load);
    ar.m_pDocument = read.get();
    read->Serialize(ar);
  }
  EXPECT_EQ(GetCurrentPlotDoc(), doc.get()) << "the current document is restored";
  CDisplayList* list = read->m_layers.GetFirstLayer()->GetDisplayList();
  // Also guards the loop below, which uses its counter as an index into the two stored bounds. It
  // relies on the list keeping the order in which the texts were added.
  ASSERT_EQ(list->GetCount(), 2);
  int i = 0;
  for (POSITION pos = list->GetHeadPosition(); pos; ++i) {
    const CRect r(list->GetNextObject(pos)->m_bounds);
    EXPECT_EQ(r, bounds[i]) << "face " << i;
  }
}

}  // namespace
