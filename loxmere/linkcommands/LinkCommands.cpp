/*
 * Ties map layers to the worksheets and files that hold their data. Menu commands reach
 * CLinkCommands, which acts on the active layer; the open functions ask for files, link or merge
 * them into a worksheet and then ask for the columns to use. Edits in a worksheet window go back
 * to the layers through NotifyLinkedLayers, called by CLinkedWksView and by LinkLibraryNotify.
 * InstallDataLinks sets up the handlers at program start, and ConnectWorksheetWindows has to wait
 * until the worksheet library has started.
 */
#include "linkcommands/LinkCommands.h"

#include "linkcommands/DataFileDialog.h"

#include <strings.h>

#include <cstring>

#include "afx/CmdTarget.h"
#include "afx/CommonDialogs.h"
#include "app/AppCommands.h"
#include "app/DocTemplates.h"
#include "app/MainFrame.h"
#include "app/ProgramStartup.h"
#include "base/Undo.h"
#include "base/Utilities.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "data/Import.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "inspector/ObjectInfo.h"
#include "link/ColumnLists.h"
#include "link/DataAccessBranches.h"
#include "link/ExpressionQuery.h"
#include "link/WorksheetData.h"
#include "link/MapVariables.h"
#include "mapview/PlotView.h"
#include "link/WorksheetLinks.h"
#include "link/WorksheetWindows.h"
#include "linkcommands/CreateData.h"
#include "link/QueryDialog.h"
#include "linkcommands/ObjectReports.h"
#include "linkcommands/MapWizard.h"
#include "linkcommands/PageSetup.h"
#include "linkcommands/QueryMapData.h"
#include "linkcommands/WorksheetFind.h"
#include "objects/DisplayList.h"
#include "worksheet/WksFileDialogs.h"
#include "objects/DisplayObject.h"
#include "shell/DefaultSettings.h"
#include "shell/MapApp.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksLibrary.h"

namespace {

// The active child window of the main frame (the dialogs' parent), or null.
CWnd* ActiveChildWindow()
{
  auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
  return frame ? frame->MDIGetActive() : nullptr;
}

const char kLinkDialogs[] = R"(
DIALOG 591 "Select ID Column from Data Source"
  LTEXT -1 "PID:"
  DROPDOWNLIST 302 ""
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel"
END
DIALOG 592 "Select Location Columns from Data Source"
  LTEXT -1 "&Location ID:"
  DROPDOWNLIST 101 "" ROW
  LTEXT -1 "&X coordinate:"
  DROPDOWNLIST 102 "" ROW
  LTEXT -1 "&Y coordinate:"
  DROPDOWNLIST 103 "" ROW
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel"
END
)";

// ".mdb" files take a few extra steps whatever the data-access library.
bool IsMdbFileName(const char* path)
{
  // The dot is looked for in the file name part, so one in a folder name isn't taken for the start
  // of an extension.
  const char* dot = std::strrchr(GetFileNamePart(path), '.');
  return dot && strcasecmp(dot, ".mdb") == 0;
}

// A combo of dialogs 591 and 592 without a selection.
void ReportNoComboItem()
{
  AfxShowMessageBox("Unable to get item from combo box", "Insufficient Data", MB_OK | MB_ICONINFORMATION);
}

void EnsureLinkDialogs()
{
  // The local static registers the templates once, on the first call; both dialog constructors
  // call this so that 591 and 592 exist before DoModal.
  static const bool registered = AfxRegisterDialogTemplates(kLinkDialogs);
  (void)registered;
}

DataFileDialogFn g_dataFileDialog;

}  // namespace

// A function set with SetDataFileDialog replaces the dialog completely. An empty result means
// nothing was chosen. The format picked in the dialog isn't passed on; callers that need one
// settle it with SettleDataFileImport.
std::vector<std::string> AskDataFiles(const char* title, const char* initialPath)
{
  if (g_dataFileDialog)
    return g_dataFileDialog(title, initialPath);
  CDataFileDialog dialog(ActiveChildWindow(), title);
  std::string path = initialPath ? initialPath : "";
  int format = -3;
  std::vector<std::string> chosen;
  if (RunDataFileDialog(dialog, path, &format))
    chosen = dialog.GetFileNames();
  return chosen;
}

namespace {

// The program's worksheet windows: documents of the worksheet template,
// shown in MDI windows of the main frame.
class ProgramWorksheetWindows : public WorksheetWindows {
 public:
  explicit ProgramWorksheetWindows(ProgramWindows& windows) : m_windows(windows) {}
  // Fetched on each call instead of being kept, because this object is built before the worksheet
  // windows exist. While it is null, the methods use the base class or do nothing.
  CAppFileCommands* Sheets() const { return m_windows.worksheets.get(); }

