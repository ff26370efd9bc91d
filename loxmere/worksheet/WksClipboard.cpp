/*
 * Copies, cuts and pastes cell blocks by way of a private sheet, the clipboard window. A copy
 * fills that sheet and puts on the clipboard only a marker with the sheet's id and a promise for
 * each export format; the render functions turn the sheet into real data when asked. An ordinary
 * paste looks for the marker first and then reads the private sheet directly; otherwise the
 * clipboard's data is imported into a temporary sheet, and both ways end in the same cell-by-cell
 * copying. The format code -3 stands for the private sheet, whose first selection marks the copied
 * block.
 */
#include "worksheet/WksClipboard.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Input.h"
#include "afx/Wnd.h"
#include "shell/DialogHelpers.h"
#include "win/files.h"
#include "win/memory.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksFileDialogs.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksRegions.h"
#include "worksheet/WksServices.h"

namespace {

constexpr UINT kCfSylk = 4;
constexpr size_t kMaxPasteChoices = 30;
constexpr DWORD kSheetStyle = 0x30003F;

const WksEngineTable& E() { return g_wks.engine; }
HWND ClipSheet() { return g_wks.clipboardWindow ? g_wks.clipboardWindow->GetSafeHwnd() : nullptr; }

// The marker's 32-bit word: the clipboard sheet's id (0 once every format
// has been rendered); a window handle does not fit the stored width.
uint32_t MarkerWord() { return ClipSheet() ? E().wksGetSheetId(ClipSheet()) : 0; }

HGLOBAL BlockOf(const void* data, size_t size)
{
  // At least one byte, since a movable allocation of size 0 yields a discarded block without
  // memory. The caller owns the handle until SetClipboardData accepts it.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (!h)
    return nullptr;
  if (void* p = GlobalLock(h)) {
    if (size)
      std::memcpy(p, data, size);
    GlobalUnlock(h);
  }
  return h;
}

struct Range {
  int r0, c0, r1, c1;
  int Rows() const { return r1 - r0 + 1; }
  int Cols() const { return c1 - c0 + 1; }
};

// Classifies a range by its negative starts: 0 a block of cells, 1 the whole sheet, 2 entire
// columns, 3 entire rows. Paste compares the kinds of source and target to decide which line
// formats go along.
int Kind(int firstRow, int firstCol)
{
  if (firstRow < 0 && firstCol < 0)
    return 1;
  if (firstRow < 0)
    return 2;
  if (firstCol < 0)
    return 3;
  return 0;
}

// The block a paste or a rendering takes from a sheet: its first selection
// made concrete with its used range.
bool SourceRange(HWND sheet, Range* out, int* kind)
{
  int u0, v0, u1, v1, s0, t0, s1, t1;
  if (!E().wksGetUsedRange(sheet, &u0, &v0, &u1, &v1) || u1 < u0 || E().wksGetSelectionCount(sheet) < 1 ||
      !E().wksGetSelection(sheet, 0, &s0, &t0, &s1, &t1))
    return false;
  *kind = Kind(s0, t0);
  // The open direction comes from the used range: a selection of entire columns 2 to 3 on a sheet
  // used in rows 0 to 9 becomes rows 0 to 9, columns 2 to 3. A sheet without a used range has
  // already given false.
  switch (*kind) {
    case 1: *out = Range{u0, v0, u1, v1}; break;
    case 2: *out = Range{u0, t0, u1, t1}; break;
    case 3: *out = Range{s0, v0, s1, v1}; break;
    default: *out = Range{s0, t0, s1, t1}; break;
  }
  return true;
}

// Copies one value, without its format. The first read goes into a fixed buffer; when it fails and
// the text is longer than 254 characters, a second read uses a string sized to fit. That string is
// non-empty only then, which is how the text branch below picks its source. A type that is still
// none of the three is reported and gives false, which stops the caller's loop.
bool CopyValue(HWND dst, int dr, int dc, HWND src, int sr, int sc)
{
  char buffer[256];
  int type = E().wksGetCell(src, sr, sc, buffer, sizeof buffer);
  std::string longer;
  if (type < 0) {
    int length = E().wksGetCellTextLength(src, sr, sc);
    if (length > 254) {  // a long text: a buffer of its length plus one
      longer.assign(static_cast<size_t>(length) + 1, '\0');
      type = E().wksGetCell(src, sr, sc, longer.data(), length + 1);
    }
  }
  if (type == WKS_EMPTY)
    return E().wksSetCell(dst, dr, dc, nullptr, WKS_EMPTY);
  if (type == WKS_NUMBER)
    return E().wksSetCell(dst, dr, dc, buffer, WKS_NUMBER);
  if (type == WKS_TEXT)
    return E().wksSetCell(dst, dr, dc, longer.empty() ? buffer : longer.c_str(), WKS_TEXT);
  WKS_PLACE("Clipboard");
  ReportWksError(WKS_REPORT_ERROR, 19000);
  return false;
}

void CopyDefaults(HWND dst, HWND src)
{
  WksFormat f;
  if (E().wksGetDefaultFormat(src, &f))
    E().wksSetDefaultFormat(dst, &f);
  E().wksSetDefaultColumnWidth(dst, E().wksGetDefaultColumnWidth(src));
  E().wksSetDefaultRowHeight(dst, E().wksGetDefaultRowHeight(src));
}

// Copies only formats and widths set on the column itself, so a source column that rests on its
// sheet's defaults writes nothing to the target. CopyRows does the same for rows.
void CopyColumns(HWND dst, int dc, HWND src, int sc, int cols)
{
  for (int i = 0; i < cols; ++i) {
    WksFormat f;
    if (E().wksColumnHasFormat(src, sc + i) && E().wksGetColumnFormat(src, sc + i, &f))
      E().wksSetColumnFormat(dst, dc + i, &f);
    if (E().wksColumnHasWidth(src, sc + i))
      E().wksSetColumnWidth(dst, dc + i, E().wksGetColumnWidth(src, sc + i));
  }
}

void CopyRows(HWND dst, int dr, HWND src, int sr, int rows)
{
  for (int i = 0; i < rows; ++i) {
    WksFormat f;
    if (E().wksRowHasFormat(src, sr + i) && E().wksGetRowFormat(src, sr + i, &f))
      E().wksSetRowFormat(dst, dr + i, &f);
    if (E().wksRowHasHeight(src, sr + i))
      E().wksSetRowHeight(dst, dr + i, E().wksGetRowHeight(src, sr + i));
  }
}

bool CopyToClipboard(HWND sheet, HWND owner, Range r)
{
  if (!OpenClipboard(owner)) {
    WKS_PLACE("Clipboard");
    ReportWksError(WKS_REPORT_ERROR, 19030);
    return false;
  }
  // Emptying also makes the owner window the clipboard's owner, the one later asked to render the
  // promised formats. If the copy then fails or is cancelled, nothing is put on the emptied
  // clipboard.
  EmptyClipboard();
  HWND clip = ClipSheet();
  bool ok = clip != nullptr;
  if (ok) {
    WksRedrawSuspendScope quiet(clip);
    E().wksClearSheet(clip);
    // Defaults and line formats go over separately because CopyCellRange writes a format only for
    // cells that need their own.
    CopyDefaults(clip, sheet);
    CopyColumns(clip, 0, sheet, r.c0, r.Cols());
    CopyRows(clip, 0, sheet, r.r0, r.Rows());
    // the copy's own progress window, cancellable
    WksProgress progress;
    ok = InitWksProgress(progress, sheet, 19246, true);
    if (ok) {
      progress.description = "Copying Cell Data";
      StartWksProgress(progress, r.Rows() * r.Cols(), 512);
      ok = CopyCellRange(clip, 0, 0, sheet, r.r0, r.c0, r.Rows(), r.Cols(), &progress);
      EndWksProgress(progress);
    }
    // The block starts at 0,0 whatever its place in the source, and this selection is what
    // SourceRange reads back when rendering or pasting. Copying rows 4 to 6, columns 2 to 3
    // selects 0,0 to 2,1.
    E().wksClearSelection(clip);
    WksRange block{0, 0, r.Rows() - 1, r.Cols() - 1};
    E().wksAddSelection(clip, &block);
  }
  if (ok) {
    uint32_t word = MarkerWord();
    SetClipboardData(g_wks.markerFormat, BlockOf(&word, sizeof word));
    for (const auto& f : g_wks.clipFormats)
      SetClipboardData(f.clipboardFormat, nullptr);  // rendered when asked for
  }
  CloseClipboard();
  return ok;
}

// The selection range made concrete: -1 forms reach the used range; an
// empty sheet gives the active cell.
bool CopyRange(HWND view, Range* r)
{
  if (!GetSelectionRange(view, &r->r0, &r->c0, &r->r1, &r->c1))
    return false;
  return MakeRangeConcrete(view, &r->r0, &r->c0, &r->r1, &r->c1);
}

// Exports the private sheet's block in one of the promised formats and hands it to the clipboard.
// It does not open the clipboard itself, so it must be called while data may be set, as in answer
// to a render request.
bool RenderEntry(size_t index)
{
  const auto& entry = g_wks.clipFormats[index];
  Range r;
  int kind;
  HWND clip = ClipSheet();
  if (!clip || !SourceRange(clip, &r, &kind))
    return false;
  WksExportRequest rq{};
  rq.range = WksRange{r.r0, r.c0, r.r1, r.c1};
  rq.format = entry.engineFormat;
  rq.options = "";
  if (!RenderWorksheetData(clip, &rq))
    return false;
  HGLOBAL block = BlockOf(rq.data, rq.size + 1);  // the text's terminating zero travels along
  std::free(rq.data);
  // Once SetClipboardData succeeds the system owns the block and it must not be freed here; after
  // a failure it is still ours.
  if (!block || !SetClipboardData(entry.clipboardFormat, block)) {
    if (block)
      GlobalFree(block);
    WKS_PLACE("Clipboard");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return false;
  }
  return true;
}

// True when the clipboard still holds the copy that the private sheet contains. The clipboard must
// be open for GetClipboardData. Finding the marker is not enough: its word has to equal the
// sheet's current id, and the 0 left once all formats are rendered never matches.
bool OurCopyOnClipboard()
{
  if (!g_wks.markerFormat || !IsClipboardFormatAvailable(g_wks.markerFormat))
    return false;
  HGLOBAL h = GetClipboardData(g_wks.markerFormat);
  if (!h || GlobalSize(h) < 4)
    return false;
  uint32_t word = 0;
  if (void* p = GlobalLock(h)) {
    std::memcpy(&word, p, 4);
    GlobalUnlock(h);
  }
  return word != 0 && word == MarkerWord();
}

// Text and Sylk are predefined formats with fixed numbers; registering those names would give
// different ids, which data placed under the predefined numbers does not carry. Gives 0 when
// registration fails.
UINT ClipboardIdOfName(const std::string& name)
{
  if (strcasecmp(name.c_str(), "Text") == 0)
    return CF_TEXT;
  if (strcasecmp(name.c_str(), "Sylk") == 0)
    return kCfSylk;
  return RegisterClipboardFormatA(name.c_str());
}

std::vector<std::string> Names(const char* list)
{
  std::vector<std::string> out;
  std::stringstream ss(list ? list : "");
  std::string item;
  while (std::getline(ss, item, ','))
    if (!item.empty())
      out.push_back(item);
  return out;
}

// A format record with its code.
struct CodedFormat : WksFormatInfo {
  int code = -3;
};

// Asks the engine twice, first for the count and then for the codes, and keeps the formats whose
// list of clipboard names is not empty. The engine's order is kept, and it sets the priority in
// ChooseWksClipboardFormat.
std::vector<CodedFormat> PasteableFormats()
{
  std::vector<CodedFormat> out;
  int n = E().wksGetFormatList ? E().wksGetFormatList(nullptr, 0) : 0;
  std::vector<int> codes(static_cast<size_t>(std::max(n, 0)));
  if (n > 0)
    E().wksGetFormatList(codes.data(), n);
  for (int code : codes) {
    CodedFormat info{};
    info.code = code;
    if (E().wksGetFormatInfo(code, &info) && info.pasteNames[0])
      out.push_back(info);
  }
  return out;
}

// Reads the clipboard's data of a format into a new hidden sheet; null on failure.
CWnd* FetchIntoTemporarySheet(HWND owner, UINT clipboardFormat, int engineFormat)
{
  // On success the caller owns both the window and the object, and has to release the one through
  // the engine and delete the other, as Paste does in its done step.
  auto* temp = new CWnd;
  if (!temp->CreateEx(0, "VKWorksheet", "", kSheetStyle, CRect(0, 0, 10, 10), nullptr, 0)) {
    delete temp;
    WKS_PLACE("Clipboard");
    ReportWksError(WKS_REPORT_ERROR, 19001);
    return nullptr;
  }
  auto fail = [&](int id) -> CWnd* {
    if (id) {
      WKS_PLACE("Clipboard");
      ReportWksError(WKS_REPORT_ERROR, id);
    }
    E().wksReleaseWindow(temp->GetSafeHwnd());
    delete temp;
    return nullptr;
  };
  if (!OpenClipboard(owner))
    return fail(19030);
  HGLOBAL h = GetClipboardData(clipboardFormat);
  std::string data;
  if (h) {
    if (const void* p = GlobalLock(h)) {
      data.assign(static_cast<const char*>(p), GlobalSize(h));
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  if (!h)
    return fail(19031);
  // GlobalSize may be larger than what was written: the text "1,2" in a 16-byte block is cut to 3
  // bytes. Other formats are passed on at their full block size.
  if (clipboardFormat == CF_TEXT || clipboardFormat == kCfSylk)
    data.resize(strnlen(data.data(), data.size()));  // texts end at their zero
  WksImportRequest rq{};
  rq.data = data.data();
  rq.size = data.size();
  rq.format = engineFormat;
  rq.options = "";
  if (!E().wksImportData(temp->GetSafeHwnd(), &rq)) {
    ReportWksEngineError(temp->GetSafeHwnd());
    return fail(0);
  }
  return temp;
}

// Copies the source block to the target range, where negative starts mean entire columns or rows
// and a negative end means no bound. The source is the private sheet for code -3, else a temporary
// sheet. After the fetch each return goes through done, which releases the temporary sheet and
// ends the progress window.
bool Paste(HWND target, HWND owner, UINT clipboardFormat, int engineFormat, int r0, int c0, int r1, int c1)
{
  // the paste's progress window: fetching, then one step for each cell
  WksProgress progress;
  if (!InitWksProgress(progress, target, 19247, true))
    return false;
  StartWksProgress(progress, 1, 1);
  WksRedrawSuspendScope quiet(target);
  CWnd* temp = nullptr;
  HWND src = ClipSheet();
  if (engineFormat != -3) {
    progress.description = "Fetching Clipboard Data";
    temp = FetchIntoTemporarySheet(owner, clipboardFormat, engineFormat);
    if (!temp) {
      EndWksProgress(progress);
      return false;
    }
    src = temp->GetSafeHwnd();
  }
  auto done = [&](bool ok) {
    if (temp) {
      E().wksReleaseWindow(temp->GetSafeHwnd());
      delete temp;
    }
    EndWksProgress(progress);
    return ok;
  };
  int steps = 0;
  auto step = [&] { return StepWksProgress(progress, ++steps); };
  Range s;
  int sourceKind;
  if (!src || !SourceRange(src, &s, &sourceKind))
    return done(false);
  int rows = s.Rows(), cols = s.Cols();
  progress.description.clear();
  StartWksProgress(progress, rows * cols, 512);
  int targetKind = Kind(r0, c0);
  bool ok = true;
  int pr0 = std::max(r0, 0), pc0 = std::max(c0, 0);
  if (r1 < 0 || c1 < 0) {  // unbounded: the whole block at the cell, selected afterwards
    rows = std::min(rows, g_wks.maxRow - pr0 + 1);
    cols = std::min(cols, g_wks.maxCol - pc0 + 1);
    for (int i = 0; i < rows && ok; ++i)
      for (int j = 0; j < cols && ok; ++j) {
        ok = CopyValue(target, pr0 + i, pc0 + j, src, s.r0 + i, s.c0 + j);
        WksFormat f;
        if (ok && E().wksGetCellFormat(src, s.r0 + i, s.c0 + j, &f))
          ok = E().wksSetCellFormat(target, pr0 + i, pc0 + j, &f);
        ok = ok && step();
      }
    E().wksClearSelection(target);
    WksRange block{pr0, pc0, pr0 + rows - 1, pc0 + cols - 1};
    E().wksAddSelection(target, &block);
  } else {
    // A bounded target takes no more than its own size: a 5 by 5 source pasted at rows 1 to 2,
    // columns 1 to 2 gives only its upper left 2 by 2 cells. A smaller source is not repeated; the
    // rest of the target is just left cleared.
    rows = std::min(rows, r1 - pr0 + 1);
    cols = std::min(cols, c1 - pc0 + 1);
    if (targetKind == 1) {
      ok = E().wksClearSheet(target);
    } else {
      WksRange clear{r0, c0, r1, c1};
      ok = E().wksDeleteCells(target, &clear, WKS_DELETE_CLEAR);
    }
    // Line formats go along only where both sides have whole lines of the same sort. The whole
    // sheet counts as both entire columns and entire rows, so a sheet pasted onto a sheet sets all
    // three flags.
    bool sheetToSheet = sourceKind == 1 && targetKind == 1;
    bool columns = (sourceKind == 1 || sourceKind == 2) && (targetKind == 1 || targetKind == 2);
    bool linesOfRows = (sourceKind == 1 || sourceKind == 3) && (targetKind == 1 || targetKind == 3);
    if (ok && sheetToSheet)
      CopyDefaults(target, src);
    if (ok && columns)
      CopyColumns(target, pc0, src, s.c0, cols);
    if (ok && linesOfRows)
      CopyRows(target, pr0, src, s.r0, rows);
    for (int i = 0; i < rows && ok; ++i)
      for (int j = 0; j < cols && ok; ++j) {
        ok = CopyValue(target, pr0 + i, pc0 + j, src, s.r0 + i, s.c0 + j);
        int from = E().wksGetCellFormatSource(src, s.r0 + i, s.c0 + j);
        int to = E().wksGetCellFormatSource(target, pr0 + i, pc0 + j);
        // A cell whose format comes from the same level on both sides, a level copied just above,
        // needs nothing more; writing it again would turn an inherited format into one of the
        // cell's own. Other cells get the source's effective format, as when an entire column is
        // pasted into a block.
        bool travels = (sheetToSheet && from == WKS_SOURCE_DEFAULT && to == WKS_SOURCE_DEFAULT) ||
                       (columns && from == WKS_SOURCE_COLUMN && to == WKS_SOURCE_COLUMN) ||
                       (linesOfRows && from == WKS_SOURCE_ROW && to == WKS_SOURCE_ROW);
        WksFormat f;
        if (ok && !travels && E().wksGetCellFormat(src, s.r0 + i, s.c0 + j, &f))
          ok = E().wksSetCellFormat(target, pr0 + i, pc0 + j, &f);
        ok = ok && step();
      }
  }
  int32_t changed[4] = {pr0, pc0, pr0 + rows - 1, pc0 + cols - 1};
  SendWksNotification(target, WKSN_CELLS_CHANGED, changed);
  return done(ok);
}

// The Paste Special dialog (template 19153): the choices in list 100.
class PasteSpecialDialog : public CDialog {
 public:
  PasteSpecialDialog(CWnd* owner, std::vector<WksPasteChoice> choices)
      : CDialog(19153, owner), m_choices(std::move(choices))
  {
  }
  BOOL OnInitDialog() override
  {
    CDialog::OnInitDialog();
    SetWindowText("Paste Special");
    if (auto* list = static_cast<CListBox*>(GetDlgItem(100))) {
      for (const WksPasteChoice& c : m_choices)
        list->AddString(c.text.c_str());
      if (!m_choices.empty())
        list->SetCurSel(0);
    }
    CenterWindow();
    return TRUE;
  }
  void OnOK() override
  {
    // The list position is used as the index into m_choices, so the list has to keep the order of
    // insertion; a sorted list box would pair texts with the wrong formats.
    auto* list = static_cast<CListBox*>(GetDlgItem(100));
    int index = list ? list->GetCurSel() : -1;
    if (index < 0 || index >= static_cast<int>(m_choices.size())) {
      MessageBeep(MB_ICONEXCLAMATION);  // nothing chosen: the dialog stays
      return;
    }
    selected = index;
    CDialog::OnOK();
  }
  void OnDblClkList() { OnOK(); }
  int selected = -1;
  std::vector<WksPasteChoice> m_choices;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PasteSpecialDialog, CDialog)
ON_LBN_DBLCLK(100, OnDblClkList)
END_MESSAGE_MAP()

}  // namespace

// Copies values and just those formats that lines and defaults do not supply, so a caller who
// wants these has to carry them over itself. Stops at the first failed cell or refused step and
// leaves in place what is already copied.
bool CopyCellRange(HWND dst, int dstRow, int dstCol, HWND src, int srcRow, int srcCol, int rows, int cols,
                   WksProgress* progress)
{
  for (int i = 0; i < rows; ++i) {
    bool rowFormat = E().wksRowHasFormat(src, srcRow + i);
    for (int j = 0; j < cols; ++j) {
      if (!CopyValue(dst, dstRow + i, dstCol + j, src, srcRow + i, srcCol + j))
        return false;
      int source = E().wksGetCellFormatSource(src, srcRow + i, srcCol + j);
      // Where a formatted row crosses a formatted column, the effective format is fixed on the
      // cell, so the result does not hang on which of the two wins in the target.
      if (source == WKS_SOURCE_CELL || (rowFormat && E().wksColumnHasFormat(src, srcCol + j))) {
        WksFormat f;
        if (!E().wksGetCellFormat(src, srcRow + i, srcCol + j, &f) ||
            !E().wksSetCellFormat(dst, dstRow + i, dstCol + j, &f))
          return false;
      }
      if (progress && !StepWksProgress(*progress, i * cols + j + 1))
        return false;
    }
  }
  return true;
}

bool CopyCellRangeWithProgress(HWND dst, int dstRow, int dstCol, HWND src, int srcRow, int srcCol, int rows, int cols)
{
  WksProgress progress;
  InitWksProgress(progress, dst, 0, false);
  StartWksProgress(progress, rows * cols, 512);
  bool ok = CopyCellRange(dst, dstRow, dstCol, src, srcRow, srcCol, rows, cols, &progress);
  EndWksProgress(progress);
  return ok;
}

bool CopyWksSelection(HWND view, HWND owner)
{
  Range r;
  if (!CopyRange(view, &r) || !CopyToClipboard(view, owner, r))
    return false;
  int32_t rec[4] = {r.r0, r.c0, r.r1, r.c1};
  SendWksNotification(view, WKSN_CELLS_COPIED, rec);
  return true;
}

bool CopyWksRange(HWND sheet, HWND owner, int r0, int c0, int r1, int c1)
{
  int u0, v0, u1, v1;
  if (!E().wksGetUsedRange(sheet, &u0, &v0, &u1, &v1) || u1 < u0) {
    u0 = v0 = 0;
    u1 = v1 = 0;
  }
  // Only a side with a negative start is cut to the used range: rows -1 to 500 on a sheet used in
  // rows 0 to 9 become 0 to 9, while explicit rows stay as given. A result that ends before it
  // starts shrinks to its first cell.
  Range r{r0 < 0 ? u0 : r0, c0 < 0 ? v0 : c0, r0 < 0 ? std::min(r1, u1) : r1, c0 < 0 ? std::min(c1, v1) : c1};
  if (r.r1 < r.r0 || r.c1 < r.c0)
    r = Range{r.r0, r.c0, r.r0, r.c0};
  if (!CopyToClipboard(sheet, owner, r))
    return false;
  int32_t rec[4] = {r.r0, r.c0, r.r1, r.c1};
  SendWksNotification(sheet, WKSN_CELLS_COPIED, rec);
  return true;
}

bool PasteWksRange(HWND sheet, HWND owner, unsigned clipboardFormat, int engineFormat, int r0, int c0, int r1, int c1)
{
  BeginWksAction(sheet, 19217);
  bool ok = Paste(sheet, owner, clipboardFormat, engineFormat, r0, c0, r1, c1);
  E().wksEndAction(sheet, ok);
  if (ok) {
    int32_t rec[6] = {r0, c0, r1, c1, engineFormat, static_cast<int32_t>(clipboardFormat)};
    SendWksNotification(sheet, WKSN_PASTED, rec);
  }
  return ok;
}

bool CutWksSelection(HWND view, HWND owner)
{
  Range r;
  if (!CopyRange(view, &r))
    return false;
  BeginWksAction(view, 19214);  // a cut is undone as "Delete"
  // The cells are cleared only after the copy has succeeded, so a cancelled or failed copy leaves
  // them as they were.
  bool ok = CopyToClipboard(view, owner, r);
  if (ok) {
    WksRegionScope region(RangeRegion(r.r0, r.c0, r.r1, r.c1));
    WksRange range{r.r0, r.c0, r.r1, r.c1};
    ok = E().wksDeleteCells(view, &range, WKS_DELETE_CLEAR) != 0;
    int32_t changed[4] = {r.r0, r.c0, r.r1, r.c1};
    SendWksNotification(view, WKSN_CELLS_CHANGED, changed);
  }
  E().wksEndAction(view, ok);
  if (ok) {
    int32_t rec[4] = {r.r0, r.c0, r.r1, r.c1};
    SendWksNotification(view, WKSN_CELLS_CUT, rec);
  }
  return ok;
}

// Picks the format to paste; the clipboard must be open. The result -3 has two meanings, told
// apart by the id: with the marker's id it is our own copy, with 0 nothing usable was found. A
// name restricts the search to that format and skips the test for our own copy.
int ChooseWksClipboardFormat(HWND owner, unsigned* clipboardFormat, const char* name)
{
  *clipboardFormat = 0;
  if (!name && OurCopyOnClipboard()) {
    *clipboardFormat = g_wks.markerFormat;
    return -3;
  }
  for (const CodedFormat& info : PasteableFormats())
    for (const std::string& n : Names(info.pasteNames)) {
      if (name && strcasecmp(n.c_str(), name) != 0)
        continue;
      UINT id = ClipboardIdOfName(n);
      if (id && IsClipboardFormatAvailable(id)) {
        *clipboardFormat = id;
        return info.code;
      }
    }
  return -3;
}

bool IsWksPasteAvailable()
{
  if (!OpenClipboard(g_wks.mainWindow))
    return false;
  unsigned cf;
  int format = ChooseWksClipboardFormat(g_wks.mainWindow, &cf, nullptr);
  CloseClipboard();
  return format != -3 || cf != 0;
}

// Leaves the engine action to its callers but sends the notification itself. The record holds the
// target as asked for, negative ends included, not the cells filled.
bool PasteWksIntoSelection(HWND window, HWND owner, bool special, unsigned clipboardFormat, int engineFormat)
{
  int r0, c0, r1, c1;
  int count = E().wksGetSelectionCount(window);
  if (count > 1) {
    WKS_PLACE("Clipboard");
    ReportWksError(WKS_REPORT_WARNING, 19020);
    return false;
  }
  if (count == 1) {
    if (!E().wksGetSelection(window, 0, &r0, &c0, &r1, &c1))
      return ReportWksEngineError(window);
  } else {
    if (!E().wksGetActiveCell(window, &r0, &c0))
      return ReportWksEngineError(window);
    // The negative ends make Paste unbounded, so the whole block lands at the active cell and is
    // then selected.
    r1 = c1 = -1;
  }
  if (!Paste(window, owner, clipboardFormat, engineFormat, r0, c0, r1, c1))
    return false;
  int32_t rec[6] = {r0, c0, r1, c1, engineFormat, static_cast<int32_t>(clipboardFormat)};
  SendWksNotification(window, special ? WKSN_PASTED_SPECIAL : WKSN_PASTED, rec);
  return true;
}

bool PasteWksClipboard(HWND view, HWND owner)
{
  if (!OpenClipboard(owner)) {
    WKS_PLACE("Clipboard");
    ReportWksError(WKS_REPORT_ERROR, 19030);
    return false;
  }
  unsigned cf = 0;
  int format = ChooseWksClipboardFormat(owner, &cf, nullptr);
  // Closed before pasting, since FetchIntoTemporarySheet opens the clipboard itself.
  CloseClipboard();
  if (format == -3 && cf == 0) {
    WKS_PLACE("Clipboard");
    ReportWksError(WKS_REPORT_ERROR, 19031);
    return false;
  }
  BeginWksAction(view, 19217);
  bool ok = PasteWksIntoSelection(view, owner, false, cf, format);
  E().wksEndAction(view, ok);
  return ok;
}

std::vector<WksPasteChoice> ListWksPasteChoices()
{
  std::vector<WksPasteChoice> out;
  for (const CodedFormat& info : PasteableFormats()) {
    std::vector<std::string> names = Names(info.pasteNames);
    if (names.empty()) {
      WKS_PLACE("Clipboard");
      ReportWksError(WKS_REPORT_ERROR, 19000);
      continue;
    }
    for (const std::string& n : names) {
      UINT id = ClipboardIdOfName(n);
      if (!id || !IsClipboardFormatAvailable(id) || out.size() >= kMaxPasteChoices)
        continue;
      std::string text = n + " [" + std::string(info.description, strnlen(info.description, sizeof info.description)) + "]";
      out.push_back({text.substr(0, 255), id, info.code});  // each entry's text stays within its share
    }
  }
  return out;
}

bool PasteSpecialWksClipboard(HWND view, HWND owner)
{
  if (!OpenClipboard(owner))
    return false;
  std::vector<WksPasteChoice> choices = ListWksPasteChoices();
  // Closed before the dialog so that other programs can use the clipboard while it is up.
  CloseClipboard();
  EnsureProgramDialogs();
  PasteSpecialDialog dialog(CWnd::FromHandle(owner), std::move(choices));
  if (dialog.DoModal() != IDOK || dialog.selected < 0)
    return false;
  const WksPasteChoice& c = dialog.m_choices[static_cast<size_t>(dialog.selected)];
  BeginWksAction(view, 19217);
  bool ok = PasteWksIntoSelection(view, owner, true, c.clipboardFormat, c.engineFormat);
  E().wksEndAction(view, ok);
  return ok;
}

bool RenderWksClipboardFormat(unsigned clipboardFormat)
{
  for (size_t i = 0; i < g_wks.clipFormats.size(); ++i)
    if (g_wks.clipFormats[i].clipboardFormat == clipboardFormat)
      return RenderEntry(i);
  WKS_PLACE("Clipboard");
  ReportWksError(WKS_REPORT_ERROR, 19000);
  return false;
}

bool RenderAllWksClipboardFormats()
{
  // The 0 word takes our mark off: from here on a paste goes by the rendered data, not by the
  // private sheet.
  uint32_t none = 0;
  SetClipboardData(g_wks.markerFormat, BlockOf(&none, sizeof none));
  for (size_t i = 0; i < g_wks.clipFormats.size(); ++i)
    if (!RenderEntry(i)) {
      // A format that failed to render would remain an unkept promise, so everything is withdrawn.
      EmptyClipboard();
      return false;
    }
  return true;
}
