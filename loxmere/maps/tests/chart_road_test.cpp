// The chart and cartogram maps end to end: the sample boundaries imported
// through the program's filters, linked through the real worksheet engine
// to the sample data with three columns of chosen values (chart_states.csv
// beside this file), each kind's command run, the picture checked, the
// document saved and reopened with the record field by field and the picture
// pixel-equal, no dialog and no undo step; undo gives the base map back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "base/Undo.h"
#include "data/tests/import_test_support.h"
#include "document/DocumentFile.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "maps/BarMap.h"
#include "maps/CartogramMap.h"
#include "objects/DL_Text.h"
#include "maps/LineGraphMap.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PieGeometry.h"
#include "maps/PieMap.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "thematic/ChartRecords.h"
#include "thematic/ClassedAreaRecords.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

// Column numbers count from 0 and match the fields 6, 7 and 8 that ReadChosenValues takes from the
// same file.
constexpr int kFarms = 6, kForest = 7, kWater = 8;
const COLORREF kFills[3] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 160, 0)};

// The three chosen columns of a state, read from the file itself.
std::map<std::string, std::vector<double>> ReadChosenValues()
{
  std::map<std::string, std::vector<double>> out;
  std::ifstream in(std::string(LX_TEST_DIR) + "/chart_states.csv");
  std::string line;
  // Drops the header line, whose column names could not be turned into numbers.
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::string f;
    bool quoted = false;
    for (char c : line) {
      // Quote marks are removed and only switch the state, so a comma between them stays in the
      // field: "a,b",3 gives the two fields a,b and 3.
      if (c == '"')
        quoted = !quoted;
      else if (c == ',' && !quoted) {
        fields.push_back(f);
        f.clear();
      } else if (c != '\r')
        f += c;
    }
    // No comma follows the last field, so it has to be added after the loop.
    fields.push_back(f);
    // The key is the first field, the state's ID. A value that is not a number makes stod throw,
    // which fails the test instead of giving a silent zero.
    out[fields[0]] = {std::stod(fields[6]), std::stod(fields[7]), std::stod(fields[8])};
  }
  return out;
}

// Pixels per page unit of the road's pictures, and thousandths of an inch
// for a length of n pixels in them.
double g_pixelsPerUnit = 1.0;
int RoadThousandths(double n) { return static_cast<int>(n / g_pixelsPerUnit * 1000.0 / g_logPerInch); }

