// Loading a data file in the program's windows: a new map, the 49 states
// of samples/us_states.shp imported with Ctrl+I, Ctrl+G "Open Data File"
// choosing samples/us_states.csv, dialog 591 offering the columns
// ("Column A: PID"), Ctrl+W showing the sheet, and closing the sheet's
// window with Keep and with Break. The dialog's picture is saved beside the
// tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "afx/Input.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "data/Import.h"
#include "docking/Docking.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "link/WorksheetWindows.h"
#include "linkcommands/LinkCommands.h"
#include "linkcommands/tests/worksheet_windows_support.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "screenshot/WindowShot.h"
#include "shell/MapApp.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"

namespace {

// Drives the program's main frame with typed accelerators and menu commands, and checks what
// happens to the active layer, the open worksheets and the undo list. File dialogs are replaced by
// a function returning paths, and modal dialogs are answered by actions that must be queued before
// the key or call that opens them. Message boxes land in ui.dialogs, with ui.answer as the button
// pressed. The layer's worksheet pointer and its reference count link the tests' steps: loading
// sets them, while breaking the link or closing the sheet clears them.
class LoadDataWindowTest : public lxtest::WorksheetWindowsFixture {
 protected:
  LoadDataWindowTest() : WorksheetWindowsFixture("LoadDataWindowTest") {}
  void SetUp() override
  {
    // A fatal assertion inside a helper only leaves that helper, so the wrapper is what stops
    // SetUp here when the program did not start.
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    VKSetProgramFolder(LX_ENGINE_FOLDER);
    WksStartupParams p;
    p.engineFileName = LX_ENGINE_FILE;
    ASSERT_NE(WksStartup(p), nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenMainFrame());
    OpenWorksheetWindows();
    RouteCommands();
  }
  void TearDown() override
  {
    // The maps go first, then the worksheet windows, both while the engine still runs; the engine
    // is shut down before the program stops.
    files.DiscardAll();
    CloseWorksheetWindows();
    SetDataFileDialog(nullptr);
    WksShutdown(g_wks.instance);
    StopProgram();
  }

  // Ctrl+G with samples/us_states.csv, dialog 591 answered with OK
  void LinkStatesFile(CPlotView* view)
  {
    SetDataFileDialog([](const char*, const char*) {
      return std::vector<std::string>{std::string(LX_SOURCE_DIR) + "/samples/us_states.csv"};
    });
    // Queued before the key is typed, because the dialog runs its modal loop while the key is
    // being handled. OK is pressed with the columns the dialog has chosen by itself.
    AfxQueueModalAction([](CWnd* dlg) { static_cast<CSelectIDColumnDlg*>(dlg)->OnOK(); });
    BCGPTypeKey(view, 'G', TRUE, FALSE);
    AfxPumpMessages();
  }
};

TEST_F(LoadDataWindowTest, CtrlGLinksTheStatesFileAndCtrlWShowsTheSheet)
{
  CPlotView* view = NewMapWithStates();
  ASSERT_NE(view, nullptr);
  auto* doc = static_cast<CPlotDoc*>(view->GetDocument());
  PlotLayer* layer = doc->GetActiveLayer();
  std::map<std::string, DisplayObject*> byPid;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION p = list->GetHeadPosition(); p;) {
    DisplayObject* o = list->GetNextObject(p);
    // Areas without a PID label are passed over, and two areas with the same label would share one
    // entry. A size of 49 therefore proves 49 different PIDs.
    if (o->m_kind == DOK_AREA && o->GetPIDLabel())
      byPid[std::string(o->GetPIDLabel()->m_text)] = o;
  }
  ASSERT_EQ(byPid.size(), 49u) << "the states with their PIDs";

