/*
 * Joins the framework's documents and views to engine sheets through window handles. The
 * document's hidden window holds the sheet; a view's Create attaches its own window to that sheet
 * and enters it in two maps, which later turn a bare HWND back into a document or view. Several
 * edit commands go first to a focused edit box; otherwise commands act on the sheet or view
 * window. Notifications enter through WksDocNotify, which picks the document or the view, and from
 * there go on to WksNotifyCallback. A document needs its sheet window before a view can be created
 * on it.
 */
#include "worksheet/WksDocView.h"
#include "core/AutomationOwner.h"

#include <strings.h>

#include <cstring>
#include <map>

#include "afx/Controls.h"
#include "afx/Exceptions.h"
#include "afx/HelpHitTest.h"
#include "afx/Input.h"
#include "afx/Wnd.h"
#include "win/messages.h"
#include "worksheet/WksCellFormatDialog.h"
#include "worksheet/WksCellFormats.h"
#include "worksheet/WksCells.h"
#include "worksheet/WksClipboard.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksFindReplace.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksPageSetup.h"
#include "worksheet/WksPrinting.h"
#include "worksheet/WksSort.h"
#include "worksheet/WksStatisticsCommand.h"
#include "worksheet/WksTransformCommand.h"

namespace {

// The user data of the worksheet windows: the document of each sheet and
// view window (the windowing layer keeps no word of its own per window).
std::map<HWND, CWksDoc*>& WindowDocs()
{
  // Built on the first call. The map owns nothing: it holds plain pointers, so a document must
  // take its entry out before it goes.
  static std::map<HWND, CWksDoc*> docs;
  return docs;
}
std::map<HWND, CWksView*>& WindowViews()
{
  static std::map<HWND, CWksView*> views;
  return views;
}

const WksEngineTable& E() { return g_wks.engine; }

constexpr DWORD kSheetStyle = 0x30003F;
// This is the sheet style plus 0x50000000, which is WS_CHILD and WS_VISIBLE; the sheet window is
// created without either and so stays hidden.
constexpr DWORD kViewStyle = 0x5030003F;

}  // namespace

IMPLEMENT_DYNCREATE(CWksDoc, CDocument)
IMPLEMENT_DYNCREATE(CWksView, CView)

CWksDoc::CWksDoc()
{
  // Throws before the map entry is made, because the destructor does not run for a constructor
  // that throws and so could not remove the entry.
  if (!m_sheetWindow.CreateEx(0, "VKWorksheet", "", kSheetStyle, CRect(0, 0, 100, 100), nullptr, 0))
    AfxThrowMemoryException();  // no window for the sheet
  WindowDocs()[m_sheetWindow.GetSafeHwnd()] = this;
  InitWksPrintSettings(&m_printSettings);
  if (E().wksGetSheetId)
    E().wksGetSheetId(m_sheetWindow.GetSafeHwnd());  // the engine makes the sheet now
}

CWksDoc::~CWksDoc()
{
  AutomationOwnerGone(this);
  // The handle is fetched first because it is needed for the map and the engine, and DestroyWindow
  // ends it. Erasing the entry stops FindWksDocForWindow from returning this document while it is
  // being taken down.
  HWND h = m_sheetWindow.GetSafeHwnd();
  WindowDocs().erase(h);
  if (E().wksReleaseWindow)
    E().wksReleaseWindow(h);
  m_sheetWindow.DestroyWindow();
  FreeWksPrintSettings(&m_printSettings);
}

bool CWksDoc::SetPrintSettings(const WksPrintSettings& settings)
{
  WksPrintSettings copy;
  // The copy is made before anything is freed, so a failure leaves the old settings in place, and
  // passing the document's own record works too. The local copy is not freed afterwards, since its
  // blocks now belong to m_printSettings.
  if (!CopyWksPrintSettings(&copy, settings))
    return false;
  FreeWksPrintSettings(&m_printSettings);
  m_printSettings = copy;
  return true;
}

bool CWksDoc::IsModified() { return m_bModified; }

void CWksDoc::SetModifiedFlag(bool bModified)
{
  m_bModified = bModified;
  // The engine is told only when its flag differs from the new one, so setting the same value
  // twice does not reach it a second time.
  if (E().wksSetModified && E().wksIsModified(GetSheetWindow()) != (bModified ? TRUE : FALSE))
    E().wksSetModified(GetSheetWindow(), bModified);
}