// Gives the tests a document with imported boundaries and a linked worksheet. The chart tests
// either drive the real sheets through queued actions or install a runner that applies a prepared
// record; both go through CreateOrEditMapLayer, so the undo step and the saved file are checked
// the same way.
class ChartRoad : public lxtest::ImportFixture {
 protected:
  void SetUp() override
  {
    ImportFixture::SetUp();
    ASSERT_TRUE(RegisterProgramDialogs());
    InstallLinkServices();
    InstallWorksheetValueSources();
    RegisterPieMap();
    RegisterBarMap();
    RegisterLineGraphMap();
    RegisterCartogramMap();
    SetPrepareLayerHook(PrepareLayerForThematicMap);
    layer = doc->GetActiveLayer();
    // The import must not wait for a user. The flag goes back to 0 afterwards because the tests
    // need the chart sheets to open.
    g_nonInteractive = 1;
    ASSERT_EQ(Import(lxtest::OneFile(lxtest::Sample("us_states.bna")), "PrimaryIDField=2"), 1);
    g_nonInteractive = 0;
    char path[256];
    std::snprintf(path, sizeof path, "%s/chart_states.csv", LX_TEST_DIR);
    ASSERT_TRUE(LinkDataFileToLayer(layer, nullptr, path, "", nullptr, false));
    ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
    // Measured once, on the base map, so that the pictures of a test share one frame and can be
    // compared pixel by pixel even if a chart reaches past the areas.
    extent = layer->GetExtent();
    g_pixelsPerUnit = PixelsPerUnit();
  }
  void TearDown() override
  {
    // A runner left in place would answer for the real sheet in the next test, and the other hooks
    // are global in the same way.
    SetPieMapSheetRunner(nullptr);
    SetBarMapSheetRunner(nullptr);
    SetLineGraphMapSheetRunner(nullptr);
    SetCartogramMapDialogRunner(nullptr);
    SetPrepareLayerHook(nullptr);
    SetLayerValueSourceFactory(nullptr);
    SetLayerColumnsHook(nullptr);
    ImportFixture::TearDown();
  }
  // Several areas can carry the same ID, such as a mainland and its islands. The largest is taken,
  // so the centroid used by the picture checks lies on the main part; the result is null if no
  // area matches.
  DisplayObject* State(const char* pid)
  {
    DisplayObject* best = nullptr;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->m_kind == DOK_AREA && Pid(o) == pid && (!best || o->GetArea() > best->GetArea()))
        best = o;
    }
    return best;
  }
  struct Shot {
    std::vector<COLORREF> pixels;
    // Rows are stored one after another, 800 pixels each, so x must stay within 0 to 799 and y
    // within the picture's height.
    COLORREF At(int x, int y) const { return pixels[y * 800 + x]; }
  };
  // The layer's extent at one scale in x and y, 800 pixels wide.
  int Height() const
  {
    return static_cast<int>(std::lround(800.0 * (extent.bottom - extent.top) / (extent.right - extent.left)));
  }
  Shot Picture(CPlotDoc& d)
  {
    Shot s;
    s.pixels = lxtest::ExtentPicture(&d, extent, 800, Height());
    return s;
  }
  double PixelsPerUnit() const { return 800.0 / (extent.right - extent.left); }
  // The same scaling as in Picture, so a point on the page can be looked up in a Shot.
  GPOINT ToPixel(const GPOINT& p) const
  {
    return GPOINT{(p.x - extent.left) * 800.0 / (extent.right - extent.left),
                  (p.y - extent.top) * Height() / (extent.bottom - extent.top)};
  }

  // Saves, reopens and checks: no dialog, no undo step, the map type, the
  // picture pixel-equal. The reopened layer's record is given to check.
  template <class Check>
  void SaveAndReopen(int mapType, Check check)
  {
    const std::string path = (dir / "chart.vkm").string();
    ASSERT_TRUE(SaveDocumentFile(*doc, path.c_str()));
    // Taken after saving and before reopening; it is the reference for the reopened document.
    const Shot saved = Picture(*doc);
    bool dialogOpened = false;
    // Opening should not show a dialog. If one appears, this action records it and closes it, so
    // the test fails instead of waiting.
    AfxQueueModalAction([&](CWnd* d) {
      dialogOpened = true;
      static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
    });
    CPlotDoc reopened;
    {
      // The new document is made current for the opening alone; when the scope ends, the fixture's
      // document is current again.
      CurrentDocScope scope(&reopened, nullptr);
      ASSERT_TRUE(OpenDocumentFile(reopened, path.c_str()));
    }
    EXPECT_FALSE(dialogOpened);
    // The action normally never runs. Left in the queue, it would cancel the next dialog a test
    // opens.
    AfxClearModalActions();
    {
      CurrentDocScope scope(&reopened, nullptr);
      EXPECT_EQ(reopened.m_nUndoCount, 0);
    }
    PlotLayer* again = reopened.GetActiveLayer();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetMapType(), mapType);
    check(again->GetMapTypeData());
    EXPECT_TRUE(Picture(reopened).pixels == saved.pixels);
  }
  // Expects the map to have been made in a single step. Call it last in a test, because the undo
  // takes the layer's record away from pointers that still refer to it.
  void UndoGivesTheBaseMap(const Shot& base)
  {
    ASSERT_TRUE(UndoLastTransaction());
    EXPECT_EQ(layer->GetMapType(), MAP_BASE);
    EXPECT_TRUE(Picture(*doc).pixels == base.pixels);
  }

  // Along a circle of 45 pixels about Texas' centroid, the slices of the
  // three chosen columns in the fills end at the cumulative sums (1 degree).
  void ExpectTexasSlicesAtTheCumulativeSums(const Shot& shot, const COLORREF fills[3])
  {
    auto chosen = ReadChosenValues();
    const std::vector<double>& v = chosen["TX"];
    double total = v[0] + v[1] + v[2];
    // The angles at which the slices end. Values of 1, 1 and 2 give 90, 180 and 360 degrees.
    double ends[3] = {v[0] / total * 360, (v[0] + v[1]) / total * 360, 360};
    GPOINT c = ToPixel(*State("TX")->CentroidRef());
    // Samples that match none of the fills, such as those on an outline, stay at -1.
    std::vector<int> colour(3600, -1);
    // 3600 samples are a tenth of a degree apart, so an index divided by 10 is an angle.
    for (int k = 0; k < 3600; ++k) {
      double a = k * 0.1 * 3.14159265358979323846 / 180;
      COLORREF px = shot.At(static_cast<int>(std::floor(c.x + 45 * std::cos(a))),
                            static_cast<int>(std::floor(c.y - 45 * std::sin(a))));
      for (int i = 0; i < 3; ++i)
        if (px == fills[i])
          colour[k] = i;
    }
    // Two boundaries are enough: the third slice ends at 360 degrees, where the circle closes.
    for (int i = 0; i < 2; ++i) {
      // Starts half a degree past the previous boundary and walks on to the first sample in the
      // next slice's fill, passing over outline pixels. With a first slice of 90 degrees the walk
      // begins at sample 5 and should stop near 900. A fill that is never found ends the walk at
      // 360 degrees.
      int k = static_cast<int>((i == 0 ? 0 : ends[i - 1]) * 10) + 5;
      while (k < 3600 && colour[k] != i + 1)
        ++k;
      EXPECT_NEAR(k / 10.0, ends[i], 1.0) << i;
    }
  }

  PlotLayer* layer = nullptr;
  RECT extent{};
};

