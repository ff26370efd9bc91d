// The area commands in the program's windows: a new map with the states of
// samples/us_states.shp (Ctrl+I), one state selected, "Auto Buffer Zone..."
// through dialog 504 (its refusals, then OK), the zone alone selected and
// its red ring around the state in the map's picture; the union dialog
// over the state and a square on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "analysis/BufferZone.h"
#include "analysis/TriangulationVoronoi.h"
#include "analysis/areaDialogs.h"
#include "analysis/areaEnclose.h"
#include "document/LayerList.h"
#include "mapview/SelectionHandles.h"
#include "base/Geometry.h"
#include "base/Undo.h"
#include "commands/AreaCommands.h"
#include "commands/BreakMetafile.h"
#include "core/ProgramContext.h"
#include "data/Import.h"
#include "data/tests/program_frame_support.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Metafile.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "screenshot/Picture.h"
#include "screenshot/WindowShot.h"
#include "shell/MapApp.h"
#include "vazudur2/Gdc.h"

namespace {

class AreaWindows : public lxtest::ProgramFrameFixture {
 protected:
  AreaWindows() : ProgramFrameFixture("AreaWindowsTest") {}
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    InstallBufferBuilders();
    ASSERT_NO_FATAL_FAILURE(OpenMainFrame());
    InstallAreaCommands();
    RouteCommands();
    // What the frame said while it started (a test program has no tool bar
    // images beside it) is not what these tests look at.
    ui.dialogs.clear();
  }
  // A new map of the states: its view, document and active layer's list.
  bool OpenStates()
  {
    view = NewMapWithStates();
    doc = view ? static_cast<CPlotDoc*>(view->GetDocument()) : nullptr;
    list = doc ? doc->GetActiveLayer()->GetDisplayList() : nullptr;
    return list != nullptr;
  }
  static void Click(CWnd* dlg, int id) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // Red pixels within a box of the picture.
  static int RedPixels(const CPicture& p, const RECT& box)
  {
    int n = 0;
    for (int y = std::max(0, int(box.top)); y < std::min(p.height, int(box.bottom)); ++y)
      for (int x = std::max(0, int(box.left)); x < std::min(p.width, int(box.right)); ++x) {
        const uint32_t c = p.pixels[size_t(y) * size_t(p.width) + size_t(x)];
        const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        if (r > 200 && g < 60 && b < 60) ++n;
      }
    return n;
  }
  std::string Text(CWnd* dlg, int id)
  {
    char text[256] = "";
    dlg->GetDlgItemText(id, text, sizeof text);
    return text;
  }

  CPlotView* view = nullptr;
  CPlotDoc* doc = nullptr;
  CDisplayList* list = nullptr;
};

