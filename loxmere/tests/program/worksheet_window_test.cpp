// The worksheet window in the program's real windows, off screen: a data
// file opened through File > Open shows in a worksheet window whose menu,
// keys and context menu are the worksheet's; the document commands (Save,
// Save As, Close) act on the worksheet while its window is active, with the
// worksheet's own file types; an .xlsx workbook the program wrote opens
// again as a worksheet; keys typed in a cell's editor edit its text; and
// Ctrl+S does what File > Save does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/DeferredCall.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Input.h"
#include "afx/ListBoxDraw.h"
#include "app/SplashWindow.h"
#include "docking/Docking.h"
#include "program_fixture.h"
#include "shell/MessageDialog.h"
#include "testmain/TestInput.h"
#include "vkwks/testinput/WksTestInput.h"
#include "win/files.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksStatistics.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_boxes;
int g_boxAnswer = IDOK;
int RecordBox(const char* text, const char*, UINT)
{
  g_boxes.emplace_back(text ? text : "");
  return g_boxAnswer;
}

std::vector<std::vector<UINT>> g_popups;
UINT g_popupChoice = 0;
UINT RecordPopup(CMenu* menu)
{
  std::vector<UINT> ids;
  for (UINT i = 0; i < menu->GetMenuItemCount(); ++i)
    ids.push_back(menu->GetMenuItemID(int(i)));
  g_popups.push_back(ids);
  return g_popupChoice;
}

// The menu's items by command (submenus included): their texts.
void CollectItems(const CMenu* menu, std::map<UINT, std::string>& items)
{
  for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
    if (const CMenu* sub = menu->GetSubMenu(int(i))) {
      CollectItems(sub, items);
      continue;
    }
    const UINT id = menu->GetMenuItemID(int(i));
    if (id == 0)
      continue;
    CString text;
    menu->GetMenuString(id, text, MF_BYCOMMAND);
    items[id] = text.c_str();
  }
}

std::string CellText(HWND sheet, int row, int col)
{
  char buffer[256] = "";
  g_wks.engine.wksGetCellText(sheet, row, col, buffer, sizeof buffer);
  return buffer;
}

// How an entry of the Statistics dialog's list looks: its check box ticked
// (dark pixels inside the square at its left end) and its name grey (no
// pixel of the text darker than mid grey). Read with no entry selected.
struct EntryLook {
  bool ticked = false;
  bool grey = false;
};
EntryLook LookOfEntry(CListBox* list, int index)
{
  EntryLook look;
  const int selected = list->GetCurSel();
  list->SetCurSel(-1);
  int w = 0, h = 0;
  const std::vector<uint32_t> px = ListBoxItemPixels(list, index, &w, &h);
  list->SetCurSel(selected);
  if (px.empty() || w <= h)
    return look;
  auto sum = [&](int x, int y) {
    const uint32_t p = px[size_t(y) * size_t(w) + size_t(x)];
    return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
  };
  const int in = std::max(2, h / 6) + 2;
  for (int y = in; y < h - in; ++y)
    for (int x = in; x < h - in; ++x)
      look.ticked = look.ticked || sum(x, y) < 3 * 160;
  int darkest = 3 * 255;
  for (int y = 0; y < h; ++y)
    for (int x = h + 2; x < w; ++x)
      darkest = std::min(darkest, sum(x, y));
  look.grey = darkest > 3 * 90 && darkest < 3 * 200;
  return look;
}

// The first column of a CSV file below its header: the PIDs.
std::vector<std::string> FirstColumn(const fs::path& csv)
{
  std::ifstream in(csv);
  std::vector<std::string> out;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line))
    if (!line.empty() && line != "\r")
      out.push_back(line.substr(0, line.find(',')));
  return out;
}

// Runs the program's own message loop until a modal action ends it (or a
// watchdog does after the tenths of seconds given, answering 7): keys
// posted to a window arrive through the loop's translation of the
// accelerators, as a user's keys do. The loop ends the program.
int RunProgramLoop(int tenths = 200)
{
  std::atomic<bool> ended{false};
  std::thread watchdog([&ended, tenths] {
    for (int i = 0; i < tenths && !ended; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!ended)
      PostQuitMessage(7);
  });
  const int code = g_app.Run();
  ended = true;
  watchdog.join();
  return code;
}

class WorksheetWindow : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    lxtest::ProgramFixture::SetUp();
    CSplashWnd::HideSplash();
    g_boxes.clear();
    g_boxAnswer = IDOK;
    oldBox = AfxSetMessageBoxHook(&RecordBox);
    table = dir / "us_states.csv";
    fs::copy_file(fs::path(LX_SOURCE_DIR) / "samples" / "us_states.csv", table);
  }
  void TearDown() override
  {
    AfxClearModalActions();
    AfxSetMessageBoxHook(oldBox);
    lxtest::ProgramFixture::TearDown();
  }

  // File > Open, the main frame's command, with the file chosen in its
  // dialog: the worksheet it opened (null: none).
  // A command's menu item as the frame updates it: enabled, and its text.
  std::pair<bool, std::string> MenuItemState(UINT id)
  {
    CCmdUI state;
    state.m_nID = id;
    state.DoUpdate(frame, FALSE);
    return std::make_pair(bool(state.m_bEnabled), std::string(state.m_strText.GetString()));
  }
  CDocument* OpenThroughFileOpen(const fs::path& path)
  {
    const size_t before = windows.worksheets->Documents().size();
    bool asked = false;
    AfxQueueModalAction([&asked, path](CWnd* d) {
      auto* f = dynamic_cast<CFileDialog*>(d);
      asked = f && f->m_bOpenFileDialog;
      if (!f) {
        static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
        return;
      }
      f->SetFileNameText(path.c_str());
      f->Accept();
    });
    frame->SendMessage(WM_COMMAND, 57601);
    AfxPumpMessages();
    EXPECT_TRUE(asked);
    std::vector<CDocument*> sheets = windows.worksheets->Documents();
    return sheets.size() > before ? sheets.back() : nullptr;
  }
  // File > Open of the sample table: its worksheet, view, sheet and the
  // view's window.
  struct Opened {
    CDocument* doc = nullptr;
    CView* view = nullptr;
    HWND sheet = nullptr, window = nullptr;
  };
  Opened OpenTable()
  {
    Opened o;
    o.doc = OpenThroughFileOpen(table);
    AfxPumpMessages();
    o.view = ViewOf(o.doc);
    o.sheet = SheetOf(o.doc);
    o.window = o.view ? o.view->GetSafeHwnd() : nullptr;
    return o;
  }
  // File > Open of the sample table, its work done: the worksheet and its
  // view (null: none).
  void OpenSheet()
  {
    sheet = OpenThroughFileOpen(table);
    ASSERT_NE(sheet, nullptr);
    AfxPumpMessages();
    sheetView = ViewOf(sheet);
  }
  CView* ViewOf(CDocument* d)
  {
    POSITION pos = d ? d->GetFirstViewPosition() : nullptr;
    return pos ? d->GetNextView(pos) : nullptr;
  }
  HWND SheetOf(CDocument* d)
  {
    auto* w = dynamic_cast<CWksDoc*>(d);
    return w ? w->GetSheetWindow() : nullptr;
  }
  // Every cell of the window's sheet selected.
  void SelectAll(CView* v)
  {
    const WksRange all{-1, -1, -1, -1};
    g_wks.engine.wksClearSelection(v->GetSafeHwnd());
    g_wks.engine.wksAddSelection(v->GetSafeHwnd(), &all);
  }
  // The Sort dialog answered: the first key descending, OK.
  void QueueDescendingSort(bool* shown)
  {
    AfxQueueModalAction([shown](CWnd* d) {
      auto* dlg = static_cast<CDialog*>(d);
      *shown = dlg->GetDlgItem(107) != nullptr;
      dlg->CheckRadioButton(106, 107, 107);
      dlg->OnOK();
    });
  }
  std::vector<std::string> DescendingPids()
  {
    std::vector<std::string> pids = FirstColumn(fs::path(LX_SOURCE_DIR) / "samples" / "us_states.csv");
    std::sort(pids.rbegin(), pids.rend());
    return pids;
  }

  AfxMessageBoxHook oldBox = nullptr;
  fs::path table;
  CDocument* sheet = nullptr;
  CView* sheetView = nullptr;
};