// ---- The real sheets and dialog, driven as a user would -------------------------

void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }
// The variable controls sit on the first page, while OK, Cancel and Apply are sent to the sheet
// itself.
CWnd* MainPage(CWnd* sheet) { return static_cast<CPropertySheet*>(sheet)->GetPage(0); }

// The row of a list or combo whose text holds `name`; -1 if none does.
int RowNamed(CWnd* control, const char* name, bool combo)
{
  // List boxes and combo boxes have separate classes and calls, so the caller says which one it
  // passes. The name may be any part of the text, and the first row containing it wins.
  const int n = combo ? static_cast<CComboBox*>(control)->GetCount() : static_cast<CListBox*>(control)->GetCount();
  for (int i = 0; i < n; ++i) {
    CString text;
    if (combo)
      static_cast<CComboBox*>(control)->GetLBText(i, text);
    else
      static_cast<CListBox*>(control)->GetText(i, text);
    if (std::string(text).find(name) != std::string::npos)
      return i;
  }
  return -1;
}

// Farms, Forest and Water picked from "A&vailable columns:" with the add
// button; then each variable selected in turn and its two sizes typed.
void AddTheChosenColumns(CWnd* sheet, int addButton, int lowBox, int highBox, int low, int high)
{
  CWnd* page = MainPage(sheet);
  for (const char* name : {"Farms", "Forest", "Water"}) {
    auto* available = static_cast<CListBox*>(page->GetDlgItem(101));
    // The row is looked up anew for every name, so it does not matter whether adding a column
    // shifts the remaining rows.
    const int row = RowNamed(available, name, false);
    ASSERT_GE(row, 0) << name;
    available->SetCurSel(row);
    Command(page, addButton, BN_CLICKED);
  }
  auto* vars = static_cast<CListBox*>(page->GetDlgItem(100));
  // A failed ASSERT leaves this helper alone; the calling action still goes on to send the command
  // that closes the sheet.
  ASSERT_EQ(vars->GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    vars->SetCurSel(i);
    // The size boxes belong to the selected variable, so the sheet has to hear of the selection
    // before the numbers are typed.
    Command(page, 100, LBN_SELCHANGE);
    page->SetDlgItemInt(lowBox, static_cast<UINT>(low));
    page->SetDlgItemInt(highBox, static_cast<UINT>(high));
  }
}

