// The "Gradient Map" property sheet and its "Gradient Options" page.
#include "maps/GradientMapSheet.h"

#include <algorithm>
#include <cmath>

#include "VoDivUze3/AttribDialogs.h"
#include "afx/Controls.h"
#include "afx/Input.h"
#include "base/MemoryBlocks.h"
#include "base/DataFiles.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/LayerList.h"
#include "document/MapTypeDefaults.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/Classification.h"
#include "maps/ContourMap.h"
#include "maps/GradientMap.h"
#include "maps/GridDriver.h"
#include "maps/GridPage.h"
#include "maps/MapTypeProtocol.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "thematic/ColorMapButton.h"
#include "thematic/GridMapRecords.h"
#include "win/crtformat.h"
#include "win/messages.h"

namespace {

// These numbers must match the controls in dialog template 661, on which the page is built.
enum : int {
  IDC_COLORMETHOD = 120, IDC_MINCOLOR = 2211, IDC_SPECTRUM = 115, IDC_MAXCOLOR = 2210, IDC_BORDER = 114,
  IDC_NOFILL = 119, IDC_LIMIT = 117,
};
// Both are bits of the record's flags word, so they are set and tested one at a time and the other
// bits stay as they are.
enum : WORD { GRADIENT_LIMIT_TO_AREAS = 0x4, GRADIENT_NO_AREA_FILL = 0x10 };
// The order is the meaning: a name's index here is the value kept in colorMethod, so 0 takes the
// data's range, 1 the grid's and 2 the user's.
const char* const kColorMethods[3] = {"Worksheet data limits", "Grid Z limits", "User defined"};




}  // namespace

// ---- Gradient Options --------------------------------------------------------------

CGradientOptionsPage::CGradientOptionsPage(CGradientMapSheet* sheet) : CPropertyPage(661), m_sheet(sheet) {}
// Defined here because the header only forward-declares the two button classes, and their
// unique_ptr members need the complete types to delete them.
CGradientOptionsPage::~CGradientOptionsPage() = default;

// The base call already runs one exchange, which returns early because m_spectrum is still null.
// The buttons are then attached to their controls, and the UpdateData(FALSE) at the end does the
// real filling, so it has to stay last.
BOOL CGradientOptionsPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  GradientMapData& r = *m_sheet->GetEditCopy();
  m_spectrum = std::make_unique<CColorMapButton>();
  m_spectrum->SubclassDlgItem(IDC_SPECTRUM, this);
  m_border = std::make_unique<vkc::CColorButton>();
  m_border->SubclassDlgItem(IDC_BORDER, this);
  m_border->Initialize(r.cornerColor, 661);
  FillComboBox(static_cast<CComboBox*>(GetDlgItem(IDC_COLORMETHOD)), kColorMethods, 3, std::clamp(r.colorMethod, 0, 2));
  CheckDlgButton(IDC_NOFILL, (r.flags & GRADIENT_NO_AREA_FILL) ? 1 : 0);
  UpdateData(FALSE);
  return TRUE;
}

// Lets PreApplyCheck bring the range in the edit copy up to date, then shows it. With method 1
// this means gridding, so it can take time. If the gridding fails, the range is left as it was and
// that is what appears.
void CGradientOptionsPage::RefreshRange()
{
  GradientMapData& r = *m_sheet->GetEditCopy();
  m_sheet->PreApplyCheck();
  // Tested only after the check above, so the edit copy's range is updated even when the page has
  // no window yet.
  if (!GetSafeHwnd() || !m_spectrum) return;
  m_spectrum->SetColorMap(r.colors, 661);
  // Setting the text of an edit control sends EN_CHANGE at once. Without the guard OnCommand would
  // take that for typing and switch the colour method to user defined.
  m_guard = true;
  SetDlgItemText(IDC_MINCOLOR, lxwin::CrtFormat("%.10lG", r.colors.dataMin).c_str());
  SetDlgItemText(IDC_MAXCOLOR, lxwin::CrtFormat("%.10lG", r.colors.dataMax).c_str());
  m_guard = false;
}

