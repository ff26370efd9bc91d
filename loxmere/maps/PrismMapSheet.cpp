// The "Prism Map" property sheet and its "Prism Options" and "Light and
// Material" pages.
#include "maps/PrismMapSheet.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <utility>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/OwnerDraw.h"
#include "VoDivUze3/SpectrumCtrl.h"
#include "vazudur2/WindowDC.h"
#include "attributes/AttributeEdits.h"
#include "attributes/SamplePainters.h"
#include "shell/FileDialogs.h"
#include "shell/FileNameEdit.h"
#include "base/MemoryBlocks.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/PrismClasses.h"
#include "maps/PrismClassesDlg.h"
#include "maps/PrismMap.h"
#include "maps/MapTypeProtocol.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/ObjectUndo.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "thematic/ColorMapButton.h"
#include "thematic/LightDirCtl.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "view/DrawingContexts.h"
#include "win/crtformat.h"
#include "win/messages.h"
#include "objects/DL_Text.h"

namespace {

// The ids are numbered per dialog template, so the two pages reuse the same numbers: 104 is
// IDC_MINSPIN on Prism Options but IDC_HORZ on Light and Material. An id therefore means something
// only together with the window it is looked up in. IDC_APPLY belongs to the sheet's own button
// row, not to a page.
enum : int {
  IDC_MINHEIGHT = 101, IDC_MAXHEIGHT = 102, IDC_PREVIEW = 103, IDC_MINSPIN = 104, IDC_MAXSPIN = 105,
  IDC_EYEBAR = 106, IDC_TILTBAR = 107, IDC_TILTTEXT = 108, IDC_ROTBAR = 109, IDC_ROTTEXT = 110, IDC_EYETEXT = 111,
  IDC_OFFSET = 113, IDC_PERSPECTIVE = 114, IDC_DATAMIN = 115, IDC_DATAMAX = 116, IDC_SCALE = 123,
  IDC_SCALESPIN = 124, IDC_KEEP = 125, IDC_BEHIND = 126, IDC_PYRAMIDS = 127, IDC_STACK = 128, IDC_BOX = 129,
  IDC_OFFSETSPIN = 130, IDC_OFFSETLABEL = 131, IDC_MINZERO = 132, IDC_APPLY = 12321,
  // Light and Material
  IDC_LIGHTING = 100, IDC_HORZ = 104, IDC_HORZSPIN = 105, IDC_VERT = 106, IDC_VERTSPIN = 107, IDC_DIRECTION = 108,
  IDC_DEFAULTANGLES = 111, IDC_COLORMETHOD = 112, IDC_TEXTURE = 113, IDC_CLASSES = 114, IDC_EMISSION = 119,
  IDC_EDGECOLORLABEL = 122, IDC_EDGES = 123, IDC_AREAEDGE = 124, IDC_WHITEWALLS = 125, IDC_TOPEDGE = 126,
  IDC_HEIGHTCOLORSLABEL = 115, IDC_HEIGHTCOLORS = 116, IDC_EDGECOLOR = 121,
};
// Bits of PrismMapData::materialFlags. LIGHT_EMISSION depends on LIGHT_ENABLE, and the two edge
// refinements depend on LIGHT_ADD_EDGE; the light page clears a dependent bit when its parent is
// off. Apply stores each bit under a default setting of its own.
enum : WORD {
  LIGHT_ENABLE = 0x1, LIGHT_EMISSION = 0x2, LIGHT_ADD_EDGE = 0x4, LIGHT_AREA_EDGE_COLOR = 0x8,
  LIGHT_WHITE_WALLS = 0x10, LIGHT_TOP_EDGE_ONLY = 0x20,
};
// The position in this list is the value of PrismMapData::colorMethod: 0, 1 and 2. The comparisons
// with these numbers in EnableGroups, UpdateApplyTexture, InitFromLayer and Apply break if the
// entries are reordered.
const char* const kColorMethods[] = {"Use color classes", "Use object colors", "Interpolate height colors"};

CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }
CSliderCtrl* Bar(CWnd* dlg, int id) { return static_cast<CSliderCtrl*>(dlg->GetDlgItem(id)); }

// Up to nine significant digits, with an exponent where that is shorter, so that very large and
// very small data limits both fit the field.
std::string Limit(double v) { return lxwin::CrtFormat("%.9lG", v); }

// The bit operators promote WORD to int, hence the cast back to 16 bits.
void SetFlag(WORD& word, WORD bit, bool on) { word = static_cast<WORD>(on ? (word | bit) : (word & ~bit)); }

// Reads a saved default within min..max. A non-interactive run gets def without looking, so a
// script's result does not depend on what a user last chose in the dialog; def also stands in when
// the lookup fails.
int StoredInt(int index, int def, int min, int max)
{
  int32_t v = def;
  if (g_nonInteractive || !GetDefSetInt(index, def, v, DSCHECK_GE_LE, min, max)) return def;
  return v;
}

double StoredDouble(int index, double def, double min, double max)
{
  double v = def;
  if (g_nonInteractive || !GetDefSetDouble(index, def, v, DSCHECK_GE_LE, min, max)) return def;
  return v;
}

// A numeric worksheet column other than the ID column.
bool ValidNumericColumn(const std::vector<LayerColumn>& columns, int column, int idColumn)
{
  // The first entry with this column number decides. A column missing from the list falls through
  // to false, so a column kept from another worksheet is rejected as well.
  for (const LayerColumn& c : columns)
    if (c.column == column) return c.numeric && c.column != idColumn;
  return false;
}

// Gives -1 when no column qualifies; callers test for that and then keep the column they had.
int FirstNumericColumn(const std::vector<LayerColumn>& columns, int idColumn)
{
  for (const LayerColumn& c : columns)
    if (c.numeric && c.column != idColumn) return c.column;
  return -1;
}

}  // namespace

// ---- Prism Options ----------------------------------------------------------------

CPrismOptionsPage::CPrismOptionsPage(CPrismMapSheet* sheet) : CPropertyPage(550), m_sheet(sheet) {}
CPrismOptionsPage::~CPrismOptionsPage() = default;

// Turns the flat model about its centre by rotation, then foreshortens it vertically by the sine
// of tilt. With rotation 0 and tilt 90 the corner (-2000, -2000) stays where it is, a view from
// straight above; with tilt 0 every Y becomes 0 and the model is seen edge on. The results and
// their bounding box feed DrawPreview.
void CPrismOptionsPage::ProjectPreview(int rotation, int tilt, int eye, bool perspective, POINT out[28], RECT* bounds)
{
  // Points 0-9 and 10-19 are the two ends of ten grid lines: point i joins point i+10, five lines
  // along each axis. Points 20-23 form a letter X beyond the y = 2000 edge and 24-27 a letter Y
  // beyond the x = -2000 edge. DrawPreview relies on this order.
  static const POINT kModel[28] = {
      {-2000, -2000}, {-2000, -1000}, {-2000, 0},    {-2000, 1000}, {-2000, 2000}, {-2000, -2000}, {-1000, -2000},
      {0, -2000},     {1000, -2000},  {2000, -2000}, {2000, -2000}, {2000, -1000}, {2000, 0},      {2000, 1000},
      {2000, 2000},   {-2000, 2000},  {-1000, 2000}, {0, 2000},     {1000, 2000},  {2000, 2000},   {-200, 2200},
      {200, 2600},    {200, 2200},    {-200, 2600},  {-2200, -200}, {-2400, 0},    {-2200, 200},   {-2600, 0}};
  constexpr double kPi = 3.14159265358979323846;
  const double a = rotation * kPi / 180, b = tilt * kPi / 180;
  // Coordinates are held within this limit before they are cast to integers.
  const double lim = g_logSpaceMax;
  RectSetEmpty(bounds);
  for (int i = 0; i < 28; ++i) {
    const double x = kModel[i].x, y = kModel[i].y;
    const double X = std::clamp(x * std::cos(a) + y * std::sin(a), -lim, lim);
    const double Y = std::clamp(std::sin(b) * (y * std::cos(a) - x * std::sin(a)), -lim, lim);
    POINT p{static_cast<LONG>(X), static_cast<LONG>(Y)};
    if (perspective) {
      const int Z = static_cast<int>(std::clamp(-std::cos(b) * (y * std::cos(a) - x * std::sin(a)), -lim, lim));
      // n is the viewing distance: eye 5 gives 859 + 2830 = 3689 and eye 100 gives 20000. Each
      // point is scaled by n / (Z + n), so a point at Z = 2000 shrinks to about 0.65 at eye 5 but
      // only to 0.91 at eye 100. No model point is more than 2829 from the centre, so Z + n stays
      // above zero for the slider's range.
      const int n = MulDiv(eye, 17170, 100) + 2830;
      p = POINT{MulDiv(n, static_cast<int>(X), Z + n), MulDiv(n, static_cast<int>(Y), Z + n)};
    }
    out[i] = p;
    RectExtendByPoint(&p, bounds);
  }
  // At tilt 0 all points fall on one horizontal line; the box is given a height of 20 so that it
  // is not degenerate.
  if (bounds->bottom == bounds->top) {
    bounds->top -= 10;
    bounds->bottom += 10;
  }
}

