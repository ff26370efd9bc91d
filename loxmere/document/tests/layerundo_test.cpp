// The undo entries of layers and documents: data-file links, owned records,
// insets, boundary-file lists, the document's coordinates, whole-document
// snapshots, the deletion loop, and the entries whose subjects live in the
// views, the projection library and the image library.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "afx/Exceptions.h"
#include "projection/Projection.h"
#include "document/LayerDraw.h"
#include "document/LayerUndo.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "document/tests/doc_test_support.h"
#include "objects/DL_Bitmap.h"
#include "objects/tests/image_test_support.h"
#include "view/DrawingContexts.h"
#include "thematic/MapTypeData.h"
#include "thematic/PostSettings.h"
#include "testsupport/InternalError.h"

namespace {

using lxtest::DocFixture;

// Counts the records destroyed.
int g_destroyedRecords = 0;
class CountedRecord : public MapTypeData {
 public:
  CountedRecord() : MapTypeData(MAPTYPE_HATCH) {}
  ~CountedRecord() override { ++g_destroyedRecords; }
  void CopyFromRecord(const MapTypeData&) override {}
};

class LayerUndoTest : public DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    g_destroyedRecords = 0;
    layer = doc->GetActiveLayer();
  }
  void TearDown() override
  {
    GetExternalUndoHooks() = ExternalUndoHooks{};
    GetPlotLayerServices() = PlotLayerServices{};
    DocFixture::TearDown();
  }
  PlotLayer* layer = nullptr;
};

