// The flow map's classification, its class tables from the "Flow Classes"
// defaults, and dialog 519 driven through the map command's road over the
// sample states with a flows table linked to them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>
#include <set>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "base/Undo.h"
#include "core/ProgramContext.h"
#include "data/tests/import_test_support.h"
#include "document/DocumentFile.h"
#include "document/MapTypeDispatch.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "maps/FlowMap.h"
#include "maps/FlowMapDlg.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/states_fixture.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "screenshot/Picture.h"
#include "shell/DefaultSettings.h"
#include "thematic/ClassedAreaRecords.h"
#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/ColorTabCtl.h"
#include "VoDivUze3/TableCtl.h"
#include "attributes/MarkerFontEdits.h"
#include "win/messages.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

// Sends what a control would send its dialog: the control id in the low word and the notification
// code in the high word. SendMessage returns after the handler has run, so a test can read the
// result on the next line.
void Command(CWnd* dlg, int id, int code) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }
// Setting the selection from code raises no notification, so CBN_SELCHANGE is sent by hand;
// without it the dialog would not learn of the choice. The index is a position in the list, so
// callers that pass a constant rely on the list following the order of the constants.
void Choose(CWnd* dlg, int id, int index)
{
  static_cast<CComboBox*>(dlg->GetDlgItem(id))->SetCurSel(index);
  Command(dlg, id, CBN_SELCHANGE);
}

// The sample states with a flows table (start PID, end PID, value) as the
// layer's worksheet: a missing end ID, a self pair and a negative value.
class FlowRoad : public maptest::SampleStates {
 protected:
  // The map type is registered and the worksheet attached before any test runs. The first row
  // holds the column names, and column 0, the start PID, becomes the layer's ID column, leaving
  // columns 1 and 2 for the end PID and the value.
  void SetUp() override
  {
    SampleStates::SetUp();
    RegisterFlowMap();
    flows = CreateWorksheetDocument();
    ASSERT_NE(flows, nullptr);
    linktest::Fill(flows, {{"From", "To", "Tons"},
                           {"TX", "RI", "1"},
                           {"TX", "CA", "1.5"},
                           {"CA", "NY", "2"},
                           {"NY", "ZZ", "50"},
                           {"FL", "FL", "50.5"},
                           {"WA", "TX", "-5"},
                           {"MT", "OH", "100"},
                           {"OH", "GA", "100.25"}});
    AttachWorksheetToLayer(flows, layer, "", "");
    layer->m_idColumn = 0;
  }
  // A "Connect centroids" record of bin classes over the "Tons" column.
  static std::unique_ptr<FlowMapData> Record(int method, int count)
  {
    auto rec = std::make_unique<FlowMapData>();
    rec->flowMethod = FLOW_CONNECT_CENTROIDS;
    rec->dataMethod = FLOW_BIN_CLASSES;
    rec->endColumnPID = 1;
    rec->varColumn = 2;
    // Set before the resize, because a new class takes its stored limits only when the method is
    // "User Defined".
    rec->classMethod = method;
    ResizeFlowClasses(rec.get(), count);
    return rec;
  }
  // Lower and upper limit of each class in turn, so three classes give six numbers and a shared
  // border shows up twice.
  static std::vector<double> Limits(const FlowMapData& r)
  {
    std::vector<double> out;
    for (int i = 0; i < r.numClasses; ++i) {
      out.push_back(r.classes[i].min);
      out.push_back(r.classes[i].max);
    }
    return out;
  }

  LXWksDoc* flows = nullptr;
};

// Every row's value (the end objects are not asked for: global data) is
// classed; limits keep the values as they are, no whole-number rounding.
TEST_F(FlowRoad, ClassLimitsByEveryMethodKeepTheValuesAsTheyAre)
{
  // The limits are in the order in which Limits returns them: lower and upper of the first class,
  // then of the second, and so on.
  struct Case {
    int method;
    int count;
    std::vector<double> limits;
  };
  // The values: 1, 1.5, 2, 50, 50.5, 100, 100.25 (-5 left out).
  const Case cases[] = {
      // equal number: 7 values into 3: 3, 2, 2
      {CLASS_EQUAL_NUMBER, 3, {1, 50, 50, 100, 100, 100.25}},
      // equal intervals: (100.25 - 1) / 3 = 33.0833..., not floored to 33
      {CLASS_EQUAL_INTERVALS, 3, {1, 1 + 99.25 / 3, 1 + 99.25 / 3, 1 + 2 * 99.25 / 3, 1 + 2 * 99.25 / 3, 100.25}},
      // natural breaks: the three clusters; an upper limit is the smaller of
      // the group's last value + 1 and the next group's first value
      {CLASS_NATURAL_BREAKS, 3, {1, 3, 50, 51.5, 100, 100.25}},
  };
  for (const Case& c : cases) {
    auto rec = Record(c.method, c.count);
    DataStatistics stats;
    std::vector<double> values;
    ASSERT_TRUE(ClassifyFlowMap(layer, rec.get(), 0, 0, false, false, &stats, &values)) << c.method;
    EXPECT_EQ(values.size(), 7u);
    const std::vector<double> got = Limits(*rec);
    // The sizes must agree before the loop indexes both vectors.
    ASSERT_EQ(got.size(), c.limits.size()) << c.method;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], c.limits[i], 1e-12) << "method " << c.method << " limit " << i;
    // Neighbouring classes may share a border: with equal number, 50 is the upper limit of the
    // first class and the lower limit of the second. The counts must still add up to 7, so a value
    // on a border is counted once.
    int total = 0;
    double percent = 0;
    for (int i = 0; i < rec->numClasses; ++i) {
      total += rec->classes[i].count;
      percent += rec->classes[i].percentage;
    }
    EXPECT_EQ(total, 7) << c.method;
    EXPECT_NEAR(percent, 100.0, 1e-9) << c.method;
  }
}