// Fits the projected points into the control. It keeps no state of its own, so the same points can
// be drawn again whenever the control repaints.
void CPrismOptionsPage::DrawPreview(HDC hdc, const RECT& item, const POINT pts[28], const RECT& bounds)
{
  CHdcGDC dc(hdc);
  if (!dc.GetHGDC()) return;
  // The floor of 1 on all four sizes prevents a division by zero and a scale of zero when the
  // bounds or the control collapse. A control of 103 by 101 gives 100 by 100 to draw in; bounds of
  // 5000 by 2500 then get k = min(0.02, 0.04) = 0.02, a picture of 100 by 50.
  const double bw = std::max<LONG>(1, bounds.right - bounds.left), bh = std::max<LONG>(1, bounds.bottom - bounds.top);
  const double vw = std::max<LONG>(1, item.right - item.left - 3), vh = std::max<LONG>(1, item.bottom - item.top - 1);
  // Isotropic: one scale for both axes, the smaller that fits.
  const double k = std::min(vw / bw, vh / bh);
  // The centre of the bounds is placed on the centre of the control, so the axis that has room to
  // spare gets equal margins on both sides.
  const double cx = (bounds.left + bounds.right) / 2.0, cy = (bounds.top + bounds.bottom) / 2.0;
  const double ox = (item.left + item.right) / 2.0, oy = (item.top + item.bottom) / 2.0;
  const auto at = [&](const POINT& p) { return std::pair<double, double>{ox + (p.x - cx) * k, oy + (p.y - cy) * k}; };
  dc.SetLineColor(RGB(0, 0, 0));
  dc.SetLineStyle(0);
  dc.SetLineWidthLogical(1);
  const auto line = [&](int a, int b) {
    const auto p = at(pts[a]), q = at(pts[b]);
    dc.MoveTo(p.first, p.second);
    dc.LineTo(q.first, q.second);
  };
  // The ten grid lines first, then two strokes for the X and three for the Y, whose strokes meet
  // at point 25.
  for (int i = 0; i < 10; ++i) line(i, i + 10);
  line(20, 21);
  line(22, 23);
  line(24, 25);
  line(25, 26);
  line(27, 25);
}

BOOL CPrismOptionsPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  // The preview is a picture only; disabled, it takes no mouse or keyboard input.
  GetDlgItem(IDC_PREVIEW)->EnableWindow(FALSE);
  // The draw callback reads m_points and m_bounds at paint time, so ProjectAndRedraw only has to
  // refill them and invalidate. It captures this, and the control belongs to the page.
  m_preview = std::make_unique<vkc::CDrawnWnd>();
  if (m_preview->SubclassDlgItem(IDC_PREVIEW, this))
    m_preview->draw = [this](HDC hdc, const RECT& r) {
      vkc::FillRectColor(hdc, r, RGB(255, 255, 255));
      DrawPreview(hdc, r, m_points, m_bounds);
    };
  // The ranges must be set before UpdateData positions the sliders: a trackbar starts with a range
  // of 0 to 100 and would cut off a rotation such as 270. Scroll and DoDataExchange repeat these
  // limits, so change them together.
  Bar(this, IDC_ROTBAR)->SetRange(0, 359);
  Bar(this, IDC_TILTBAR)->SetRange(0, 90);
  Bar(this, IDC_EYEBAR)->SetRange(5, 100);
  UpdateData(FALSE);
  // Set after the boxes are filled. Filling an edit box raises EN_CHANGE, and until this flag is
  // set OnCommand does not copy half-filled height boxes back into the edit copy.
  m_initialised = true;
  return TRUE;
}

// Shows the three view values of the edit copy on the sliders and in their captions. The degree
// sign is written as its two UTF-8 bytes.
void CPrismOptionsPage::ShowView()
{
  const PrismMapData& r = *m_sheet->GetEditCopy();
  Bar(this, IDC_ROTBAR)->SetPos(r.rotation);
  Bar(this, IDC_TILTBAR)->SetPos(r.tilt);
  Bar(this, IDC_EYEBAR)->SetPos(r.distance);
  SetDlgItemText(IDC_ROTTEXT, lxwin::CrtFormat("Rotation: %d\xC2\xB0", r.rotation).c_str());
  SetDlgItemText(IDC_TILTTEXT, lxwin::CrtFormat("%d\xC2\xB0", r.tilt).c_str());
  SetDlgItemText(IDC_EYETEXT, lxwin::CrtFormat("%d%%", r.distance).c_str());
}

void CPrismOptionsPage::ProjectAndRedraw()
{
  const PrismMapData& r = *m_sheet->GetEditCopy();
  // Perspective is taken from the check box, not from the flags, so the box must be set before
  // this runs; DoDataExchange ticks it before calling here.
  ProjectPreview(r.rotation, r.tilt, r.distance, IsDlgButtonChecked(IDC_PERSPECTIVE) != 0, m_points, &m_bounds);
  if (m_preview && m_preview->GetSafeHwnd()) m_preview->Invalidate();
}

// Works out the new value from the scroll code and the edit copy, not from the slider, then moves
// the slider to match through ShowView. Working in int lets a step pass below zero before it is
// limited: tilt 5 less a page of 10 is -5, which becomes 0. Rotation stops at its ends as well, so
// 355 plus 10 gives 359.
void CPrismOptionsPage::Scroll(int bar, int code, int pos)
{
  PrismMapData& r = *m_sheet->GetEditCopy();
  WORD* value = bar == IDC_ROTBAR ? &r.rotation : bar == IDC_TILTBAR ? &r.tilt : bar == IDC_EYEBAR ? &r.distance : nullptr;
  if (!value) return;
  // The same limits as the slider ranges set in OnInitDialog.
  const int lo = bar == IDC_EYEBAR ? 5 : 0, hi = bar == IDC_ROTBAR ? 359 : bar == IDC_TILTBAR ? 90 : 100;
  int v = *value;
  switch (code) {
    case 0: v -= 1; break;   // line left / up
    case 1: v += 1; break;   // line right / down
    case 2: v -= 10; break;  // page left / up
    case 3: v += 10; break;  // page right / down
    case 5: v = pos; break;  // thumb tracking
    // Other codes, such as the final thumb position and the end of scrolling, change nothing,
    // because the tracking messages have already brought the value.
    default: return;
  }
  v = std::clamp(v, lo, hi);
  // At the end of a range, or on a repeated tracking message, nothing is reprojected or redrawn.
  if (v == *value) return;
  *value = static_cast<WORD>(v);
  ShowView();
  ProjectAndRedraw();
}