// A drawing thread holds the model's read scope for the whole drawing and
// takes the records' lock (shared) for each layer inside it. While such a
// reader holds the model, the action runs here; true when the reader then
// got the records' lock, false when it gave up after 3 s because the action
// held the records and waited for the model.
bool ReaderGetsTheRecordsDuring(const std::function<void()>& action)
{
  std::atomic<int> stage{0};
  std::atomic<bool> got{false};
  std::thread reader([&] {
    CModelReadScope read;
    stage = 1;
    while (stage.load() < 2)
      std::this_thread::yield();
    // the action takes what it takes first
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!got && std::chrono::steady_clock::now() < until) {
      if (MapRecordMutex().try_lock_shared()) {
        MapRecordMutex().unlock_shared();
        got = true;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  while (stage.load() < 1)
    std::this_thread::yield();
  stage = 2;
  action();
  reader.join();
  return got;
}

TEST_F(LayerUndoTest, UndoAndAResetToTheBaseMapTakeTheLocksInADrawingsOrder)
{
  // an undo writing bytes back (the records' lock for the loop, the model's
  // for each entry)
  int value = 1;
  ASSERT_TRUE(BeginUndo(7328));
  ASSERT_TRUE(RecordUndoValue(&value));
  value = 2;
  ASSERT_TRUE(EndUndo(true));
  bool undone = false;
  EXPECT_TRUE(ReaderGetsTheRecordsDuring([&] { undone = UndoLastTransaction(); }));
  EXPECT_TRUE(undone);
  EXPECT_EQ(value, 1);
  // a reset of a layer with a legend (the legend's removal writes the model)
  DL_Text* legend = MakeTextObject(DOK_TEXT, "legend", RECT{0, 0, 10, 10});
  layer->GetDisplayList()->AddObject(legend);
  layer->m_pLegend = legend;
  layer->SetMapType(MAP_HATCH);
  layer->SetMapTypeData(new CountedRecord);
  ASSERT_TRUE(BeginUndo(7328));
  EXPECT_TRUE(ReaderGetsTheRecordsDuring([this] { layer->ResetToBaseMap(); }));
  ASSERT_TRUE(EndUndo(true));
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(layer->m_pLegend, nullptr);
  EXPECT_EQ(layer->GetDisplayList()->GetCount(), 0);
}

TEST_F(LayerUndoTest, ResetToBaseMapIsUndoneWithItsRecord)
{
  auto* record = new CountedRecord;
  layer->SetMapType(MAP_HATCH);
  layer->SetMapTypeData(record);
  ASSERT_TRUE(BeginUndo(7328));
  layer->ResetToBaseMap();
  ASSERT_TRUE(EndUndo(true));
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(layer->GetMapTypeData(), nullptr);
  EXPECT_EQ(g_destroyedRecords, 0);  // the journal keeps it
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_HATCH);
  EXPECT_EQ(layer->GetMapTypeData(), record);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(layer->GetMapTypeData(), nullptr);
  // A new command drops the redo list; clearing the journal destroys the
  // record exactly once.
  ClearDocumentUndo(doc.get());
  EXPECT_EQ(g_destroyedRecords, 1);
}

TEST_F(LayerUndoTest, OwnedRecordWithoutJournalIsDestroyedAtOnce)
{
  auto* record = new CountedRecord;
  MapTypeData* slot = record;
  EXPECT_FALSE(UndoableDeleteOwnedRecord(&slot));
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(g_destroyedRecords, 1);
  LX_EXPECT_THROW(UndoableDeleteOwnedRecord(nullptr), CUserException);
}

struct FakePost {
  int id;
};
int g_destroyedPosts = 0;

TEST_F(LayerUndoTest, PostedDataRecordGoesThroughItsReleaseFunction)
{
  g_destroyedPosts = 0;
  GetPlotLayerServices().destroyPostSettings = [](PostSettings* p) {
    ++g_destroyedPosts;
    delete reinterpret_cast<FakePost*>(p);
  };
  PostSettings** slot = layer->PostSettingsSlot();
  *slot = reinterpret_cast<PostSettings*>(new FakePost{3});
  ASSERT_TRUE(BeginUndo(7327));
  layer->FreePostSettings();
  EXPECT_EQ(*slot, nullptr);
  EndUndo(false);  // dropped: released
  EXPECT_EQ(g_destroyedPosts, 1);
}

// Without a release installed by the data-linking side, a layer that goes
// frees its posted-data settings (the sanitizer build's leak check sees the
// rest).
TEST_F(LayerUndoTest, PostedDataSettingsGoWithTheirLayer)
{
  ASSERT_NE(GetPlotLayerServices().destroyPostSettings, nullptr);
  auto* gone = new PlotLayer;
  *gone->PostSettingsSlot() = new PostSettings(2);
  delete gone;
  auto* freed = new PlotLayer;
  *freed->PostSettingsSlot() = new PostSettings(1);
  freed->FreePostSettings();  // outside a command: released at once
  EXPECT_EQ(*freed->PostSettingsSlot(), nullptr);
  delete freed;
}

TEST_F(LayerUndoTest, DataFileLinkComesBackToItsOwnFields)
{
  // The linking hook records what it was asked to link.
  static std::vector<std::string> links;
  links.clear();
  GetPlotLayerServices().linkDataFile = [](PlotLayer*, const char* path, const char* sheet,
                                           bool aux) {
    links.push_back(std::string(aux ? "aux:" : "main:") + path + "|" + sheet);
    return true;
  };
  GetPlotLayerServices().releaseWorksheet = [](LXWksDoc*) {};
  std::strcpy(layer->m_dataPath, "/data/main.xls");
  std::strcpy(layer->m_sheetName, "Sheet1");
  layer->m_auxDataPath = "/data/pins.csv";
  layer->m_auxSheetName = "";
  *layer->AuxWorksheetSlot() = reinterpret_cast<LXWksDoc*>(0x1000);  // the location worksheet linked
  ASSERT_TRUE(BeginUndo(7365));
  ASSERT_TRUE(RecordUndoLayerDataFile(layer, layer->AuxWorksheetSlot(), true));
  layer->m_auxDataPath = "/data/other.csv";
  ASSERT_TRUE(EndUndo(true));
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0], "aux:/data/pins.csv|");
  // The auxiliary link went back to the auxiliary fields; the main link is
  // untouched.
  EXPECT_STREQ(layer->m_auxDataPath.c_str(), "/data/pins.csv");
  EXPECT_STREQ(layer->m_dataPath, "/data/main.xls");
  EXPECT_STREQ(layer->m_sheetName, "Sheet1");
}

