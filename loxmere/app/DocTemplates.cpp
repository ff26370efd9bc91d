/*
 * Decides which files are map documents or worksheets, and runs the file commands on documents and
 * their windows: new, open, save, close and recent files. Opening matches the path against both
 * templates, reads the file into a new document, makes its window and then enters it in the recent
 * list. m_windows holds a document's open windows in order of making, m_created its creation
 * number, and m_closed the windows already destroyed but not yet deleted. Closing asks first
 * through SaveModified; Destroy asks nothing and takes windows, hook, template entry and document
 * down in that order.
 */
#include "app/DocTemplates.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <vector>
#include <cctype>

#include "afx/Archive.h"
#include "document/CompoundFile.h"
#include "afx/DocView.h"
#include "afx/Exceptions.h"
#include "afx/File.h"
#include "afx/FileReplace.h"
#include "afx/Wnd.h"
#include "afx/CommonDialogs.h"
#include "docking/Docking.h"
#include "document/DocumentFile.h"
#include "document/PlotDoc.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "app/AppCommands.h"
#include "shell/DefaultSettings.h"
#include "shell/FileDialogs.h"
#include "shell/MapApp.h"
#include "core/AutomationOwner.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"

IMPLEMENT_DYNAMIC(LXDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(WksDocTemplate, CDocTemplate)

namespace {
// These words are looked for at byte 80, low byte first: bytes 0x17 0x03 there read as 791.
const WORD kOlderWords[] = {791, 2352, 4135, 10640, 10641, 16697};

// Whether the file begins with the current document format's first word.
bool StartsWithCurrentMagic(const char* path)
{
  // The zeroed bytes alone would not show a short file, so the count read is tested too; a file of
  // one byte or none is not in the current format.
  std::ifstream in(path, std::ios::binary);
  unsigned char first[2] = {0, 0};
  in.read(reinterpret_cast<char*>(first), 2);
  return in.gcount() == 2 && (first[0] | (first[1] << 8)) == kDocFileMagic;
}

bool HasExtension(const char* path, const char* ext)
{
  size_t n = std::strlen(path), e = std::strlen(ext);
  return n >= e && strcasecmp(path + n - e, ext) == 0;
}
}  // namespace

// Judges by content alone and tests the compound signature first, then the map word at the start,
// then an older word at byte 80. That last test needs the full 82 bytes, so a shorter file skips
// it.
bool IsMapDocumentContent(const char* path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  unsigned char head[82] = {0};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  std::streamsize got = in.gcount();
  if (got < 2)
    return false;
  // A compound file is a map document when its stream "Contents" begins
  // with the map word.
  if (HasCompoundFileSignature(head, static_cast<size_t>(got))) {
    std::vector<unsigned char> first;
    return ReadCompoundFileStream(path, "Contents", &first, 2) && first.size() == 2 &&
           WORD(first[0] | first[1] << 8) == kMapFileWord;
  }
  if (WORD(head[0] | head[1] << 8) == kMapFileWord)
    return true;
  if (got >= 82) {
    WORD w = WORD(head[80] | head[81] << 8);
    for (WORD older : kOlderWords)
      if (w == older)
        return true;
  }
  return false;
}

LXDocTemplate::LXDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                             CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
  SetDocStrings(kMapDocStrings);
}

// Content counts before the name, so a map file with another extension is still taken. A .vkm name
// is enough by itself, even for a file with unknown content, and the reader then reports what is
// wrong. Other files are refused whatever the base class thought of them.
CDocTemplate::Confidence LXDocTemplate::MatchDocType(const char* lpszPathName, CDocument*& rpDocMatch)
{
  rpDocMatch = nullptr;
  if (!lpszPathName)
    return noAttempt;
  if (CDocTemplate::MatchDocType(lpszPathName, rpDocMatch) == yesAlreadyOpen)
    return yesAlreadyOpen;
  // The base class may have set a match with a lower answer; a document is handed back just with
  // yesAlreadyOpen.
  rpDocMatch = nullptr;
  struct stat st;
  if (stat(lpszPathName, &st) == 0 && S_ISREG(st.st_mode) && IsMapDocumentContent(lpszPathName))
    return yesAttemptNative;
  if (HasExtension(lpszPathName, ".vkm"))
    return yesAttemptNative;
  return noAttempt;
}

WksDocTemplate::WksDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                               CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
  SetDocStrings(kWksDocStrings);
}