TEST_F(ChartRoad, ThePieSheetMakesSlicesAtTexasFollowTheCumulativeSums)
{
  const Shot base = Picture(*doc);
  const int before = doc->m_nUndoCount;
  // A radius of 60 pixels puts the sampled circle of 45 pixels well inside the pie. The low and
  // high sizes are the same, so the pie at Texas has this radius whatever its values are.
  const int radius = RoadThousandths(60);
  AfxQueueModalAction([&](CWnd* d) {
    AddTheChosenColumns(d, 108, 102, 104, radius, radius);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PIE, false, ""));
  ASSERT_EQ(layer->GetMapType(), MAP_PIE);
  EXPECT_EQ(doc->m_nUndoCount, before + 1);
  auto* rec = dynamic_cast<PieMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->numSlices, 3);
  COLORREF fills[3];
  for (int i = 0; i < 3; ++i) {
    // The slices must follow the order in which the columns were added: farms, forest, water.
    EXPECT_EQ(rec->Slices()[i].column, kFarms + i);
    EXPECT_EQ(rec->Slices()[i].minRadius, radius);
    EXPECT_EQ(rec->Slices()[i].maxRadius, radius);
    fills[i] = rec->Slices()[i].fill.fgColor;
  }
  // The fills are the sheet's own choice. Neighbouring slices must differ in colour, or the
  // boundary between them could not be found in the picture.
  ASSERT_NE(fills[0], fills[1]);
  ASSERT_NE(fills[1], fills[2]);
  const Shot shot = Picture(*doc);
  ExpectTexasSlicesAtTheCumulativeSums(shot, fills);
  // The original document stays open during the check, so its record can be compared directly with
  // the loaded one.
  SaveAndReopen(MAP_PIE, [&](MapTypeData* data) {
    auto* loaded = dynamic_cast<PieMapData*>(data);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->flags, rec->flags);
    ASSERT_EQ(loaded->numSlices, 3);
    EXPECT_EQ(loaded->rangeMin, rec->rangeMin);
    EXPECT_EQ(loaded->rangeMax, rec->rangeMax);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(loaded->Slices()[i].column, rec->Slices()[i].column);
      EXPECT_EQ(loaded->Slices()[i].fill.fgColor, fills[i]);
      EXPECT_EQ(loaded->Slices()[i].maxRadius, radius);
    }
  });
  UndoGivesTheBaseMap(base);
}

TEST_F(ChartRoad, ThePieSheetsTwoAppliesGiveTwoStepsAndACancelNone)
{
  // The cancelled sheet must not change the count, so the same starting number serves for both
  // halves of the test.
  int before = doc->m_nUndoCount;
  AfxQueueModalAction([&](CWnd* d) {
    AddTheChosenColumns(d, 108, 102, 104, 100, 200);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PIE, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(doc->m_nUndoCount, before);
  AfxQueueModalAction([&](CWnd* d) {
    // The columns are picked afresh. The helper expects exactly three variables afterwards, so
    // this also fails if the cancelled sheet left its picks behind.
    AddTheChosenColumns(d, 108, 102, 104, 100, 200);
    Command(d, 12321, BN_CLICKED);
    // Changes the high size of the variable still selected, so the second Apply has a difference
    // to store.
    MainPage(d)->SetDlgItemInt(104, 300);
    Command(d, 12321, BN_CLICKED);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PIE, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_PIE);
  EXPECT_EQ(doc->m_nUndoCount, before + 2);
}

TEST_F(ChartRoad, TheBarSheetStandsBarsOnTheStates)
{
  const Shot base = Picture(*doc);
  const int before = doc->m_nUndoCount;
  const int width = RoadThousandths(4), low = RoadThousandths(4), high = RoadThousandths(30);
  AfxQueueModalAction([&](CWnd* d) {
    // The add button is 107 on this sheet, against 108 on the pie sheet; the size boxes have the
    // same numbers on both.
    AddTheChosenColumns(d, 107, 102, 104, low, high);
    CWnd* page = MainPage(d);
    auto* vars = static_cast<CListBox*>(page->GetDlgItem(100));
    // The helper sets the two heights but not the width, so the variables are selected once more
    // to type it into box 109.
    for (int i = 0; i < 3; ++i) {
      vars->SetCurSel(i);
      Command(page, 100, LBN_SELCHANGE);
      page->SetDlgItemInt(109, static_cast<UINT>(width));
    }
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_BAR, false, ""));
  ASSERT_EQ(layer->GetMapType(), MAP_BAR);
  EXPECT_EQ(doc->m_nUndoCount, before + 1);
  auto* rec = dynamic_cast<BarMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->numBars, 3);
  COLORREF fills[3];
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rec->Bars()[i].column, kFarms + i);
    EXPECT_EQ(rec->Bars()[i].width, width);
    EXPECT_EQ(rec->Bars()[i].maxHeight, high);
    fills[i] = rec->Bars()[i].fill.fgColor;
  }
  // About Texas' centroid, bars of all three fills, which the base picture
  // has nowhere.
  const Shot shot = Picture(*doc);
  GPOINT c = ToPixel(*State("TX")->CentroidRef());
  std::set<COLORREF> seen;
  // Three bars 4 pixels wide and up to 30 high fit into this window of 41 by 81 pixels, wherever
  // the bars start relative to the centroid.
  for (int dy = -40; dy <= 40; ++dy)
    for (int dx = -20; dx <= 20; ++dx)
      seen.insert(shot.At(static_cast<int>(c.x) + dx, static_cast<int>(c.y) + dy));
  for (COLORREF f : fills) {
    EXPECT_TRUE(seen.count(f)) << f;
    // The colour must be absent from the base picture, otherwise finding it near Texas would not
    // prove that a bar was drawn.
    EXPECT_EQ(std::count(base.pixels.begin(), base.pixels.end(), f), 0) << f;
  }
  SaveAndReopen(MAP_BAR, [&](MapTypeData* data) {
    auto* loaded = dynamic_cast<BarMapData*>(data);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->flags, rec->flags);
    ASSERT_EQ(loaded->numBars, 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(loaded->Bars()[i].column, rec->Bars()[i].column);
      EXPECT_EQ(loaded->Bars()[i].width, width);
      EXPECT_EQ(loaded->Bars()[i].maxHeight, high);
      EXPECT_EQ(loaded->Bars()[i].fill.fgColor, fills[i]);
    }
  });
  UndoGivesTheBaseMap(base);
}