TEST_F(AreaWindows, BufferZoneDialogRefusesBadValuesThenRingsTheState)
{
  ASSERT_TRUE(OpenStates());
  ASSERT_GT(list->GetCount(), 49);
  DisplayObject* state = SelectOnly(list, "CO");
  ASSERT_NE(state, nullptr);
  doc->InvalidateViews(nullptr);
  AfxPumpMessages();
  CPicture before;
  ASSERT_TRUE(GrabWindowPicture(view, before));
  std::string caption, unit, defaultTolerance;
  bool openAfterZeroWidth = false, openAfterBadTolerance = false, areaChecked = false;
  AfxQueueModalAction([&](CWnd* dlg) {
    char text[256];
    dlg->GetWindowText(text, sizeof text);
    caption = text;
    unit = Text(dlg, 102);
    areaChecked = static_cast<CButton*>(dlg->GetDlgItem(104))->GetCheck() == BST_CHECKED;
    dlg->SetDlgItemText(101, "0");
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    openAfterZeroWidth = dlg->IsWindowVisible() != FALSE;
    dlg->SetDlgItemText(101, "60");
    dlg->SetDlgItemText(106, "0.6");
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    openAfterBadTolerance = dlg->IsWindowVisible() != FALSE;
    Click(dlg, 108);  // "&Default Tolerance"
    defaultTolerance = Text(dlg, 106);
    AfxPumpMessages();
    SaveWindowShot(dlg, (std::string(LX_PROGRAM_DIR) + "/../dialog_504.png").c_str());
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1123);
  AfxPumpMessages();
  EXPECT_EQ(caption, "Buffer Zone Settings");
  EXPECT_FALSE(unit.empty());
  EXPECT_TRUE(areaChecked);  // "bzFlags" starts with the areas
  EXPECT_TRUE(openAfterZeroWidth);
  EXPECT_TRUE(openAfterBadTolerance);
  EXPECT_EQ(defaultTolerance, "0.01");
  bool zeroSaid = false, rangeSaid = false;
  for (const auto& d : ui.dialogs) {
    zeroSaid = zeroSaid || d.text.find("Value must not be 0") != std::string::npos;
    rangeSaid = rangeSaid || d.text.find("Value must be >= 0 and <= 0.5") != std::string::npos;
  }
  EXPECT_TRUE(zeroSaid);
  EXPECT_TRUE(rangeSaid);
  // Only the zone is selected, at the top of the drawing order, and it
  // holds the state as a hole.
  DisplayObject* last = list->GetObjectAt(list->GetTailPosition());
  ASSERT_EQ(last->m_kind, DOK_AREA);
  EXPECT_NE(last, state);
  EXPECT_EQ(list->GetSelectedCount(), 1);
  EXPECT_TRUE(last->IsSelected());
  EXPECT_FALSE(state->IsSelected());
  EXPECT_EQ(static_cast<DL_Area*>(last)->m_nRings, 2);
  double width = 0;
  GetDefSetDouble(DS_bzDist, 10, width, DSCHECK_ANY, -1e300, 1e300);
  EXPECT_EQ(width, 60);
  // The red ring shows around the state.
  AfxPumpMessages();
  CPicture after;
  ASSERT_TRUE(GrabWindowPicture(view, after));
  SavePicture((std::string(LX_PROGRAM_DIR) + "/../buffer_zone.png").c_str(), after);
  const RECT whole{0, 0, after.width, after.height};
  EXPECT_GT(RedPixels(after, whole), RedPixels(before, whole) + 100);
  // Undo takes the zone away.
  CurrentDocScope current(doc, view);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(list->FindObject(last), nullptr);
}

TEST_F(AreaWindows, UnionDialogKeepsItsOptionsAndUnitesOverlappingAreas)
{
  ASSERT_TRUE(OpenStates());
  DisplayObject* co = SelectOnly(list, "CO");
  ASSERT_NE(co, nullptr);
  // A square over the state's eastern half.
  const RECT& b = co->m_bounds;
  const double x0 = (b.left + b.right) / 2.0, x1 = b.right + (b.right - b.left) / 2.0;
  const std::vector<GPOINT> sq = {{x0, double(b.top)}, {x1, double(b.top)}, {x1, double(b.bottom)},
                                  {x0, double(b.bottom)}, {x0, double(b.top)}};
  DisplayObject* ut = nullptr;
  {
    CurrentDocScope current(doc, view);
    ut = CreateAreaFromArrays(list, sq, {5}, nullptr, nullptr, 1);
  }
  ASSERT_NE(ut, nullptr);
  ut->Select(0, false, false);
  list->MarkSelectionStale();
  const int count = list->GetCount();
  std::string caption;
  AfxQueueModalAction([&](CWnd* dlg) {
    char text[256];
    dlg->GetWindowText(text, sizeof text);
    caption = text;
    static_cast<CButton*>(dlg->GetDlgItem(100))->SetCheck(BST_CHECKED);  // keep the originals
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1103);
  AfxPumpMessages();
  EXPECT_EQ(caption, "Union of Areas");
  EXPECT_EQ(g_areaSetOpOptions, 1);
  EXPECT_NE(list->FindObject(co), nullptr);
  EXPECT_NE(list->FindObject(ut), nullptr);
  // One new area, selected: the union of the two.
  DisplayObject* made = nullptr;
  int selected = 0;
  for (POSITION p = list->GetHeadPosition(); p;) {
    DisplayObject* o = list->GetNextObject(p);
    if (o->m_kind == DOK_AREA && o->IsSelected()) {
      made = o;
      ++selected;
    }
  }
  ASSERT_EQ(selected, 1);
  ASSERT_NE(made, co);
  ASSERT_NE(made, ut);
  EXPECT_GT(made->GetArea(), co->GetArea());
  EXPECT_GT(made->GetArea(), ut->GetArea());
  EXPECT_LT(made->GetArea(), co->GetArea() + ut->GetArea());
  EXPECT_EQ(list->GetCount(), count + 1);
  g_areaSetOpOptions = 0;
}

}  // namespace

namespace {

std::string ComboText(CWnd* dlg, int id)
{
  auto* combo = static_cast<CComboBox*>(dlg->GetDlgItem(id));
  CString t;
  if (combo->GetCurSel() >= 0) combo->GetLBText(combo->GetCurSel(), t);
  return t.c_str();
}

TEST_F(AreaWindows, ConvexHullPerObjectWithSourceIdsOnANewLayer)
{
  ASSERT_TRUE(OpenStates());
  DisplayObject* co = SelectOnly(list, "CO");
  ASSERT_NE(co, nullptr);
  const size_t layers = doc->m_layers.GetCount();
  int methodsPerGroup = 0, methodsPerObject = 0;
  std::string caption;
  AfxQueueModalAction([&](CWnd* dlg) {
    char text[256];
    dlg->GetWindowText(text, sizeof text);
    caption = text;
    methodsPerGroup = static_cast<CComboBox*>(dlg->GetDlgItem(102))->GetCount();
    auto* method = static_cast<CComboBox*>(dlg->GetDlgItem(122));
    method->SetCurSel(1);  // per object: "Source ID" is offered
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(122, CBN_SELCHANGE), 0);
    auto* ids = static_cast<CComboBox*>(dlg->GetDlgItem(102));
    methodsPerObject = ids->GetCount();
    ids->SetCurSel(2);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(102, CBN_SELCHANGE), 0);
    static_cast<CButton*>(dlg->GetDlgItem(119))->SetCheck(BST_CHECKED);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(119, BN_CLICKED), 0);
    static_cast<CComboBox*>(dlg->GetDlgItem(121))->SetCurSel(0);  // "[New Layer]"
    static_cast<CButton*>(dlg->GetDlgItem(123))->SetCheck(BST_CHECKED);  // keep the state
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1193);
  AfxPumpMessages();
  EXPECT_EQ(caption, "Create Convex Hull");
  EXPECT_EQ(methodsPerGroup, 2);
  EXPECT_EQ(methodsPerObject, 3);
  ASSERT_EQ(doc->m_layers.GetCount(), layers + 1);
  EXPECT_NE(list->FindObject(co), nullptr);
  CDisplayList* made = doc->m_layers.GetLastLayer()->GetDisplayList();
  DisplayObject* hull = nullptr;
  for (POSITION p = made->GetHeadPosition(); p;) {
    DisplayObject* o = made->GetNextObject(p);
    if (o->m_kind == DOK_AREA) hull = o;
  }
  ASSERT_NE(hull, nullptr);
  ASSERT_NE(hull->GetPIDLabel(), nullptr);
  EXPECT_EQ(std::string(hull->GetPIDLabel()->m_text.c_str()), "CO");
  EXPECT_GE(hull->GetArea(), co->GetArea() * 0.999);
}

TEST_F(AreaWindows, IntersectionPointsDialogCombinesSourceIds)
{
  ASSERT_TRUE(OpenStates());
  DisplayObject* co = SelectOnly(list, "CO");
  ASSERT_NE(co, nullptr);
  // A curve across the state, named "Road".
  const RECT& b = co->m_bounds;
  const double y = (b.top + b.bottom) / 2.0;
  DisplayObject* road = nullptr;
  {
    CurrentDocScope current(doc, view);
    auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 2));
    v[0] = {b.left - 1000.0, y};
    v[1] = {b.right + 1000.0, y};
    road = CreateCurveObject(list, 0, 1.0, v, 2, nullptr, nullptr, 1);
    SetIDLabel(nullptr, road, "Road", true, false, nullptr);
  }
  road->Select(0, false, false);
  list->MarkSelectionStale();
  std::string method;
  AfxQueueModalAction([&](CWnd* dlg) {
    auto* ids = static_cast<CComboBox*>(dlg->GetDlgItem(102));
    ids->SetCurSel(2);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(102, CBN_SELCHANGE), 0);
    method = ComboText(dlg, 102);
    static_cast<CButton*>(dlg->GetDlgItem(122))->SetCheck(BST_CHECKED);  // keep
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1192);
  AfxPumpMessages();
  EXPECT_EQ(method, "Combine source IDs");
  int points = 0;
  for (POSITION p = list->GetHeadPosition(); p;) {
    DisplayObject* o = list->GetNextObject(p);
    if (o->m_kind != DOK_POINT) continue;
    ++points;
    ASSERT_NE(o->GetPIDLabel(), nullptr);
    EXPECT_EQ(std::string(o->GetPIDLabel()->m_text.c_str()), "Intersection of CO and Road");
  }
  EXPECT_EQ(points, 2);  // in and out of the state
}

