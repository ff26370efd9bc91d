// Pin maps end to end: the sample states imported, the sample data (whose
// rows hold each state's centroid) linked; command 1087 runs the "Pin Map"
// sheet off screen with the "Coordinate" method and three classes of the
// area; the pins, their places and markers, the picture, save and reopen,
// undo; frequency, a cancelled creation, a failed store, labels kept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "afx/Controls.h"
#include "VoDivUze3/TableCtl.h"
#include "afx/PropSheet.h"
#include "base/Undo.h"
#include "document/DocumentFile.h"
#include "document/PageCoordinates.h"
#include "maps/PinCreation.h"
#include "maps/PinLocations.h"
#include "maps/PinMap.h"
#include "maps/PinMapSheet.h"
#include "link/WorksheetLinks.h"
#include "maps/tests/symbol_road_support.h"
#include "objects/DL_Area.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "shell/DefaultSettings.h"
#include "maps/Classification.h"
#include "win/crtformat.h"
#include "win/messages.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

// Zero-based worksheet columns. The generated file of the thousand-row test keeps the same layout,
// so QueueSheet serves both.
constexpr int kArea = 2, kLongitude = 3, kLatitude = 4;

// SendMessage returns only after the handler has run, so the effects of a command can be checked
// on the next line. The low word carries the control and the high word the notification code.
void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }
CWnd* Page(CWnd* d, int i)
{
  // The page is activated before it is used, since a property page gets its window and controls
  // only when it is first shown.
  static_cast<CPropertySheet*>(d)->SetActivePage(i);
  return static_cast<CPropertySheet*>(d)->GetPage(i);
}
void Choose(CWnd* page, int id, int index)
{
  // SetCurSel changes the selection without notifying the parent, so the change message is sent by
  // hand; without it the page would not react to the choice.
  static_cast<CComboBox*>(page->GetDlgItem(id))->SetCurSel(index);
  Command(page, id, CBN_SELCHANGE);
}

class PinRoad : public maptest::StatesRoad {
 protected:
  void SetUp() override
  {
    StatesRoad::SetUp();
    RegisterPinMap();
    SetPrepareLayerHook(PrepareLayerForThematicMap);
    // The extent is taken once, before any pin exists. Every picture of a test then shows the same
    // window, and two of them can be compared pixel by pixel.
    extent = layer->GetExtent();
  }
  void TearDown() override
  {
    // The hooks are set through free functions and would outlive the test, so a refusing store
    // hook could make the next test fail.
    SetPinStoreHook(nullptr);
    SetPinMapDialogRunner(nullptr);
    StatesRoad::TearDown();
  }
  // The sheet on the command's road: coordinates in D and E, three classes
  // of the area, every frequency-th row.
  void QueueSheet(int frequency, bool ok = true)
  {
    // The action is queued before the command runs and is carried out once the modal sheet opens.
    // The arguments are captured by value because QueueSheet has returned by then.
    AfxQueueModalAction([this, frequency, ok](CWnd* d) {
      CWnd* general = Page(d, 0);
      Choose(general, 101, 0);
      Choose(general, 302, 0);
      Choose(general, 107, kLongitude);
      Choose(general, 108, kLatitude);
      CWnd* classes = Page(d, 2);
      Choose(classes, 118, 1);
      Choose(classes, 109, kArea);
      Choose(classes, 103, 0);
      // Control numbers are per page: 101 is a combo box on the first page but the edit field for
      // the number of classes here.
      classes->SetDlgItemText(101, "3");
      classes->SetDlgItemText(125, std::to_string(frequency).c_str());
      Command(d, ok ? IDOK : IDCANCEL, BN_CLICKED);
      // A sheet that accepted the command is gone by now. One that refused it is still visible and
      // has to be cancelled, or the modal call would not return to the test. The flag keeps which
      // of the two happened.
      stayedOpen = d->GetSafeHwnd() && d->IsWindowVisible();
      if (stayedOpen)
        Command(d, IDCANCEL, BN_CLICKED);
    });
  }
  std::vector<DL_Point*> Pins()
  {
    std::vector<DL_Point*> out;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      // Points without the pin mark are passed over, so other point objects on the layer do not
      // count as pins.
      if (o->m_kind == DOK_POINT && (static_cast<DL_Point*>(o)->m_options & PIN_POINT_MARK))
        out.push_back(static_cast<DL_Point*>(o));
    }
    return out;
  }
  DL_Area* State(const std::string& pid)
  {
    DL_Area* best = nullptr;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      DL_Text* label = o->m_kind == DOK_AREA ? o->GetPIDLabel() : nullptr;
      // Several areas may carry the same PID, such as the parts of a state with islands. The
      // largest one is taken, and null is returned when no label matches.
      if (label && std::string(label->m_text) == pid && (!best || o->GetArea() > best->GetArea()))
        best = static_cast<DL_Area*>(o);
    }
    return best;
  }
  std::vector<COLORREF> Shot(CPlotDoc& d) { return Picture(d, extent, 800, 500); }
  RECT extent{};
  bool stayedOpen = false;
};

