#include "app/DocTemplates.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "afx/Archive.h"
#include "afx/DocView.h"
#include "afx/Exceptions.h"
#include "afx/File.h"
#include "afx/Wnd.h"
#include "afx/CommonDialogs.h"
#include "docking/Docking.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "app/AppCommands.h"
#include "shell/DefaultSettings.h"
#include "shell/FileDialogs.h"
#include "shell/MapApp.h"
#include "shell/Messages.h"

IMPLEMENT_DYNAMIC(LXDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(WksDocTemplate, CDocTemplate)

namespace {
const WORD kOlderWords[] = {791, 2352, 4135, 10640, 10641, 16697};
const unsigned char kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool HasExtension(const char* path, const char* ext)
{
  size_t n = std::strlen(path), e = std::strlen(ext);
  return n >= e && strcasecmp(path + n - e, ext) == 0;
}
}  // namespace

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
  // Compound files are not written by this program; their "Contents" stream
  // is not looked into, so they are recognised by their extension only.
  if (got >= 8 && std::memcmp(head, kCompoundSignature, 8) == 0)
    return false;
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

CDocTemplate::Confidence LXDocTemplate::MatchDocType(const char* lpszPathName, CDocument*& rpDocMatch)
{
  rpDocMatch = nullptr;
  if (!lpszPathName)
    return noAttempt;
  if (CDocTemplate::MatchDocType(lpszPathName, rpDocMatch) == yesAlreadyOpen)
    return yesAlreadyOpen;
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
    GetDefSetText(DS_foVKM, "", initial, int(sizeof initial));
    CString filter = GetOpenFileFilter();
    CMyFileDialog dlg(TRUE, "vkm", initial,
                      OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLESIZING, filter,
                      AfxGetMainWnd());
    CHelpContextScope help(574, 0x20000, nullptr);
    return dlg.DoModal() == IDOK ? dlg.GetPathName() : CString();
  };
  m_openFile = [this](const char* path) { return OpenDocumentFile(path); };
  m_askSave = [](const char* title) {
    CString text;
    text.Format("Save changes to %s?", title ? title : "");
    return AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
  };
}

CAppFileCommands::~CAppFileCommands()
{
  // Windows still open are closed here (their MDI frame must still exist).
  while (!m_windows.empty())
    CloseWindow(m_windows.begin()->first);
  DeleteClosedWindows();
}

std::vector<CDocument*> CAppFileCommands::Documents() const
{
  std::vector<CDocument*> docs;
  for (POSITION pos = m_pTemplate->GetFirstDocPosition(); pos;)
    docs.push_back(m_pTemplate->GetNextDoc(pos));
  return docs;
}

CDocument* CAppFileCommands::FileNew()
{
  CDocument* doc = m_pTemplate->CreateNewDocument();
  if (!doc)
    return nullptr;
  CString name;
  m_pTemplate->GetDocString(name, CDocTemplate::docName);
  CString title;
  title.Format("%s%d", static_cast<const char*>(name.IsEmpty() ? CString("Untitled") : name), ++m_untitled);
  doc->SetTitle(title);
  doc->SetModifiedFlag(false);
  if (!MakeWindow(doc)) {
    Destroy(doc);
    return nullptr;
  }
  return doc;
}

CDocument* CAppFileCommands::OpenDocumentFile(const char* path)
{
  struct stat st;
  if (!path || stat(path, &st) != 0) {
    SET_ERRLOC();
    ReportError(5015, path ? path : "");
    return nullptr;
  }
  CDocument* match = nullptr;
  if (m_pTemplate->MatchDocType(path, match) == CDocTemplate::yesAlreadyOpen && match) {
    if (CMDIChildWnd* frame = GetDocumentFrame(match))
      frame->MDIActivate();
    return match;
  }
  CDocument* doc = m_pTemplate->CreateNewDocument();
  if (!doc)
    return nullptr;
  try {
    CFile file;
    CFileException fe;
    if (!file.Open(path, CFile::modeRead, &fe))
      AfxThrowFileException(fe.m_cause, fe.m_lOsError, path);
    CArchive ar(&file, CArchive::load);
    ar.m_pDocument = doc;
    doc->Serialize(ar);
    ar.Close();
  } catch (CException* e) {
    ReportException(e, true);
    Destroy(doc);
    return nullptr;
  }
  doc->SetPathName(path, false);
  doc->SetModifiedFlag(false);
  if (!MakeWindow(doc)) {
    Destroy(doc);
    return nullptr;
  }
  if (m_pRecent)
    m_pRecent->Add(path);
  return doc;
}

bool CAppFileCommands::DoSave(CDocument* doc, const char* path)
{
  CString target = path ? CString(path) : doc->GetPathName();
  if (target.IsEmpty()) {
    if (!m_askSavePath)
      return false;
    target = m_askSavePath(doc->GetTitle());
    if (target.IsEmpty())
      return false;
  }
  // Written beside the file first, so that a failed save leaves the old one.
  CString temp = target + ".tmp";
  try {
    CFile file;
    CFileException fe;
    if (!file.Open(temp, CFile::modeCreate | CFile::modeWrite, &fe))
      AfxThrowFileException(fe.m_cause, fe.m_lOsError, target);
    CArchive ar(&file, CArchive::store);
    ar.m_pDocument = doc;
    doc->Serialize(ar);
    ar.Close();
    file.Close();
  } catch (CException* e) {
    std::remove(temp);
    ReportException(e, true);
    return false;
  }
  if (std::rename(temp, target) != 0) {
    std::remove(temp);
    SET_ERRLOC();
    ReportError(5015, static_cast<const char*>(target));
    return false;
  }
  doc->SetPathName(target, false);
  doc->SetModifiedFlag(false);
  if (m_pRecent)
    m_pRecent->Add(target);
  return true;
}

