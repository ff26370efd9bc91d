/*
 * Answers questions about a worksheet window and carries out requests on it: title, path, saved
 * state, saving, closing, frame position and print settings. WksEngineHost works from the engine's
 * function table and refuses what needs a document, an automation object or a frame. WksHost first
 * looks up the document or view behind the window; title, path and saved state fall back to the
 * engine layer when there is no document. Two free functions at the end translate automation codes
 * into file and clipboard formats.
 */
#include "worksheet/WksHost.h"

#include <cstring>

#include "afx/Frame.h"
#include "afx/Input.h"
#include "base/DataFiles.h"
#include "worksheet/WksClipboard.h"
#include "worksheet/WksDocView.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksLibrary.h"

namespace {
const WksEngineTable& E() { return g_wks.engine; }

// Cuts long text to size - 1 characters plus the terminator; null text gives an empty string.
void Copy(const char* text, char* buffer, int size)
{
  if (buffer && size > 0)
    std::snprintf(buffer, static_cast<size_t>(size), "%s", text ? text : "");
}

bool Writable(int format) { return IsExportFormat(format); }

int FormatOfExtension(const std::string& name) { return GetExportFormatFromExtension(name.c_str()); }
}  // namespace

// Makes a single file name from a title: "Q1/Q2 plan" becomes "Q1_Q2_plan.xls". An empty result
// means the title gives no usable name.
std::string SheetFileNameFromTitle(const char* title)
{
  std::string name = title ? title : "";
  for (char& ch : name) {
    // Where char is signed, bytes above 127 are negative and would pass for control characters
    // without this cast.
    unsigned char u = static_cast<unsigned char>(ch);
    if (u < 32 || std::strchr("#%; /\\:*?\"<>|", ch))
      ch = '_';
  }
  if (name.empty() || name == "." || name == "..")
    return std::string();
  size_t slash = name.find_last_of('.');
  // A leading dot doesn't start an extension: ".data" becomes ".data.xls", while "plan.csv" stays
  // as it is.
  if (slash == std::string::npos || slash == 0)
    name += ".xls";
  return name;
}

bool WksEngineHost::GetSheetTitle(HWND sheet, char* buffer, int size)
{
  char path[256] = "";
  if (!E().wksGetPath || !E().wksGetPath(sheet, path, sizeof path) || !path[0])
    return false;
  const char* slash = std::strrchr(path, '/');
  Copy(slash ? slash + 1 : path, buffer, size);
  return true;
}

bool WksEngineHost::GetSheetPath(HWND sheet, char* buffer, int size)
{
  return E().wksGetPath && E().wksGetPath(sheet, buffer, size);
}

// An engine table without wksIsModified makes the sheet count as not saved.
bool WksEngineHost::IsSheetSaved(HWND sheet) { return E().wksIsModified && !E().wksIsModified(sheet); }

// The target is the given path, else the sheet's own path, else a name made from its title.
bool WksEngineHost::SaveSheetFile(HWND sheet, const char* path, int formatCode, const char* options)
{
  std::string target = path ? path : "";
  if (target.empty()) {
    char own[256] = "";
    if (GetSheetPath(sheet, own, sizeof own) && own[0]) {
      target = own;
    } else {
      char title[256] = "";
      if (!GetSheetTitle(sheet, title, sizeof title))
        return false;
      std::string name = SheetFileNameFromTitle(title);
      if (name.empty())
        return false;
      target = std::string(GetUserDataFilePath(name.c_str()));  // the user's data folder
    }
  }
  // The format is the first one that IsExportFormat accepts: the caller's code, the one for the
  // target's extension, the sheet's current one. If all three are refused, 5 is used.
  int format = formatCode;
  if (!Writable(format))
    format = FormatOfExtension(target);
  if (!Writable(format))
    format = E().wksGetFileFormat ? E().wksGetFileFormat(sheet) : -3;
  if (!Writable(format))
    format = 5;
  return SaveWorksheetFile(sheet, target.c_str(), format, options);
}

bool WksEngineHost::GetDocumentDispatch(HWND, void** dispatch)
{
  if (dispatch)
    *dispatch = nullptr;
  return false;
}
bool WksEngineHost::GetWindowDispatch(HWND, void** dispatch) { return GetDocumentDispatch(nullptr, dispatch); }
bool WksEngineHost::GetApplicationDispatch(void** dispatch) { return GetDocumentDispatch(nullptr, dispatch); }

bool WksEngineHost::GetFrameCaption(HWND, char* buffer, int size)
{
  if (buffer && size > 0)
    *buffer = 0;
  return false;
}

bool WksEngineHost::NewSheetWindow(HWND, HWND* view)
{
  if (view)
    *view = nullptr;
  return false;
}

bool WksEngineHost::CreateSheetDocument(HWND* sheet)
{
  if (sheet)
    *sheet = nullptr;
  return false;
}

bool WksHost::GetSheetTitle(HWND sheet, char* buffer, int size)
{
  if (CWksDoc* doc = FindWksDocForWindow(sheet, false)) {
    Copy(doc->GetTitle(), buffer, size);
    return true;
  }
  return WksEngineHost::GetSheetTitle(sheet, buffer, size);
}