  std::string title;
  SetDataFileDialog([&](const char* t, const char*) {
    title = t;
    return std::vector<std::string>{std::string(LX_SOURCE_DIR) + "/samples/us_states.csv"};
  });
  std::vector<std::string> offered;
  std::string caption;
  const std::string shot = std::string(LX_PROGRAM_DIR) + "/../dialog_591.png";
  // The caption and the items are copied while the dialog is open, since its controls can no
  // longer be asked once the key has been handled.
  AfxQueueModalAction([&](CWnd* dlg) {
    auto* d = static_cast<CSelectIDColumnDlg*>(dlg);
    char text[256];
    d->GetWindowText(text, sizeof text);
    caption = text;
    for (int i = 0; i < d->m_combo.GetCount(); ++i) {
      CString item;
      d->m_combo.GetLBText(i, item);
      offered.push_back(std::string(item));
    }
    // Lets the waiting paint messages run, so that the picture shows the drawn dialog.
    AfxPumpMessages();
    SaveWindowShot(dlg, shot.c_str());
    d->OnOK();
  });
  ui.dialogs.clear();
  BCGPTypeKey(view, 'G', TRUE, FALSE);  // Ctrl+G
  AfxPumpMessages();
  EXPECT_EQ(title, "Open Data File");
  EXPECT_EQ(caption, "Select ID Column from Data Source");
  ASSERT_EQ(offered.size(), 6u);
  EXPECT_EQ(offered[0], "Column A: PID");
  EXPECT_EQ(offered[2], "Column C: Area (sq km)");
  EXPECT_TRUE(std::filesystem::exists(shot));
  ASSERT_NE(layer->m_pWorksheet, nullptr);
  EXPECT_EQ(layer->m_idColumn, 0);
  EXPECT_EQ(GetWorksheetRefCount(layer->m_pWorksheet), 1);
  double area = 0;
  {
    // The lookup takes no document argument, so it runs with doc in scope. ID column 0 and value
    // column 2, "Area (sq km)", give 414428 for California.
    OptionalDocScope scope(doc);
    ASSERT_TRUE(VariableValue(byPid["CA"], layer->m_pWorksheet, 0, 2, &area, 0, -1));
  }
  EXPECT_EQ(area, 414428);
  // The streamed text is evaluated only when the check fails, so dialogs[0] is not touched while
  // the list is empty.
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs[0].text;

  // Ctrl+W: the sheet in a window of its own
  const size_t before = frame.m_children.size();
  view->SetFocus();
  BCGPTypeKey(view, 'W', TRUE, FALSE);
  AfxPumpMessages();
  ASSERT_EQ(frame.m_children.size(), before + 1);
  CMDIChildWnd* sheetFrame = windows.worksheets->GetDocumentFrame(layer->m_pWorksheet);
  ASSERT_NE(sheetFrame, nullptr);
  CView* sheetView = sheetFrame->GetActiveView();
  ASSERT_TRUE(sheetView && sheetView->IsKindOf(RUNTIME_CLASS(LXWksView)));
  EXPECT_TRUE(SaveWindowShot(sheetFrame, (std::string(LX_PROGRAM_DIR) + "/../worksheet_window.png").c_str()));

  // a cell edited in the sheet's window updates the linked layer in one "Map" step
  static int rebuilt;
  // Both variables are static because the handler captures nothing and could not reach ordinary
  // locals. The counter is set to 0 separately, as a static keeps its value when the test is
  // repeated in one process.
  static WksRange where;
  rebuilt = 0;
  SetWorksheetChangeHandler([](PlotLayer* l, const WksRange* r) {
    ++rebuilt;
    if (r)
      where = *r;
    // The old value has to be recorded before it is changed, or Undo would have the new one to
    // give back. It also gives the undo step something to hold.
    RecordUndoValue(&l->m_valueMax);
    l->m_valueMax += 1;
    return true;
  });
  ASSERT_TRUE(sheetView->IsKindOf(RUNTIME_CLASS(CLinkedWksView)));
  // The active cell and the cell written below are both row 4, column 2, which is the range the
  // handler is expected to receive.
  ASSERT_TRUE(g_wks.engine.wksSetActiveCell(sheetView->GetSafeHwnd(), 4, 2));
  double bigger = 500000;
  g_wks.engine.wksSetCell(layer->m_pWorksheet->GetSheetWindow(), 4, 2, &bigger, WKS_NUMBER);
  const int undoBefore = doc->m_nUndoCount;
  int32_t success = 1;
  // The engine's end-of-entry notification is delivered by hand, with a success flag of 1, because
  // the cell was written through the engine and not typed.
  static_cast<CLinkedWksView*>(sheetView)->OnEngineNotify(WKSN_END_ENTRY, &success);
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(where.firstRow, 4);
  EXPECT_EQ(where.firstCol, 2);
  EXPECT_EQ(doc->m_nUndoCount, undoBefore + 1);
  SetWorksheetChangeHandler(nullptr);

