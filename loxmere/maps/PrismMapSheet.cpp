// The "Prism Map" property sheet and its "Prism Options" and "Light and
// Material" pages.
#include "maps/PrismMapSheet.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "base/MemoryBlocks.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/PrismClasses.h"
#include "maps/PrismMap.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/ObjectUndo.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "thematic/LightDirCtl.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "win/crtformat.h"
#include "win/messages.h"

namespace {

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
};
enum : WORD {
  LIGHT_ENABLE = 0x1, LIGHT_EMISSION = 0x2, LIGHT_ADD_EDGE = 0x4, LIGHT_AREA_EDGE_COLOR = 0x8,
  LIGHT_WHITE_WALLS = 0x10, LIGHT_TOP_EDGE_ONLY = 0x20,
};
const char* const kColorMethods[] = {"Use color classes", "Use object colors", "Interpolate height colors"};

CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }
CSliderCtrl* Bar(CWnd* dlg, int id) { return static_cast<CSliderCtrl*>(dlg->GetDlgItem(id)); }

std::string Limit(double v) { return lxwin::CrtFormat("%.9lG", v); }

void SetFlag(WORD& word, WORD bit, bool on) { word = static_cast<WORD>(on ? (word | bit) : (word & ~bit)); }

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

}  // namespace

// ---- Prism Options ----------------------------------------------------------------

CPrismOptionsPage::CPrismOptionsPage(CPrismMapSheet* sheet) : CPropertyPage(550), m_sheet(sheet) {}

void CPrismOptionsPage::ProjectPreview(int rotation, int tilt, int eye, bool perspective, POINT out[28], RECT* bounds)
{
  static const POINT kModel[28] = {
      {-2000, -2000}, {-2000, -1000}, {-2000, 0},    {-2000, 1000}, {-2000, 2000}, {-2000, -2000}, {-1000, -2000},
      {0, -2000},     {1000, -2000},  {2000, -2000}, {2000, -2000}, {2000, -1000}, {2000, 0},      {2000, 1000},
      {2000, 2000},   {-2000, 2000},  {-1000, 2000}, {0, 2000},     {1000, 2000},  {2000, 2000},   {-200, 2200},
      {200, 2600},    {200, 2200},    {-200, 2600},  {-2200, -200}, {-2400, 0},    {-2200, 200},   {-2600, 0}};
  constexpr double kPi = 3.14159265358979323846;
  const double a = rotation * kPi / 180, b = tilt * kPi / 180;
  const double lim = g_logSpaceMax;
  RectSetEmpty(bounds);
  for (int i = 0; i < 28; ++i) {
    const double x = kModel[i].x, y = kModel[i].y;
    const double X = std::clamp(x * std::cos(a) + y * std::sin(a), -lim, lim);
    const double Y = std::clamp(std::sin(b) * (y * std::cos(a) - x * std::sin(a)), -lim, lim);
    POINT p{static_cast<LONG>(X), static_cast<LONG>(Y)};
    if (perspective) {
      const int Z = static_cast<int>(std::clamp(-std::cos(b) * (y * std::cos(a) - x * std::sin(a)), -lim, lim));
      const int n = MulDiv(eye, 17170, 100) + 2830;
      p = POINT{MulDiv(n, static_cast<int>(X), Z + n), MulDiv(n, static_cast<int>(Y), Z + n)};
    }
    out[i] = p;
    RectExtendByPoint(&p, bounds);
  }
  if (bounds->bottom == bounds->top) {
    bounds->top -= 10;
    bounds->bottom += 10;
  }
}

BOOL CPrismOptionsPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  GetDlgItem(IDC_PREVIEW)->EnableWindow(FALSE);
  Bar(this, IDC_ROTBAR)->SetRange(0, 359);
  Bar(this, IDC_TILTBAR)->SetRange(0, 90);
  Bar(this, IDC_EYEBAR)->SetRange(5, 100);
  UpdateData(FALSE);
  m_initialised = true;
  return TRUE;
}