TEST_F(PinRoad, CoordinatesGiveOnePinPerStateAtItsCentroid)
{
  const std::vector<COLORREF> base = Shot(*doc);
  const int before = doc->m_nUndoCount;
  QueueSheet(1);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PIN, false, ""));
  EXPECT_FALSE(stayedOpen);
  ASSERT_EQ(layer->GetMapType(), MAP_PIN);
  // All 49 pins with their labels, and the change of map type, make up a single undo step.
  EXPECT_EQ(doc->m_nUndoCount, before + 1);
  auto* rec = dynamic_cast<PinMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->locMethod, PINLOC_COORDINATE);
  EXPECT_EQ(rec->pinMethod, PIN_NUMERIC_CLASSES);
  ASSERT_EQ(rec->numClasses, 3);
  const std::vector<DL_Point*> pins = Pins();
  ASSERT_EQ(pins.size(), 49u);
  std::set<int> rows;
  int inside = 0;
  for (DL_Point* pin : pins) {
    // A pin's ID number is its worksheet row, which leads back to the coordinates and the area it
    // was made from. Collecting the rows in a set also shows that no row has two pins.
    rows.insert(pin->m_idNumber);
    double lon = 0, lat = 0, area = 0;
    ASSERT_TRUE(PinCellNumber(sheet, pin->m_idNumber, kLongitude, &lon));
    ASSERT_TRUE(PinCellNumber(sheet, pin->m_idNumber, kLatitude, &lat));
    ASSERT_TRUE(PinCellNumber(sheet, pin->m_idNumber, kArea, &area));
    // Where the document's transform puts the row's coordinates.
    GPOINT map{lon, lat}, page{};
    MapToPage(*doc, &map, &page, 1);
    EXPECT_NEAR(pin->m_position.x, page.x, 1e-6);
    EXPECT_NEAR(pin->m_position.y, page.y, 1e-6);
    // The PID label holds the row's state, whose outline holds the pin.
    ASSERT_NE(pin->GetPIDLabel(), nullptr);
    const std::string pid(pin->GetPIDLabel()->m_text);
    DL_Area* state = State(pid);
    ASSERT_NE(state, nullptr) << pid;
    const RECT& b = state->m_bounds;
    // The comparison yields 0 or 1 and is added up. Page y grows downwards, so top is the smaller
    // bound.
    inside += page.x >= b.left && page.x <= b.right && page.y >= b.top && page.y <= b.bottom;
    // The marker of the row's class.
    const int cls = FindValueClass(rec->classes, rec->numClasses, area);
    // A negative class means that the value lies in none; it must be ruled out before it is used
    // as an index.
    ASSERT_GE(cls, 0);
    EXPECT_EQ(pin->m_marker.fillColor, rec->classes[cls].marker.fillColor) << pid;
    EXPECT_EQ(pin->m_marker.symbol, rec->classes[cls].marker.symbol) << pid;
  }
  EXPECT_GE(inside, 47);  // a centroid of a curved state may fall outside its box
  EXPECT_EQ(rows.size(), 49u);
  EXPECT_EQ(*rows.begin(), 1);  // the title row is skipped
  const std::vector<COLORREF> shot = Shot(*doc);
  EXPECT_TRUE(shot != base);

  // Saved and reopened: no dialog, no step, the same pins and picture.
  const std::string path = (dir / "pins.vkm").string();
  ASSERT_TRUE(SaveDocumentFile(*doc, path.c_str()));
  // LX_KEEP_ROAD_MAPS names a folder that keeps the saved map, to be opened
  // in the program.
  if (const char* keep = std::getenv("LX_KEEP_ROAD_MAPS"))
    std::filesystem::copy_file(path, std::string(keep) + "/pins.vkm", std::filesystem::copy_options::overwrite_existing);
  bool dialog = false;
  // This action runs only if opening the file brings up a dialog. It then notes the fact and
  // closes the dialog, so that the test fails instead of waiting.
  AfxQueueModalAction([&](CWnd* d) {
    dialog = true;
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  CPlotDoc reopened;
  {
    // The reopened document is the current one only inside these braces. The undo further down
    // must act on the fixture's document again.
    CurrentDocScope scope(&reopened, nullptr);
    ASSERT_TRUE(OpenDocumentFile(reopened, path.c_str()));
    EXPECT_EQ(reopened.m_nUndoCount, 0);
  }
  EXPECT_FALSE(dialog);
  // The unused action is still queued and refers to local variables, so it is removed before a
  // later dialog can pick it up.
  AfxClearModalActions();
  auto* loaded = dynamic_cast<PinMapData*>(reopened.GetActiveLayer()->GetMapTypeData());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->xColumn, kLongitude);
  EXPECT_EQ(loaded->yColumn, kLatitude);
  EXPECT_EQ(loaded->numClasses, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(loaded->classes[i].min, rec->classes[i].min);
    EXPECT_EQ(loaded->classes[i].max, rec->classes[i].max);
  }
  // The pictures are compared pixel by pixel, which also covers what the record checks above leave
  // out, such as markers and places.
  EXPECT_TRUE(Shot(reopened) == shot);

  // One undo takes every pin away.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(Pins().empty());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_TRUE(Shot(*doc) == base);
}

