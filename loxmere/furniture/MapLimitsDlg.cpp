/*
 * Lets the user choose the rectangle, data limits or area that the map is clipped to, and hands
 * the choice to ApplyMapLimits. Prepare must run first: it measures the data and the present clip
 * in display units and picks the starting method. ExchangeFromControls then copies the window into
 * the members, and ApplyLimits turns those into map corners inside one undo step. OK closes the
 * window before applying, while Apply applies at once and prepares again from the changed
 * document. The flag m_guard keeps the dialog's own writes to its controls from being taken for
 * typing.
 */
#include "furniture/MapLimitsDlg.h"

#include <algorithm>
#include <cmath>

#include "afx/CmdTarget.h"
#include "base/Rounding.h"
#include "base/Undo.h"
#include "base/Units.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "furniture/MapScale.h"
#include "mapview/PlotView.h"
#include "objects/DisplayList.h"
#include "objects/GeometryBuffers.h"
#include "shell/DialogHelpers.h"
#include "win/messages.h"

bool CMapLimitsDlg::s_removeArea = false;

namespace {

// The one selected object of the active layer when it is an area of one ring.
DisplayObject* SelectedSingleRingArea(CPlotDoc* doc)
{
  PlotLayer* layer = doc->GetActiveLayer();
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  DisplayObject* area = list && list->GetSelectedCount() == 1 ? list->GetSelectedObject() : nullptr;
  if (!area || area->m_kind != DOK_AREA)
    return nullptr;
  GPOINT* v = nullptr;
  int rings = 0;
  CAutoBuffer points, counts;
  // More than two vertices are needed to enclose anything. The ring count starts at 0, and 0 is
  // accepted like 1.
  return area->GetDrawVertices(&v, &rings, &points, &counts, true) > 2 && rings <= 1 ? area : nullptr;
}

class CMapLimitsCommands : public CCmdTarget {
 public:
  void OnLimits()
  {
    if (CPlotDoc* doc = GetCurrentPlotDoc())
      RunMapLimitsCommand(doc);
  }
  void OnUpdateLimits(CCmdUI* ui)
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
    // The last test is also the one Prepare begins with, so an enabled command finds something to
    // measure.
    ui->Enable(layer && !layer->IsLocked() && layer->GetMapType() != MAP_PRISM &&
               layer->GetMapType() != MAP_CARTOGRAM && doc->AnyLayerHasObjects(false));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMapLimitsCommands, CCmdTarget)
ON_COMMAND(1246, OnLimits)
ON_UPDATE_COMMAND_UI(1246, OnUpdateLimits)
END_MESSAGE_MAP()

CMapLimitsCommands g_mapLimitsCommands;

}  // namespace

CMapLimitsDlg::CMapLimitsDlg(CPlotDoc* doc, CWnd* parent) : CLXDialog(IDD_MAP_LIMITS, parent), m_doc(doc)
{
  EnsureProgramDialogs();
}

bool CMapLimitsDlg::Prepare()
{
  CurrentDocScope scope(m_doc, nullptr);
  if (!m_doc->AnyLayerHasObjects(false))
    return false;
  // These flags match the ComputeBounds call in ApplyMapLimits, so the data limits offered here
  // are measured the same way as those its clip test compares with.
  m_doc->ComputeBounds(true, true, false, true, true, true, false, true);
  m_bounds = m_doc->m_mapFrame.bounds;
  // Sorting after the conversion is needed because the y axis may turn over: page top 100 and
  // bottom 500 can become 50 and 10, which must give a minimum of 10 and a maximum of 50.
  auto ordered = [&](GPOINT a, GPOINT b, double* x0, double* x1, double* y0, double* y1) {
    GPOINT p[2] = {a, b};
    PageToCoordUnits(*m_doc, p, 2);
    *x0 = std::min(p[0].x, p[1].x), *x1 = std::max(p[0].x, p[1].x);
    *y0 = std::min(p[0].y, p[1].y), *y1 = std::max(p[0].y, p[1].y);
  };
  ordered(GPOINT{double(m_bounds.left), double(m_bounds.top)}, GPOINT{double(m_bounds.right), double(m_bounds.bottom)},
          &m_dataXMin, &m_dataXMax, &m_dataYMin, &m_dataYMax);
  const MapFrameRecord& frame = m_doc->m_mapFrame;
  // A present clip is shown by the bounding box of its outline, even when the outline itself is
  // not a rectangle. Without a usable clip the data limits are copied.
  if ((frame.flags & MFF_CLIP_OUTLINE) && frame.outline.points && frame.outline.count > 2)
    ordered(GPOINT{frame.outline.bounds.left, frame.outline.bounds.top},
            GPOINT{frame.outline.bounds.right, frame.outline.bounds.bottom}, &m_xMin, &m_xMax, &m_yMin, &m_yMax);
  else
    m_xMin = m_dataXMin, m_xMax = m_dataXMax, m_yMin = m_dataYMin, m_yMax = m_dataYMax;
  m_areaOffered = SelectedSingleRingArea(m_doc) != nullptr;
  // Exact comparison is enough, since without a clip the four values are plain copies. The
  // selected area is not preset, even when it is offered.
  const bool same = m_xMin == m_dataXMin && m_xMax == m_dataXMax && m_yMin == m_dataYMin && m_yMax == m_dataYMax;
  m_method = same ? kDataLimits : kRectangle;
  return true;
}