// A worksheet let go of (its names stay in the layer): the step's undo
// links it again, and the redo lets it go again instead of linking the file
// the layer still names.
TEST_F(LayerUndoTest, AnEmptySlotIsRecordedWithoutItsFile)
{
  static std::vector<std::string> links;
  static int released = 0;
  links.clear();
  released = 0;
  GetPlotLayerServices().linkDataFile = [](PlotLayer* l, const char* path, const char*, bool) {
    links.push_back(path);
    *l->AuxWorksheetSlot() = reinterpret_cast<LXWksDoc*>(0x2000);
    return true;
  };
  GetPlotLayerServices().releaseWorksheet = [](LXWksDoc*) { ++released; };
  layer->m_auxDataPath = "/data/pins.csv";
  *layer->AuxWorksheetSlot() = reinterpret_cast<LXWksDoc*>(0x1000);
  ASSERT_TRUE(BeginUndo(7365));
  ASSERT_TRUE(RecordUndoLayerDataFile(layer, layer->AuxWorksheetSlot(), true));
  *layer->AuxWorksheetSlot() = nullptr;  // unlinked, the names kept
  ASSERT_TRUE(EndUndo(true));
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_EQ(links, std::vector<std::string>{"/data/pins.csv"});
  EXPECT_EQ(*layer->AuxWorksheetSlot(), reinterpret_cast<LXWksDoc*>(0x2000));
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(links.size(), 1u) << "the redo links nothing";
  EXPECT_EQ(*layer->AuxWorksheetSlot(), nullptr);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(layer->m_auxDataPath, "/data/pins.csv");
}