void CPrismOptionsPage::ShowLimits()
{
  const PrismMapData& r = *m_sheet->GetEditCopy();
  const bool zero = (r.variable.options & VAR_ABSOLUTE) && (r.flags & PRISM_MIN_HEIGHT_IS_ZERO);
  SetDlgItemText(IDC_DATAMIN, zero ? "0" : Limit(r.variable.userMin).c_str());
  SetDlgItemText(IDC_DATAMAX, Limit(r.variable.userMax).c_str());
}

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
  if (!pDX->m_bSaveAndValidate) {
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
    r.distance = std::max<WORD>(r.distance, 5);
    Bar(this, IDC_ROTBAR)->SetPos(r.rotation);
    Bar(this, IDC_TILTBAR)->SetPos(r.tilt);
    Bar(this, IDC_EYEBAR)->SetPos(r.distance);
    SetDlgItemText(IDC_ROTTEXT, lxwin::CrtFormat("Rotation: %d\xC2\xB0", r.rotation).c_str());
    SetDlgItemText(IDC_TILTTEXT, lxwin::CrtFormat("%d\xC2\xB0", r.tilt).c_str());
    SetDlgItemText(IDC_EYETEXT, lxwin::CrtFormat("%d%%", r.distance).c_str());
    ShowLimits();
    EnableGroups();
    return;
  }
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
  m_sheet->UpdateHeightColorRange();
}

BOOL CPrismOptionsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  PrismMapData& r = *m_sheet->GetEditCopy();
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (id) {
      case IDC_PYRAMIDS:
        if (IsDlgButtonChecked(IDC_PYRAMIDS)) {
          r.materialFlags &= static_cast<WORD>(~(LIGHT_WHITE_WALLS | LIGHT_TOP_EDGE_ONLY));
          r.texture.flags &= ~0x8;
        }
        break;
      case IDC_STACK:
        if (!IsDlgButtonChecked(IDC_STACK)) CheckDlgButton(IDC_BOX, 0);
        break;
      case IDC_MINZERO:
        SetFlag(r.flags, PRISM_MIN_HEIGHT_IS_ZERO, IsDlgButtonChecked(IDC_MINZERO) != 0);
        ShowLimits();
        break;
      default:
        break;
    }
    EnableGroups();
  } else if (HIWORD(wParam) == EN_CHANGE && m_initialised && (id == IDC_MINHEIGHT || id == IDC_MAXHEIGHT)) {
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

CPrismLightPage::CPrismLightPage(CPrismMapSheet* sheet) : CPropertyPage(552), m_sheet(sheet) {}
CPrismLightPage::~CPrismLightPage() = default;

BOOL CPrismLightPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  const PrismMapData& r = *m_sheet->GetEditCopy();
  m_direction = std::make_unique<CLightDirCtl>();
  m_direction->SubclassDlgItem(IDC_DIRECTION, this);
  m_direction->SetAngles(r.horzLight, r.vertLight);
  FillComboBox(Combo(this, IDC_COLORMETHOD), kColorMethods, 3, std::clamp(r.colorMethod, 0, 2));
  UpdateData(FALSE);
  return TRUE;
}

void CPrismLightPage::EnableGroups()
{
  const PrismMapData& r = *m_sheet->GetEditCopy();
  const bool light = IsDlgButtonChecked(IDC_LIGHTING) != 0;
  for (int id : {IDC_EMISSION, IDC_HORZ, IDC_HORZSPIN, IDC_VERT, IDC_VERTSPIN, IDC_DIRECTION, IDC_DEFAULTANGLES})
    GetDlgItem(id)->EnableWindow(light);
  const int method = Combo(this, IDC_COLORMETHOD)->GetCurSel();
  GetDlgItem(IDC_CLASSES)->EnableWindow(method == 0);
  GetDlgItem(IDC_TEXTURE)->EnableWindow(method == 1);
  const bool edges = IsDlgButtonChecked(IDC_EDGES) != 0;
  GetDlgItem(IDC_AREAEDGE)->EnableWindow(edges);
  GetDlgItem(IDC_TOPEDGE)->EnableWindow(edges && !(r.flags & PRISM_PYRAMIDS));
  GetDlgItem(IDC_WHITEWALLS)->EnableWindow(!(r.flags & PRISM_PYRAMIDS));
  GetDlgItem(IDC_EDGECOLORLABEL)->EnableWindow(edges && !IsDlgButtonChecked(IDC_AREAEDGE));
}