TEST_F(FlowRoad, NegativesUserLimitsAndColumnsWithoutNumbers)
{
  // With absolute values -5 counts as 5.
  auto rec = Record(CLASS_EQUAL_NUMBER, 2);
  rec->flags |= FLOW_ABSOLUTE;
  std::vector<double> values;
  ASSERT_TRUE(ClassifyFlowMap(layer, rec.get(), 0, 0, false, false, nullptr, &values));
  // The seven values of the other tests and the 5 made from -5.
  EXPECT_EQ(values.size(), 8u);
  EXPECT_NE(std::find(values.begin(), values.end(), 5.0), values.end());
  // User limits: values outside are left out; the outer limits are the user's.
  rec = Record(CLASS_EQUAL_INTERVALS, 2);
  // The flag makes the limits passed to the call, 0 and 60, take effect. 1, 1.5, 2, 50 and 50.5
  // lie between them; 100 and 100.25 do not. The other calls pass 0 and 0 without the flag.
  rec->flags |= FLOW_USER_LIMITS;
  ASSERT_TRUE(ClassifyFlowMap(layer, rec.get(), 0, 60, false, false, nullptr, &values));
  EXPECT_EQ(values.size(), 5u);
  EXPECT_EQ(rec->classes[0].min, 0);
  EXPECT_EQ(rec->classes[1].max, 60);
  EXPECT_EQ(rec->classes[0].count + rec->classes[1].count, 5);
  // "Proportion": one class from the lowest to the highest value.
  rec = Record(CLASS_EQUAL_NUMBER, 4);
  // Four classes were asked for, but this data method replaces them with a single one and also
  // overwrites the class method.
  rec->dataMethod = FLOW_PROPORTION;
  ASSERT_TRUE(ClassifyFlowMap(layer, rec.get(), 0, 0, false, false, nullptr, nullptr));
  ASSERT_EQ(rec->numClasses, 1);
  EXPECT_EQ(rec->classMethod, CLASS_USER_DEFINED);
  EXPECT_EQ(rec->classes[0].min, 1);
  EXPECT_EQ(rec->classes[0].max, 100.25);
  EXPECT_EQ(rec->classes[0].count, 7);
  EXPECT_EQ(rec->classes[0].percentage, 100);
  // A column of texts: 5098 for connected centroids, 5122 over curves.
  for (int method : {FLOW_CONNECT_CENTROIDS, FLOW_OVERLAY_CURVES}) {
    // Cleared on each pass so that the message count is that of this one call. Column 1 holds the
    // end PIDs, which are not numbers.
    ui.dialogs.clear();
    rec = Record(CLASS_EQUAL_NUMBER, 2);
    rec->flowMethod = method;
    rec->varColumn = 1;
    EXPECT_FALSE(ClassifyFlowMap(layer, rec.get(), 0, 0, false, false, nullptr, nullptr));
    ASSERT_EQ(MessageIds().size(), 1u);
    EXPECT_EQ(MessageIds()[0], method == FLOW_CONNECT_CENTROIDS ? 5098 : 5122);
  }
  // Standard deviation with the count derived from the increment.
  rec = Record(CLASS_STD_DEVIATION, 2);
  rec->sdIncrement = 0.5;
  // The fifth argument asks for the count to be worked out from the increment. The values average
  // about 43.6 with a standard deviation of a little over 40, so steps of half a deviation need
  // more than four classes to cover 1 to 100.25, not the two that were set.
  ASSERT_TRUE(ClassifyFlowMap(layer, rec.get(), 0, 0, true, false, nullptr, nullptr));
  EXPECT_GT(rec->numClasses, 2);
  EXPECT_LE(rec->numClasses, 100);
  EXPECT_LE(rec->classes[0].min, 1.0);
  EXPECT_GE(rec->classes[rec->numClasses - 1].max, 100.25);
}

