/*
 * Turns the scale dialog's entries into one stretch of the map per axis. Prepare measures the
 * document into display units and logical units per display unit; TakeScales then reconciles
 * scales and lengths for the chosen method, ComputeTarget turns them into the rectangle the map
 * will fill, and ApplyScale checks it and changes the document. These steps depend on each other
 * in that order, and the values from Prepare go stale once the map is rescaled. While the window
 * is open, the boxes update one another through their text, with m_guard stopping a box filled by
 * code from being taken for the user's typing.
 */
#include "furniture/ScaleDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "VoDivUze3/SpinCtrls.h"
#include "afx/CmdTarget.h"
#include "afx/Controls.h"
#include "base/Geometry.h"
#include "base/Rounding.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "base/Units.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerUndo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "furniture/MapScale.h"
#include "mapview/PlotView.h"
#include "shell/DialogHelpers.h"
#include "win/messages.h"

namespace {

// The position in each list is the value of the matching enum in the header, because GetCurSel is
// stored directly as m_relation or m_method. Reordering the texts would change what a choice does.
const char* const kRelations[] = {"1:1", "Not 1:1", "Current"};
const char* const kMethods[] = {"X/Y scale", "Fit to page", "Representative fraction scale"};

// Widened to double before the subtraction, so limits far apart cannot overflow an integer.
double DrawingSpace() { return static_cast<double>(g_logSpaceMax) - g_logSpaceMin; }

double Midpoint(LONG a, LONG b) { return static_cast<double>(MidpointInt(a, b)); }

class CScaleCommands : public CCmdTarget {
 public:
  void OnScale()
  {
    if (CPlotDoc* doc = GetCurrentPlotDoc())
      RunScaleCommand(doc);
  }
  void OnUpdateScale(CCmdUI* ui)
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
    // A non-null layer implies a non-null doc, so the last test can use doc without checking it
    // again.
    ui->Enable(layer && !layer->IsLocked() && layer->GetMapType() != MAP_PRISM && doc->AnyLayerHasObjects(false));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CScaleCommands, CCmdTarget)
ON_COMMAND(1245, OnScale)
ON_UPDATE_COMMAND_UI(1245, OnUpdateScale)
END_MESSAGE_MAP()

CScaleCommands g_scaleCommands;

}  // namespace

// Defined here so that the header needs no spin control declarations; the destructor must
// therefore stay in this file, where the type is complete.
struct CScaleDlg::Spins {
  vkc::CSpinDoubleCtrl x, y;
};

CScaleDlg::CScaleDlg(CPlotDoc* doc, CWnd* parent) : CLXDialog(IDD_SCALE, parent), m_doc(doc)
{
  EnsureProgramDialogs();
}

// m_spins is created with the window, so it is still null for a script that never opens one, and
// deleting null does nothing.
CScaleDlg::~CScaleDlg() { delete m_spins; }

