/*
 * Asks how the map is to be printed and then prints it. The print command takes the rectangle
 * shown by the active view and opens the dialog, which starts from the default settings. A new
 * method, scale or overlap lays the tiles out again into the document's tile list, whose size
 * limits the tile range. After OK the job opens the printer anew, repeats the layout with the same
 * tile numbers and prints page by page. A cancel flag in the document links the progress box, the
 * abort procedure and the job.
 */
#include "export/PrintDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "afx/CmdTarget.h"
#include "afx/Controls.h"
#include "afx/WinApp.h"
#include "afx/WinDefs.h"
#include "attributes/DialogBases.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "export/PrintTiles.h"
#include "mapview/PlotView.h"
#include "objects/DisplayList.h"
#include "shell/DefaultSettings.h"
#include "shell/MapApp.h"
#include "vazudur2/Gdi.h"
#include "win/memory.h"

IMPLEMENT_DYNAMIC(CLoxmerePrintDialog, CPrintDialog)

#ifndef PHYSICALOFFSETX
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#endif

namespace {
// The ids must stay consecutive within a group: a radio button's id is the group's first id plus
// the method or range mode, so 3742 means method 2, and EnableControls loops over whole groups.
enum : int {
  IDD_PRINT = 548,
  IDC_OVERLAP_X = 3730,
  IDC_OVERLAP_X_SPIN = 3731,
  IDC_OVERLAP_X_UNIT = 3732,
  IDC_OVERLAP_Y = 3733,
  IDC_OVERLAP_Y_SPIN = 3734,
  IDC_OVERLAP_Y_UNIT = 3735,
  IDC_SCALE = 3736,
  IDC_SCALE_SPIN = 3737,
  IDC_SCALE_UNIT = 3738,
  IDC_TRUNCATE = 3740,
  IDC_VIEW = 3743,
  IDC_RANGE_ALL = 3745,
  IDC_RANGE_FROM = 3746,
  IDC_RANGE_LIST = 3747,
  IDC_FROM = 3748,
  IDC_TO = 3750,
  IDC_LIST = 3751,
};
constexpr int kBnClicked = 0, kEnChange = 0x300;

const char kMethodLetters[] = "tfiv";

// The paper of a device mode in inches (portrait sizes, then turned).
void PaperInches(const DEVMODEA* dm, double* w, double* h)
{
  *w = 8.5;
  *h = 11;
  if (!dm)
    return;
  // Device mode sizes are in tenths of a millimetre, 254 to the inch: a width of 2100 gives 8.27
  // inches. Without a usable custom size the paper is looked up by id; an unknown id leaves 8.5 by
  // 11.
  if (dm->dmPaperSize == DMPAPER_USER && dm->dmPaperWidth > 0 && dm->dmPaperLength > 0) {
    *w = dm->dmPaperWidth / 254.0;
    *h = dm->dmPaperLength / 254.0;
  } else {
    for (const AfxPaperSize& p : AfxGetPaperSizes())
      if (p.id == dm->dmPaperSize) {
        *w = p.width / 254.0;
        *h = p.length / 254.0;
      }
  }
  if (dm->dmOrientation == DMORIENT_LANDSCAPE)
    std::swap(*w, *h);
}

struct PrinterContext {
  HDC hdc = nullptr;
  int width = 0, height = 0, dpiX = 0, dpiY = 0;
};

// A context of the dialog's printer; for measuring only, output is null.
PrinterContext OpenPrinter(CPrintDialog& dlg, const char* output)
{
  PrinterContext pc;
  const CString device = dlg.GetDeviceName();
  double w, h;
  int copies = 1;
  DEVMODEA* dm = dlg.GetDevMode();
  PaperInches(dm, &w, &h);
  if (dm) {
    copies = dm->dmCopies;
    // GetDevMode hands out a locked global block, so it is unlocked once paper and copies are
    // read; dm must not be used after this.
    GlobalUnlock(dlg.m_pd.hDevMode);
  }
  std::string file = output ? output : "";
  if (file.empty())
    file = (std::filesystem::temp_directory_path() / "lx-print-measure.pdf").string();
  pc.hdc = CreatePrinterDC(device.c_str(), file.c_str(), w, h, false, copies);
  if (!pc.hdc)
    return pc;
  pc.width = GetDeviceCaps(pc.hdc, HORZRES);
  pc.height = GetDeviceCaps(pc.hdc, VERTRES);
  pc.dpiX = GetDeviceCaps(pc.hdc, LOGPIXELSX);
  pc.dpiY = GetDeviceCaps(pc.hdc, LOGPIXELSY);
  return pc;
}
void CloseMeasuring(PrinterContext& pc)
{
  if (!pc.hdc)
    return;
  AbortDoc(pc.hdc);  // nothing was drawn: no file
  DeleteDC(pc.hdc);
  pc.hdc = nullptr;
}

// Lengths are kept in thousandths of an inch whatever the page unit and converted just for
// display: 500 shows as 0.50 in inches and 1.27 in centimetres.
std::string FormatLength(int thousandths, int pageUnits)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", pageUnits == PU_CENTIMETRES ? thousandths * 2.54 / 1000 : thousandths / 1000.0);
  return text;
}
}  // namespace