TEST_F(FlowRoad, NewClassesTakeTheStoredValuesOrTheDefaultsEachInItsRange)
{
  // The number at the end of a key is the class index from 0. Class 0 gets four values that are
  // out of range, class 1 gets usable ones, and class 2 gets none.
  auto& p = ProgramContext();
  ASSERT_TRUE(p.WriteVersionedProfileString("Flow Classes", "TextOffset0", "20000"));
  ASSERT_TRUE(p.WriteVersionedProfileString("Flow Classes", "Bulge0", "1.5"));
  ASSERT_TRUE(p.WriteVersionedProfileString("Flow Classes", "Shape0", "7"));
  ASSERT_TRUE(p.WriteVersionedProfileString("Flow Classes", "EndOffset0", "-3"));
  ASSERT_TRUE(p.WriteVersionedProfileString("Flow Classes", "TextOffset1", "-400"));
  ASSERT_TRUE(p.WriteVersionedProfileString("Flow Classes", "Bulge1", "-0.5"));
  ASSERT_TRUE(p.WriteVersionedProfileString("Flow Classes", "Shape1", "2"));
  ASSERT_TRUE(p.WriteVersionedProfileString("Flow Classes", "LineES1", "1 2 3.5"));
  ASSERT_TRUE(p.WriteVersionedProfileString("Flow Classes", "MinMax1", "10 20"));
  struct Expected {
    int textOffset, shape, endOffset;
    double bulge;
  };
  // The first row is what replaces the refused values: 20000 becomes 250 and a bulge of 1.5
  // becomes 0.2. The second row keeps what was stored, with 0 for the end offset that was not. The
  // third shows that defaults depend on the class: 0 and 0.1 where the first class has 250 and
  // 0.2.
  const Expected expected[] = {{250, 0, 0, 0.2}, {-400, 2, 0, -0.5}, {0, 0, 0, 0.1}};
  FlowMapData rec;
  rec.dataMethod = FLOW_BIN_CLASSES;
  rec.classMethod = CLASS_EQUAL_NUMBER;
  ResizeFlowClasses(&rec, 3);
  ASSERT_EQ(rec.numClasses, 3);
  for (int i = 0; i < 3; ++i) {
    const FlowClass& c = rec.classes[i];
    EXPECT_EQ(c.textOffset, expected[i].textOffset) << i;
    EXPECT_EQ(c.shape, expected[i].shape) << i;
    EXPECT_EQ(c.endOffset, expected[i].endOffset) << i;
    EXPECT_DOUBLE_EQ(c.bulge, expected[i].bulge) << i;
    // Names count from 1 while the stored keys count from 0.
    EXPECT_STREQ(c.name, ("Class " + std::to_string(i + 1)).c_str());
    EXPECT_EQ(c.font.flags, 13) << i;
    EXPECT_EQ(c.font.height, 10.0) << i;
    EXPECT_EQ(c.min, 0.0) << i;  // the stored limits only with "User Defined"
  }
  // The three numbers of "1 2 3.5" are the start, the end and the scale, in that order.
  EXPECT_EQ(rec.classes[1].lineEnds.start, 1);
  EXPECT_EQ(rec.classes[1].lineEnds.end, 2);
  EXPECT_EQ(rec.classes[1].lineEnds.scale, 3.5);
  // Existing classes stay; a new "User Defined" class takes its stored limits.
  rec.classes[0].bulge = 0.7;
  rec.classMethod = CLASS_USER_DEFINED;
  FlowMapData two;
  two.dataMethod = FLOW_BIN_CLASSES;
  two.classMethod = CLASS_USER_DEFINED;
  // Grown in two steps so that class 1 is the only new one in the second call; it then reads
  // "MinMax1", stored above as 10 and 20.
  ResizeFlowClasses(&two, 1);
  ResizeFlowClasses(&two, 2);
  EXPECT_EQ(two.classes[1].min, 10);
  EXPECT_EQ(two.classes[1].max, 20);
  // Shrinking drops classes from the end. Class 0 keeps the bulge of 0.7 set by hand and is not
  // filled from the defaults again.
  ResizeFlowClasses(&rec, 1);
  ASSERT_EQ(rec.numClasses, 1);
  EXPECT_EQ(rec.classes[0].bulge, 0.7);
  // Out of range counts are held to 1..100.
  ResizeFlowClasses(&rec, 1000);
  EXPECT_EQ(rec.numClasses, 100);
}

// Chooses "Connect centroids", "Bin classes", the From / To / Tons columns,
// 3 classes of equal number.
void MakeThreeClasses(CWnd* d)
{
  // Boxes 120 and 134 hold the flow method and the data method; 302, 119 and 101 hold the start
  // PID, end PID and value columns. The choices match what Record sets up without a dialog.
  Choose(d, 120, FLOW_CONNECT_CENTROIDS);
  Choose(d, 134, FLOW_BIN_CLASSES);
  Choose(d, 302, 0);
  Choose(d, 119, 1);
  Choose(d, 101, 2);
  // Only the text is set here. The kill focus notification plays the user leaving the box, so that
  // the dialog takes over the 3.
  d->SetDlgItemText(124, "3");
  Command(d, 124, EN_KILLFOCUS);
  Choose(d, 127, CLASS_EQUAL_NUMBER);
}