// Unlike the map template, this one falls back on the base class's answer when the extension is
// not a data file's, so a workbook of another kind can still be matched.
CDocTemplate::Confidence WksDocTemplate::MatchDocType(const char* lpszPathName, CDocument*& rpDocMatch)
{
  rpDocMatch = nullptr;
  if (!lpszPathName)
    return noAttempt;
  Confidence base = CDocTemplate::MatchDocType(lpszPathName, rpDocMatch);
  if (base == yesAlreadyOpen)
    return base;
  rpDocMatch = nullptr;
  if (IsDataFileName(lpszPathName))
    return yesAttemptNative;
  return base;
}

// --- File commands -----------------------------------------------------------

namespace {
// One count for the documents and windows of every file-command set (maps
// and worksheets): their order of making.
unsigned long long g_made = 0;
}  // namespace

// The questions to the user are held as replaceable functions. An empty path from the two file
// dialogs means cancelled, and the save question answers with the button's code.
CAppFileCommands::CAppFileCommands(CDocTemplate* mapTemplate, CMapRecentFileList* recent)
    : m_pTemplate(mapTemplate), m_pRecent(recent)
{
  m_askSavePath = [](const char* title) {
    CFileDialog dlg(FALSE, "vkm", title, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "Loxmere Files (*.vkm)|*.vkm|All Files (*.*)|*.*||");
    return dlg.DoModal() == IDOK ? dlg.GetPathName() : CString();
  };
  m_askOpenPath = [] {
    char initial[MAX_PATH + 1] = {0};
    // The dialog starts from the path that OnFileOpen stored at the last Open.
    GetDefSetText(DS_foVKM, "", initial, int(sizeof initial));
    CString filter = GetOpenFileFilter();
    CMyFileDialog dlg(TRUE, "vkm", initial,
                      OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLESIZING, filter,
                      AfxGetMainWnd());
    CHelpContextScope help(574, 0x20000, nullptr);
    return dlg.DoModal() == IDOK ? dlg.GetPathName() : CString();
  };
  // OnFileOpen and OpenRecentFile open through this function, so replacing it redirects both of
  // them.
  m_openFile = [this](const char* path) { return OpenDocumentFile(path); };
  m_askSave = [](const char* title) {
    CString text;
    text.Format("Save changes to %s?", title ? title : "");
    return AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
  };
}

// Closes windows without a save question and deletes no document; DiscardAll or CloseAll does
// that. The loop takes the first entry anew because CloseWindow removes it from the map.
CAppFileCommands::~CAppFileCommands()
{
  // Windows still open are closed here (their MDI frame must still exist).
  while (!m_windows.empty())
    CloseWindow(m_windows.begin()->first);
  DeleteClosedWindows();
}

CDocTemplate::Confidence CAppFileCommands::MatchDocType(const char* path, CDocument*& match) const
{
  match = nullptr;
  return m_pTemplate ? m_pTemplate->MatchDocType(path, match) : CDocTemplate::noAttempt;
}

// Returns a copy of the template's list, so callers may destroy documents while they walk it. The
// listed documents are numbered first; m_created can then be larger only when it holds entries for
// documents that are gone.
std::vector<CDocument*> CAppFileCommands::Documents() const
{
  std::vector<CDocument*> docs;
  for (POSITION pos = m_pTemplate->GetFirstDocPosition(); pos;) {
    docs.push_back(m_pTemplate->GetNextDoc(pos));
    Numbered(docs.back());
  }
  // documents that left the template another way are forgotten, so that a
  // new one at the same address is not taken for an old one
  if (m_created.size() > docs.size())
    std::erase_if(m_created, [&docs](const auto& made) {
      return std::find(docs.begin(), docs.end(), made.first) == docs.end();
    });
  return docs;
}

// A document made by other code than these commands is numbered when it is
// first seen.
void CAppFileCommands::Numbered(CDocument* doc) const
{
  if (doc && !m_created.count(doc))
    m_created[doc] = ++g_made;
}

// Gives 0 for a document that has no number yet; real numbers start at 1 because g_made is raised
// before use.
unsigned long long CAppFileCommands::CreationNumber(CDocument* doc) const
{
  auto it = m_created.find(doc);
  return it == m_created.end() ? 0 : it->second;
}