TEST_F(AreaWindows, DifferenceThroughItsDialogLeavesTheStateWithoutTheSquare)
{
  ASSERT_TRUE(OpenStates());
  DisplayObject* co = SelectOnly(list, "CO");
  ASSERT_NE(co, nullptr);
  const double coArea = co->GetArea();
  const RECT& b = co->m_bounds;
  const double x0 = (b.left + b.right) / 2.0;
  const std::vector<GPOINT> sq = {{x0, double(b.top) - 10}, {b.right + 10.0, double(b.top) - 10},
                                  {b.right + 10.0, double(b.bottom) + 10}, {x0, double(b.bottom) + 10},
                                  {x0, double(b.top) - 10}};
  {
    CurrentDocScope current(doc, view);
    CreateAreaFromArrays(list, sq, {5}, nullptr, nullptr, 1);
  }
  list->MarkSelectionStale();
  std::string caption;
  AfxQueueModalAction([&](CWnd* dlg) {
    char text[256];
    dlg->GetWindowText(text, sizeof text);
    caption = text;
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1167);
  AfxPumpMessages();
  EXPECT_EQ(caption, "Difference of Areas");
  EXPECT_EQ(list->FindObject(co), nullptr);  // replaced
  double west = 0;
  int pieces = 0;
  for (POSITION p = list->GetHeadPosition(); p;) {
    DisplayObject* o = list->GetNextObject(p);
    if (o->m_kind == DOK_AREA && o->IsSelected()) {
      ++pieces;
      if (o->m_bounds.right <= x0 + 1) west = o->GetArea();
    }
  }
  EXPECT_EQ(pieces, 2);  // the state less the square, and the square less the state
  EXPECT_GT(west, coArea * 0.3);
  EXPECT_LT(west, coArea * 0.7);
  CurrentDocScope current(doc, view);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_NE(list->FindObject(co), nullptr);
}

}  // namespace