  LXWksDoc* NewDocument() override
  {
    if (!Sheets())
      return WorksheetWindows::NewDocument();
    auto* doc = new LXWksDoc;
    // A document that isn't adopted still belongs to this method, which has to delete it.
    if (!Sheets()->AdoptDocument(doc, false)) {
      delete doc;
      return nullptr;
    }
    return doc;
  }
  bool Show(LXWksDoc* worksheet, bool) override
  {
    if (!Sheets() || !worksheet)
      return false;
    // A document with an empty title gets the next "Sheet" number here; OnBoundaryRecords clears
    // the title of its new worksheet for this reason.
    if (worksheet->GetTitle().IsEmpty())
      worksheet->SetTitle(NextUntitled().c_str());
    return Sheets()->ShowDocument(worksheet);
  }
  bool HasWindow(LXWksDoc* worksheet) override
  {
    return Sheets() && Sheets()->GetDocumentFrame(worksheet) != nullptr;
  }
  void CloseWindows(LXWksDoc* worksheet) override
  {
    if (Sheets())
      Sheets()->CloseDocumentWindow(worksheet);
  }
  void Destroy(LXWksDoc* worksheet) override
  {
    // The document's template decides: one that has a template is discarded through Sheets,
    // another is left to the base class.
    if (Sheets() && worksheet && worksheet->GetDocTemplate())
      Sheets()->DiscardDocument(worksheet);
    else
      WorksheetWindows::Destroy(worksheet);
  }
  std::vector<LXWksDoc*> Documents() override
  {
    // The base class's own documents come first, then those of the worksheet template; documents
    // of other classes are dropped by the cast.
    std::vector<LXWksDoc*> out = WorksheetWindows::Documents();
    if (Sheets())
      for (CDocument* d : Sheets()->Documents())
        if (auto* w = dynamic_cast<LXWksDoc*>(d))
          out.push_back(w);
    return out;
  }
  // "Save changes to worksheet  <path> ?": Yes saves the sheet to its file
  // in its format, No lets the changes go.
  bool QuerySave(LXWksDoc* worksheet, bool withCancel) override
  {
    if (!Sheets())
      return WorksheetWindows::QuerySave(worksheet, withCancel);
    // True tells the caller to go on. With withCancel false the answer can't stop the caller:
    // Cancel and a failed save both return true, though the worksheet then stays marked as
    // modified.
    if (!worksheet || !worksheet->IsModified())
      return true;
    char path[kDataPathSize];
    GetWorksheetPath(worksheet, path, sizeof path);
    // asked through the worksheets' own save question ("Save changes to
    // %s?"), which the program's roads answer for its scripts and tests
    const std::string what = std::string("worksheet  ") + (path[0] ? path : worksheet->GetTitle().c_str()) + " ";
    // Without a question handler the answer counts as No, so the changes are let go.
    const int answer = Sheets()->m_askSave ? Sheets()->m_askSave(what.c_str()) : IDNO;
    if (answer == IDCANCEL)
      return !withCancel;
    bool ok = true;
    if (answer == IDYES)
      ok = SaveWorksheet(worksheet->GetSheetWindow(), AfxGetMainWnd());
    // No arrives here with ok still true, so its flag is cleared as well and a later QuerySave
    // returns without asking.
    if (ok)
      worksheet->SetModifiedFlag(false);
    return ok || !withCancel;
  }