LRESULT CPrismOptionsPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // For a control, lParam carries its window handle, which tells the sliders apart. Scroll
  // messages from other controls, among them the spin buttons, match no slider and go on to the
  // base class. The position is the signed high word, wide enough for 0 to 359.
  if ((message == WM_HSCROLL || message == WM_VSCROLL) && lParam) {
    for (int bar : {IDC_ROTBAR, IDC_TILTBAR, IDC_EYEBAR}) {
      CWnd* w = GetDlgItem(bar);
      if (w && reinterpret_cast<LPARAM>(w->GetSafeHwnd()) == lParam) {
        Scroll(bar, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
      }
    }
  }
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

void CPrismOptionsPage::ShowLimits()
{
  const PrismMapData& r = *m_sheet->GetEditCopy();
  // The minimum reads 0 only for an absolute variable with the option on; UpdateHeightColorRange
  // uses the same test, so the shown limit and the spectrum agree.
  const bool zero = (r.variable.options & VAR_ABSOLUTE) && (r.flags & PRISM_MIN_HEIGHT_IS_ZERO);
  SetDlgItemText(IDC_DATAMIN, zero ? "0" : Limit(r.variable.userMin).c_str());
  SetDlgItemText(IDC_DATAMAX, Limit(r.variable.userMax).c_str());
}

// Enables controls from a mixture of check boxes and edit copy, so both must be up to date when it
// is called. Keep needs equal minimum and maximum heights, and Behind needs Keep as well.
void CPrismOptionsPage::EnableGroups()
{
  const PrismMapData& r = *m_sheet->GetEditCopy();
  const bool stack = IsDlgButtonChecked(IDC_STACK) != 0;
  for (int id : {IDC_BOX, IDC_OFFSETLABEL, IDC_OFFSET, IDC_OFFSETSPIN}) GetDlgItem(id)->EnableWindow(stack);
  const bool even = r.zMin == r.zMax;
  GetDlgItem(IDC_KEEP)->EnableWindow(even);
  GetDlgItem(IDC_BEHIND)->EnableWindow(even && IsDlgButtonChecked(IDC_KEEP));
  GetDlgItem(IDC_MINZERO)->EnableWindow((r.variable.options & VAR_ABSOLUTE) != 0);
}

void CPrismOptionsPage::DoDataExchange(CDataExchange* pDX)
{
  PrismMapData& r = *m_sheet->GetEditCopy();
  // The spins are attached in both directions of the exchange, ahead of the split between showing
  // and saving.
  vkc::DDX_SpinPageUnits(pDX, IDC_MINSPIN, m_minSpin, 0, 10, 0.01, vkc::SPIN_CLAMP);
  vkc::DDX_SpinPageUnits(pDX, IDC_MAXSPIN, m_maxSpin, 0.01, 10, 0.01, vkc::SPIN_CLAMP);
  vkc::DDX_SpinPageUnits(pDX, IDC_OFFSETSPIN, m_offsetSpin, 0, 10, 0.01, vkc::SPIN_CLAMP);
  vkc::DDX_Spin(pDX, IDC_SCALESPIN, m_scaleSpin, 50, 100, 5, vkc::SPIN_CLAMP);
  if (!pDX->m_bSaveAndValidate) {
    // Minimum height at zero has a meaning only for an absolute variable. The bit is dropped
    // before the check box is set from it, as the data page may have changed the variable since.
    if (!(r.variable.options & VAR_ABSOLUTE)) r.flags &= static_cast<WORD>(~PRISM_MIN_HEIGHT_IS_ZERO);
    CheckDlgButton(IDC_BOX, (r.flags & PRISM_BOUNDING_BOX) ? 1 : 0);
    CheckDlgButton(IDC_STACK, (r.flags & PRISM_STACK_VECTOR) ? 1 : 0);
    CheckDlgButton(IDC_PYRAMIDS, (r.flags & PRISM_PYRAMIDS) ? 1 : 0);
    CheckDlgButton(IDC_KEEP, (r.flags & PRISM_KEEP) ? 1 : 0);
    CheckDlgButton(IDC_BEHIND, (r.flags & PRISM_BEHIND_BASEMAP) ? 1 : 0);
    CheckDlgButton(IDC_PERSPECTIVE, (r.flags & PRISM_PERSPECTIVE) ? 1 : 0);
    CheckDlgButton(IDC_MINZERO, (r.flags & PRISM_MIN_HEIGHT_IS_ZERO) ? 1 : 0);
    SetDlgItemPageLengthInt(this, IDC_MINHEIGHT, r.zMin, 2);
    SetDlgItemPageLengthInt(this, IDC_MAXHEIGHT, r.zMax, 2);
    SetDlgItemPageLengthInt(this, IDC_OFFSET, r.vectorOffset, 2);
    SetDlgItemIntSigned(this, IDC_SCALE, r.percent);
    // Raised to the slider's lower end before ShowView, so that the slider, its caption and the
    // projection all use the same distance.
    r.distance = std::max<WORD>(r.distance, 5);
    ShowView();
    ProjectAndRedraw();
    ShowLimits();
    EnableGroups();
    return;
  }
  // The boxes are read into a scratch record, and the edit copy is replaced only at the end. Fail
  // leaves this function by an exception, so a bad third box does not leave the first two half
  // applied.
  PrismMapData edit;
  edit.CopyFrom(r);
  const auto fail = [&](int id) {
    pDX->PrepareEditCtrl(id);
    pDX->Fail();
  };
  WORD flags = 0;
  SetFlag(flags, PRISM_PERSPECTIVE, IsDlgButtonChecked(IDC_PERSPECTIVE) != 0);
  SetFlag(flags, PRISM_KEEP, IsDlgButtonChecked(IDC_KEEP) != 0);
  SetFlag(flags, PRISM_BEHIND_BASEMAP, IsDlgButtonChecked(IDC_BEHIND) != 0);
  SetFlag(flags, PRISM_PYRAMIDS, IsDlgButtonChecked(IDC_PYRAMIDS) != 0);
  SetFlag(flags, PRISM_STACK_VECTOR, IsDlgButtonChecked(IDC_STACK) != 0);
  SetFlag(flags, PRISM_BOUNDING_BOX, IsDlgButtonChecked(IDC_BOX) != 0);
  SetFlag(flags, PRISM_MIN_HEIGHT_IS_ZERO, IsDlgButtonChecked(IDC_MINZERO) && (edit.variable.options & VAR_ABSOLUTE));
  edit.flags = flags;
  int zMin = 0, zMax = 0, offset = 0;
  if (!GetDlgItemPageLength(this, IDC_MINHEIGHT, zMin, 4, 0, 10000)) fail(IDC_MINHEIGHT);
  if (!GetDlgItemPageLength(this, IDC_MAXHEIGHT, zMax, 4, 10, 10000)) fail(IDC_MAXHEIGHT);
  // Heights entered the wrong way round are accepted: 2000 and 500 become 500 and 2000. The later
  // steps rely on zMin not being above zMax.
  if (zMin > zMax) std::swap(zMin, zMax);
  if (!GetDlgItemPageLength(this, IDC_OFFSET, offset, 4, 0, 10000)) fail(IDC_OFFSET);
  unsigned percent = 75;
  if (!GetDlgItemRounded(this, IDC_SCALE, percent, 4, 50, 100)) fail(IDC_SCALE);
  edit.zMin = static_cast<WORD>(zMin);
  edit.zMax = static_cast<WORD>(zMax);
  edit.vectorOffset = static_cast<WORD>(offset);
  edit.percent = static_cast<int>(percent);
  edit.rotation = static_cast<WORD>(std::clamp(Bar(this, IDC_ROTBAR)->GetPos(), 0, 359));
  edit.tilt = static_cast<WORD>(std::clamp(Bar(this, IDC_TILTBAR)->GetPos(), 0, 90));
  edit.distance = static_cast<WORD>(std::clamp(Bar(this, IDC_EYEBAR)->GetPos(), 5, 100));
  r.CopyFrom(edit);
  // The colour spectrum's lower end depends on both heights and on the zero option, all of which
  // may just have changed.
  m_sheet->UpdateHeightColorRange();
}

BOOL CPrismOptionsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  PrismMapData& r = *m_sheet->GetEditCopy();
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (id) {
      // A pyramid has no top face or walls to treat apart, and the light page disables those
      // choices for it. The bits are cleared from the edit copy here; the pyramid flag itself is
      // written when the page is saved.
      case IDC_PYRAMIDS:
        if (IsDlgButtonChecked(IDC_PYRAMIDS)) {
          r.materialFlags &= static_cast<WORD>(~(LIGHT_WHITE_WALLS | LIGHT_TOP_EDGE_ONLY));
          r.texture.flags &= ~0x8;
        }
        break;
      case IDC_STACK:
        // The bounding box goes with stacking. EnableGroups disables the box below, and a disabled
        // box left ticked would still be saved.
        if (!IsDlgButtonChecked(IDC_STACK)) CheckDlgButton(IDC_BOX, 0);
        break;
      case IDC_MINZERO:
        // Written to the edit copy at once because ShowLimits reads the flag, not the check box.
        // The spectrum follows when the page is saved.
        SetFlag(r.flags, PRISM_MIN_HEIGHT_IS_ZERO, IsDlgButtonChecked(IDC_MINZERO) != 0);
        ShowLimits();
        break;
      case IDC_PERSPECTIVE:
        // The projection is redone only when the box and the flag really differ.
        if (((r.flags & PRISM_PERSPECTIVE) != 0) != (IsDlgButtonChecked(IDC_PERSPECTIVE) != 0)) {
          SetFlag(r.flags, PRISM_PERSPECTIVE, IsDlgButtonChecked(IDC_PERSPECTIVE) != 0);
          ProjectAndRedraw();
        }
        break;
      default:
        break;
    }
    EnableGroups();
  } else if (HIWORD(wParam) == EN_CHANGE && m_initialised && (id == IDC_MINHEIGHT || id == IDC_MAXHEIGHT)) {
    // Follows the typing without complaining. A box that can't be read counts as 0 for the minimum
    // and 1 for the maximum; if both are unreadable they still differ, so Keep is not enabled by
    // two empty boxes. DoDataExchange reads the boxes again, strictly, when the page is saved.
    int lo = 0, hi = 0;
    if (!GetDlgItemPageLength(this, IDC_MINHEIGHT, lo, 4, 0, 10000)) lo = 0;
    if (!GetDlgItemPageLength(this, IDC_MAXHEIGHT, hi, 4, 10, 10000)) hi = 1;
    if (lo > hi) std::swap(lo, hi);
    r.zMin = static_cast<WORD>(lo);
    r.zMax = static_cast<WORD>(hi);
    EnableGroups();
    m_sheet->UpdateHeightColorRange();
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- Light and Material -------------------------------------------------------------

namespace {
constexpr int kLightDiscRoom = 96;  // pixels each way
}  // namespace

CPrismLightPage::CPrismLightPage(CPrismMapSheet* sheet) : CPropertyPage(552), m_sheet(sheet) {}
CPrismLightPage::~CPrismLightPage() = default;

BOOL CPrismLightPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  const PrismMapData& r = *m_sheet->GetEditCopy();
  m_direction = std::make_unique<CLightDirCtl>();
  // The disc in a square of its own in the placeholder's place.
  vkc::ReplaceDlgItemWith(this, IDC_DIRECTION, kLightDiscRoom, kLightDiscRoom, [this](const RECT& room) -> CWnd* {
    return m_direction->Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, room, this, IDC_DIRECTION)
               ? m_direction.get()
               : nullptr;
  });
  // The disc gets the unrounded angles directly. The exchange below fills the angle boxes with the
  // guard on, so their rounded text does not come back to the disc.
  m_direction->SetAngles(r.horzLight, r.vertLight);
  m_spectrum = std::make_unique<CColorMapButton>();
  m_spectrum->SubclassDlgItem(IDC_HEIGHTCOLORS, this);
  m_edge = std::make_unique<vkc::CColorButton>();
  m_edge->SubclassDlgItem(IDC_EDGECOLOR, this);
  m_edge->Initialize(r.edgeColor, 552);
  // The clamp keeps a colour method outside 0..2 from selecting an entry that does not exist.
  FillComboBox(Combo(this, IDC_COLORMETHOD), kColorMethods, 3, std::clamp(r.colorMethod, 0, 2));
  // The exchange skips the spectrum and edge buttons while their pointers are null, so it is run
  // here, once both have been created, to give them their colours.
  UpdateData(FALSE);
  return TRUE;
}

// Takes the state from the controls themselves, so that a click shows its effect before anything
// is saved. The pyramid option belongs to the other page and is read from the edit copy.
void CPrismLightPage::EnableGroups()
{
  const PrismMapData& r = *m_sheet->GetEditCopy();
  const bool light = IsDlgButtonChecked(IDC_LIGHTING) != 0;
  for (int id : {IDC_EMISSION, IDC_HORZ, IDC_HORZSPIN, IDC_VERT, IDC_VERTSPIN, IDC_DIRECTION, IDC_DEFAULTANGLES})
    GetDlgItem(id)->EnableWindow(light);
  // With nothing selected the method is -1, and the classes, texture and height colour controls
  // are all disabled.
  const int method = Combo(this, IDC_COLORMETHOD)->GetCurSel();
  GetDlgItem(IDC_CLASSES)->EnableWindow(method == 0);
  GetDlgItem(IDC_TEXTURE)->EnableWindow(method == 1);
  GetDlgItem(IDC_HEIGHTCOLORSLABEL)->EnableWindow(method == 2);
  GetDlgItem(IDC_HEIGHTCOLORS)->EnableWindow(method == 2);
  const bool edges = IsDlgButtonChecked(IDC_EDGES) != 0;
  GetDlgItem(IDC_AREAEDGE)->EnableWindow(edges);
  GetDlgItem(IDC_TOPEDGE)->EnableWindow(edges && !(r.flags & PRISM_PYRAMIDS));
  GetDlgItem(IDC_WHITEWALLS)->EnableWindow(!(r.flags & PRISM_PYRAMIDS));
  GetDlgItem(IDC_EDGECOLORLABEL)->EnableWindow(edges && !IsDlgButtonChecked(IDC_AREAEDGE));
  GetDlgItem(IDC_EDGECOLOR)->EnableWindow(edges && !IsDlgButtonChecked(IDC_AREAEDGE));
}