TEST_F(PinRoad, FrequencyThreeTakesEveryThirdRow)
{
  QueueSheet(3);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PIN, false, ""));
  std::set<int> rows;
  for (DL_Point* pin : Pins())
    rows.insert(pin->m_idNumber);
  ASSERT_EQ(rows.size(), 17u);  // data rows 1..49: 1, 4, ... 49
  // A set runs in ascending order, so the expected row can simply grow by three.
  int expected = 1;
  for (int row : rows) {
    EXPECT_EQ(row, expected);
    expected += 3;
  }
}

TEST_F(PinRoad, CancelLeavesNoStepAndNoPins)
{
  const int before = doc->m_nUndoCount;
  QueueSheet(1, false);
  // The command returns true for a cancelled sheet too, so the result tells nothing. The undo
  // count, the pins and the map type have to show that nothing was changed.
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PIN, false, ""));
  EXPECT_EQ(doc->m_nUndoCount, before);
  EXPECT_TRUE(Pins().empty());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
}

TEST_F(PinRoad, AFailedStoreKeepsTheSheetOpenAndLeavesNoStep)
{
  // Row 7 is refused rather than the first one, so the creation breaks off part of the way and the
  // pins made for rows 1 to 6 have to go as well.
  SetPinStoreHook([](int row) { return row != 7; });
  const int before = doc->m_nUndoCount;
  QueueSheet(1);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PIN, false, ""));
  // OK was refused and the sheet stayed up; the queued action then cancelled it, which let the
  // command return.
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(doc->m_nUndoCount, before);
  EXPECT_TRUE(Pins().empty());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_EQ(ui.dialogs.back().text, "Import Error: Problem storing object");
}