 private:
  std::string NextUntitled()
  {
    // The counter only goes up, so a number isn't given twice by this object: "Sheet1", "Sheet2"
    // and so on.
    return "Sheet" + std::to_string(++m_untitled);
  }
  // Held by reference, so the ProgramWindows must outlive this object.
  ProgramWindows& m_windows;
  int m_untitled = 0;
};

ProgramWorksheetWindows* g_programWindows = nullptr;

// The close button of a linked worksheet's window: Keep hides the window
// and keeps the document for its layers; Break makes the layers base maps.
bool BeforeWorksheetWindowCloses(CDocument* doc)
{
  auto* worksheet = dynamic_cast<LXWksDoc*>(doc);
  // True lets the close go ahead, as for a worksheet that no map holds; false means the window was
  // dealt with here and the document stays.
  if (!worksheet || !FindWorksheetDocument(worksheet))
    return true;
  // The tests run from left to right, so a worksheet that an undo record refers to, or a program
  // running without a user, takes the Keep branch without the question being asked.
  if (IsReferencedByUndo(worksheet) || g_nonInteractive || AskKeepBreak(5132) == 1) {
    if (g_programWindows)
      g_programWindows->CloseWindows(worksheet);
    return false;
  }
  // The layers are about to lose this worksheet, so its unsaved changes are dropped rather than
  // left to mark it as modified.
  worksheet->SetModifiedFlag(false);
  char path[kDataPathSize];
  GetWorksheetPath(worksheet, path, sizeof path);
  for (CPlotDoc* map : OpenMapDocuments())
    for (POSITION pos = map->m_layers.GetHeadPosition(); pos;) {
      PlotLayer* l = map->m_layers.GetNextLayer(pos);
      // The path is copied while m_pWorksheet still shows which layers use the worksheet, so this
      // loop has to run before DetachFromAllLayers. An empty path leaves the layer's stored one as
      // it was.
      if (l->m_pWorksheet == worksheet && path[0])
        std::snprintf(l->m_dataPath, kDataPathSize, "%s", path);
    }
  DetachFromAllLayers(worksheet);
  return true;
}

// The handlers look up the active layer or map when the command runs and keep no state between
// calls. They check for null themselves instead of relying on the update handlers having greyed
// the command.
class CLinkCommands : public CCmdTarget {
 public:
  void OnLoadData() { OpenLayerDataFile(nullptr); }
  void OnWorksheet()
  {
    if (PlotLayer* layer = GetCurrentActiveLayer())
      ShowLayerWorksheet(layer);
  }
  void OnReloadData()
  {
    if (PlotLayer* layer = GetCurrentActiveLayer())
      ReloadLayerData(layer);
  }
  void OnUnlinkData()
  {
    if (PlotLayer* layer = GetCurrentActiveLayer())
      DetachLayerDataFile(layer);
  }
  void OnQuery() { QueryCmd(nullptr); }
  void OnQueryMapData() { QueryMapDataCmd(nullptr); }
  void OnBorderingNeighbors() { FindNeighborsCmd(); }
  void OnPageSetup() { PageSetupCmd(GetCurrentPlotDoc(), nullptr); }
  void OnMapWizard() { MapWizardCmd(); }
  void OnUpdatePageSetup(CCmdUI* pCmdUI) { pCmdUI->Enable(GetCurrentPlotDoc() != nullptr); }
  void OnObjectReport()
  {
    if (PlotLayer* layer = GetCurrentActiveLayer())
      ObjectPropertiesReportCmd(ListObjects(layer->GetDisplayList()), nullptr);
  }
  void OnUpdateQueryMapData(CCmdUI* pCmdUI) { pCmdUI->Enable(CanQueryMapData(GetCurrentActiveLayer())); }
  void OnCreateData() { CreateDataCmd(nullptr); }
  void OnBoundaryRecords()
  {
    if (LXWksDoc* records = CopySelectedRowsToNewWorksheet(GetCurrentActiveLayer())) {
      // The cleared title makes ProgramWorksheetWindows::Show give the new worksheet a "Sheet"
      // number.
      records->SetTitle("");
      GetWorksheetWindows().Show(records, true);
    }
  }
  // Enabled when the layer has a worksheet and at least one object is selected. Without a
  // worksheet the list is null and the loop isn't entered; otherwise it stops at the first
  // selected object.
  void OnUpdateBoundaryRecords(CCmdUI* pCmdUI)
  {
    PlotLayer* layer = GetCurrentActiveLayer();
    CDisplayList* list = layer && layer->m_pWorksheet ? layer->GetDisplayList() : nullptr;
    bool any = false;
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos && !any;)
      any = list->GetNextObject(pos)->IsSelected();
    pCmdUI->Enable(any);
  }
  // A query needs a visible, unlocked layer that isn't a prism map and has at least one object
  // that supports IDs. The loop ends at the first such object, as update handlers run often.
  void OnUpdateQuery(CCmdUI* pCmdUI)
  {
    PlotLayer* layer = GetCurrentActiveLayer();
    CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
    bool ids = false;
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos && !ids;)
      ids = list->GetNextObject(pos)->SupportsIDs();
    pCmdUI->Enable(layer && layer->IsVisible() && !layer->IsLocked() && ids && layer->GetMapType() != MAP_PRISM);
  }
  void OnUpdateLayerCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(GetCurrentActiveLayer() != nullptr); }
  void OnUpdateLinkedCommand(CCmdUI* pCmdUI)
  {
    PlotLayer* layer = GetCurrentActiveLayer();
    pCmdUI->Enable(layer && layer->m_pWorksheet && !layer->IsLocked());
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLinkCommands, CCmdTarget)
ON_COMMAND(1002, OnLoadData)
ON_COMMAND(1003, OnWorksheet)
ON_COMMAND(1281, OnReloadData)
ON_COMMAND(1306, OnUnlinkData)
ON_COMMAND(1120, OnQuery)
ON_COMMAND(1121, OnQueryMapData)
ON_UPDATE_COMMAND_UI(1121, OnUpdateQueryMapData)
ON_COMMAND(1240, OnBorderingNeighbors)
ON_COMMAND(1004, OnPageSetup)
ON_COMMAND(1328, OnMapWizard)
ON_UPDATE_COMMAND_UI(1328, OnUpdatePageSetup)
ON_UPDATE_COMMAND_UI(1004, OnUpdatePageSetup)
ON_COMMAND(1042, OnObjectReport)
ON_UPDATE_COMMAND_UI(1042, OnUpdateLayerCommand)
ON_COMMAND(1008, OnCreateData)
ON_UPDATE_COMMAND_UI(1008, OnUpdateLayerCommand)
ON_COMMAND(1043, OnBoundaryRecords)
ON_UPDATE_COMMAND_UI(1043, OnUpdateBoundaryRecords)
ON_UPDATE_COMMAND_UI(1120, OnUpdateQuery)
ON_UPDATE_COMMAND_UI(1002, OnUpdateLayerCommand)
ON_UPDATE_COMMAND_UI(1003, OnUpdateLayerCommand)
ON_UPDATE_COMMAND_UI(1281, OnUpdateLinkedCommand)
ON_UPDATE_COMMAND_UI(1306, OnUpdateLinkedCommand)
END_MESSAGE_MAP()