TEST_F(ChartRoad, TheCartogramDialogDrawsCirclesAndKeepsThemOnReopen)
{
  const Shot base = Picture(*doc);
  const int before = doc->m_nUndoCount;
  AfxQueueModalAction([&](CWnd* d) {
    auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
    const int row = RowNamed(variable, "Farms", true);
    ASSERT_GE(row, 0);
    variable->SetCurSel(row);
    Command(d, 100, CBN_SELCHANGE);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CARTOGRAM, false, ""));
  ASSERT_EQ(layer->GetMapType(), MAP_CARTOGRAM);
  EXPECT_EQ(doc->m_nUndoCount, before + 1);
  auto* rec = dynamic_cast<CartogramMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->varColumn, kFarms);
  EXPECT_GE(rec->numCircles, 49);
  // Texas' circle is larger than Rhode Island's by the square root of their
  // values' ratio.
  auto chosen = ReadChosenValues();
  // Both start at zero, so the checks after the loop catch a state without a circle before the
  // division.
  double texas = 0, rhode = 0;
  for (int i = 0; i < rec->numCircles; ++i) {
    // A circle whose link to its area is missing gets an empty ID and is passed over.
    const std::string pid = rec->circles[i].area ? Pid(rec->circles[i].area) : "";
    if (pid == "TX")
      texas = rec->circles[i].scale;
    if (pid == "RI")
      rhode = rec->circles[i].scale;
  }
  ASSERT_GT(texas, 0);
  ASSERT_GT(rhode, 0);
  EXPECT_NEAR(texas / rhode, std::sqrt(chosen["TX"][0] / chosen["RI"][0]), 1e-6);
  const Shot shot = Picture(*doc);
  EXPECT_FALSE(shot.pixels == base.pixels);
  // Read before saving, so that the check after reopening covers the load and the drawings made
  // there.
  const int computed = CartogramComputationCount();
  SaveAndReopen(MAP_CARTOGRAM, [&](MapTypeData* data) {
    auto* loaded = dynamic_cast<CartogramMapData*>(data);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->varColumn, kFarms);
    ASSERT_EQ(loaded->numCircles, rec->numCircles);
    for (int i = 0; i < rec->numCircles; ++i) {
      EXPECT_EQ(loaded->circles[i].centreX, rec->circles[i].centreX);
      EXPECT_EQ(loaded->circles[i].scale, rec->circles[i].scale);
    }
  });
  // The stored circles were used as they are: opening and drawing the document did not start a
  // computation.
  EXPECT_EQ(CartogramComputationCount(), computed);
  UndoGivesTheBaseMap(base);
}