TEST_F(LayerUndoTest, MainDataFileLinkThroughSetLinkedWorksheet)
{
  static int released = 0;
  released = 0;
  GetPlotLayerServices().releaseWorksheet = [](LXWksDoc*) { ++released; };
  GetPlotLayerServices().linkDataFile = [](PlotLayer*, const char*, const char*, bool) {
    return true;
  };
  std::strcpy(layer->m_dataPath, "/data/old.xls");
  ASSERT_TRUE(BeginUndo(7365));
  auto* wks = reinterpret_cast<LXWksDoc*>(0x1000);
  layer->SetLinkedWorksheet(wks, 0, 0, "S", "/data/new.xls", true);
  ASSERT_TRUE(EndUndo(true));
  EXPECT_STREQ(layer->m_dataPath, "/data/new.xls");
  EXPECT_EQ(layer->GetLinkedWorksheet(), wks);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_STREQ(layer->m_dataPath, "/data/old.xls");
  EXPECT_EQ(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_EQ(released, 1);  // the new worksheet was let go
}

// A relink may pass the layer's own sheet name and data path back: they
// stay as they were, and the stored buffers hold nothing after the text.
TEST_F(LayerUndoTest, RelinkingWithTheLayersOwnNamesKeepsThem)
{
  GetPlotLayerServices().releaseWorksheet = [](LXWksDoc*) {};
  std::memset(layer->m_dataPath, 'x', sizeof layer->m_dataPath);
  std::memset(layer->m_sheetName, 'y', sizeof layer->m_sheetName);
  std::strcpy(layer->m_dataPath, "/data/main.xls");
  std::strcpy(layer->m_sheetName, "Sheet1");
  ASSERT_TRUE(BeginUndo(7365));
  layer->SetLinkedWorksheet(nullptr, 0, 0, layer->m_sheetName, layer->m_dataPath, true);
  ASSERT_TRUE(EndUndo(true));
  EXPECT_STREQ(layer->m_dataPath, "/data/main.xls");
  EXPECT_STREQ(layer->m_sheetName, "Sheet1");
  for (size_t i = std::strlen("/data/main.xls"); i < sizeof layer->m_dataPath; ++i)
    ASSERT_EQ(layer->m_dataPath[i], 0) << i;
  for (size_t i = std::strlen("Sheet1"); i < sizeof layer->m_sheetName; ++i)
    ASSERT_EQ(layer->m_sheetName[i], 0) << i;
}

TEST_F(LayerUndoTest, InsetsAndBoundaryFilesCopiesAreReleasedWhenDropped)
{
  doc->m_insets.insets.push_back(InsetRecord{});
  doc->m_insets.insets[0].name = "North";
  doc->m_insets.activeIndex = 0;
  layer->AddBoundaryFile("a.bna");
  ASSERT_TRUE(BeginUndo(7381));
  ASSERT_TRUE(RecordUndoInsets(&doc->m_insets));
  ASSERT_TRUE(RecordUndoStringArray(&layer->m_boundaryFiles, layer));
  doc->m_insets.Clear();
  layer->AddBoundaryFile("b.bna");
  ASSERT_TRUE(EndUndo(true));
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_EQ(doc->m_insets.GetCount(), 1);
  EXPECT_STREQ(doc->m_insets.insets[0].name.c_str(), "North");
  EXPECT_EQ(doc->m_insets.activeIndex, 0);
  ASSERT_EQ(layer->m_boundaryFiles.GetSize(), 1);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(doc->m_insets.GetCount(), 0);
  EXPECT_EQ(layer->m_boundaryFiles.GetSize(), 2);
}

TEST_F(LayerUndoTest, DocumentCoordinatesComeBack)
{
  ASSERT_TRUE(BeginUndo(7315));
  ASSERT_TRUE(RecordUndoDocumentCoordinates(doc.get()));
  doc->m_mapFrame.flags = MFF_PLACED;
  doc->m_mapFrame.mapRect = GRECT{1, 2, 3, 4};
  doc->m_mapFrame.pageMapRect = GRECT{5, 6, 7, 8};
  doc->m_mapToPageScale = {3, -3};
  doc->m_pageOrigin = {9, 9};
  ASSERT_TRUE(EndUndo(true));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(doc->m_mapFrame.flags, 0);
  EXPECT_EQ(doc->m_mapFrame.mapRect.bottom, -g_logPerInch);
  EXPECT_EQ(doc->m_mapFrame.pageMapRect.right, g_logPerInch);
  EXPECT_EQ(doc->m_mapToPageScale.x, 1);
  EXPECT_EQ(doc->m_pageOrigin.x, 0);
}

TEST_F(LayerUndoTest, WholeDocumentSnapshotRestoresEveryLayer)
{
  PlotLayer* second = doc->m_layers.AddLayer("B", false);
  DL_Area* a = AddSquare(layer->GetDisplayList(), 0, 0, 10);
  DL_Area* b = AddSquare(second->GetDisplayList(), 50, 50, 10);
  layer->ComputeBounds(false, false, false, false);
  RECT extent = layer->GetExtent();
  ASSERT_TRUE(BeginUndo(7334));
  ASSERT_TRUE(RecordUndoWholeDocument());
  a->m_bounds = RECT{1, 1, 2, 2};
  b->m_bounds = RECT{3, 3, 4, 4};
  layer->m_extent = RECT{0, 0, 0, 0};
  ASSERT_TRUE(EndUndo(true));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(a->m_bounds.right, 10);
  EXPECT_EQ(b->m_bounds.left, 50);
  EXPECT_EQ(layer->GetExtent().right, extent.right);
}

TEST_F(LayerUndoTest, DeletionLoopJournalsSelectedObjectsWithTheirLabels)
{
  CDisplayList* list = layer->GetDisplayList();
  DL_Area* keep = AddSquare(list, 0, 0);
  DL_Area* gone = AddSquare(list, 200, 0);
  DL_Text* label = AddLabel(list, gone, DOK_PID, "7");
  DL_Area* gone2 = AddSquare(list, 400, 0);
  Select(gone);
  Select(gone2);
  RECT dirty;
  RectSetEmpty(&dirty);
  bool boundary = false;
  bool value = false;
  ASSERT_TRUE(BeginUndo(7306));
  EXPECT_EQ(DeleteSelectedInList(list, layer, &dirty, true, false, &boundary, &value), 2);
  ASSERT_TRUE(EndUndo(true));
  EXPECT_TRUE(boundary);
  EXPECT_FALSE(value);  // no worksheet linked
  EXPECT_EQ(dirty.left, 0);  // the label's rectangle joins
  EXPECT_EQ(dirty.right, 500);
  EXPECT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->GetObjectAt(list->GetHeadPosition()), keep);
  EXPECT_TRUE(doc->IsModified());
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_EQ(list->GetCount(), 4);
  POSITION pos = list->GetHeadPosition();
  EXPECT_EQ(list->GetNextObject(pos), keep);
  EXPECT_EQ(list->GetNextObject(pos), gone);
  EXPECT_EQ(list->GetNextObject(pos), label);
  EXPECT_EQ(list->GetNextObject(pos), gone2);
  EXPECT_EQ(gone->GetPIDLabel(), label);
}