namespace {

int Areas(CDisplayList* list)
{
  int n = 0;
  for (POSITION p = list->GetHeadPosition(); p;) n += list->GetNextObject(p)->m_kind == DOK_AREA ? 1 : 0;
  return n;
}

TEST_F(AreaWindows, ThiessenThenTriangulationDialogs)
{
  ASSERT_TRUE(OpenStates());
  DisplayObject* co = SelectOnly(list, "CO");
  ASSERT_NE(co, nullptr);
  list->DeselectAll(false, false);
  const RECT& b = co->m_bounds;
  {
    CurrentDocScope current(doc, view);
    const double w = b.right - b.left, h = b.bottom - b.top;
    for (GPOINT p : {GPOINT{b.left + w * 0.2, b.top + h * 0.2}, GPOINT{b.left + w * 0.8, b.top + h * 0.3},
                     GPOINT{b.left + w * 0.5, b.top + h * 0.8}, GPOINT{b.left + w * 0.4, b.top + h * 0.5}})
      CreatePointObject(list, p, nullptr, 0, 1, 0, -1)->Select(0, false, false);
  }
  list->MarkSelectionStale();
  const int areasBefore = Areas(list);
  std::string caption, kinds, third, opening;
  int pointMethods = 0;
  bool limitEnabled = true;
  AfxQueueModalAction([&](CWnd* dlg) {
    char text[256];
    dlg->GetWindowText(text, sizeof text);
    caption = text;
    limitEnabled = dlg->GetDlgItem(100)->IsWindowEnabled() != FALSE;
    auto* kind = static_cast<CComboBox*>(dlg->GetDlgItem(101));
    kinds = std::to_string(kind->GetCount());
    // Points take the third identifier method away; areas bring it back.
    kind->SetCurSel(2);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), 0);
    pointMethods = static_cast<CComboBox*>(dlg->GetDlgItem(102))->GetCount();
    kind->SetCurSel(0);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), 0);
    auto* ids = static_cast<CComboBox*>(dlg->GetDlgItem(102));
    ids->SetCurSel(2);
    third = ComboText(dlg, 102);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(102, CBN_SELCHANGE), 0);
    static_cast<CButton*>(dlg->GetDlgItem(127))->SetCheck(BST_CHECKED);
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1191);
  AfxPumpMessages();
  EXPECT_EQ(caption, "Thiessen Polygons");
  EXPECT_FALSE(limitEnabled);  // points but no single area
  EXPECT_EQ(kinds, "3");
  EXPECT_EQ(pointMethods, 2);
  EXPECT_EQ(third, "Thiessen site ID");
  EXPECT_EQ(Areas(list), areasBefore + 4);  // a cell per site
  // The triangulation after it: two kinds, no third method, "No ID".
  for (POSITION p = list->GetHeadPosition(); p;) {
    DisplayObject* o = list->GetNextObject(p);
    if (o->m_kind == DOK_POINT)
      o->Select(0, false, false);
    else
      o->Deselect(false, false);
  }
  list->MarkSelectionStale();
  std::string method;
  int triKinds = 0, methods = 0;
  bool limitShown = true;
  AfxQueueModalAction([&](CWnd* dlg) {
    char text[256];
    dlg->GetWindowText(text, sizeof text);
    caption = text;
    limitShown = dlg->GetDlgItem(100)->IsWindowVisible() != FALSE;
    triKinds = static_cast<CComboBox*>(dlg->GetDlgItem(101))->GetCount();
    methods = static_cast<CComboBox*>(dlg->GetDlgItem(102))->GetCount();
    method = ComboText(dlg, 102);
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  view->SendMessage(WM_COMMAND, 1190);
  AfxPumpMessages();
  EXPECT_EQ(caption, "Delaunay Triangulation");
  EXPECT_FALSE(limitShown);
  EXPECT_EQ(triKinds, 2);
  EXPECT_EQ(methods, 2);
  EXPECT_EQ(method, "No ID");
  // The Thiessen dialog again, opening on the areas it made last: its third
  // method as the list first holds it.
  AfxQueueModalAction([&](CWnd* dlg) {
    if (auto* opened = static_cast<CComboBox*>(dlg->GetDlgItem(102)); opened->GetCount() == 3) {
      CString t;
      opened->GetLBText(2, t);
      opening = static_cast<const char*>(t);
    }
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  view->SendMessage(WM_COMMAND, 1191);
  AfxPumpMessages();
  EXPECT_EQ(opening, "Thiessen source site ID");
}

// One selected area and no selected point: the Thiessen dialog opens with the
// limit checked and fixed, and the sites are the points inside the area. An
// empty index start gives every new area the prefix and suffix alone; the
// options come back the next time, the prefixes and suffixes do not.
TEST_F(AreaWindows, ThiessenOfTheOneSelectedAreaNamesItsCellsWithoutAnIndex)
{
  ASSERT_TRUE(OpenStates());
  DisplayObject* co = SelectOnly(list, "CO");
  ASSERT_NE(co, nullptr);
  const RECT& b = co->m_bounds;
  {
    CurrentDocScope current(doc, view);
    const double w = b.right - b.left, h = b.bottom - b.top;
    for (GPOINT p : {GPOINT{b.left + w * 0.2, b.top + h * 0.2}, GPOINT{b.left + w * 0.8, b.top + h * 0.3},
                     GPOINT{b.left + w * 0.5, b.top + h * 0.8}})
      CreatePointObject(list, p, nullptr, 0, 1, 0, -1);
  }
  list->MarkSelectionStale();
  const int areasBefore = Areas(list);
  bool limitChecked = false, limitEnabled = true;
  AfxQueueModalAction([&](CWnd* dlg) {
    limitChecked = static_cast<CButton*>(dlg->GetDlgItem(100))->GetCheck() == BST_CHECKED;
    limitEnabled = dlg->GetDlgItem(100)->IsWindowEnabled() != FALSE;
    auto* kind = static_cast<CComboBox*>(dlg->GetDlgItem(101));
    kind->SetCurSel(0);  // Area
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), 0);
    static_cast<CComboBox*>(dlg->GetDlgItem(102))->SetCurSel(1);  // Prefix+index+suffix
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(102, CBN_SELCHANGE), 0);
    dlg->SetDlgItemText(104, "");
    for (int id : {106, 107, 108}) {
      static_cast<CButton*>(dlg->GetDlgItem(id))->SetCheck(BST_UNCHECKED);
      dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    static_cast<CButton*>(dlg->GetDlgItem(105))->SetCheck(BST_CHECKED);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(105, BN_CLICKED), 0);
    // the originals kept: Colorado and its points stay beside the cells
    // (the box remembers the last run's choice within the program)
    static_cast<CButton*>(dlg->GetDlgItem(127))->SetCheck(BST_CHECKED);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(127, BN_CLICKED), 0);
    dlg->SetDlgItemText(111, "Cell-");
    dlg->SetDlgItemText(115, "-CO");
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1191);
  AfxPumpMessages();
  EXPECT_TRUE(limitChecked);
  EXPECT_FALSE(limitEnabled);
  ASSERT_EQ(Areas(list), areasBefore + 3);  // a cell per point inside Colorado
  int named = 0;
  for (POSITION p = list->GetHeadPosition(); p;) {
    DisplayObject* o = list->GetNextObject(p);
    if (o->m_kind == DOK_AREA && o->GetPIDLabel() && std::string(o->GetPIDLabel()->m_text.c_str()) == "Cell--CO")
      ++named;
  }
  EXPECT_EQ(named, 3);
  // the next time: the kind, the method and the empty index come back, the texts do not
  list->DeselectAll(false, false);
  SelectOnly(list, "CO");
  list->MarkSelectionStale();
  std::string method, index, prefix, suffix;
  int kindShown = -1;
  bool pidChecked = false;
  AfxQueueModalAction([&](CWnd* dlg) {
    kindShown = static_cast<CComboBox*>(dlg->GetDlgItem(101))->GetCurSel();
    method = ComboText(dlg, 102);
    char text[64] = "";
    dlg->GetDlgItemText(104, text, sizeof text);
    index = text;
    dlg->GetDlgItemText(111, text, sizeof text);
    prefix = text;
    dlg->GetDlgItemText(115, text, sizeof text);
    suffix = text;
    pidChecked = static_cast<CButton*>(dlg->GetDlgItem(105))->GetCheck() == BST_CHECKED;
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  view->SendMessage(WM_COMMAND, 1191);
  AfxPumpMessages();
  EXPECT_EQ(kindShown, 0);
  EXPECT_EQ(method, "Prefix+index+suffix");
  EXPECT_EQ(index, "");
  EXPECT_TRUE(pidChecked);
  EXPECT_EQ(prefix, "");
  EXPECT_EQ(suffix, "");
}

}  // namespace

namespace {

TEST_F(AreaWindows, SnapDialogRefusesAZeroTolerance)
{
  ASSERT_TRUE(OpenStates());
  DisplayObject* co = SelectOnly(list, "CO");
  ASSERT_NE(co, nullptr);
  for (POSITION p = list->GetHeadPosition(); p;) {
    DisplayObject* o = list->GetNextObject(p);
    if (o->m_kind == DOK_AREA && o->GetPIDLabel() && std::string(o->GetPIDLabel()->m_text.c_str()) == "UT")
      o->Select(0, false, false);
  }
  list->MarkSelectionStale();
  const int undo = doc->m_nUndoCount;
  bool openAfterZero = false;
  AfxQueueModalAction([&](CWnd* dlg) {
    dlg->SetDlgItemText(100, "0");
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    openAfterZero = dlg->IsWindowVisible() != FALSE;
    dlg->SetDlgItemText(100, "0.05");
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1326);
  AfxPumpMessages();
  EXPECT_TRUE(openAfterZero);
  bool said = false;
  for (const auto& d : ui.dialogs) said = said || d.text.find("Value must be >") != std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);  // one "Reshape" step
}

}  // namespace

namespace {

// Pixels of one pure colour (within 60 of each primary) in a picture, and
// the box they fill.
struct ColourSpot {
  int count = 0;
  RECT box{1 << 30, 1 << 30, -1, -1};
};
ColourSpot SpotOf(const CPicture& p, int r0, int g0, int b0)
{
  ColourSpot s;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = p.At(x, y);
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      if (std::abs(r - r0) > 60 || std::abs(g - g0) > 60 || std::abs(b - b0) > 60) continue;
      ++s.count;
      s.box.left = std::min<LONG>(s.box.left, x);
      s.box.top = std::min<LONG>(s.box.top, y);
      s.box.right = std::max<LONG>(s.box.right, x);
      s.box.bottom = std::max<LONG>(s.box.bottom, y);
    }
  return s;
}

// A picture of 200 x 100 recorder units: a thick red line near its top
// left and a blue square right of it.
HENHMETAFILE RedLineBlueSquare()
{
  IMARECT frame{0, 0, 200, 100};
  HGDC rec = g_imaFnTab.OpenMetafileDevice(nullptr, &frame, "line and square");
  CGDC g;
  g.SetHGDC(rec);
  g.SetLineColor(RGB(255, 0, 0));
  g.SetLineWidthLogical(10);
  IMAPOINT line[2] = {{10, 10}, {90, 10}};
  g.Polyline(line, 2);
  g.SetLineColor(RGB(0, 0, 255));
  g.SetLineWidthLogical(1);
  g.SetFillColor(RGB(0, 0, 255));
  g.SetFillStyle(IMA_FS_SOLID);
  g.Rectangle(100, 40, 160, 90);
  HENHMETAFILE mf = g_imaFnTab.CloseMetafileDevice(rec);
  g_imaFnTab.DeleteDevice(g.DetachHGDC());
  return mf;
}

std::vector<DisplayObject*> ListObjects(CDisplayList* list)
{
  std::vector<DisplayObject*> out;
  for (POSITION p = list->GetHeadPosition(); p;) out.push_back(list->GetNextObject(p));
  return out;
}

TEST_F(AreaWindows, BreakMetafileLeavesItsPictureAsMapObjectsInItsPlace)
{
  ASSERT_TRUE(OpenStates());
  DisplayObject* co = SelectOnly(list, "CO");
  ASSERT_NE(co, nullptr);
  list->DeselectAll(false, false);
  // The picture over the state, drawn last.
  const RECT b = co->m_bounds;
  const double w = b.right - b.left;
  const GRECT frame{double(b.left), double(b.top), double(b.left) + 3 * w, double(b.top) + 1.5 * w};
  DL_Metafile* m = nullptr;
  {
    CurrentDocScope current(doc, view);
    m = CreateEnhancedMetafileObject(list, RedLineBlueSquare(), frame, 1);
  }
  ASSERT_NE(m, nullptr);
  m->Select(0, false, false);
  list->MarkSelectionStale();
  const std::vector<DisplayObject*> before = ListObjects(list);
  doc->InvalidateViews(nullptr);
  AfxPumpMessages();
  CPicture drawn;
  ASSERT_TRUE(GrabWindowPicture(view, drawn));
  const ColourSpot blue0 = SpotOf(drawn, 0, 0, 255), red0 = SpotOf(drawn, 255, 0, 0);
  ASSERT_GT(blue0.count, 100);
  ASSERT_GT(red0.count, 10);

  view->SendMessage(WM_COMMAND, 1189);
  AfxPumpMessages();
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
  EXPECT_EQ(list->FindObject(m), nullptr);
  // A curve and an area where the metafile stood (last), both selected.
  const std::vector<DisplayObject*> after = ListObjects(list);
  ASSERT_EQ(after.size(), before.size() + 1);
  int curves = 0, areas = 0;
  for (size_t i = before.size() - 1; i < after.size(); ++i) {
    EXPECT_TRUE(after[i]->IsSelected());
    curves += after[i]->m_kind == DOK_CURVE;
    areas += after[i]->m_kind == DOK_AREA;
    EXPECT_GE(after[i]->m_bounds.left, frame.left - 10);
    EXPECT_LE(after[i]->m_bounds.right, frame.right + 10);
  }
  EXPECT_EQ(curves, 1);
  EXPECT_EQ(areas, 1);
  // The map shows the same picture: the square and the line where the
  // metafile drew them.
  doc->InvalidateViews(nullptr);
  AfxPumpMessages();
  CPicture broken;
  ASSERT_TRUE(GrabWindowPicture(view, broken));
  SavePicture((std::string(LX_PROGRAM_DIR) + "/../break_metafile.png").c_str(), broken);
  const ColourSpot blue1 = SpotOf(broken, 0, 0, 255), red1 = SpotOf(broken, 255, 0, 0);
  EXPECT_NEAR(blue1.count, blue0.count, blue0.count / 10 + 20);
  EXPECT_NEAR(blue1.box.left, blue0.box.left, 3);
  EXPECT_NEAR(blue1.box.top, blue0.box.top, 3);
  EXPECT_NEAR(blue1.box.right, blue0.box.right, 3);
  EXPECT_NEAR(blue1.box.bottom, blue0.box.bottom, 3);
  // the line along the same middle (its ends as wide as the pen draws them)
  EXPECT_NEAR(red1.box.left + red1.box.right, red0.box.left + red0.box.right, 6);
  EXPECT_NEAR(red1.box.top + red1.box.bottom, red0.box.top + red0.box.bottom, 6);
  // One Undo gives the metafile back in its place.
  CurrentDocScope current(doc, view);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(ListObjects(list), before);
}

TEST_F(AreaWindows, BreakMetafileWithoutAMetafileSaysSoAndChangesNothing)
{
  ASSERT_TRUE(OpenStates());
  ASSERT_NE(SelectOnly(list, "CO"), nullptr);
  const std::vector<DisplayObject*> before = ListObjects(list);
  CurrentDocScope current(doc, view);
  EXPECT_FALSE(BreakMetafiles());
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Please make a selection");
  EXPECT_EQ(ListObjects(list), before);
  EXPECT_TRUE(IsUndoTransactionClosed());
}

TEST_F(AreaWindows, AMetafileThatDrawsNoObjectStaysAndSaysSo)
{
  ASSERT_TRUE(OpenStates());
  list->DeselectAll(false, false);
  // Only a clip: nothing in it becomes a map object.
  IMARECT frame{0, 0, 100, 100};
  HGDC rec = g_imaFnTab.OpenMetafileDevice(nullptr, &frame, "clip");
  CGDC g;
  g.SetHGDC(rec);
  IMAPOINT box[4] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}};
  int ring = 4;
  g.SetClipPolygon(box, &ring, 1);
  HENHMETAFILE mf = g_imaFnTab.CloseMetafileDevice(rec);
  g_imaFnTab.DeleteDevice(g.DetachHGDC());
  CurrentDocScope current(doc, view);
  DL_Metafile* m = CreateEnhancedMetafileObject(list, mf, GRECT{0, 0, 1000, 1000}, 1);
  m->Select(0, false, false);
  list->MarkSelectionStale();
  const std::vector<DisplayObject*> before = ListObjects(list);
  EXPECT_FALSE(BreakMetafiles());
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "File contains no known objects");
  EXPECT_EQ(ListObjects(list), before);
  EXPECT_TRUE(IsUndoTransactionClosed());
  EXPECT_NE(list->FindObject(m), nullptr);
}