void CPrismLightPage::DoDataExchange(CDataExchange* pDX)
{
  PrismMapData& r = *m_sheet->GetEditCopy();
  vkc::DDX_Spin(pDX, IDC_HORZSPIN, m_horzSpin, -360, 360, 5, vkc::SPIN_WRAP);
  vkc::DDX_Spin(pDX, IDC_VERTSPIN, m_vertSpin, 0, 90, 5, vkc::SPIN_WRAP);
  if (!pDX->m_bSaveAndValidate) {
    // Setting the text of an edit box raises EN_CHANGE. Without the guard OnCommand would send the
    // rounded text back to the disc: 64.6 shown as "65" would turn the light to 65.
    m_guard = true;
    CheckDlgButton(IDC_LIGHTING, (r.materialFlags & LIGHT_ENABLE) ? 1 : 0);
    CheckDlgButton(IDC_EMISSION, (r.materialFlags & LIGHT_EMISSION) ? 1 : 0);
    CheckDlgButton(IDC_WHITEWALLS, (r.materialFlags & LIGHT_WHITE_WALLS) ? 1 : 0);
    CheckDlgButton(IDC_EDGES, (r.materialFlags & LIGHT_ADD_EDGE) ? 1 : 0);
    CheckDlgButton(IDC_TOPEDGE, (r.materialFlags & LIGHT_TOP_EDGE_ONLY) ? 1 : 0);
    CheckDlgButton(IDC_AREAEDGE, (r.materialFlags & LIGHT_AREA_EDGE_COLOR) ? 1 : 0);
    SetDlgItemDouble(this, IDC_HORZ, "%.0lf", r.horzLight);
    SetDlgItemDouble(this, IDC_VERT, "%.0lf", r.vertLight);
    Combo(this, IDC_COLORMETHOD)->SetCurSel(std::clamp(r.colorMethod, 0, 2));
    if (m_spectrum) m_spectrum->SetColorMap(r.heightColors, 552);
    if (m_edge) m_edge->SetColor(r.edgeColor);
    m_guard = false;
    EnableGroups();
    return;
  }
  // An angle box without a number fails the exchange (the angles never
  // take an unread value).
  double h = 0, v = 0;
  if (!GetDlgItemDouble(this, IDC_HORZ, h, 4, -360, 360)) {
    pDX->PrepareEditCtrl(IDC_HORZ);
    pDX->Fail();
  }
  if (!GetDlgItemDouble(this, IDC_VERT, v, 4, 0, 90)) {
    pDX->PrepareEditCtrl(IDC_VERT);
    pDX->Fail();
  }
  // Both angles are stored only after both boxes have been read, so a bad vertical angle leaves
  // the horizontal one unchanged too.
  r.horzLight = h;
  r.vertLight = v;
  // Starts from the present word, so bits without a check box here survive. The order matters:
  // lighting is settled before emission and edges before their two refinements, because the
  // dependent lines test the new f.
  WORD f = r.materialFlags;
  SetFlag(f, LIGHT_ENABLE, IsDlgButtonChecked(IDC_LIGHTING) != 0);
  SetFlag(f, LIGHT_EMISSION, (f & LIGHT_ENABLE) && IsDlgButtonChecked(IDC_EMISSION));
  SetFlag(f, LIGHT_WHITE_WALLS, IsDlgButtonChecked(IDC_WHITEWALLS) && !(r.flags & PRISM_PYRAMIDS));
  SetFlag(f, LIGHT_ADD_EDGE, IsDlgButtonChecked(IDC_EDGES) != 0);
  SetFlag(f, LIGHT_AREA_EDGE_COLOR, (f & LIGHT_ADD_EDGE) && IsDlgButtonChecked(IDC_AREAEDGE));
  SetFlag(f, LIGHT_TOP_EDGE_ONLY, (f & LIGHT_ADD_EDGE) && IsDlgButtonChecked(IDC_TOPEDGE) && !(r.flags & PRISM_PYRAMIDS));
  r.materialFlags = f;
  const int method = Combo(this, IDC_COLORMETHOD)->GetCurSel();
  // GetCurSel gives a negative value when nothing is selected; the former method then stays.
  if (method >= 0) r.colorMethod = method;
}

BOOL CPrismLightPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  if (id == IDC_DIRECTION && m_direction) {
    // The user moved the disc: the boxes follow, rounded to whole degrees. The guard stops the
    // boxes from setting the disc again while it is the source. The angles enter the edit copy
    // from the boxes when the page is saved.
    double h = 0, v = 0;
    m_direction->GetAngles(h, v);
    m_guard = true;
    SetDlgItemDouble(this, IDC_HORZ, "%.0lf", h);
    SetDlgItemDouble(this, IDC_VERT, "%.0lf", v);
    m_guard = false;
  } else if (id == IDC_DEFAULTANGLES && HIWORD(wParam) == BN_CLICKED) {
    // The same -45 and 65 that InitFromLayer falls back on for a new map.
    if (m_direction) m_direction->SetAngles(-45, 65);
    m_guard = true;
    SetDlgItemDouble(this, IDC_HORZ, "%.0lf", -45);
    SetDlgItemDouble(this, IDC_VERT, "%.0lf", 65);
    m_guard = false;
  } else if ((id == IDC_HORZ || id == IDC_VERT) && HIWORD(wParam) == EN_CHANGE && !m_guard && m_direction) {
    double h = 0, v = 0;
    // Only numbers that were read reach the control.
    char buf[80] = {0};
    GetDlgItemText(IDC_HORZ, buf, 80);
    // The disc moves only when both boxes hold a number and the vertical one lies within 0 to 90,
    // so an entry still being typed leaves it alone. The buffer can be reused because h has
    // already been read out of it.
    const bool hasH = dlghelp::ScanNumber(buf, h);
    GetDlgItemText(IDC_VERT, buf, 80);
    const bool hasV = dlghelp::ScanNumber(buf, v) && v >= 0 && v <= 90;
    if (hasH && hasV) m_direction->SetAngles(h, v);
  } else if (id == IDC_CLASSES && HIWORD(wParam) == BN_CLICKED) {
    CPrismClassesDlg classes(m_sheet);
    classes.DoModal();
    return TRUE;
  } else if (id == IDC_TEXTURE && HIWORD(wParam) == BN_CLICKED) {
    CPrismTextureDlg texture(m_sheet);
    texture.DoModal();
    return TRUE;
  } else if (HIWORD(wParam) == BN_CLICKED || (id == IDC_COLORMETHOD && HIWORD(wParam) == CBN_SELCHANGE)) {
    if (id == IDC_COLORMETHOD) {
      const int method = Combo(this, IDC_COLORMETHOD)->GetCurSel();
      // Stored at once rather than on saving, because the texture dialog decides from the edit
      // copy's colour method whether a texture may be applied.
      if (method >= 0) m_sheet->GetEditCopy()->colorMethod = method;
    }
    // Dependent boxes are unticked along with their parent, so that no ticked box stays behind
    // disabled.
    if (id == IDC_LIGHTING && !IsDlgButtonChecked(IDC_LIGHTING)) CheckDlgButton(IDC_EMISSION, 0);
    if (id == IDC_EDGES && !IsDlgButtonChecked(IDC_EDGES)) {
      CheckDlgButton(IDC_AREAEDGE, 0);
      CheckDlgButton(IDC_TOPEDGE, 0);
    }
    EnableGroups();
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}


BOOL CPrismLightPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  // The save half of DoDataExchange does not read the two colour buttons, so their changes must be
  // copied to the edit copy here as they happen.
  if (hdr && hdr->code == vkc::DBN_CHANGED && (hdr->idFrom == IDC_HEIGHTCOLORS || hdr->idFrom == IDC_EDGECOLOR)) {
    PrismMapData& r = *m_sheet->GetEditCopy();
    if (hdr->idFrom == IDC_HEIGHTCOLORS && m_spectrum) m_spectrum->GetColorMap(r.heightColors);
    if (hdr->idFrom == IDC_EDGECOLOR && m_edge) r.edgeColor = m_edge->GetColor();
    SetModified(TRUE);
    return TRUE;
  }
  return CPropertyPage::OnNotify(wParam, lParam, result);
}

// ---- Texture Mapping ------------------------------------------------------------------

namespace {
enum : int {
  IDT_PATTERN = 100, IDT_APPLY = 101, IDT_BLEND = 102, IDT_FILE = 103, IDT_METHOD = 104, IDT_LABEL = 105,
  IDT_PREVIEW = 106, IDT_TOPONLY = 109,
};
// Entry 0 corresponds to PRISM_TEXTURE_PATTERN being set and entry 1 to its being clear;
// OnInitDialog and OnCommand translate between the two.
const char* const kTextureMethods[] = {"Use fill pattern", "Use bitmap"};
}  // namespace

CPrismTextureDlg::CPrismTextureDlg(CPrismMapSheet* sheet) : CLXDialog(553, nullptr), m_sheet(sheet) {}
CPrismTextureDlg::~CPrismTextureDlg() = default;