TEST_F(PinRoad, ACancelledCreationKeepsTheOldPins)
{
  QueueSheet(1);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PIN, false, ""));
  const std::vector<DL_Point*> old = Pins();
  ASSERT_EQ(old.size(), 49u);
  auto* rec = dynamic_cast<PinMapData*>(layer->GetMapTypeData());
  PinMapData every3;
  // The change is made on a copy. The layer's own record keeps frequency 1 and goes on describing
  // the 49 pins that are there.
  every3.CopyFrom(*rec);
  every3.frequency = 3;
  BeginUndo(7328);
  // The progress callback stops the work once ten rows are done, before the 17 pins of frequency 3
  // are complete. Being cancelled is not a failure, so the result is still true.
  EXPECT_TRUE(CreatePinObjects(layer, every3, false, [](int done, int total) { return done < 10; }));
  EndUndo(true);
  // The lists hold pointers, so equality means the very same objects in the same order and not
  // pins made anew.
  EXPECT_TRUE(Pins() == old);
}

TEST_F(PinRoad, RecreatingKeepsALabelMovedLessThanATenthOfAnInch)
{
  QueueSheet(1);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PIN, false, ""));
  auto* rec = dynamic_cast<PinMapData*>(layer->GetMapTypeData());
  PinMapData labelled;
  labelled.CopyFrom(*rec);
  labelled.flags |= PIN_SHOW_LABELS;
  labelled.labelColumn = 1;  // the name
  BeginUndo(7328);
  // The first run only creates the name labels, so that there is one to move. It is called
  // directly and not through the command, which is why the test opens and closes the undo step
  // itself.
  ASSERT_TRUE(ApplyPinMap(layer, labelled, 0));
  EndUndo(true);
  DL_Point* texas = nullptr;
  for (DL_Point* pin : Pins())
    if (std::string(pin->GetPIDLabel()->m_text) == "TX")
      texas = pin;
  ASSERT_NE(texas, nullptr);
  DL_Text* label = texas->GetSIDLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(std::string(label->m_text), "Texas");
  EXPECT_TRUE(label->m_labelFlags & PIN_LABEL_MARK);
  // The user drags the label a little way.
  const GPOINT moved{label->m_anchor.x + 40, label->m_anchor.y - 25};
  label->m_anchor = moved;
  // The bounds are worked out again from the new anchor, as a real drag would leave them.
  label->RecalcExtent();
  BeginUndo(7328);
  ASSERT_TRUE(ApplyPinMap(layer, labelled, 0));
  EndUndo(true);
  DL_Text* again = nullptr;
  for (DL_Point* pin : Pins())
    if (std::string(pin->GetPIDLabel()->m_text) == "TX")
      again = pin->GetSIDLabel();
  ASSERT_NE(again, nullptr);
  // The label is a new object, so its place was carried over from the old one and did not survive
  // just because the label was left alone. Only the pointers are compared here; the old label is
  // not read.
  EXPECT_NE(again, label);
  EXPECT_EQ(again->m_anchor.x, moved.x);
  EXPECT_EQ(again->m_anchor.y, moved.y);
}

// Every object of the layer in order, with its kind, place, text and label
// links: what undo and redo must give back exactly.
struct ObjectState {
  DisplayObject* object;
  int kind;
  RECT bounds;
  std::string text;
  // Filled for ID labels only and null for any other object.
  DisplayObject* owner;
  DisplayObject* pid;
  DisplayObject* sid;
  bool operator==(const ObjectState& o) const
  {
    // Objects and links are compared by address, so undo must put back the same objects and not
    // equal copies. A RECT is four integers of the same size without padding, which makes memcmp
    // valid.
    return object == o.object && kind == o.kind && std::memcmp(&bounds, &o.bounds, sizeof bounds) == 0 &&
           text == o.text && owner == o.owner && pid == o.pid && sid == o.sid;
  }
};
std::vector<ObjectState> StateOf(CDisplayList* list)
{
  std::vector<ObjectState> out;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    // Only a text object or an ID label may be cast to DL_Text; every other kind gets an empty
    // text.
    const bool text = o->m_kind == DOK_TEXT || o->IsIDLabel();
    out.push_back({o, o->m_kind, o->m_bounds, text ? std::string(static_cast<DL_Text*>(o)->m_text) : "",
                   o->IsIDLabel() ? static_cast<DL_Text*>(o)->m_pOwner : nullptr, o->GetPIDLabel(),
                   o->GetSIDLabel()});
    // Each object must point back to the list that holds it. As this runs with every snapshot, it
    // is checked after each undo and redo too.
    EXPECT_EQ(o->m_pList, list);
  }
  return out;
}