TEST_F(AreaWindows, CurveToAreaWithSharedBorderBesideAStateInTheMapWindow)
{
  ASSERT_TRUE(OpenStates());
  auto* ut = static_cast<DL_Area*>(SelectOnly(list, "UT"));
  ASSERT_NE(ut, nullptr);
  const int utVertices = ut->m_nVertices;
  auto* co = static_cast<DL_Area*>(SelectOnly(list, "CO"));
  ASSERT_NE(co, nullptr);
  const int coVertices = co->m_nVertices;
  doc->InvalidateViews(nullptr);
  AfxPumpMessages();
  CPicture before;
  ASSERT_TRUE(GrabWindowPicture(view, before));
  // A hook out of the state's southern half, over its western border and
  // back in: both ends overshoot into the state.
  const RECT b = co->m_bounds;
  const double h = b.bottom - b.top, w = b.right - b.left;
  const double west = b.left, y0 = b.top + h * 0.3, y1 = b.top + h * 0.6;
  DL_Curve* hook = nullptr;
  {
    CurrentDocScope current(doc, view);
    auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 4));
    v[0] = {west + w * 0.02, y0};
    v[1] = {west - w * 0.3, y0};
    v[2] = {west - w * 0.3, y1};
    v[3] = {west + w * 0.02, y1};
    hook = CreateCurveObject(list, 0, 1.0, v, 4, nullptr, nullptr, 1);
    SetIDLabel(nullptr, hook, "West", true, false, nullptr);
  }
  // The command is offered only for one curve and one area.
  auto enabled = [&] {
    CCmdUI state;
    state.m_nID = 1165;
    view->OnCmdMsg(1165, CN_UPDATE_COMMAND_UI, &state, nullptr);
    return state.m_bEnabled;
  };
  list->MarkSelectionStale();
  EXPECT_FALSE(enabled());
  hook->Select(0, false, false);
  list->MarkSelectionStale();
  EXPECT_TRUE(enabled());
  view->SendMessage(WM_COMMAND, 1165);
  AfxPumpMessages();
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
  EXPECT_EQ(list->FindObject(hook), nullptr);
  DisplayObject* made = nullptr;
  for (POSITION p = list->GetHeadPosition(); p;) {
    DisplayObject* o = list->GetNextObject(p);
    if (o->m_kind == DOK_AREA && o->IsSelected()) made = o;
  }
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->GetPIDLabel(), nullptr);
  EXPECT_EQ(std::string(made->GetPIDLabel()->m_text.c_str()), "West");
  // The western border is straight there: the new area is the box between
  // the hook and the border.
  auto* area = static_cast<DL_Area*>(made);
  EXPECT_NEAR(PolygonSignedArea(area->m_pVertices, area->m_nVertices), (w * 0.3) * (y1 - y0),
              (w * 0.3) * (y1 - y0) * 0.01);
  EXPECT_EQ(co->m_nVertices, coVertices + 2);
  // Utah's side of that border has corners of its own a few units off
  // Colorado's, so it shares no segment with it and keeps its outline.
  EXPECT_EQ(ut->m_nVertices, utVertices);
  // It shows in the map beside the state.
  doc->InvalidateViews(nullptr);
  AfxPumpMessages();
  CPicture after;
  ASSERT_TRUE(GrabWindowPicture(view, after));
  SavePicture((std::string(LX_PROGRAM_DIR) + "/../shared_border.png").c_str(), after);
  int changed = 0;
  for (size_t i = 0; i < after.pixels.size() && i < before.pixels.size(); ++i) changed += after.pixels[i] != before.pixels[i];
  EXPECT_GT(changed, 20);  // the new outline
  CurrentDocScope current(doc, view);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_NE(list->FindObject(hook), nullptr);
  EXPECT_EQ(list->FindObject(made), nullptr);
  EXPECT_EQ(co->m_nVertices, coVertices);
  EXPECT_EQ(ut->m_nVertices, utVertices);
}

}  // namespace

