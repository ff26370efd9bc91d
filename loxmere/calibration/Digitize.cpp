// Digitizing coordinates: the tool, its editor frame and the BNA and BLN
// forms of the digitized text.
#include "calibration/Digitize.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "afx/Controls.h"
#include "afx/File.h"
#include "afx/Frame.h"
#include "afx/Input.h"
#include "afx/WinApp.h"
#include "base/Utilities.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "core/StringTable.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "win/memory.h"
#include "objects/DisplayObject.h"
#include "objects/ObjectDocument.h"
#include "shell/FileDialogs.h"
#include "tools/ToolFeedback.h"
#include "vazudur2/Gdi.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"
#include "win/crtformat.h"
#include "win/messages.h"

// Keeps the last choice of the units dialog for the next digitizing: 3 for Lat/Lon, 4 for Meters.
int g_digitizeUnits = 3;

bool IsTextObject(const DisplayObject* obj)
{
  return obj && (obj->m_kind == DOK_TEXT || obj->m_kind == DOK_PID || obj->m_kind == DOK_SID);
}

// --- Dialog 509 -------------------------------------------------------------------

CChooseCoordUnitsDlg::CChooseCoordUnitsDlg(CPlotDoc* d, CWnd* parent) : CLXDialog(509, parent), doc(d) {}

void CChooseCoordUnitsDlg::DoDataExchange(CDataExchange* pDX)
{
  auto* combo = static_cast<CComboBox*>(GetDlgItem(100));
  if (!combo)
    return;
  // The code travels as item data because it differs from the position in the list: "Meters" is
  // item 1 but code 4. A units value that matches neither entry leaves nothing selected, and OK
  // then keeps it unchanged.
  if (!pDX->m_bSaveAndValidate) {
    combo->ResetContent();
    for (const auto& [name, code] : {std::pair<const char*, int>{"Lat/Lon", 3}, {"Meters", 4}}) {
      const int at = combo->AddString(name);
      combo->SetItemData(at, static_cast<DWORD_PTR>(code));
      if (code == units)
        combo->SetCurSel(at);
    }
  } else if (combo->GetCurSel() >= 0) {
    units = static_cast<int>(combo->GetItemData(combo->GetCurSel()));
  }
}

// --- The text forms -----------------------------------------------------------------

int ParseDigitizedLine(const char** cursor)
{
  // Reads one line, moves the cursor behind its line feed or to the end of the text, and returns
  // how many numbers were found, 0 to 2.
  const char* p = *cursor;
  const char* end = std::strchr(p, '\n');
  const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
  // A longer line is cut to 255 characters for reading only; the cursor still skips the whole
  // line.
  char line[256];
  const size_t n = std::min<size_t>(length, sizeof line - 1);
  std::memcpy(line, p, n);
  line[n] = 0;
  *cursor = end ? end + 1 : p + length;
  double x = 0, y = 0;
  // The comma must follow the first number directly, while blanks before the second are skipped:
  // "12.5, 40" gives 2, "12.5 40" gives 1. An empty line makes sscanf return EOF, a negative
  // value, which is reported as 0.
  const int read = std::sscanf(line, "%lf,%lf", &x, &y);
  return read < 0 ? 0 : read;
}

namespace {

// Runs of consecutive coordinate lines, each line as it stands (its line end
// included, a missing one supplied).
std::vector<std::vector<std::string>> CoordinateRuns(const std::string& text)
{
  // A line without two numbers, a blank one included, ends the current run and is dropped. So "1,
  // 2", "3, 4", a blank line and "5, 6" give two runs, of two lines and one line.
  std::vector<std::vector<std::string>> runs;
  std::vector<std::string> run;
  const char* cursor = text.c_str();
  while (*cursor) {
    const char* start = cursor;
    const int numbers = ParseDigitizedLine(&cursor);
    std::string line(start, cursor);
    if (line.empty() || line.back() != '\n')
      line += "\r\n";
    if (numbers == 2) {
      run.push_back(line);
    } else if (!run.empty()) {
      runs.push_back(run);
      run.clear();
    }
  }
  // The last run has no line behind it that would close it.
  if (!run.empty())
    runs.push_back(run);
  return runs;
}

bool WriteAll(CFile* file, const std::string& s)
{
  if (!file)
    return false;
  file->Write(s.data(), static_cast<UINT>(s.size()));
  return true;
}

}  // namespace

