// What the program tells of the selection, in its real windows off screen:
// the states of the sample shapefile imported through File > Import, clicks
// of the select tool in the map view, and the status bar's first pane
// naming the selection as it is after each click.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "afx/Dialog.h"
#include "afx/Frame.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "app/MainFrame.h"
#include "app/SplashWindow.h"
#include "app/LibraryBinding.h"
#include "inspector/PropertyInspectorPane.h"
#include "linkcommands/LinkCommands.h"
#include "afx/Controls.h"
#include "panes/LayerManagerBar.h"
#include "panes/ObjectManagerBar.h"
#include "screenshot/Picture.h"
#include "data/ImportFilterLoader.h"
#include "docking/Docking.h"
#include "document/PlotLayer.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"
#include "win/messages.h"
#include "zadeva/General.h"

namespace {

class SelectionInfo : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override
  {
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    VKSetProgramFolder(LX_PROGRAM_DIR);
  }
  void SetUp() override
  {
    ProgramFixture::SetUp();
    SetImportFileDialog([](const char*, const std::string&, const char*) {
      return std::vector<std::string>{std::string(LX_SOURCE_DIR) + "/samples/us_states.shp"};
    });
    frame->SendMessage(WM_COMMAND, 1000, 0);
    AfxPumpMessages();
    states = doc->GetActiveLayer();
    ASSERT_NE(states, nullptr);
    ASSERT_GT(states->GetDisplayList()->GetCount(), 40);
  }
  void TearDown() override
  {
    AfxClearModalActions();
    if (windows.files)
      windows.files->m_askSave = [](const char*) { return IDNO; };
    SetImportFileDialog(nullptr);
    ProgramFixture::TearDown();
    SetProgramFolderForLoader(nullptr);
    VKSetProgramFolder(nullptr);
  }
  // The area of the state with the PID (the largest of its areas).
  DisplayObject* State(const char* pid) const
  {
    DisplayObject* best = nullptr;
    CDisplayList* list = states->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      DL_Text* label = o->m_kind == DOK_AREA ? o->GetPIDLabel() : nullptr;
      if (label && label->m_text == pid && (!best || o->GetArea() > best->GetArea()))
        best = o;
    }
    return best;
  }
  // A click of the select tool at the object's centre in the map view.
  void ClickOn(DisplayObject* o)
  {
    GPOINT centre = *o->CentroidRef();
    view->LogicalToDeviceD(&centre, 1);
    lxtest::Click(view, POINT{int(centre.x), int(centre.y)});
    AfxPumpMessages();
  }
  // A click on the page outside every state.
  void ClickOutside()
  {
    RECT client;
    view->GetClientRect(&client);
    lxtest::Click(view, POINT{client.left + 3, client.top + 3});
    AfxPumpMessages();
  }
  static std::string SelectionText()
  {
    CMapStatusBar* bar = GetMapStatusBar();
    return bar ? std::string(bar->GetPaneText(0).GetString()) : std::string("(no status bar)");
  }
  PlotLayer* states = nullptr;
};

// Each click changes the selection, and the status bar says what is
// selected after it: the state clicked, then another, then nothing.
TEST_F(SelectionInfo, TheStatusBarNamesTheSelectionAfterEachClick)
{
  ASSERT_NE(view, nullptr);
  DisplayObject* kansas = State("KS");
  DisplayObject* texas = State("TX");
  ASSERT_NE(kansas, nullptr);
  ASSERT_NE(texas, nullptr);
  ClickOn(kansas);
  ASSERT_TRUE(kansas->IsSelected());
  EXPECT_EQ(SelectionText(), std::string(kansas->GetDescription().GetString()));
  EXPECT_NE(SelectionText(), "Nothing Selected");
  ClickOn(texas);
  ASSERT_TRUE(texas->IsSelected());
  ASSERT_FALSE(kansas->IsSelected());
  EXPECT_EQ(SelectionText(), std::string(texas->GetDescription().GetString()));
  ClickOutside();
  ASSERT_EQ(states->GetDisplayList()->GetSelectedCount(), 0);
  EXPECT_EQ(SelectionText(), "Nothing Selected");
  // Shift adds a second state: the count
  ClickOn(kansas);
  GPOINT centre = *texas->CentroidRef();
  view->LogicalToDeviceD(&centre, 1);
  lxtest::Click(view, POINT{int(centre.x), int(centre.y)}, lxtest::kLeft, lxtest::kShift);
  AfxPumpMessages();
  ASSERT_EQ(states->GetDisplayList()->GetSelectedCount(), 2);
  EXPECT_EQ(SelectionText(), "2 Objects Selected");
  // Edit > Deselect All
  frame->SendMessage(WM_COMMAND, 1018, 0);
  AfxPumpMessages();
  ASSERT_EQ(states->GetDisplayList()->GetSelectedCount(), 0);
  EXPECT_EQ(SelectionText(), "Nothing Selected");
}

}  // namespace