unsigned long long CAppFileCommands::CreationNumber(CView* view) const
{
  for (const auto& [doc, windows] : m_windows)
    for (const DocWindow& w : windows)
      if (w.view == view)
        return w.created;
  return 0;
}

CDocument* CAppFileCommands::FileNew()
{
  CDocument* doc = m_pTemplate->CreateNewDocument();
  if (!doc)
    return nullptr;
  m_created[doc] = ++g_made;  // a new document, whatever had its address before
  CString name;
  m_pTemplate->GetDocString(name, CDocTemplate::docName);
  CString title;
  // With an empty template name the first title is Untitled1. The count goes up before the window
  // is made, so a failed attempt uses up its number.
  title.Format("%s%d", static_cast<const char*>(name.IsEmpty() ? CString("Untitled") : name), ++m_untitled);
  doc->SetTitle(title);
  doc->SetModifiedFlag(false);
  if (!MakeWindow(doc)) {
    Destroy(doc);
    return nullptr;
  }
  return doc;
}

// Ends in one of four ways: an error for a missing file, the document already open, a handover to
// the worksheets, or a new map document read from the file. A document that cannot be read or
// shown is destroyed, so null leaves nothing half open.
CDocument* CAppFileCommands::OpenDocumentFile(const char* path)
{
  struct stat st;
  if (!path || stat(path, &st) != 0) {
    SET_ERRLOC();
    ReportError(5015, path ? path : "");
    return nullptr;
  }
  CDocument* match = nullptr;
  const CDocTemplate::Confidence mine = m_pTemplate->MatchDocType(path, match);
  if (mine == CDocTemplate::yesAlreadyOpen && match) {
    if (CMDIChildWnd* frame = GetDocumentFrame(match))
      frame->MDIActivate();
    return match;
  }
  // the template that takes the file best opens it: a worksheet file of a
  // kind without a data-file extension (an .xlsx workbook) is a worksheet
  if (m_pSheets && m_pSheets != this) {
    CDocument* sheet = nullptr;
    const CDocTemplate::Confidence theirs = m_pSheets->MatchDocType(path, sheet);
    if (theirs == CDocTemplate::yesAlreadyOpen && sheet) {
      m_pSheets->ShowDocument(sheet);
      return sheet;
    }
    // On a tie the map template keeps the file: map content under a .dat name gets
    // yesAttemptNative from both and opens as a map.
    if (theirs > mine) {
      const WorksheetEntryPoints& wks = GetWorksheetEntryPoints();
      // Without the library's entry point, the worksheet command set opens the file by its own
      // ordinary route.
      if (!wks.openWorksheetDocument)
        return m_pSheets->OpenDocumentFile(path);
      CDocument* opened = wks.openWorksheetDocument(path, 0, 3);
      if (opened && wks.addOpenCount)
        wks.addOpenCount(opened);
      return opened;
    }
  }
  CDocument* doc = m_pTemplate->CreateNewDocument();
  if (!doc)
    return nullptr;
  m_created[doc] = ++g_made;  // a new document, whatever had its address before
  // A map document of an older file family is converted by the document's
  // own reader, which reports what it refuses.
  if (auto* plot = dynamic_cast<CPlotDoc*>(doc); plot && !StartsWithCurrentMagic(path)) {
    // The reader has already told the user what was wrong, so a refusal here just removes the new
    // document.
    if (!::OpenDocumentFile(*plot, path)) {
      Destroy(doc);
      return nullptr;
    }
  } else try {
    CFile file;
    CFileException fe;
    if (!file.Open(path, CFile::modeRead, &fe))
      AfxThrowFileException(fe.m_cause, fe.m_lOsError, path);
    CArchive ar(&file, CArchive::load);
    ar.m_pDocument = doc;
    doc->Serialize(ar);
    // Closed inside the try block, so that an error on closing is handled as a failed load too.
    ar.Close();
  } catch (CException* e) {
    // a map document names the file in what it reports
    if (auto* plot = dynamic_cast<CPlotDoc*>(doc))
      plot->ReportSaveLoadException(path, e, false, 0);
    else
      ReportException(e, false);
    e->Delete();
    // The document may be partly filled at this point and is thrown away whole.
    Destroy(doc);
    return nullptr;
  }
  doc->SetPathName(path, false);
  // Reading may have marked the document as changed; a document just opened must not ask to be
  // saved.
  doc->SetModifiedFlag(false);
  if (!MakeWindow(doc)) {
    Destroy(doc);
    return nullptr;
  }
  // Entered last, so a file that failed to load or got no window does not reach the recent list by
  // this route.
  if (CMapRecentFileList* recent = Recent())
    recent->Add(path);
  return doc;
}

