// The calibration-limits tool and its dialog.
#include "calibration/DigitizeLimits.h"

#include <cstdlib>
#include <utility>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "mapview/ZoomCommands.h"
#include "tools/ToolFeedback.h"
#include "vazudur2/Gdi.h"
#include "view/DrawingContexts.h"
#include "win/crtformat.h"
#include "win/messages.h"

namespace {

// Lets the user give two opposite corners of a calibration by clicking the map and typing their
// values. The tool and its dialog share one CalibrationState, held by the dialog: clicks write
// page points into its page rectangle and refresh the source cells, while the typed destination
// cells are read only on OK. OK checks and orders both rectangles, Cancel skips that, and each
// hands a copy of the state to ResumeCalibration, which ends the tool. The dialog then stays
// alive, hidden, until another tool's dialog replaces it.
std::string Number(double v) { return lxwin::CrtFormat("%.9lG", v); }

// A dialog whose tool has ended; it goes when the next one ends, so that a
// dialog is never deleted while one of its own handlers runs.
// Kept past the end of the program's windows: never destroyed at exit.
std::unique_ptr<CDigitizeLimitsDlg>& RetiredDialog()
{
  static auto* retired = new std::unique_ptr<CDigitizeLimitsDlg>();
  return *retired;
}

// A page point in the corner units of the state: longitude/latitude for a
// projected map shown in degrees, metres for one shown in linear units.
GPOINT PageToCornerUnits(const CPlotDoc& doc, const CProjection& projection, GPOINT page)
{
  // The page point becomes map units first, since both projection steps start from those. Without
  // a projected system the map units are returned unchanged.
  GPOINT p = page;
  PageToMap(doc, &p, &p, 1);
  if (projection.IsProjected()) {
    if (doc.m_coordDisplayUnits > 3)
      ProjectedToMetres(&p, 1, projection, false);
    else
      projection.Inverse(reinterpret_cast<PROJPOINT*>(&p), 1);
  }
  return p;
}

// The source of a row: row 0 upper right (right, top), row 1 lower left.
GPOINT Source(const GRECT& r, int row) { return row == 0 ? GPOINT{r.right, r.top} : GPOINT{r.left, r.bottom}; }

void DrawMarker(HDC hdc, POINT c)
{
  // Half the length of each arm, scaled to the screen: at 96 dpi 50 * 96 / 1000 = 4.8 rounds to 5,
  // so an arm is 2 * 5 + 1 = 11 pixels with the point in its middle.
  const int a = MulDiv(50, g_screenDpiX, 1000), b = MulDiv(50, g_screenDpiY, 1000);
  const COLORREF red = RGB(255, 0, 0);
  PatBlt(hdc, c.x - a, c.y, 2 * a + 1, 1, PATCOPY, red);
  PatBlt(hdc, c.x, c.y - b, 1, 2 * b + 1, PATCOPY, red);
}

}  // namespace

// --- The dialog (506) -----------------------------------------------------------

CDigitizeLimitsDlg::CDigitizeLimitsDlg() : CLXDialog(506, nullptr) {}

void CDigitizeLimitsDlg::DoDataExchange(CDataExchange* pDX) { DDX_Control(pDX, 102, m_list); }

BOOL CDigitizeLimitsDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  static const char* const headers[] = {"Corner", "Source X", "Source Y", "Destination X", "Destination Y"};
  static const int widths[] = {15, 15, 15, 15, 15};
  m_list.InsertColumns(headers, widths, 5);
  // Index 0 is the upper right corner and 1 the lower left, the same order as the list rows and as
  // Source.
  GPOINT corners[2] = {Source(state.pageRect, 0), Source(state.pageRect, 1)};
  if (doc)
    PageToMap(*doc, corners, corners, 2);
  if (!state.projection.IsNone()) {
    // These branches convert as PageToCornerUnits does, so a later click replaces a cell with a
    // value in the same units.
    if (state.projection.IsProjected() && doc && doc->m_coordDisplayUnits > 3) {
      ProjectedToMetres(corners, 2, state.projection, false);
      SetDlgItemText(101, "Units:  Meters");
    } else {
      if (state.projection.IsProjected()) {
        CProjection temporary;
        temporary.params = state.projection.params;
        // Fewer than one converted point brings a warning only; the dialog still opens with what
        // the array then holds.
        if (temporary.Inverse(reinterpret_cast<PROJPOINT*>(corners), 2) < 1)
          ShowWarning(5143, "The current corners are", "");
      }
      SetDlgItemText(101, "Units:  Lat/Lon");
    }
  }
  static const char* const names[] = {"Upper right", "Lower left"};
  for (int row = 0; row < 2; ++row) {
    LVITEM item{};
    const std::string x = Number(corners[row].x), y = Number(corners[row].y);
    // The destination starts as a copy of the source, so a corner the user doesn't edit maps onto
    // itself. AddRow4 fills the first four columns, and the fifth, destination Y, is set
    // separately.
    m_list.AddRow4(item, names[row], x.c_str(), y.c_str(), x.c_str(), row);
    m_list.SetItemText(row, 4, y.c_str());
  }
  // The marked row decides which corner a click sets, so the first click goes to the upper right.
  m_list.SetMarkedRow(0);
  EnableOk();
  return TRUE;
}