void CWksDoc::DeleteContents()
{
  if (E().wksClearSheet)
    E().wksClearSheet(GetSheetWindow());
}

void CWksDoc::OnCloseDocument()
{
  CWnd fresh;
  if (fresh.CreateEx(0, "VKWorksheet", "", kSheetStyle, CRect(0, 0, 100, 100), nullptr, 0) && E().wksAttachWindow) {
    // The first argument is the window whose sheet is wanted, the second the window that moves
    // onto it. The helper window can then be released, as the sheet window has taken its place.
    // Views stay on the old sheet until ReattachViews attaches them again.
    E().wksAttachWindow(fresh.GetSafeHwnd(), GetSheetWindow());
    E().wksReleaseWindow(fresh.GetSafeHwnd());
  }
}

LRESULT CWksDoc::OnEngineNotify(int code, void* data)
{
  if (code == WKSN_MODIFIED && data) {
    bool flag = *static_cast<int32_t*>(data) != 0;
    m_bModified = flag;  // the engine already holds the flag
  }
  return WksNotifyCallback(GetSheetWindow(), code, data);
}

void CWksDoc::UpdateSheetTitle()
{
  char name[256] = "", path[256] = "";
  HWND s = GetSheetWindow();
  if (!E().wksGetSheetName || !E().wksGetSheetName(s, name, sizeof name) || !E().wksGetPath(s, path, sizeof path) ||
      !path[0] || !name[0])
    return;
  // only a sheet picked from a workbook of several sheets
  if (!CountWorksheetSheets(path, E().wksGetFileFormat(s)))
    return;
  const char* slash = std::strrchr(path, '/');
  // For the path "/data/book.xls" and the sheet "Q1" the title is "book.xls!Q1". The early returns
  // above leave the title as it was.
  std::string title = std::string(slash ? slash + 1 : path) + "!" + name;
  SetTitle(title.c_str());
}

void CWksDoc::SetPathName(const char* lpszPathName, bool bAddToMRU)
{
  // The base must go first: it sets the plain title, which would otherwise replace the one built
  // by UpdateSheetTitle.
  CDocument::SetPathName(lpszPathName, bAddToMRU);
  UpdateSheetTitle();
}

void CWksDoc::ReattachViews()
{
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CView* v = GetNextView(pos);
    // A view of another class, or one whose window does not exist yet, is passed over because
    // there is nothing to attach.
    if (v && v->IsKindOf(RUNTIME_CLASS(CWksView)) && v->GetSafeHwnd()) {
      E().wksAttachWindow(GetSheetWindow(), v->GetSafeHwnd());
      v->Invalidate();
      v->UpdateWindow();
    }
  }
}

// --- the view -------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWksView, CView)
ON_COMMAND(ID_WKS_UNDO, OnEditUndo)
ON_COMMAND(ID_WKS_REDO, OnEditRedo)
ON_UPDATE_COMMAND_UI(ID_WKS_UNDO, OnUpdateEditUndo)
ON_UPDATE_COMMAND_UI(ID_WKS_REDO, OnUpdateEditRedo)
ON_COMMAND(ID_WKS_CLEAR, OnEditClear)
ON_COMMAND(ID_WKS_INSERT, OnEditInsert)
ON_COMMAND(ID_WKS_DELETE, OnEditDelete)
ON_COMMAND(ID_WKS_COPY, OnEditCopy)
ON_COMMAND(ID_WKS_CUT, OnEditCut)
ON_COMMAND(ID_WKS_PASTE, OnEditPaste)
ON_COMMAND(ID_WKS_PASTE_SPECIAL, OnEditPasteSpecial)
ON_UPDATE_COMMAND_UI(ID_WKS_PASTE, OnUpdateEditPaste)
ON_UPDATE_COMMAND_UI(ID_WKS_PASTE_SPECIAL, OnUpdateEditPasteSpecial)
ON_UPDATE_COMMAND_UI(ID_WKS_COPY, OnUpdateEditCopy)
ON_UPDATE_COMMAND_UI(ID_WKS_CUT, OnUpdateEditCopy)
ON_COMMAND(ID_WKS_TEXT_TO_NUMBER, OnTextToNumber)
ON_COMMAND(ID_WKS_MERGE, OnMerge)
ON_COMMAND(ID_WKS_NUMBER_TO_TEXT, OnNumberToText)
ON_COMMAND(ID_WKS_SORT, OnSort)
ON_COMMAND(ID_WKS_STATISTICS, OnStatistics)
ON_COMMAND(ID_WKS_TRANSFORM, OnTransform)
ON_COMMAND(ID_WKS_COLUMN_WIDTH, OnColumnWidth)
ON_COMMAND(ID_WKS_ROW_HEIGHT, OnRowHeight)
ON_COMMAND(ID_WKS_FIND, OnFind)
ON_COMMAND(ID_WKS_FIND_NEXT, OnFindNext)
ON_COMMAND(ID_WKS_REPLACE, OnReplace)
ON_COMMAND(ID_WKS_PRINT, OnFilePrint)
ON_COMMAND(ID_WKS_PAGE_SETUP, OnPageSetup)
ON_COMMAND(ID_WKS_CELL_FORMAT, OnCellFormat)
ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
END_MESSAGE_MAP()