// Returns false when there is nothing to draw, that is for a pattern texture, no bitmap, or an
// empty image or area; the caller then paints a plain grey field. An image of 200 by 100 in a
// field of 100 by 100 gets k = 0.5 and is drawn 100 by 50, 25 below the top.
bool CPrismTextureDlg::DrawBitmapPreview(HDC hdc, const RECT& rect, const PrismMapData& r)
{
  if ((r.texture.flags & PRISM_TEXTURE_PATTERN) || !r.texture.bitmap || !r.texture.bitmap->GetPackedDibSize()) return false;
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  const int iw = r.texture.bitmap->GetWidth(), ih = r.texture.bitmap->GetHeight();
  if (w <= 0 || h <= 0 || iw <= 0 || ih <= 0) return false;
  // Scaled by the smaller ratio so that the whole image fits, centred.
  const double k = std::min(static_cast<double>(h) / ih, static_cast<double>(w) / iw);
  const double dw = iw * k, dh = ih * k;
  const double x0 = rect.left + (w - dw) / 2, y0 = rect.top + (h - dh) / 2;
  CHdcGDC dc(hdc);
  if (!dc.GetHGDC()) return false;
  vkc::FillRectColor(hdc, rect, RGB(255, 255, 255));
  const auto* info = reinterpret_cast<const BITMAPINFO*>(r.texture.bitmap->GetPackedDib());
  const BITMAPINFOHEADER& hd = info->bmiHeader;
  // In a packed DIB the pixels follow the header and the colour table. Up to 8 bits per pixel the
  // table has biClrUsed entries, or the full number when that is 0: an 8-bit image then has 256
  // entries of 4 bytes, so with a 40-byte header its pixels begin at byte 1064.
  const size_t colors = hd.biBitCount <= 8 ? (hd.biClrUsed ? hd.biClrUsed : (1u << hd.biBitCount)) : 0;
  const BYTE* bits = r.texture.bitmap->GetPackedDib() + hd.biSize + colors * sizeof(RGBQUAD);
  IMARECT dest{x0, y0, x0 + dw, y0 + dh};
  return dc.DrawDIB(info, bits, &dest);
}

void CPrismTextureDlg::UpdateApplyTexture()
{
  // A texture can be applied only to prisms in object colours. For the other methods the bit is
  // removed from the edit copy before the box is set from it, not merely greyed out.
  PrismMapData& r = *m_sheet->GetEditCopy();
  const bool objects = r.colorMethod == 1;
  if (!objects) r.texture.flags &= ~PRISM_TEXTURE_APPLY;
  GetDlgItem(IDT_APPLY)->EnableWindow(objects);
}

// Shows either the pattern sample or the file box with its preview, and neither while the texture
// is not applied. It reads the edit copy alone, so callers must change the flags first.
void CPrismTextureDlg::ShowMethod()
{
  PrismMapData& r = *m_sheet->GetEditCopy();
  const bool apply = (r.texture.flags & PRISM_TEXTURE_APPLY) != 0;
  const bool pattern = (r.texture.flags & PRISM_TEXTURE_PATTERN) != 0;
  GetDlgItem(IDT_TOPONLY)->EnableWindow(apply && !(r.flags & PRISM_PYRAMIDS));
  GetDlgItem(IDT_BLEND)->EnableWindow(apply);
  GetDlgItem(IDT_METHOD)->EnableWindow(apply);
  SetDlgItemText(IDT_LABEL, pattern ? "&Fill pattern" : "&Bitmap file");
  const auto show = [&](int id, bool on) {
    if (CWnd* w = GetDlgItem(id)) {
      w->ShowWindow(on ? SW_SHOW : SW_HIDE);
      w->EnableWindow(on);
    }
  };
  show(IDT_PATTERN, apply && pattern);
  show(IDT_FILE, apply && !pattern);
  // The file box's tool bar is a separate window and does not follow the box when that is hidden.
  if (m_file && m_file->GetToolBar()) {
    m_file->GetToolBar()->ShowWindow(apply && !pattern ? SW_SHOW : SW_HIDE);
    m_file->GetToolBar()->EnableWindow(apply && !pattern);
  }
  if (CWnd* w = GetDlgItem(IDT_PREVIEW)) {
    w->ShowWindow(apply && !pattern ? SW_SHOW : SW_HIDE);
    w->EnableWindow(apply && !pattern && r.texture.bitmap != nullptr);
  }
  if (m_preview && m_preview->GetSafeHwnd()) m_preview->Invalidate();
  if (m_sample && m_sample->GetSafeHwnd()) m_sample->Invalidate();
}

BOOL CPrismTextureDlg::OnInitDialog()
{
  // The pattern sample draws with the document's line and fill tables, so the dialog stops with an
  // error before anything is set up if there is no layer or document.
  if (!m_sheet || !m_sheet->GetLayer() || !m_sheet->GetLayer()->GetDocument()) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  PrismMapData& r = *m_sheet->GetEditCopy();
  CLXDialog::OnInitDialog();
  FillComboBox(Combo(this, IDT_METHOD), kTextureMethods, 2, (r.texture.flags & PRISM_TEXTURE_PATTERN) ? 0 : 1);
  CPlotDoc* doc = m_sheet->GetLayer()->GetDocument();
  m_sample = std::make_unique<vkc::CDrawnWnd>();
  if (m_sample->SubclassDlgItem(IDT_PATTERN, this))
    m_sample->draw = [this, doc](HDC hdc, const RECT& rc) {
      // The fill is looked up in the edit copy at each repaint, so invalidating the sample is
      // enough after the pattern has been edited.
      LINEBUNDLE line;
      InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
      DrawFillSample(hdc, rc, &m_sheet->GetEditCopy()->texture.pattern, &line, &doc->GetLineStyleTable(),
                     &doc->GetFillPatternTable());
    };
  m_preview = std::make_unique<vkc::CDrawnWnd>();
  if (m_preview->SubclassDlgItem(IDT_PREVIEW, this))
    m_preview->draw = [this](HDC hdc, const RECT& rc) {
      if (!DrawBitmapPreview(hdc, rc, *m_sheet->GetEditCopy())) vkc::FillRectColor(hdc, rc, RGB(240, 240, 240));
    };
  ShowMethod();
  return TRUE;
}

void CPrismTextureDlg::DoDataExchange(CDataExchange* pDX)
{
  PrismMapData& r = *m_sheet->GetEditCopy();
  // Created on first use, because the exchange needs the control and OnInitDialog does not make
  // it.
  if (!m_file) m_file = std::make_unique<CFileNameEdit>();
  CString name = r.texture.bitmapFile;
  DDX_FileNameEdit(pDX, IDT_FILE, *m_file, name, FNE_OPENFILE);
  if (!pDX->m_bSaveAndValidate) {
    UpdateApplyTexture();
    CheckDlgButton(IDT_APPLY, (r.texture.flags & PRISM_TEXTURE_APPLY) ? 1 : 0);
    CheckDlgButton(IDT_TOPONLY, (r.texture.flags & PRISM_TEXTURE_TOP_ONLY) ? 1 : 0);
    CheckDlgButton(IDT_BLEND, (r.texture.flags & PRISM_TEXTURE_BLEND) ? 1 : 0);
    m_file->SetWindowText(r.texture.bitmapFile);
    return;
  }
  m_file->GetWindowText(name);
  // A name longer than the field is cut off, with its terminator kept.
  std::snprintf(r.texture.bitmapFile, sizeof r.texture.bitmapFile, "%s", static_cast<const char*>(name));
  // The file name matters only when a bitmap is to be applied; with a fill pattern or no texture
  // even an empty name is accepted.
  if ((r.texture.flags & PRISM_TEXTURE_APPLY) && !(r.texture.flags & PRISM_TEXTURE_PATTERN)) {
    if (!r.texture.bitmapFile[0]) {
      SET_ERRLOC();
      ReportError(5015, "bitmap file");
      pDX->PrepareEditCtrl(IDT_FILE);
      pDX->Fail();
    }
    if (!m_sheet->m_textureLoaded) {
      // Opened just to prove that the file can be read while the dialog can still point at the
      // box. The pixels are loaded later, in Apply.
      std::FILE* f = std::fopen(r.texture.bitmapFile, "rb");
      if (!f) {
        SET_ERRLOC();
        ReportError(5015, r.texture.bitmapFile);
        pDX->PrepareEditCtrl(IDT_FILE);
        pDX->Fail();
      }
      std::fclose(f);
    }
  }
}

bool CPrismTextureDlg::LoadTexture(const char* path)
{
  PrismMapData& r = *m_sheet->GetEditCopy();
  // Loading comes first: the name, the loaded mark and the controls change only after success, so
  // a file that fails leaves the previous name in place.
  if (!path || !*path || !LoadPrismTextureBitmap(&r, path)) return false;
  std::snprintf(r.texture.bitmapFile, sizeof r.texture.bitmapFile, "%s", path);
  m_sheet->m_textureLoaded = true;
  // Works without a window too; the controls are updated only when there is one.
  if (GetSafeHwnd()) {
    if (m_file && m_file->GetSafeHwnd()) m_file->SetWindowText(path);
    ShowMethod();
  }
  return true;
}