CLinkCommands g_linkCommands;

}  // namespace

// Dynamic creation lets the document template build this view from its runtime class, which
// ConnectWorksheetWindows puts in place of LXWksView's. Commands not in the map below go on to
// LXWksView.
IMPLEMENT_DYNCREATE(CLinkedWksView, LXWksView)

BEGIN_MESSAGE_MAP(CLinkedWksView, LXWksView)
ON_COMMAND(1309, OnDeleteUnlinkedData)
ON_COMMAND(1019, OnFind)
ON_COMMAND(1269, OnFind)
ON_COMMAND(1020, OnFindNext)
ON_COMMAND(1270, OnFindNext)
ON_COMMAND(ID_WKS_UNDO, OnUndoAndNotify)
ON_COMMAND(ID_WKS_REDO, OnRedoAndNotify)
ON_COMMAND(1161, OnSearchBox)
ON_COMMAND(ID_WKS_MERGE, OnMergeDataFile)
ON_UPDATE_COMMAND_UI(57603, OnUpdateSave)
END_MESSAGE_MAP()

void CLinkedWksView::OnUpdateSave(CCmdUI* pCmdUI)
{
  char path[kDataPathSize] = "";
  if (auto* worksheet = dynamic_cast<LXWksDoc*>(GetDocument()))
    GetWorksheetPath(worksheet, path, sizeof path);
  // Save is greyed for a worksheet read from a database. The path starts empty, so a document of
  // another class is tested as having no path.
  pCmdUI->Enable(!IsDatabaseFileName(path));
}

void CLinkedWksView::OnMergeDataFile()
{
  // a worksheet of a layer merges data files; one no layer links keeps the
  // worksheet library's own Merge
  auto* worksheet = dynamic_cast<LXWksDoc*>(GetDocument());
  if (worksheet && CountWorksheetLinks(worksheet) > 0)
    MergeDataFileCmd(worksheet, this, true);
  else
    OnMerge();
}

void CLinkedWksView::OnUndoAndNotify()
{
  // Asked before the undo runs, as it tells what is being undone: with an edit box focused it is
  // the typing in the box, no cells change and the layers aren't told.
  const bool sheetUndo = !IsEditBoxFocused();
  OnEditUndo();
  if (auto* worksheet = dynamic_cast<LXWksDoc*>(GetDocument()); worksheet && sheetUndo)
    NotifyLinkedLayers(worksheet, nullptr);
}

void CLinkedWksView::OnRedoAndNotify()
{
  OnEditRedo();
  // The null range names no particular cells, since nothing here tells which ones the redo
  // touched.
  if (auto* worksheet = dynamic_cast<LXWksDoc*>(GetDocument()))
    NotifyLinkedLayers(worksheet, nullptr);
}

void CLinkedWksView::OnFind()
{
  WorksheetFindCmd(dynamic_cast<LXWksDoc*>(GetDocument()), false);
}

void CLinkedWksView::OnFindNext()
{
  WorksheetFindCmd(dynamic_cast<LXWksDoc*>(GetDocument()), true);
}

void CLinkedWksView::OnSearchBox()
{
  auto* worksheet = dynamic_cast<LXWksDoc*>(GetDocument());
  if (!worksheet) {  // a worksheet window always shows a worksheet
    SET_ERRLOC();
    ThrowError(-1);
  }
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  CFindComboButton* box = frame ? frame->FindSearchByIdCombo() : nullptr;
  WorksheetFindState& state = GetWorksheetFindState();
  // Without the box, or with no text in it, the search goes on with the text already in the shared
  // find state.
  if (box) {
    const CString text = box->TakeEditText();
    if (!text.IsEmpty()) {
      box->AddRecentText(text.c_str());
      // a new text is a new search, from the active cell on
      if (text != state.text) {
        // Only a different text clears endReached; repeating the same text leaves the state alone,
        // so the search continues from where it was.
        state.text = text;
        state.endReached = false;
      }
    }
  }
  WorksheetFindCmd(worksheet, true);
}

void CLinkedWksView::OnDeleteUnlinkedData()
{
  if (auto* worksheet = dynamic_cast<LXWksDoc*>(GetDocument()))
    if (DeleteUnlinkedData(worksheet))
      NotifyLinkedLayers(worksheet, nullptr);
}