CWksView::~CWksView()
{
  AutomationOwnerGone(this);
  HWND h = GetSafeHwnd();
  if (h) {
    WindowDocs().erase(h);
    WindowViews().erase(h);
    if (E().wksReleaseWindow)
      E().wksReleaseWindow(h);
  }
}

CWksDoc* CWksView::GetWksDocument() const
{
  CDocument* d = GetDocument();
  return d && d->IsKindOf(RUNTIME_CLASS(CWksDoc)) ? static_cast<CWksDoc*>(d) : nullptr;
}

// The class name passed in is ignored in favour of the engine's grid class. The view must already
// belong to a CWksDoc, because the attach below needs that document's sheet window.
BOOL CWksView::Create(const char*, const char* lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                      UINT nID)
{
  CWksDoc* doc = GetWksDocument();
  if (!doc || !doc->GetSheetWindow()) {
    WKS_PLACE("wksafx");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return FALSE;
  }
  if (!CView::Create("VKWorksheet", lpszWindowName, dwStyle | kViewStyle, rect, pParentWnd, nID))
    return FALSE;
  if (!E().wksAttachWindow || !E().wksAttachWindow(doc->GetSheetWindow(), GetSafeHwnd())) {
    DestroyWindow();
    return FALSE;
  }
  // Entered only once the attach has succeeded, so a failed Create leaves no trace in either map.
  // The document map therefore holds view windows as well as sheet windows.
  WindowDocs()[GetSafeHwnd()] = doc;
  WindowViews()[GetSafeHwnd()] = this;
  return TRUE;
}

LRESULT CWksView::OnEngineNotify(int code, void* data)
{
  // A change made in a view must also update the document's flag. The document passes the notice
  // on under the sheet window, then the line below passes it on under the view's window, and the
  // second answer is the one returned.
  if (code == WKSN_MODIFIED && data)
    if (CWksDoc* doc = GetWksDocument())
      doc->OnEngineNotify(code, data);
  return WksNotifyCallback(GetSafeHwnd(), code, data);
}

DWORD CWksView::HelpTopicAt(POINT client) const
{
  // The point is a by-value copy, so the caller's stays in client coordinates while the engine is
  // asked in screen coordinates.
  ClientToScreen(&client);
  int area = E().wksHitTest ? E().wksHitTest(GetSafeHwnd(), client.x, client.y) : 0;
  static const DWORD ids[] = {19270, 19271, 19272, 19273, 19274, 19275, 19276, 19278, 19277};
  // Area 9 gives ids[0], 19270. The last two topics are not in numeric order: area 16 gives 19278
  // and area 17 gives 19277, so the table must not be replaced by a sum. Other areas, or no hit
  // test, give 0.
  return area >= 9 && area <= 17 ? ids[area - 9] : 0;
}

LRESULT CWksView::OnHelpHitTest(WPARAM, LPARAM lParam)
{
  // The casts to short keep the sign of coordinates left of or above the client area: 0xFFFF
  // becomes -1, not 65535.
  return static_cast<LRESULT>(
      HelpTopicAt(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}));
}

bool IsEditBoxFocused()
{
  CWnd* focus = CWnd::GetFocus();
  return focus && strcasecmp(focus->GetWindowClassName().c_str(), "Edit") == 0;
}

// The focused edit box (the engine's in-cell editor), or null.
CEdit* FocusedEditBox() { return IsEditBoxFocused() ? static_cast<CEdit*>(CWnd::GetFocus()) : nullptr; }