namespace {

// The map window of a document.
CMDIChildWnd* FrameOf(CDocument* d)
{
  POSITION pos = d->GetFirstViewPosition();
  CView* v = pos ? d->GetNextView(pos) : nullptr;
  return v ? dynamic_cast<CMDIChildWnd*>(v->GetParentFrame()) : nullptr;
}

// A state selected in the first map, a second map made with File > New:
// the Property Inspector shows the second map's selection (nothing), not
// the state of the first; back on the first map's tab it shows the state
// again, and on the second's nothing again.
TEST_F(SelectionInfo, ThePropertyInspectorShowsTheActiveMapsSelection)
{
  CPropertyInspectorPane* pane = CPropertyInspectorPane::GetInstance();
  ASSERT_NE(pane, nullptr);
  DisplayObject* kansas = State("KS");
  ASSERT_NE(kansas, nullptr);
  ClickOn(kansas);
  ASSERT_TRUE(kansas->IsSelected());
  EXPECT_EQ(pane->GetShownDocument(), doc);
  EXPECT_GT(pane->Tree().GetSectionCount(), 0);
  const CString shownTitle = pane->GetTitle();
  frame->SendMessage(WM_COMMAND, 57600);  // File > New
  AfxPumpMessages();
  ASSERT_EQ(windows.files->Documents().size(), 2u);
  CDocument* second = windows.files->Documents()[1];
  ASSERT_NE(second, doc);
  ASSERT_NE(FrameOf(second), nullptr);
  ASSERT_EQ(frame->MDIGetActive(), FrameOf(second));
  EXPECT_NE(pane->GetShownDocument(), doc);
  EXPECT_EQ(pane->Tree().GetSectionCount(), 0);
  EXPECT_EQ(SelectionText(), "Nothing Selected");
  for (int round = 0; round < 2; ++round) {
    frame->MDIActivate(FrameOf(doc));
    AfxPumpMessages();
    ASSERT_EQ(frame->MDIGetActive(), FrameOf(doc));
    EXPECT_EQ(pane->GetShownDocument(), doc) << round;
    EXPECT_GT(pane->Tree().GetSectionCount(), 0) << round;
    EXPECT_EQ(pane->GetTitle(), shownTitle) << round;
    EXPECT_EQ(SelectionText(), std::string(kansas->GetDescription().GetString())) << round;
    frame->MDIActivate(FrameOf(second));
    AfxPumpMessages();
    ASSERT_EQ(frame->MDIGetActive(), FrameOf(second));
    EXPECT_NE(pane->GetShownDocument(), doc) << round;
    EXPECT_EQ(pane->Tree().GetSectionCount(), 0) << round;
    EXPECT_EQ(SelectionText(), "Nothing Selected") << round;
  }
}

}  // namespace

namespace {

// The Object Manager of the states (their map measures lengths in its own
// units): the Length column painted while another map without those units
// is the current document (a refresh from that map's work) shows the same
// numbers as painted in the states' own map: one unit in the column.
TEST_F(SelectionInfo, TheObjectManagersLengthsAreInItsOwnMapsUnitsWhoeverPaints)
{
  CObjectManagerBar* objects = CObjectManagerBar::GetInstance();
  ASSERT_NE(objects, nullptr);
  if (!objects->IsShown()) {
    frame->SendMessage(WM_COMMAND, 1040, 0);
    AfxPumpMessages();
  }
  ASSERT_TRUE(objects->IsShown());
  frame->SendMessage(WM_COMMAND, 57600);  // a second map, of no units of its own
  AfxPumpMessages();
  ASSERT_EQ(windows.files->Documents().size(), 2u);
  auto* other = dynamic_cast<CPlotDoc*>(windows.files->Documents()[1]);
  ASSERT_NE(other, nullptr);
  frame->MDIActivate(FrameOf(doc));
  AfxPumpMessages();
  ASSERT_EQ(objects->GetAttachedDocument(), doc);
  CObjectListCtrl& grid = objects->List();
  ASSERT_GT(grid.GetRowCount(), 5);
  // only the Length column, at the left
  for (int c = 0; c < 14; ++c)
    grid.SetColumnWidth(c, c == 9 ? 120 : 0);
  CPicture own, during;
  ASSERT_TRUE(GrabWindowPicture(&grid, own));
  {
    CurrentDocScope scope(other, nullptr);
    ASSERT_TRUE(GrabWindowPicture(&grid, during));
  }
  ASSERT_EQ(own.width, during.width);
  ASSERT_EQ(own.height, during.height);
  int differing = 0;
  for (size_t i = 0; i < own.pixels.size(); ++i)
    differing += own.pixels[i] != during.pixels[i];
  EXPECT_EQ(differing, 0);
  // and the column shows text at all
  int ink = 0;
  for (uint32_t p : own.pixels)
    ink += (p & 0xFFFFFF) == 0;
  EXPECT_GT(ink, 50);
}

}  // namespace