TEST_F(FlowRoad, TheMapCommandMakesAFlowMapThroughItsDialogInOneUndoStep)
{
  // Filled while the dialog is open and checked after it has closed, when its window can no longer
  // be asked.
  std::string caption;
  bool okEnabled = false;
  // Queued before the command because the command does not return until the dialog closes. The
  // action runs inside the modal dialog and has to end it, here with OK.
  AfxQueueModalAction([&](CWnd* d) {
    CString text;
    d->GetWindowText(text);
    caption = text;
    CPicture picture;
    EXPECT_TRUE(GrabWindowPicture(d, picture));
    EXPECT_GT(picture.width, 200);
    // kept for a look where the test pictures are asked for
    if (const char* out = std::getenv("LX_TEST_OUTPUT_DIR"); out && *out)
      SavePicture((std::string(out) + "/flow-map-dialog-519.png").c_str(), picture);
    MakeThreeClasses(d);
    // Read before the click: a command message sent straight to the dialog does not pass through
    // the button, so it would not show whether the button was enabled.
    okEnabled = d->GetDlgItem(IDOK)->IsWindowEnabled();
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_FLOW, false, ""));
  EXPECT_EQ(caption, "Flow Map");
  EXPECT_TRUE(okEnabled);
  ASSERT_EQ(layer->GetMapType(), MAP_FLOW);
  auto* rec = dynamic_cast<FlowMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->flowMethod, FLOW_CONNECT_CENTROIDS);
  EXPECT_EQ(rec->dataMethod, FLOW_BIN_CLASSES);
  EXPECT_EQ(rec->endColumnPID, 1);
  EXPECT_EQ(rec->varColumn, 2);
  ASSERT_EQ(rec->numClasses, 3);
  // The same equal number classes as in the classification test, so the outer limits are the
  // lowest and highest of the seven values that are not negative.
  EXPECT_EQ(rec->classes[0].min, 1);
  EXPECT_EQ(rec->classes[2].max, 100.25);
  EXPECT_EQ(rec->classes[0].count + rec->classes[1].count + rec->classes[2].count, 7);
  // The defaults of the next new flow map.
  int32_t stored = 0;
  ASSERT_TRUE(GetDefSetInt(DS_flNumClasses, 0, stored, DSCHECK_GE_LE, 1, 100));
  EXPECT_EQ(stored, 3);
  // Key 2 belongs to the last of the three classes, so the whole table was stored and not just its
  // first row.
  EXPECT_FALSE(ProgramContext().GetVersionedProfileString("Flow Classes", "Line2", "").IsEmpty());
  EXPECT_FALSE(ProgramContext().GetVersionedProfileString("Flow Classes", "MinMax0", "").IsEmpty());
  // One step: Undo gives the base map.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
}