// Loading fills the controls from the edit copy and ends in RefreshRange. Saving takes only the
// two check boxes, since the method, the range, the border colour and the spectrum are written to
// the edit copy as soon as they change.
void CGradientOptionsPage::DoDataExchange(CDataExchange* pDX)
{
  GradientMapData& r = *m_sheet->GetEditCopy();
  if (!m_spectrum) return;  // the buttons are taken over after the first exchange
  if (!pDX->m_bSaveAndValidate) {
    static_cast<CComboBox*>(GetDlgItem(IDC_COLORMETHOD))->SetCurSel(std::clamp(r.colorMethod, 0, 2));
    if (m_sheet->AreasForImage()) {
      GetDlgItem(IDC_LIMIT)->EnableWindow(TRUE);
      CheckDlgButton(IDC_LIMIT, (r.flags & GRADIENT_LIMIT_TO_AREAS) ? 1 : 0);
    } else {
      // Without areas the bit is cleared in the edit copy too, not just unchecked on screen,
      // because a remembered default may have set it.
      SetFlagBit(r.flags, GRADIENT_LIMIT_TO_AREAS, false);
      CheckDlgButton(IDC_LIMIT, 0);
      GetDlgItem(IDC_LIMIT)->EnableWindow(FALSE);
    }
    RefreshRange();
    return;
  }
  SetFlagBit(r.flags, GRADIENT_LIMIT_TO_AREAS, IsDlgButtonChecked(IDC_LIMIT) != 0);
  SetFlagBit(r.flags, GRADIENT_NO_AREA_FILL, IsDlgButtonChecked(IDC_NOFILL) != 0);
}

BOOL CGradientOptionsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  GradientMapData& r = *m_sheet->GetEditCopy();
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if ((id == IDC_MINCOLOR || id == IDC_MAXCOLOR) && code == EN_CHANGE && !m_guard) {
    double v = 0;
    // Text that does not read as a number, such as a field just emptied, leaves the old limit
    // standing, yet the method still turns to user defined.
    if (GetDlgItemDouble(this, id, v, 0, 0, 0)) (id == IDC_MINCOLOR ? r.colors.dataMin : r.colors.dataMax) = v;
    r.colorMethod = 2;
    static_cast<CComboBox*>(GetDlgItem(IDC_COLORMETHOD))->SetCurSel(2);
    // The spectrum button is updated directly instead of through RefreshRange, which would rewrite
    // both fields with formatted numbers while the user is still typing in one.
    m_spectrum->SetColorMap(r.colors, 661);
    return TRUE;
  }
  if (id == IDC_COLORMETHOD && code == CBN_SELCHANGE) {
    // GetCurSel gives -1 when nothing is selected; the clamp turns that into method 0.
    r.colorMethod = std::clamp(static_cast<CComboBox*>(GetDlgItem(IDC_COLORMETHOD))->GetCurSel(), 0, 2);
    // Going to user defined starts from the numbers on show, so the limits take the rounding of
    // the ten digits displayed.
    if (r.colorMethod == 2) {
      double v = 0;
      if (GetDlgItemDouble(this, IDC_MINCOLOR, v, 0, 0, 0)) r.colors.dataMin = v;
      if (GetDlgItemDouble(this, IDC_MAXCOLOR, v, 0, 0, 0)) r.colors.dataMax = v;
    }
    RefreshRange();
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CGradientOptionsPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  GradientMapData& r = *m_sheet->GetEditCopy();
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (hdr && hdr->code == vkc::DBN_CHANGED) {
    if (hdr->idFrom == IDC_BORDER) r.cornerColor = m_border->GetColor();
    if (hdr->idFrom == IDC_SPECTRUM) m_spectrum->GetColorMap(r.colors);
    return TRUE;
  }
  return CPropertyPage::OnNotify(wParam, lParam, result);
}

// ---- The sheet ---------------------------------------------------------------------

CGradientMapSheet::CGradientMapSheet(PlotLayer* layer, CWnd* parent)
    : CGridMapSheet("Gradient Map", layer, parent), m_edit(std::make_unique<GradientMapData>()),
      m_grid(GRID_OWNER_GRADIENT), m_options(this)
{
  m_grid.m_allowMethod12 = true;
  // The page keeps working on these two objects, so later code assigns into source and m_data in
  // place and never replaces the edit copy.
  m_grid.SetBlock(&m_edit->source, &m_data);
  m_grid.m_onOptionsChanged = [this](bool dataChanged, bool) {
    // Kind 1 must come first: it sets m_rebuild, without which kind 2 does not read the data
    // again.
    if (dataChanged) OnDataPageChange(1);
    OnDataPageChange(2);
  };
  m_grid.m_onPageChange = [this](int kind) { OnDataPageChange(kind); };
  AddDataPage();
  AddPage(&m_grid);
  AddPage(&m_options);
}