std::string DigitizedAsBna(const std::string& text)
{
  // Each run becomes one BNA record with two empty names. A single point has the count 1; a longer
  // run gets a negative count, which marks an open line, so three points are headed by -3.
  std::string out;
  for (const auto& run : CoordinateRuns(text)) {
    const int n = static_cast<int>(run.size());
    out += lxwin::CrtFormat("\"\",\"\",%d\r\n", n == 1 ? 1 : -n);
    for (const auto& line : run)
      out += line;
  }
  return out;
}

std::string DigitizedAsBln(const std::string& text)
{
  // Each run is headed by its number of lines and the value 1, so three points start with "3 1".
  std::string out;
  for (const auto& run : CoordinateRuns(text)) {
    out += lxwin::CrtFormat("%d 1\r\n", static_cast<int>(run.size()));
    for (const auto& line : run)
      out += line;
  }
  return out;
}

bool WriteDigitizedAsBna(CFile* file, const std::string& text) { return WriteAll(file, DigitizedAsBna(text)); }
bool WriteDigitizedAsBln(CFile* file, const std::string& text) { return WriteAll(file, DigitizedAsBln(text)); }

// --- The editor -------------------------------------------------------------------

namespace {
enum : UINT {
  kOpen = 57601, kSave = 57603, kSaveAs = 57604, kDelete = 57632, kCopy = 57634, kCut = 57635, kPaste = 57637,
  kSelectAll = 57642, kUndo = 57643, kEditId = 19
};
}  // namespace

bool CDigitizeEditor::CreateFor(CWnd* view)
{
  // Without a path the first Save asks for a name, although the caption already shows one.
  path.clear();
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
  if (!CreateEx(0, nullptr, "digit.dat", style, CRect(100, 100, 300, 300), AfxGetMainWnd(), 0))
    return false;
  if (!m_edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL,
                     CRect(0, 0, 200, 200), this, kEditId)) {
    DestroyWindow();
    return false;
  }
  // Zero lifts the edit control's default text limit, which a long digitizing could otherwise
  // reach.
  m_edit.SetLimitText(0);
  if (m_menu.LoadMenu(103))
    SetMenu(&m_menu);
  // Loaded once and kept if the window is created again; the destructor frees it.
  if (!m_accel)
    m_accel = LoadAccelerators(nullptr, 103);
  // 28 characters by 18 lines, left of the view (or right of it, or at 0).
  const int width = 28 * 8 + 24, height = 18 * 16 + 48;
  CRect v(0, 0, 0, 0);
  if (view && view->GetSafeHwnd())
    view->GetWindowRect(&v);
  // The width is 28 * 8 + 24 = 248. A view starting at x = 300 puts the editor at 52; one starting
  // at 100 would give -148, so the editor goes to the right of the view if it fits on the screen
  // there, else to 0.
  int x = v.left - width;
  if (x < 0)
    x = v.right + width < GetSystemMetrics(SM_CXSCREEN) ? v.right : 0;
  const int y = v.top < 1 ? 0 : v.top;
  MoveWindow(x, y, width, height);
  m_edit.MoveWindow(0, 0, width, height);
  // Shown without activation, so the map view keeps the focus and the user can go on clicking
  // points.
  ShowWindow(SW_SHOWNOACTIVATE);
  changed = false;
  return true;
}

// The text with its lines ending in CR LF (the edit control may keep bare
// line feeds).
std::string CDigitizeEditor::Text() const
{
  CString text;
  m_edit.GetWindowText(text);
  std::string out;
  // A carriage return is added only where it is missing: a bare line feed becomes CR LF, and an
  // existing CR LF is not doubled.
  for (const char c : std::string(text)) {
    if (c == '\n' && (out.empty() || out.back() != '\r'))
      out += '\r';
    out += c;
  }
  return out;
}