// Takes the starting state from the document and overwrites the scales, lengths, relation and
// fraction, but leaves m_method alone. It must succeed before the other steps, since they divide
// by or multiply with what it measures.
bool CScaleDlg::Prepare()
{
  CurrentDocScope scope(m_doc, nullptr);
  if (!m_doc->AnyLayerHasObjects(false))
    return false;
  // The bounds are computed afresh because m_mapFrame.bounds is read on the next line and
  // everything below is derived from it.
  m_doc->ComputeBounds(true, true, false, true, true, true, true, true);
  m_bounds = m_doc->m_mapFrame.bounds;
  if (m_bounds.right <= m_bounds.left || m_bounds.bottom <= m_bounds.top)
    return false;
  GPOINT b[2] = {{double(m_bounds.left), double(m_bounds.top)}, {double(m_bounds.right), double(m_bounds.bottom)}};
  PageToCoordUnits(*m_doc, b, 2);
  // The conversion may flip an axis, so the corners are sorted again rather than assumed to keep
  // their order.
  m_xMin = std::min(b[0].x, b[1].x), m_xMax = std::max(b[0].x, b[1].x);
  m_yMin = std::min(b[0].y, b[1].y), m_yMax = std::max(b[0].y, b[1].y);
  GPOINT l[2] = {b[0], b[1]};
  const MapFrameRecord& frame = m_doc->m_mapFrame;
  // With a clipping outline of at least three points, the lengths describe the outline's box,
  // while m_xMin to m_yMax still cover the whole bounds.
  if ((frame.flags & MFF_CLIP_OUTLINE) && frame.outline.points && frame.outline.count > 2) {
    l[0] = GPOINT{frame.outline.bounds.left, frame.outline.bounds.top};
    l[1] = GPOINT{frame.outline.bounds.right, frame.outline.bounds.bottom};
    PageToCoordUnits(*m_doc, l, 2);
  }
  m_limits = GRECT{std::min(l[0].x, l[1].x), std::max(l[0].y, l[1].y), std::max(l[0].x, l[1].x),
                   std::min(l[0].y, l[1].y)};
  if (!LogicalUnitsPerDisplayUnit(*m_doc, &m_initialXPerUnit, &m_initialYPerUnit))
    return false;
  m_xPerUnit = m_initialXPerUnit, m_yPerUnit = m_initialYPerUnit;
  const double unit = m_doc->PageToLogical(1);
  // Scale is display units per page unit. If a page unit is 1000 logical units and a display unit
  // takes 20 of them, the scale is 50; limits 200 display units wide then give a length of 1000 *
  // 200 / 50 = 4000.
  m_xScale = unit / m_initialXPerUnit;
  m_yScale = unit / m_initialYPerUnit;
  m_yOverX = m_yScale / m_xScale;
  // The two scales count as equal when they differ by less than 0.000001 in absolute terms.
  m_relation = std::fabs(m_xScale - m_yScale) < 1e-6 ? kOneToOne : kNotOneToOne;
  m_xLength = unit * LimitsWidth() / m_xScale;
  m_yLength = unit * LimitsHeight() / m_yScale;
  // Starts from the stored denominator, which stands if GetMapScale writes nothing.
  double n = m_doc->m_mapScaleDenominator;
  GetMapScale(m_doc, m_doc->GetPageUnits(), &n);
  m_fraction = m_initialFraction = n;
  return true;
}

// Brings scales and lengths into agreement for the method, without touching the document. False
// means a value that is not positive or an unknown method. The tests are written as !(v > 0) so
// that a NaN is refused as well.
bool CScaleDlg::TakeScales(bool lengthsGiven)
{
  const double unit = m_doc->PageToLogical(1);
  const double w = LimitsWidth(), h = LimitsHeight();
  switch (m_method) {
    case kXYScale:
      if (lengthsGiven) {
        if (!(m_xLength > 0))
          return false;
        m_xScale = unit * w / m_xLength;
        // X leads: with 1:1 or Current a given Y length is ignored, and it is replaced below by
        // the one that follows from the derived Y scale.
        if (m_relation == kOneToOne)
          m_yScale = m_xScale;
        else if (m_relation == kCurrent)
          m_yScale = m_xScale * m_yOverX;
        else if (m_yLength > 0)
          m_yScale = unit * h / m_yLength;
        else
          return false;
      }
      if (!(m_xScale > 0) || !(m_yScale > 0))
        return false;
      m_xLength = unit * w / m_xScale;
      m_yLength = unit * h / m_yScale;
      return true;
    case kFitToPage: {
      const RECT& page = m_doc->GetPageRect();
      // One inch is taken off each page dimension, which leaves half an inch on each side once
      // ComputeTarget has centred the limits.
      m_xLength = static_cast<double>(page.right - page.left) - g_logPerInch;
      m_yLength = static_cast<double>(page.bottom - page.top) - g_logPerInch;
      if (!(m_xLength > 0) || !(m_yLength > 0))
        return false;
      const double xFits = unit * w / m_xLength, yFits = unit * h / m_yLength;
      m_xScale = xFits, m_yScale = yFits;
      // Keeping the current ratio, the width is fitted first and the height takes over if it would
      // overflow. With unit 1000, limits 100 by 100, room of 10000 by 5000 and ratio 1, the width
      // asks for scale 10, but the height would then be 10000, so both scales become 20 and the
      // map is 5000 by 5000.
      if (m_relation == kCurrent) {
        m_yScale = xFits * m_yOverX;
        if (unit * h / m_yScale > m_yLength) {
          m_yScale = yFits;
          m_xScale = yFits / m_yOverX;
        }
        m_xLength = unit * w / m_xScale;
        m_yLength = unit * h / m_yScale;
      }
      return true;
    }
    case kRepresentativeFraction:
      // Both axes are multiplied by the same factor for a fraction, so the present ratio is kept
      // whatever relation was chosen.
      m_relation = kCurrent;
      return m_fraction > 0;
    default:
      return false;
  }
}