// Out of line for the same reason as the page's destructor: GradientMapData is incomplete in the
// header.
CGradientMapSheet::~CGradientMapSheet() = default;

bool CGradientMapSheet::AreasForImage() const
{
  return m_edit->source.allLayers ? m_anyLayerHasAreas : m_layerHasAreas;
}

// Fills the edit copy either from the layer's present gradient record or, for a new map, from the
// remembered settings. Both ways then read the data, and its success is the return value.
bool CGradientMapSheet::InitFromLayer()
{
  NoteAreas();
  GradientMapData& r = *m_edit;
  const auto* current = dynamic_cast<const GradientMapData*>(m_layer->GetMapTypeData());
  const bool was = m_layer->GetMapType() == MAP_GRADIENT && current;
  if (was) {
    r.CopyFrom(*current);
    // The stored picture stays with the layer's record.
    FreeIfSet(r.imagePixels);
    FreeIfSet(r.imageBlock1);
    FreeIfSet(r.imageBlock2);
    r.imagePixels = r.imageBlock1 = r.imageBlock2 = nullptr;
    r.imagePixelsSize = r.imageBlock1Size = r.imageBlock2Size = 0;
    r.picture.reset();
    m_idColumn = m_layer->m_idColumn;
    // An existing map brings its own colour range, which OnDataPageChange must not replace with
    // the data's.
    m_rangeInitialised = true;
  } else {
    int variable = -1;
    ChooseNewMapColumns(m_layer, m_newIdColumn, m_newVariableColumn, &m_idColumn, &variable);
    // The column stays at -1 if none was chosen; the first column is then used.
    r.variable.column = std::max(0, variable);
    r.variable.options = 0;
    // The upper bound 20 is 0x4 + 0x10, both flags set together.
    r.flags = static_cast<WORD>(StoredInt(DS_grdFlags, GRADIENT_LIMIT_TO_AREAS, 0, 20));
    r.cornerColor = RGB(0, 0, 0);
    r.colors.SetTwoColors(0xFF0000, 0x0000FF);
    if (!g_nonInteractive) {
      // The border colour and the spectrum last used ("Grid.clr").
      GetDefSetColor(DS_grdCornerColor, "Black", r.cornerColor);
      r.colors.InitFromDefaultFile(0.0, 1.0, DS_grdClrFile);
    }
    GridSource& s = r.source;
    s.method = StoredInt(DS_gdMethod, GRID_METHOD_KRIGING, 0, 12);
    ChooseRememberedGridFormat(DS_gdFileFormat, 2, &s.fileFormat);
    {
      std::string grid, triangles;
      GridOutputFileNames(m_layer->m_dataPath, GetProgramFolder(), s.fileFormat, &grid, &triangles);
      s.name1 = grid.c_str();
      s.name2 = triangles.c_str();
    }
    // Two is the least that can be drawn: the picture renderer returns null for a grid below 2 x 2
    // nodes.
    s.rows = StoredInt(DS_gdNrow, 100, 2, 10000);
    s.columns = StoredInt(DS_gdNcol, 100, 2, 10000);
    s.allLayers = static_cast<BYTE>(StoredInt(DS_gdAllLayers, 0, 0, 1));
    r.colorMethod = StoredInt(DS_grdColorMethod, 0, 0, 2);
    if (!g_nonInteractive) LoadGridMapDefaults(&s.options);
    if (g_nonInteractive) {
      // An automation client's map: the objects triangulated, a black
      // border, the blue-to-red ramp.
      s.method = GRID_METHOD_BORDER_COLOR;
      r.flags = 0;
      r.colorMethod = 0;
    }
  }
  // Must follow the choice of columns and method above, which it reads, and come before the lines
  // below, which use the value range and data it fills in.
  m_loaded = ReloadData(true);
  m_userMin = r.variable.userMin;
  m_userMax = r.variable.userMax;
  if (!was) {
    if (m_loaded) {
      r.colors.dataMin = r.variable.userMin;
      r.colors.dataMax = r.variable.userMax;
      m_rangeInitialised = true;
    }
    // Only a new map gets computed grid parameters; an existing one keeps those stored with it.
    // The triangulation has no grid to set up.
    if (m_loaded && r.source.method != GRID_METHOD_BORDER_COLOR) ComputeDefaultGridParameters(&r.source, &m_data, true);
  }
  return m_loaded;
}