// The worksheet window's menu (102) holds the worksheet's commands with
// their keys, its accelerator table (102) binds those keys, and the frame
// shows that menu while the worksheet window is active.
TEST_F(WorksheetWindow, ItsMenuAndKeysAreTheWorksheetsWhileItsWindowIsActive)
{
  ASSERT_NO_FATAL_FAILURE(OpenSheet());
  EXPECT_EQ(frame->GetActiveDocument(), sheet);
  EXPECT_EQ(frame->GetShownMenuId(), 102u);
  std::map<UINT, std::string> items;
  ASSERT_NE(frame->MenuBar().GetMenu(), nullptr);
  CollectItems(frame->MenuBar().GetMenu(), items);
  const struct {
    UINT id;
    const char* text;
    char key;  // with Ctrl; 0: none
  } kItems[] = {
      {19100, "&Merge...\tCtrl+M", 'M'},        {19101, "&Insert...\tCtrl+R", 'R'},
      {19102, "&Delete...\tCtrl+D", 'D'},       {19103, "Cle&ar\tDel", 0},
      {19104, "&Row Height...", 0},             {19105, "Column &Width...", 0},
      {19106, "Paste &Special...", 0},          {19107, "C&ell Properties...\tCtrl+E", 'E'},
      {19108, "&Sort...", 0},                   {19109, "St&atistics...", 0},
      {19110, "&Transform...", 0},              {19111, "Page Set&up...", 0},
      {19112, "Te&xt to Number", 0},            {19113, "&Number to Text...", 0},
      {1309, "Delete Un&linked Data", 0},       {1019, "&Find...\tCtrl+F", 'F'},
      {1020, "Find Ne&xt\tCtrl+Q", 'Q'},        {57607, "&Print...\tCtrl+P", 'P'},
      {57643, "&Undo\tCtrl+Z", 'Z'},            {57644, "&Redo\tCtrl+Y", 'Y'},
      {57634, "&Copy\tCtrl+C", 'C'},            {57635, "Cu&t\tCtrl+X", 'X'},
      {57637, "&Paste\tCtrl+V", 'V'},           {57603, "&Save\tCtrl+S", 'S'},
  };
  HACCEL table102 = LoadAccelerators(nullptr, 102);
  ASSERT_NE(table102, nullptr);
  std::vector<ACCEL> accels(size_t(CopyAcceleratorTable(table102, nullptr, 0)));
  CopyAcceleratorTable(table102, accels.data(), int(accels.size()));
  DestroyAcceleratorTable(table102);
  for (const auto& item : kItems) {
    SCOPED_TRACE(item.id);
    ASSERT_TRUE(items.count(item.id)) << "not in the worksheet's menu";
    EXPECT_EQ(items[item.id], item.text);
    bool bound = false;
    for (const ACCEL& a : accels)
      bound |= a.cmd == item.id && item.key && a.key == WORD(item.key) && (a.fVirt & FCONTROL);
    EXPECT_EQ(bound, item.key != 0);
  }
  bool del = false;
  for (const ACCEL& a : accels)
    del |= a.cmd == 19103 && a.key == VK_DELETE && !(a.fVirt & (FCONTROL | FSHIFT | FALT));
  EXPECT_TRUE(del) << "Clear on Del";
  // the map's commands are not the worksheet's
  EXPECT_FALSE(items.count(1081));
  EXPECT_FALSE(items.count(1000));
  // back on the map window, the map's menu
  ASSERT_NE(doc, nullptr);
  CMDIChildWnd* mapFrame = windows.files->GetDocumentFrame(doc);
  ASSERT_NE(mapFrame, nullptr);
  mapFrame->MDIActivate();
  AfxPumpMessages();
  EXPECT_EQ(frame->GetShownMenuId(), 101u);
}

// Each dialog command of the worksheet's menu, chosen as a user does,
// opens its dialog in the worksheet window (the selection: a block of
// numbers).
// Window > New Window on a worksheet: a second window on the same sheet
// (the engine gives both the document's sheet's nonzero id and counts them
// with it as its windows; a cell set through one is read in the other); a
// second file opened from the map's window has a sheet of its own.
TEST_F(WorksheetWindow, WindowNewWindowOpensASecondWindowOnTheWorksheet)
{
  ASSERT_NO_FATAL_FAILURE(OpenSheet());
  ASSERT_EQ(frame->GetActiveDocument(), sheet);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Window", 57648));
  AfxPumpMessages();
  const std::vector<CView*> views = windows.worksheets->DocumentViews(sheet);
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[1]->GetDocument(), sheet);
  EXPECT_EQ(frame->MDIGetActive(), windows.worksheets->GetViewFrame(views[1]));
  EXPECT_EQ(frame->GetActiveDocument(), sheet);
  EXPECT_EQ(windows.worksheets->Documents().size(), 1u);
  EXPECT_EQ(windows.files->DocumentViews(doc).size(), 1u);
  const HWND one = views[0]->GetSafeHwnd(), two = views[1]->GetSafeHwnd();
  ASSERT_NE(one, two);
  const UINT id = g_wks.engine.wksGetSheetId(one);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(g_wks.engine.wksGetSheetId(two), id);
  // the document's own sheet window and the two views
  ASSERT_NE(SheetOf(sheet), nullptr);
  EXPECT_EQ(g_wks.engine.wksGetSheetId(SheetOf(sheet)), id);
  EXPECT_EQ(g_wks.engine.wksEnumSheetWindows(one, nullptr, 0), 3);
  HWND shown[4] = {};
  ASSERT_EQ(g_wks.engine.wksEnumSheetWindows(one, shown, 4), 3);
  EXPECT_EQ(std::set<HWND>(shown, shown + 3), (std::set<HWND>{SheetOf(sheet), one, two}));
  // a cell set through the first window is read in the second
  ASSERT_TRUE(g_wks.engine.wksSetCell(one, 3, 2, "typed here", 2));
  EXPECT_EQ(CellText(two, 3, 2), "typed here");

  // File > Open from the map's window (in a worksheet's window it reads
  // into that worksheet)
  frame->MDIActivate(windows.files->GetViewFrame(view));
  AfxPumpMessages();
  const fs::path other = dir / "other.csv";
  fs::copy_file(table, other);
  CDocument* second = OpenThroughFileOpen(other);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, sheet);
  CView* secondView = ViewOf(second);
  ASSERT_NE(secondView, nullptr);
  const UINT otherId = g_wks.engine.wksGetSheetId(secondView->GetSafeHwnd());
  EXPECT_NE(otherId, 0u);
  EXPECT_NE(otherId, id);
  EXPECT_EQ(g_wks.engine.wksEnumSheetWindows(secondView->GetSafeHwnd(), nullptr, 0), 2) << "its sheet and its view";
  sheet->SetModifiedFlag(FALSE);
  g_wks.engine.wksSetModified(one, 0);
}