namespace {
// The name the save dialog proposes: the document's own file (the dialog
// opens in its folder); without one a map's title with the map files'
// extension, another document's title.
CString ProposedSaveName(CDocument* doc)
{
  if (!doc->GetPathName().IsEmpty())
    return doc->GetPathName();
  if (!dynamic_cast<CPlotDoc*>(doc))
    return doc->GetTitle();
  std::filesystem::path name(doc->GetTitle().str());
  // Replaces an extension in the title or adds one: Untitled1 becomes Untitled1.vkm.
  name.replace_extension(".vkm");
  return CString(name.string().c_str());
}
}  // namespace

// A null path means the document's own file, and a document without one asks for a name. False
// covers a cancelled dialog as well as a failed write, and callers treat both as not saved.
bool CAppFileCommands::DoSave(CDocument* doc, const char* path)
{
  CString target = path ? CString(path) : doc->GetPathName();
  if (target.IsEmpty()) {
    if (!m_askSavePath)
      return false;
    target = m_askSavePath(ProposedSaveName(doc));
    if (target.IsEmpty())
      return false;
  }
  // The whole file is made in memory, then replaces the old one in one step
  // (flushed to the disk, the old file's mode kept): a failed save leaves
  // the old file as it was and no temporary file.
  try {
    CMemFile file;
    file.SetFilePath(target);
    CArchive ar(&file, CArchive::store);
    ar.m_pDocument = doc;
    doc->Serialize(ar);
    // Closing writes out what the archive still buffers; the memory file is complete only after
    // this.
    ar.Close();
    CFileException fe;
    if (!AfxReplaceFileContents(target, file, &fe))
      AfxThrowFileException(fe.m_cause, fe.m_lOsError, target);
  } catch (CException* e) {
    if (auto* plot = dynamic_cast<CPlotDoc*>(doc))
      plot->ReportSaveLoadException(target, e, true, 0);
    else
      ReportException(e, false);
    e->Delete();
    return false;
  }
  // Path, changed flag and recent list are updated after the file is in place, so a failed save
  // under a new name leaves the document with its old name and still marked as changed.
  doc->SetPathName(target, false);
  doc->SetModifiedFlag(false);
  if (CMapRecentFileList* recent = Recent())
    recent->Add(target);
  return true;
}

bool CAppFileCommands::FileSave(CDocument* doc) { return doc && DoSave(doc, nullptr); }

// Without a path this asks for one even when the document has a file, whereas FileSave goes
// straight to that file.
bool CAppFileCommands::FileSaveAs(CDocument* doc, const char* path)
{
  if (!doc)
    return false;
  if (path && *path)
    return DoSave(doc, path);
  if (!m_askSavePath)
    return false;
  CString chosen = m_askSavePath(ProposedSaveName(doc));
  return !chosen.IsEmpty() && DoSave(doc, chosen);
}

namespace {
// Before a map closes, a running digitize tool is asked whether it can end
// (its editor may hold unsaved points, with the document and its first map
// view current); a refusal keeps the map open, else the tool ends here.
bool EndDigitizeBeforeClose(CDocument* doc)
{
  auto* plot = dynamic_cast<CPlotDoc*>(doc);
  CTool* tool = plot ? plot->GetCurrentTool() : nullptr;
  // Without a user to ask, or with another tool running, there is nothing to end here and the
  // close may go on.
  if (g_nonInteractive || !tool || tool->GetToolId() != TOOL_DIGITIZE)
    return true;
  POSITION pos = plot->GetFirstViewPosition();
  CView* view = pos ? plot->GetNextView(pos) : nullptr;
  if (!view || !CProgramContext::IsMapView(view))
    return true;
  CurrentDocScope scope(plot, view);
  if (!tool->CanEnd())
    return false;
  // PopTool hands the tool over to the caller, who has to delete it.
  delete plot->PopTool();
  return true;
}
}  // namespace