BOOL CPrismTextureDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  PrismMapData& r = *m_sheet->GetEditCopy();
  if (id == IDT_FILE && code == FNEN_OPENFILE) {
    char path[256];
    std::snprintf(path, sizeof path, "%s", r.texture.bitmapFile);
    // Cancelling the file dialog ends quietly, since the load is tried only after a choice; the
    // error is for a chosen file that can't be loaded.
    if (BrowseOpenFile(this, 7079, "bmp", path, static_cast<int>(sizeof path), nullptr) && !LoadTexture(path)) {
      SET_ERRLOC();
      ReportError(5016, path);
    }
    return TRUE;
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case IDT_APPLY:
        if (IsDlgButtonChecked(IDT_APPLY)) {
          r.texture.flags |= PRISM_TEXTURE_APPLY;
        } else {
          // Top only is meaningless without a texture, so its bit and its box are cleared together
          // with the main one.
          r.texture.flags &= ~(PRISM_TEXTURE_APPLY | PRISM_TEXTURE_TOP_ONLY);
          CheckDlgButton(IDT_TOPONLY, 0);
        }
        ShowMethod();
        return TRUE;
      case IDT_BLEND:
        r.texture.flags = IsDlgButtonChecked(IDT_BLEND) ? (r.texture.flags | PRISM_TEXTURE_BLEND)
                                                        : (r.texture.flags & ~PRISM_TEXTURE_BLEND);
        return TRUE;
      case IDT_TOPONLY:
        r.texture.flags = IsDlgButtonChecked(IDT_TOPONLY) ? (r.texture.flags | PRISM_TEXTURE_TOP_ONLY)
                                                          : (r.texture.flags & ~PRISM_TEXTURE_TOP_ONLY);
        return TRUE;
      case IDT_PATTERN:
        if (EditFillAttributes(&r.texture.pattern, this) && m_sample && m_sample->GetSafeHwnd()) m_sample->Invalidate();
        return TRUE;
      default:
        break;
    }
  }
  if (id == IDT_METHOD && code == CBN_SELCHANGE) {
    const int sel = Combo(this, IDT_METHOD)->GetCurSel();
    r.texture.flags = sel == 1 ? (r.texture.flags & ~PRISM_TEXTURE_PATTERN) : (r.texture.flags | PRISM_TEXTURE_PATTERN);
    ShowMethod();
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

// ---- The sheet ---------------------------------------------------------------------------

namespace {
// Functions through which the data page is supplied from outside, so that this code needs no
// knowledge of the page's class.
PrismDataPageHooks g_dataPage;
}  // namespace

// Must be called before a sheet is constructed, since the constructor decides there whether the
// sheet gets a data page. The destructor and the later calls use the same global hooks.
void SetPrismDataPageHooks(const PrismDataPageHooks& hooks) { g_dataPage = hooks; }

CPrismMapSheet::CPrismMapSheet(PlotLayer* layer, CWnd* parent)
    : CLXPropertySheet("Prism Map", parent), m_layer(layer), m_edit(std::make_unique<PrismMapData>()),
      m_options(this), m_light(this)
{
  m_psh.dwFlags &= ~static_cast<DWORD>(PSH_HASHELP);
  // These four are called without a further test once there is a page, so all must be present or
  // the sheet does without it. The worksheet and apply hooks are optional and are tested where
  // they are used.
  if (g_dataPage.make && g_dataPage.load && g_dataPage.take && g_dataPage.destroy) m_dataPage = g_dataPage.make(this);
  if (m_dataPage) AddPage(m_dataPage);
  AddPage(&m_options);
  AddPage(&m_light);
}

CPrismMapSheet::~CPrismMapSheet()
{
  if (m_dataPage) {
    // The page is taken out of the sheet before it is destroyed, so that the sheet does not keep a
    // pointer to a deleted page. The two other pages are members and need no such step.
    RemovePage(m_dataPage);
    g_dataPage.destroy(m_dataPage);
  }
}

// Without a data page there is nothing to take, which counts as success.
bool CPrismMapSheet::TakeDataPage() { return !m_dataPage || g_dataPage.take(m_dataPage, this); }

LXWksDoc* CPrismMapSheet::ChosenWorksheet() const
{
  // The leading :: reaches the free function of the same name, which the member would otherwise
  // hide.
  return ::ChosenWorksheet(m_layer, m_dataPage && g_dataPage.worksheet ? g_dataPage.worksheet(m_dataPage) : nullptr);
}

std::vector<LayerColumn> CPrismMapSheet::GetColumns() const { return GetChosenColumns(m_layer, ChosenWorksheet()); }

bool CPrismMapSheet::OnDataPageChange(int kind)
{
  PrismMapData& r = *m_edit;
  // Kind 0 means a change of worksheet: the class column is checked against the new columns and
  // the classes are worked out again. Kind 1 affects only the limits, so moving the spectrum's
  // ends is enough.
  if (kind == 0) {
    // The class column must be a numeric column of the new worksheet.
    if (!ValidNumericColumn(GetColumns(), r.colorClasses.colorColumn, m_idColumn)) {
      const int first = FirstNumericColumn(GetColumns(), m_idColumn);
      // With no numeric column to offer, the old number stays.
      if (first >= 0) r.colorClasses.colorColumn = first;
    }
    if (r.colorClasses.classes && r.colorClasses.numClasses > 0) ClassifyEditCopy(false);
  } else if (kind == 1) {
    UpdateHeightColorRange();
  }
  return true;
}

void CPrismMapSheet::BeginUndoStep() { BeginMapUndoStep(m_layer); }

void CPrismMapSheet::RecordClassesForUndo()
{
  RecordMapClassesForUndo(m_layer);
  RecordPrismMapLayerUndo(m_layer);
}

// Fills the edit copy from the layer's prism map or, for a layer without one, from the saved
// defaults. A negative argument leaves the choice to the layer or the defaults. The result tells
// whether the height column has usable data, which OnInitDialog uses to enable OK and Apply.
bool CPrismMapSheet::InitFromLayer(int colorMethod, int idColumn, int heightColumn, int classColumn)
{
  const auto* current = dynamic_cast<const PrismMapData*>(m_layer->GetMapTypeData());
  PrismMapData& r = *m_edit;
  if (m_layer->GetMapType() == MAP_PRISM && current) {
    r.CopyFrom(*current);
    // The picture stays with the layer's record.
    FreeIfSet(r.viewBlock1);
    FreeIfSet(r.viewBlock2);
    // The copy's own blocks were freed just above; clearing pointers and sizes together prevents a
    // second release and any use of a stale size.
    r.viewBlock1 = r.viewBlock2 = nullptr;
    r.viewBlock1Size = r.viewBlock2Size = 0;
    m_idColumn = idColumn >= 0 ? idColumn : m_layer->m_idColumn;
    // The limits are remembered apart from the record, because ComputeDataRange overwrites the
    // record's limits with what it has calculated.
    m_userMin = current->variable.userMin;
    m_userMax = current->variable.userMax;
    const ClassTable& t = current->colorClasses;
    if ((t.colorColumnFlags & 0x1) && t.classes && t.numClasses > 0) {
      // Takes the user's class range from the outer edges of the table: classes 0-10, 10-25 and
      // 25-40 give 0 and 40.
      m_classMin = t.classes[0].min;
      m_classMax = t.classes[t.numClasses - 1].max;
    } else {
      m_classMin = StoredDouble(DS_prmClassUserMin, 0.0, -DBL_MAX, DBL_MAX);
      m_classMax = StoredDouble(DS_prmClassUserMax, 0.0, -DBL_MAX, DBL_MAX);
    }
    // the classes of a map coloured by them follow the data as it is now
    if (r.colorMethod == 0 && r.colorClasses.classes) ClassifyEditCopy(true);
  } else {
    int variable = -1;
    ChooseNewMapColumns(m_layer, idColumn, heightColumn, &m_idColumn, &variable);
    // With no suitable column found, variable is -1 and column 0 is used, as the column number
    // must not be negative.
    r.variable.column = std::max(0, variable);
    r.variable.options = 0;
    // The heights are read separately, so the stored minimum may exceed the stored maximum; Apply
    // swaps them before use.
    r.zMin = static_cast<WORD>(StoredInt(DS_prmZMin, 500, 0, 10000));
    r.zMax = static_cast<WORD>(StoredInt(DS_prmZMax, 2000, 10, 10000));
    r.vectorOffset = static_cast<WORD>(StoredInt(DS_prmVectorOffset, 2000, 0, 10000));
    r.rotation = static_cast<WORD>(StoredInt(DS_prmRot, 45, 0, 359));
    r.tilt = static_cast<WORD>(StoredInt(DS_prmTilt, 30, 0, 90));
    r.distance = static_cast<WORD>(StoredInt(DS_prmDist, 25, 5, 100));
    r.percent = StoredInt(DS_prmPercent, 75, 50, 100);
    const auto flag = [](int index, int def, WORD bit) { return StoredInt(index, def, 0, 1) ? bit : WORD{0}; };
    r.flags = static_cast<WORD>(flag(DS_prmPerspective, 1, PRISM_PERSPECTIVE) | flag(DS_prmKeepPrism, 0, PRISM_KEEP) |
                                flag(DS_prmBehindBasemap, 0, PRISM_BEHIND_BASEMAP) |
                                flag(DS_prmConvertToPyramid, 0, PRISM_PYRAMIDS) |
                                flag(DS_prmStackVectorMap, 0, PRISM_STACK_VECTOR) |
                                flag(DS_prmBoundingBox, 0, PRISM_BOUNDING_BOX) |
                                flag(DS_prmMapMinHeight2Dat0, 0, PRISM_MIN_HEIGHT_IS_ZERO));
    // Edges are on by default in the dialog but off in a non-interactive run.
    r.materialFlags = static_cast<WORD>(
        flag(DS_prmMatFlagsEnableLight, 1, LIGHT_ENABLE) | flag(DS_prmMatFlagsEmission, 0, LIGHT_EMISSION) |
        flag(DS_prmMatFlagsAddEdge, g_nonInteractive ? 0 : 1, LIGHT_ADD_EDGE) |
        flag(DS_prmMatFlagsUseAreaEdgeColor, 0, LIGHT_AREA_EDGE_COLOR) |
        flag(DS_prmMatFlagsTopsOnly, 0, LIGHT_WHITE_WALLS) | flag(DS_prmMatFlagsAddTopEdgeOnly, 0, LIGHT_TOP_EDGE_ONLY));
    r.colorMethod = g_nonInteractive ? 2 : StoredInt(DS_prmMatColorMethod, 2, 0, 2);
    // An explicit request from the caller outranks both the saved default and the fixed value for
    // scripts.
    if (colorMethod >= 0) r.colorMethod = colorMethod;
    r.horzLight = StoredDouble(DS_prmHorzLight, -45.0, -360, 360);
    r.vertLight = StoredDouble(DS_prmVertLight, 65.0, 0, 90);
    r.edgeColor = 0;
    r.undefinedColor = 0;
    if (!g_nonInteractive) {
      GetDefSetColor(DS_prmMatEdgeColor, "Black", r.edgeColor);
      GetDefSetColor(DS_prmUndefinedColor, "Black", r.undefinedColor);
    }
    // The six material fields: white, white, blue and white, shininess 80.
    r.materialColor1 = RGB(255, 255, 255);
    r.materialColor2 = RGB(255, 255, 255);
    r.materialValue4 = r.materialValue5 = 80.0;
    r.texture.flags = StoredInt(DS_prmTextureFlags, PRISM_TEXTURE_DEFAULT_FLAGS, 0, 65535);
    // The pattern is given this fill first, so the record holds a definite one even in a
    // non-interactive run, where the saved pattern is not read.
    FILLBUNDLE textureFill;
    InitFillBundle(&textureFill, RGB(255, 0, 0), RGB(255, 255, 255), 2, -4, 1.0, 2);
    r.texture.pattern = textureFill;
    r.texture.bitmapFile[0] = 0;
    if (!g_nonInteractive) {
      GetDefSetFill(DS_prmTexturePattern, &textureFill, &r.texture.pattern);
      GetDefSetFileName(DS_prmTextureBitmapFile, "", ".bmp", r.texture.bitmapFile,
                        static_cast<int>(sizeof r.texture.bitmapFile));
    }
    r.colorClasses.sdIncrement = 1.0;
    if (!g_nonInteractive) GetDefSetDouble(DS_prmSDUnitsInc, 1.0, r.colorClasses.sdIncrement, DSCHECK_GT, 0, 0);
    r.colorClasses.colorColumnFlags = StoredInt(DS_prmColorColFlags, 0, 0, 65535);
    r.colorClasses.classMethod = StoredInt(DS_prmClassMethod, 0, 0, 4);
    // The saved column may come from a different worksheet, so it is checked against the present
    // columns and replaced by the first numeric one if it does not fit.
    r.colorClasses.colorColumn = classColumn >= 0 ? classColumn : StoredInt(DS_prmColorCol, 3, INT32_MIN, INT32_MAX);
    if (!ValidNumericColumn(GetColumns(), r.colorClasses.colorColumn, m_idColumn)) {
      const int first = FirstNumericColumn(GetColumns(), m_idColumn);
      if (first >= 0) r.colorClasses.colorColumn = first;
    }
    // Scripts get fixed end colours, as the default colour files can differ from one user to the
    // next.
    if (g_nonInteractive) {
      r.heightColors.SetTwoColors(0xFF0000, 0x0000FF);
      r.colorClasses.classColors.SetTwoColors(0xFF0000, 0x0000FF);
    } else {
      r.heightColors.InitFromDefaultFile(0, 1, DS_prmHeightClrFile);
      r.colorClasses.classColors.InitFromDefaultFile(0, 1, DS_prmClassClrFile);
    }
    const int classes = StoredInt(DS_prmNClasses, 5, 1, 100);
    m_classMin = StoredDouble(DS_prmClassUserMin, 0.0, -DBL_MAX, DBL_MAX);
    m_classMax = StoredDouble(DS_prmClassUserMax, 0.0, -DBL_MAX, DBL_MAX);
    // The table must exist before ClassifyEditCopy, which returns at once when there are no
    // classes.
    InitPrismClasses(&r.colorClasses, classes, true);
    m_userMin = m_userMax = 0.0;
    // a new map's classes are laid out over the class column whatever the
    // colour method, so that choosing colour classes later finds them made
    ClassifyEditCopy(true);
  }
  m_loaded = ComputeDataRange(true);
  return m_loaded;
}

bool CPrismMapSheet::ClassifyEditCopy(bool recount)
{
  PrismMapData& r = *m_edit;
  if (!r.colorClasses.classes || r.colorClasses.numClasses < 1) return false;
  // Uses the worksheet now chosen in the dialog, so the classes can follow a choice that has not
  // been applied yet.
  return ClassifyPrismMap(m_layer, &r, m_classMin, m_classMax, recount, nullptr, nullptr, ChosenWorksheet());
}

// Finds the lower and upper data limits of the height column and passes them on to the spectrum.
// When no usable value is found the limits calculated earlier stay; with silent set the failure is
// told by the result alone.
bool CPrismMapSheet::ComputeDataRange(bool silent)
{
  PrismMapData& r = *m_edit;
  // An earlier run left its results in these two fields, so the user's own limits are put back
  // first. This must precede PrismHeightOptions, which takes its options from the record.
  if (r.variable.options & VAR_USER_LIMITS) {
    r.variable.userMin = m_userMin;
    r.variable.userMax = m_userMax;
  }
  std::unique_ptr<MapValueSource> values =
      MakeChosenValueSource(m_layer, ChosenWorksheet(), m_idColumn, r.variable.column);
  const StatisticsOptions o = PrismHeightOptions(r);
  DataStatistics stats;
  double lo = 0, hi = 0;
  if (ComputeColumnStatistics(*values, o, &lo, &hi, &stats, nullptr) > 0) {
    r.variable.userMin = lo;
    r.variable.userMax = hi;
    UpdateHeightColorRange();
    return true;
  }
  if (!silent) {
    const std::string letters = values->GetColumnLetters();
    SET_ERRLOC();
    ReportError(5098, letters.c_str());
  }
  return false;
}

void CPrismMapSheet::UpdateHeightColorRange()
{
  PrismMapData& r = *m_edit;
  const double dmax = r.variable.userMax;
  const bool zero = (r.variable.options & VAR_ABSOLUTE) && (r.flags & PRISM_MIN_HEIGHT_IS_ZERO);
  const double dmin = zero ? 0.0 : r.variable.userMin;
  double low;
  if (r.zMax == r.zMin) {
    // Every prism stands at the same height: the spectrum spans the data.
    low = dmin;
  } else {
    // Extends the data scale down to height zero. With data 0 to 30 and heights 500 to 2000, span
    // is 30 / 1500 * 2000 = 40 and low is -10, the value a prism of no height would have. With
    // zMin 0 low is simply dmin. Equal heights would divide by zero and are handled above.
    const double span = (dmax - dmin) / (static_cast<double>(r.zMax) - r.zMin) * r.zMax;
    low = dmax - span;
  }
  // Removes the rounding remains of the subtraction, so that a lower end meant to be zero is
  // exactly zero.
  if (std::fabs(low) < 1e-6) low = 0;
  r.heightColors.refMin = low;
  r.heightColors.refMax = dmax;
  // the data values at the spectrum's two ends (the drawing of the layer's
  // prisms sets its own copy's ends to heights)
  r.heightColors.dataMin = low;
  r.heightColors.dataMax = dmax;
}

// Only counts usable values and leaves the edit copy alone, so it can serve as a check before
// applying.
bool CPrismMapSheet::CheckColumnHasData()
{
  std::unique_ptr<MapValueSource> values =
      MakeChosenValueSource(m_layer, ChosenWorksheet(), m_idColumn, m_edit->variable.column);
  StatisticsOptions o;
  o.kindMask = 7;
  DataStatistics stats;
  if (ComputeColumnStatistics(*values, o, nullptr, nullptr, &stats, nullptr) > 0) return true;
  const std::string letters = values->GetColumnLetters();
  SET_ERRLOC();
  ReportError(5098, letters.c_str());
  return false;
}

// Puts the edit copy into effect: it settles the record, saves it as the next map's defaults, then
// gives the layer a separate copy, so the dialog can go on editing and apply again. Old values
// must enter the undo step before they are overwritten. False means that no new map was installed.
bool CPrismMapSheet::Apply()
{
  if ((m_edit->variable.options & VAR_GLOBAL) && !CheckColumnHasData()) return false;
  CPlotDoc* doc = m_layer->GetDocument();
  if (doc && !g_nonInteractive && m_layer->IsGraticuleLayer()) {
    // The graticule is not drawn over prisms: it goes, undoably.
    ShowWarning(5219);
    CModelWriteScope write;
    // Recorded while the layer is still the graticule, ahead of the change.
    RecordUndoGraticuleMarker();
    m_layer->SetGraticuleLayer(false);
  }
  CWaitCursor wait;
  PrismMapData& r = *m_edit;
  if (r.zMin > r.zMax) std::swap(r.zMin, r.zMax);
  // The same rule as in the texture dialog, repeated because the colour method may have changed
  // since, or the dialog may not have been opened at all.
  if (r.colorMethod != 1) r.texture.flags &= ~PRISM_TEXTURE_APPLY;
  if (!(r.texture.flags & PRISM_TEXTURE_APPLY) || (r.texture.flags & PRISM_TEXTURE_PATTERN)) {
    // A bitmap that is not going to be used is not carried into the layer's record. The mark is
    // cleared with it, so a later Apply with a bitmap texture loads the file again.
    delete r.texture.bitmap;
    r.texture.bitmap = nullptr;
    m_textureLoaded = false;
  } else if (!r.texture.bitmap || !m_textureLoaded) {
    if (LoadPrismTextureBitmap(&r, r.texture.bitmapFile))
      m_textureLoaded = true;
    else
      r.texture.flags |= PRISM_TEXTURE_PATTERN;  // the fill pattern stands in
  }
  // the defaults of the next map (a script's commit stores them too)
  r.heightColors.SaveClr(nullptr, "Height.clr", DS_prmHeightClrFile, true);
  r.colorClasses.classColors.SaveClr(nullptr, "Class.clr", DS_prmClassClrFile, true);
  // Each flag is stored as its own 0 or 1, the form in which InitFromLayer reads it back.
  const auto bit = [](int index, int word, int mask) { SetDefSetInt(index, (word & mask) ? 1 : 0); };
  SetDefSetInt(DS_prmZMin, r.zMin);
  SetDefSetInt(DS_prmZMax, r.zMax);
  SetDefSetInt(DS_prmVectorOffset, r.vectorOffset);
  SetDefSetInt(DS_prmRot, r.rotation);
  SetDefSetInt(DS_prmTilt, r.tilt);
  SetDefSetInt(DS_prmDist, r.distance);
  SetDefSetInt(DS_prmPercent, r.percent);
  bit(DS_prmPerspective, r.flags, PRISM_PERSPECTIVE);
  bit(DS_prmKeepPrism, r.flags, PRISM_KEEP);
  bit(DS_prmBehindBasemap, r.flags, PRISM_BEHIND_BASEMAP);
  bit(DS_prmConvertToPyramid, r.flags, PRISM_PYRAMIDS);
  bit(DS_prmStackVectorMap, r.flags, PRISM_STACK_VECTOR);
  bit(DS_prmBoundingBox, r.flags, PRISM_BOUNDING_BOX);
  bit(DS_prmMapMinHeight2Dat0, r.flags, PRISM_MIN_HEIGHT_IS_ZERO);
  SetDefSetDouble(DS_prmHorzLight, r.horzLight);
  SetDefSetDouble(DS_prmVertLight, r.vertLight);
  SetDefSetInt(DS_prmMatColorMethod, r.colorMethod);
  bit(DS_prmMatFlagsEnableLight, r.materialFlags, LIGHT_ENABLE);
  bit(DS_prmMatFlagsEmission, r.materialFlags, LIGHT_EMISSION);
  bit(DS_prmMatFlagsAddEdge, r.materialFlags, LIGHT_ADD_EDGE);
  bit(DS_prmMatFlagsUseAreaEdgeColor, r.materialFlags, LIGHT_AREA_EDGE_COLOR);
  bit(DS_prmMatFlagsTopsOnly, r.materialFlags, LIGHT_WHITE_WALLS);
  bit(DS_prmMatFlagsAddTopEdgeOnly, r.materialFlags, LIGHT_TOP_EDGE_ONLY);
  SetDefSetColor(DS_prmMatEdgeColor, r.edgeColor);
  SetDefSetInt(DS_prmTextureFlags, r.texture.flags);
  SetDefSetFill(DS_prmTexturePattern, &r.texture.pattern);
  SetDefSetText(DS_prmTextureBitmapFile, r.texture.bitmapFile);
  SetDefSetInt(DS_prmColorColFlags, r.colorClasses.colorColumnFlags);
  SetDefSetInt(DS_prmColorCol, r.colorClasses.colorColumn);
  SetDefSetInt(DS_prmClassMethod, r.colorClasses.classMethod);
  SetDefSetDouble(DS_prmSDUnitsInc, r.colorClasses.sdIncrement);
  SetDefSetInt(DS_prmNClasses, r.colorClasses.numClasses);
  SetDefSetColor(DS_prmUndefinedColor, r.undefinedColor);
  SetDefSetDouble(DS_prmClassUserMin, m_classMin);
  SetDefSetDouble(DS_prmClassUserMax, m_classMax);
  if (r.colorClasses.classes)
    for (int i = 0; i < r.colorClasses.numClasses; ++i) {
      // The reserved field of a class holds its colour, hence the cast.
      SavePrismClassColor(i, static_cast<COLORREF>(r.colorClasses.classes[i].reserved));
      SavePrismClassLimits(i, r.colorClasses.classes[i].min, r.colorClasses.classes[i].max);
    }
  // The copy is completed before the layer is touched, so running out of memory here leaves its
  // existing map record in place.
  PrismMapData* copy = nullptr;
  try {
    copy = new PrismMapData;
    copy->CopyFrom(r);
  } catch (...) {
    delete copy;
    return false;
  }
  // Keeps count and table consistent: without a table the count must be 0, or a loop over the
  // classes would run through a null pointer.
  if (!copy->colorClasses.classes) copy->colorClasses.numClasses = 0;
  copy->viewValue2 = 0;
  RecordUndoValue(&m_layer->m_valueMin);
  RecordUndoValue(&m_layer->m_valueMax);
  // the data page's file, ID column, limits and column (a file it took is
  // linked now, before the heights are computed from it)
  if (m_dataPage && g_dataPage.apply) g_dataPage.apply(m_dataPage);
  m_layer->m_valueMin = m_userMin;
  m_layer->m_valueMax = m_userMax;
  // The columns are set before the heights are computed, since ComputePrismHeights is handed only
  // the layer and the new record.
  m_layer->m_idColumn = m_idColumn;
  m_layer->m_nDataColumns = 1;
  m_layer->m_dataColumns[0] = static_cast<WORD>(r.variable.column);
  // Read before InstallLayerRecord changes the type; a layer that was a cartogram has its heights
  // computed with a different last argument.
  const int was = m_layer->GetMapType();
  // the picture's render moves the ID labels next to the objects as seen
  // in the view: their places as they are now go into the undo step
  if (CDisplayList* list = m_layer->GetDisplayList())
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (!o || !o->IsIDLabel())
        continue;
      // IsIDLabel has just confirmed the kind of object, which is what this unchecked cast relies
      // on.
      auto* label = static_cast<DL_Text*>(o);
      RecordUndoValue(&label->m_bounds);
      RecordUndoValue(&label->m_anchor);
      RecordUndoValue(&label->m_labelFlags);
      if (label->m_pTransform)
        RecordUndoValue(label->m_pTransform);
    }
  FreePrismImageCache(m_layer);
  ComputePrismHeights(m_layer, copy, true, was == MAP_CARTOGRAM ? 1 : 0);
  // From here the record belongs to the layer; it is not deleted in this function after this call.
  InstallLayerRecord(m_layer, copy, MAP_PRISM);
  RefreshLayerLegendEntries(m_layer);
  if (doc) doc->SetModifiedFlag(true);
  return true;
}