TEST_F(WorksheetWindow, ItsMenuCommandsOpenTheirDialogs)
{
  ASSERT_NO_FATAL_FAILURE(OpenSheet());
  ASSERT_NE(sheetView, nullptr);
  const struct {
    const char* menu;
    UINT id;
  } kCommands[] = {
      {"File", 19100}, {"File", 19111}, {"Edit", 19101},   {"Edit", 19102},   {"Format", 19107},
      {"Format", 19104}, {"Format", 19105}, {"Data", 19109}, {"Data", 19110}, {"Data", 19113},
  };
  for (const auto& c : kCommands) {
    SCOPED_TRACE(c.id);
    const WksRange numbers{1, 2, 10, 3};
    g_wks.engine.wksClearSelection(sheetView->GetSafeHwnd());
    g_wks.engine.wksAddSelection(sheetView->GetSafeHwnd(), &numbers);
    std::string caption;
    AfxQueueModalAction([&caption](CWnd* d) {
      CString text;
      d->GetWindowText(text);
      caption = text.IsEmpty() ? "(untitled)" : text.c_str();
      static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem(c.menu, c.id)) << c.menu;
    AfxPumpMessages();
    EXPECT_FALSE(caption.empty()) << "no dialog";
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
    g_boxes.clear();
  }
  EXPECT_FALSE(sheet->IsModified()) << "every dialog was cancelled";
}

// Sort from the worksheet's own menu, through the main frame's command
// routing: the dialog opens and the sheet is sorted by its first column.
TEST_F(WorksheetWindow, SortFromItsMenuSortsTheSheet)
{
  ASSERT_NO_FATAL_FAILURE(OpenSheet());
  ASSERT_NE(sheetView, nullptr);
  std::vector<std::string> pids = DescendingPids();
  ASSERT_GT(pids.size(), 10u);
  EXPECT_EQ(CellText(SheetOf(sheet), 1, 0), FirstColumn(table).front());
  SelectAll(sheetView);
  bool shown = false;
  QueueDescendingSort(&shown);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19108));
  AfxPumpMessages();
  EXPECT_TRUE(shown);
  EXPECT_EQ(CellText(SheetOf(sheet), 0, 0), "PID") << "the header row stays";
  for (size_t i = 0; i < pids.size(); ++i)
    ASSERT_EQ(CellText(SheetOf(sheet), int(i) + 1, 0), pids[i]) << i;
  EXPECT_TRUE(sheet->IsModified());
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// Data > Delete Unlinked Data on a worksheet that no layer uses: the rows
// below the header go, the header stays.
TEST_F(WorksheetWindow, DeleteUnlinkedDataFromItsMenu)
{
  ASSERT_NO_FATAL_FAILURE(OpenSheet());
  HWND cells = SheetOf(sheet);
  ASSERT_FALSE(CellText(cells, 1, 0).empty());
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 1309));
  AfxPumpMessages();
  EXPECT_EQ(CellText(cells, 0, 0), "PID");
  EXPECT_EQ(CellText(cells, 1, 0), "");
  int r0 = 0, c0 = 0, r1 = 0, c1 = 0;
  ASSERT_TRUE(g_wks.engine.wksGetUsedRange(cells, &r0, &c0, &r1, &c1));
  EXPECT_EQ(r1, 0);
  EXPECT_TRUE(sheet->IsModified());
}

// A right click in the worksheet window shows the worksheet context menu
// (107, registered with the workspace); its Sort sorts the sheet. Shift+F10
// shows it from the keyboard.
TEST_F(WorksheetWindow, RightClickShowsTheWorksheetContextMenu)
{
  ASSERT_NO_FATAL_FAILURE(OpenSheet());
  ASSERT_NE(sheetView, nullptr);
  ASSERT_NE(g_pContextMenuManager, nullptr);
  UINT resource = 0;
  EXPECT_NE(g_pContextMenuManager->GetMenuByName("Worksheet context menu", &resource), nullptr);
  EXPECT_EQ(resource, 107u);
  SelectAll(sheetView);
  g_popups.clear();
  g_popupChoice = 19108;
  bool shown = false;
  QueueDescendingSort(&shown);
  AfxPopupMenuHook old = AfxSetPopupMenuHook(&RecordPopup);
  lxtest::Click(sheetView, POINT{120, 60}, lxtest::kRight);
  AfxPumpMessages();
  g_popupChoice = 0;
  lxtest::Key(sheetView, VK_F10, lxtest::kShift);
  AfxPumpMessages();
  AfxSetPopupMenuHook(old);
  ASSERT_EQ(g_popups.size(), 2u);
  for (const std::vector<UINT>& items : g_popups)
    for (UINT id : {57635u, 57634u, 57637u, 19101u, 19102u, 19103u, 19107u, 19108u, 19109u, 19110u})
      EXPECT_NE(std::find(items.begin(), items.end(), id), items.end()) << id;
  EXPECT_TRUE(shown);
  EXPECT_EQ(CellText(SheetOf(sheet), 1, 0), DescendingPids().front());
}

// With the worksheet window active, Save writes the worksheet's own file
// (not the map), Save As offers the worksheet's file types and writes an
// .xlsx workbook, and File > Open opens that workbook again as a
// worksheet with the same cells.
TEST_F(WorksheetWindow, SaveAndSaveAsWriteTheWorksheetAndItsXlsxOpensAgain)
{
  ASSERT_NE(doc, nullptr);
  ASSERT_NO_FATAL_FAILURE(OpenSheet());
  ASSERT_NE(sheetView, nullptr);
  doc->SetModifiedFlag(true);
  SelectAll(sheetView);
  bool shown = false;
  QueueDescendingSort(&shown);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19108));
  AfxPumpMessages();
  ASSERT_TRUE(shown);
  const std::vector<std::string> pids = DescendingPids();
  // Save, the tool bar's disk: the worksheet's file, no dialog, the map
  // untouched
  ASSERT_TRUE(frame->ToolBar(0).ClickButton(57603));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_FALSE(sheet->IsModified());
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(doc->GetPathName().IsEmpty());
  EXPECT_EQ(FirstColumn(table), pids);

  // Save As: the worksheet's types, an .xlsx workbook
  std::vector<CString> types;
  bool saveDialog = false;
  const fs::path book = dir / "states.xlsx";
  AfxQueueModalAction([&](CWnd* d) {
    auto* f = dynamic_cast<CFileDialog*>(d);
    if (!f) {
      static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
      return;
    }
    saveDialog = !f->m_bOpenFileDialog;
    types = f->GetNameFilters();
    f->SetFileNameText(book.c_str());
    f->Accept();
  });
  // an options dialog of the chosen type, when there is one: its defaults
  AfxQueueModalAction([](CWnd* d) { static_cast<CDialog*>(d)->EndDialog(IDOK); });
  frame->SendMessage(WM_COMMAND, 57604);
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_TRUE(saveDialog);
  bool xlsx = false, vkm = false;
  for (const CString& t : types) {
    xlsx |= t.Find("*.xlsx") != -1;
    vkm |= t.Find("*.vkm") != -1;
  }
  EXPECT_TRUE(xlsx);
  EXPECT_FALSE(vkm) << "the map's type";
  ASSERT_TRUE(fs::exists(book));
  {
    std::ifstream in(book, std::ios::binary);
    char magic[2] = {0, 0};
    in.read(magic, 2);
    EXPECT_EQ(std::string(magic, 2), "PK") << "a workbook, not a map";
  }
  EXPECT_EQ(fs::path(sheet->GetPathName().c_str()), book);
  EXPECT_TRUE(doc->GetPathName().IsEmpty());
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();

  // closed (nothing changed since: no question), then opened again
  frame->SendMessage(WM_COMMAND, 57602);
  AfxPumpMessages();
  EXPECT_TRUE(windows.worksheets->Documents().empty());
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  CDocument* again = OpenThroughFileOpen(book);
  ASSERT_NE(again, nullptr);
  AfxPumpMessages();
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  EXPECT_EQ(frame->GetActiveDocument(), again);
  EXPECT_EQ(frame->GetShownMenuId(), 102u);
  EXPECT_EQ(CellText(SheetOf(again), 0, 0), "PID");
  for (size_t i = 0; i < pids.size(); ++i)
    ASSERT_EQ(CellText(SheetOf(again), int(i) + 1, 0), pids[i]) << i;
  EXPECT_EQ(windows.files->Documents().size(), 1u) << "no map document was made";
}