  // File > Open in the sheet's window reads another file for the layer in
  // one undo step "Data File": a new worksheet, the old one given back by Undo
  {
    const std::string other = (dir / "other.csv").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // anything reads it.
    std::ofstream(other) << "PID,Value\nCA,7\n";
    // This is the old worksheet document; inside the block the name hides the window count
    // declared further up.
    LXWksDoc* before = layer->m_pWorksheet;
    SetDataFileDialog([&](const char*, const char*) { return std::vector<std::string>{other}; });
    // File > Open acts on the active window, so the sheet must be in front; otherwise the command
    // would go to the map. The check on the active document confirms it.
    sheetFrame->MDIActivate();
    AfxPumpMessages();
    ASSERT_EQ(frame.GetActiveDocument(), before);
    frame.SendMessage(WM_COMMAND, 57601);
    AfxPumpMessages();
    ASSERT_NE(layer->m_pWorksheet, nullptr);
    EXPECT_NE(std::string(layer->m_dataPath), std::string(LX_SOURCE_DIR) + "/samples/us_states.csv");
    char stored[256];
    GetWorksheetPath(layer->m_pWorksheet, stored, sizeof stored);
    EXPECT_EQ(std::string(stored), other);
    EXPECT_EQ(GetWorksheetRefCount(layer->m_pWorksheet), 1);
    {
      // The undo functions take no document, so the scope names the one whose list is read and
      // undone.
      CurrentDocScope scope(doc, view);
      char text[256] = {};
      ASSERT_TRUE(GetUndoMenuText(text, false));
      EXPECT_NE(std::string(text).find("Data File"), std::string::npos) << text;
      ASSERT_TRUE(UndoLastTransaction());
    }
    GetWorksheetPath(layer->m_pWorksheet, stored, sizeof stored);
    EXPECT_EQ(std::string(stored), std::string(LX_SOURCE_DIR) + "/samples/us_states.csv");
    view->SetFocus();
    BCGPTypeKey(view, 'W', TRUE, FALSE);
    AfxPumpMessages();
    // The worksheet was exchanged and given back in between, so the frame is looked up again
    // instead of using the earlier pointer.
    sheetFrame = windows.worksheets->GetDocumentFrame(layer->m_pWorksheet);
    ASSERT_NE(sheetFrame, nullptr);
  }

  // closing the linked sheet's window asks 5132; Keep hides the window
  LXWksDoc* sheet = layer->m_pWorksheet;
  ui.dialogs.clear();
  // The answer is the number of the button: 1 is Keep, 2 is Break. It has to be set before the
  // close message, which asks the question while it is handled.
  ui.answer = 1;
  sheetFrame->SendMessage(WM_CLOSE);
  AfxPumpMessages();
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("The worksheet data is in use by its linked layer(s)."), std::string::npos);
  EXPECT_EQ(ui.dialogs[0].buttonSet, 2);  // Keep, Break
  EXPECT_EQ(windows.worksheets->GetDocumentFrame(sheet), nullptr);
  EXPECT_EQ(layer->m_pWorksheet, sheet) << "the layer keeps its worksheet";
  // shown again, then closed with Break: the layer becomes a base map
  view->SetFocus();
  BCGPTypeKey(view, 'W', TRUE, FALSE);
  AfxPumpMessages();
  sheetFrame = windows.worksheets->GetDocumentFrame(sheet);
  ASSERT_NE(sheetFrame, nullptr);
  // Gives the layer a thematic type, so that MAP_BASE after the close shows that breaking the link
  // reset it.
  layer->m_mapType = MAP_HATCH;
  ui.answer = 2;
  sheetFrame->SendMessage(WM_CLOSE);
  AfxPumpMessages();
  EXPECT_EQ(layer->m_pWorksheet, nullptr);
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_TRUE(windows.worksheets->Documents().empty());
  // Breaking the link drops the worksheet but leaves the path of the data file in the layer.
  EXPECT_NE(std::string(layer->m_dataPath).find("us_states.csv"), std::string::npos);
  ui.answer = 1;
}