namespace {

// What the status bar showed while a run polled for Esc, and the answer.
std::vector<std::string> g_shown;
bool g_esc = false;
std::string g_escAt;  // Esc only while the status bar shows this, when set
// Whether the Object Manager waited and the selection handles were hidden
// at each poll, while the map was being changed.
std::vector<std::pair<bool, int>> g_windows;
CPlotView* g_pollView = nullptr;
bool PollEsc()
{
  std::string text;
  if (CMapStatusBar* bar = GetMapStatusBar()) g_shown.push_back(text = bar->GetPaneText(0).c_str());
  g_windows.push_back({ObjectManagerUpdateLock::IsHeld(), g_pollView != nullptr ? g_pollView->Handles().shown : -1});
  return g_esc && (g_escAt.empty() || text == g_escAt);
}

TEST_F(AreaWindows, TriangulationShowsItsGaugeAndEscStopsItBeforeAnythingIsMade)
{
  ASSERT_TRUE(OpenStates());
  DisplayObject* co = SelectOnly(list, "CO");
  ASSERT_NE(co, nullptr);
  list->DeselectAll(false, false);
  CurrentDocScope current(doc, view);
  // 400 points over the state, selected.
  const RECT b = co->m_bounds;
  MARKERBUNDLE marker = doc->m_defMarker;
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) {
      const GPOINT p{b.left + (b.right - b.left) * (i + 0.3 * (j % 3)) / 21.0,
                     b.top + (b.bottom - b.top) * (j + 0.2 * (i % 4)) / 21.0};
      CreatePointObject(list, p, &marker, 0, 1, 0, -1)->Select(0, false, false);
    }
  list->MarkSelectionStale();
  const int count = list->GetCount();
  LINEBUNDLE line = doc->m_defLine;
  FILLBUNDLE fill = doc->m_defFill;
  const InterruptPoll old = SetInterruptPoll(PollEsc);
  g_shown.clear();
  g_esc = true;
  EXPECT_FALSE(CreateTriangulation(false, false, 0, doc->GetActiveLayer(), &line, &fill, &marker, SetOpIdOptions{},
                                   true));
  const std::vector<std::string> cancelled = g_shown;
  const int afterCancel = list->GetCount();
  g_shown.clear();
  g_esc = false;
  const int handlesShown = view->Handles().shown;
  g_pollView = view;
  CWnd* oldMain = g_app.m_pMainWnd;
  g_app.m_pMainWnd = &frame;  // the Object Manager waits only in a program with its frame
  g_windows.clear();
  const bool made = CreateTriangulation(false, false, 0, doc->GetActiveLayer(), &line, &fill, &marker,
                                        SetOpIdOptions{}, true);
  const std::vector<std::pair<bool, int>> windows = g_windows;
  g_pollView = nullptr;
  g_app.m_pMainWnd = oldMain;
  const int after = list->GetCount();
  const std::vector<std::string> shown = g_shown;
  // Thiessen polygons of the same points, Esc pressed while their areas
  // are being made.
  list->DeselectAll(false, false);
  for (POSITION p = list->GetHeadPosition(); p;)
    if (DisplayObject* o = list->GetNextObject(p); o->m_kind == DOK_POINT) o->Select(0, false, false);
  list->MarkSelectionStale();
  g_shown.clear();
  g_esc = true;
  g_escAt = "Creating areas";
  EXPECT_FALSE(CreateTriangulation(true, false, 0, doc->GetActiveLayer(), &line, &fill, &marker, SetOpIdOptions{},
                                   true));
  const std::vector<std::string> thiessen = g_shown;
  const int afterThiessen = list->GetCount();
  g_esc = false;
  g_escAt.clear();
  SetInterruptPoll(old);
  ASSERT_FALSE(cancelled.empty());
  EXPECT_EQ(cancelled.front(), "Preparing points...");
  EXPECT_EQ(afterCancel, count);  // nothing was made by the cancelled run
  EXPECT_TRUE(made);
  EXPECT_GT(after, count + 400);  // about two triangles a point
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Preparing points..."), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Calculating Triangulation..."), shown.end());
  EXPECT_NE(std::find(thiessen.begin(), thiessen.end(), "Calculating Thiessen polygons..."), thiessen.end());
  ASSERT_FALSE(thiessen.empty());
  EXPECT_EQ(thiessen.back(), "Creating areas");
  EXPECT_EQ(afterThiessen, after);  // the map as it was
  // 400 sites: the Object Manager waits and the handles are hidden from the
  // sweep on, and neither lasts beyond the run.
  ASSERT_EQ(windows.size(), shown.size());
  bool sweepSeen = false;
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i] == "Calculating Triangulation...") {
      sweepSeen = true;
      EXPECT_EQ(windows[i], std::make_pair(true, handlesShown - 1)) << i;
    }
  EXPECT_TRUE(sweepSeen);
  EXPECT_FALSE(ObjectManagerUpdateLock::IsHeld());
  EXPECT_EQ(view->Handles().shown, handlesShown);
  EXPECT_TRUE(IsUndoTransactionClosed());
  // The cancelled runs left no step: one Undo takes the triangles away.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(list->GetCount(), count);
}