void CWksView::OnEditUndo()
{
  if (CEdit* edit = FocusedEditBox()) {
    edit->Undo();
    return;
  }
  if (CWksDoc* doc = GetWksDocument())
    E().wksUndo(doc->GetSheetWindow());
}

void CWksView::OnEditRedo()
{
  if (CWksDoc* doc = GetWksDocument())
    E().wksRedo(doc->GetSheetWindow());
}

static void UpdateUndoRedo(CWksView* view, CCmdUI* ui, bool undo)
{
  std::string text = undo ? "&Undo " : "&Redo ";
  if (CEdit* edit = FocusedEditBox()) {
    ui->SetText(text.c_str());
    // The edit box offers only an undo, so Redo is disabled while it has the focus.
    ui->Enable(undo ? edit->CanUndo() : FALSE);
    return;
  }
  CWksDoc* doc = view->GetWksDocument();
  if (!doc) {
    WKS_PLACE("wksafx");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    ui->Enable(FALSE);
    return;
  }
  char name[40] = "";
  // The prefix is 6 characters long, so the engine is offered 40 - 6 = 34 for the name. The sheet
  // window is asked, as in OnEditUndo and OnEditRedo, so the menu names the step that the command
  // would take.
  int room = static_cast<int>(sizeof name - text.size());
  BOOL available = undo ? E().wksGetUndoName(doc->GetSheetWindow(), name, room)
                        : E().wksGetRedoName(doc->GetSheetWindow(), name, room);
  if (available)
    text += name;
  ui->SetText(text.c_str());
  ui->Enable(available);
}

void CWksView::OnUpdateEditUndo(CCmdUI* pCmdUI) { UpdateUndoRedo(this, pCmdUI, true); }
void CWksView::OnUpdateEditRedo(CCmdUI* pCmdUI) { UpdateUndoRedo(this, pCmdUI, false); }

void CWksView::OnEditClear()
{
  if (IsEditBoxFocused()) {
    // The box handles this as a pressed Delete key: it removes its selection, or the character
    // after the caret when nothing is selected.
    CWnd::GetFocus()->SendMessage(WM_KEYDOWN, VK_DELETE);
    return;
  }
  WksClearCommand(GetSafeHwnd());
}

void CWksView::OnEditInsert() { WksInsertCommand(GetSafeHwnd(), CWnd::FromHandle(g_wks.mainWindow)); }
void CWksView::OnEditDelete() { WksDeleteCommand(GetSafeHwnd(), CWnd::FromHandle(g_wks.mainWindow)); }

void CWksView::OnMerge() { WksMergeCommand(GetSafeHwnd(), CWnd::FromHandle(g_wks.mainWindow)); }
void CWksView::OnTextToNumber() { WksTextToNumberCommand(GetSafeHwnd()); }
void CWksView::OnNumberToText() { WksNumberToTextCommand(GetSafeHwnd(), CWnd::FromHandle(g_wks.mainWindow)); }
void CWksView::OnSort() { WksSortCommand(GetSafeHwnd(), CWnd::FromHandle(g_wks.mainWindow)); }
void CWksView::OnStatistics() { WksStatisticsCommand(GetSafeHwnd(), CWnd::FromHandle(g_wks.mainWindow)); }
void CWksView::OnTransform() { WksTransformCommand(GetSafeHwnd(), CWnd::FromHandle(g_wks.mainWindow)); }
void CWksView::OnColumnWidth() { WksColumnWidthCommand(GetSafeHwnd(), CWnd::FromHandle(g_wks.mainWindow)); }
void CWksView::OnRowHeight() { WksRowHeightCommand(GetSafeHwnd(), CWnd::FromHandle(g_wks.mainWindow)); }
// Find, Find Next and Replace share one function and differ only in the last two flags: the first
// is set for Find Next, the second for Replace.
void CWksView::OnFind() { ShowFindReplace(GetSafeHwnd(), CWnd::FromHandle(g_wks.mainWindow), false, false); }
void CWksView::OnFindNext() { ShowFindReplace(GetSafeHwnd(), CWnd::FromHandle(g_wks.mainWindow), true, false); }
void CWksView::OnReplace() { ShowFindReplace(GetSafeHwnd(), CWnd::FromHandle(g_wks.mainWindow), false, true); }