// The defaults are read through v one after another, and each is clamped again so that the members
// keep their limits. Tiles left in the document from an earlier layout are dropped.
CLoxmerePrintDialog::CLoxmerePrintDialog(CPlotDoc* doc, CWnd* parent)
    : CPrintDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS, parent), m_pDoc(doc)
{
  m_nIDTemplate = IDD_PRINT;
  int method = 0;
  GetDefSetChoice(DS_prReduce, 0, method, 0);
  m_method = std::clamp(method, 0, 3);
  int32_t v = 100;
  GetDefSetInt(DS_prScale, 100, v, DSCHECK_GE_LE, 1, 2000);
  m_scale = std::clamp<int>(v, 1, 2000);
  GetDefSetInt(DS_prXover, 250, v, DSCHECK_GE_LE, 0, 2000);
  m_overlapX = std::clamp<int>(v, 0, 2000);
  GetDefSetInt(DS_prYover, 250, v, DSCHECK_GE_LE, 0, 2000);
  m_overlapY = std::clamp<int>(v, 0, 2000);
  GetDefSetInt(DS_prCopy, 1, v, DSCHECK_GE_LE, 1, 9999);
  m_copies = std::clamp<int>(v, 1, 9999);
  GetDefSetChoiceBool(DS_prCollate, false, m_collate);
  bool selection = false;
  PlotLayer* active = doc ? doc->GetActiveLayer() : nullptr;
  if (active && active->GetDisplayList() && active->GetDisplayList()->GetSelectedCount() > 0)
    GetDefSetChoiceBool(DS_prSelection, false, selection);
  m_selectionOnly = selection;
  // If objects are selected but the stored choice is off, neither flag is set: Selection can then
  // be chosen in the dialog but is not preset. PD_NOSELECTION disables that choice when nothing is
  // selected.
  if (selection)
    m_pd.Flags |= PD_SELECTION;
  else if (!active || !active->GetDisplayList() || active->GetDisplayList()->GetSelectedCount() == 0)
    m_pd.Flags |= PD_NOSELECTION;
  if (doc) {
    doc->ComputeBounds(true, true, true, false, true, true, true, true);
    m_printArea = doc->m_mapFrame.bounds;
    // with the map limits on only what lies within them is drawn
    RECT within;
    if (doc->GetBoundsWithinLimits(&within))
      m_printArea = within;
    doc->m_printTiles.clear();
  }
  m_viewArea = m_printArea;
}

CLoxmerePrintDialog::~CLoxmerePrintDialog() { ClearTiles(); }

void CLoxmerePrintDialog::ClearTiles()
{
  if (m_pDoc && !m_pDoc->m_printTiles.empty()) {
    m_pDoc->m_printTiles.clear();
    m_pDoc->InvalidateViews(nullptr);
  }
}