TEST_F(PinRoad, RecreatedPinsUndoAndRedoExactly)
{
  CDisplayList* list = layer->GetDisplayList();
  const std::vector<ObjectState> base = StateOf(list);
  QueueSheet(1);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PIN, false, ""));
  const std::vector<ObjectState> first = StateOf(list);
  ASSERT_EQ(Pins().size(), 49u);
  // Again, every second row with name labels: the old pins and labels go.
  auto* rec = dynamic_cast<PinMapData*>(layer->GetMapTypeData());
  PinMapData labelled;
  labelled.CopyFrom(*rec);
  labelled.flags |= PIN_SHOW_LABELS;
  labelled.labelColumn = 1;
  // Every second row from 1 to 49 gives 25 pins, so the second state differs from the first in
  // number as well as in labels.
  labelled.frequency = 2;
  BeginUndo(7328);
  ASSERT_TRUE(ApplyPinMap(layer, labelled, 0));
  EndUndo(true);
  const std::vector<ObjectState> second = StateOf(list);
  ASSERT_EQ(Pins().size(), 25u);
  ASSERT_NE(Pins().front()->GetSIDLabel(), nullptr);

  // The second round starts from what the first round's redo put back. A link that is lost on the
  // way shows up there even if one pass looked right.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(UndoLastTransaction());
    EXPECT_TRUE(StateOf(list) == first) << round;
    ASSERT_TRUE(UndoLastTransaction());
    EXPECT_TRUE(StateOf(list) == base) << round;
    ASSERT_TRUE(RedoLastTransaction());
    EXPECT_TRUE(StateOf(list) == first) << round;
    ASSERT_TRUE(RedoLastTransaction());
    EXPECT_TRUE(StateOf(list) == second) << round;
  }
}