void CWksView::OnFilePrint()
{
  CWksDoc* doc = GetWksDocument();
  if (!doc)
    return;
  PrintWorksheet(GetSafeHwnd(), CWnd::FromHandle(g_wks.mainWindow), &doc->GetPrintSettings(), doc->GetTitle().c_str());
}

void CWksView::OnCellFormat() { WksCellFormatCommand(GetSafeHwnd(), CWnd::FromHandle(g_wks.mainWindow)); }

void CWksView::OnPageSetup()
{
  CWksDoc* doc = GetWksDocument();
  // The dialog works on the document's own record, not on a copy. The host hears of it, with code
  // 10007 and that record, only when the dialog reports success.
  if (doc && ShowWksPageSetup(CWnd::FromHandle(g_wks.mainWindow), &doc->GetPrintSettings()))
    WksNotifyCallback(GetSafeHwnd(), 10007, &doc->GetPrintSettings());
}

void CWksView::OnEditCopy()
{
  if (CEdit* edit = FocusedEditBox()) {
    edit->Copy();
    return;
  }
  CopyWksSelection(GetSafeHwnd(), g_wks.mainWindow);
}
void CWksView::OnEditCut()
{
  if (CEdit* edit = FocusedEditBox()) {
    edit->Cut();
    return;
  }
  CutWksSelection(GetSafeHwnd(), g_wks.mainWindow);
}
void CWksView::OnEditPaste()
{
  if (CEdit* edit = FocusedEditBox()) {
    edit->Paste();
    return;
  }
  PasteWksClipboard(GetSafeHwnd(), g_wks.mainWindow);
}
void CWksView::OnEditPasteSpecial() { PasteSpecialWksClipboard(GetSafeHwnd(), g_wks.mainWindow); }
// Copy and Cut: with an edit box focused, while it holds a selection.
void CWksView::OnUpdateEditCopy(CCmdUI* pCmdUI)
{
  if (CEdit* edit = FocusedEditBox()) {
    int start = 0, end = 0;
    edit->GetSel(start, end);
    pCmdUI->Enable(start != end);
    return;
  }
  pCmdUI->Enable(TRUE);
}
// Paste: with an edit box focused, when the clipboard holds text and the box
// may be written.
void CWksView::OnUpdateEditPaste(CCmdUI* pCmdUI)
{
  if (CEdit* edit = FocusedEditBox()) {
    pCmdUI->Enable(IsClipboardFormatAvailable(CF_TEXT) && !(edit->GetStyle() & ES_READONLY));
    return;
  }
  pCmdUI->Enable(IsWksPasteAvailable());
}
void CWksView::OnUpdateEditPasteSpecial(CCmdUI* pCmdUI) { pCmdUI->Enable(IsWksPasteAvailable()); }

// --- finding documents and views -----------------------------------------

CWksDoc* FindWksDocForWindow(HWND window, bool primaryOnly)
{
  auto it = WindowDocs().find(window);
  if (it == WindowDocs().end())
    return nullptr;
  CWksDoc* doc = it->second;
  if (primaryOnly && doc->GetSheetWindow() != window)
    return nullptr;
  return doc;
}

CWksView* FindWksViewForWindow(HWND window, bool exactOnly)
{
  auto v = WindowViews().find(window);
  if (v != WindowViews().end())
    return v->second;
  if (exactOnly)
    return nullptr;
  // The window is no view, so it may be a document's sheet window; then the document's first view
  // stands for it. The result is null when the document has no view or the first is not a
  // CWksView.
  CWksDoc* doc = FindWksDocForWindow(window, true);
  if (!doc)
    return nullptr;
  POSITION pos = doc->GetFirstViewPosition();
  CView* first = pos ? doc->GetNextView(pos) : nullptr;
  return first && first->IsKindOf(RUNTIME_CLASS(CWksView)) ? static_cast<CWksView*>(first) : nullptr;
}

LRESULT WksDocNotify(HWND window, int code, void* data)
{
  CWksDoc* doc = FindWksDocForWindow(window, false);
  if (!doc)
    return WksNotifyCallback(window, code, data);
  if (doc->GetSheetWindow() == window)
    return doc->OnEngineNotify(code, data);
  if (CWksView* view = FindWksViewForWindow(window, true))
    return view->OnEngineNotify(code, data);
  // Reached only for a window that has a document but is neither its sheet window nor a known
  // view, which means that the two maps disagree.
  WKS_PLACE("wksafx");
  ReportWksError(WKS_REPORT_ERROR, 19000);
  return 0;
}