// File > Close with the worksheet window active asks about the worksheet;
// No closes it and leaves the map document as it was.
TEST_F(WorksheetWindow, CloseAsksAboutTheActiveWorksheet)
{
  ASSERT_NE(doc, nullptr);
  ASSERT_NO_FATAL_FAILURE(OpenSheet());
  doc->SetModifiedFlag(true);
  sheet->SetModifiedFlag(true);
  g_boxAnswer = IDNO;
  frame->SendMessage(WM_COMMAND, 57602);
  AfxPumpMessages();
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Save changes to us_states.csv?");
  EXPECT_TRUE(windows.worksheets->Documents().empty());
  ASSERT_EQ(windows.files->Documents().size(), 1u);
  EXPECT_EQ(windows.files->Documents()[0], doc);
  EXPECT_TRUE(doc->IsModified());
}

// A key of the worksheet's own (Ctrl+E, Cell Properties) reaches the
// worksheet window's command through the program's message loop.
TEST_F(WorksheetWindow, CtrlEOpensCellPropertiesInTheWorksheetWindow)
{
  ASSERT_NO_FATAL_FAILURE(OpenSheet());
  ASSERT_NE(sheetView, nullptr);
  sheetView->SetFocus();
  AfxPumpMessages();
  std::string caption;
  AfxQueueModalAction([&](CWnd* d) {
    CString text;
    d->GetWindowText(text);
    caption = text.c_str();
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
    PostQuitMessage(0);
  });
  lxtest::PostKey(sheetView, 'E', lxtest::kControl);
  EXPECT_EQ(RunProgramLoop(), 0);
  EXPECT_FALSE(caption.empty());
  EXPECT_NE(caption.find("Cell"), std::string::npos) << caption;
}

// While a cell's text is typed, the keys of the worksheet's commands edit
// the text: Delete deletes a character, not the selected cells.
TEST_F(WorksheetWindow, KeysInTheCellEditorEditItsText)
{
  ASSERT_NO_FATAL_FAILURE(OpenSheet());
  ASSERT_NE(sheetView, nullptr);
  HWND cells = SheetOf(sheet);
  const std::string below = CellText(cells, 2, 0), beside = CellText(cells, 1, 1);
  ASSERT_FALSE(below.empty());
  ASSERT_FALSE(beside.empty());
  g_wks.engine.wksSetActiveCell(sheetView->GetSafeHwnd(), 1, 0);
  const WksRange block{1, 0, 3, 2};
  g_wks.engine.wksAddSelection(sheetView->GetSafeHwnd(), &block);
  // typing opens the cell's editor; then X, Home, Delete, Enter; the cells
  // are read once the keys are through, before the loop ends the program
  ASSERT_TRUE(TypeIntoWindow(sheetView, "W"));
  for (unsigned key : {unsigned('X'), unsigned(VK_HOME), unsigned(VK_DELETE), unsigned(VK_RETURN)})
    ASSERT_TRUE(PostKeyToFocus(sheetView, key));
  struct Read {
    HWND cells;
    std::string edited, below, beside;
  } read{cells, "", "", ""};
  ASSERT_TRUE(PostDeferredCall(
      [](void* p) {
        auto* r = static_cast<Read*>(p);
        r->edited = CellText(r->cells, 1, 0);
        r->below = CellText(r->cells, 2, 0);
        r->beside = CellText(r->cells, 1, 1);
        PostQuitMessage(0);
      },
      &read));
  EXPECT_EQ(RunProgramLoop(), 0);
  EXPECT_EQ(read.edited, "x");
  EXPECT_EQ(read.below, below);
  EXPECT_EQ(read.beside, beside);
}

// While a cell's editor is open the Edit menu's Undo is the editor's own
// ("&Undo " alone, enabled once the typed text can be undone) and Redo is
// disabled, though the sheet has a step to redo; with the editor closed
// they name the sheet's steps again.
TEST_F(WorksheetWindow, UndoAndRedoFollowTheCellEditorWhileItIsOpen)
{
  ASSERT_NO_FATAL_FAILURE(OpenSheet());
  ASSERT_NE(sheetView, nullptr);
  HWND v = sheetView->GetSafeHwnd();
  auto item = [this](UINT id) { return MenuItemState(id); };
  // a step to redo: cut, then undone
  const WksRange block{1, 0, 2, 1};
  g_wks.engine.wksClearSelection(v);
  g_wks.engine.wksAddSelection(v, &block);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57635));
  AfxPumpMessages();
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  ASSERT_EQ(item(57644), std::make_pair(true, std::string("&Redo Delete")));
  g_wks.engine.wksSetActiveCell(v, 4, 0);
  // typing opens the cell's editor; the menu is read while it is open
  ASSERT_TRUE(TypeIntoWindow(sheetView, "W"));
  ASSERT_TRUE(PostKeyToFocus(sheetView, 'X'));
  struct Read {
    std::function<std::pair<bool, std::string>(UINT)> item;
    CMainFrame* frame;
    std::pair<bool, std::string> undo, redo;
    bool copyWithout = true, copyWith = false, paste = false;
    std::string copied, afterClear, afterUndo;
    HWND cells;
    std::string cellsBefore, cellsAfter;
  } read{item, frame, {}, {}, true, false, false, {}, {}, {}, SheetOf(sheet), {}, {}};
  read.cellsBefore = CellText(read.cells, 1, 0) + "|" + CellText(read.cells, 2, 1);
  ASSERT_TRUE(PostDeferredCall(
      [](void* p) {
        auto* r = static_cast<Read*>(p);
        r->undo = r->item(57643);
        r->redo = r->item(57644);
        auto* edit = dynamic_cast<CEdit*>(CWnd::GetFocus());
        if (edit) {
          auto text = [edit] {
            CString t;
            edit->GetWindowText(t);
            return std::string(t.c_str());
          };
          // Copy and Cut wait for a selection; Copy copies the editor's text
          edit->SetSel(0, 0);
          r->copyWithout = r->item(57634).first || r->item(57635).first;
          edit->SetSel(0, -1);
          r->copyWith = r->item(57634).first && r->item(57635).first;
          r->frame->SendMessage(WM_COMMAND, 57634);
          if (OpenClipboard(nullptr)) {
            if (HANDLE h = GetClipboardData(CF_TEXT)) {
              r->copied = static_cast<const char*>(GlobalLock(h));
              GlobalUnlock(h);
            }
            CloseClipboard();
          }
          r->paste = r->item(57637).first;
          // Clear is the Delete key: the character after the caret; Undo
          // is the editor's
          edit->SetSel(0, 0);
          r->frame->SendMessage(WM_COMMAND, 19103);
          r->afterClear = text();
          r->frame->SendMessage(WM_COMMAND, 57643);
          r->afterUndo = text();
        }
        r->cellsAfter = CellText(r->cells, 1, 0) + "|" + CellText(r->cells, 2, 1);
        PostQuitMessage(0);
      },
      &read));
  EXPECT_EQ(RunProgramLoop(), 0);
  EXPECT_EQ(read.undo, std::make_pair(true, std::string("&Undo "))) << "the editor's own undo";
  EXPECT_FALSE(read.redo.first) << read.redo.second;
  EXPECT_FALSE(read.copyWithout);
  EXPECT_TRUE(read.copyWith);
  EXPECT_EQ(read.copied, "Wx");
  EXPECT_TRUE(read.paste);
  EXPECT_EQ(read.afterClear, "x");
  EXPECT_EQ(read.afterUndo, "Wx");
  EXPECT_EQ(read.cellsAfter, read.cellsBefore) << "the cells were left alone";
}