void CPrismMapSheet::EnableOkAndApply(bool on)
{
  // May be called before the sheet has a window, when there are no buttons to set.
  if (!GetSafeHwnd()) return;
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(on);
  if (CWnd* apply = GetDlgItem(IDC_APPLY)) apply->EnableWindow(on);
}

BOOL CPrismMapSheet::OnInitDialog()
{
  // The edit copy is filled, and the data page loaded from it, before the base class sets up the
  // sheet, because the pages show what they find in it.
  const bool loaded = InitFromLayer(-1, -1, -1, -1);
  if (m_dataPage) g_dataPage.load(m_dataPage, this);
  const BOOL result = CLXPropertySheet::OnInitDialog();
  // Marking the page as modified turns on the Apply button, so this must come before
  // EnableOkAndApply, which switches it off again when the column has no data.
  if (CPropertyPage* page = GetActivePage()) page->SetModified(TRUE);
  EnableOkAndApply(loaded);
  return result;
}

BOOL CPrismMapSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == IDC_APPLY && HIWORD(wParam) == BN_CLICKED) {
    CPropertyPage* page = GetActivePage();
    // The active page is saved first, then the data page is taken, and only then is the map
    // applied. A refusal at either step leaves the sheet open and the layer unchanged.
    if (page && !page->UpdateData(TRUE)) return TRUE;
    if (!TakeDataPage()) return TRUE;
    if (Apply()) {
      if (CPlotDoc* doc = m_layer->GetDocument()) doc->InvalidateViews(nullptr);
      // Closes the undo step so that each Apply can be undone by itself, then opens the next one
      // and records the layer as it now stands, ready for a further Apply or OK.
      EndUndo(true);
      BeginUndoStep();
      RecordClassesForUndo();
    }
    // Keeps the Apply button available after use.
    if (page) page->SetModified(TRUE);
    return TRUE;
  }
  return CLXPropertySheet::OnCommand(wParam, lParam);
}