namespace {

// The states' hatch map of "Area (sq km)" made through Map > Hatch Map, and
// its legend through Map > Legend: the Object Manager counts the legend
// among the layer's objects at once (its title says so too).
TEST_F(SelectionInfo, TheObjectManagerCountsTheNewLegend)
{
  CObjectManagerBar* objects = CObjectManagerBar::GetInstance();
  ASSERT_NE(objects, nullptr);
  if (!objects->IsShown()) {
    frame->SendMessage(WM_COMMAND, 1040, 0);
    AfxPumpMessages();
  }
  SetDataFileDialog([](const char*, const char*) {
    return std::vector<std::string>{std::string(LX_SOURCE_DIR) + "/samples/us_states.csv"};
  });
  AfxQueueModalAction([](CWnd* dlg) { static_cast<CSelectIDColumnDlg*>(dlg)->OnOK(); });
  frame->SendMessage(WM_COMMAND, 1002, 0);
  AfxPumpMessages();
  SetDataFileDialog(nullptr);
  ASSERT_NE(states->GetLinkedWorksheet(), nullptr);
  AfxQueueModalAction([](CWnd* d) {
    auto command = [d](int id, int code) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); };
    auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
    for (int i = 0; i < variable->GetCount(); ++i) {
      CString text;
      variable->GetLBText(i, text);
      if (std::string(text).find("Area (sq km)") != std::string::npos)
        variable->SetCurSel(i);
    }
    command(100, CBN_SELCHANGE);
    d->SetDlgItemText(103, "5");
    command(103, EN_KILLFOCUS);
    command(IDOK, BN_CLICKED);
  });
  frame->SendMessage(WM_COMMAND, 1081, 0);
  AfxPumpMessages();
  ASSERT_EQ(states->GetMapType(), MAP_HATCH);
  CObjectListCtrl& grid = objects->List();
  CDisplayList* list = states->GetDisplayList();
  ASSERT_EQ(grid.GetRowCount(), list->CountObjects(true));
  const int before = grid.GetRowCount();
  // OK in the Legend dialog, then a click in the map view where the legend
  // goes
  AfxQueueModalAction([this](CWnd* d) {
    RECT client;
    view->GetClientRect(&client);
    lxtest::PostMouseClick(view, POINT{client.right / 2, client.bottom / 2});
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  frame->SendMessage(WM_COMMAND, 1197, 0);
  AfxPumpMessages();
  ASSERT_NE(states->m_pLegend, nullptr);
  // the pane follows within a moment, as a user sees it
  for (int i = 0; i < 40 && grid.GetRowCount() != before + 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    AfxPumpMessages();
  }
  ASSERT_EQ(list->CountObjects(true), before + 1);
  EXPECT_EQ(grid.GetRowCount(), before + 1);
  bool legendRow = false;
  for (int r = 0; r < grid.GetRowCount(); ++r)
    legendRow = legendRow || grid.GetRowObject(r) == states->m_pLegend;
  EXPECT_TRUE(legendRow);
  EXPECT_EQ(std::string(objects->GetTitle().GetString()),
            "Object Manager - Total objects: " + std::to_string(before + 1));
}

}  // namespace

