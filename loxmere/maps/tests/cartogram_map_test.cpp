// The cartogram map on a layer: circles drawn in place of the areas, the
// areas' own values never written, recomputation on the user-interface
// thread in apply, update and load (never in a drawing pass), a change of an
// unrelated column leaving the map alone, the stored elements kept while the
// data file is unchanged, conversion to objects with and without the areas,
// the legend, the command's undo step, and drawing threads racing Apply.
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <map>
#include <thread>

#include "VoDivUze3/LabelFormat.h"
#include "base/MD5.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "document/LegendAppearance.h"
#include "document/MapTypeDispatch.h"
#include "document/ObjectManagerLock.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/CartogramMap.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/chart_test_support.h"
#include "maps/tests/map_test_support.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "shell/FrameServices.h"
#include "testsupport/TempDir.h"
#include "thematic/ClassedAreaRecords.h"
#include "vkwks/WksEngine.h"

namespace {

// Areas are green, circles red and the background white, so counting exact pixel colours tells
// what was drawn.
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

class CartogramMapTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    scope = std::make_unique<maptest::ValuesScope>(&values);
    RegisterCartogramMap();
    // The scale is global and is set to a fixed value so that pixel positions are predictable;
    // TearDown restores the saved one.
    savedLpi = g_logPerInch;
    g_logPerInch = 100000;
    layer = doc->GetActiveLayer();
    // A 3 x 3 block of squares of 20 000 units (20 pixels) about the centre.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        squares.push_back(lxtest::AddFilledSquare(layer, -30000 + c * 20000, -30000 + r * 20000, 20000, kGreen));
    for (int i = 0; i < 9; ++i)
      values[squares[i]] = 1000.0 * (i + 1);
  }
  void TearDown() override
  {
    SetCartogramMapDialogRunner(nullptr);
    g_logPerInch = savedLpi;
    scope.reset();
    DocFixture::TearDown();
  }
  // Line and fill are both red, so a circle has one colour up to its edge. Column 1 counts from 0
  // and is the column B named in the error message.
  static std::unique_ptr<CartogramMapData> Settings(WORD flags = 0)
  {
    auto s = std::make_unique<CartogramMapData>();
    s->flags = flags;
    s->varColumn = 1;
    InitLineBundle(&s->line, kRed, 5, 0);
    InitFillBundle(&s->fill, kRed, kWhite, 2, -2, 1.0, 2);
    return s;
  }
  // The pointer belongs to the layer. An update can replace the record, so call this again after
  // one instead of keeping the old pointer.
  const CartogramMapData* Record()
  {
    return static_cast<const CartogramMapData*>(GetLayerRecordOfType(layer, MAPTYPE_CARTOGRAM));
  }
  std::unique_ptr<lxtest::DrawPicture> Draw() { return charttest::DrawDocument(doc.get()); }
  static std::vector<COLORREF> Pixels(lxtest::DrawPicture& p) { return charttest::PicturePixels(p); }
  static int Count(lxtest::DrawPicture& p, COLORREF c)
  {
    int n = 0;
    for (COLORREF v : Pixels(p))
      n += v == c;
    return n;
  }
  // Counts areas alone, so labels and other kinds of object in the display list do not disturb the
  // totals.
  int ObjectCount()
  {
    int n = 0;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;)
      n += list->GetNextObject(pos)->m_kind == DOK_AREA;
    return n;
  }

  // Declared before the scope that points at it, so it is destroyed after the scope.
  std::map<DisplayObject*, double> values;
  std::unique_ptr<maptest::ValuesScope> scope;
  int savedLpi = 0;
  PlotLayer* layer = nullptr;
  std::vector<DL_Area*> squares;
};