// Enclosed areas of two overlapping squares: the regions are found under
// "Creating enclosed areas...", and Esc there leaves the map as it was.
TEST_F(AreaWindows, EnclosedAreasShowTheirStagesAndEscStopsThemBeforeAnythingIsMade)
{
  ASSERT_TRUE(OpenStates());
  CurrentDocScope current(doc, view);
  list->DeselectAll(false, false);
  std::vector<DisplayObject*> squares;
  for (double o : {0.0, 500.0}) {
    squares.push_back(CreateAreaFromArrays(
        list, {{o, o}, {o + 1000, o}, {o + 1000, o + 1000}, {o, o + 1000}, {o, o}}, {5}, nullptr, nullptr, 1));
    squares.back()->Select(0, false, false);
  }
  list->MarkSelectionStale();
  // The areas of every layer.
  auto areas = [&] {
    int n = 0;
    CLayerList& all = doc->GetLayerList();
    for (POSITION lp = all.GetHeadPosition(); lp;) {
      CDisplayList* l = all.GetNextLayer(lp)->GetDisplayList();
      for (POSITION p = l->GetHeadPosition(); p;) n += l->GetNextObject(p)->m_kind == DOK_AREA;
    }
    return n;
  };
  const int before = areas();
  const size_t layers = doc->GetLayerList().GetCount();
  // "Enclose" from the map window, its options taken as they stand.
  auto enclose = [&] {
    AfxQueueModalAction([](CWnd* dlg) { dlg->SendMessage(WM_COMMAND, IDOK, 0); });
    view->SendMessage(WM_COMMAND, 1194);
    AfxPumpMessages();
  };
  const InterruptPoll old = SetInterruptPoll(PollEsc);
  g_shown.clear();
  g_esc = true;
  g_escAt = "Creating enclosed areas...";
  enclose();
  const std::vector<std::string> cancelled = g_shown;
  const int afterCancel = areas();
  const size_t layersAfterCancel = doc->GetLayerList().GetCount();
  g_esc = false;
  g_escAt.clear();
  enclose();
  SetInterruptPoll(old);
  EXPECT_NE(std::find(cancelled.begin(), cancelled.end(), "Calculating intersection points..."), cancelled.end());
  ASSERT_FALSE(cancelled.empty());
  EXPECT_EQ(cancelled.back(), "Creating enclosed areas...");
  EXPECT_EQ(afterCancel, before);
  EXPECT_EQ(layersAfterCancel, layers);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
  // The two squares' own parts and their overlap, in place of the squares
  // (the options do not keep the originals).
  EXPECT_EQ(list->FindObject(squares[0]), nullptr);
  EXPECT_EQ(list->FindObject(squares[1]), nullptr);
  EXPECT_EQ(areas(), before - 2 + 3);
}

// Esc at the second poll of the work whose step the status bar shows as
// g_escStep; g_escPolls counts the polls of that step.
const char* g_escStep = "";
int g_escPolls = 0;
bool EscAtTheSecondPollOfTheStep()
{
  CMapStatusBar* bar = GetMapStatusBar();
  if (bar == nullptr || std::string(bar->GetPaneText(0).c_str()) != g_escStep) return false;
  return ++g_escPolls >= 2;
}

// Runs a command with Esc pressed at the second poll of `step`; gives the
// polls that step saw.
template <class Run>
int PollsWithEscInStep(const char* step, Run run)
{
  const InterruptPoll old = SetInterruptPoll(EscAtTheSecondPollOfTheStep);
  g_escStep = step;
  g_escPolls = 0;
  run();
  SetInterruptPoll(old);
  return g_escPolls;
}

int SelectedIn(CDisplayList* list)
{
  int selected = 0;
  for (POSITION p = list->GetHeadPosition(); p;) selected += list->GetNextObject(p)->IsSelected() ? 1 : 0;
  return selected;
}