TEST_F(ChartRoad, PieSlicesAtTexasFollowTheCumulativeSums)
{
  const Shot base = Picture(*doc);
  // The runner takes the place of the sheet and captures nothing; the colours and the scale it
  // needs are at file scope.
  SetPieMapSheetRunner([](PlotLayer* l) {
    auto s = std::make_unique<PieMapData>(3);
    InitLineBundle(&s->outline, RGB(0, 0, 0), 5, 0);
    for (int i = 0; i < 3; ++i) {
      PieSlice& slice = s->Slices()[i];
      slice.column = kFarms + i;
      // Equal radii again, so the shared check can sample at 45 pixels.
      slice.minRadius = slice.maxRadius = RoadThousandths(60);
      InitFillBundle(&slice.fill, kFills[i], RGB(255, 255, 255), 2, -2, 1.0, 2);
    }
    // The settings are freed when the runner returns, while the layer's record is read long
    // afterwards, so the layer cannot be relying on this object.
    return ApplyPieMap(l, *s, 0);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PIE, false, ""));
  ASSERT_EQ(layer->GetMapType(), MAP_PIE);
  const Shot shot = Picture(*doc);
  ExpectTexasSlicesAtTheCumulativeSums(shot, kFills);
  auto* rec = static_cast<PieMapData*>(layer->GetMapTypeData());
  SaveAndReopen(MAP_PIE, [&](MapTypeData* data) {
    auto* loaded = dynamic_cast<PieMapData*>(data);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->flags, rec->flags);
    EXPECT_EQ(loaded->numSlices, 3);
    EXPECT_EQ(loaded->sizeMapping, rec->sizeMapping);
    EXPECT_EQ(loaded->rangeMin, rec->rangeMin);
    EXPECT_EQ(loaded->rangeMax, rec->rangeMax);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(loaded->Slices()[i].column, rec->Slices()[i].column);
      EXPECT_EQ(loaded->Slices()[i].fill.fgColor, kFills[i]);
      // The data range of a slice is found when the map is applied, not set by the runner, so it
      // has to survive the file as well.
      EXPECT_EQ(loaded->Slices()[i].dataMin, rec->Slices()[i].dataMin);
      EXPECT_EQ(loaded->Slices()[i].dataMax, rec->Slices()[i].dataMax);
      EXPECT_EQ(loaded->Slices()[i].maxRadius, rec->Slices()[i].maxRadius);
    }
  });
  UndoGivesTheBaseMap(base);
}

TEST_F(ChartRoad, BarsStandOnTheStates)
{
  const Shot base = Picture(*doc);
  SetBarMapSheetRunner([](PlotLayer* l) {
    auto s = std::make_unique<BarMapData>(3);
    s->flags = BAR_BASELINE;
    InitLineBundle(&s->outline, RGB(0, 0, 0), 5, 0);
    for (int i = 0; i < 3; ++i) {
      BarClass& b = s->Bars()[i];
      b.column = kFarms + i;
      b.width = RoadThousandths(4);
      // A smallest height of 4 pixels means that even the lowest bar covers the row sampled one
      // pixel above the centroid.
      b.minHeight = RoadThousandths(4);
      b.maxHeight = RoadThousandths(30);
      InitFillBundle(&b.fill, kFills[i], RGB(255, 255, 255), 2, -2, 1.0, 2);
    }
    return ApplyBarMap(l, *s, 0);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_BAR, false, ""));
  ASSERT_EQ(layer->GetMapType(), MAP_BAR);
  const Shot shot = Picture(*doc);
  // Just above Texas' centroid, bars of all three colours stand side by side.
  GPOINT c = ToPixel(*State("TX")->CentroidRef());
  std::set<COLORREF> seen;
  // The strip is 17 pixels wide, enough for three bars of 4 pixels centred on the point.
  for (int dx = -8; dx <= 8; ++dx)
    seen.insert(shot.At(static_cast<int>(c.x) + dx, static_cast<int>(c.y) - 1));
  for (COLORREF f : kFills)
    EXPECT_TRUE(seen.count(f)) << f;
  auto* rec = static_cast<BarMapData*>(layer->GetMapTypeData());
  SaveAndReopen(MAP_BAR, [&](MapTypeData* data) {
    auto* loaded = dynamic_cast<BarMapData*>(data);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->flags, rec->flags);
    EXPECT_EQ(loaded->numBars, 3);
    EXPECT_EQ(loaded->rangeMin, rec->rangeMin);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(loaded->Bars()[i].column, rec->Bars()[i].column);
      EXPECT_EQ(loaded->Bars()[i].width, rec->Bars()[i].width);
      EXPECT_EQ(loaded->Bars()[i].maxHeight, rec->Bars()[i].maxHeight);
      EXPECT_EQ(loaded->Bars()[i].dataMin, rec->Bars()[i].dataMin);
      EXPECT_EQ(loaded->Bars()[i].dataMax, rec->Bars()[i].dataMax);
    }
  });
  UndoGivesTheBaseMap(base);
}