INT_PTR CLoxmerePrintDialog::DoModal()
{
  const INT_PTR result = CPrintDialog::DoModal();
  ClearTiles();
  return result;
}

// Starts from the number in the edit, or from the minimum if it cannot be read, so a typed value
// need not be a multiple of the step: a scale of 98 goes to 103, and 1999 stops at 2000.
void CLoxmerePrintDialog::CStepSpin::Step(int delta)
{
  double v = m_min;
  if (!GetValue(v))
    v = m_min;
  WriteValue(std::clamp(v + delta * m_step, m_min, m_max));
}

// Setting the text sends EN_CHANGE while m_filling is off, so OnCommand takes the number over and
// lays out the tiles as if it had been typed.
void CLoxmerePrintDialog::CStepSpin::WriteValue(double value)
{
  if (CWnd* edit = GetBuddyEdit()) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", m_decimals, value);
    edit->SetWindowText(text);
  }
}

// Copies, collation and the selection choice are read from the defaults in the constructor but not
// written back here.
void CLoxmerePrintDialog::SaveSettings()
{
  char letter[2] = {kMethodLetters[std::clamp(m_method, 0, 3)], 0};
  SetDefSetText(DS_prReduce, letter);
  SetDefSetInt(DS_prScale, m_scale);
  SetDefSetInt(DS_prXover, m_overlapX);
  SetDefSetInt(DS_prYover, m_overlapY);
}

void CLoxmerePrintDialog::ShowOverlaps()
{
  const int units = m_pDoc ? static_cast<int>(m_pDoc->GetPageUnits()) : static_cast<int>(PU_INCHES);
  // Keeps OnCommand from reading the rounded texts back into the overlaps. The flag does not nest:
  // this method leaves it off whatever it was before, so OnInitDialog finishes its own filling
  // first.
  m_filling = true;
  SetDlgItemText(IDC_OVERLAP_X, FormatLength(m_overlapX, units).c_str());
  SetDlgItemText(IDC_OVERLAP_Y, FormatLength(m_overlapY, units).c_str());
  SetDlgItemText(IDC_OVERLAP_X_UNIT, units == PU_CENTIMETRES ? "cm" : "in");
  SetDlgItemText(IDC_OVERLAP_Y_UNIT, units == PU_CENTIMETRES ? "cm" : "in");
  m_filling = false;
}

BOOL CLoxmerePrintDialog::OnInitDialog()
{
  CPrintDialog::OnInitDialog();
  ModifyStyleEx(0, WS_EX_CONTEXTHELP);
  RestoreDialogPosition(m_pParentWnd, this);
  m_filling = true;
  SetDlgItemInt(1154, static_cast<UINT>(m_copies));
  CheckDlgButton(1041, m_collate ? 1 : 0);
  // the overlaps' arrows step a hundredth of the page unit shown
  const struct {
    CStepSpin& spin;
    int id;
    double minimum, maximum, step;
  } spins[] = {{m_scaleSpin, IDC_SCALE_SPIN, 1, 2000, 5},
               {m_overlapXSpin, IDC_OVERLAP_X_SPIN, 0, 32.75, 0.01},
               {m_overlapYSpin, IDC_OVERLAP_Y_SPIN, 0, 32.75, 0.01}};
  for (const auto& s : spins) {
    if (!s.spin.GetSafeHwnd() && !s.spin.SubclassDlgItem(static_cast<UINT>(s.id), this))
      continue;
    s.spin.SetRange(s.minimum, s.maximum, s.step, vkc::SPIN_CLAMP);
    s.spin.Attach();
  }
  CheckRadioButton(IDC_TRUNCATE, IDC_VIEW, IDC_TRUNCATE + m_method);
  SetDlgItemInt(IDC_SCALE, static_cast<UINT>(m_scale));
  CheckRadioButton(IDC_RANGE_ALL, IDC_RANGE_LIST, IDC_RANGE_ALL + m_tileRangeMode);
  SetDlgItemInt(IDC_FROM, static_cast<UINT>(m_from));
  SetDlgItemInt(IDC_TO, static_cast<UINT>(m_to));
  SetDlgItemText(IDC_LIST, "1");
  m_filling = false;
  // The order matters: ApplyMethodRule comes last because it lays out the tiles and then enables
  // the controls by the method and range mode.
  ShowOverlaps();
  ApplyMethodRule();
  return TRUE;
}