bool CMapLimitsDlg::ApplyLimits()
{
  CurrentDocScope scope(m_doc, nullptr);
  GPOINT corners[2] = {{0, 0}, {0, 0}};
  const bool area = m_method == kSelectedArea;
  if (!area) {
    const bool data = m_method == kDataLimits;
    corners[0] = GPOINT{data ? m_dataXMin : m_xMin, data ? m_dataYMax : m_yMax};
    corners[1] = GPOINT{data ? m_dataXMax : m_xMax, data ? m_dataYMin : m_yMin};
    // The limits are checked again because a script can set them without passing
    // ExchangeFromControls. The negated form also refuses values that are not numbers.
    if (!(corners[1].x > corners[0].x) || !(corners[0].y > corners[1].y)) {
      SET_ERRLOC();
      ReportError(5077);
      return false;
    }
    if (!CoordUnitsToMap(*m_doc, m_doc->m_coordDisplayUnits, corners, 2, false))
      return false;
    // Page inches count upwards, as map coordinates do; the corners stay
    // top-left and bottom-right.
    const GPOINT a = corners[0], b = corners[1];
    corners[0] = GPOINT{std::min(a.x, b.x), std::max(a.y, b.y)};
    corners[1] = GPOINT{std::max(a.x, b.x), std::min(a.y, b.y)};
  } else if (!SelectedSingleRingArea(m_doc)) {
    return false;
  }
  // Opened after the checks, so refused limits start no undo step.
  CUndoScope undo(7318);  // "Limits"
  const bool done = ApplyMapLimits(m_doc, area, area && s_removeArea, corners[0], corners[1]);
  undo.End(done);
  return done;
}

// --- The window ------------------------------------------------------------

BOOL CMapLimitsDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  // Filling the boxes sends EN_CHANGE, which would otherwise switch the method to the rectangle.
  m_guard = true;
  SetDlgItemText(IDC_UNIT_NAME, GetCoordUnitName(!m_doc->m_mapFrame.coordSystem.IsNone(), m_doc->m_coordDisplayUnits));
  CheckDlgButton(IDC_REMOVE_AREA, s_removeArea ? 1 : 0);
  ShowLimits(m_method == kDataLimits);
  // The radio ids follow the order of Method: 106 plus kDataLimits (1) is 107. CheckedMethod
  // reverses this.
  CheckRadioButton(IDC_RECTANGLE, IDC_SELECTED_AREA, IDC_RECTANGLE + m_method);
  EnableForMethod();
  m_guard = false;
  return TRUE;
}

void CMapLimitsDlg::ShowLimits(bool data)
{
  // The former state is put back instead of false, because OnInitDialog and Apply call this with
  // the guard already set.
  const bool guarded = m_guard;
  m_guard = true;
  SetDlgItemDouble(this, IDC_X_MIN, "%.14lG", data ? m_dataXMin : m_xMin);
  SetDlgItemDouble(this, IDC_X_MAX, "%.14lG", data ? m_dataXMax : m_xMax);
  SetDlgItemDouble(this, IDC_Y_MIN, "%.14lG", data ? m_dataYMin : m_yMin);
  SetDlgItemDouble(this, IDC_Y_MAX, "%.14lG", data ? m_dataYMax : m_yMax);
  m_guard = guarded;
}

int CMapLimitsDlg::CheckedMethod()
{
  const int checked = GetCheckedRadioButton(IDC_RECTANGLE, IDC_SELECTED_AREA);
  // With no button checked the result is 0, which falls back to the rectangle.
  return checked >= IDC_RECTANGLE ? checked - IDC_RECTANGLE : kRectangle;
}

void CMapLimitsDlg::EnableForMethod()
{
  const int method = CheckedMethod();
  EnableDlgItemRange(this, IDC_SELECTED_AREA, IDC_SELECTED_AREA, m_areaOffered);
  // The boxes stay enabled for the data limits, so that typing in them can switch to the
  // rectangle.
  EnableDlgItemRange(this, IDC_X_MIN, IDC_Y_MAX, method != kSelectedArea);
  EnableDlgItemRange(this, IDC_REMOVE_AREA, IDC_REMOVE_AREA, method == kSelectedArea);
}