bool CAppFileCommands::SaveModified(CDocument* doc)
{
  // Comes before the changed test because ending the tool can still change the document.
  if (!EndDigitizeBeforeClose(doc))
    return false;
  if (!doc->IsModified())
    return true;
  // With no question installed the answer is No, so the changes are dropped and the close goes on.
  switch (m_askSave ? m_askSave(doc->GetTitle()) : IDNO) {
    case IDCANCEL:
      return false;
    case IDYES:
      // If the save fails or its dialog is cancelled, this gives false and the document stays open
      // with its changes.
      return DoSave(doc, nullptr);
    default:
      return true;
  }
}

// --- Document windows -------------------------------------------------------

CMDIChildWnd* CAppFileCommands::GetDocumentFrame(CDocument* doc) const
{
  // The first window made and still open stands for the document; after it closes, the next in
  // order takes its place.
  auto it = m_windows.find(doc);
  return it == m_windows.end() || it->second.empty() ? nullptr : it->second.front().frame;
}

CView* CAppFileCommands::GetDocumentView(CDocument* doc) const
{
  auto it = m_windows.find(doc);
  return it == m_windows.end() || it->second.empty() ? nullptr : it->second.front().view;
}

std::vector<CView*> CAppFileCommands::DocumentViews(CDocument* doc) const
{
  std::vector<CView*> views;
  if (auto it = m_windows.find(doc); it != m_windows.end())
    for (const DocWindow& w : it->second)
      views.push_back(w.view);
  return views;
}

CMDIChildWnd* CAppFileCommands::GetViewFrame(CView* view) const
{
  for (const auto& [doc, windows] : m_windows)
    for (const DocWindow& w : windows)
      if (w.view == view)
        return w.frame;
  return nullptr;
}

// Adds a further window to a document that already has one. The frame test matters because
// MakeWindow also gives true when it makes no window, and back() needs an entry in the list.
CView* CAppFileCommands::NewWindow(CDocument* doc)
{
  if (!doc || !GetDocumentFrame(doc) || !MakeWindow(doc))
    return nullptr;
  NumberWindows(doc);
  return m_windows[doc].back().view;
}

// The captions of a document's windows follow their number.
void CAppFileCommands::NumberWindows(CDocument* doc)
{
  for (CView* view : DocumentViews(doc))
    if (CMDIChildWnd* frame = GetViewFrame(view))
      frame->OnUpdateFrameTitle(TRUE);
}

// Asks nothing about unsaved changes: closing the last window destroys the document at once. A
// view that is not in the document's list is ignored.
void CAppFileCommands::CloseView(CView* view)
{
  CDocument* doc = view ? view->GetDocument() : nullptr;
  auto it = m_windows.find(doc);
  if (it == m_windows.end())
    return;
  if (it->second.size() > 1)
    CloseOneWindow(doc, view);
  else if (it->second.front().view == view)
    Destroy(doc);
}