// Ctrl+S on a map that has no file yet opens Save As, as File > Save does.
TEST_F(WorksheetWindow, CtrlSOnAnUntitledMapOpensSaveAs)
{
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  AfxPumpMessages();
  std::vector<CString> types;
  bool asked = false;
  AfxQueueModalAction([&](CWnd* d) {
    if (auto* f = dynamic_cast<CFileDialog*>(d)) {
      asked = !f->m_bOpenFileDialog;
      types = f->GetNameFilters();
    }
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
    PostQuitMessage(0);
  });
  lxtest::PostKey(view, 'S', lxtest::kControl);
  EXPECT_EQ(RunProgramLoop(), 0);
  EXPECT_TRUE(asked);
  ASSERT_FALSE(types.empty());
  EXPECT_NE(types[0].Find("*.vkm"), -1) << types[0];
}

}  // namespace

// Edit > Insert, Delete and Clear on the worksheet window, chosen as a user
// does: a block asks which way the cells move (the dialog opens on its first
// button every time), each command is one undo step named after it that
// Edit > Undo takes back, Cancel changes nothing and leaves no step, and
// several selections are refused with a warning before anything happens.
TEST_F(WorksheetWindow, InsertDeleteAndClearFromTheEditMenuAreEachOneUndoStep)
{
  const Opened t = OpenTable();
  ASSERT_NE(t.view, nullptr);
  HWND s = t.sheet, v = t.window;
  const std::string al = CellText(s, 1, 0), az = CellText(s, 2, 0), ar = CellText(s, 3, 0);
  const std::string alabama = CellText(s, 1, 1), arizona = CellText(s, 2, 1);
  ASSERT_EQ(al, "AL");
  auto select = [&](std::initializer_list<WksRange> ranges) {
    g_wks.engine.wksClearSelection(v);
    for (const WksRange& r : ranges)
      g_wks.engine.wksAddSelection(v, &r);
  };
  auto undoName = [&] {
    char name[40] = "";
    return g_wks.engine.wksGetUndoName(s, name, sizeof name) ? std::string(name) : std::string();
  };
  // the dialog answered with the button given (0: Cancel); whether it opened
  // with its first button chosen
  auto answer = [](int button, bool* firstChosen, std::string* caption) {
    AfxQueueModalAction([=](CWnd* d) {
      auto* dlg = static_cast<CDialog*>(d);
      CString text;
      dlg->GetWindowText(text);
      *caption = text.c_str();
      *firstChosen = dlg->IsDlgButtonChecked(101) == BST_CHECKED;
      if (!button) {
        dlg->EndDialog(IDCANCEL);
        return;
      }
      dlg->CheckRadioButton(101, 104, button);
      dlg->OnOK();
    });
  };

  // Insert, Shift Cells Down over A2:A3: the first column moves down two rows
  select({WksRange{1, 0, 2, 0}});
  bool first = false;
  std::string caption;
  answer(102, &first, &caption);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 19101));
  AfxPumpMessages();
  EXPECT_EQ(caption, "Insert");
  EXPECT_TRUE(first);
  EXPECT_EQ(CellText(s, 1, 0), "");
  EXPECT_EQ(CellText(s, 3, 0), al);
  EXPECT_EQ(CellText(s, 4, 0), az);
  EXPECT_EQ(CellText(s, 1, 1), alabama) << "the next column stays";
  EXPECT_EQ(undoName(), "Insert");
  EXPECT_TRUE(t.doc->IsModified());
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  EXPECT_EQ(CellText(s, 1, 0), al);
  EXPECT_EQ(CellText(s, 2, 0), az);

  // Insert cancelled: nothing moves, no step is added
  const std::string before = undoName();
  select({WksRange{1, 0, 1, 0}});
  answer(0, &first, &caption);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 19101));
  AfxPumpMessages();
  EXPECT_EQ(CellText(s, 1, 0), al);
  EXPECT_EQ(undoName(), before);

  // Delete, Entire Row from a cell of row 2: the rows below move up
  select({WksRange{1, 2, 1, 2}});
  first = false;
  answer(103, &first, &caption);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 19102));
  AfxPumpMessages();
  EXPECT_EQ(caption, "Delete");
  EXPECT_TRUE(first) << "the dialog opens on its first button every time";
  EXPECT_EQ(CellText(s, 1, 0), az);
  EXPECT_EQ(CellText(s, 1, 1), arizona);
  EXPECT_EQ(CellText(s, 2, 0), ar);
  EXPECT_EQ(undoName(), "Delete");
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  EXPECT_EQ(CellText(s, 1, 0), al);
  EXPECT_EQ(CellText(s, 1, 1), alabama);

  // Clear (no dialog) empties the block and is one step
  select({WksRange{1, 0, 2, 1}});
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 19103));
  AfxPumpMessages();
  EXPECT_EQ(CellText(s, 1, 0), "");
  EXPECT_EQ(CellText(s, 2, 1), "");
  EXPECT_EQ(CellText(s, 3, 0), ar);
  EXPECT_EQ(undoName(), "Clear");
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  EXPECT_EQ(CellText(s, 2, 1), arizona);

  // Clear takes every selected range and the active cell: A2, A4 and the
  // active B5 go, A3 between them stays
  select({WksRange{1, 0, 1, 0}, WksRange{3, 0, 3, 0}});
  g_wks.engine.wksSetActiveCell(v, 4, 1);
  const std::string b5 = CellText(s, 4, 1);
  ASSERT_FALSE(b5.empty());
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 19103));
  AfxPumpMessages();
  EXPECT_EQ(CellText(s, 1, 0), "");
  EXPECT_EQ(CellText(s, 2, 0), az);
  EXPECT_EQ(CellText(s, 3, 0), "");
  EXPECT_EQ(CellText(s, 4, 1), "");
  EXPECT_EQ(undoName(), "Clear");
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  EXPECT_EQ(CellText(s, 3, 0), ar);
  EXPECT_EQ(CellText(s, 4, 1), b5);

  // two selections: the warning, no dialog, nothing changes
  select({WksRange{1, 0, 1, 0}, WksRange{3, 0, 3, 0}});
  ResetLastWksReport();
  IMessageUi* recording = InstallMessageDialogUi();  // the program's own message box
  std::vector<std::string> shown;
  AfxQueueModalAction([&shown](CWnd* d) {
    CString text;
    d->GetDlgItemText(100, text);
    shown.emplace_back(text.c_str());
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 19101));
  AfxPumpMessages();
  AfxClearModalActions();
  SetMessageUi(recording);
  EXPECT_EQ(LastWksReportId(), 19020);
  ASSERT_EQ(shown.size(), 1u) << "the warning only, no Insert dialog";
  EXPECT_EQ(shown[0], "Cannot use this command on multiple selections");
  EXPECT_EQ(CellText(s, 1, 0), al);
  char redo[40] = "";
  EXPECT_TRUE(g_wks.engine.wksGetRedoName(s, redo, sizeof redo));
  EXPECT_STREQ(redo, "Clear") << "the refused command left no step";
}