TEST_F(LoadDataWindowTest, ARefusedFileDialogChangesNothing)
{
  CPlotView* view = NewMapWithStates();
  ASSERT_NE(view, nullptr);
  PlotLayer* layer = static_cast<CPlotDoc*>(view->GetDocument())->GetActiveLayer();
  // An empty list stands for a cancelled dialog. No modal action is queued, since the column
  // dialog must not open.
  SetDataFileDialog([](const char*, const char*) { return std::vector<std::string>{}; });
  BCGPTypeKey(view, 'G', TRUE, FALSE);
  AfxPumpMessages();
  EXPECT_EQ(layer->m_pWorksheet, nullptr);
  EXPECT_TRUE(windows.worksheets->Documents().empty());
  EXPECT_EQ(layer->m_dataPath[0], 0);
}

TEST_F(LoadDataWindowTest, CloseAllClosesTheMapThenTheWorksheetsItsLayersLetGo)
{
  CPlotView* view = NewMapWithStates();
  ASSERT_NE(view, nullptr);
  PlotLayer* layer = static_cast<CPlotDoc*>(view->GetDocument())->GetActiveLayer();
  LinkStatesFile(view);
  ASSERT_NE(layer->m_pWorksheet, nullptr);
  BCGPTypeKey(view, 'W', TRUE, FALSE);
  AfxPumpMessages();
  // an unlinked worksheet open beside it
  LXWksDoc* loose = CreateWorksheetDocument();
  ASSERT_TRUE(windows.worksheets->ShowDocument(loose));
  ASSERT_EQ(windows.worksheets->Documents().size(), 2u);
  WorksheetEntryPoints entries;
  // The entry points capture this plain pointer, not the owner, so they must not outlive the
  // fixture's worksheet commands. They are replaced by empty ones at the end of the test.
  CAppFileCommands* sheets = windows.worksheets.get();
  entries.documents = [sheets] { return sheets->Documents(); };
  entries.saveModified = [sheets](CDocument* d) { return sheets->SaveModified(d); };
  entries.closeDocument = [sheets](CDocument* d) { sheets->DiscardDocument(d); };
  SetWorksheetEntryPoints(entries);
  // Two sheets are open at this point, one linked to the map and one loose. Both lists must end up
  // empty, so closing the maps alone would not be enough.
  EXPECT_TRUE(files.CloseAll());
  EXPECT_TRUE(files.Documents().empty());
  EXPECT_TRUE(windows.worksheets->Documents().empty());
  SetWorksheetEntryPoints(WorksheetEntryPoints());
}

TEST_F(LoadDataWindowTest, ALinkedWorksheetClosedWithoutItsWindowIsDetachedFirst)
{
  CPlotView* view = NewMapWithStates();
  ASSERT_NE(view, nullptr);
  PlotLayer* layer = static_cast<CPlotDoc*>(view->GetDocument())->GetActiveLayer();
  LinkStatesFile(view);
  LXWksDoc* sheet = layer->m_pWorksheet;
  ASSERT_NE(sheet, nullptr);
  layer->m_mapType = MAP_HATCH;
  // Goes straight to the document and not through the window's close message, so the Keep or Break
  // question plays no part; the layer must still lose its pointer and become a base map.
  windows.worksheets->DiscardDocument(sheet);  // as a script closing it would
  EXPECT_EQ(layer->m_pWorksheet, nullptr);
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(GetWorksheetRefCount(sheet), 0);
  EXPECT_TRUE(windows.worksheets->Documents().empty());
}

}  // namespace