// Needs the values TakeScales leaves behind. It only fills m_xPerUnit, m_yPerUnit and m_target, so
// it can be run as a trial before anything is changed.
void CScaleDlg::ComputeTarget()
{
  if (m_method == kRepresentativeFraction) {
    // A larger denominator shrinks the map: going from 1,000,000 to 2,000,000 halves the logical
    // units per display unit.
    m_xPerUnit = m_initialXPerUnit * m_initialFraction / m_fraction;
    m_yPerUnit = m_initialYPerUnit * m_initialFraction / m_fraction;
  } else {
    // An axis without extent (a map of one line) follows the other.
    double x = LimitsWidth() > 0 ? m_xLength / LimitsWidth() : 0;
    double y = LimitsHeight() > 0 ? m_yLength / LimitsHeight() : 0;
    if (!(x > 0))
      x = y;
    if (!(y > 0))
      y = x;
    // Neither axis gave a usable size, so the map keeps its present one.
    if (!(x > 0))
      x = m_initialXPerUnit, y = m_initialYPerUnit;
    // The smaller value wins so that neither axis outgrows its length: 20 and 15 logical units per
    // display unit become 15 for both.
    if (m_relation == kOneToOne)
      x = y = std::min(x, y);
    m_xPerUnit = x, m_yPerUnit = y;
  }
  // The whole bounds are stretched here, not just the limits, and they grow or shrink around their
  // own centre.
  const double width = (m_xMax - m_xMin) * m_xPerUnit, height = (m_yMax - m_yMin) * m_yPerUnit;
  const double cx = Midpoint(m_bounds.left, m_bounds.right), cy = Midpoint(m_bounds.top, m_bounds.bottom);
  m_target = GRECT{cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2};
  if (m_method != kFitToPage)
    return;
  // The middle of the limits goes to the middle of the page.
  GPOINT c{(m_limits.left + m_limits.right) / 2, (m_limits.top + m_limits.bottom) / 2};
  // The conversion uses the document's transform from before the rescaling, so the point still has
  // to be carried through the same stretch about the centre. With centre 500, point 600 and a
  // stretch of 2 it lands at 700; a page middle of 400 then shifts the target by -300.
  CoordUnitsToPage(*m_doc, &c, 1);
  const double sx = width / std::max(1.0, double(m_bounds.right - m_bounds.left));
  const double sy = height / std::max(1.0, double(m_bounds.bottom - m_bounds.top));
  const GPOINT moved{cx + (c.x - cx) * sx, cy + (c.y - cy) * sy};
  const RECT& page = m_doc->GetPageRect();
  const double dx = Midpoint(page.left, page.right) - moved.x, dy = Midpoint(page.top, page.bottom) - moved.y;
  m_target.left += dx, m_target.right += dx;
  m_target.top += dy, m_target.bottom += dy;
}

// The target is tested before the undo scope opens, so a refused scale changes nothing in the
// document.
bool CScaleDlg::ApplyScale(bool lengthsGiven)
{
  CurrentDocScope scope(m_doc, nullptr);
  if (!TakeScales(lengthsGiven))
    return false;
  ComputeTarget();
  if (!IsInsideWorldLimits(m_target)) {
    ReportDrawingSpaceExceeded();
    return false;
  }
  CUndoScope undo(7315);  // "Scale"
  if (m_method == kRepresentativeFraction) {
    // The old denominator has to be recorded before the next line overwrites it.
    RecordUndoValue(&m_doc->m_mapScaleDenominator);
    m_doc->m_mapScaleDenominator = m_fraction;
  }
  RecordUndoDocumentCoordinates(m_doc);
  // Takes factors relative to the present size, not absolute scales, which is why the m_initial
  // values must describe the map as it is now.
  const bool scaled = ApplyMapScale(m_doc, m_xPerUnit / m_initialXPerUnit, m_yPerUnit / m_initialYPerUnit,
                                    GPOINT{m_target.left, m_target.top});
  undo.End(scaled);
  return scaled;
}