void CPrismLightPage::DoDataExchange(CDataExchange* pDX)
{
  PrismMapData& r = *m_sheet->GetEditCopy();
  if (!pDX->m_bSaveAndValidate) {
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
  r.horzLight = h;
  r.vertLight = v;
  WORD f = r.materialFlags;
  SetFlag(f, LIGHT_ENABLE, IsDlgButtonChecked(IDC_LIGHTING) != 0);
  SetFlag(f, LIGHT_EMISSION, (f & LIGHT_ENABLE) && IsDlgButtonChecked(IDC_EMISSION));
  SetFlag(f, LIGHT_WHITE_WALLS, IsDlgButtonChecked(IDC_WHITEWALLS) && !(r.flags & PRISM_PYRAMIDS));
  SetFlag(f, LIGHT_ADD_EDGE, IsDlgButtonChecked(IDC_EDGES) != 0);
  SetFlag(f, LIGHT_AREA_EDGE_COLOR, (f & LIGHT_ADD_EDGE) && IsDlgButtonChecked(IDC_AREAEDGE));
  SetFlag(f, LIGHT_TOP_EDGE_ONLY, (f & LIGHT_ADD_EDGE) && IsDlgButtonChecked(IDC_TOPEDGE) && !(r.flags & PRISM_PYRAMIDS));
  r.materialFlags = f;
  const int method = Combo(this, IDC_COLORMETHOD)->GetCurSel();
  if (method >= 0) r.colorMethod = method;
}

BOOL CPrismLightPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  if (id == IDC_DIRECTION && m_direction) {
    double h = 0, v = 0;
    m_direction->GetAngles(h, v);
    m_guard = true;
    SetDlgItemDouble(this, IDC_HORZ, "%.0lf", h);
    SetDlgItemDouble(this, IDC_VERT, "%.0lf", v);
    m_guard = false;
  } else if (id == IDC_DEFAULTANGLES && HIWORD(wParam) == BN_CLICKED) {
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
    const bool hasH = dlghelp::ScanNumber(buf, h);
    GetDlgItemText(IDC_VERT, buf, 80);
    const bool hasV = dlghelp::ScanNumber(buf, v) && v >= 0 && v <= 90;
    if (hasH && hasV) m_direction->SetAngles(h, v);
  } else if (HIWORD(wParam) == BN_CLICKED || (id == IDC_COLORMETHOD && HIWORD(wParam) == CBN_SELCHANGE)) {
    if (id == IDC_LIGHTING && !IsDlgButtonChecked(IDC_LIGHTING)) CheckDlgButton(IDC_EMISSION, 0);
    if (id == IDC_EDGES && !IsDlgButtonChecked(IDC_EDGES)) {
      CheckDlgButton(IDC_AREAEDGE, 0);
      CheckDlgButton(IDC_TOPEDGE, 0);
    }
    EnableGroups();
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- The sheet ---------------------------------------------------------------------------

CPrismMapSheet::CPrismMapSheet(PlotLayer* layer, CWnd* parent)
    : CLXPropertySheet("Prism Map", parent), m_layer(layer), m_edit(std::make_unique<PrismMapData>()),
      m_options(this), m_light(this)
{
  m_psh.dwFlags &= ~static_cast<DWORD>(PSH_HASHELP);
  AddPage(&m_options);
  AddPage(&m_light);
}

CPrismMapSheet::~CPrismMapSheet() = default;

void CPrismMapSheet::BeginUndoStep() { BeginMapUndoStep(m_layer); }

void CPrismMapSheet::RecordClassesForUndo()
{
  RecordMapClassesForUndo(m_layer);
  RecordPrismMapLayerUndo(m_layer);
}

bool CPrismMapSheet::InitFromLayer(int colorMethod, int idColumn, int heightColumn, int classColumn)
{
  const auto* current = dynamic_cast<const PrismMapData*>(m_layer->GetMapTypeData());
  PrismMapData& r = *m_edit;
  if (m_layer->GetMapType() == MAP_PRISM && current) {
    r.CopyFrom(*current);
    // The picture stays with the layer's record.
    FreeIfSet(r.viewBlock1);
    FreeIfSet(r.viewBlock2);
    r.viewBlock1 = r.viewBlock2 = nullptr;
    r.viewBlock1Size = r.viewBlock2Size = 0;
    m_idColumn = idColumn >= 0 ? idColumn : m_layer->m_idColumn;
    m_userMin = current->variable.userMin;
    m_userMax = current->variable.userMax;
  } else {
    int variable = -1;
    ChooseNewMapColumns(m_layer, idColumn, heightColumn, &m_idColumn, &variable);
    r.variable.column = std::max(0, variable);
    r.variable.options = 0;
    r.zMin = static_cast<WORD>(StoredInt(DS_prmZMin, 500, 0, 10000));
    r.zMax = static_cast<WORD>(StoredInt(DS_prmZMax, 2000, 10, 10000));
    r.vectorOffset = static_cast<WORD>(StoredInt(DS_prmVectorOffset, 2000, 0, 10000));
    r.rotation = static_cast<WORD>(StoredInt(DS_prmRot, 45, 0, 359));
    r.tilt = static_cast<WORD>(StoredInt(DS_prmTilt, 30, 0, 90));
    r.distance = static_cast<WORD>(StoredInt(DS_prmDist, 25, 5, 100));
    r.percent = StoredInt(DS_prmPercent, 75, 50, 100);
    r.flags = StoredInt(DS_prmPerspective, 1, 0, 1) ? PRISM_PERSPECTIVE : 0;
    r.materialFlags = static_cast<WORD>((StoredInt(DS_prmMatFlagsEnableLight, 1, 0, 1) ? LIGHT_ENABLE : 0) |
                                        (g_nonInteractive ? 0 : (StoredInt(DS_prmMatFlagsAddEdge, 1, 0, 1) ? LIGHT_ADD_EDGE : 0)));
    r.colorMethod = g_nonInteractive ? 2 : StoredInt(DS_prmMatColorMethod, 2, 0, 2);
    if (colorMethod >= 0) r.colorMethod = colorMethod;
    r.horzLight = StoredDouble(DS_prmHorzLight, -45.0, -360, 360);
    r.vertLight = StoredDouble(DS_prmVertLight, 65.0, 0, 90);
    r.edgeColor = 0;
    r.undefinedColor = 0;
    r.materialColor1 = RGB(255, 255, 255);
    r.materialColor2 = RGB(255, 255, 255);
    r.materialValue4 = r.materialValue5 = 80.0;
    r.heightColors.SetTwoColors(0xFF0000, 0x0000FF);
    r.texture.flags = PRISM_TEXTURE_DEFAULT_FLAGS;
    r.colorClasses.sdIncrement = 1.0;
    r.colorClasses.colorColumnFlags = 0;
    r.colorClasses.classMethod = 0;
    r.colorClasses.colorColumn = classColumn >= 0 ? classColumn : r.variable.column;
    r.colorClasses.classColors.SetTwoColors(0xFF0000, 0x0000FF);
    InitPrismClasses(&r.colorClasses, 5, true);
    m_userMin = m_userMax = 0.0;
  }
  m_loaded = ComputeDataRange(true);
  if (m_loaded && r.colorMethod == 0 && r.colorClasses.classes)
    ClassifyPrismMap(m_layer, &r, r.colorClasses.classes[0].min, r.colorClasses.classes[r.colorClasses.numClasses - 1].max,
                     true);
  return m_loaded;
}

bool CPrismMapSheet::ComputeDataRange(bool silent)
{
  PrismMapData& r = *m_edit;
  if (r.variable.options & VAR_USER_LIMITS) {
    r.variable.userMin = m_userMin;
    r.variable.userMax = m_userMax;
  }
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(m_layer, m_idColumn, r.variable.column);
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
    const double span = (dmax - dmin) / (static_cast<double>(r.zMax) - r.zMin) * r.zMax;
    low = dmax - span;
  }
  if (std::fabs(low) < 1e-6) low = 0;
  r.heightColors.refMin = low;
  r.heightColors.refMax = dmax;
}

bool CPrismMapSheet::CheckColumnHasData()
{
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(m_layer, m_idColumn, m_edit->variable.column);
  StatisticsOptions o;
  o.kindMask = 7;
  DataStatistics stats;
  if (ComputeColumnStatistics(*values, o, nullptr, nullptr, &stats, nullptr) > 0) return true;
  const std::string letters = values->GetColumnLetters();
  SET_ERRLOC();
  ReportError(5098, letters.c_str());
  return false;
}

bool CPrismMapSheet::Apply()
{
  if ((m_edit->variable.options & VAR_GLOBAL) && !CheckColumnHasData()) return false;
  CWaitCursor wait;
  PrismMapData& r = *m_edit;
  if (r.zMin > r.zMax) std::swap(r.zMin, r.zMax);
  if (r.colorMethod != 1) r.texture.flags &= ~0x1;
  if (!g_nonInteractive) {
    SetDefSetInt(DS_prmZMin, r.zMin);
    SetDefSetInt(DS_prmZMax, r.zMax);
    SetDefSetInt(DS_prmVectorOffset, r.vectorOffset);
    SetDefSetInt(DS_prmRot, r.rotation);
    SetDefSetInt(DS_prmTilt, r.tilt);
    SetDefSetInt(DS_prmDist, r.distance);
    SetDefSetInt(DS_prmPercent, r.percent);
    SetDefSetInt(DS_prmPerspective, (r.flags & PRISM_PERSPECTIVE) ? 1 : 0);
    SetDefSetDouble(DS_prmHorzLight, r.horzLight);
    SetDefSetDouble(DS_prmVertLight, r.vertLight);
    SetDefSetInt(DS_prmMatColorMethod, r.colorMethod);
    SetDefSetInt(DS_prmMatFlagsEnableLight, (r.materialFlags & LIGHT_ENABLE) ? 1 : 0);
    SetDefSetInt(DS_prmMatFlagsAddEdge, (r.materialFlags & LIGHT_ADD_EDGE) ? 1 : 0);
  }
  PrismMapData* copy = nullptr;
  try {
    copy = new PrismMapData;
    copy->CopyFrom(r);
  } catch (...) {
    delete copy;
    return false;
  }
  if (!copy->colorClasses.classes) copy->colorClasses.numClasses = 0;
  copy->viewValue2 = 0;
  RecordUndoValue(&m_layer->m_valueMin);
  RecordUndoValue(&m_layer->m_valueMax);
  m_layer->m_valueMin = m_userMin;
  m_layer->m_valueMax = m_userMax;
  m_layer->m_idColumn = m_idColumn;
  m_layer->m_nDataColumns = 1;
  m_layer->m_dataColumns[0] = static_cast<WORD>(r.variable.column);
  const int was = m_layer->GetMapType();
  FreePrismImageCache(m_layer);
  ComputePrismHeights(m_layer, copy, true, was == MAP_CARTOGRAM ? 1 : 0);
  InstallLayerRecord(m_layer, copy, MAP_PRISM);
  RefreshLayerLegendEntries(m_layer);
  if (CPlotDoc* doc = m_layer->GetDocument()) doc->SetModifiedFlag(true);
  return true;
}

void CPrismMapSheet::EnableOkAndApply(bool on)
{
  if (!GetSafeHwnd()) return;
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(on);
  if (CWnd* apply = GetDlgItem(IDC_APPLY)) apply->EnableWindow(on);
}

BOOL CPrismMapSheet::OnInitDialog()
{
  const bool loaded = InitFromLayer(-1, -1, -1, -1);
  const BOOL result = CLXPropertySheet::OnInitDialog();
  if (CPropertyPage* page = GetActivePage()) page->SetModified(TRUE);
  EnableOkAndApply(loaded);
  return result;
}

BOOL CPrismMapSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == IDC_APPLY && HIWORD(wParam) == BN_CLICKED) {
    CPropertyPage* page = GetActivePage();
    if (page && !page->UpdateData(TRUE)) return TRUE;
    if (Apply()) {
      if (CPlotDoc* doc = m_layer->GetDocument()) doc->InvalidateViews(nullptr);
      EndUndo(true);
      BeginUndoStep();
      RecordClassesForUndo();
    }
    if (page) page->SetModified(TRUE);
    return TRUE;
  }
  return CLXPropertySheet::OnCommand(wParam, lParam);
}

bool CPrismMapSheet::SavePosition(UINT nCommandId)
{
  if (nCommandId == IDOK) {
    CWaitCursor wait;
    if ((m_edit->variable.options & VAR_GLOBAL) && !CheckColumnHasData()) return true;
    m_okPressed = true;
  }
  return CLXPropertySheet::SavePosition(nCommandId);
}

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
    if (GPOINT* c = obj->CentroidRef()) RecordUndoValue(c);
  }
}

bool RunPrismMapSheet(PlotLayer* layer, const char* dataPath)
{
  CPrismMapSheet sheet(layer, nullptr);
  return RunMapDialogRoad(sheet, layer, PrepareLayerForMap);
}