// The class table of the "Classes" page: a limit typed into a cell keeps the
// neighbour conformal and makes the classes user-defined; the share and
// count cells refuse; a class file written and read back restores the
// classes; OK installs the edited classes, counted anew.
TEST_F(PinRoad, TheClassTableEditsLimitsAndReadsClassFiles)
{
  const std::string file = (dir / "pins.cls").string();
  // Both values are set inside the sheet's action and needed after it has closed, so they live
  // outside and are captured by reference.
  double edited = 0, savedMax = 0;
  AfxQueueModalAction([&](CWnd* d) {
    CWnd* general = Page(d, 0);
    Choose(general, 101, 0);
    Choose(general, 302, 0);
    Choose(general, 107, kLongitude);
    Choose(general, 108, kLatitude);
    auto* classes = static_cast<CPinMapClassesPage*>(Page(d, 2));
    Choose(classes, 118, 1);
    Choose(classes, 109, kArea);
    Choose(classes, 103, 0);
    classes->SetDlgItemText(101, "3");
    // Saving the page takes over the choices and computes the classes; the table has its three
    // rows from then on.
    ASSERT_TRUE(classes->Save());
    vkc::CTableCtl* table = classes->GetClassTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->GetRowCount(), 3);
    // This is the sheet's working record, not the layer's. The pointer is used throughout the
    // action to see what each edit does.
    PinMapData* r = static_cast<CPinMapSheet*>(d)->Edit();
    EXPECT_EQ(table->GetCellText(1, 0), lxwin::CrtFormat("%.14lG", r->classes[1].min));
    EXPECT_EQ(table->GetCellText(0, 5), "0.20 in");
    savedMax = r->classes[0].max;
    // The file is written before any edit, so it holds the computed limits that are read back
    // further down.
    ASSERT_TRUE(classes->SaveClasses(file.c_str()));

    // The count cell cannot be edited.
    ui.dialogs.clear();
    table->NotifyClick(0, 3, 0);
    ASSERT_FALSE(ui.dialogs.empty());
    EXPECT_EQ(ui.dialogs.back().text, "This field cannot be edited");

    // A new minimum of the second class is the first class's maximum too.
    edited = std::floor((r->classes[1].min + r->classes[1].max) / 2);
    // The answer must be queued before the click, because the click opens the prompt and returns
    // only when it is closed.
    AfxQueueModalAction([&](CWnd* prompt) {
      CString title;
      prompt->GetWindowText(title);
      EXPECT_EQ(std::string(title), "Class Limit");
      prompt->SetDlgItemText(100, std::to_string(edited).c_str());
      Command(prompt, IDOK, BN_CLICKED);
    });
    table->NotifyClick(1, 0, 0);
    EXPECT_EQ(r->classes[1].min, edited);
    // Neighbouring classes share a limit: changing the minimum of class 1 alone would leave a gap
    // or an overlap with class 0.
    EXPECT_EQ(r->classes[0].max, edited);
    EXPECT_EQ(r->classMethod, CLASS_USER_DEFINED);
    EXPECT_EQ(static_cast<CComboBox*>(classes->GetDlgItem(103))->GetCurSel(), CLASS_USER_DEFINED);
    EXPECT_EQ(table->GetCellText(0, 1), lxwin::CrtFormat("%.14lG", edited));

    // The file brings the computed limits back; then the edit once more.
    ASSERT_TRUE(classes->LoadClasses(file.c_str()));
    // The first edit is gone, and the limit survives the way through the text file without
    // rounding.
    EXPECT_EQ(r->classes[0].max, savedMax);
    EXPECT_EQ(r->classMethod, CLASS_USER_DEFINED);
    AfxQueueModalAction([&](CWnd* prompt) {
      prompt->SetDlgItemText(100, std::to_string(edited).c_str());
      Command(prompt, IDOK, BN_CLICKED);
    });
    // The same edit is made again because loading the file undid it. OK must therefore install
    // limits that differ from the computed ones.
    table->NotifyClick(1, 0, 0);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PIN, false, ""));
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Type=3"), std::string::npos);
  EXPECT_NE(text.find("Marker="), std::string::npos);
  auto* rec = dynamic_cast<PinMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->numClasses, 3);
  EXPECT_EQ(rec->classMethod, CLASS_USER_DEFINED);
  EXPECT_EQ(rec->classes[0].max, edited);
  EXPECT_EQ(rec->classes[1].min, edited);
  // The counts follow the edited limits, row by row.
  int counts[3] = {0, 0, 0};
  for (int row = 1; row <= 49; ++row) {
    double area = 0;
    ASSERT_TRUE(PinCellNumber(sheet, row, kArea, &area));
    const int cls = FindValueClass(rec->classes, rec->numClasses, area);
    // A value that lies in no class is skipped rather than counted; the sum at the end would then
    // fall short of 49.
    if (cls >= 0)
      ++counts[cls];
  }
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(rec->classes[i].count, counts[i]) << i;
  EXPECT_EQ(counts[0] + counts[1] + counts[2], 49);
}

// "Other Location File": the rows' PIDs looked up in a location file of
// their own (written here in reverse order, so that the lookup relies on the
// sorted worksheet); the pins sit where the coordinates put them. Saved and
// reopened, the layer's location file is linked again; Undo takes the pins
// and the link away.
bool g_chooserAsked = false;
// LinkLocationFile has no parameter for the test's own path, so the path goes in, and the fact
// that it was called comes out, through these globals.
std::string g_locationPath;
// Takes the place of the file dialog: it reports the path, links the file as the layer's location
// file, names the columns for key, longitude and latitude, and sorts the worksheet. The caller's
// path buffer must hold 256 characters. False means that the file could not be linked or sorted.
bool LinkLocationFile(PlotLayer* layer, CWnd*, char* path, char* sheetName)
{
  g_chooserAsked = true;
  std::snprintf(path, 256, "%s", g_locationPath.c_str());
  sheetName[0] = 0;
  // The last argument is true for the location file. The thousand-row test passes false, as it
  // links ordinary layer data.
  if (!LinkDataFileToLayer(layer, nullptr, path, "", nullptr, true))
    return false;
  LayerLocationColumn(layer, LOCATION_ID) = 0;
  LayerLocationColumn(layer, LOCATION_X) = 1;
  LayerLocationColumn(layer, LOCATION_Y) = 2;
  // The lookup needs rows in key order, and the file is written from row 49 down to 1, so without
  // this step the keys would not be in order.
  return SortLocationWorksheet(layer->GetAuxWorksheet(), 0);
}