namespace {

// The Property Inspector of a state clicked in the map: F1 in its tree, and
// its "?" button, open the topic of the section whose row was pressed last
// (the first section before any press), none when the press was below the
// rows; once the layer is locked from the Layer Manager every row of the
// state's sections is read-only and Apply and Cancel are off.
TEST_F(SelectionInfo, ThePropertyInspectorsHelpFollowsTheRowPressedAndALockedLayerIsReadOnly)
{
  frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  CPropertyInspectorPane* pane = CPropertyInspectorPane::GetInstance();
  ASSERT_NE(pane, nullptr);
  DisplayObject* kansas = State("KS");
  ASSERT_NE(kansas, nullptr);
  ClickOn(kansas);
  ASSERT_TRUE(kansas->IsSelected());
  vkpi::COptionTree& tree = pane->Tree();
  ASSERT_GT(tree.GetSectionCount(), 1);
  ASSERT_EQ(tree.GetSection(0)->GetCtrlID(), UINT(PI_SECTION_LINE));
  vkpi::COptionTreeItem* fill = pane->FindSection(PI_SECTION_FILL);
  ASSERT_NE(fill, nullptr);
  ASSERT_GT(fill->GetChildCount(), 0);

  std::vector<DWORD_PTR> topics;
  g_app.SetHelpSink([&topics](const char*, UINT command, DWORD_PTR data) {
    if (command == HH_HELP_CONTEXT)
      topics.push_back(data);
  });
  CMessageLoopInput loop(&g_app);  // presses and keys reach the program as in its message loop
  CSplashWnd::HideSplash();
  const auto f1InTree = [&] {
    topics.clear();
    tree.SetFocus();
    AfxPumpMessages();
    lxtest::Key(&tree, VK_F1);
    AfxPumpMessages();
    return topics;
  };
  const auto helpButton = [&] {
    topics.clear();
    pane->SendMessage(WM_COMMAND, MAKEWPARAM(CPropertyInspectorPane::kHelpId, BN_CLICKED), 0);
    AfxPumpMessages();
    return topics;
  };
  // a press on the label of a row, right of a section's expander: the row
  // is neither opened for editing nor closed
  const auto pressRow = [&](vkpi::COptionTreeItem* row) {
    const RECT r = row->GetItemRect();
    lxtest::ClickChildAt(&tree, POINT{r.left + 30, (r.top + r.bottom) / 2});
    AfxPumpMessages();
  };
  EXPECT_EQ(f1InTree(), std::vector<DWORD_PTR>{0x50000 + PI_SECTION_LINE}) << "the first section, before any press";
  pressRow(fill->GetChild(0));
  EXPECT_EQ(pane->GetCurrentItem(), fill->GetChild(0));
  EXPECT_EQ(f1InTree(), std::vector<DWORD_PTR>{0x50000 + PI_SECTION_FILL});
  EXPECT_EQ(helpButton(), std::vector<DWORD_PTR>{0x50000 + PI_SECTION_FILL});
  pressRow(tree.GetSection(0));
  EXPECT_EQ(helpButton(), std::vector<DWORD_PTR>{0x50000 + PI_SECTION_LINE}) << "a section's own row";
  // below the last row: no current item (the sections closed by a press on
  // their expander leave room there)
  for (int i = 0; i < tree.GetSectionCount(); ++i) {
    const RECT r = tree.GetSection(i)->GetItemRect();
    lxtest::ClickChildAt(&tree, POINT{r.left + 4, (r.top + r.bottom) / 2});
    AfxPumpMessages();
    ASSERT_FALSE(tree.GetSection(i)->IsExpanded()) << i;
  }
  const std::vector<vkpi::COptionTreeItem*> shown = tree.GetShownItems();
  ASSERT_FALSE(shown.empty());
  const RECT last = shown.back()->GetItemRect();
  RECT client;
  tree.GetClientRect(&client);
  ASSERT_LT(last.bottom + 6, client.bottom) << "room below the rows";
  lxtest::ClickChildAt(&tree, POINT{last.left + 4, last.bottom + 4});
  AfxPumpMessages();
  EXPECT_EQ(pane->GetCurrentItem(), nullptr);
  EXPECT_EQ(helpButton(), std::vector<DWORD_PTR>{327862});
  g_app.SetHelpSink({});

  const auto readOnlyRows = [&] {
    std::pair<int, int> counts{0, 0};  // read-only, all
    tree.EnumItems(nullptr, [](vkpi::COptionTree*, vkpi::COptionTreeItem* item, LPARAM data) {
      auto* c = reinterpret_cast<std::pair<int, int>*>(data);
      c->first += item->IsReadOnly() ? 1 : 0;
      ++c->second;
      return 1;
    }, reinterpret_cast<LPARAM>(&counts));
    return counts;
  };
  ASSERT_LT(readOnlyRows().first, readOnlyRows().second) << "an unlocked layer's rows can be edited";
  CLayerManagerBar* layers = CLayerManagerBar::GetInstance();
  ASSERT_NE(layers, nullptr);
  layers->SendMessage(WM_COMMAND, ID_LAYER_LOCK_ALL, 0);
  AfxPumpMessages();
  ASSERT_TRUE(states->IsLocked());
  ASSERT_TRUE(kansas->IsSelected());
  ASSERT_GT(tree.GetSectionCount(), 1) << "the sections are shown again for the locked layer";
  const std::pair<int, int> locked = readOnlyRows();
  EXPECT_GT(locked.second, 5);
  EXPECT_EQ(locked.first, locked.second) << "every row read-only";
  EXPECT_FALSE(pane->ApplyButton().IsWindowEnabled());
  EXPECT_FALSE(pane->CancelButton().IsWindowEnabled());
  layers->SendMessage(WM_COMMAND, ID_LAYER_UNLOCK_ALL, 0);
  AfxPumpMessages();
  ASSERT_FALSE(states->IsLocked());
  EXPECT_LT(readOnlyRows().first, readOnlyRows().second) << "unlocked, the rows can be edited again";
}

}  // namespace