void CLoxmerePrintDialog::EnableControls()
{
  auto enable = [&](int id, bool on) {
    if (CWnd* w = GetDlgItem(id))
      w->EnableWindow(on ? TRUE : FALSE);
  };
  const bool tiles = m_method == 2;
  for (int id = IDC_OVERLAP_X; id <= IDC_OVERLAP_Y_UNIT; ++id)
    enable(id, tiles);
  for (int id = IDC_SCALE; id <= IDC_SCALE_UNIT; ++id)
    enable(id, m_method == 0 || tiles);
  for (int id = IDC_RANGE_ALL; id <= IDC_RANGE_LIST; ++id)
    enable(id, tiles);
  enable(IDC_FROM, tiles && m_tileRangeMode == 1);
  enable(IDC_TO, tiles && m_tileRangeMode == 1);
  enable(IDC_LIST, tiles && m_tileRangeMode == 2);
}

// Fits the tile numbers to the present layout, so it must run after the tiles are laid out.
// Without a window it works on the members alone. The list of mode 2 is not checked here but in
// OnOK.
void CLoxmerePrintDialog::TileRangeRule()
{
  const int n = m_pDoc ? static_cast<int>(m_pDoc->m_printTiles.size()) : 0;
  if (m_tileRangeMode == 1) {
    // the numbers as they are typed, so that a new layout keeps them
    if (m_hWnd) {
      BOOL ok = FALSE;
      const int from = static_cast<int>(GetDlgItemInt(IDC_FROM, &ok, TRUE));
      if (ok)
        m_from = from;
      const int to = static_cast<int>(GetDlgItemInt(IDC_TO, &ok, TRUE));
      if (ok)
        m_to = to;
    }
    // With 4 tiles, a range of 5 to 9 becomes 1 to 4; with no tiles it becomes 1 to 1. Numbers
    // below 1 pass here and are reported by OnOK.
    if (m_from > n)
      m_from = 1;
    if (m_to > n)
      m_to = n > 0 ? n : 1;
    if (m_hWnd) {
      m_filling = true;
      SetDlgItemInt(IDC_FROM, static_cast<UINT>(m_from));
      SetDlgItemInt(IDC_TO, static_cast<UINT>(m_to));
      m_filling = false;
    }
  }
  if (m_hWnd)
    EnableControls();
}

void CLoxmerePrintDialog::ApplyMethodRule()
{
  if (!m_pDoc)
    return;
  const bool wasShown = m_tilesShown;
  m_pDoc->m_printTiles.clear();
  // The result is not needed here: a failed layout leaves the list empty, and OnOK then counts one
  // tile.
  if (m_method == 2)
    PrintMap(*this, m_pDoc);
  m_tilesShown = m_method == 2;
  if (m_method != 2 && m_tileRangeMode != 0) {
    m_tileRangeMode = 0;
    if (m_hWnd)
      CheckRadioButton(IDC_RANGE_ALL, IDC_RANGE_LIST, IDC_RANGE_ALL);
  }
  TileRangeRule();
  if (wasShown || m_tilesShown)
    m_pDoc->InvalidateViews(nullptr);
}