// Works in a fixed order: statistics of the column, the value range, the data points, then the
// check of the grid parameters against them. Each step uses the result of the one before, and a
// failure ends it with false.
bool CGradientMapSheet::ReloadData(bool quiet)
{
  GradientMapData& r = *m_edit;
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(m_layer, m_idColumn, r.variable.column);
  StatisticsOptions o;
  o.limits = (r.variable.options & VAR_USER_LIMITS) != 0;
  o.lower = r.variable.userMin;
  o.upper = r.variable.userMax;
  DataStatistics stats;
  double lo = 0, hi = 0;
  if (!values || ComputeColumnStatistics(*values, o, &lo, &hi, &stats, nullptr) <= 0) {
    if (!quiet) {
      const std::string letters = values ? values->GetColumnLetters() : std::string();
      SET_ERRLOC();
      ReportError(5098, letters.c_str());
    }
    return false;
  }
  // User limits act as a filter and are kept; otherwise the range follows the data. Values from 3
  // to 47 without limits give userMin 3 and userMax 47, while limits of 10 and 40 stay and are
  // passed on to the reading below.
  if (!o.limits) {
    r.variable.userMin = lo;
    r.variable.userMax = hi;
  }
  // Read into a local first, so that a failed read leaves m_data with its previous points.
  grd::CData data;
  int objects = 0;
  if (!ReadGridDataFromSource(r.source.method, m_layer, *values, r.source.allLayers != 0,
                              (r.variable.options & VAR_ABSOLUTE) != 0, o.limits, r.variable.userMin,
                              r.variable.userMax, &objects, &r.source.limits, &data))
    return false;
  m_data = data;
  // Ends the pending reread only. The flag5 request for a new grid is not touched here; Apply
  // clears it once the map is built.
  m_rebuild = false;
  CopyUnivariateStats(&r.source, m_data);
  if (r.source.method == GRID_METHOD_BORDER_COLOR) return true;
  return ValidateGridParameters(&r.source, &m_data, &m_duplicateRule, &m_filtered, false, quiet);
}

bool CGradientMapSheet::ComputeDataRange(bool silent)
{
  // New data settings: the data read again, the grid made anew.
  m_rebuild = true;
  m_edit->source.flag5 = 1;
  return ReloadData(silent);
}

// Kind 1 only notes that the data settings changed; kind 2 acts on it. Rereading is thus put off
// until a change of kind 2 arrives.
void CGradientMapSheet::OnDataPageChange(int kind)
{
  GradientMapData& r = *m_edit;
  if (kind == 1) {
    m_rebuild = true;
    r.source.flag5 = 1;
  } else if (kind == 2) {
    if (m_rebuild) {
      // Saved before ReloadData overwrites them, to tell afterwards whether the data really
      // changed. If 120 points with Z from 3 to 47 come back the same, the user's grid settings
      // stay; a different count or Z limit has them computed anew, unless flag4 is set.
      const int count = r.source.dataCount;
      const double zMin = r.source.dataLimits[4], zMax = r.source.dataLimits[5];
      if (ReloadData(true) && r.source.method != GRID_METHOD_BORDER_COLOR &&
          (count != r.source.dataCount || zMin != r.source.dataLimits[4] || zMax != r.source.dataLimits[5]) &&
          !r.source.flag4)
        ComputeDefaultGridParameters(&r.source, &m_data, false);
    }
    // Reached only for a new map whose first load failed, since every other road has already set
    // the range.
    if (r.colorMethod == 2 && !m_rangeInitialised) {
      r.colors.dataMin = r.variable.userMin;
      r.colors.dataMax = r.variable.userMax;
      m_rangeInitialised = true;
    }
  }
}