// --- The window ------------------------------------------------------------

BOOL CScaleDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  // Filling the controls can send change notifications, and these must not start the recalculation
  // in OnCommand.
  m_guard = true;
  FillComboBox(static_cast<CComboBox*>(GetDlgItem(IDC_RELATION)), kRelations, 3, m_relation);
  FillComboBox(static_cast<CComboBox*>(GetDlgItem(IDC_METHOD)), kMethods, 3, m_method);
  const char* per = m_doc->GetPageUnits() == PU_INCHES ? "1.0 in. =" : "1.0 cm. =";
  SetDlgItemText(IDC_X_UNIT_LABEL, per);
  SetDlgItemText(IDC_Y_UNIT_LABEL, per);
  const char* name = GetCoordUnitName(!m_doc->m_mapFrame.coordSystem.IsNone(), m_doc->m_coordDisplayUnits);
  SetDlgItemText(IDC_X_UNIT_NAME, name);
  SetDlgItemText(IDC_Y_UNIT_NAME, name);
  if (!m_spins)
    m_spins = new Spins;
  CDataExchange dx(this, FALSE);
  vkc::DDX_SpinPageUnits(&dx, IDC_X_LENGTH_SPIN, m_spins->x, 0.25, 240, 0.25, vkc::SPIN_CLAMP);
  vkc::DDX_SpinPageUnits(&dx, IDC_Y_LENGTH_SPIN, m_spins->y, 0.25, 240, 0.25, vkc::SPIN_CLAMP);
  m_guard = false;
  ShowValues();
  return TRUE;
}

// Clears m_guard at the end instead of restoring it, so call it only when no outer guard has to
// stay on.
void CScaleDlg::ShowValues()
{
  m_guard = true;
  static_cast<CComboBox*>(GetDlgItem(IDC_RELATION))->SetCurSel(m_relation);
  static_cast<CComboBox*>(GetDlgItem(IDC_METHOD))->SetCurSel(m_method);
  SetDlgItemDouble(this, IDC_X_SCALE, "%.14lG", m_xScale);
  SetDlgItemDouble(this, IDC_Y_SCALE, "%.14lG", m_yScale);
  SetDlgItemDouble(this, IDC_RF, "%.14lG", m_fraction);
  // Reads the text of the scale box, so the scales have to be written first.
  LengthFromScale(IDC_X_SCALE, IDC_X_LENGTH, LimitsWidth());
  LengthFromScale(IDC_Y_SCALE, IDC_Y_LENGTH, LimitsHeight());
  EnableForMethod();
  m_guard = false;
}

void CScaleDlg::EnableForMethod()
{
  auto* methods = static_cast<CComboBox*>(GetDlgItem(IDC_METHOD));
  // Asks the combo box because m_method is not updated until ExchangeFromControls runs.
  const int method = methods ? methods->GetCurSel() : m_method;
  const bool xy = method == kXYScale, rf = method == kRepresentativeFraction;
  for (int id : {IDC_X_SCALE, IDC_X_LENGTH, IDC_X_LENGTH_SPIN, IDC_Y_SCALE, IDC_Y_LENGTH, IDC_Y_LENGTH_SPIN})
    EnableDlgItemRange(this, id, id, xy);
  EnableDlgItemRange(this, IDC_RF_LABEL, IDC_RF, rf);
  if (rf) {
    // The earlier guard value is put back, as ShowValues calls this with the guard already on.
    const bool guarded = m_guard;
    m_guard = true;
    static_cast<CComboBox*>(GetDlgItem(IDC_RELATION))->SetCurSel(kCurrent);
    m_guard = guarded;
  }
  EnableDlgItemRange(this, IDC_RELATION, IDC_RELATION, !rf);
}