TEST_F(CartogramMapTest, CirclesReplaceTheAreasAndLeaveTheirValuesAlone)
{
  std::vector<double> own;
  for (DL_Area* a : squares)
    own.push_back(a->GetValue());
  ASSERT_TRUE(ApplyCartogramMap(layer, *Settings(), 0));
  const CartogramMapData* rec = Record();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(layer->GetMapType(), MAP_CARTOGRAM);
  ASSERT_EQ(rec->numCircles, 9);
  EXPECT_EQ(rec->rangeMin, 1000.0);
  EXPECT_EQ(rec->rangeMax, 9000.0);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(FindCartogramElement(*rec, squares[i]), i);
    // Circle areas follow the values; all lie in the block's rectangle.
    const CartogramCircle& c = rec->circles[i];
    // The scale acts as a radius, so its square follows the value. Element 3 has the value 4000
    // against 1000 for element 0: the squared ratio is 4 and its radius is twice as large.
    EXPECT_NEAR(c.scale * c.scale / rec->circles[0].scale / rec->circles[0].scale, i + 1.0, 1e-9);
    EXPECT_GE(c.centreX - c.scale, -30000 - 1e-6);
    EXPECT_LE(c.centreX + c.scale, 30000 + 1e-6);
  }
  for (size_t i = 0; i < squares.size(); ++i)
    EXPECT_EQ(squares[i]->GetValue(), own[i]) << i;
  // The picture: red circles, no green area left, the corners white.
  auto p = Draw();
  EXPECT_EQ(Count(*p, kGreen), 0);
  const CartogramCircle& big = rec->circles[8];
  // The picture has 1000 units to a pixel and starts at -50000, so a centre at 0 falls on pixel
  // 50.
  int bx = static_cast<int>((big.centreX + 50000) / 1000);
  int by = static_cast<int>((big.centreY + 50000) / 1000);
  EXPECT_EQ(p->At(bx, by), kRed);
  EXPECT_GT(Count(*p, kRed), 300);
  // Pixel 21 is at -29000, just inside the corner of the first square. It was green on the base
  // map, and a round shape kept within the block does not reach it.
  EXPECT_EQ(p->At(21, 21), kWhite);
}

TEST_F(CartogramMapTest, NoValidDataRevertsToABaseMap)
{
  // With absolute values switched off, negative numbers are not usable, so negating them all
  // leaves the map without data.
  for (auto& [object, v] : values)
    v = -v;
  auto s = Settings();
  s->absoluteValues = 0;
  EXPECT_FALSE(ApplyCartogramMap(layer, *s, 0));
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  // The size is asserted first because the next line indexes the list.
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "There is no valid numeric data (within limits) in column B, or PID is invalid");
  // Used as absolute values they serve.
  s->absoluteValues = 1;
  EXPECT_TRUE(ApplyCartogramMap(layer, *s, 0));
}

TEST_F(CartogramMapTest, UpdatesRecomputeOnlyForTheirColumns)
{
  ASSERT_TRUE(ApplyCartogramMap(layer, *Settings(), 0));
  const CartogramMapData* before = Record();
  const int computed = CartogramComputationCount();
  // The second and fourth numbers are the first and last column. Columns 4 to 6 miss the variable
  // in column 1, while the range used further down covers exactly that column.
  WksRange unrelated{0, 4, 10, 6};
  EXPECT_FALSE(UpdateCartogramMap(layer, &unrelated));
  // The same pointer and the same computation count show that the record was neither rebuilt nor
  // recomputed in place.
  EXPECT_EQ(Record(), before);
  EXPECT_EQ(CartogramComputationCount(), computed);
  char menu[256] = {};
  EXPECT_FALSE(GetUndoMenuText(menu, false));  // nothing in the journal

  // The first square goes from the smallest value to the largest, so both the range maximum and
  // the order of the circle sizes must change.
  values[squares[0]] = 20000.0;
  WksRange variable{0, 1, 10, 1};
  // The update journals into the transaction that is open around it; without one there would be no
  // step for the undo below.
  ASSERT_TRUE(BeginUndo(7328));
  EXPECT_TRUE(UpdateCartogramMap(layer, &variable));
  ASSERT_TRUE(EndUndo(true));
  EXPECT_EQ(CartogramComputationCount(), computed + 1);
  const CartogramMapData* after = Record();
  ASSERT_NE(after, before);
  EXPECT_EQ(after->rangeMax, 20000.0);
  EXPECT_GT(after->circles[0].scale, after->circles[8].scale);
  // Undo gives the old record back.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Record()->rangeMax, 9000.0);
}

TEST_F(CartogramMapTest, DrawingNeverComputes)
{
  ASSERT_TRUE(ApplyCartogramMap(layer, *Settings(), 0));
  const int computed = CartogramComputationCount();
  // Record gives a const pointer, and the test has to alter the layer's live record to set up the
  // state.
  auto* rec = const_cast<CartogramMapData*>(Record());
  rec->needsRelink = 1;  // a record waiting for its links
  auto p = Draw();
  // Drawing a record that waits for its links must fall back to the plain areas rather than repair
  // the record, since drawing can run on another thread than the one that applies maps.
  EXPECT_EQ(CartogramComputationCount(), computed);
  EXPECT_EQ(Count(*p, kRed), 0);  // no element drawn, the areas are
  EXPECT_GT(Count(*p, kGreen), 0);
}