// Returns true for a document even if its path is empty, so callers must check the text too.
bool WksHost::GetSheetPath(HWND sheet, char* buffer, int size)
{
  if (CWksDoc* doc = FindWksDocForWindow(sheet, false)) {
    Copy(doc->GetPathName(), buffer, size);
    return true;
  }
  return WksEngineHost::GetSheetPath(sheet, buffer, size);
}

bool WksHost::IsSheetSaved(HWND sheet)
{
  if (CWksDoc* doc = FindWksDocForWindow(sheet, false))
    return !doc->IsModified();
  return WksEngineHost::IsSheetSaved(sheet);
}

bool WksHost::SaveSheetFile(HWND sheet, const char* path, int formatCode, const char* options)
{
  CWksDoc* doc = FindWksDocForWindow(sheet, false);
  if (!doc || !WksEngineHost::SaveSheetFile(sheet, path, formatCode, options))
    return false;
  char stored[256] = "";
  // Read back from the engine, because path may have been empty and the target chosen during the
  // save.
  E().wksGetPath(doc->GetSheetWindow(), stored, sizeof stored);
  doc->SetPathName(stored, false);
  return true;
}

bool WksHost::CloseSheetWindow(HWND window)
{
  CWksView* view = FindWksViewForWindow(window, true);
  CWksDoc* doc = view ? view->GetWksDocument() : nullptr;
  if (!view || !doc)
    return false;
  int views = 0;
  for (POSITION pos = doc->GetFirstViewPosition(); pos;) {
    doc->GetNextView(pos);
    ++views;
  }
  // Unsaved changes go with the last view, so save first to keep them. With two or more views the
  // document stays open and keeps its flag.
  if (views == 1)
    doc->SetModifiedFlag(false);  // the last view: no save question
  // Posted, not sent: the frame is still there when this returns, and true doesn't mean it has
  // closed.
  if (CFrameWnd* frame = view->GetParentFrame())
    frame->PostMessage(WM_CLOSE);
  return true;
}

namespace {
CFrameWnd* ViewFrame(HWND view)
{
  CWksView* v = FindWksViewForWindow(view, true);
  return v ? v->GetParentFrame() : nullptr;
}
}  // namespace

bool WksHost::GetFrameCaption(HWND view, char* buffer, int size)
{
  // Called only to empty the buffer, so that a failure leaves no old text in it.
  WksEngineHost::GetFrameCaption(view, buffer, size);
  CFrameWnd* frame = ViewFrame(view);
  if (!frame || !buffer || size <= 0)
    return false;
  frame->GetWindowText(buffer, size);
  return true;
}

bool WksHost::GetFrameRect(HWND view, RECT* rect)
{
  CFrameWnd* frame = ViewFrame(view);
  if (!frame || !rect)
    return false;
  frame->GetWindowRect(rect);
  // Screen to parent client coordinates, as MoveWindow in SetFrameRect expects for a child: with
  // the parent's client origin at (100, 80), a corner at (130, 100) becomes (30, 20).
  if (CWnd* parent = frame->GetParent())
    parent->ScreenToClient(rect);
  return true;
}

bool WksHost::SetFrameRect(HWND view, const RECT& rect)
{
  CFrameWnd* frame = ViewFrame(view);
  if (!frame)
    return false;
  frame->MoveWindow(&rect);
  return true;
}

bool WksHost::GetPrintSettings(HWND sheet, WksPrintSettings* settings)
{
  CWksDoc* doc = FindWksDocForWindow(sheet, false);
  return doc && settings && CopyWksPrintSettings(settings, doc->GetPrintSettings());
}

bool WksHost::SetPrintSettings(HWND sheet, const WksPrintSettings& settings)
{
  CWksDoc* doc = FindWksDocForWindow(sheet, false);
  return doc && doc->SetPrintSettings(settings);
}

// Codes pass through unchanged except 15. For a refused code, such as 0 or 13, *engineCode is left
// untouched.
bool MapAutomationFileFormat(int automationCode, int* engineCode)
{
  if (automationCode == -3 || (automationCode >= 1 && automationCode <= 12) || automationCode == 14) {
    *engineCode = automationCode;
    return true;
  }
  if (automationCode == 15) {
    *engineCode = 17;  // the dBASE table
    return true;
  }
  return false;
}

// Returns -1 for a code outside 1 to 11, -3 if the clipboard can't be opened, otherwise the
// chooser's result.
int ChooseAutomationClipboardFormat(HWND window, int automationCode, unsigned* clipboardFormat)
{
  static const char* const names[] = {"Text", "Csv", "Biff8", "Biff5", "Biff4", "Biff3", "Biff", "Sylk", "Wk4", "Wk3", "Wk1"};
  *clipboardFormat = 0;
  if (automationCode < 1 || automationCode > 11)
    return -1;
  if (!OpenClipboard(window))
    return -3;
  // Codes count from 1, so 3 picks names[2], "Biff8". The clipboard must be closed afterwards, or
  // other windows can't open it.
  int format = ChooseWksClipboardFormat(window, clipboardFormat, names[automationCode - 1]);
  CloseClipboard();
  return format;
}