// The Edit menu names the step that Undo and Redo take: a Cut is recorded as
// "Delete". A change too large for the memory left to undo asks whether to go
// on without undo: No changes nothing, Yes changes the cells and leaves no
// step behind.
TEST_F(WorksheetWindow, TheEditMenuNamesTheStepAndALargeChangeAsksAboutUndo)
{
  const Opened t = OpenTable();
  ASSERT_NE(t.view, nullptr);
  HWND s = t.sheet, v = t.window;
  const std::string al = CellText(s, 1, 0);
  auto item = [this](UINT id) { return MenuItemState(id); };
  auto select = [v](const WksRange& r) {
    g_wks.engine.wksClearSelection(v);
    g_wks.engine.wksAddSelection(v, &r);
  };
  EXPECT_FALSE(item(57643).first) << "nothing to undo yet";

  select(WksRange{1, 0, 2, 1});
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57635));
  AfxPumpMessages();
  EXPECT_EQ(CellText(s, 1, 0), "");
  EXPECT_EQ(item(57643), std::make_pair(true, std::string("&Undo Delete")));
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  EXPECT_EQ(CellText(s, 1, 0), al);
  EXPECT_EQ(item(57644), std::make_pair(true, std::string("&Redo Delete")));
  EXPECT_FALSE(item(57643).first);

  // a large table, and little memory left for undo data
  const fs::path large = dir / "large.csv";
  {
    std::ofstream out(large);
    out << "N,Square,Name\n";
    for (int i = 1; i <= 40000; ++i)
      out << i << ',' << i * i << ",row" << i << '\n';
  }
  windows.files->GetDocumentFrame(doc)->MDIActivate();  // File > Open from the map window
  AfxPumpMessages();
  CDocument* big = OpenThroughFileOpen(large);
  ASSERT_NE(big, nullptr);
  AfxPumpMessages();
  HWND bs = SheetOf(big);
  HWND bv = ViewOf(big)->GetSafeHwnd();
  ASSERT_EQ(CellText(bs, 40000, 2), "row40000");
  struct MemoryForUndo {
    explicit MemoryForUndo(long long bytes) { SetWksAvailableMemoryForTests(bytes); }
    ~MemoryForUndo() { SetWksAvailableMemoryForTests(0); }
  } little(1 << 20);
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    g_boxes.clear();
    g_boxAnswer = answer;
    const WksRange columns{-1, 0, -1, 2};
    g_wks.engine.wksClearSelection(bv);
    g_wks.engine.wksAddSelection(bv, &columns);
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 19103));
    AfxPumpMessages();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "The selection is too large.  Continue without undo?");
    EXPECT_EQ(CellText(bs, 40000, 2), answer == IDYES ? "" : "row40000");
    EXPECT_FALSE(item(57643).first) << "no step to undo either way";
  }
  g_boxAnswer = IDOK;
}

namespace {
int g_beeps = 0;
void CountBeep(UINT) { ++g_beeps; }
}  // namespace

// Edit > Paste Special after a Copy of cells: the dialog lists the formats on
// the clipboard that the worksheet reads, the first chosen; OK with none
// chosen beeps and keeps the dialog; a double-click on a format pastes with
// it, as one step "Paste".
TEST_F(WorksheetWindow, PasteSpecialOffersTheClipboardsFormatsAndADoubleClickPastes)
{
  const Opened t = OpenTable();
  ASSERT_NE(t.view, nullptr);
  HWND s = t.sheet, v = t.window;
  const WksRange block{1, 0, 2, 1};
  g_wks.engine.wksClearSelection(v);
  g_wks.engine.wksAddSelection(v, &block);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57634));
  AfxPumpMessages();
  g_wks.engine.wksClearSelection(v);  // the active cell H2 is the target
  g_wks.engine.wksSetActiveCell(v, 1, 7);

  g_beeps = 0;
  lxwin::BeepSink oldBeep = lxwin::SetBeepSink(&CountBeep);
  std::string caption;
  std::vector<std::string> entries;
  int firstChosen = -2;
  bool stayed = false, closedByDoubleClick = false;
  int beepsOnEmptyOk = 0;
  AfxQueueModalAction([&](CWnd* d) {
    CString text;
    d->GetWindowText(text);
    caption = text.c_str();
    auto* list = static_cast<CListBox*>(d->GetDlgItem(100));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->GetCount(); ++i) {
      CString item;
      list->GetText(i, item);
      entries.emplace_back(item.c_str());
    }
    firstChosen = list->GetCurSel();
    list->SetCurSel(-1);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    beepsOnEmptyOk = g_beeps;
    stayed = d->IsWindowVisible() != FALSE;
    list->SetCurSel(0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(100, LBN_DBLCLK), LPARAM(list->GetSafeHwnd()));
    closedByDoubleClick = !d->IsWindowVisible();
    if (!closedByDoubleClick)
      static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 19106));
  AfxPumpMessages();
  const bool pending = AfxPendingModalActions() != 0;
  AfxClearModalActions();
  lxwin::SetBeepSink(oldBeep);
  ASSERT_FALSE(pending) << "no dialog";
  EXPECT_EQ(caption, "Paste Special");
  ASSERT_FALSE(entries.empty());
  for (const std::string& e : entries)
    EXPECT_NE(e.find(" ["), std::string::npos) << e;
  EXPECT_EQ(firstChosen, 0);
  EXPECT_EQ(beepsOnEmptyOk, 1);
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(closedByDoubleClick);
  EXPECT_EQ(CellText(s, 1, 7), CellText(s, 1, 0));
  EXPECT_EQ(CellText(s, 2, 8), CellText(s, 2, 1));
  char name[40] = "";
  ASSERT_TRUE(g_wks.engine.wksGetUndoName(s, name, sizeof name));
  EXPECT_STREQ(name, "Paste");
}