bool CGradientMapSheet::PreApplyCheck()
{
  GradientMapData& r = *m_edit;
  if (r.source.method != GRID_METHOD_BORDER_COLOR && r.colorMethod == 1) {
    // The result goes into a separate block and is taken over only on success, before the test for
    // a kept range, so a script's map has its grid as well.
    GridSource gridded;
    if (!WithSheetIdColumn(false, [&] { return GridLayerValues(&r.source, r.variable, m_layer, m_rebuild, &gridded); }))
      return false;
    r.source = gridded;
    if (m_keepSpectrumLimits || !r.autoColorRange) return true;
    r.colors.dataMin = r.source.grid.GetZMin();
    r.colors.dataMax = r.source.grid.GetZMax();
    return true;
  }
  if (m_keepSpectrumLimits || !r.autoColorRange) return true;
  // Border colour triangles have no grid: "Grid Z limits" are the data's.
  if (r.colorMethod != 2) {
    r.colors.dataMin = r.variable.userMin;
    r.colors.dataMax = r.variable.userMax;
  }
  return true;
}

// Stored by every Apply, a script's commit too.
void CGradientMapSheet::StoreDefaults()
{
  const GradientMapData& r = *m_edit;
  SetDefSetInt(DS_grdFlags, r.flags);
  SetDefSetInt(DS_gdMethod, r.source.method);
  SetDefSetInt(DS_gdFileFormat, GridExportFormatToFileKind(std::clamp(r.source.fileFormat, 0, 6)));
  SetDefSetInt(DS_gdNrow, r.source.rows);
  SetDefSetInt(DS_gdNcol, r.source.columns);
  SetDefSetInt(DS_gdAllLayers, r.source.allLayers ? 1 : 0);
  SetDefSetInt(DS_grdColorMethod, r.colorMethod);
  SaveGridMapDefaults(&r.source.options);
  SetDefSetColor(DS_grdCornerColor, r.cornerColor);
  // A spectrum with fewer than two entries is not stored as the default.
  if (r.colors.GetCount() >= 2) m_edit->colors.SaveClr(nullptr, "Grid.clr", DS_grdClrFile, true);
}

// Builds on a copy of the edit record, so a failed build drops the copy and the layer keeps its
// map. The settings are remembered before the build and so stay remembered even if it fails.
bool CGradientMapSheet::Apply()
{
  CWaitCursor wait;
  if (!ReloadData(false) || !PreApplyCheck()) return false;
  GradientMapData& r = *m_edit;
  // Limits typed in reverse are exchanged, 50 and 10 becoming 10 to 50. Done before the copy is
  // made, so both records get the ordered range.
  if (r.colors.dataMin > r.colors.dataMax) std::swap(r.colors.dataMin, r.colors.dataMax);
  StoreDefaults();
  std::unique_ptr<GradientMapData> copy(CreateGradientMapData());
  copy->CopyFrom(r);
  if (!WithSheetIdColumn(true, [&] { return BuildGradientMap(copy.get(), m_layer, m_rebuild); })) return false;
  // The edit copy takes over the gridding block the build produced, and the request for a new grid
  // is cleared in both records, as it has now been met.
  r.source = copy->source;
  r.source.flag5 = 0;
  copy->source.flag5 = 0;
  m_rebuild = false;
  // Gives up ownership of the built record, so copy must not be used after this.
  InstallBuilt(copy.release(), MAP_GRADIENT, r.variable.column);
  return true;
}

bool CGradientMapSheet::SavePosition(UINT nCommandId)
{
  if (nCommandId == IDOK) {
    CWaitCursor wait;
    // The page's entries are taken first because the reload and the range check work from them. If
    // one of the three fails, m_okPressed stays unset and the base class is not called.
    if (!TakeDataPage() || !ReloadData(false) || !PreApplyCheck()) return true;
    m_okPressed = true;
  }
  return CLXPropertySheet::SavePosition(nCommandId);
}

bool RunGradientMapSheet(PlotLayer* layer, const char*)
{
  CGradientMapSheet sheet(layer, nullptr);
  return RunMapDialogRoad(sheet, layer, PrepareLayerForMap);
}