TEST_F(CartogramMapTest, ReopenKeepsTheElementsWhileTheDataFileIsUnchanged)
{
  lxtest::TempDir dir("lx_cartogram_load");
  std::string file = dir.File("data.csv");
  // The temporary stream is closed at the end of this statement, so the digest taken below covers
  // the complete file.
  std::ofstream(file) << "PID,Value\r\n";
  ASSERT_TRUE(ApplyCartogramMap(layer, *Settings(), 0));
  // The layer holds the bare file name; the folder is passed separately to EditCartogramMap, as
  // when a document is opened from there.
  std::snprintf(layer->m_dataPath, sizeof layer->m_dataPath, "%s", "data.csv");
  layer->m_dataFileDigest = GetFileMD5(file.c_str()).c_str();
  auto* rec = const_cast<CartogramMapData*>(Record());
  // A copy by value, because the loop below and the load both change the record's own array.
  std::vector<CartogramCircle> stored(rec->circles, rec->circles + rec->numCircles);
  // As read from a file: links gone.
  for (int i = 0; i < rec->numCircles; ++i)
    rec->circles[i].area = nullptr;
  rec->needsRelink = 1;
  const int computed = CartogramComputationCount();
  // The digest still matches, so loading restores the area links and leaves the geometry alone.
  // That is why the positions and scales can be compared exactly.
  ASSERT_TRUE(EditCartogramMap(true, layer, dir.c_str()));
  EXPECT_EQ(CartogramComputationCount(), computed);
  EXPECT_EQ(rec->needsRelink, 0);
  for (int i = 0; i < rec->numCircles; ++i) {
    EXPECT_EQ(rec->circles[i].area, squares[i]);
    EXPECT_EQ(rec->circles[i].centreX, stored[i].centreX);
    EXPECT_EQ(rec->circles[i].scale, stored[i].scale);
  }
  // A changed file recomputes.
  std::ofstream(file) << "PID,Value\r\nA,1\r\n";
  // The first load cleared the flag, so it is set again to give the second load a record to work
  // on. This time the digest differs and the count rises by one.
  rec->needsRelink = 1;
  ASSERT_TRUE(EditCartogramMap(true, layer, dir.c_str()));
  EXPECT_EQ(CartogramComputationCount(), computed + 1);
  EXPECT_EQ(rec->numCircles, 9);
  EXPECT_EQ(FindCartogramElement(*rec, squares[4]), 4);
}

TEST_F(CartogramMapTest, ConvertToObjectsWithAndWithoutTheAreas)
{
  struct Case {
    WORD flags;
    int objects;
  };
  // Nine areas plus nine shapes make 18 objects when the areas are kept, and nine when the shapes
  // take their place. The conversion returns the number of shapes, which is 9 in all four cases.
  const Case cases[] = {
      {CARTOGRAM_KEEP_OBJECTS | CARTOGRAM_KEEP_AREAS, 18},
      {CARTOGRAM_KEEP_OBJECTS, 9},
      {CARTOGRAM_KEEP_OBJECTS | CARTOGRAM_KEEP_AREAS | CARTOGRAM_NONCONTIGUOUS, 18},
      {CARTOGRAM_KEEP_OBJECTS | CARTOGRAM_NONCONTIGUOUS, 9},
  };
  // Marking a single area lets the loop below recognise the shape made from it.
  squares[4]->AssignAttrib1("centre");
  squares[4]->AssignHyperlink("http://example.invalid/centre");
  for (const Case& c : cases) {
    ASSERT_TRUE(ApplyCartogramMap(layer, *Settings(c.flags), 0)) << c.flags;
    ASSERT_EQ(ObjectCount(), 9);
    ASSERT_TRUE(BeginUndo(7328));
    EXPECT_EQ(ConvertCartogramToObjects(layer, *Record()), 9) << c.flags;
    ASSERT_TRUE(EndUndo(true));
    EXPECT_EQ(ObjectCount(), c.objects) << c.flags;
    int centres = 0;
    CDisplayList* made = layer->GetDisplayList();
    for (POSITION pos = made->GetHeadPosition(); pos;) {
      DisplayObject* o = made->GetNextObject(pos);
      // When the areas are kept, the marked square itself is still in the list with the same
      // attributes, so it is left out by pointer.
      if (o != squares[4] && std::string(o->GetAttrib1()) == "centre" &&
          std::string(o->GetHyperlink()) == "http://example.invalid/centre")
        ++centres;
    }
    EXPECT_EQ(centres, 1) << c.flags;
    // One undo gives the nine areas back as they were.
    ASSERT_TRUE(UndoLastTransaction());
    EXPECT_EQ(ObjectCount(), 9) << c.flags;
    CDisplayList* list = layer->GetDisplayList();
    // Compares pointers in list order: undo must bring back the original objects in their old
    // places, not copies of them.
    int i = 0;
    for (POSITION pos = list->GetHeadPosition(); pos; ++i)
      EXPECT_EQ(list->GetNextObject(pos), squares[i]) << c.flags;
  }
}