LRESULT CLinkedWksView::OnEngineNotify(int code, void* data)
{
  // The base class handles the notification first, so the entry is finished before the layers are
  // told; its result is returned unchanged.
  LRESULT result = LXWksView::OnEngineNotify(code, data);
  // Data, when given, points to a flag, and zero there means no update. A null pointer counts as
  // an entry that was made.
  if (code == WKSN_END_ENTRY && (!data || *static_cast<int32_t*>(data))) {
    int row = 0, col = 0;
    if (auto* worksheet = dynamic_cast<LXWksDoc*>(GetDocument()))
      if (g_wks.engine.wksGetActiveCell && g_wks.engine.wksGetActiveCell(GetSafeHwnd(), &row, &col)) {
        // The range is the single active cell: row 4, column 2 gives {4, 2, 4, 2}. If the engine
        // can't name the active cell, no layer is told.
        WksRange cell{row, col, row, col};
        NotifyLinkedLayers(worksheet, &cell);
      }
  }
  return result;
}

void SetDataFileDialog(DataFileDialogFn dialog)
{
  g_dataFileDialog = std::move(dialog);
}

CSelectIDColumnDlg::CSelectIDColumnDlg(PlotLayer* layer, CWnd* parent) : CLXDialog(591, parent), m_layer(layer)
{
  EnsureLinkDialogs();
}

void CSelectIDColumnDlg::DoDataExchange(CDataExchange* pDX)
{
  DDX_Control(pDX, 302, m_combo);
}

// List positions follow the used columns, so a position is the column minus the first used one.
// With columns 2 to 6 in use, ID column 4 selects entry 2, and a stored column 9 falls back to
// entry 0, column 2. With no used cells the list stays empty.
BOOL CSelectIDColumnDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  m_combo.ResetContent();
  LXWksDoc* worksheet = m_layer ? m_layer->m_pWorksheet : nullptr;
  int fr, fc, lr, lc;
  if (GetUsedExtent(worksheet, &fr, &fc, &lr, &lc)) {
    for (int c = fc; c <= lc; ++c) {
      char label[256];
      ColumnLabel(worksheet, c, label);
      m_combo.AddString(label);
    }
    int column = m_layer->m_idColumn;
    if (column < fc || column > lc)
      column = fc;
    m_combo.SetCurSel(column - fc);
  }
  return TRUE;
}

void CSelectIDColumnDlg::OnOK()
{
  int index = m_combo.GetCurSel();
  int fr, fc, lr, lc;
  // The used extent is read again to turn the position back into a column. An empty list has no
  // selection, so it ends in the message and the dialog stays open.
  if (index < 0 || !GetUsedExtent(m_layer ? m_layer->m_pWorksheet : nullptr, &fr, &fc, &lr, &lc)) {
    ReportNoComboItem();
    return;
  }
  // The undo entry must be recorded before the assignment, while the field still holds the old
  // column.
  RecordUndoValue(&m_layer->m_idColumn);
  m_layer->m_idColumn = fc + index;
  // The choice also becomes the setting from which new maps take their ID column.
  SetDefSetInt(DS_datPID, m_layer->m_idColumn);
  CLXDialog::OnOK();
}

CSelectLocationColumnsDlg::CSelectLocationColumnsDlg(PlotLayer* layer, CWnd* parent)
    : CLXDialog(592, parent), m_layer(layer)
{
  EnsureLinkDialogs();
}

void CSelectLocationColumnsDlg::DoDataExchange(CDataExchange* pDX)
{
  DDX_Control(pDX, 101, m_id);
  DDX_Control(pDX, 102, m_x);
  DDX_Control(pDX, 103, m_y);
}

BOOL CSelectLocationColumnsDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  LXWksDoc* worksheet = m_layer ? m_layer->m_pAuxWorksheet : nullptr;
  if (FillLocationColumnCombos(worksheet, &m_id, &m_x, &m_y)) {
    // The first three columns, as ID, X and Y, are used for settings that are missing or fail the
    // check against negative numbers. The coordinates then go through the numeric selection, while
    // the ID may be any column.
    int32_t id = 0, x = 1, y = 2;
    GetDefSetInt(DS_datZIP, 0, id, DSCHECK_GE, 0, 0);
    GetDefSetInt(DS_datZIPCoordX, 1, x, DSCHECK_GE, 0, 0);
    GetDefSetInt(DS_datZIPCoordY, 2, y, DSCHECK_GE, 0, 0);
    int columns[3] = {id, x, y};
    SelectComboColumn(&m_id, worksheet, &columns[0]);
    SelectNumericComboColumn(&m_x, worksheet, &columns[1]);
    SelectNumericComboColumn(&m_y, worksheet, &columns[2]);
  }
  return TRUE;
}

void CSelectLocationColumnsDlg::OnOK()
{
  LXWksDoc* worksheet = m_layer ? m_layer->m_pAuxWorksheet : nullptr;
  const int columns[3] = {GetComboColumn(worksheet, &m_id), GetComboColumn(worksheet, &m_x),
                          GetComboColumn(worksheet, &m_y)};
  // All three columns are checked before the first is stored, so a missing choice leaves the
  // layer, the undo record and the settings untouched.
  for (int c : columns)
    if (c < 0) {
      ReportNoComboItem();
      return;
    }
  const int settings[3] = {DS_datZIP, DS_datZIPCoordX, DS_datZIPCoordY};
  for (int i = 0; i < 3; ++i) {
    // The cast relies on LocationColumn numbering the ID, X and Y columns 0, 1 and 2, the order of
    // both arrays here.
    int32_t& slot = LayerLocationColumn(m_layer, static_cast<LocationColumn>(i));
    RecordUndoValue(&slot);
    slot = columns[i];
    SetDefSetInt(settings[i], columns[i]);
  }
  // The location worksheet is sorted by the ID column just chosen, so this has to follow each
  // change of that column.
  SortLocationWorksheet(worksheet, columns[0]);
  CLXDialog::OnOK();
}