TEST_F(FlowRoad, ApplyThenCancelKeepsTheAppliedMapAsOneStep)
{
  AfxQueueModalAction([&](CWnd* d) {
    MakeThreeClasses(d);
    // Presses Apply, which puts the map on the layer while the dialog stays open. The Cancel that
    // follows must neither take the map back nor add a second undo step.
    Command(d, 12321, BN_CLICKED);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  // Read before the command runs the dialog, so the difference covers Apply and Cancel together.
  const int before = doc->m_nUndoCount;
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_FLOW, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_FLOW);
  EXPECT_EQ(doc->m_nUndoCount, before + 1);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
}

TEST_F(FlowRoad, ProportionOverlayCurvesAndARefusedBulgeInTheDialog)
{
  // The starting values are the opposite of what is expected, or impossible, so the checks after
  // the dialog fail if the action never ran.
  struct Seen {
    int classes = 0, method = -1;
    bool widthEnabled = false, countEnabled = true;
    std::vector<std::string> overlayCells;
    double bulge = 0;
    std::vector<int> messages;
  } seen;
  AfxQueueModalAction([&](CWnd* d) {
    auto* dlg = static_cast<CFlowMapDlg*>(d);
    MakeThreeClasses(d);
    // "Proportion": one "User Defined" class over the data, only the widths.
    Choose(d, 134, FLOW_PROPORTION);
    // The edit copy is the dialog's own record. Choices change it at once, while the layer keeps
    // its base map until Apply or OK.
    seen.classes = dlg->GetEditCopy()->numClasses;
    seen.method = dlg->GetEditCopy()->classMethod;
    seen.widthEnabled = d->GetDlgItem(104)->IsWindowEnabled();
    seen.countEnabled = d->GetDlgItem(124)->IsWindowEnabled();
    EXPECT_EQ(dlg->GetEditCopy()->classes[0].min, 1);
    EXPECT_EQ(dlg->GetEditCopy()->classes[0].max, 100.25);
    // "Overlay curves": the centroid columns do not apply.
    Choose(d, 134, FLOW_BIN_CLASSES);
    Choose(d, 120, FLOW_OVERLAY_CURVES);
    vkc::CTableCtl* table = dlg->GetClassTable();
    // Column 7, the line, is left out of the list because it still applies to curves.
    for (int column : {4, 5, 6, 8, 9, 10})
      seen.overlayCells.push_back(table->GetCellText(0, column));
    // Kept for comparison: in overlay mode a click on the shape cell must leave it as it is.
    const int shape = dlg->GetEditCopy()->classes[0].shape;
    dlg->OnCellClick(0, 4);  // ignored
    EXPECT_EQ(dlg->GetEditCopy()->classes[0].shape, shape);
    // Back to centroids; a bent class, a bulge of 1.5 refused, then 0.5.
    Choose(d, 120, FLOW_CONNECT_CENTROIDS);
    dlg->OnCellClick(0, 4);
    // Each click moves to the next of three shapes and wraps around, so 0 becomes 1 and 2 becomes
    // 0.
    EXPECT_EQ(dlg->GetEditCopy()->classes[0].shape, (shape + 1) % 3);
    // The bulge is edited on a bent class, so one more click is made if the first ended on the
    // straight shape.
    if (dlg->GetEditCopy()->classes[0].shape == FLOW_STRAIGHT)
      dlg->OnCellClick(0, 4);
    // Queued actions are taken in order, one for each dialog. The first enters 1.5, which is
    // refused with a message, and the second then enters 0.5, which is accepted. Both must be
    // queued before the cell click that opens the value dialog.
    AfxQueueModalAction([](CWnd* v) {
      v->SetDlgItemText(100, "1.5");
      Command(v, IDOK, BN_CLICKED);
    });
    AfxQueueModalAction([](CWnd* v) {
      v->SetDlgItemText(100, "0.5");
      Command(v, IDOK, BN_CLICKED);
    });
    ui.dialogs.clear();
    dlg->OnCellClick(0, 5);
    // Copied now because the message list is cleared again for the next click.
    seen.messages = MessageIds();
    if (!ui.dialogs.empty()) {
      EXPECT_NE(ui.dialogs[0].text.find("-1"), std::string::npos) << ui.dialogs[0].text;
      EXPECT_NE(ui.dialogs[0].text.find("<= 1"), std::string::npos) << ui.dialogs[0].text;
    }
    seen.bulge = dlg->GetEditCopy()->classes[0].bulge;
    // The share and count cannot be edited.
    ui.dialogs.clear();
    dlg->OnCellClick(0, 2);
    // A 0 stands for "no message", so a missing one shows up as a wrong number in the comparison
    // below and nothing is read from an empty list.
    seen.messages.push_back(MessageIds().empty() ? 0 : MessageIds()[0]);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  // The command returns true although the dialog was cancelled, so the map type checked at the end
  // is what tells whether a map was made.
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_FLOW, false, ""));
  EXPECT_EQ(seen.classes, 1);
  EXPECT_EQ(seen.method, CLASS_USER_DEFINED);
  EXPECT_TRUE(seen.widthEnabled);
  EXPECT_FALSE(seen.countEnabled);
  EXPECT_EQ(seen.overlayCells, std::vector<std::string>(6, "N/A"));
  EXPECT_EQ(seen.bulge, 0.5);
  EXPECT_EQ(seen.messages, (std::vector<int>{5051, 5059}));
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);  // cancelled
}