void CDigitizeEditor::SetText(const std::string& text) { m_edit.SetWindowText(text.c_str()); }

void CDigitizeEditor::AppendLine(const std::string& line)
{
  // The point goes in at the start of the line holding the caret, not at the end of the text.
  // ReplaceSel leaves the caret behind the inserted line, so successive clicks appear in the order
  // they were made, and moving the caret lets the user insert points further up.
  int start = 0, end = 0;
  m_edit.GetSel(start, end);
  // The caret counts in the control's own text, whose lines end in a bare
  // line feed: Text()'s CR LF form would put it a character per line off.
  CString raw;
  m_edit.GetWindowText(raw);
  const std::string text(raw);
  const size_t caret = std::min<size_t>(static_cast<size_t>(std::max(end, 0)), text.size());
  // With "1, 2", a line feed and "3, 4", a caret at 7 finds the line feed at 4 and gives 5. On the
  // first line rfind returns npos, and adding 1 wraps it to 0.
  const size_t lineStart = caret == 0 ? 0 : text.rfind('\n', caret - 1) + 1;
  KeepForUndo();
  m_edit.SetSel(static_cast<int>(lineStart), static_cast<int>(lineStart));
  m_edit.ReplaceSel(line.c_str(), TRUE);
  changed = true;
}

bool CDigitizeEditor::WriteTo(const std::string& file)
{
  const std::string text = Text();
  std::string ext = std::filesystem::path(file).extension().string();
  for (char& c : ext)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The extension, compared in lower case, selects the form; any other extension writes the text
  // as it stands, including lines that are not coordinates.
  const std::string bytes = ext == ".bna" ? DigitizedAsBna(text) : ext == ".bln" ? DigitizedAsBln(text) : text;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    SET_ERRLOC();
    ReportError(5012, file.c_str());
    return false;
  }
  // Path, caption and the changed flag move on only after the write, so a failed save leaves the
  // text marked as unsaved.
  path = file;
  changed = false;
  SetWindowText(std::filesystem::path(file).filename().string().c_str());
  return true;
}

bool CDigitizeEditor::Save() { return path.empty() ? SaveAs() : WriteTo(path); }

bool CDigitizeEditor::SaveAs(const char* chosen)
{
  char buf[1024] = "";
  if (chosen) {
    std::snprintf(buf, sizeof buf, "%s", chosen);
  } else {
    // The current path is offered as the default name in the dialog.
    std::snprintf(buf, sizeof buf, "%s", path.c_str());
    if (!BrowseSaveFile(this, 7072, "dat", buf, sizeof buf))
      return false;
  }
  return WriteTo(buf);
}

bool CDigitizeEditor::Open(const char* chosen)
{
  // Unsaved points are offered for saving before they are replaced.
  if (!QuerySave())
    return false;
  char buf[1024] = "";
  if (chosen)
    std::snprintf(buf, sizeof buf, "%s", chosen);
  else if (!BrowseOpenFile(this, 7072, "dat", buf, sizeof buf, nullptr))
    return false;
  // the editor's text stays as it was when the file cannot be read
  if (!LoadFileIntoWindowText(m_edit.GetSafeHwnd(), buf))
    return false;
  changed = false;
  path = buf;
  SetWindowText(std::filesystem::path(path).filename().string().c_str());
  return true;
}

// True means the caller may discard the text: nothing was changed, the user answered No, or the
// save worked. After Yes, a cancelled file dialog or a failed write returns false as well, so the
// points stay.
bool CDigitizeEditor::QuerySave()
{
  if (!changed)
    return true;
  CString caption;
  GetWindowText(caption);
  const char* format = LoadStringText(7008);
  const std::string text =
      lxwin::CrtFormat(format && *format ? format : "Save changes to '%s'?", caption.GetString());
  const int answer = AfxMessageBox(text.c_str(), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
  if (answer == IDCANCEL)
    return false;
  if (answer == IDNO)
    return true;
  return Save();
}

bool QuerySaveDigitizedText(CDigitizeEditor* frame) { return !frame || frame->QuerySave(); }

LRESULT CDigitizeEditor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // Handled here without the default processing, which would destroy the window even when the user
  // cancels.
  if (message == WM_CLOSE) {
    if (QuerySave())
      DestroyWindow();
    return 0;
  }
  if (message == WM_SIZE && m_edit.GetSafeHwnd()) {
    m_edit.MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam));
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