TEST_F(PinRoad, ALocationFileLocatesThePinsAndIsLinkedAgainOnReopen)
{
  g_locationPath = (dir / "places.csv").string();
  {
    // The stream is closed at the end of this block, so the whole file is on disk before the
    // chooser links it.
    std::ofstream out(g_locationPath);
    out << "Key,Lon,Lat\n";
    for (int row = 49; row >= 1; --row) {
      double lon = 0, lat = 0;
      ASSERT_TRUE(PinCellNumber(sheet, row, kLongitude, &lon));
      ASSERT_TRUE(PinCellNumber(sheet, row, kLatitude, &lat));
      out << PinCellText(sheet, row, 0) << "," << lxwin::CrtFormat("%.10g", lon) << ","
          << lxwin::CrtFormat("%.10g", lat) << "\n";
    }
  }
  const std::vector<COLORREF> base = Shot(*doc);
  g_chooserAsked = false;
  SetPinLocationFileChooser(LinkLocationFile);
  AfxQueueModalAction([this](CWnd* d) {
    CWnd* general = Page(d, 0);
    Choose(general, 101, 3);
    Choose(general, 302, 0);
    Choose(general, 107, 0);  // the location ID: the PID column
    CWnd* classes = Page(d, 2);
    Choose(classes, 118, 0);
    Command(d, IDOK, BN_CLICKED);
    stayedOpen = d->GetSafeHwnd() && d->IsWindowVisible();
    if (stayedOpen)
      Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PIN, false, ""));
  SetPinLocationFileChooser(nullptr);
  EXPECT_TRUE(g_chooserAsked);
  EXPECT_FALSE(stayedOpen);
  ASSERT_EQ(layer->GetMapType(), MAP_PIN);
  auto* rec = dynamic_cast<PinMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->locMethod, PINLOC_FILE);
  ASSERT_NE(layer->GetAuxWorksheet(), nullptr);
  const std::vector<DL_Point*> pins = Pins();
  ASSERT_EQ(pins.size(), 49u);
  for (DL_Point* pin : pins) {
    double lon = 0, lat = 0;
    // The expected place is read from the data row and not from the location file. Data row 1 is
    // the last line there, so the pins can be right only if rows were matched by PID and not by
    // position.
    ASSERT_TRUE(PinCellNumber(sheet, pin->m_idNumber, kLongitude, &lon));
    ASSERT_TRUE(PinCellNumber(sheet, pin->m_idNumber, kLatitude, &lat));
    GPOINT map{lon, lat}, page{};
    MapToPage(*doc, &map, &page, 1);
    EXPECT_NEAR(pin->m_position.x, page.x, 1.0);
    EXPECT_NEAR(pin->m_position.y, page.y, 1.0);
  }
  const std::vector<COLORREF> shot = Shot(*doc);

  const std::string path = (dir / "located.vkm").string();
  ASSERT_TRUE(SaveDocumentFile(*doc, path.c_str()));
  CPlotDoc reopened;
  {
    // Opening the file has to link the location file by itself, as the chooser has already been
    // taken away.
    CurrentDocScope scope(&reopened, nullptr);
    ASSERT_TRUE(OpenDocumentFile(reopened, path.c_str()));
    EXPECT_EQ(reopened.m_nUndoCount, 0);
  }
  PlotLayer* again = reopened.GetActiveLayer();
  ASSERT_NE(again->GetAuxWorksheet(), nullptr);
  EXPECT_EQ(std::string(again->m_auxDataPath.c_str()), g_locationPath);
  auto* loaded = dynamic_cast<PinMapData*>(again->GetMapTypeData());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->locMethod, PINLOC_FILE);
  // The relinked file is sorted again: a check pass finds every row.
  const PinLocationFile location = LayerPinLocationFile(again);
  PinCheckResult check;
  EXPECT_EQ(CheckPinRecords(again->GetLinkedWorksheet(), &location, *loaded, &check), 49);
  EXPECT_TRUE(Shot(reopened) == shot);

  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(Pins().empty());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  // The link was made while the sheet was open, yet it belongs to the same undo step as the pins.
  EXPECT_EQ(layer->GetAuxWorksheet(), nullptr);
  EXPECT_TRUE(Shot(*doc) == base);
}