// The Object Manager's refreshes after a hold.
int g_heldRefreshes = 0;

// More than 200 shapes turned into objects hold the Object Manager's
// updates: it is listed again once, when the hold ends; 200 or fewer take no
// hold.
TEST_F(CartogramMapTest, ManyShapesHoldTheObjectManagerUntilTheEnd)
{
  lxtest::NoFrame frame;
  // The local frame replaces the program's services for this test; the previous ones are put back
  // at the end, before the frame goes out of scope.
  CFrameServices* before = SetFrameServices(&frame);
  ObjectManagerUpdateLock::SetRefreshHook([] { ++g_heldRefreshes; });
  // The run undoes its own conversion, so a second call starts from plain areas again. It uses
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  auto convert = [&] {
    g_heldRefreshes = 0;
    EXPECT_TRUE(ApplyCartogramMap(layer, *Settings(CARTOGRAM_KEEP_OBJECTS | CARTOGRAM_KEEP_AREAS), 0));
    EXPECT_TRUE(BeginUndo(7328));
    const int made = ConvertCartogramToObjects(layer, *Record());
    EXPECT_TRUE(EndUndo(true));
    EXPECT_TRUE(UndoLastTransaction());
    return made;
  };
  EXPECT_EQ(convert(), 9);
  EXPECT_EQ(g_heldRefreshes, 0) << "nine shapes: no hold";
  // 15 x 15 squares in all
  for (int r = 0; r < 15; ++r)
    for (int c = 0; c < 15; ++c)
      if (r >= 3 || c >= 3) {
        DisplayObject* square = lxtest::AddFilledSquare(layer, 40000 + c * 20000, 40000 + r * 20000, 20000, kGreen);
        values[square] = 100.0 * (r * 15 + c + 1);
      }
  EXPECT_EQ(convert(), 225);
  EXPECT_EQ(g_heldRefreshes, 1) << "listed once at the end";
  EXPECT_FALSE(ObjectManagerUpdateLock::IsHeld());
  // The hook and the frame are global settings and must not reach the next test.
  ObjectManagerUpdateLock::SetRefreshHook(nullptr);
  SetFrameServices(before);
}

TEST_F(CartogramMapTest, ConvertedObjectsTakeTheAreasIdLabels)
{
  // The fourth argument chooses the label: true sets the primary one, false the secondary.
  ASSERT_TRUE(SetIDLabel(layer, squares[4], "MID", true, false, nullptr));
  ASSERT_TRUE(SetIDLabel(layer, squares[4], "Middle", false, false, nullptr));
  ASSERT_TRUE(ApplyCartogramMap(layer, *Settings(CARTOGRAM_KEEP_OBJECTS), 0));
  ASSERT_TRUE(BeginUndo(7328));
  EXPECT_EQ(ConvertCartogramToObjects(layer, *Record()), 9);
  ASSERT_TRUE(EndUndo(true));
  int labelled = 0;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    // Passes over the source area and the shapes whose areas had no label, so the count at the end
    // is of new objects that received one.
    if (o->m_kind != DOK_AREA || o == squares[4] || !o->GetPIDLabel())
      continue;
    EXPECT_EQ(std::string(o->GetPIDLabel()->m_text), "MID");
    ASSERT_NE(o->GetSIDLabel(), nullptr);
    EXPECT_EQ(std::string(o->GetSIDLabel()->m_text), "Middle");
    ++labelled;
  }
  EXPECT_EQ(labelled, 1);
}