BOOL CLoxmerePrintDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (!m_filling && code == kBnClicked && id >= IDC_TRUNCATE && id <= IDC_VIEW) {
    m_method = id - IDC_TRUNCATE;
    ApplyMethodRule();
    return TRUE;
  }
  if (!m_filling && code == kBnClicked && id >= IDC_RANGE_ALL && id <= IDC_RANGE_LIST) {
    m_tileRangeMode = id - IDC_RANGE_ALL;
    TileRangeRule();
    return TRUE;
  }
  if (!m_filling && code == kEnChange && (id == IDC_SCALE || id == IDC_OVERLAP_X || id == IDC_OVERLAP_Y)) {
    if (id == IDC_SCALE) {
      BOOL ok = FALSE;
      const UINT v = GetDlgItemInt(IDC_SCALE, &ok, FALSE);
      // While the user types, the edit can be empty or out of range; the last good scale and its
      // tiles then stay in place.
      if (ok && v >= 1 && v <= 2000) {
        m_scale = static_cast<int>(v);
        ApplyMethodRule();
      }
    } else {
      CString text;
      GetDlgItemText(id, text);
      char* end = nullptr;
      const double v = std::strtod(text.c_str(), &end);
      const bool cm = m_pDoc && m_pDoc->GetPageUnits() == PU_CENTIMETRES;
      if (end != text.c_str() && std::isfinite(v)) {
        // 2.54 in centimetres and 1 in inches both give 1000. A result outside 0 to 2000 is
        // ignored, and the overlap keeps its last value.
        const int t = static_cast<int>(std::lround((cm ? v / 2.54 : v) * 1000));
        if (t >= 0 && t <= 2000) {
          (id == IDC_OVERLAP_X ? m_overlapX : m_overlapY) = t;
          ApplyMethodRule();
        }
      }
    }
    return TRUE;
  }
  return CPrintDialog::OnCommand(wParam, lParam);
}

void CLoxmerePrintDialog::OnOK()
{
  if (m_method == 2) {
    // At least 1, so that tile 1 can still be chosen after a failed layout and the dialog can
    // close; the job then reports the reason.
    const int n = std::max(1, m_pDoc ? static_cast<int>(m_pDoc->m_printTiles.size()) : 1);
    if (m_tileRangeMode == 1) {
      BOOL ok1 = FALSE, ok2 = FALSE;
      const int from = static_cast<int>(GetDlgItemInt(IDC_FROM, &ok1, TRUE));
      const int to = static_cast<int>(GetDlgItemInt(IDC_TO, &ok2, TRUE));
      if (!ok1 || from < 1 || from > n) {
        ReportControlError(GetSafeHwnd(), IDC_FROM, 5051, 1.0, double(n));
        return;
      }
      if (!ok2 || to < 1 || to > n) {
        ReportControlError(GetSafeHwnd(), IDC_TO, 5051, 1.0, double(n));
        return;
      }
      m_from = from;
      m_to = to;
    } else if (m_tileRangeMode == 2) {
      CString text;
      GetDlgItemText(IDC_LIST, text);
      if (!ParseTileList(*this, n, text.c_str()))
        return;
    }
  }
  m_collate = IsDlgButtonChecked(1041) != 0;
  if (m_collate)
    m_pd.Flags |= PD_COLLATE;
  else
    m_pd.Flags &= ~static_cast<DWORD>(PD_COLLATE);
  CPrintDialog::OnOK();
  m_selectionOnly = PrintSelection() != 0;
}

bool CLoxmerePrintDialog::GetTileLayout(TileLayout* layout) const
{
  PrinterContext pc = OpenPrinter(const_cast<CLoxmerePrintDialog&>(*this), nullptr);
  if (!pc.hdc)
    return false;
  layout->area = m_printArea;
  layout->printWidth = pc.width;
  layout->printHeight = pc.height;
  layout->dpiX = pc.dpiX;
  layout->dpiY = pc.dpiY;
  layout->scale = m_scale;
  layout->overlapX = m_overlapX;
  layout->overlapY = m_overlapY;
  CloseMeasuring(pc);
  // one printer pixel more on each side
  const int px = (g_logPerInch + layout->dpiX - 1) / std::max(layout->dpiX, 1);
  // Rounded up so that the margin is never less than a pixel: if g_logPerInch were 1000, 600 dpi
  // would give 1599 / 600 = 2 units. The divisor is at least 1 to avoid a division by zero.
  const int py = (g_logPerInch + layout->dpiY - 1) / std::max(layout->dpiY, 1);
  layout->area.left -= px;
  layout->area.right += px;
  layout->area.top -= py;
  layout->area.bottom += py;
  return true;
}