BOOL CMapLimitsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (m_guard)
    return CLXDialog::OnCommand(wParam, lParam);
  switch (id) {
    case IDC_RECTANGLE:
    case IDC_DATA_LIMITS:
    case IDC_SELECTED_AREA:
      if (code == BN_CLICKED) {
        // Going back to the rectangle leaves the data's numbers in the boxes as a starting point
        // for editing.
        if (id == IDC_DATA_LIMITS)
          ShowLimits(true);
        EnableForMethod();
        return TRUE;
      }
      break;
    case IDC_X_MIN:
    case IDC_X_MAX:
    case IDC_Y_MIN:
    case IDC_Y_MAX:
      if (code == EN_CHANGE) {
        // Typed limits are rectangular ones.
        m_guard = true;
        CheckRadioButton(IDC_RECTANGLE, IDC_SELECTED_AREA, IDC_RECTANGLE);
        EnableForMethod();
        m_guard = false;
        return TRUE;
      }
      break;
    case IDC_APPLY:
      if (code == BN_CLICKED) {
        if (!ExchangeFromControls())
          return TRUE;
        // Noted before Prepare runs, because Prepare chooses m_method anew.
        const bool removed = m_method == kSelectedArea && s_removeArea;
        // Prepare reads the limits back from the clipped document and finds out whether an area
        // can still be offered.
        if (ApplyLimits() && Prepare()) {
          m_guard = true;
          if (removed) {
            // Only rectangles or the data limits are left.
            CheckDlgButton(IDC_REMOVE_AREA, 0);
            m_method = kRectangle;
          }
          ShowLimits(false);
          CheckRadioButton(IDC_RECTANGLE, IDC_SELECTED_AREA, IDC_RECTANGLE + m_method);
          EnableForMethod();
          m_guard = false;
        }
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

// The limit members are written after the last check, so a refused entry leaves the former limits
// in place; m_method has changed by then.
bool CMapLimitsDlg::ExchangeFromControls()
{
  m_method = CheckedMethod();
  if (m_method == kSelectedArea) {
    s_removeArea = IsDlgButtonChecked(IDC_REMOVE_AREA) != 0;
    return true;
  }
  if (m_method == kDataLimits)
    return true;
  double v[4];
  const int ids[4] = {IDC_X_MIN, IDC_X_MAX, IDC_Y_MIN, IDC_Y_MAX};
  for (int i = 0; i < 4; ++i)
    if (!GetDlgItemDouble(this, ids[i], v[i], 1, 0, 0))
      return false;  // 5042 at the box
  HWND self = GetSafeHwnd();
  if (!(v[1] > v[0])) {
    ReportControlError(self, IDC_X_MIN, 5077);
    return false;
  }
  if (!(v[3] > v[2])) {
    ReportControlError(self, IDC_Y_MIN, 5077);
    return false;
  }
  // The limits at the map's scale, about the middle of the map, must stay
  // inside the drawing space.
  double perX = 1, perY = 1;
  // With 500 logical units per display unit, a width of 10 gives a half width of 2500, laid to
  // both sides of the middle. When no ratio can be found, this check is skipped.
  if (LogicalUnitsPerDisplayUnit(*m_doc, &perX, &perY)) {
    const double cx = MidpointInt(m_bounds.left, m_bounds.right), cy = MidpointInt(m_bounds.top, m_bounds.bottom);
    const double halfW = (v[1] - v[0]) * perX / 2, halfH = (v[3] - v[2]) * perY / 2;
    const struct {
      bool outside;
      int id;
    } sides[4] = {{cx - halfW <= g_logSpaceMin, IDC_X_MIN},
                  {cx + halfW >= g_logSpaceMax, IDC_X_MAX},
                  {cy - halfH <= g_logSpaceMin, IDC_Y_MIN},
                  {cy + halfH >= g_logSpaceMax, IDC_Y_MAX}};
    // The first side that fails is reported, and its box gets the message.
    for (const auto& side : sides) {
      if (side.outside) {
        ReportDrawingSpaceExceeded(self, side.id);
        return false;
      }
    }
  }
  m_xMin = v[0], m_xMax = v[1], m_yMin = v[2], m_yMax = v[3];
  return true;
}

void CMapLimitsDlg::OnOK()
{
  // Nothing is applied here; RunMapLimitsCommand does that once DoModal has returned IDOK.
  if (ExchangeFromControls())
    EndDialog(IDOK);
}

bool RunMapLimitsCommand(CPlotDoc* doc)
{
  CMapLimitsDlg dialog(doc);
  if (!dialog.Prepare() || dialog.DoModal() != IDOK)
    return false;
  return dialog.ApplyLimits();
}

void InstallMapLimitsCommand()
{
  // Repeated calls must not add the same command target twice.
  static bool done = false;
  if (!done) {
    done = true;
    AddMapCommandTarget(&g_mapLimitsCommands);
  }
}