bool CPrismMapSheet::SavePosition(UINT nCommandId)
{
  if (nCommandId == IDOK) {
    CWaitCursor wait;
    // The checks run before the sheet closes. A failed one returns early with m_okPressed unset,
    // so OK does not count as accepted.
    if (!TakeDataPage()) return true;
    if ((m_edit->variable.options & VAR_GLOBAL) && !CheckColumnHasData()) return true;
    m_okPressed = true;
  }
  return CLXPropertySheet::SavePosition(nCommandId);
}

// Records the layer values that mapping may change outside the map record: the ID column, the data
// columns and, for each area object, its rectangle and centroid. It has to run before those
// changes, as an undo entry keeps the value found at the time.
void RecordPrismMapLayerUndo(PlotLayer* layer)
{
  RecordUndoValue(&layer->m_idColumn);
  RecordUndoBytes(&layer->m_nDataColumns, static_cast<int>(sizeof layer->m_nDataColumns));
  RecordUndoBytes(layer->m_dataColumns, static_cast<int>(sizeof layer->m_dataColumns));
  CDisplayList* list = layer->GetDisplayList();
  if (!list) return;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    if (!obj || obj->m_kind != DOK_AREA) continue;
    RecordUndoObjectRect(obj);
    // An area without a centroid gives a null pointer and has only its rectangle recorded.
    if (GPOINT* c = obj->CentroidRef()) RecordUndoValue(c);
  }
}

bool RunPrismMapSheet(PlotLayer* layer, const char* dataPath)
{
  // The sheet lives for the length of this call; its destructor then removes and destroys the data
  // page.
  CPrismMapSheet sheet(layer, nullptr);
  return RunMapDialogRoad(sheet, layer, PrepareLayerForMap);
}