// Converts a length from page units to logical units. Text that is no number, a length that is not
// positive or one wider than the drawing space gives false and leaves *logical untouched.
bool CScaleDlg::ReadLength(int id, double* logical)
{
  char text[80] = {0};
  GetDlgItemText(id, text, 80);
  double v = 0;
  if (!dlghelp::ScanNumber(text, v))
    return false;
  v = m_doc->PageToLogical(v);
  if (!(v > 1.1754944e-38) || v > DrawingSpace())
    return false;
  *logical = v;
  return true;
}

void CScaleDlg::LengthFromScale(int scaleId, int lengthId, double extent)
{
  const bool guarded = m_guard;
  m_guard = true;
  char text[80] = {0};
  GetDlgItemText(scaleId, text, 80);
  double scale = 0;
  // Here -1 stands for an unreadable or non-positive scale; it fails the test below, and so the
  // length box is emptied.
  const double length = dlghelp::ScanNumber(text, scale) && scale > 0 ? m_doc->PageToLogical(extent) / scale : -1;
  if (length > 0 && length <= DrawingSpace())
    SetDlgItemPageLength2Dec(this, lengthId, length);
  else
    SetDlgItemText(lengthId, "");
  m_guard = guarded;
}

// The inverse of LengthFromScale. The guard matters here: setting the scale text raises EN_CHANGE,
// which would otherwise rewrite the length box while the user is still typing in it.
void CScaleDlg::ScaleFromLength(int lengthId, int scaleId, double extent)
{
  const bool guarded = m_guard;
  m_guard = true;
  double length = 0;
  if (ReadLength(lengthId, &length))
    SetDlgItemDouble(this, scaleId, "%.14lG", m_doc->PageToLogical(extent) / length);
  else
    SetDlgItemText(scaleId, "");
  m_guard = guarded;
}

// Carries a changed scale over to the other axis and then refreshes that axis's length; the caller
// has already matched the changed axis's own pair.
void CScaleDlg::FollowRelation(int changedScaleId)
{
  auto* relations = static_cast<CComboBox*>(GetDlgItem(IDC_RELATION));
  const int relation = relations ? relations->GetCurSel() : m_relation;
  if (relation == kNotOneToOne)
    return;
  const bool fromX = changedScaleId == IDC_X_SCALE;
  const int other = fromX ? IDC_Y_SCALE : IDC_X_SCALE;
  const bool guarded = m_guard;
  m_guard = true;
  if (relation == kOneToOne) {
    // The text itself is copied, so both boxes show identical digits, even for an unfinished
    // entry.
    CString text;
    GetDlgItemText(changedScaleId, text);
    SetDlgItemText(other, text.c_str());
  } else {
    char text[80] = {0};
    GetDlgItemText(changedScaleId, text, 80);
    double v = 0;
    // With a Y to X ratio of 1.5, an X scale of 50 gives Y 75, and a Y scale of 75 gives X 50.
    if (dlghelp::ScanNumber(text, v))
      SetDlgItemDouble(this, other, "%.14lG", fromX ? v * m_yOverX : v / m_yOverX);
    else
      SetDlgItemText(other, "");
  }
  if (fromX)
    LengthFromScale(IDC_Y_SCALE, IDC_Y_LENGTH, LimitsHeight());
  else
    LengthFromScale(IDC_X_SCALE, IDC_X_LENGTH, LimitsWidth());
  m_guard = guarded;
}