TEST_F(LayerUndoTest, DeletingManyObjectsRecordsOneRedrawMarker)
{
  CDisplayList* list = layer->GetDisplayList();
  for (int i = 0; i < 201; ++i)
    AddSquare(list, i * 10, 0, 5);
  RECT dirty;
  RectSetEmpty(&dirty);
  ASSERT_TRUE(BeginUndo(7340));
  EXPECT_EQ(DeleteSelectedInList(list, layer, &dirty, false, true, nullptr, nullptr), 201);
  UndoTransaction* t = GetOpenUndoTransaction();
  int markers = 0;
  for (const UndoEntry& e : t->entries)
    markers += e.kind == UNDO_REDRAW_MARKER;
  EXPECT_EQ(markers, 1);
  ASSERT_TRUE(EndUndo(true));
  EXPECT_EQ(list->GetCount(), 0);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(list->GetCount(), 201);
  EXPECT_TRUE(docUi.lastFlags.redraw);
}

// --- View, projection, image and contour entries ---------------------------------

struct FakeView {
  ViewZoomState state;
  bool open = true;
};
FakeView g_view;

TEST_F(LayerUndoTest, ViewZoomComesBackUnlessTheViewClosed)
{
  g_view = FakeView{{10, 20, 1.5}, true};
  ExternalUndoHooks& h = GetExternalUndoHooks();
  h.getViewZoom = [](CView*, bool, ViewZoomState* out) {
    if (!g_view.open)
      return false;
    *out = g_view.state;
    return true;
  };
  h.setViewZoom = [](CView*, bool, const ViewZoomState& s) {
    EXPECT_TRUE(IsUndoRecordingSuspended());
    g_view.state = s;
  };
  CView* view = reinterpret_cast<CView*>(&g_view);
  ASSERT_TRUE(BeginUndo(7305));
  ASSERT_TRUE(RecordUndoViewZoom(&view, false));
  g_view.state = {0, 0, 4.0};
  ASSERT_TRUE(EndUndo(true));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(g_view.state.zoom, 1.5);
  EXPECT_EQ(g_view.state.originY, 20);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(g_view.state.zoom, 4.0);
  // Closed before Undo: nothing restored, nothing recorded.
  g_view.open = false;
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(g_view.state.zoom, 4.0);
  // A view that is gone when recording: the slot is cleared.
  CView* gone = view;
  ASSERT_TRUE(BeginUndo(7305));
  EXPECT_TRUE(RecordUndoViewZoom(&gone, false));
  EXPECT_EQ(gone, nullptr);
  EXPECT_EQ(GetOpenUndoTransaction()->GetEntryCount(), 0);
  EndUndo(false);
}

TEST_F(LayerUndoTest, ProjectionParametersComeBack)
{
  CProjection proj;
  proj.params.type = 2;
  proj.params.centralLon = -96;
  proj.datumType = 2;
  proj.datum.deltaX = -8;
  proj.storedReserved = 5;
  ASSERT_TRUE(proj.CreateHandle());
  ASSERT_TRUE(BeginUndo(7334));
  ASSERT_TRUE(RecordUndoProjection(&proj));
  proj.params.type = 4;
  proj.params.centralLon = 15;
  proj.datumType = 3;
  proj.datum.deltaX = 0;
  ASSERT_TRUE(EndUndo(true));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(proj.params.type, 2);
  EXPECT_EQ(proj.params.centralLon, -96);
  EXPECT_EQ(proj.datumType, 2);
  EXPECT_EQ(proj.datum.deltaX, -8);
  EXPECT_EQ(proj.storedReserved, 5);
  EXPECT_FALSE(proj.HasHandle());  // the restored parameters reach the library afresh
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(proj.params.type, 4);
  EXPECT_EQ(proj.params.centralLon, 15);
}

struct FakeImage {
  int pixels;
};
int g_liveCopies = 0;

TEST_F(LayerUndoTest, BitmapCopiesAreRestoredOrDeletedOnce)
{
  g_liveCopies = 0;
  ExternalUndoHooks& h = GetExternalUndoHooks();
  h.copyBitmap = [](void* image) -> void* {
    ++g_liveCopies;
    return new FakeImage(*static_cast<FakeImage*>(image));
  };
  h.restoreBitmap = [](void* image, void* copy) {
    *static_cast<FakeImage*>(image) = *static_cast<FakeImage*>(copy);
  };
  h.deleteBitmap = [](void* copy) {
    --g_liveCopies;
    delete static_cast<FakeImage*>(copy);
  };
  FakeImage image{7};
  ASSERT_TRUE(BeginUndo(7370));
  ASSERT_TRUE(RecordUndoBitmap(&image));
  image.pixels = 8;
  ASSERT_TRUE(EndUndo(true));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(image.pixels, 7);
  EXPECT_EQ(g_liveCopies, 1);  // the inverse holds one copy
  ClearDocumentUndo(doc.get());
  EXPECT_EQ(g_liveCopies, 0);
  LX_EXPECT_THROW(RecordUndoBitmap(nullptr), CUserException);
  // Not recorded: the copy is not kept.
  EXPECT_FALSE(RecordUndoBitmap(&image));
  EXPECT_EQ(g_liveCopies, 0);
}