// Gives true without a window when there is no MDI frame or a class is missing, so documents can
// be used without a user interface. On failure the document is left for the caller to destroy.
bool CAppFileCommands::MakeWindow(CDocument* doc)
{
  CRuntimeClass* frameClass = m_pTemplate->m_pFrameClass;
  CRuntimeClass* viewClass = m_pTemplate->m_pViewClass;
  // A good moment to free earlier windows: they could not be deleted while closing, since a window
  // may be closed from inside its own close request.
  DeleteClosedWindows();
  if (!m_pMDIFrame || !frameClass || !viewClass)
    return true;  // documents without windows
  CObject* frameObject = frameClass->CreateObject();
  CObject* viewObject = viewClass->CreateObject();
  CMDIChildWnd* frame = frameObject && frameObject->IsKindOf(RUNTIME_CLASS(CMDIChildWnd))
                            ? static_cast<CMDIChildWnd*>(frameObject)
                            : nullptr;
  CView* view = viewObject && viewObject->IsKindOf(RUNTIME_CLASS(CView)) ? static_cast<CView*>(viewObject) : nullptr;
  auto fail = [&] {
    if (view) {
      view->DestroyWindow();
      doc->RemoveView(view);
    }
    if (frame)
      frame->DestroyWindow();
    // Deleted through the created objects and not through frame and view, which are null when a
    // class made an object of the wrong kind.
    delete viewObject;
    delete frameObject;
    SET_ERRLOC();
    ReportError(5020);
    return false;
  };
  if (!frame || !view || !m_pMDIFrame->AddMDIChild(frame, doc->GetTitle()))
    return fail();

  frame->LoadAccelTable(m_pTemplate->m_nIDResource);
  frame->SetDefaultFrameSize();
  RECT client;
  frame->GetClientRect(&client);
  // An empty client area still gives the view a size of at least 1 by 1.
  const int cx = std::max(1, int(client.right - client.left));
  const int cy = std::max(1, int(client.bottom - client.top));

  // Attached before its window is made, so the view can reach its document during creation; the
  // failure path detaches it again.
  doc->AddView(view);
  auto* plotFrame = frame->IsKindOf(RUNTIME_CLASS(CPlotFrame)) ? static_cast<CPlotFrame*>(frame) : nullptr;
  if (plotFrame)
    plotFrame->CreateRulers();  // without rulers the window still works
  if (!view->Create(nullptr, doc->GetTitle(), WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, CRect(0, 0, cx, cy),
                    frame, AFX_IDW_PANE_FIRST))
    return fail();
  frame->SetActiveView(view);
  if (plotFrame && CMapApp::IsMapView(view)) {
    auto* plotView = static_cast<CPlotView*>(view);
    plotFrame->SetPlotView(plotView);
    plotFrame->HorizontalRuler().SetView(plotView);
    plotFrame->VerticalRuler().SetView(plotView);
  }
  // Listed once creation can no longer fail and before OnInitialUpdate, so code run from there
  // finds the frame and view of the document.
  m_windows[doc].push_back(DocWindow{frame, view, ++g_made});
  // The window's close button closes the document (asking to save it)
  // when it is the document's last window; else only the window goes.
  frame->m_onCloseRequest = [this, doc, view](CMDIChildWnd*) {
    // The windows are counted when the button is pressed, so the same handler serves a window that
    // was one of several and is now the last.
    if (DocumentViews(doc).size() > 1) {
      CloseOneWindow(doc, view);
      return;
    }
    RequestClose(doc);
  };
  view->OnInitialUpdate();
  frame->ActivateFrame();
  frame->MDIActivate();
  if (plotFrame) {
    plotFrame->LayoutRulers(0, cx, cy);
    // The rulers take part of the client area, so the view is told the size that the layout left
    // for it.
    const RECT& r = plotFrame->GetLayout().view;
    if (CMapApp::IsMapView(view))
      static_cast<CPlotView*>(view)->OnSize(0, r.right, r.bottom);
  }
  return true;
}

// Takes in a document made by other code. One without a template joins this one and gets a fresh
// number, replacing an entry left at the same address; one that has a template keeps the number it
// has.
bool CAppFileCommands::AdoptDocument(CDocument* doc, bool withWindow)
{
  if (!doc)
    return false;
  if (!doc->GetDocTemplate()) {
    m_pTemplate->AddDocument(doc);
    m_created[doc] = ++g_made;
  }
  Numbered(doc);
  if (withWindow && !GetDocumentFrame(doc) && !MakeWindow(doc)) {
    // The document is taken off the template but not deleted: it still belongs to the caller.
    m_pTemplate->RemoveDocument(doc);
    return false;
  }
  return true;
}

bool CAppFileCommands::ShowDocument(CDocument* doc)
{
  if (!AdoptDocument(doc, true))
    return false;
  if (CMDIChildWnd* frame = GetDocumentFrame(doc)) {
    frame->ActivateFrame();
    frame->MDIActivate();
  }
  return true;
}

void CAppFileCommands::CloseWindow(CDocument* doc)
{
  // the last window first: the first stays the document's window to the end
  while (true) {
    // Looked up anew on each pass, because CloseOneWindow erases the document's entry together
    // with its last window.
    auto it = m_windows.find(doc);
    if (it == m_windows.end())
      return;
    CloseOneWindow(doc, it->second.back().view);
  }
}