BOOL CScaleDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // Notifications caused by the dialog's own writes skip the recalculation and go straight to the
  // base class.
  if (m_guard)
    return CLXDialog::OnCommand(wParam, lParam);
  switch (id) {
    case IDC_X_SCALE:
    case IDC_Y_SCALE:
      if (code == EN_CHANGE) {
        const bool x = id == IDC_X_SCALE;
        LengthFromScale(id, x ? IDC_X_LENGTH : IDC_Y_LENGTH, x ? LimitsWidth() : LimitsHeight());
        FollowRelation(id);
        return TRUE;
      }
      break;
    case IDC_X_LENGTH:
    case IDC_Y_LENGTH:
      if (code == EN_CHANGE) {
        const bool x = id == IDC_X_LENGTH;
        ScaleFromLength(id, x ? IDC_X_SCALE : IDC_Y_SCALE, x ? LimitsWidth() : LimitsHeight());
        FollowRelation(x ? IDC_X_SCALE : IDC_Y_SCALE);
        return TRUE;
      }
      break;
    case IDC_METHOD:
      if (code == CBN_SELCHANGE) {
        EnableForMethod();
        return TRUE;
      }
      break;
    case IDC_RELATION:
      if (code == CBN_SELCHANGE) {
        // When the relation changes, the X scale is kept and Y is made to follow.
        FollowRelation(IDC_X_SCALE);
        return TRUE;
      }
      break;
    case IDC_APPLY:
      if (code == BN_CLICKED) {
        // Prepare must run again after a successful rescale: the next factors are relative to the
        // new size, and the old starting values would apply the change twice.
        if (ExchangeFromControls() && ApplyScale(false) && Prepare())
          ShowValues();
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

// Checks everything ApplyScale will need while the window is still there to show an error at the
// box. The document is not changed, though the members may already hold new values when it returns
// false.
bool CScaleDlg::ExchangeFromControls()
{
  double x = 0, y = 0, fraction = 0;
  HWND self = GetSafeHwnd();
  auto positive = [&](int id, double* v) {
    if (!GetDlgItemDouble(this, id, *v, 1, 0, 0))
      return false;  // 5042 at the box
    if (*v > 0)
      return true;
    ReportControlError(self, id, 5044, 0.0);
    return false;
  };
  m_method = static_cast<CComboBox*>(GetDlgItem(IDC_METHOD))->GetCurSel();
  m_relation = static_cast<CComboBox*>(GetDlgItem(IDC_RELATION))->GetCurSel();
  // GetCurSel gives -1 when nothing is selected.
  if (m_method < 0)
    m_method = kXYScale;
  if (m_relation < 0)
    m_relation = kOneToOne;
  // Both scales must be positive numbers whichever method is chosen; the fraction is read for its
  // own method only.
  if (!positive(IDC_X_SCALE, &x) || !positive(IDC_Y_SCALE, &y))
    return false;
  m_xScale = x, m_yScale = y;
  if (m_method == kRepresentativeFraction) {
    if (!positive(IDC_RF, &fraction))
      return false;
    m_fraction = fraction;
  }
  if (!TakeScales(false))
    return false;
  // A map under 250 logical units on either axis needs a confirmation; any answer but 1 keeps the
  // dialog open. The limit is divided by the units per inch for the message.
  if (m_method == kXYScale && (m_xLength < 250 || m_yLength < 250) &&
      AskYesNo(5056, 250.0 / g_logPerInch) != 1)
    return false;
  ComputeTarget();
  // Width and height are tested apart so that the report lands on the matching length box. Merely
  // touching the limit is already refused.
  if (m_target.left <= g_logSpaceMin || m_target.right >= g_logSpaceMax) {
    ReportDrawingSpaceExceeded(GetSafeHwnd(), IDC_X_LENGTH);
    return false;
  }
  if (m_target.top <= g_logSpaceMin || m_target.bottom >= g_logSpaceMax) {
    ReportDrawingSpaceExceeded(GetSafeHwnd(), IDC_Y_LENGTH);
    return false;
  }
  return true;
}

void CScaleDlg::OnOK()
{
  if (ExchangeFromControls())
    EndDialog(IDOK);
}

bool RunScaleCommand(CPlotDoc* doc)
{
  CScaleDlg dialog(doc);
  if (!dialog.Prepare() || dialog.DoModal() != IDOK)
    return false;
  // The window is closed by now, but the dialog object still holds the checked values, so the
  // lengths need not be taken as input.
  const bool scaled = dialog.ApplyScale(false);
  if (scaled)
    doc->InvalidateViews(nullptr);
  return scaled;
}

void InstallScaleCommand()
{
  // Later calls do nothing, so the target is registered once; it is a global object and outlives
  // the registration.
  static bool done = false;
  if (!done) {
    done = true;
    AddMapCommandTarget(&g_scaleCommands);
  }
}