// The "Line/Width", "Font" and "Lead/Width" cells open the line and text
// dialogs on the class: what OK chose reaches the class, its cell shows it
// and the applied record keeps it; Cancel changes nothing.
TEST_F(FlowRoad, TheLineFontAndLeadCellsEditTheClassThroughTheAttributeDialogs)
{
  const COLORREF lineColour = vkc::GetPaletteColor(24), leadColour = vkc::GetPaletteColor(22);
  // The pixel counts tell line and lead apart by colour alone, so the two must differ.
  ASSERT_NE(lineColour, leadColour);
  int linePixels = -1, leadPixels = -1, linePixelsBefore = -1;
  FlowClass first;
  AfxQueueModalAction([&](CWnd* d) {
    auto* dlg = static_cast<CFlowMapDlg*>(d);
    MakeThreeClasses(d);
    // The font and lead cells are edited with both boxes ticked. Ticking a box from code sends no
    // click, so the click is sent as well.
    for (int box : {137, 138}) {  // "Display label" and its lead
      d->CheckDlgButton(box, 1);
      Command(d, box, BN_CLICKED);
    }
    // A copy taken before the edits; the cancelled dialogs on the first class are measured against
    // it at the end.
    first.CopyFrom(dlg->GetEditCopy()->classes[0]);
    vkc::CTableCtl* table = dlg->GetClassTable();
    // Counts the pixels of one colour inside a table cell, as drawn on the screen. A failed grab
    // gives -1, which passes neither the check for 0 nor those for more than 3.
    const auto count = [&](int row, int column, COLORREF colour) {
      // Lets waiting paint messages through first; otherwise the picture could show the cell as it
      // was before the edit.
      AfxPumpMessages();
      CPicture shot;
      if (!GrabWindowPicture(table, shot))
        return -1;
      const RECT r = table->GetCellRect(row, column);
      // A COLORREF has red in its low byte while the picture has red in its high one, so the bytes
      // are swapped: pure red is 0x0000FF in the first and 0xFF0000 in the second.
      const uint32_t want = (uint32_t(GetRValue(colour)) << 16) | (uint32_t(GetGValue(colour)) << 8) | GetBValue(colour);
      int n = 0;
      // The cell is cut to the picture's edges, so a cell partly outside the table window never
      // leads to a read beyond the picture.
      for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, shot.height); ++y)
        for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, shot.width); ++x)
          n += (shot.At(x, y) & 0xFFFFFF) == want;
      return n;
    };
    // Must be 0, so that pixels of this colour found later can only come from the edit.
    linePixelsBefore = count(1, 7, lineColour);
    // Queues two actions for two nested dialogs. The first runs in the line dialog and drops down
    // the colour button, which opens the popup; the second runs in that popup and clicks the
    // colour. Only then does the first go on to OK. It has to be called before the cell click that
    // opens the line dialog.
    const auto pickColour = [](int index) {
      AfxQueueModalAction([](CWnd* l) {
        static_cast<vkc::CColorButton*>(l->GetDlgItem(vkc::IDC_LA_COLOR))->DropDown();
        Command(l, IDOK, BN_CLICKED);
      });
      AfxQueueModalAction([index](CWnd* c) { static_cast<vkc::CColorPopupDlg*>(c)->GetTableCtl()->ClickItem(index); });
    };
    pickColour(24);
    dlg->OnCellClick(1, 7);
    pickColour(22);
    dlg->OnCellClick(1, 10);
    // The same pattern for the font cell: the action waits in the queue until the click on column
    // 8 opens the text dialog.
    AfxQueueModalAction([](CWnd* f) {
      f->CheckDlgButton(IDC_TP_BOLD, 1);
      Command(f, IDC_TP_BOLD, BN_CLICKED);
      Command(f, IDOK, BN_CLICKED);
    });
    dlg->OnCellClick(1, 8);
    // cancelled edits of the first class
    AfxQueueModalAction([](CWnd* l) {
      static_cast<vkc::CColorButton*>(l->GetDlgItem(vkc::IDC_LA_COLOR))->DropDown();
      Command(l, IDCANCEL, BN_CLICKED);
    });
    // The popup does deliver a colour here, but the line dialog around it ends with Cancel, so the
    // choice must not reach the class.
    AfxQueueModalAction([](CWnd* c) { static_cast<vkc::CColorPopupDlg*>(c)->GetTableCtl()->ClickItem(24); });
    dlg->OnCellClick(0, 7);
    AfxQueueModalAction([](CWnd* f) {
      f->CheckDlgButton(IDC_TP_ITALIC, 1);
      Command(f, IDC_TP_ITALIC, BN_CLICKED);
      Command(f, IDCANCEL, BN_CLICKED);
    });
    dlg->OnCellClick(0, 8);
    // Counted after all edits and before OK, since the table is gone once the dialog closes.
    linePixels = count(1, 7, lineColour);
    leadPixels = count(1, 10, leadColour);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_FLOW, false, ""));
  auto* rec = dynamic_cast<FlowMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->numClasses, 3);
  EXPECT_EQ(rec->classes[1].line.color, lineColour);
  EXPECT_EQ(rec->classes[1].leadLine.color, leadColour);
  EXPECT_NE(rec->classes[1].font.flags & vkc::FONT_BOLD, 0);
  // The first class saw only cancelled dialogs, so its line colour and font flags equal the copy.
  EXPECT_EQ(rec->classes[0].line.color, first.line.color);
  EXPECT_EQ(rec->classes[0].font.flags, first.font.flags);
  EXPECT_EQ(linePixelsBefore, 0);
  EXPECT_GT(linePixels, 3);
  EXPECT_GT(leadPixels, 3);
}

TEST_F(FlowRoad, UserDefinedLimitsOutOfOrderAreRefusedWith5071)
{
  // The dialog is never shown; it is filled from the layer and its check is called directly.
  CFlowMapDlg dialog(layer, nullptr);
  ASSERT_EQ(dialog.InitFromLayer(false, FLOW_CONNECT_CENTROIDS, 0, 1, 2), 1);
  // A reference to the dialog's own record, so every change below is what the next validation
  // looks at.
  FlowMapData& r = *dialog.GetEditCopy();
  r.dataMethod = FLOW_BIN_CLASSES;
  r.classMethod = CLASS_USER_DEFINED;
  ResizeFlowClasses(&r, 3);
  // Each class starts where the one before it ends, which is allowed: an equal border is not an
  // overlap.
  const double limits[][2] = {{0, 10}, {10, 60}, {60, 101}};
  for (int i = 0; i < 3; ++i) {
    r.classes[i].min = limits[i][0];
    r.classes[i].max = limits[i][1];
  }
  EXPECT_TRUE(dialog.ValidateFlowClasses());
  r.classes[1].min = 5;  // below the previous class's upper limit
  EXPECT_FALSE(dialog.ValidateFlowClasses());
  ASSERT_FALSE(MessageIds().empty());
  EXPECT_EQ(MessageIds().back(), 5071);
  // The message counts classes from 1, so index 1 is "Class 2".
  EXPECT_NE(ui.dialogs.back().text.find("Class 2"), std::string::npos) << ui.dialogs.back().text;
  // Puts the second class right again, so that the third is the only one left to refuse.
  r.classes[1].min = 10;
  r.classes[2].min = 200;  // above its own upper limit
  EXPECT_FALSE(dialog.ValidateFlowClasses());
  EXPECT_NE(ui.dialogs.back().text.find("Class 3"), std::string::npos) << ui.dialogs.back().text;
}