// A printer that cannot be opened is reported here. A refused layout, such as one with too many
// tiles, just empties the list, so no message interrupts the typing; PrintTiles reports it when
// the job runs.
bool PrintMap(CLoxmerePrintDialog& dlg, CPlotDoc* doc)
{
  TileLayout layout;
  if (!dlg.GetTileLayout(&layout)) {
    ReportError(5032);
    return false;
  }
  std::vector<RECT> tiles;
  const TileLayoutResult r = LayOutTileRects(layout, &tiles);
  doc->m_printTiles = tiles;
  return r == TileLayoutResult::Done;
}

bool ParseTileList(CLoxmerePrintDialog& dlg, int n, const char* text)
{
  switch (ParseTileListText(n, text, &dlg.m_tileSelection)) {
    case TileListError::None:
      return true;
    case TileListError::Format:
      ReportControlError(dlg.GetSafeHwnd(), IDC_LIST, 5249, kTileListFormatText);
      return false;
    case TileListError::Range:
      ReportControlError(dlg.GetSafeHwnd(), IDC_LIST, 5051, 1.0, double(n));
      return false;
    // An empty list is refused without a message, and the dialog stays open.
    default:
      return false;
  }
}

namespace {
// Points at the box on RunPrintJob's stack while that box is shown, and must be null again before
// RunPrintJob returns.
CMapPrintProgress* g_printProgress = nullptr;

// While the box is up the user's input is read between bands and pages.
bool PumpUserInput()
{
  AfxPumpMessages();
  // False ends the loop in PrintAbortProc after this one call.
  return false;
}
}  // namespace

CMapPrintProgress::CMapPrintProgress(CPlotDoc* doc, const std::string& device, const char* output)
    : CDialog(549, nullptr), m_doc(doc)
{
  const char* format = LoadStringText(7011);
  const std::string name = doc && !doc->m_path.IsEmpty() ? std::filesystem::path(doc->m_path.c_str()).filename().string()
                                                         : std::string("Map");
  char text[600];
  std::snprintf(text, sizeof text, format ? format : "Printing '%s' on the", name.c_str());
  m_document = text;
  m_device = device.empty() ? "Unknown device" : device;
  if (output && *output)
    m_device += " to '" + std::string(output) + "'";
}

bool CMapPrintProgress::Open(CWnd* owner)
{
  if (!Create(549, owner))
    return false;
  SetDlgItemText(100, m_document.c_str());
  SetDlgItemText(101, m_device.c_str());
  ShowWindow(SW_SHOW);
  return true;
}

// The base class's OnCancel is not called, because RunPrintJob owns the box and destroys it once
// the pages have stopped. Disabling the button keeps it from being pressed again until then.
void CMapPrintProgress::OnCancel()
{
  // the job ends itself at its next check; the box goes with it
  if (m_doc)
    m_doc->m_printingCancelled = true;
  if (CWnd* cancel = GetDlgItem(IDCANCEL))
    cancel->EnableWindow(FALSE);
}

std::string CMapPrintProgress::Line(int which) const
{
  CString text;
  GetDlgItemText(which == 0 ? 100 : 101, text);
  return text.c_str();
}

CMapPrintProgress* CurrentMapPrintProgress() { return g_printProgress; }