TEST_F(ChartRoad, LineGraphMarksOnTheStates)
{
  const Shot base = Picture(*doc);
  SetLineGraphMapSheetRunner([](PlotLayer* l) {
    auto s = std::make_unique<LineGraphMapData>();
    s->variable.column = kForest;
    s->width = RoadThousandths(24);
    s->graphHeight = RoadThousandths(16);
    s->baseHeight = RoadThousandths(2);
    // Red marks the graph and blue the profile, so the red share of a row tells how far the graph
    // reaches.
    InitFillBundle(&s->fill, kFills[0], RGB(255, 255, 255), 2, -2, 1.0, 2);
    InitFillBundle(&s->profileFill, kFills[1], RGB(255, 255, 255), 2, -2, 1.0, 2);
    return ApplyLineGraphMap(l, *s, 0);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_LINEGRAPH, false, ""));
  ASSERT_EQ(layer->GetMapType(), MAP_LINEGRAPH);
  const Shot shot = Picture(*doc);
  // Texas' mark: its base at the left end is in the profile or graph fill,
  // and its graph fill reaches as far as its value ranks among the values.
  GPOINT c = ToPixel(*State("TX")->CentroidRef());
  // Ten pixels to the left is inside the mark, whose half width is 12, and eight pixels down lies
  // in its base.
  COLORREF left = shot.At(static_cast<int>(c.x) - 10, static_cast<int>(c.y) + 8);
  EXPECT_TRUE(left == kFills[0] || left == kFills[1]) << left;
  auto chosen = ReadChosenValues();
  // A set keeps the values sorted and drops repeats, so states with equal values share one rank.
  std::set<double> distinct;
  for (auto& [pid, v] : chosen)
    distinct.insert(v[1]);
  const double tx = chosen["TX"][1];
  // The rank runs from 0 for the smallest value to 1 for the largest: the third of five distinct
  // values gives 2 / 4, or 0.5.
  const double rank = static_cast<double>(std::distance(distinct.begin(), distinct.find(tx))) / (distinct.size() - 1);
  int graph = 0;
  for (int dx = -11; dx <= 11; ++dx)
    graph += shot.At(static_cast<int>(c.x) + dx, static_cast<int>(c.y) + 8) == kFills[0];
  // 23 pixels are sampled from -11 to 11, and the red share is compared with the rank. The
  // tolerance of 0.15 allows for about three pixels of edge and rounding.
  EXPECT_NEAR(graph / 23.0, rank, 0.15) << tx;
  auto* rec = static_cast<LineGraphMapData*>(layer->GetMapTypeData());
  SaveAndReopen(MAP_LINEGRAPH, [&](MapTypeData* data) {
    auto* loaded = dynamic_cast<LineGraphMapData*>(data);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->variable.column, kForest);
    EXPECT_EQ(loaded->width, rec->width);
    ASSERT_EQ(loaded->numColumns, rec->numColumns);
    for (int i = 0; i < rec->numColumns; ++i) {
      EXPECT_EQ(loaded->columns[i].value, rec->columns[i].value);
      EXPECT_EQ(loaded->columns[i].y, rec->columns[i].y);
    }
  });
  UndoGivesTheBaseMap(base);
}