void CDigitizeLimitsDlg::SetSource(int row, const GPOINT& value)
{
  m_list.SetItemText(row, 1, Number(value.x).c_str());
  m_list.SetItemText(row, 2, Number(value.y).c_str());
}

void CDigitizeLimitsDlg::EnableOk()
{
  // Page y grows downwards, so bottom must exceed top. Clicks at (900, 100) for the upper right
  // and (200, 700) for the lower left pass; a zero width or height doesn't. The typed destinations
  // play no part here.
  if (CWnd* ok = GetDlgItem(IDOK))
    ok->EnableWindow(state.pageRect.right > state.pageRect.left && state.pageRect.bottom > state.pageRect.top);
}

void CDigitizeLimitsDlg::OnOK()
{
  CurrentDocScope scope(doc, ProgramContext().GetCurrentView(true));
  // atof turns an empty or non-numeric cell into 0.
  const auto cell = [&](int row, int column) { return std::atof(m_list.GetItemText(row, column).GetString()); };
  GRECT& map = state.mapRect;
  map.right = cell(0, 3);
  map.top = cell(0, 4);
  map.left = cell(1, 3);
  map.bottom = cell(1, 4);
  // A refusal leaves the dialog open. The map rectangle is already overwritten by then, but the
  // next OK reads all four cells again.
  if (!CheckCalibrationLatLon(&state.projection.params.type, map))
    return;
  GRECT& page = state.pageRect;
  if ((map.right == map.left && map.bottom == map.top) || (page.right == page.left && page.bottom == page.top)) {
    SET_ERRLOC();
    ReportError(5065);
    return;
  }
  // Page and map edges swap together, so each page edge keeps its own map value: page 900..200
  // with map 10..20 becomes page 200..900 with map 20..10.
  if (page.right < page.left) {
    std::swap(page.left, page.right);
    std::swap(map.left, map.right);
  }
  if (page.bottom < page.top) {
    std::swap(page.top, page.bottom);
    std::swap(map.top, map.bottom);
  }
  // Map y grows upwards, unlike page y, so top is normally the larger. Swapping only the map side
  // here undoes a mirrored axis, and so changes the calibration; that is why the user is asked,
  // and another answer keeps the mirrored values.
  if ((map.right < map.left || map.bottom > map.top) && AskOkCancel(5148) == 1) {
    if (map.right < map.left)
      std::swap(map.left, map.right);
    if (map.bottom > map.top)
      std::swap(map.top, map.bottom);
  }
  const CalibrationState resumed = state;
  ResumeCalibration(resumed, true);  // ends the tool: nothing of this dialog is used after it
}

void CDigitizeLimitsDlg::OnCancel()
{
  CurrentDocScope scope(doc, ProgramContext().GetCurrentView(true));
  // The state goes back with the corners clicked so far, unchecked, and typed destinations are not
  // read.
  const CalibrationState resumed = state;
  ResumeCalibration(resumed, false);
}

// --- The tool ---------------------------------------------------------------------

CDigitizeLimitsTool::CDigitizeLimitsTool(CPlotDoc* doc, const CalibrationState& state)
    : CTool(TOOL_DIGITIZER), m_doc(doc), m_dialog(std::make_unique<CDigitizeLimitsDlg>())
{
  SetCursor(LoadToolCursor(IDC_TOOL_CROSSHAIR));
  // The document and state must be set before Create, because OnInitDialog runs inside it and
  // fills the list from them.
  m_dialog->doc = doc;
  m_dialog->state = state;
  m_dialog->Create(506, nullptr);
  m_dialog->ShowWindow(SW_SHOW);
  if (auto* view = dynamic_cast<CPlotView*>(ProgramContext().GetCurrentView(true)))
    view->Invalidate(FALSE);
}

CDigitizeLimitsTool::~CDigitizeLimitsTool()
{
  auto* view = dynamic_cast<CPlotView*>(ProgramContext().GetCurrentView(true));
  if (view && view->GetSafeHwnd())
    view->Invalidate(FALSE);
  if (CMapStatusBar* bar = GetMapStatusBar())
    bar->ShowObjectInfo(nullptr);
  // The window outlives the tool, so it has to be hidden here rather than left to its destructor.
  if (m_dialog->GetSafeHwnd())
    m_dialog->ShowWindow(SW_HIDE);
  RetiredDialog() = std::move(m_dialog);
}