TEST_F(PinRoad, AThousandRowsUndoInOneStepWithOneRedraw)
{
  const std::string path = (dir / "many.csv").string();
  {
    std::ofstream out(path);
    out << "ID,Name,Value,Longitude,Latitude\n";
    // Fifty longitudes from -120 to -71 and twenty latitudes from 30 to 39.5 form a grid, so no
    // two places coincide. Row 137, for example, gets value 1, longitude -83 and latitude 31,
    // since 137 / 50 is an integer division.
    for (int i = 0; i < 1000; ++i)
      out << "P" << i << ",Place " << i << "," << i % 17 << "," << -120 + (i % 50) << "," << 30 + (i / 50) * 0.5
          << "\n";
  }
  char file[512];
  std::snprintf(file, sizeof file, "%s", path.c_str());
  ASSERT_TRUE(LinkDataFileToLayer(layer, nullptr, file, "", nullptr, false));
  const int before = doc->m_nUndoCount;
  QueueSheet(1);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PIN, false, ""));
  EXPECT_EQ(Pins().size(), 1000u);
  EXPECT_EQ(doc->m_nUndoCount, before + 1);
  // A window on the document counts what the undo asks it to redraw: the
  // whole view once, not a rectangle per pin.
  static std::vector<std::optional<RECT>> invalidated;
  // The vector is static so that the hook's lambda can reach it without a capture. It keeps its
  // contents from one run of the test to the next and has to be emptied.
  invalidated.clear();
  CView view;
  doc->AddView(&view);
  const CPlotDoc::ViewInvalidateHook old = CPlotDoc::SetViewInvalidateHook(
      [](CView*, const RECT* r) { invalidated.push_back(r ? std::optional<RECT>(*r) : std::nullopt); });
  // The result is kept and asserted only after the hook is restored and the view removed. An
  // ASSERT placed here would leave the test early, with the document still holding a view that no
  // longer exists.
  const bool undone = UndoLastTransaction();
  CPlotDoc::SetViewInvalidateHook(old);
  doc->RemoveView(&view);
  ASSERT_TRUE(undone);
  EXPECT_TRUE(Pins().empty());
  ASSERT_EQ(invalidated.size(), 1u);
  // An empty entry stands for a null rectangle, which asks for the whole view.
  EXPECT_FALSE(invalidated[0].has_value());
}

TEST_F(PinRoad, SettingsGiveANewMapAndAutomationTakesTheFactoryValues)
{
  SetDefSetInt(DS_pinFreqency, 7);
  SetDefSetInt(DS_pinOffsetType, 6);  // out of range
  SetDefSetInt(DS_pinNumClasses, 101);
  SetDefSetInt(DS_pinPinMethod, 1);
  CPinMapSheet remembered(layer);
  ASSERT_TRUE(remembered.InitFromLayer());
  EXPECT_EQ(remembered.Edit()->frequency, 7);
  // 6 is outside the range and is replaced by 0, the same fallback that the check function gives.
  EXPECT_EQ(remembered.Edit()->offsetType, CheckedPinOffsetType(6));
  EXPECT_EQ(remembered.Edit()->numClasses, 1);  // 101 classes become 1
  // The odd settings from above are still in place, so frequency 1 instead of 7 shows that they
  // are not read in this mode. The offset type is 2 here, neither the stored 6 nor the fallback 0.
  g_nonInteractive = 1;
  CPinMapSheet automation(layer);
  ASSERT_TRUE(automation.InitFromLayer());
  g_nonInteractive = 0;
  EXPECT_EQ(automation.Edit()->frequency, 1);
  EXPECT_EQ(automation.Edit()->flags, 0);
  EXPECT_EQ(automation.Edit()->pinMethod, PIN_NUMERIC_CLASSES);
  EXPECT_EQ(automation.Edit()->numClasses, 1);
  EXPECT_EQ(automation.Edit()->offsetType, 2);
}

}  // namespace