// Edit > Paste Special with only plain text on the clipboard offers the
// one entry that pastes from text; with SYLK beside it, the SYLK entry
// too, in the order of the engine's formats; with the clipboard empty the
// command is greyed and opens no dialog.
TEST_F(WorksheetWindow, PasteSpecialOffersOnlyWhatTheClipboardHolds)
{
  const Opened t = OpenTable();
  ASSERT_NE(t.view, nullptr);
  HWND v = t.window;
  g_wks.engine.wksClearSelection(v);
  g_wks.engine.wksSetActiveCell(v, 1, 7);
  bool chosen = false;
  auto offered = [&](bool* opened) {
    std::vector<std::string> entries;
    *opened = false;
    AfxQueueModalAction([&entries, opened](CWnd* d) {
      *opened = true;
      auto* list = static_cast<CListBox*>(d->GetDlgItem(100));
      for (int i = 0; list && i < list->GetCount(); ++i) {
        CString item;
        list->GetText(i, item);
        entries.emplace_back(item.c_str());
      }
      static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
    });
    chosen = frame->MenuBar().ChooseMenuItem("Edit", 19106);
    AfxPumpMessages();
    AfxClearModalActions();
    return entries;
  };
  // the clipboard emptied, then given each (format, bytes) pair
  auto put = [](std::initializer_list<std::pair<UINT, std::string>> data) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    for (const auto& [format, bytes] : data) {
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
      std::memcpy(GlobalLock(block), bytes.c_str(), bytes.size() + 1);
      GlobalUnlock(block);
      SetClipboardData(format, block);
    }
    CloseClipboard();
  };
  constexpr UINT kSylk = 4;  // the standard SYLK format
  put({{CF_TEXT, "7\t8\r\n"}});
  bool opened = false;
  const std::vector<std::string> text = offered(&opened);
  ASSERT_TRUE(opened);
  EXPECT_EQ(text, std::vector<std::string>{"Text [Text (Tab delimited)]"});
  put({{CF_TEXT, "7\t8\r\n"}, {kSylk, "ID;P\r\nC;Y1;X1;K7\r\nE\r\n"}});
  const std::vector<std::string> both = offered(&opened);
  ASSERT_TRUE(opened);
  EXPECT_EQ(both, (std::vector<std::string>{"Sylk [Symbolic Link (SYLK)]", "Text [Text (Tab delimited)]"}));
  // nothing to paste: the command is greyed, no dialog
  put({});
  offered(&opened);
  EXPECT_FALSE(chosen);
  EXPECT_FALSE(opened);
}

// Data > Statistics shown in its results window: an item is checked in the
// dialog's list by a double-click on its entry; the window's grid holds the
// column titles and one row per item in their order. Population keeps the
// sample-only items out (they cannot be toggled) while they stay checked,
// and Sample computes them again; a destination in the last row is
// refused; with nothing checked the results hold only the titles.
TEST_F(WorksheetWindow, StatisticsInTheirWindowTakeTheItemsCheckedAndPopulationKeepsSomeOut)
{
  const Opened t = OpenTable();
  ASSERT_NE(t.view, nullptr);
  HWND v = t.window;
  const WksRange areas{0, 2, 10, 3};  // C1:D11
  auto list = [](CWnd* d) { return static_cast<CListBox*>(d->GetDlgItem(102)); };
  auto entry = [&](CWnd* d, int i) {
    CString text;
    list(d)->GetText(i, text);
    return std::string(text.c_str());
  };
  auto checked = [&](CWnd* d, int i) { return LookOfEntry(list(d), i).ticked; };
  // what the list tells its dialog of a double-click on entry i
  auto toggle = [&](CWnd* d, int i) {
    list(d)->SetCurSel(i);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(102, LBN_DBLCLK), reinterpret_cast<LPARAM>(list(d)->GetSafeHwnd()));
  };
  // the grid of the results window: column 0 and the first title, row by row
  struct Results {
    bool shown = false;
    std::vector<std::string> labels;
    std::string title;
  };
  auto readResults = [](Results* r) {
    AfxQueueModalAction([r](CWnd* d) {
      r->shown = true;
      HWND grid = d->GetDlgItem(100) ? d->GetDlgItem(100)->GetSafeHwnd() : nullptr;
      r->title = grid ? CellText(grid, 0, 1) : "";
      for (int row = 1; grid && row < 30; ++row) {
        const std::string label = CellText(grid, row, 0);
        if (label.empty())
          break;
        r->labels.push_back(label);
      }
      static_cast<CDialog*>(d)->EndDialog(IDOK);
    });
  };
  // Data > Statistics on C1:D11, its dialog answered; the results window
  // read when `results` is given
  auto statistics = [&](std::function<void(CWnd*)> answer, Results* results = nullptr) {
    g_wks.engine.wksClearSelection(v);
    g_wks.engine.wksAddSelection(v, &areas);
    AfxQueueModalAction(answer);
    if (results)
      readResults(results);
    EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19109));
    AfxPumpMessages();
    AfxClearModalActions();
  };
  const std::vector<std::string> standard{"Number of values", "Sum", "Minimum", "Maximum", "Mean",
                                          "Standard deviation"};

  // "Standard error" (12) toggled, and "First input row" (0), at the list's
  // top, double-clicked
  bool toggled = false, clicked = false;
  Results first;
  statistics([&](CWnd* d) {
    EXPECT_FALSE(checked(d, 0)) << entry(d, 0);
    EXPECT_EQ(list(d)->GetTopIndex(), 0);
    // on the entry's name, right of its check box
    RECT r0{};
    list(d)->GetItemRect(0, &r0);
    lxtest::DoubleClickChildAt(list(d), POINT{r0.left + 3 * (r0.bottom - r0.top), (r0.top + r0.bottom) / 2});
    clicked = checked(d, 0);
    EXPECT_FALSE(checked(d, 12)) << entry(d, 12);
    toggle(d, 12);
    toggled = checked(d, 12);
    static_cast<CDialog*>(d)->OnOK();
  }, &first);
  EXPECT_TRUE(toggled);
  EXPECT_TRUE(clicked) << "a double-click on the entry toggles it";
  ASSERT_TRUE(first.shown) << "no results window";
  EXPECT_EQ(first.title, "Area (sq km)");
  EXPECT_EQ(first.labels, (std::vector<std::string>{"First input row", "Number of values", "Sum", "Minimum",
                                                    "Maximum", "Mean", "Standard error", "Standard deviation"}));

  // Population: the sample-only items are out, grey, and cannot be
  // toggled; their boxes keep the tick
  bool stillOut = false, greyed = false, greyBefore = true;
  Results population;
  statistics([&](CWnd* d) {
    greyBefore = LookOfEntry(list(d), 12).grey;
    d->CheckRadioButton(103, 104, 104);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(104, BN_CLICKED), 0);
    toggle(d, 12);
    stillOut = checked(d, 12) && entry(d, 12).find("Standard error") != std::string::npos;
    greyed = LookOfEntry(list(d), 12).grey && !LookOfEntry(list(d), 11).grey;
    static_cast<CDialog*>(d)->OnOK();
  }, &population);
  EXPECT_FALSE(greyBefore);
  EXPECT_TRUE(stillOut);
  EXPECT_TRUE(greyed);
  std::vector<std::string> withFirstRow = standard;
  withFirstRow.insert(withFirstRow.begin(), "First input row");
  EXPECT_EQ(population.labels, withFirstRow);

  // Sample again: they are still checked and computed
  bool remembered = false;
  Results sample;
  statistics([&](CWnd* d) {
    d->CheckRadioButton(103, 104, 103);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(103, BN_CLICKED), 0);
    remembered = checked(d, 12);
    static_cast<CDialog*>(d)->OnOK();
  }, &sample);
  EXPECT_TRUE(remembered);
  EXPECT_EQ(sample.labels.size(), 8u);

  // a destination in the last row of the sheet
  int refusal = 0;
  bool stayed = false;
  statistics([&](CWnd* d) {
    d->CheckRadioButton(106, 107, 107);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(107, BN_CLICKED), 0);
    d->SetDlgItemText(109, ("H" + std::to_string(g_wks.maxRow + 1)).c_str());
    ResetLastWksReport();
    static_cast<CDialog*>(d)->OnOK();
    refusal = LastWksReportId();
    stayed = d->IsWindowVisible() != FALSE;
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(refusal, 19037);
  EXPECT_TRUE(stayed);

  // nothing checked: the titles only
  Results none;
  statistics([&](CWnd* d) {
    d->CheckRadioButton(106, 107, 106);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(106, BN_CLICKED), 0);
    for (int i = 0; i < list(d)->GetCount(); ++i)
      if (checked(d, i))
        toggle(d, i);
    static_cast<CDialog*>(d)->OnOK();
  }, &none);
  ASSERT_TRUE(none.shown);
  EXPECT_EQ(none.title, "Area (sq km)");
  EXPECT_TRUE(none.labels.empty()) << none.labels.front();
}