// A computation anchors the elements' ID labels at their areas' label
// points again: a label moved away comes back.
TEST_F(ChartRoad, CartogramComputationReanchorsTheLabels)
{
  CartogramMapData s;
  s.varColumn = kFarms;
  InitLineBundle(&s.line, RGB(0, 0, 0), 0, 0);
  InitFillBundle(&s.fill, kFills[0], RGB(255, 255, 255), 2, -2, 1.0, 2);
  // ApplyCartogramMap is called directly here, without the command that would open the
  // transaction, so the test opens and closes one itself.
  BeginUndo(7328);
  ASSERT_TRUE(ApplyCartogramMap(layer, s, 0));
  EndUndo(true);
  auto* rec = static_cast<CartogramMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  DisplayObject* texas = State("TX");
  ASSERT_NE(texas, nullptr);
  DL_Text* pid = texas->GetPIDLabel();
  ASSERT_NE(pid, nullptr);
  // Placed against the area from its label point (within a label's size).
  const GPOINT point = *texas->CentroidRef();
  // Kept by value, because the label's own anchor is moved below and this is the place it must
  // return to.
  const GPOINT placed = pid->m_anchor;
  EXPECT_LT(std::fabs(placed.x - point.x), 100000.0);
  EXPECT_LT(std::fabs(placed.y - point.y), 100000.0);
  // The shift is far larger than the tolerance of one unit, so a label left where it is cannot
  // pass.
  pid->m_anchor.x += 500000;
  pid->m_anchor.y -= 300000;
  // Works on the layer's live record, and the label read afterwards is the same object that was
  // moved.
  ASSERT_TRUE(ComputeCartogram(layer, rec));
  EXPECT_NEAR(pid->m_anchor.x, placed.x, 1.0);
  EXPECT_NEAR(pid->m_anchor.y, placed.y, 1.0);
}

TEST_F(ChartRoad, CartogramKeepsItsElementsOnReopen)
{
  const Shot base = Picture(*doc);
  SetCartogramMapDialogRunner([](PlotLayer* l) {
    CartogramMapData s;
    s.varColumn = kFarms;
    InitLineBundle(&s.line, RGB(0, 0, 0), 0, 0);
    InitFillBundle(&s.fill, kFills[0], RGB(255, 255, 255), 2, -2, 1.0, 2);
    return ApplyCartogramMap(l, s, 0);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CARTOGRAM, false, ""));
  ASSERT_EQ(layer->GetMapType(), MAP_CARTOGRAM);
  auto* rec = static_cast<CartogramMapData*>(layer->GetMapTypeData());
  EXPECT_GE(rec->numCircles, 49);
  const Shot shot = Picture(*doc);
  int red = 0;
  // Counts pure red over the whole picture; the threshold asks for clearly visible circles without
  // fixing their exact size.
  for (COLORREF p : shot.pixels)
    red += p == kFills[0];
  EXPECT_GT(red, 1000);
  const int computed = CartogramComputationCount();
  SaveAndReopen(MAP_CARTOGRAM, [&](MapTypeData* data) {
    auto* loaded = dynamic_cast<CartogramMapData*>(data);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->varColumn, kFarms);
    EXPECT_EQ(loaded->flags, rec->flags);
    EXPECT_EQ(loaded->passes, rec->passes);
    ASSERT_EQ(loaded->numCircles, rec->numCircles);
    for (int i = 0; i < rec->numCircles; ++i) {
      EXPECT_EQ(loaded->circles[i].centreX, rec->circles[i].centreX);
      EXPECT_EQ(loaded->circles[i].scale, rec->circles[i].scale);
      // The area pointers cannot come from the file; opening has to find the areas again and link
      // them.
      EXPECT_NE(loaded->circles[i].area, nullptr);
    }
  });
  // An unchanged count together with the exact positions above shows that the circles were read,
  // not worked out again.
  EXPECT_EQ(CartogramComputationCount(), computed);
  UndoGivesTheBaseMap(base);
}

}  // namespace