// Returns 0 when nothing was opened, 1 when a file was newly read and its columns must be chosen,
// and 2 when the chosen file is the one already linked. The path must hold kDataPathSize
// characters and sheetName, which may be null, kSheetNameSize.
int OpenLocationFileForLayer(PlotLayer* layer, CWnd* parent, char* path, char* sheetName)
{
  if (!layer || !path)
    return 0;
  std::vector<std::string> paths = AskDataFiles("Open Location File", path);
  if (paths.empty())
    return 0;
  if (sheetName)
    sheetName[0] = 0;
  // Several files are merged into one new worksheet, without asking for sheet or format. The path
  // of the last file stands for the whole set, and sheetName stays empty.
  if (paths.size() > 1) {
    LXWksDoc* worksheet = CreateWorksheetDocument();
    if (!worksheet)
      return 0;
    layer->SetAuxWorksheet(worksheet);
    if (!MergeDataFiles(worksheet, paths, 0, 0, true))
      return 0;
    std::snprintf(path, kDataPathSize, "%s", paths.back().c_str());
    layer->m_auxDataPath = path;
    return 1;
  }
  std::snprintf(path, kDataPathSize, "%s", paths[0].c_str());
  int format = -3;
  char sheet[kSheetNameSize] = "", options[512] = "";
  if (!SettleDataFileImport(parent, path, &format, sheet, sizeof sheet, options, sizeof options))
    return 0;
  if (sheetName)
    std::snprintf(sheetName, kSheetNameSize, "%s", sheet);
  if (LXWksDoc* own = layer->m_pAuxWorksheet) {
    char stored[kDataPathSize];
    GetWorksheetPath(own, stored, sizeof stored);
    // The same file and sheet, compared without regard to case, need no second reading. An ".mdb"
    // file is excluded from this shortcut and is linked again each time.
    if (!IsMdbFileName(path) && stored[0] && strcasecmp(stored, path) == 0 &&
        strcasecmp(layer->m_auxSheetName.c_str(), sheet) == 0)
      return 2;
  }
  // The true argument links the file as the layer's location data; the calls for ordinary layer
  // data pass false.
  if (!LinkDataFileToLayer(layer, parent, path, sheet, nullptr, true, options, format))
    return 0;
  // a database's table is the sheet the location file keeps
  if (sheetName && IsDatabaseFileName(path))
    std::snprintf(sheetName, kSheetNameSize, "%s", layer->m_auxSheetName.c_str());
  return 1;
}

bool OpenLocationFile(CWnd* parent, char* path, char* sheetName)
{
  PlotLayer* layer = GetCurrentActiveLayer();
  if (!layer || !path)
    return false;
  // An empty path starts from the saved location file, and a saved name without a dot gets an
  // extension: "CITIES" becomes "CITIES.DAT". The count passed to strncat leaves room for the
  // final zero.
  if (!path[0]) {
    GetDefSetText(DS_datZIPFile, "", path, kDataPathSize);
    if (path[0] && !std::strchr(GetFileNamePart(path), '.'))
      std::strncat(path, ".DAT", kDataPathSize - std::strlen(path) - 1);
  }
  // Result 2 succeeds without the column dialog, because the layer keeps the columns it already
  // had. After result 1 the columns decide: Cancel there makes the whole call return false.
  switch (OpenLocationFileForLayer(layer, parent, path, sheetName)) {
    case 2:
      return true;
    case 1: {
      SetDefSetText(DS_datZIPFile, path);
      CSelectLocationColumnsDlg dialog(layer, parent);
      return dialog.DoModal() == IDOK;
    }
    default:
      return false;
  }
}

namespace {

// A data or location file gone from its place, named again by the user.
bool AskNewDataPath(PlotLayer* layer, CWnd* parent, char* path, bool location)
{
  if (location) {
    char sheet[kSheetNameSize] = "";
    switch (OpenLocationFileForLayer(layer, parent, path, sheet)) {
      case 2:
        return true;
      case 1: {
        CSelectLocationColumnsDlg dialog(layer, parent);
        return dialog.DoModal() == IDOK;
      }
      default:
        return false;
    }
  }
  std::vector<std::string> paths = AskDataFiles("Open Data File", path);
  if (paths.empty())
    return false;
  // Just the first chosen file replaces the lost one, even when several were selected.
  std::snprintf(path, kDataPathSize, "%s", paths[0].c_str());
  if (!LinkDataFileToLayer(layer, parent, path, "", nullptr, false))
    return false;
  // The file is linked by now, but the new path counts as given only once its ID column has been
  // chosen.
  CSelectIDColumnDlg dialog(layer, parent);
  return dialog.DoModal() == IDOK;
}

}  // namespace