namespace {

std::vector<std::pair<std::string, std::string>> g_boxes;  // (text, caption)
// A plain function with a global list, since a hook installed by address can carry no captures. It
// answers IDOK at once, so the test does not wait for a user.
int RecordBox(const char* text, const char* caption, UINT)
{
  g_boxes.emplace_back(text, caption);
  return IDOK;
}

}  // namespace

TEST_F(LoadDataWindowTest, ALocationFileAsksForItsColumnsAndIsSortedByItsIds)
{
  CPlotView* view = NewMapWithStates();
  ASSERT_NE(view, nullptr);
  auto* doc = static_cast<CPlotDoc*>(view->GetDocument());
  PlotLayer* layer = doc->GetActiveLayer();
  const std::string file = (dir / "zips.csv").string();
  // The IDs are written out of order, 30301, 10001, 60601, so that the sorting can be seen in the
  // rows checked below.
  std::ofstream(file) << "ZIP,X,Y\n30301,-84.4,33.7\n10001,-74.0,40.7\n60601,-87.6,41.9\n";
  std::string title;
  SetDataFileDialog([&](const char* t, const char*) {
    title = t;
    return std::vector<std::string>{file};
  });
  // OpenLocationFile is not told which layer to use; with this scope it works on the active layer
  // of doc.
  CurrentDocScope scope(doc, view);
  // a combo without a selection: the box, and the dialog stays
  g_boxes.clear();
  AfxMessageBoxHook oldHook = AfxSetMessageBoxHook(&RecordBox);
  std::string caption;
  std::vector<std::string> offered;
  bool stayed = false;
  AfxQueueModalAction([&](CWnd* dlg) {
    auto* d = static_cast<CSelectLocationColumnsDlg*>(dlg);
    char text[256];
    d->GetWindowText(text, sizeof text);
    caption = text;
    for (int i = 0; i < d->m_x.GetCount(); ++i) {
      CString item;
      d->m_x.GetLBText(i, item);
      offered.push_back(std::string(item));
    }
    EXPECT_EQ(d->m_id.GetCurSel(), 0);
    EXPECT_EQ(d->m_x.GetCurSel(), 1);
    EXPECT_EQ(d->m_y.GetCurSel(), 2);
    AfxPumpMessages();
    SaveWindowShot(dlg, (std::string(LX_PROGRAM_DIR) + "/../dialog_592.png").c_str());
    // With no selection in Y the first OK must fail and leave the dialog open. X is the column to
    // look at afterwards: it would have become 1 if taken, whereas the ID column is 0 either way.
    // The second OK, with Y back at 2, closes the dialog.
    d->m_y.SetCurSel(-1);
    d->OnOK();
    stayed = LayerLocationColumn(layer, LOCATION_X) == 0;  // nothing taken
    d->m_y.SetCurSel(2);
    d->OnOK();
  });
  char path[kDataPathSize] = "";
  char sheet[kSheetNameSize] = "";
  ASSERT_TRUE(OpenLocationFile(nullptr, path, sheet));
  // The earlier hook is put back as soon as the call returns, so later boxes no longer go to
  // g_boxes.
  AfxSetMessageBoxHook(oldHook);
  EXPECT_EQ(title, "Open Location File");
  EXPECT_EQ(caption, "Select Location Columns from Data Source");
  ASSERT_EQ(offered.size(), 3u);
  EXPECT_EQ(offered[1], "Column B: X");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].first, "Unable to get item from combo box");
  EXPECT_EQ(g_boxes[0].second, "Insufficient Data");
  EXPECT_TRUE(stayed) << "the failed OK takes no column";
  // the layer's location worksheet, its columns and the settings
  LXWksDoc* location = layer->m_pAuxWorksheet;
  ASSERT_NE(location, nullptr);
  EXPECT_EQ(GetWorksheetRefCount(location), 1);
  EXPECT_EQ(LayerLocationColumn(layer, LOCATION_ID), 0);
  EXPECT_EQ(LayerLocationColumn(layer, LOCATION_X), 1);
  EXPECT_EQ(LayerLocationColumn(layer, LOCATION_Y), 2);
  char stored[kDataPathSize] = "";
  GetDefSetText(DS_datZIPFile, "", stored, sizeof stored);
  EXPECT_EQ(std::string(stored), file);
  // sorted by the IDs below the header, and not modified
  auto cell = [&](int r, int c) {
    char text[64] = "";
    g_wks.engine.wksGetCellText(location->GetSheetWindow(), r, c, text, sizeof text);
    return std::string(text);
  };
  EXPECT_EQ(cell(0, 0), "ZIP");
  // Whole rows move with their IDs: 10001 was the second data row and now stands first, still with
  // its own X. The header stays in row 0, and -74.0 reads back as the number -74.
  EXPECT_EQ(cell(1, 0), "10001");
  EXPECT_EQ(cell(1, 1), "-74");
  EXPECT_EQ(cell(2, 0), "30301");
  EXPECT_EQ(cell(3, 0), "60601");
  // The sort done while loading does not count as an edit of the user's.
  EXPECT_FALSE(location->IsModified());
  // the same file again: no dialog, the same worksheet
  std::snprintf(path, sizeof path, "%s", file.c_str());
  // The result 2 tells that the layer already has this file loaded. No modal action is queued, so
  // a column dialog would find no answer.
  EXPECT_EQ(OpenLocationFileForLayer(layer, nullptr, path, sheet), 2);
  EXPECT_TRUE(OpenLocationFile(nullptr, path, sheet));
  EXPECT_EQ(layer->m_pAuxWorksheet, location);
  // refused: nothing changes
  SetDataFileDialog([](const char*, const char*) { return std::vector<std::string>{}; });
  // The path passed in still names the loaded file, yet the call fails: the file dialog is asked
  // even when a path is given, and an empty answer ends it.
  EXPECT_FALSE(OpenLocationFile(nullptr, path, sheet));
  EXPECT_EQ(layer->m_pAuxWorksheet, location);
}