TEST_F(CartogramMapTest, TheBaseMapCommandKeepsTheShapesAsObjectsInItsStep)
{
  ASSERT_TRUE(ApplyCartogramMap(layer, *Settings(CARTOGRAM_KEEP_OBJECTS | CARTOGRAM_KEEP_AREAS), 0));
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_BASE, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  // Changing to the base map converts the nine shapes and keeps the nine areas. Since one undo
  // returns both the map and the old count, the conversion belongs to the command's own step.
  EXPECT_EQ(ObjectCount(), 18);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_CARTOGRAM);
  EXPECT_EQ(ObjectCount(), 9);
  // Without the keep option the shapes go with the map.
  ASSERT_TRUE(ApplyCartogramMap(layer, *Settings(0), 0));
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_BASE, false, ""));
  EXPECT_EQ(ObjectCount(), 9);
}

TEST_F(CartogramMapTest, LegendShowsTheValuesOfTheSmallestAndLargestCircle)
{
  ASSERT_TRUE(ApplyCartogramMap(layer, *Settings(), 0));
  LegendLayout layout;
  vkc::InitFixedLabelFormat(&layout.numberFormat);
  layout.options = LEG_COLOR_DESC_ONLY;
  FONTBUNDLE font;
  font.height = 10;
  ASSERT_TRUE(BuildCartogramMapLegend(layer, &layout, &font));
  ASSERT_EQ(layout.items.size(), 2u);
  // The legend is two blocks of two lines, captions and numbers, so a line in one block matches
  // the line at the same height in the other. The numbers are the record's rangeMin and rangeMax.
  EXPECT_EQ(layout.items[0].text, "Value for min circle:\nValue for max circle:");
  EXPECT_EQ(layout.items[1].text, "1000.00\n9000.00");
  // The numbers may start exactly at the right edge of the captions but not to the left of it.
  EXPECT_GT(layout.items[1].rect.left, layout.items[0].rect.right - 1);
}

TEST_F(CartogramMapTest, TheCommandRoadKeepsOneStepPerApplyAndNoneOnCancel)
{
  // Static, so the runner below can reach it without a capture.
  static std::unique_ptr<CartogramMapData> settings;
  settings = Settings();
  SetCartogramMapDialogRunner([](PlotLayer* l) { return ApplyCartogramMap(l, *settings, 0); });
  auto base = Pixels(*Draw());
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CARTOGRAM, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_CARTOGRAM);
  auto map = Pixels(*Draw());
  EXPECT_NE(map, base);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(Pixels(*Draw()), base);
  // A second undo has nothing to take back, so the command left exactly one step.
  EXPECT_FALSE(UndoLastTransaction());
  // A cancelled dialog leaves no step.
  SetCartogramMapDialogRunner([](PlotLayer*) { return false; });
  CreateOrEditMapLayer(layer, MAP_CARTOGRAM, false, "");
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_FALSE(UndoLastTransaction());
}

TEST_F(CartogramMapTest, DrawingThreadsRaceApply)
{
  ASSERT_TRUE(ApplyCartogramMap(layer, *Settings(), 0));
  // Atomic because the drawing thread reads it while this thread writes it.
  std::atomic<bool> stop{false};
  std::atomic<int> passes{0};
  std::thread drawer([&] {
    while (!stop) {
      // The picture is local to the pass, so what the two threads share is the layer and its
      // record.
      lxtest::DrawPicture p;
      RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
      DrawCartogramMap(layer, &p.dc, &all, false, nullptr);
      ++passes;
    }
  });
  auto s = Settings();
  // Few passes keep a single computation short, so many record changes happen while the other
  // thread draws.
  s->passes = 5;
  for (int i = 0; i < 500; ++i) {
    // Switching between the two kinds makes successive records differ in more than their address.
    s->flags = (i % 2) ? CARTOGRAM_NONCONTIGUOUS : 0;
    ASSERT_TRUE(ApplyCartogramMap(layer, *s, 0));
  }
  stop = true;
  drawer.join();
  // Makes sure the other thread completed at least one drawing; otherwise nothing would have been
  // tested.
  EXPECT_GT(passes.load(), 0);
  EXPECT_EQ(Record()->numCircles, 9);
}

}  // namespace