// Reads one file or several into the layer and leaves the used path in the caller's buffer, which
// must hold kDataPathSize characters. The ID column isn't asked for here; OpenLayerDataFile does
// that afterwards.
bool OpenDataFileForLayer(PlotLayer* layer, CWnd* parent, char* path)
{
  if (!layer || !path)
    return false;
  std::vector<std::string> paths = AskDataFiles("Open Data File", path);
  if (paths.empty())
    return false;
  std::snprintf(path, kDataPathSize, "%s", paths[0].c_str());
  if (paths.size() == 1) {
    int format = -3;
    char sheet[kSheetNameSize] = "", options[512] = "";
    // Format, sheet and options are settled before the link, so giving up at that point leaves the
    // layer's current data in place.
    return SettleDataFileImport(parent, path, &format, sheet, sizeof sheet, options, sizeof options) &&
           LinkDataFileToLayer(layer, parent, path, sheet, nullptr, false, options, format);
  }
  // several files, one below the other, in a new worksheet of the layer
  LXWksDoc* worksheet = layer->DetachWorksheet(false);
  if (!worksheet || !MergeDataFiles(worksheet, paths, 0, 0, true))
    return false;
  // As with location files, the last file of the set is the one the layer remembers.
  std::snprintf(layer->m_dataPath, kDataPathSize, "%s", paths.back().c_str());
  std::snprintf(path, kDataPathSize, "%s", paths.back().c_str());
  OptionalDocScope scope(layer->GetDocument());
  // This branch doesn't pass through LinkDataFileToLayer, so the layer has to be brought up to
  // date with the merged worksheet here.
  UpdateLayerFromWorksheet(layer);
  return true;
}

bool OpenLayerDataFile(CWnd* parent)
{
  PlotLayer* layer = GetCurrentActiveLayer();
  if (!layer)
    return false;
  // Unsaved changes are asked about before any file is chosen, so Cancel stops the command with
  // nothing changed.
  if (layer->m_pWorksheet && !GetWorksheetWindows().QuerySave(layer->m_pWorksheet, true))
    return false;
  char path[kDataPathSize];
  std::snprintf(path, sizeof path, "%s", DataFolderStart(layer->m_dataPath).c_str());
  // Its own step "Data File", or the step of the command that asks (a map
  // command preparing its layer)
  CUndoStepGuard guard;
  // BeginUndo runs only if no step is open. When a surrounding command has one, ownStep is false
  // and EndUndo is skipped, which would otherwise close that command's step too early.
  const bool ownStep = IsUndoTransactionClosed() && BeginUndo(7365);
  bool ok = OpenDataFileForLayer(layer, parent, path);
  if (ok) {
    CSelectIDColumnDlg dialog(layer, parent);
    ok = dialog.DoModal() == IDOK;
    // The folder is remembered even if the ID column dialog was cancelled, since the file itself
    // was opened.
    RememberDataFolder(path);
  }
  // The step is ended with true whatever ok says: after a cancelled ID column dialog the file is
  // already linked, and that change belongs in the step.
  if (ownStep)
    EndUndo(true);
  if (CPlotDoc* doc = layer->GetDocument())
    doc->InvalidateViews(nullptr);
  return ok;
}

namespace {

// File > Open in a worksheet window, and its Merge command: the chosen
// files read or merged into that worksheet, in one undo step "Data File" of
// the map document that links it.
bool OpenIntoActiveWorksheet(CDocument* active)
{
  auto* worksheet = dynamic_cast<LXWksDoc*>(active);
  if (worksheet)
    MergeDataFileCmd(worksheet, ActiveChildWindow(), false);
  // True says that the active document was a worksheet, not that a file was read, so a cancelled
  // dialog still counts as the command having been handled.
  return worksheet != nullptr;
}

}  // namespace

bool MergeDataFileCmd(LXWksDoc* worksheet, CWnd* parent, bool merge)
{
  if (!worksheet)
    return false;
  // Opening asks about unsaved changes in any case. A merge asks only when the worksheet has two
  // or more links: with one link it goes straight to the file dialog.
  if ((!merge || CountWorksheetLinks(worksheet) >= 2) && !GetWorksheetWindows().QuerySave(worksheet, true))
    return false;
  char path[kDataPathSize];
  GetWorksheetPath(worksheet, path, sizeof path);
  std::vector<std::string> paths = AskDataFiles(merge ? "Merge Data File" : "Open Data File", DataFolderStart(path).c_str());
  if (paths.empty())
    return false;
  // Null when no map holds the worksheet; the files are then read without an undo step and no map
  // is redrawn.
  CPlotDoc* map = FindWorksheetDocument(worksheet);
  OptionalDocScope scope(map);
  bool undo = map && IsUndoTransactionClosed() && BeginUndo(7365);
  // the active cell of the window the command came from, else of the
  // worksheet's first window
  HWND window = nullptr;
  // The command's own window counts only if its view shows this same worksheet. If neither it nor
  // a first view is found, the window passed on stays null.
  if (auto* from = dynamic_cast<CView*>(parent); from && from->GetDocument() == worksheet)
    window = from->GetSafeHwnd();
  POSITION first = worksheet->GetFirstViewPosition();
  if (CView* v = !window && first ? worksheet->GetNextView(first) : nullptr)
    window = v->GetSafeHwnd();
  bool ok = ReadIntoWorksheet(worksheet, paths, merge, window);
  // The result decides how the step ends, unlike in OpenLayerDataFile, where it is ended with
  // true.
  if (undo)
    EndUndo(ok);
  if (ok)
    RememberDataFolder(paths[0]);
  if (map)
    map->InvalidateViews(nullptr);
  return ok;
}