void CDigitizeLimitsTool::OnKeyDown(CPlotView*, UINT key, UINT, UINT)
{
  // The cursor announces what a click would do with the key held: Shift zooms in by 2, Ctrl zooms
  // out by 0.5.
  if (key == VK_SHIFT)
    m_doc->SetToolCursor(LoadToolCursor(IDC_TOOL_FIRST));
  else if (key == VK_CONTROL)
    m_doc->SetToolCursor(LoadToolCursor(IDC_TOOL_FIRST + 1));
  // Every other key, Esc too, leaves the tool and its dialog as they are.
}

void CDigitizeLimitsTool::OnKeyUp(CPlotView*, UINT key, UINT, UINT)
{
  if (key == VK_SHIFT || key == VK_CONTROL)
    m_doc->SetToolCursor(LoadToolCursor(IDC_TOOL_CROSSHAIR));
}

void CDigitizeLimitsTool::OnMouseMove(CPlotView* view, UINT, POINT point)
{
  if (!view || view != ProgramContext().GetCurrentView(true))
    return;
  POINT logical = point;
  view->DeviceToLogical(&logical, 1);
  GPOINT p{double(logical.x), double(logical.y)};
  // The status bar shows plain map units; the conversion to degrees or metres used for the
  // dialog's cells is not applied here.
  PageToMap(*m_doc, &p, &p, 1);
  if (CMapStatusBar* bar = GetMapStatusBar())
    bar->SetPaneTextNow(2, lxwin::CrtFormat("X=%lG, Y=%lG", p.x, p.y).c_str());
}

void CDigitizeLimitsTool::OnLButtonDown(CPlotView* view, UINT flags, POINT point)
{
  POINT logical = point;
  view->DeviceToLogical(&logical, 1);
  // Shift is tested first, so Shift and Ctrl together zoom in. A zoom click leaves the corners
  // alone.
  if (flags & MK_SHIFT) {
    ZoomViewBy(logical.x, logical.y, 2);
    return;
  }
  if (flags & MK_CONTROL) {
    ZoomViewBy(logical.x, logical.y, 0.5);
    return;
  }
  CDigitizeLimitsDlg& d = *m_dialog;
  // The mark stays where it is after a click, so clicking again corrects the same corner; a right
  // click moves on to the other.
  int row = d.m_list.GetMarkedRow();
  if (row < 0)
    row = 0;
  d.m_list.EnsureVisible(row, FALSE);
  // The converted value is only for display. The state keeps the raw page point, which the markers
  // and OK work with.
  const GPOINT value = PageToCornerUnits(*m_doc, d.state.projection, GPOINT{double(logical.x), double(logical.y)});
  if (row == 0) {
    d.state.pageRect.right = logical.x;
    d.state.pageRect.top = logical.y;
  } else {
    d.state.pageRect.left = logical.x;
    d.state.pageRect.bottom = logical.y;
  }
  d.EnableOk();
  view->Invalidate(FALSE);
  d.SetSource(row, value);
}

bool CDigitizeLimitsTool::OnRButtonDown(CPlotView*, UINT flags, POINT)
{
  CDigitizeLimitsDlg& d = *m_dialog;
  // A right click only moves the mark: none (negative) gives row 0, 0 gives 1, and 1 gives 0.
  const int marked = d.m_list.GetMarkedRow();
  // With or without Ctrl: no mark or the lower row gives the upper one.
  const int row = marked == 0 ? 1 : 0;
  d.m_list.EnsureVisible(row, FALSE);
  d.m_list.SetMarkedRow(row);
  return true;
}

void CDigitizeLimitsTool::DrawFeedback(CPlotView* view, HDC hdc)
{
  if (!hdc)
    return;
  for (int row = 0; row < 2; ++row) {
    const GPOINT s = Source(m_dialog->state.pageRect, row);
    POINT p{static_cast<int>(s.x), static_cast<int>(s.y)};
    // Converting to device pixels before drawing keeps the markers the same size at every zoom.
    view->LogicalToDevice(&p, 1);
    DrawMarker(hdc, p);
  }
}

bool StartDigitizeLimits(CPlotDoc* doc, const CalibrationState& state)
{
  if (!doc)
    return false;
  auto* tool = new CDigitizeLimitsTool(doc, state);
  if (doc->PushTool(tool))
    return true;
  // A refused tool is still owned here. Deleting it also hides the dialog that its constructor has
  // already shown.
  delete tool;
  return false;
}

void InstallDigitizeLimits() { StartDigitizeLimitsEntry() = StartDigitizeLimits; }