TEST_F(FlowRoad, ReopeningRebuildsTheFlowMapWithoutTheDialog)
{
  AfxQueueModalAction([&](CWnd* d) {
    MakeThreeClasses(d);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_FLOW, false, ""));
  ASSERT_EQ(layer->GetMapType(), MAP_FLOW);
  const std::string path = (dir / "flows.vkm").string();
  // The flows table is saved as a file the document can link again.
  const std::string table = WriteText("flows.csv",
                                      "From,To,Tons\nTX,RI,1\nTX,CA,1.5\nCA,NY,2\nNY,ZZ,50\nFL,FL,50.5\n"
                                      "WA,TX,-5\nMT,OH,100\nOH,GA,100.25\n");
  std::snprintf(layer->m_dataPath, sizeof layer->m_dataPath, "%s", table.c_str());
  char linkPath[256];
  std::snprintf(linkPath, sizeof linkPath, "%s", table.c_str());
  // The layer is linked to the file before saving, because the worksheet built in memory by SetUp
  // has no file that the reopened document could read its flows from.
  ASSERT_TRUE(LinkDataFileToLayer(layer, nullptr, linkPath, "", nullptr, false));
  ASSERT_TRUE(SaveDocumentFile(*doc, path.c_str()));
  auto* rec = dynamic_cast<FlowMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  bool dialogOpened = false;
  // A trap: it runs only if opening the document brings up a dialog, and then closes it so that
  // the test fails at the check instead of waiting for input.
  AfxQueueModalAction([&](CWnd* d) {
    dialogOpened = true;
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  CPlotDoc reopened;
  // Makes the second document the current one while it is opened and compared.
  CurrentDocScope scope(&reopened, nullptr);
  ASSERT_TRUE(OpenDocumentFile(reopened, path.c_str()));
  EXPECT_FALSE(dialogOpened);
  // The trap was not sprung and is still queued; left there it would fire in the next dialog of a
  // later test.
  AfxClearModalActions();
  auto* loaded = dynamic_cast<FlowMapData*>(reopened.GetActiveLayer()->GetMapTypeData());
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->numClasses, rec->numClasses);
  // Compared for exact equality: saving, loading and rebuilding must not shift a limit by even a
  // rounding error.
  for (int i = 0; i < rec->numClasses; ++i) {
    EXPECT_EQ(loaded->classes[i].min, rec->classes[i].min) << i;
    EXPECT_EQ(loaded->classes[i].max, rec->classes[i].max) << i;
    EXPECT_EQ(loaded->classes[i].shape, rec->classes[i].shape) << i;
    EXPECT_EQ(loaded->classes[i].bulge, rec->classes[i].bulge) << i;
  }
  // Rebuilding the map on opening must not leave a step that the user could undo.
  EXPECT_EQ(reopened.m_nUndoCount, 0);
}

}  // namespace