bool RunPrintJob(CLoxmerePrintDialog& dlg, CPlotDoc* doc, const char* output)
{
  PrinterContext pc = OpenPrinter(dlg, output);
  if (!pc.hdc) {
    ReportError(5032);
    return false;
  }
  DOCINFOA info{sizeof(DOCINFOA), doc->m_path.IsEmpty() ? "Map" : doc->m_path.c_str(), output, nullptr, 0};
  // Reset before StartDoc, or the cancel of an earlier job would end this one at its first check.
  doc->m_printingCancelled = false;
  if (StartDoc(pc.hdc, &info) <= 0) {
    DeleteDC(pc.hdc);
    ReportError(5032);
    return false;
  }
  // GDI passes no document to PrintAbortProc, so it is set globally before the procedure is
  // installed and taken out after the last page.
  SetPrintAbortDocument(doc);
  SetAbortProc(pc.hdc, PrintAbortProc);
  CWnd* owner = AfxGetMainWnd();
  CMapPrintProgress progress(doc, dlg.GetDeviceName().c_str(), output);
  const bool boxShown = progress.Open(owner);
  if (boxShown) {
    g_printProgress = &progress;
    // The box is modeless, so disabling the main window is what keeps the user from working in it
    // while messages are pumped.
    if (owner)
      owner->EnableWindow(FALSE);
  }
  const bool ownPump = !HasPrintInputPump();
  if (ownPump)
    SetPrintInputPump(PumpUserInput);
  CHdcPrintTarget target(pc.hdc);
  PrintJob job;
  job.doc = doc;
  job.target = &target;
  job.printWidth = pc.width;
  job.printHeight = pc.height;
  job.selectionOnly = dlg.m_selectionOnly;
  job.rangeMode = dlg.m_tileRangeMode;
  job.from = dlg.m_from;
  job.to = dlg.m_to;
  job.selection = dlg.m_tileSelection;
  job.page = doc->m_pageRect;
  job.sheet.offsetX = GetDeviceCaps(pc.hdc, PHYSICALOFFSETX);
  job.sheet.offsetY = GetDeviceCaps(pc.hdc, PHYSICALOFFSETY);
  job.sheet.width = GetDeviceCaps(pc.hdc, PHYSICALWIDTH);
  job.sheet.height = GetDeviceCaps(pc.hdc, PHYSICALHEIGHT);
  HDC hdc = pc.hdc;
  job.keepGoing = [hdc] { return PrintAbortProc(hdc, 0) != FALSE; };
  bool ok;
  if (dlg.m_method == 2) {
    // This layout must equal the one from GetTileLayout, down to the pixel added on each side.
    // Otherwise the tile numbers picked in the dialog would stand for other parts of the map.
    TileLayout layout;
    layout.area = dlg.m_printArea;
    layout.printWidth = pc.width;
    layout.printHeight = pc.height;
    layout.dpiX = pc.dpiX;
    layout.dpiY = pc.dpiY;
    layout.scale = dlg.m_scale;
    layout.overlapX = dlg.m_overlapX;
    layout.overlapY = dlg.m_overlapY;
    const int px = (g_logPerInch + pc.dpiX - 1) / pc.dpiX, py = (g_logPerInch + pc.dpiY - 1) / pc.dpiY;
    layout.area = RECT{layout.area.left - px, layout.area.top - py, layout.area.right + px, layout.area.bottom + py};
    ok = PrintTiles(job, layout);
  } else {
    ok = PrintSinglePage(job, dlg.m_method, dlg.m_method == 3 ? dlg.m_viewArea : dlg.m_printArea, dlg.m_scale,
                         pc.dpiX, pc.dpiY);
  }
  SetPrintAbortDocument(nullptr);
  if (ownPump)
    SetPrintInputPump(nullptr);
  if (boxShown) {
    g_printProgress = nullptr;
    // Enabled before the box is destroyed, since Windows does not activate a disabled owner when
    // the active window goes away.
    if (owner)
      owner->EnableWindow(TRUE);
    progress.DestroyWindow();
  }
  // When job.aborted is set, PrintTilePage has already aborted the document. What remains is a
  // tile layout refused before its first page, with the document still open.
  if (!ok || job.aborted) {
    if (!job.aborted)
      AbortDoc(pc.hdc);
    DeleteDC(pc.hdc);
    return false;
  }
  const int end = EndDoc(pc.hdc);
  DeleteDC(pc.hdc);
  if (end <= 0)
    return ReportPrintError(end, 963, false);
  return true;
}