// The Statistics dialog's list with the mouse and the keys, as a user has
// it: a click inside an entry's check box toggles it, a click on its name
// only selects it; Space toggles the selected entry; with Population chosen
// the sample-only entries turn grey and Space leaves them as they are. The
// results window takes what the list shows.
TEST_F(WorksheetWindow, StatisticsItemsToggleWithSpaceAndAClickInTheirBox)
{
  const Opened t = OpenTable();
  ASSERT_NE(t.view, nullptr);
  HWND v = t.window;
  const WksRange areas{0, 2, 10, 3};  // C1:D11
  g_wks.engine.wksClearSelection(v);
  g_wks.engine.wksAddSelection(v, &areas);
  EntryLook first, second, firstClicked, secondClicked, secondSpaced, secondTwice, errorBefore, errorPopulation,
      errorSpaced;
  int selectedAfterName = -1, selectedAfterKeys = -1;
  std::vector<std::string> labels;
  bool shown = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* list = static_cast<CListBox*>(d->GetDlgItem(102));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 25);
    RECT r0{}, r1{};
    ASSERT_NE(list->GetItemRect(0, &r0), LB_ERR);
    ASSERT_NE(list->GetItemRect(1, &r1), LB_ERR);
    const int side = r0.bottom - r0.top;
    first = LookOfEntry(list, 0);
    second = LookOfEntry(list, 1);
    // inside entry 0's box; on entry 1's name, right of its box
    lxtest::ClickChildAt(list, POINT{r0.left + side / 2, (r0.top + r0.bottom) / 2});
    firstClicked = LookOfEntry(list, 0);
    lxtest::ClickChildAt(list, POINT{r1.left + side * 3, (r1.top + r1.bottom) / 2});
    secondClicked = LookOfEntry(list, 1);
    selectedAfterName = list->GetCurSel();
    list->SetFocus();
    lxtest::Key(list, VK_SPACE);
    secondSpaced = LookOfEntry(list, 1);
    lxtest::Key(list, VK_SPACE);
    lxtest::Key(list, VK_SPACE);
    secondTwice = LookOfEntry(list, 1);
    // Population, then down to "Standard error" (12) and Space
    errorBefore = LookOfEntry(list, 12);
    lxtest::Click(d->GetDlgItem(104), POINT{4, 4});
    for (int i = 1; i < 12; ++i)
      lxtest::Key(list, VK_DOWN);
    selectedAfterKeys = list->GetCurSel();
    errorPopulation = LookOfEntry(list, 12);
    lxtest::Key(list, VK_SPACE);
    errorSpaced = LookOfEntry(list, 12);
    static_cast<CDialog*>(d)->OnOK();
  });
  AfxQueueModalAction([&](CWnd* d) {
    shown = true;
    HWND grid = d->GetDlgItem(100) ? d->GetDlgItem(100)->GetSafeHwnd() : nullptr;
    for (int row = 1; grid && row < 30; ++row) {
      const std::string label = CellText(grid, row, 0);
      if (label.empty())
        break;
      labels.push_back(label);
    }
    static_cast<CDialog*>(d)->EndDialog(IDOK);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19109));
  AfxPumpMessages();
  AfxClearModalActions();

  EXPECT_FALSE(first.ticked);
  EXPECT_FALSE(first.grey);
  EXPECT_TRUE(firstClicked.ticked) << "a click in the box toggles the entry";
  EXPECT_EQ(secondClicked.ticked, second.ticked) << "a click on the name only selects";
  EXPECT_EQ(selectedAfterName, 1);
  EXPECT_NE(secondSpaced.ticked, second.ticked) << "Space toggles the selected entry";
  EXPECT_EQ(secondTwice.ticked, secondSpaced.ticked);
  EXPECT_EQ(selectedAfterKeys, 12);
  EXPECT_FALSE(errorBefore.grey);
  EXPECT_TRUE(errorPopulation.grey) << "a sample-only entry is grey with Population";
  EXPECT_EQ(errorSpaced.ticked, errorPopulation.ticked) << "a grey entry cannot be toggled";
  ASSERT_TRUE(shown) << "no results window";
  // the defaults with "First input row" added and entry 1 as Space left it
  std::vector<std::string> expected{"Number of values", "Sum", "Minimum", "Maximum", "Mean", "Standard deviation"};
  expected.insert(expected.begin(), "First input row");
  const std::string secondName = StatisticLongLabel(2u);
  if (secondSpaced.ticked)
    expected.insert(expected.begin() + 1, secondName);
  else
    expected.erase(std::remove(expected.begin(), expected.end(), secondName), expected.end());
  EXPECT_EQ(labels, expected);
}

// Data > Statistics, copied into the worksheet: labels in the first row are
// taken from the selection, the destination proposed is two columns right of
// it; a destination holding data asks before overwriting (Cancel keeps the
// dialog), another cell takes the table, as one step "Statistics".
TEST_F(WorksheetWindow, StatisticsCopiedToTheWorksheetAskBeforeOverwritingAndAreOneStep)
{
  const Opened t = OpenTable();
  ASSERT_NE(t.view, nullptr);
  HWND s = t.sheet, v = t.window;
  const WksRange areas{0, 2, 10, 3};  // C1:D11, the titles and ten states
  const std::string rings = CellText(s, 1, 5);
  ASSERT_FALSE(rings.empty());
  g_wks.engine.wksClearSelection(v);
  g_wks.engine.wksAddSelection(v, &areas);
  std::string proposed;
  bool labels = false, stayed = false;
  std::vector<std::string> asked;
  AfxQueueModalAction([&](CWnd* d) {
    auto* dlg = static_cast<CDialog*>(d);
    labels = dlg->IsDlgButtonChecked(105) == BST_CHECKED;
    dlg->CheckRadioButton(106, 107, 107);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(107, BN_CLICKED), 0);
    CString text;
    d->GetDlgItemText(109, text);
    proposed = text.c_str();
    g_boxAnswer = IDCANCEL;
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    asked = g_boxes;
    stayed = d->IsWindowVisible() != FALSE;
    g_boxAnswer = IDOK;
    d->SetDlgItemText(109, "H1");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    if (d->IsWindowVisible())
      dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19109));
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_TRUE(labels) << "every cell of the first row holds text";
  EXPECT_EQ(proposed, "F1");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Destination area is not blank.  Overwrite existing data?");
  EXPECT_TRUE(stayed);
  EXPECT_EQ(CellText(s, 1, 5), rings) << "the declined destination keeps its data";
  EXPECT_EQ(CellText(s, 0, 7), "");
  EXPECT_EQ(CellText(s, 0, 8), "Area (sq km)");
  EXPECT_EQ(CellText(s, 0, 9), "Centroid longitude");
  EXPECT_EQ(CellText(s, 1, 7), "Number of values");
  EXPECT_EQ(CellText(s, 1, 8), "10");
  char name[40] = "";
  ASSERT_TRUE(g_wks.engine.wksGetUndoName(s, name, sizeof name));
  EXPECT_STREQ(name, "Statistics");
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  EXPECT_EQ(CellText(s, 0, 8), "");
  EXPECT_EQ(CellText(s, 1, 7), "");
}