// Must run before the startup steps do, because it wraps one of them. Both the window object and
// the wrapped step keep a reference to windows, which therefore has to live as long as the program
// uses worksheets.
void InstallDataLinks(CMapApp& app, ProgramWindows& windows)
{
  SetWorksheetOpenCommand(&OpenIntoActiveWorksheet);
  InstallLinkServices();
  SetNewDataPathHandler(&AskNewDataPath);
  QueryReportText reportText;
  reportText.header = &AppendObjectInfoText;
  reportText.row = &AppendObjectAttributeInfo;
  SetQueryReportText(reportText);
  static ProgramWorksheetWindows* programWindows = nullptr;
  // A second call replaces the object of the first; on the first call the pointer is null and the
  // delete does nothing.
  delete programWindows;
  programWindows = new ProgramWorksheetWindows(windows);
  g_programWindows = programWindows;
  SetWorksheetWindows(programWindows);
  AddMapCommandTarget(&g_linkCommands);
  // a thematic map on a layer without data asks for the data file (Load
  // Data works on the active layer, the one the map commands prepare)
  GetThematicDataHooks().openLayerDataFile = [](PlotLayer* layer) {
    return layer == GetCurrentActiveLayer() && OpenLayerDataFile(ActiveChildWindow());
  };
  // the worksheet windows exist once the main frame does: the close
  // question of linked worksheets goes in with the worksheet library
  std::function<bool()> startWorksheets = app.m_startupSteps.startWorksheetLibrary;
  // The earlier step is copied into the new one and runs first, if there is one. The windows are
  // connected even when it fails, and its result is passed on.
  app.m_startupSteps.startWorksheetLibrary = [startWorksheets, &windows] {
    bool ok = !startWorksheets || startWorksheets();
    ConnectWorksheetWindows(windows);
    return ok;
  };
}

namespace {

// The callback found when LinkLibraryNotify was put in its place; it is called after the layers
// have been told.
WksNotifyCallbackFn g_libraryNotify = nullptr;

// The worksheet library's own notifications of changed cells (paste,
// clear, insert, delete, merges) update the linked layers, then go on.
LRESULT LinkLibraryNotify(HWND window, int code, void* data)
{
  if (code == WKSN_CELLS_CHANGED || code == 20001 || code == 20002) {
    if (auto* worksheet = dynamic_cast<LXWksDoc*>(FindWksDocForWindow(window, false))) {
      const WksRange* range = nullptr;
      WksRange r{};
      // Only WKSN_CELLS_CHANGED with data gives a range, copied out of the untyped pointer. The
      // two other codes, or missing data, tell the layers of a change without naming cells.
      if (code == WKSN_CELLS_CHANGED && data) {
        std::memcpy(&r, data, sizeof r);
        range = &r;
      }
      NotifyLinkedLayers(worksheet, range);
    }
  }
  return g_libraryNotify ? g_libraryNotify(window, code, data) : 0;
}

}  // namespace

// Can be called again without harm to the chain, since the view class and the callback are
// replaced only if that hasn't been done yet.
void ConnectWorksheetWindows(ProgramWindows& windows)
{
  if (windows.worksheets) {
    windows.worksheets->m_beforeWindowClose = &BeforeWorksheetWindowCloses;
    // a worksheet that layers still hold, closed some other way, is
    // detached from them first: no layer keeps a deleted worksheet
    windows.worksheets->m_beforeDestroy = [](CDocument* doc) {
      if (auto* worksheet = dynamic_cast<LXWksDoc*>(doc))
        if (GetWorksheetRefCount(worksheet) > 0)
          DetachFromAllLayers(worksheet);
    };
  }
  // Only the plain LXWksView is replaced, so a template set to some other view class keeps it.
  if (windows.wksTemplate && windows.wksTemplate->m_pViewClass == RUNTIME_CLASS(LXWksView))
    windows.wksTemplate->m_pViewClass = RUNTIME_CLASS(CLinkedWksView);
  // Without this test a second call would store LinkLibraryNotify as its own predecessor, and the
  // next notification would call itself without end.
  if (g_wks.notifyCallback != &LinkLibraryNotify) {
    g_libraryNotify = g_wks.notifyCallback;
    g_wks.notifyCallback = &LinkLibraryNotify;
  }
}