std::string CDigitizeEditor::RawText() const
{
  CString raw;
  m_edit.GetWindowText(raw);
  return std::string(raw);
}

// Must be called before the change it is to protect. There is a single level, so each call
// replaces the text kept before. The raw text is kept because it goes straight back into the
// control.
void CDigitizeEditor::KeepForUndo()
{
  m_undoText = RawText();
  m_canUndo = true;
}

void CDigitizeEditor::CopySelection(bool cut)
{
  int start = 0, end = 0;
  m_edit.GetSel(start, end);
  const std::string text = RawText();
  // Both ends are limited to the text actually read, and end cannot fall below start, so substr
  // stays in range. An empty selection leaves the clipboard and the undo text alone.
  start = std::clamp(start, 0, static_cast<int>(text.size()));
  end = std::clamp(end, start, static_cast<int>(text.size()));
  if (end <= start)
    return;
  std::string part = text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
  if (OpenClipboard(m_hWnd)) {
    EmptyClipboard();
    // One byte more than the text, because CF_TEXT data ends with a null character.
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, part.size() + 1)) {
      std::memcpy(GlobalLock(block), part.c_str(), part.size() + 1);
      GlobalUnlock(block);
      // Once SetClipboardData succeeds the system owns the block, so it is freed here only on
      // failure.
      if (!SetClipboardData(CF_TEXT, block))
        GlobalFree(block);
    }
    CloseClipboard();
  }
  if (cut) {
    KeepForUndo();
    m_edit.ReplaceSel("", TRUE);
    changed = true;
  }
}

void CDigitizeEditor::PasteText()
{
  if (!OpenClipboard(m_hWnd))
    return;
  std::string text;
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(block))) {
      // The length is bounded by the block's size, in case another program supplied text without a
      // terminating null.
      text.assign(p, strnlen(p, GlobalSize(block)));
      GlobalUnlock(block);
    }
  }
  CloseClipboard();
  // Returning before KeepForUndo keeps the earlier undo text when there is nothing to paste.
  if (text.empty())
    return;
  KeepForUndo();
  m_edit.ReplaceSel(text.c_str(), TRUE);
  changed = true;
}

// Undo gives back the text before the editor's last change (a cut, a paste,
// a deletion or a point added); a second Undo redoes it.
void CDigitizeEditor::UndoChange()
{
  if (!m_canUndo)
    return;
  // Current and kept text change places, which is why a second Undo works as a redo.
  const std::string now = RawText();
  m_edit.SetWindowText(m_undoText.c_str());
  m_undoText = now;
  changed = true;
}

CDigitizeEditor::~CDigitizeEditor()
{
  if (m_accel)
    DestroyAcceleratorTable(m_accel);
}

BOOL CDigitizeEditor::PreTranslateMessage(MSG* pMsg)
{
  // Must run before normal key handling: shortcuts become WM_COMMAND messages to this window and
  // arrive in OnCommand, like the menu items.
  if (m_accel && GetSafeHwnd() && TranslateAccelerator(m_hWnd, m_accel, pMsg))
    return TRUE;
  return CWnd::PreTranslateMessage(pMsg);
}