// The image entries write pixels back while a drawing thread draws the
// image inside its read scope: the restore holds the model's write lock, so
// the drawing sees the image before or after, never a half-copied block.
TEST_F(LayerUndoTest, ImageUndoAndRedoWhileADrawingThreadDraws)
{
  GetExternalUndoHooks() = ExternalUndoHooks{};
  auto square = [](int side, BYTE blue) {
    return lxtest::PaintedImage(side, side, [blue](int, int) { return RGB(0, 0, blue); });
  };
  std::unique_ptr<DL_Bitmap> bitmap(CreateBitmapObject(nullptr, square(64, 0xFF), nullptr, GRECT{0, 0, 64, 64}, 1));
  std::atomic<bool> stop{false};
  std::atomic<int> draws{0};
  std::thread drawer([&] {
    CDibGDC dib(32, 32, 32);
    while (!stop) {
      CModelReadScope read;
      bitmap->Draw(&dib);
      ++draws;
    }
  });
  for (int i = 0; i < 40; ++i) {
    // A change of pixels as the image commands make it (other sizes too).
    CBitmapImage changed = square(i % 2 ? 96 : 48, static_cast<BYTE>(i));
    ASSERT_TRUE(BeginUndo(7370));
    {
      CModelWriteScope write;
      ASSERT_TRUE(RecordUndoBitmap(&bitmap->m_image));
      bitmap->m_image.Swap(changed);
    }
    ASSERT_TRUE(EndUndo(true));
    ASSERT_TRUE(UndoLastTransaction());
    ASSERT_TRUE(RedoLastTransaction());
    ASSERT_TRUE(UndoLastTransaction());
  }
  while (draws < 10)
    std::this_thread::yield();
  stop = true;
  drawer.join();
  VKBITMAPINFO info{};
  ASSERT_TRUE(bitmap->m_image.GetBitmapInfo(&info));
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(bitmap->m_image.GetPixelColor(3, 3), RGB(0, 0, 255));
  ClearDocumentUndo(doc.get());
}

TEST_F(LayerUndoTest, ImagesComeBackPixelForPixel)
{
  GetExternalUndoHooks() = ExternalUndoHooks{};  // the image library's own entries
  // A 1 x 1 24-bit image, blue, then made red.
  std::vector<BYTE> dib(40 + 4, 0);
  const int header[] = {40, 1, 1};
  std::memcpy(dib.data(), header, sizeof header);
  dib[12] = 1, dib[14] = 24;
  dib[40] = 0xFF;
  CBitmapImage image;
  ASSERT_TRUE(image.ChangeFromDIB(dib.data(), dib.size()));
  ASSERT_EQ(image.GetPixelColor(0, 0), RGB(0, 0, 255));
  ASSERT_TRUE(BeginUndo(7370));
  ASSERT_TRUE(RecordUndoBitmap(&image));
  dib[40] = 0, dib[42] = 0xFF;
  ASSERT_TRUE(image.ChangeFromDIB(dib.data(), dib.size()));
  ASSERT_TRUE(EndUndo(true));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(image.GetPixelColor(0, 0), RGB(0, 0, 255));
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(image.GetPixelColor(0, 0), RGB(255, 0, 0));
  ClearDocumentUndo(doc.get());
}

TEST_F(LayerUndoTest, ContourMarkerFreesTheRecordsBlocksAndSetsItsFlag)
{
  static int freed = 0;
  freed = 0;
  GetExternalUndoHooks().freeContourContents = [](void*) { ++freed; };
  int record = 0;
  ASSERT_TRUE(BeginUndo(7328));
  ASSERT_TRUE(RecordUndoContourMarker(&record));
  ASSERT_TRUE(EndUndo(true));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(freed, 1);
  EXPECT_TRUE(docUi.lastFlags.contour);
  EXPECT_FALSE(docUi.lastFlags.gradient);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(freed, 2);
}

}  // namespace