// Esc while the intersection points are being made, after the first of
// them: no point stays, nor the layer made for them, nor an undo step; the
// curves stay as they were.
TEST_F(AreaWindows, EscWhileIntersectionPointsAreMadeLeavesNoneOfThem)
{
  ASSERT_TRUE(OpenStates());
  CurrentDocScope current(doc, view);
  list->DeselectAll(false, false);
  // Two curves crossing each other three times.
  for (const std::vector<GPOINT>& pts : {std::vector<GPOINT>{{0, 0}, {3000, 0}},
                                         std::vector<GPOINT>{{500, -500}, {1000, 500}, {1500, -500}, {2000, 500}}}) {
    auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * pts.size()));
    std::copy(pts.begin(), pts.end(), v);
    CreateCurveObject(list, 0, 1.0, v, static_cast<int>(pts.size()), nullptr, nullptr, 1)->Select(0, false, false);
  }
  list->MarkSelectionStale();
  const int objects = list->GetCount();
  const size_t layers = doc->GetLayerList().GetCount();
  const int undo = doc->m_nUndoCount;
  // Intersection Points onto "[New Layer]".
  auto run = [&] {
    AfxQueueModalAction([](CWnd* dlg) {
      static_cast<CButton*>(dlg->GetDlgItem(119))->SetCheck(BST_CHECKED);
      dlg->SendMessage(WM_COMMAND, MAKEWPARAM(119, BN_CLICKED), 0);
      auto* target = static_cast<CComboBox*>(dlg->GetDlgItem(121));
      target->SetCurSel(0);
      dlg->SendMessage(WM_COMMAND, MAKEWPARAM(121, CBN_SELCHANGE), 0);
      static_cast<CButton*>(dlg->GetDlgItem(122))->SetCheck(BST_UNCHECKED);  // the curves go
      dlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
    view->SendMessage(WM_COMMAND, 1192);
    AfxPumpMessages();
  };
  EXPECT_GE(PollsWithEscInStep("Creating intersection points...", run), 2);
  EXPECT_EQ(list->GetCount(), objects);
  EXPECT_EQ(doc->GetLayerList().GetCount(), layers);
  EXPECT_EQ(doc->m_nUndoCount, undo);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
  // Without Esc: three points on a new layer, the curves gone.
  EXPECT_EQ(SelectedIn(list), 2);
  run();
  ASSERT_EQ(doc->GetLayerList().GetCount(), layers + 1);
  int points = 0;
  for (POSITION lp = doc->GetLayerList().GetHeadPosition(); lp;) {
    PlotLayer* l = doc->GetLayerList().GetNextLayer(lp);
    if (l != doc->GetActiveLayer()) points += l->GetDisplayList()->GetCount();
  }
  EXPECT_EQ(points, 3);
  EXPECT_EQ(list->GetCount(), objects - 2);
}

// Thiessen Polygons as points: Esc while the points are made leaves the map,
// its sites and the undo list as they were; without Esc the Voronoi vertex
// and the three places where the edges leave the box are made once each and
// the sites go.
TEST_F(AreaWindows, EscWhileThiessenPointsAreMadeLeavesNoneOfThem)
{
  ASSERT_TRUE(OpenStates());
  CurrentDocScope current(doc, view);
  list->DeselectAll(false, false);
  for (GPOINT p : {GPOINT{0, 0}, GPOINT{2000, 0}, GPOINT{1000, 1500}})
    CreatePointObject(list, p, nullptr, 0, 1, 0, -1)->Select(0, false, false);
  list->MarkSelectionStale();
  const int objects = list->GetCount();
  const size_t layers = doc->GetLayerList().GetCount();
  const int undo = doc->m_nUndoCount;
  auto run = [&] {
    AfxQueueModalAction([](CWnd* dlg) {
      auto* kind = static_cast<CComboBox*>(dlg->GetDlgItem(101));
      kind->SelectString(-1, "Point");
      dlg->SendMessage(WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), 0);
      static_cast<CButton*>(dlg->GetDlgItem(127))->SetCheck(BST_UNCHECKED);  // the sites go
      dlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
    view->SendMessage(WM_COMMAND, 1191);
    AfxPumpMessages();
  };
  EXPECT_GE(PollsWithEscInStep("Creating points", run), 2);
  EXPECT_EQ(list->GetCount(), objects);
  EXPECT_EQ(doc->GetLayerList().GetCount(), layers);
  EXPECT_EQ(doc->m_nUndoCount, undo);
  EXPECT_EQ(SelectedIn(list), 3);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
  run();
  EXPECT_EQ(list->GetCount(), objects - 3 + 4);
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);
}

// Fewer than two different sites: one point inside the one selected area
// (Thiessen, onto "[New Layer]"), then two selected points at one place
// (Triangulation): nothing is made and nothing is said; the new layer asked
// for stays, the sites stay and no undo step is recorded.
TEST_F(AreaWindows, OneSiteMakesNothingAndSaysNothing)
{
  ASSERT_TRUE(OpenStates());
  DisplayObject* co = SelectOnly(list, "CO");
  ASSERT_NE(co, nullptr);
  const RECT& b = co->m_bounds;
  const GPOINT inside{b.left + (b.right - b.left) * 0.5, b.top + (b.bottom - b.top) * 0.5};
  {
    CurrentDocScope current(doc, view);
    CreatePointObject(list, inside, nullptr, 0, 1, 0, -1);
  }
  list->MarkSelectionStale();
  const int objects = list->GetCount();
  const size_t layers = doc->GetLayerList().GetCount();
  const int undo = doc->m_nUndoCount;
  bool limitChecked = false;
  AfxQueueModalAction([&](CWnd* dlg) {
    limitChecked = static_cast<CButton*>(dlg->GetDlgItem(100))->GetCheck() == BST_CHECKED;
    static_cast<CComboBox*>(dlg->GetDlgItem(101))->SetCurSel(0);  // Area
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), 0);
    static_cast<CButton*>(dlg->GetDlgItem(124))->SetCheck(BST_CHECKED);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(124, BN_CLICKED), 0);
    static_cast<CComboBox*>(dlg->GetDlgItem(126))->SetCurSel(0);  // "[New Layer]"
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(126, CBN_SELCHANGE), 0);
    static_cast<CButton*>(dlg->GetDlgItem(127))->SetCheck(BST_UNCHECKED);
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1191);
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_TRUE(limitChecked);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
  EXPECT_EQ(list->GetCount(), objects);  // Colorado and its point stay
  ASSERT_EQ(doc->GetLayerList().GetCount(), layers + 1);
  for (POSITION lp = doc->GetLayerList().GetHeadPosition(); lp;) {
    PlotLayer* l = doc->GetLayerList().GetNextLayer(lp);
    if (l->GetDisplayList() != list) {
      EXPECT_EQ(l->GetDisplayList()->GetCount(), 0);
    }
  }
  EXPECT_EQ(doc->m_nUndoCount, undo);

  // two selected points at one place are one site
  list->DeselectAll(false, false);
  {
    CurrentDocScope current(doc, view);
    for (int k = 0; k < 2; ++k) CreatePointObject(list, GPOINT{1000, 1000}, nullptr, 0, 1, 0, -1)->Select(0, false, false);
  }
  list->MarkSelectionStale();
  const int twoPoints = list->GetCount();
  AfxQueueModalAction([](CWnd* dlg) {
    static_cast<CComboBox*>(dlg->GetDlgItem(101))->SetCurSel(0);  // Area
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), 0);
    static_cast<CButton*>(dlg->GetDlgItem(124))->SetCheck(BST_UNCHECKED);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(124, BN_CLICKED), 0);
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1190);
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
  EXPECT_EQ(list->GetCount(), twoPoints);
  EXPECT_EQ(doc->m_nUndoCount, undo);
}

}  // namespace

namespace {

// The ids of a menu's popup of that text, its own submenus' included.
std::vector<UINT> PopupIds(CMenu& menu, const char* popupText)
{
  std::vector<UINT> ids;
  for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
    CString text;
    menu.GetMenuString(i, text, MF_BYPOSITION);
    CMenu* popup = text == popupText ? menu.GetSubMenu(static_cast<int>(i)) : nullptr;
    for (UINT k = 0; popup && k < popup->GetMenuItemCount(); ++k) {
      ids.push_back(popup->GetMenuItemID(static_cast<int>(k)));
      if (CMenu* sub = popup->GetSubMenu(static_cast<int>(k)))
        for (UINT j = 0; j < sub->GetMenuItemCount(); ++j) ids.push_back(sub->GetMenuItemID(static_cast<int>(j)));
    }
  }
  return ids;
}

TEST_F(AreaWindows, TheMenusOfferBreakMetafileAndTheSharedBorder)
{
  CMenu main, objects;
  ASSERT_TRUE(main.LoadMenu(100));
  ASSERT_TRUE(objects.LoadMenu(105));
  const std::vector<UINT> edit = PopupIds(main, "&Edit");
  EXPECT_NE(std::find(edit.begin(), edit.end(), 1189u), edit.end());
  const std::vector<UINT> object = PopupIds(objects, "Object");
  EXPECT_NE(std::find(object.begin(), object.end(), 1165u), object.end());
}

}  // namespace