bool PrintDocumentCommand(CPlotDoc* doc, const RECT* viewArea)
{
  if (!doc)
    return false;
  CLoxmerePrintDialog dlg(doc, AfxGetMainWnd());
  if (viewArea)
    dlg.m_viewArea = *viewArea;
  // started to print to a named printer (the shell's print-to command): the
  // dialog opens on that printer
  const CMapCommandLineInfo& info = g_app.m_cmdInfo;
  if (info.m_nShellCommand == CMapCommandLineInfo::FilePrintTo && !info.m_strPrinterName.IsEmpty())
    dlg.SelectPrinter(info.m_strPrinterName);
  if (dlg.DoModal() != IDOK)
    return false;
  // Saved before the file is chosen, so cancelling the file dialog prints nothing but keeps the
  // new settings.
  dlg.SaveSettings();
  std::string output;
  if (dlg.GetDeviceName() == "Print to PDF") {
    CFileDialog file(FALSE, "pdf", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "PDF Files (*.pdf)|*.pdf||",
                     AfxGetMainWnd());
    if (file.DoModal() != IDOK)
      return false;
    output = file.GetPathName().c_str();
  }
  return RunPrintJob(dlg, doc, output.c_str());
}

namespace {
constexpr UINT kPrintDirect = ID_FILE_PRINT_DIRECT;  // 57608, the class library's print-direct command
class CPrintCommands : public CCmdTarget {
 public:
  // 1006 (F4), 57607 and the print-direct command 57608: the same printing;
  // the view takes the focus again afterwards except after 57608.
  void OnPrint(UINT id)
  {
    CView* view = g_app.m_pActiveView;
    CPlotDoc* doc = GetCurrentPlotDoc();
    // the View method prints what the map window shows
    RECT shown;
    const RECT* viewArea = nullptr;
    auto* plotView = dynamic_cast<CPlotView*>(view);
    // The view's rectangle counts only if the view shows the document being printed; otherwise
    // viewArea stays null and the View method uses the print area.
    if (plotView && doc && plotView->GetDocument() == doc && plotView->GetSafeHwnd()) {
      RECT client;
      plotView->GetViewClientRect(&client);
      plotView->DeviceToLogical(&client);
      shown = RECT{std::min(client.left, client.right), std::min(client.top, client.bottom),
                   std::max(client.left, client.right), std::max(client.top, client.bottom)};
      if (shown.right > shown.left && shown.bottom > shown.top)
        viewArea = &shown;
    }
    PrintDocumentCommand(doc, viewArea);
    // The active view may have changed while the dialog or the job ran. It is compared before it
    // is used, because the pointer to a closed view would no longer be valid.
    if (id != kPrintDirect && view && view == g_app.m_pActiveView && view->GetSafeHwnd())
      view->SetFocus();
  }
  void OnUpdatePrint(CCmdUI* ui) { ui->Enable(GetCurrentPlotDoc() != nullptr); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPrintCommands, CCmdTarget)
ON_COMMAND_RANGE(ID_FILE_PRINT, kPrintDirect, OnPrint)
ON_COMMAND_RANGE(1006, 1006, OnPrint)
ON_UPDATE_COMMAND_UI_RANGE(ID_FILE_PRINT, kPrintDirect, OnUpdatePrint)
ON_UPDATE_COMMAND_UI(1006, OnUpdatePrint)
END_MESSAGE_MAP()
CPrintCommands g_printCommands;
}  // namespace

void InstallPrintCommands()
{
  // Keeps a second call from registering the target twice. g_printCommands is a static object, so
  // its registered address stays valid.
  static bool done = false;
  if (done)
    return;
  done = true;
  AddMapCommandTarget(&g_printCommands);
}