BOOL CDigitizeEditor::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const UINT id = LOWORD(wParam);
  // Notifications of the edit control itself. EN_CHANGE catches typing, which does not pass
  // through the command cases below.
  if (id == kEditId) {
    if (HIWORD(wParam) == EN_CHANGE)
      changed = true;
    return TRUE;
  }
  switch (id) {
    case kOpen: Open(); return TRUE;
    case kSave: Save(); return TRUE;
    case kSaveAs: SaveAs(); return TRUE;
    case kDelete:
      KeepForUndo();
      m_edit.ReplaceSel("", TRUE);
      changed = true;
      return TRUE;
    case kCopy: CopySelection(false); return TRUE;
    case kCut: CopySelection(true); return TRUE;
    case kPaste: PasteText(); return TRUE;
    case kSelectAll: m_edit.SetSel(0, -1); return TRUE;
    case kUndo: UndoChange(); return TRUE;
    default: return CWnd::OnCommand(wParam, lParam);
  }
}

// --- The tool -----------------------------------------------------------------------

CDigitizeTool::CDigitizeTool(int u) : CTool(TOOL_DIGITIZE), units(u)
{
  SetCursor(LoadToolCursor(IDC_TOOL_CROSSHAIR));
}

CDigitizeTool::~CDigitizeTool()
{
  // Closes without a question; unsaved points are asked about in CanEnd, before the tool is
  // removed.
  if (CDigitizeEditor* e = Editor()) {
    e->changed = false;
    e->DestroyWindow();
  }
  // The markers are painted straight onto the screen and belong to no document object, so a
  // repaint is what removes them. An empty m_dirty means none was drawn.
  auto* view = dynamic_cast<CPlotView*>(ProgramContext().GetCurrentView(true));
  if (view && view->GetSafeHwnd() && m_dirty.right > m_dirty.left)
    view->Invalidate(FALSE);
  if (CMapStatusBar* bar = GetMapStatusBar())
    bar->ShowObjectInfo(nullptr);
}

CDigitizeEditor* CDigitizeTool::Editor() const
{
  // The user can close the window while the tool goes on. The object then still exists without a
  // window and counts as no editor, so the next click creates a new one.
  return m_editor && m_editor->GetSafeHwnd() ? m_editor.get() : nullptr;
}

bool CDigitizeTool::CanEnd() { return QuerySaveDigitizedText(Editor()); }

bool CDigitizeTool::Convert(CPlotView* view, POINT device, GPOINT* out) const
{
  CPlotDoc* doc = view ? view->GetPlotDoc() : nullptr;
  if (!doc)
    return false;
  view->DeviceToLogical(&device, 1);
  GPOINT page{double(device.x), double(device.y)};
  bool ok = false;
  // Without a coordinate system the units choice has no meaning and the plain map coordinates are
  // taken. Otherwise 3 gives longitude/latitude and any other code projected metres.
  if (doc->m_mapFrame.coordSystem.IsNone())
    ok = PageToMap(*doc, &page, out, 1);
  else if (units == 3)
    ok = MapToGeographic(*doc, &page, out, 1);
  else
    ok = PageToProjectedMetres(&page, out, 1, false);
  // A place the projection cannot take is no coordinate (never the
  // sentinel, never the unconverted value).
  return ok && out->x != DBL_MAX && out->y != DBL_MAX && std::isfinite(out->x) && std::isfinite(out->y);
}

void CDigitizeTool::OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  // Escape is swallowed when the user cancels the save question, so the base class does not see
  // the key.
  if (key == VK_ESCAPE && !CanEnd())
    return;
  CTool::OnKeyDown(view, key, repeat, flags);
}

void CDigitizeTool::OnMouseMove(CPlotView* view, UINT, POINT point)
{
  if (!view || view != ProgramContext().GetCurrentView(true))
    return;
  GPOINT p{};
  if (!Convert(view, point, &p))
    return;
  char x[256], y[256];
  FormatDocumentNumber(*view->GetPlotDoc(), p.x, x);
  FormatDocumentNumber(*view->GetPlotDoc(), p.y, y);
  if (CMapStatusBar* bar = GetMapStatusBar())
    bar->SetPaneTextNow(2, lxwin::CrtFormat("X=%s, Y=%s", x, y).c_str());
}