// Leaves the document itself alone, even after its last window; Destroy deletes it. An unknown
// document or view is ignored.
void CAppFileCommands::CloseOneWindow(CDocument* doc, CView* view)
{
  auto it = m_windows.find(doc);
  if (it == m_windows.end())
    return;
  auto at = std::find_if(it->second.begin(), it->second.end(), [view](const DocWindow& w) { return w.view == view; });
  if (at == it->second.end())
    return;
  // Copied before the erase, which ends the life of the list element. With the entry gone first,
  // lookups made during the teardown no longer find the window.
  DocWindow w = *at;
  it->second.erase(at);
  const bool last = it->second.empty();
  if (last)
    m_windows.erase(it);
  // The frame lets go of the view before the view's window is destroyed, so neither the frame nor
  // its rulers' owner keeps it as current.
  w.frame->SetActiveView(nullptr);
  if (auto* plotFrame = w.frame->IsKindOf(RUNTIME_CLASS(CPlotFrame)) ? static_cast<CPlotFrame*>(w.frame) : nullptr)
    plotFrame->SetPlotView(nullptr);
  w.frame->m_onCloseRequest = nullptr;
  w.view->DestroyWindow();
  doc->RemoveView(w.view);
  // the window is gone for its clients now, though deleted later
  AutomationOwnerGone(w.view);
  w.frame->DestroyWindow();
  // Kept until the next MakeWindow or the destructor, because the frame may still be running the
  // call that closed it.
  m_closed.push_back(w);
  if (!last)
    NumberWindows(doc);
}

void CAppFileCommands::DeleteClosedWindows()
{
  for (DocWindow& w : m_closed) {
    delete w.view;
    delete w.frame;
  }
  m_closed.clear();
}

// The hook runs after the windows are gone but while the document is alive and still in its
// template. The number is erased before the delete, as a later document may get the same address.
void CAppFileCommands::Destroy(CDocument* doc)
{
  CloseWindow(doc);
  if (m_beforeDestroy)
    m_beforeDestroy(doc);
  m_created.erase(doc);
  m_pTemplate->RemoveDocument(doc);
  delete doc;
}

bool CAppFileCommands::CloseDocument(CDocument* doc)
{
  if (!doc || !SaveModified(doc))
    return false;
  Destroy(doc);
  return true;
}

// The way in for a window's close button: the hook can refuse before the save question is asked.
// CloseDocument skips the hook.
bool CAppFileCommands::RequestClose(CDocument* doc)
{
  if (!doc)
    return false;
  if (m_beforeWindowClose && !m_beforeWindowClose(doc))
    return false;
  return CloseDocument(doc);
}

// Asks about the documents and worksheets first and closes nothing until they have agreed. A
// Cancel at the third document leaves them open, though the first two may have been saved by then.
bool CAppFileCommands::CloseAll()
{
  const WorksheetEntryPoints& wks = GetWorksheetEntryPoints();
  std::vector<CDocument*> docs = Documents();
  std::vector<CDocument*> sheets = wks.documents ? wks.documents() : std::vector<CDocument*>();
  for (CDocument* doc : docs)
    if (!SaveModified(doc))
      return false;
  if (wks.saveModified)
    for (CDocument* sheet : sheets)
      if (!wks.saveModified(sheet))
        return false;
  for (CDocument* doc : docs)
    Destroy(doc);
  // the map documents' layers let their worksheets go as they went: close
  // the worksheets still open now
  if (wks.closeDocument && wks.documents)
    for (CDocument* sheet : wks.documents())
      wks.closeDocument(sheet);
  if (wks.forgetLookupWorksheets)
    wks.forgetLookupWorksheets();
  return true;
}

CDocument* CAppFileCommands::OnFileOpen()
{
  CString path = m_askOpenPath ? m_askOpenPath() : CString();
  if (path.IsEmpty())
    return nullptr;
  // Stored before the file is opened, so the next Open dialog starts there even if this attempt
  // fails.
  SetDefSetText(DS_foVKM, path);
  return m_openFile ? m_openFile(path) : OpenDocumentFile(path);
}

CDocument* CAppFileCommands::OpenRecentFile(int index)
{
  CMapRecentFileList* recent = Recent();
  if (!recent || index < 0 || index >= recent->GetSize() || (*recent)[index].IsEmpty())
    return nullptr;
  // Copied because a successful open adds the path to the recent list, which can move the entries
  // under this index.
  CString path = (*recent)[index];
  CDocument* doc = m_openFile ? m_openFile(path) : OpenDocumentFile(path);
  if (!doc) {
    struct stat st;
    // the list may have been replaced while the file was tried
    if (stat(path, &st) != 0 && (recent = Recent()) && index < recent->GetSize() && (*recent)[index] == path)
      recent->Remove(index);
  }
  return doc;
}

// Destroys the documents without asking, so unsaved changes are lost. Documents() gives a copy,
// which keeps the walk valid while the template's list shrinks.
void CAppFileCommands::DiscardAll()
{
  for (CDocument* doc : Documents())
    Destroy(doc);
}