TEST_F(LoadDataWindowTest, BoundaryRecordsShowTheSelectedStatesRowsInANewSheet)
{
  CPlotView* view = NewMapWithStates();
  ASSERT_NE(view, nullptr);
  auto* doc = static_cast<CPlotDoc*>(view->GetDocument());
  PlotLayer* layer = doc->GetActiveLayer();
  LinkStatesFile(view);
  ASSERT_NE(layer->m_pWorksheet, nullptr);
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION p = list->GetHeadPosition(); p;) {
    DisplayObject* o = list->GetNextObject(p);
    // Selects Texas alone, so the new sheet should hold the header and one row.
    if (o->m_kind == DOK_AREA && o->GetPIDLabel() && o->GetPIDLabel()->m_text == "TX")
      o->Select(0, false, false);
  }
  const size_t before = windows.worksheets->Documents().size();
  // The map gets the focus first, so that the command reaches the map's view and not a sheet's.
  view->SetFocus();
  frame.SendMessage(WM_COMMAND, 1043);
  AfxPumpMessages();
  ASSERT_EQ(windows.worksheets->Documents().size(), before + 1);
  // The new sheet is the last in the list of documents; the cast gives null if that document is no
  // worksheet.
  auto* records = dynamic_cast<LXWksDoc*>(windows.worksheets->Documents().back());
  ASSERT_NE(records, nullptr);
  EXPECT_NE(windows.worksheets->GetDocumentFrame(records), nullptr) << "shown in a window";
  char text[64] = "";
  g_wks.engine.wksGetCellText(records->GetSheetWindow(), 0, 0, text, sizeof text);
  EXPECT_STREQ(text, "PID");
  g_wks.engine.wksGetCellText(records->GetSheetWindow(), 1, 0, text, sizeof text);
  EXPECT_STREQ(text, "TX");
  // An empty row 2 shows that no state but the selected one was copied.
  g_wks.engine.wksGetCellText(records->GetSheetWindow(), 2, 0, text, sizeof text);
  EXPECT_STREQ(text, "");
}