void CDigitizeTool::OnLButtonDown(CPlotView* view, UINT, POINT point)
{
  GPOINT p{};
  if (!Convert(view, point, &p))
    return;
  if (!Editor()) {
    m_editor = std::make_unique<CDigitizeEditor>(this);
    // A failed editor is dropped again and the click adds no point; the next click tries anew.
    if (!m_editor->CreateFor(view)) {
      m_editor.reset();
      return;
    }
  }
  char x[256], y[256];
  FormatDocumentNumber(*view->GetPlotDoc(), p.x, x);
  FormatDocumentNumber(*view->GetPlotDoc(), p.y, y);
  // The comma directly after x is what ParseDigitizedLine needs to recognize the line when it is
  // saved as BNA or BLN.
  m_editor->AppendLine(lxwin::CrtFormat("%s, %s\r\n", x, y));
  // The marker, drawn once at the clicked place.
  const int a = MulDiv(25, g_screenDpiX, 1000), b = MulDiv(25, g_screenDpiY, 1000);
  // Each arm is 25/1000 of an inch: at 96 dpi MulDiv gives 2 pixels, so the cross is 2 * 2 + 1 = 5
  // pixels wide.
  if (HDC hdc = GetDC(view->GetSafeHwnd())) {
    PatBlt(hdc, point.x - a, point.y, 2 * a + 1, 1, PATCOPY, RGB(255, 0, 0));
    PatBlt(hdc, point.x, point.y - b, 1, 2 * b + 1, PATCOPY, RGB(255, 0, 0));
    ReleaseDC(view->GetSafeHwnd(), hdc);
  }
  // Right and bottom lie one pixel outside the marker, as usual for a RECT: a click at x = 100
  // with a = 2 covers 98 to 102 and gives 98 and 103.
  const RECT marker{point.x - a, point.y - b, point.x + a + 1, point.y + b + 1};
  if (m_dirty.right <= m_dirty.left)
    m_dirty = marker;
  else
    m_dirty = RECT{std::min(m_dirty.left, marker.left), std::min(m_dirty.top, marker.top),
                   std::max(m_dirty.right, marker.right), std::max(m_dirty.bottom, marker.bottom)};
}

bool CDigitizeTool::OnCommand(CPlotView* view, UINT commandId)
{
  if (!CanEnd())
    return false;
  CPlotDoc* doc = view ? view->GetPlotDoc() : GetCurrentPlotDoc();
  // After the delete no member may be used; the return below reads only the parameter. Choosing
  // the digitize command again therefore just ends the tool and returns false, while another
  // command returns true.
  if (doc && doc->GetCurrentTool() == this)
    delete doc->PopTool();  // this tool is gone from here on
  return commandId != TOOL_DIGITIZE;
}

// --- The command ----------------------------------------------------------------------

bool DigitizeCommandEnabled(const CPlotDoc* doc)
{
  if (!doc || doc->m_insets.activeIndex >= 0)
    return false;
  // No active layer is fine, and unlike calibration a locked layer does not prevent digitizing,
  // which only reads positions.
  const PlotLayer* active = doc->GetActiveLayer();
  return !active || active->GetMapType() != MAP_PRISM;
}

bool DigitizeCommandChecked(const CPlotDoc* doc)
{
  return doc && dynamic_cast<const CDigitizeTool*>(doc->GetCurrentTool()) != nullptr;
}

bool OnDigitizeCommand()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc)
    return true;
  // The units are asked for only when the map has a coordinate system; without one Convert ignores
  // them. Cancel starts no tool and keeps the earlier choice.
  if (!doc->m_mapFrame.coordSystem.IsNone()) {
    CChooseCoordUnitsDlg dialog(doc);
    dialog.units = g_digitizeUnits;
    if (dialog.DoModal() != IDOK)
      return true;
    g_digitizeUnits = dialog.units;
  }
  auto* tool = new CDigitizeTool(g_digitizeUnits);
  // The document keeps the tool once it is pushed, and it is deleted when popped; if the push is
  // refused it is still owned here.
  if (!doc->PushTool(tool))
    delete tool;
  return true;
}