bool CAppFileCommands::FileSave(CDocument* doc) { return doc && DoSave(doc, nullptr); }

bool CAppFileCommands::FileSaveAs(CDocument* doc, const char* path)
{
  if (!doc)
    return false;
  if (path && *path)
    return DoSave(doc, path);
  if (!m_askSavePath)
    return false;
  CString chosen = m_askSavePath(doc->GetTitle());
  return !chosen.IsEmpty() && DoSave(doc, chosen);
}

bool CAppFileCommands::SaveModified(CDocument* doc)
{
  if (!doc->IsModified())
    return true;
  switch (m_askSave ? m_askSave(doc->GetTitle()) : IDNO) {
    case IDCANCEL:
      return false;
    case IDYES:
      return DoSave(doc, nullptr);
    default:
      return true;
  }
}

// --- Document windows -------------------------------------------------------

CMDIChildWnd* CAppFileCommands::GetDocumentFrame(CDocument* doc) const
{
  auto it = m_windows.find(doc);
  return it == m_windows.end() ? nullptr : it->second.frame;
}

CView* CAppFileCommands::GetDocumentView(CDocument* doc) const
{
  auto it = m_windows.find(doc);
  return it == m_windows.end() ? nullptr : it->second.view;
}

bool CAppFileCommands::MakeWindow(CDocument* doc)
{
  CRuntimeClass* frameClass = m_pTemplate->m_pFrameClass;
  CRuntimeClass* viewClass = m_pTemplate->m_pViewClass;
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
    delete viewObject;
    delete frameObject;
    SET_ERRLOC();
    ReportError(5020);
    return false;
  };
  if (!frame || !view || !m_pMDIFrame->AddMDIChild(frame, doc->GetTitle()))
    return fail();

  frame->SetDefaultFrameSize();
  RECT client;
  frame->GetClientRect(&client);
  const int cx = std::max(1, int(client.right - client.left));
  const int cy = std::max(1, int(client.bottom - client.top));

  doc->AddView(view);
  auto* plotFrame = frame->IsKindOf(RUNTIME_CLASS(CPlotFrame)) ? static_cast<CPlotFrame*>(frame) : nullptr;
  if (plotFrame) {
    const CRect none(0, 0, 0, 0);
    if (!plotFrame->HorizontalRuler().Create(nullptr, "", WS_CHILD, none, frame, 169) ||
        !plotFrame->VerticalRuler().Create(nullptr, "", WS_CHILD, none, frame, 170))
      return fail();
  }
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
  m_windows[doc] = DocWindow{frame, view};
  // The window's close button closes the document (asking to save it).
  frame->m_onCloseRequest = [this, doc](CMDIChildWnd*) { CloseDocument(doc); };
  view->OnInitialUpdate();
  frame->ActivateFrame();
  frame->MDIActivate();
  if (plotFrame) {
    plotFrame->LayoutRulers(0, cx, cy);
    const RECT& r = plotFrame->GetLayout().view;
    if (CMapApp::IsMapView(view))
      static_cast<CPlotView*>(view)->OnSize(0, r.right, r.bottom);
  }
  return true;
}

void CAppFileCommands::CloseWindow(CDocument* doc)
{
  auto it = m_windows.find(doc);
  if (it == m_windows.end())
    return;
  DocWindow w = it->second;
  m_windows.erase(it);
  w.frame->SetActiveView(nullptr);
  if (auto* plotFrame = w.frame->IsKindOf(RUNTIME_CLASS(CPlotFrame)) ? static_cast<CPlotFrame*>(w.frame) : nullptr)
    plotFrame->SetPlotView(nullptr);
  w.frame->m_onCloseRequest = nullptr;
  w.view->DestroyWindow();
  doc->RemoveView(w.view);
  w.frame->DestroyWindow();
  m_closed.push_back(w);
}

void CAppFileCommands::DeleteClosedWindows()
{
  for (DocWindow& w : m_closed) {
    delete w.view;
    delete w.frame;
  }
  m_closed.clear();
}

void CAppFileCommands::Destroy(CDocument* doc)
{
  CloseWindow(doc);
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
  if (wks.closeDocument)
    for (CDocument* sheet : sheets)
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
  SetDefSetText(DS_foVKM, path);
  return m_openFile ? m_openFile(path) : OpenDocumentFile(path);
}

CDocument* CAppFileCommands::OpenRecentFile(int index)
{
  if (!m_pRecent || index < 0 || index >= m_pRecent->GetSize() || (*m_pRecent)[index].IsEmpty())
    return nullptr;
  CString path = (*m_pRecent)[index];
  CDocument* doc = m_openFile ? m_openFile(path) : OpenDocumentFile(path);
  if (!doc) {
    struct stat st;
    if (stat(path, &st) != 0)
      m_pRecent->Remove(index);
  }
  return doc;
}

void CAppFileCommands::DiscardAll()
{
  for (CDocument* doc : Documents())
    Destroy(doc);
}