namespace {

// The flows table's rows through the installed row source.
std::unique_ptr<FlowRowSource> FlowRows(PlotLayer* layer)
{
  // The setter returns the factory that was installed before, so setting null reads it and the
  // next line puts it back. With no factory installed the result is null, which the callers check
  // before use.
  const FlowRowSourceFactory factory = SetFlowRowSourceFactory(nullptr);
  SetFlowRowSourceFactory(factory);
  return factory ? factory(layer, 0, 1, 2) : nullptr;
}

TEST_F(FlowRoad, LinkedStatisticsCountTheRowsAndTakeThoseWhoseEndsAreObjects)
{
  std::unique_ptr<FlowRowSource> rows = FlowRows(layer);
  ASSERT_NE(rows, nullptr);
  struct Case {
    bool global;
    WORD negative;
    std::vector<double> active;
  };
  // Without global data both IDs of a row must name an object, which drops the 50 of NY - ZZ. FL -
  // FL stays, since a row from an object to itself has both ends. With global data the 50 returns,
  // and -5 is skipped, made positive or used as it is.
  const Case cases[] = {
      // NY - ZZ has no end object; WA - TX is negative
      {false, NEGATIVE_SKIP, {1, 1.5, 2, 50.5, 100, 100.25}},
      {false, NEGATIVE_ABSOLUTE, {1, 1.5, 2, 5, 50.5, 100, 100.25}},
      {true, NEGATIVE_SKIP, {1, 1.5, 2, 50, 50.5, 100, 100.25}},
      {true, NEGATIVE_USE, {-5, 1, 1.5, 2, 50, 50.5, 100, 100.25}},
  };
  for (const Case& c : cases) {
    StatisticsOptions options;
    options.global = c.global;
    options.negativeMode = c.negative;
    DataStatistics stats;
    std::vector<double> sorted;
    double low = 0, high = 0;
    ASSERT_EQ(ComputeLinkedColumnStatistics(*rows, layer->GetDisplayList(), options, &low, &high, &stats, &sorted),
              static_cast<int>(c.active.size()))
        << c.global << c.negative;
    EXPECT_EQ(sorted, c.active);
    // count and active differ: the first holds all 8 rows in each case, the second only those
    // whose value was taken.
    EXPECT_EQ(stats.count, 8);  // every row with two IDs and a number
    EXPECT_EQ(stats.active, static_cast<int>(c.active.size()));
    EXPECT_EQ(low, c.active.front());
    EXPECT_EQ(high, c.active.back());
    const double mean = std::accumulate(c.active.begin(), c.active.end(), 0.0) / c.active.size();
    EXPECT_NEAR(stats.mean, mean, 1e-12);
  }
  // Limits leave the values outside out.
  StatisticsOptions limited;
  limited.negativeMode = NEGATIVE_SKIP;
  // From 1.5 to 60, and a value on the limit is kept. 1 is too low, 100 and 100.25 are too high,
  // and 50 is missing because its row has no end object, which leaves three values.
  limited.limits = true;
  limited.lower = 1.5;
  limited.upper = 60;
  DataStatistics stats;
  std::vector<double> sorted;
  double low = 0, high = 0;
  EXPECT_EQ(ComputeLinkedColumnStatistics(*rows, layer->GetDisplayList(), limited, &low, &high, &stats, &sorted), 3);
  EXPECT_EQ(sorted, (std::vector<double>{1.5, 2, 50.5}));
  EXPECT_EQ(low, 1.5);
  // With limits set, the upper bound returned is the limit of 60 and not the largest value found,
  // 50.5.
  EXPECT_EQ(high, 60);
}

TEST_F(FlowRoad, PairedStatisticsNameTwoDifferentObjectsSortedByValue)
{
  std::unique_ptr<FlowRowSource> rows = FlowRows(layer);
  ASSERT_NE(rows, nullptr);
  StatisticsOptions options;
  options.negativeMode = NEGATIVE_ABSOLUTE;
  DataStatistics stats;
  std::vector<ObjectValueRecord> pairs;
  // not NY - ZZ (no end), not FL - FL (the same object)
  ASSERT_EQ(ComputePairedStatistics(*rows, layer->GetDisplayList(), options, &stats, &pairs), 6);
  // In order of value, not of rows: WA - TX counts as 5 and so comes between 2 and 100.
  const char* expected[][2] = {{"TX", "RI"}, {"TX", "CA"}, {"CA", "NY"}, {"WA", "TX"}, {"MT", "OH"}, {"OH", "GA"}};
  const double values[] = {1, 1.5, 2, 5, 100, 100.25};
  for (size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(Pid(pairs[i].object), expected[i][0]) << i;
    EXPECT_EQ(Pid(pairs[i].second), expected[i][1]) << i;
    EXPECT_EQ(pairs[i].value, values[i]) << i;
  }
  EXPECT_EQ(stats.min, 1);
  EXPECT_EQ(stats.max, 100.25);
  EXPECT_EQ(stats.active, 6);
  EXPECT_EQ(stats.count, 6) << "rows naming no pair are not counted";
  // WA - TX's -5 left out: counted, not active
  options.negativeMode = NEGATIVE_SKIP;
  // The same stats and pairs are passed again and must be replaced, not added to: five pairs, not
  // eleven.
  ASSERT_EQ(ComputePairedStatistics(*rows, layer->GetDisplayList(), options, &stats, &pairs), 5);
  EXPECT_EQ(stats.count, 6);
  EXPECT_EQ(stats.active, 5);
}

TEST_F(FlowRoad, StatisticsByAreaGiveEveryObjectWithItsValueSortedByValue)
{
  // A state's value is that of a flows row starting there (TX starts two:
  // which one the ID search meets first); every area of a state (islands
  // are areas of their own) counts.
  const std::map<std::string, std::set<double>> first = {{"TX", {1, 1.5}}, {"CA", {2}},   {"NY", {50}},
                                                         {"FL", {50.5}},   {"MT", {100}}, {"OH", {100.25}}};
  // Counted from the display list instead of written as a number, because a state made of several
  // areas gives one record for each of them.
  size_t expected = 0;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind == DOK_AREA && first.count(Pid(o)))
      ++expected;
  }
  // Column 0 holds the IDs and column 2 the values; the end PIDs play no part here.
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, 0, 2);
  StatisticsOptions options;
  options.negativeMode = NEGATIVE_SKIP;  // WA's -5 is left out
  DataStatistics stats;
  std::vector<ObjectValueRecord> objects;
  ASSERT_EQ(ComputeColumnStatisticsByArea(*values, options, &stats, &objects), static_cast<int>(expected));
  for (size_t i = 0; i < objects.size(); ++i) {
    // Looks up the state's possible values and asks whether this is one of them. A PID outside the
    // table, such as WA with its skipped -5, makes at() throw and so fails the test.
    EXPECT_EQ(first.at(Pid(objects[i].object)).count(objects[i].value), 1u) << i << " " << objects[i].value;
    if (i > 0) {
      EXPECT_LE(objects[i - 1].value, objects[i].value);
    }
  }
  EXPECT_EQ(stats.active, static_cast<int>(expected));
  EXPECT_EQ(stats.min, 1);
  EXPECT_EQ(stats.max, 100.25);
}

}  // namespace
