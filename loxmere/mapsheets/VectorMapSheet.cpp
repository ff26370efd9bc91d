// The "Vector Map" property sheet.
#include "mapsheets/VectorMapSheet.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "VoDivUze3/DropButton.h"
#include "VoDivUze3/OwnerDraw.h"
#include "afx/Controls.h"
#include "afx/Input.h"
#include "attributes/AttributeEdits.h"
#include "base/DataFiles.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/MapTypeDefaults.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "maps/ChartMapSupport.h"
#include "maps/Classification.h"
#include "maps/GridDriver.h"
#include "maps/GridPage.h"
#include "maps/MapTypeProtocol.h"
#include "maps/VectorClasses.h"
#include "maps/VectorClassesDlg.h"
#include "maps/VectorMap.h"
#include "maps/VectorStyleCombo.h"
#include "maps/VectorSymbol.h"
#include "meshcraft/Data.h"
#include "mapsheets/DataPageVariable.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/Swatches.h"
#include "thematic/ColorMapButton.h"
#include "thematic/GridMapRecords.h"
#include "thematic/MapTypeData.h"
#include "win/crtformat.h"
#include "win/messages.h"
#include "worksheet/LXWorksheet.h"

namespace {

enum : int {
  // The ids of the spin buttons are not listed here: they stand as numbers in the table of
  // CVectorOptionsPage::OnInitDialog.
  IDV_STYLE = 3633, IDV_ORIGIN = 3643, IDV_SCALING = 3644, IDV_XFREQ = 3662, IDV_YFREQ = 3663, IDV_MINMAG = 3652,
  IDV_MAXMAG = 3653, IDV_MINSHAFT = 3654, IDV_MAXSHAFT = 3656, IDV_MINHEAD = 3647, IDV_MAXHEAD = 3649,
  IDV_MINWIDTH = 3650, IDV_MAXWIDTH = 3651, IDV_REVERSE = 3645, IDV_LIMIT = 3646, IDV_COLORMETHOD = 3637,
  IDV_COLORCLASS = 2356, IDV_INTERPOLATION = 3639, IDV_SPECTRUM = 3640, IDV_LINEFILLLABEL = 2358,
  IDV_LINEFILL = 2359, IDC_APPLY = 12321,
};

// Both lists are stored by index, as symbolOrigin and scaleMethod, so their order must not change.
const char* const kOrigins[] = {"Tail", "Center", "Head"};
const char* const kScalings[] = {"Linear", "Square Root", "Logarithmic"};
// The order carries meaning: 0 to 2 colour by class, 3 to 5 by interpolation, 6 is uniform.
// EnableColorControls, OnCommand and GridEditCopy test these ranges, so an entry put in between
// would shift them.
const char* const kColorMethods[] = {"Line color class",         "Fill color class",         "Line/fill color class",
                                     "Line color interpolation", "Fill color interpolation", "Line/fill color interpolation",
                                     "Uniform color"};

CComboBox* Combo(CWnd* w, int id) { return static_cast<CComboBox*>(w->GetDlgItem(id)); }

int ReadInt(int index, int def, int check, int min, int max)
{
  int32_t v = def;
  GetDefSetInt(index, def, v, check, min, max);
  return v;
}

// Stops at the first area. GetNextObject moves pos on, which is why the loop has no step of its
// own. No list means no areas.
bool HasAreas(CDisplayList* list)
{
  if (list)
    for (POSITION pos = list->GetHeadPosition(); pos;)
      if (list->GetNextObject(pos)->m_kind == DOK_AREA)
        return true;
  return false;
}

// The installed gridding of vector maps.
bool GridVectorData(PlotLayer* layer, VectorMapData* record)
{
  // Setting a hook returns the one before it, so the current hook is read by taking it out and
  // putting it straight back. Nothing may grid between these two lines.
  const VectorGriddingHook hook = SetVectorGriddingHook(nullptr);
  SetVectorGriddingHook(hook);
  return hook ? hook(layer, record) : GridVectorMapFromLayer(layer, record);
}

}  // namespace

void VectorGridFileNames(const char* dataPath, const char* programFolder, int fileType, std::string* grid,
                         std::string* triangles)
{
  GridOutputFileNames(dataPath, programFolder, fileType, grid, triangles);
}

// ---- Vector Options -----------------------------------------------------------------

CVectorOptionsPage::CVectorOptionsPage(CVectorMapSheet* sheet) : CPropertyPage(662), m_sheet(sheet) {}

CVectorOptionsPage::~CVectorOptionsPage() = default;

// Fills the controls from the edit copy and, on the way, brings the grids up to date.
// EnableColorControls comes last because it reads the colour method from the combo box and
// repaints the swatch made just before.
BOOL CVectorOptionsPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  VectorMapData* r = m_sheet->Edit();
  {
    CDataExchange dx(this, FALSE);
    DDX_VectorStyleCombo(&dx, IDV_STYLE, m_styles, r->symbol);
  }
  // Values outside the lists are brought to the nearest entry, so that each combo box always has a
  // selection.
  FillComboBox(Combo(this, IDV_ORIGIN), kOrigins, 3, std::clamp(r->symbolOrigin, 0, 2));
  FillComboBox(Combo(this, IDV_SCALING), kScalings, 3, std::clamp(r->scaleMethod, 0, 2));
  FillComboBox(Combo(this, IDV_COLORMETHOD), kColorMethods, 7, std::clamp(r->colorMethod, 0, 6));
  // A frequency below 1 in the record is shown as 1, the lowest the spin buttons allow.
  SetDlgItemInt(IDV_XFREQ, static_cast<UINT>(std::max(1, r->xFrequency)));
  SetDlgItemInt(IDV_YFREQ, static_cast<UINT>(std::max(1, r->yFrequency)));
  const std::pair<int, int> lengths[] = {{IDV_MINSHAFT, r->minShaft}, {IDV_MAXSHAFT, r->maxShaft},
                                         {IDV_MINHEAD, r->minHead},   {IDV_MAXHEAD, r->maxHead},
                                         {IDV_MINWIDTH, r->minWidth}, {IDV_MAXWIDTH, r->maxWidth}};
  for (auto [id, value] : lengths)
    SetDlgItemPageLength(this, id, value, 2);
  CheckDlgButton(IDV_REVERSE, r->reverse ? 1 : 0);
  // The upper ends of 10 and 5 for the lengths agree with the limits of 10000 and 5000 in Save.
  // Change both together.
  const struct {
    int id;
    vkc::CSpinDoubleCtrl* spin;
    double lo, hi, step;
  } spins[] = {{3664, &m_frequencySpins[0], 1, 100, 1},   {3665, &m_frequencySpins[1], 1, 100, 1},
               {3655, &m_lengthSpins[0], 0, 10, 0.01},    {3659, &m_lengthSpins[1], 0, 10, 0.01},
               {3648, &m_lengthSpins[2], 0, 5, 0.01},     {3660, &m_lengthSpins[3], 0, 5, 0.01},
               {3658, &m_lengthSpins[4], 0, 5, 0.01},     {3661, &m_lengthSpins[5], 0, 5, 0.01}};
  // A spin button that already has its window is passed over, since a control can't be subclassed
  // twice by the same object.
  for (const auto& s : spins)
    if (!s.spin->GetSafeHwnd() && s.spin->SubclassDlgItem(s.id, this)) {
      s.spin->SetRange(s.lo, s.hi, s.step, vkc::SPIN_CLAMP);
      s.spin->Attach();
    }
  // The grids up to date for the magnitudes shown.
  if (m_sheet->GridEditCopy()) {
    // When the gridding fails the two magnitudes are not filled in, but the page still opens.
    SetDlgItemDouble(this, IDV_MINMAG, "%.14lG", r->grid2.GetZMin());
    SetDlgItemDouble(this, IDV_MAXMAG, "%.14lG", r->grid2.GetZMax());
  }
  // Without areas on the layer the limit has nothing to work with: the flag is cleared in the edit
  // copy too, so the box shows unchecked and Save stores it that way.
  const bool areas = m_sheet->LayerHasAreas();
  if (!areas)
    r->flags = static_cast<WORD>(r->flags & ~VEC_LIMIT_TO_AREAS);
  GetDlgItem(IDV_LIMIT)->EnableWindow(areas);
  CheckDlgButton(IDV_LIMIT, (r->flags & VEC_LIMIT_TO_AREAS) ? 1 : 0);
  // The spectrum of the interpolated colours on its button, the symbols'
  // line and fill on the swatch.
  m_spectrum = std::make_unique<CColorMapButton>();
  if (m_spectrum->SubclassDlgItem(IDV_SPECTRUM, this))
    m_spectrum->SetColorMap(r->classes.classColors, 662);
  m_swatch = std::make_unique<vkc::CDrawnWnd>();
  // The swatch is painted through this page, so DrawSwatch sees the current line, fill and colour
  // method each time.
  m_swatch->SubclassSwatch(IDV_LINEFILL, this, [this](LPDRAWITEMSTRUCT item) { DrawSwatch(item); });
  EnableColorControls();
  return TRUE;
}

// Shows the part of the symbol that keeps a fixed colour. The method comes from the combo box, so
// the swatch follows a choice not yet saved, and the line and fill are local copies that can be
// altered for drawing without touching the record.
void CVectorOptionsPage::DrawSwatch(DRAWITEMSTRUCT* item)
{
  const VectorMapData* r = m_sheet->Edit();
  // Without a document there are no style or pattern tables, and the swatch is drawn with null for
  // both.
  CPlotDoc* doc = m_sheet->Layer() ? m_sheet->Layer()->GetDocument() : nullptr;
  const vkc::CLineStyleTable* lines = doc ? &doc->GetLineStyleTable() : nullptr;
  const vkc::CFillPatternTable* fills = doc ? &doc->GetFillPatternTable() : nullptr;
  DrawSwatchFrame(item);
  LINEBUNDLE line;
  line.CopyFields(r->symbolLine);
  FILLBUNDLE fill;
  fill.CopyFields(r->symbolFill);
  switch (std::max(0, Combo(this, IDV_COLORMETHOD)->GetCurSel())) {
    case VECCOLOR_LINE_CLASS:
    case VECCOLOR_LINE_SPECTRUM:  // the line takes the colours: the fill alone
      line.style = 5;
      DrawLineFillSwatch(item, &line, lines, &fill, fills);
      break;
    case VECCOLOR_FILL_CLASS:
    case VECCOLOR_FILL_SPECTRUM:  // the fill takes the colours: the line alone
      DrawLineSwatch(item, &line, lines);
      break;
    case VECCOLOR_BOTH_CLASS:
    case VECCOLOR_BOTH_SPECTRUM:
      line.style = 5;
      // Line and fill both take their colours from the data here, so neither of the record's own
      // looks is shown.
      fill.pattern = -1;
      DrawLineFillSwatch(item, &line, lines, &fill, fills);
      break;
    default:
      DrawLineFillSwatch(item, &line, lines, &fill, fills);
      break;
  }
}

BOOL CVectorOptionsPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  // The changed spectrum goes into the edit copy at once, so Save has nothing to do for it. The
  // test of m_spectrum covers a notification that arrives before OnInitDialog has made the button.
  if (hdr && hdr->idFrom == IDV_SPECTRUM && hdr->code == vkc::DBN_CHANGED && m_spectrum) {
    m_spectrum->GetColorMap(m_sheet->Edit()->classes.classColors);
    return TRUE;
  }
  return CPropertyPage::OnNotify(wParam, lParam, result);
}

// Switches the controls that the colour method gives a meaning. Method 4, fill colour
// interpolation, enables the spectrum, disables the class button and leaves the line/fill button
// on with the label for the line, as the fill gets its colour from the data.
void CVectorOptionsPage::EnableColorControls()
{
  const int method = std::max(0, Combo(this, IDV_COLORMETHOD)->GetCurSel());
  const bool spectrum = method >= 3 && method <= 5;
  const bool classes = method <= 2;
  const bool lineFill = method != 2 && method != 5;
  for (int id : {IDV_INTERPOLATION, IDV_SPECTRUM})
    GetDlgItem(id)->EnableWindow(spectrum);
  GetDlgItem(IDV_COLORCLASS)->EnableWindow(classes);
  for (int id : {IDV_LINEFILLLABEL, IDV_LINEFILL})
    GetDlgItem(id)->EnableWindow(lineFill);
  // The label names the part that does not take the data's colours: for method 0, where classes
  // colour the line, it is the fill.
  const char* label = (method == 0 || method == 3)   ? "Fill co&lor"
                      : (method == 1 || method == 4) ? "Line co&lor"
                                                     : "Line/fill co&lor";
  SetDlgItemText(IDV_LINEFILLLABEL, label);
  // The first call may come before the swatch has a window. Later calls repaint it for the new
  // method.
  if (m_swatch && m_swatch->GetSafeHwnd())
    m_swatch->Invalidate(FALSE);
}

// Checks all numbers before it changes the edit copy, so a refused page leaves the record as it
// was. A page that was never shown has no window and returns true with the record untouched.
bool CVectorOptionsPage::Save()
{
  VectorMapData* r = m_sheet->Edit();
  if (!r || !GetSafeHwnd())
    return true;
  double xf = 0, yf = 0;
  if (!GetDlgItemDouble(this, IDV_XFREQ, xf, 2, 1, 0)) {
    FocusDlgItem(this, IDV_XFREQ);
    return false;
  }
  if (!GetDlgItemDouble(this, IDV_YFREQ, yf, 2, 1, 0)) {
    FocusDlgItem(this, IDV_YFREQ);
    return false;
  }
  // The lengths are checked against each other as a whole record, so they are read into a copy
  // that already holds all the other settings.
  VectorMapData probe;
  probe.CopyFrom(*r);
  struct Length {
    int id;
    int max;
    int* field;
  };
  const Length lengths[] = {{IDV_MINSHAFT, 10000, &probe.minShaft}, {IDV_MAXSHAFT, 10000, &probe.maxShaft},
                            {IDV_MINHEAD, 5000, &probe.minHead},    {IDV_MAXHEAD, 5000, &probe.maxHead},
                            {IDV_MINWIDTH, 5000, &probe.minWidth},  {IDV_MAXWIDTH, 5000, &probe.maxWidth}};
  for (const Length& l : lengths)
    if (!GetDlgItemPageLength(this, l.id, *l.field, 4, 0, l.max)) {
      FocusDlgItem(this, l.id);
      return false;
    }
  // The fields passed one by one. This check is on the lengths together, so no single control gets
  // the focus here.
  if (!ValidateVectorSymbolLengths(probe))
    return false;
  // Only the six lengths come back from the probe. The remaining fields are read from the controls
  // below.
  r->minShaft = probe.minShaft;
  r->maxShaft = probe.maxShaft;
  r->minHead = probe.minHead;
  r->maxHead = probe.maxHead;
  r->minWidth = probe.minWidth;
  r->maxWidth = probe.maxWidth;
  // The cast cuts off a fraction, it doesn't round.
  r->xFrequency = static_cast<int>(xf);
  r->yFrequency = static_cast<int>(yf);
  {
    // The same exchange as in OnInitDialog, but with TRUE: from the combo box into the record.
    CDataExchange dx(this, TRUE);
    DDX_VectorStyleCombo(&dx, IDV_STYLE, m_styles, r->symbol);
  }
  r->symbolOrigin = std::max(0, Combo(this, IDV_ORIGIN)->GetCurSel());
  r->scaleMethod = std::max(0, Combo(this, IDV_SCALING)->GetCurSel());
  r->colorMethod = std::max(0, Combo(this, IDV_COLORMETHOD)->GetCurSel());
  r->reverse = IsDlgButtonChecked(IDV_REVERSE) ? 1 : 0;
  r->flags = static_cast<WORD>((r->flags & ~VEC_LIMIT_TO_AREAS) | (IsDlgButtonChecked(IDV_LIMIT) ? VEC_LIMIT_TO_AREAS : 0));
  return true;
}

// FALSE keeps the page active until its numbers are accepted.
BOOL CVectorOptionsPage::OnKillActive() { return Save() ? CPropertyPage::OnKillActive() : FALSE; }

BOOL CVectorOptionsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  VectorMapData* r = m_sheet->Edit();
  if (code == CBN_SELCHANGE && id == IDV_COLORMETHOD) {
    const int method = std::max(0, Combo(this, IDV_COLORMETHOD)->GetCurSel());
    // GridEditCopy makes classes only while a class method is chosen, so a switch from
    // interpolation to classes may find them older than the grids. They are made again here. The
    // test compares with the old method and must therefore stand before r->colorMethod is set.
    if (method != r->colorMethod && method <= 2 && r->grid2.HasNodes()) {
      double interval = 0;
      ClassifyVectorMap(r->grid2, &r->classes, false, &interval, false);
    }
    r->colorMethod = method;
    EnableColorControls();
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDV_COLORCLASS) {
    // The dialog gets null in place of a grid without nodes. Its table goes into the edit copy
    // only on OK, so Cancel changes nothing.
    CVectorClassesDlg dlg(r->classes, r->undefinedColor, r->grid2.HasNodes() ? &r->grid2 : nullptr, r->colorMethod,
                          GetSheet());
    if (dlg.DoModal() == IDOK) {
      r->classes.CopyFrom(dlg.GetTable());
      r->undefinedColor = dlg.GetOthersColour();
      // The table just copied brings its own colours, so the spectrum button has to be given them
      // again.
      if (m_spectrum && m_spectrum->GetSafeHwnd())
        m_spectrum->SetColorMap(r->classes.classColors, 662);
    }
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDV_LINEFILL) {
    // Edits the part that the data do not colour, as the label says: the fill for methods 0 and 3,
    // the line for 1 and 4, both for 6. Methods 2 and 5 leave nothing to edit, and
    // EnableColorControls has the button off for them.
    const int method = std::max(0, Combo(this, IDV_COLORMETHOD)->GetCurSel());
    if (method == 6)
      EditLineAndFillAttributes(&r->symbolLine, nullptr, &r->symbolFill, nullptr);
    else if (method == 0 || method == 3)
      EditFillAttributes(&r->symbolFill, this);
    else if (method == 1 || method == 4)
      EditLineAttributes(&r->symbolLine, nullptr, this);
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- The sheet ----------------------------------------------------------------------

CVectorMapSheet::CVectorMapSheet(PlotLayer* layer, CWnd* parent)
    : CLXPropertySheet("Vector Map", parent), m_layer(layer), m_grid(GRID_OWNER_VECTOR), m_options(this),
      m_edit(std::make_unique<VectorMapData>()), m_gridData(std::make_unique<grd::CData>())
{
  m_psh.dwFlags &= ~static_cast<DWORD>(PSH_HASHELP);
  AddPage(&m_data);
  AddPage(&m_grid);
  AddPage(&m_options);
  // The grid page works directly on the edit copy's source and on the sheet's data, through these
  // pointers. m_edit must therefore be changed in place, as CopyFrom does, and never replaced by a
  // new object.
  m_grid.SetBlock(&m_edit->source, m_gridData.get());
  // A new data file grids anew; new statistics only when the variable,
  // its limits or the ID column changed.
  m_data.m_onChange = [this](int kind) {
    // Kind 0 is the new data file. The variable may look the same as before, so TakeDataPage could
    // miss the change, and the grids are marked as out of date here.
    if (kind == 0) {
      m_gridded = false;
      m_dataChanged = true;
      m_edit->source.flag5 = 1;
    }
    // Passed on as kind 1, which only takes the choices. The data are not read again until
    // something needs them.
    OnDataPageChange(1);
  };
  // A changed method, size or bounds grids anew; a changed method or
  // bounds read the data again first.
  m_grid.m_onOptionsChanged = [this](bool reread, bool) {
    // Old grids no longer fit any changed option. Where the data must be read again too, this is
    // done at once and by force, so that the grid parameters follow even if count and limits come
    // out the same.
    m_gridded = false;
    if (reread) {
      m_dataChanged = true;
      RefreshGridData(true);
    }
  };
  m_grid.m_onPageChange = [this](int kind) { OnDataPageChange(kind); };
}

CVectorMapSheet::~CVectorMapSheet() = default;

void CVectorMapSheet::BeginUndoStep() { BeginMapUndoStep(m_layer); }

void CVectorMapSheet::RecordClassesForUndo() { RecordMapClassesForUndo(m_layer); }

// Fills the edit copy and the Data page from the layer's vector map, or from the remembered
// settings for a new one, and then reads the data. False means the variable has no usable data,
// and OnInitDialog switches OK and Apply off.
bool CVectorMapSheet::InitFromLayer(bool quiet)
{
  m_initialised = true;
  m_layerHasAreas = HasAreas(m_layer->GetDisplayList());
  m_data.SetLayer(m_layer);
  m_data.LoadFromLayer();
  VectorMapData* r = m_edit.get();
  const auto* current = dynamic_cast<const VectorMapData*>(m_layer->GetMapTypeData());
  if (m_layer->GetMapType() == MAP_VECTOR && current) {
    r->CopyFrom(*current);
    m_data.m_idColumn = m_layer->m_idColumn;
    // Without this TakeDataPage would see a changed ID column and throw away the grids just
    // copied.
    m_griddedIdColumn = m_layer->m_idColumn;
    m_data.m_valueColumn = current->variable.column;
    m_data.m_flags = static_cast<WORD>(current->variable.options & 7);
    m_data.UpdateValueRange(current->variable.userMin, current->variable.userMax);
    // The map's own grids serve again if both have nodes, so opening the sheet on a finished map
    // needs no new gridding.
    m_gridded = r->grid1.HasNodes() && r->grid2.HasNodes();
  } else {
    m_data.LoadSettings(-1, -1);
    r->source.method = ReadInt(DS_gdMethod, GRID_METHOD_KRIGING, DSCHECK_GE_LE, 0, 12);
    // The border colour method is not taken over for a vector map, and kriging stands in for it.
    if (r->source.method == GRID_METHOD_BORDER_COLOR)
      r->source.method = GRID_METHOD_KRIGING;
    ChooseRememberedGridFormat(DS_gdFileFormat, 2, &r->source.fileFormat);
    std::string grid, triangles;
    // The names depend on the file format, so the format has to be chosen first.
    VectorGridFileNames(m_layer->m_dataPath, GetProgramFolder(), r->source.fileFormat, &grid, &triangles);
    r->source.name1 = grid.c_str();
    r->source.name2 = triangles.c_str();
    r->source.columns = ReadInt(DS_gdNcol, 100, DSCHECK_GE_LE, 2, 32767);
    r->source.rows = ReadInt(DS_gdNrow, 100, DSCHECK_GE_LE, 2, 32767);
    bool all = false;
    GetDefSetBool(DS_gdAllLayers, false, all);
    r->source.allLayers = all ? 1 : 0;
    LoadGridMapDefaults(&r->source.options);
    r->flags = static_cast<WORD>(ReadInt(DS_vecFlags, 1, DSCHECK_GE_LE, 0, 1));
    r->symbol = ReadInt(DS_vecSym, 2, DSCHECK_GE_LE, 0, kVectorStyleCount - 1);
    r->xFrequency = ReadInt(DS_vecXFreq, 10, DSCHECK_GE_LE, 1, 32767);
    r->yFrequency = ReadInt(DS_vecYFreq, 10, DSCHECK_GE_LE, 1, 32767);
    LINEBUNDLE line;
    InitLineBundle(&line, 0, 0, 0);
    GetDefSetLine(DS_vecSymLine, &line, &r->symbolLine);
    FILLBUNDLE fill;
    InitFillBundle(&fill, 0, 0xFFFFFF, 2, -2, 1.0, 2);
    GetDefSetFill(DS_vecSymFill, &fill, &r->symbolFill);
    r->colorMethod = ReadInt(DS_vecColorMethod, 0, DSCHECK_GE_LE, 0, 6);
    r->symbolOrigin = ReadInt(DS_vecSymOrg, 0, DSCHECK_GE_LE, 0, 2);
    r->scaleMethod = ReadInt(DS_vecSclMethod, 0, DSCHECK_GE_LE, 0, 2);
    bool reverse = false;
    GetDefSetBool(DS_vecReverse, false, reverse);
    r->reverse = reverse ? 1 : 0;
    // The scale's two values are not among the remembered settings: each new map starts from 0 and
    // 1.
    r->scaleValue1 = 0;
    r->scaleValue2 = 1;
    r->minHead = ReadInt(DS_vecMinHead, 50, DSCHECK_GE_LE, 0, 5000);
    r->maxHead = ReadInt(DS_vecMaxHead, 100, DSCHECK_GE_LE, 0, 5000);
    r->minShaft = ReadInt(DS_vecMinShaft, 100, DSCHECK_GE_LE, 0, 10000);
    r->maxShaft = ReadInt(DS_vecMaxShaft, 500, DSCHECK_GE_LE, 0, 10000);
    r->minWidth = ReadInt(DS_vecMinWidth, 50, DSCHECK_GE_LE, 0, 5000);
    r->maxWidth = ReadInt(DS_vecMaxWidth, 100, DSCHECK_GE_LE, 0, 5000);
    r->classes.classMethod = ReadInt(DS_vecClassMethod, 0, DSCHECK_GE_LE, 0, 4);
    GetDefSetDouble(DS_vecSDUnitsInc, 1.0, r->classes.sdIncrement, DSCHECK_GT, 0, 0);
    // The remembered spectrum ("Vector.clr"); a script's map always starts
    // from blue to red.
    if (g_nonInteractive)
      r->classes.classColors.InitTwoColor(0xFF0000, 0x0000FF, 0.0, 1.0);
    else
      r->classes.classColors.InitFromDefaultFile(0.0, 1.0, DS_vecClrFile);
    int classes = ReadInt(DS_vecNumClasses, 5, DSCHECK_GE_LE, 1, 100);
    // A script's classes don't depend on the user's settings. The method and the count must be
    // fixed before ResizeVectorClasses builds the table from them.
    if (g_nonInteractive) {
      r->classes.classMethod = CLASS_EQUAL_NUMBER;
      r->classes.sdIncrement = 1.0;
      classes = 5;
    }
    // The remembered number of classes by the remembered method, with the
    // colours (and user-defined limits) remembered for each.
    ResizeVectorClasses(&r->classes, classes, true);
    GetDefSetColor(DS_vecUndefColor, "Black", r->undefinedColor);
    if (g_nonInteractive) {
      r->source.method = GRID_METHOD_TRIANGULATION;
      m_data.m_flags = 0;
      m_data.m_userMin = m_data.m_userMax = 0;
    }
  }
  // Puts the page's column and flags into the variable, which the reading of the grid data below
  // relies on.
  TakeDataPage();
  double limits[2] = {0, 0};
  DataStatistics stats;
  // Only the success counts here. The limits and statistics are local and dropped, since
  // LoadGridData fills the source's own.
  if (!ComputeDataPageStatistics(m_data, !quiet, limits, &stats))
    return false;
  const bool isVector = m_layer->GetMapType() == MAP_VECTOR && current;
  if (!LoadGridData(true))
    return false;
  // A new map gets its grid parameters from the data, so this has to follow LoadGridData. An
  // existing vector map keeps the parameters it was made with.
  if (!isVector)
    ComputeDefaultGridParameters(&r->source, m_gridData.get(), false);
  return true;
}

// Brings the page's choices into the edit copy and notices whether the grids still fit them. Every
// path that grids or applies goes through here first, so a change made on the Data page can't be
// missed.
void CVectorMapSheet::TakeDataPage()
{
  if (!m_edit)
    return;
  bool changed = TakeDataPageVariable(m_data, &m_edit->variable);
  // The ID column is not part of the variable, so it is compared on its own with the one last
  // taken.
  if (m_data.m_idColumn != m_griddedIdColumn) {
    m_griddedIdColumn = m_data.m_idColumn;
    changed = true;
  }
  if (changed) {
    m_gridded = false;
    m_dataChanged = true;
    m_edit->source.flag5 = 1;
  }
}

bool CVectorMapSheet::LoadGridData(bool quiet)
{
  GridSource& s = m_edit->source;
  if (!ReadVectorGridData(m_layer, m_data.m_idColumn, m_edit->variable, &s, m_gridData.get()))
    return false;
  // Cleared only after a successful reading, so that a failed one is tried again.
  m_dataChanged = false;
  CopyUnivariateStats(&s, *m_gridData);
  int rule = 0;
  bool filtered = false;
  return ValidateGridParameters(&s, m_gridData.get(), &rule, &filtered, false, quiet);
}

// Reads the data again and sets new default grid parameters only if the count or the limits have
// changed, or by force. An unchanged result leaves alone what the user set on the grid page.
bool CVectorMapSheet::RefreshGridData(bool force)
{
  GridSource& s = m_edit->source;
  double before[6];
  // Copied before the reading, which writes into the same source. Afterwards there would be
  // nothing left to compare with.
  std::copy(std::begin(s.dataLimits), std::end(s.dataLimits), before);
  const int count = s.dataCount;
  if (!ReadVectorGridData(m_layer, m_data.m_idColumn, m_edit->variable, &s, m_gridData.get()))
    return false;
  m_dataChanged = false;
  CopyUnivariateStats(&s, *m_gridData);
  if (!force && count == s.dataCount && std::equal(std::begin(before), std::end(before), std::begin(s.dataLimits)))
    return true;
  // With flag4 set the parameters stay as they are, even for changed data.
  if (!s.flag4)
    ComputeDefaultGridParameters(&s, m_gridData.get(), false);
  return true;
}

// Kind 1 takes the choices, kind 2 also reads changed data at once, and other kinds do nothing.
// The forced reading is left to the options callback in the constructor.
void CVectorMapSheet::OnDataPageChange(int kind)
{
  if (kind == 1) {
    TakeDataPage();
  } else if (kind == 2) {
    TakeDataPage();
    if (m_dataChanged)
      RefreshGridData(false);
  }
}

void CVectorMapSheet::MarkForGridding()
{
  m_gridded = false;
  m_edit->source.flag5 = 1;
}

// Grids the edit copy if its grids are out of date, and otherwise returns at once. The options
// page, OK and Apply all call it, and only the first call after a change does the work.
bool CVectorMapSheet::GridEditCopy()
{
  // Has to come before the test, as it may clear m_gridded.
  TakeDataPage();
  if (m_gridded)
    return true;
  // The gridding reads the layer's ID column and data: the page's choices
  // for the length of the gridding.
  const int id = m_layer->m_idColumn;
  m_layer->m_idColumn = m_data.m_idColumn;
  CWaitCursor wait;
  // The second step runs only if the gridding worked, and m_gridded turns true only if both did.
  // After a failure the next call tries again.
  m_gridded = GridVectorData(m_layer, m_edit.get()) && ComputeVectorGrids(m_edit.get());
  // Put back whatever the result, because the layer's own column may change only through Apply.
  m_layer->m_idColumn = id;
  if (m_gridded && m_edit->colorMethod <= VECCOLOR_BOTH_CLASS) {
    // classes made from a standard deviation increment keep it: their count
    // follows the increment
    double interval = 0;
    ClassifyVectorMap(m_edit->grid2, &m_edit->classes, false, &interval, m_edit->classes.option != 0);
  }
  return m_gridded;
}

// Stores what InitFromLayer reads for a new map. A setting added to one of them needs its
// counterpart in the other.
void CVectorMapSheet::StoreDefaults()
{
  const VectorMapData* r = m_edit.get();
  const std::pair<int, int> ints[] = {
      {DS_vecClassMethod, r->classes.classMethod}, {DS_vecNumClasses, r->classes.numClasses}, {DS_gdMethod, r->source.method},
      {DS_gdFileFormat, GridExportFormatToFileKind(std::clamp(r->source.fileFormat, 0, 6))}, {DS_gdNcol, r->source.columns}, {DS_gdNrow, r->source.rows},
      {DS_gdAllLayers, r->source.allLayers}, {DS_vecFlags, r->flags}, {DS_vecSym, r->symbol},
      {DS_vecXFreq, r->xFrequency}, {DS_vecYFreq, r->yFrequency}, {DS_vecColorMethod, r->colorMethod},
      {DS_vecSymOrg, r->symbolOrigin}, {DS_vecSclMethod, r->scaleMethod}, {DS_vecReverse, r->reverse},
      {DS_vecMinHead, r->minHead}, {DS_vecMaxHead, r->maxHead}, {DS_vecMinShaft, r->minShaft},
      {DS_vecMaxShaft, r->maxShaft}, {DS_vecMinWidth, r->minWidth}, {DS_vecMaxWidth, r->maxWidth}};
  for (auto [index, value] : ints)
    SetDefSetInt(index, value);
  SaveGridMapDefaults(&r->source.options);
  SetDefSetDouble(DS_vecSDUnitsInc, r->classes.sdIncrement);
  SetDefSetColor(DS_vecUndefColor, r->undefinedColor);
  SetDefSetLine(DS_vecSymLine, &r->symbolLine);
  SetDefSetFill(DS_vecSymFill, &r->symbolFill);
  // The loop also ends at once when there is no table. The reserved field of a class holds its
  // colour, and limits are saved along with it so that user-defined classes come back.
  for (int i = 0; r->classes.classes && i < r->classes.numClasses; ++i) {
    SaveVectorClassColor(i, static_cast<COLORREF>(r->classes.classes[i].reserved));
    SaveVectorClassMinMax(i, r->classes.classes[i].min, r->classes.classes[i].max);
  }
  // The spectrum of the interpolated colours for the next map.
  if (r->classes.classColors.GetCount() >= 2 && r->classes.classColors.GetNodes())
    m_edit->classes.classColors.SaveClr(nullptr, "Vector.clr", DS_vecClrFile, true);
}

// Every step that can return false comes before ApplyToLayer, so a refused Apply installs no
// record and needs no restoring of the layer's settings.
bool CVectorMapSheet::Apply()
{
  if (!m_edit)
    return false;
  CWaitCursor wait;
  TakeDataPage();
  if ((m_data.m_flags & DPF_GLOBAL) && !m_data.CheckColumnHasData())
    return false;
  if (!GridEditCopy())
    return false;
  // the class limits follow the classes as they now stand (a new count, an
  // increment), whether or not the data were gridded again
  if (m_edit->colorMethod <= VECCOLOR_BOTH_CLASS) {
    // GridEditCopy makes classes only when it really grids. A new number of classes on unchanged
    // grids would otherwise go into the map with old limits.
    double interval = 0;
    if (!ClassifyVectorMap(m_edit->grid2, &m_edit->classes, false, &interval, m_edit->classes.option != 0))
      return false;
  }
  StoreDefaults();
  m_data.ApplyToLayer();
  // The layer gets a copy of its own, and the sheet keeps m_edit for further changes and another
  // Apply. The record is handed over and not deleted here.
  auto* record = CreateVectorMapData();
  record->CopyFrom(*m_edit);
  InstallChartMapRecord(m_layer, record, MAP_VECTOR, {m_edit->variable.column});
  return true;
}

// The order matters: the Data page's controls go into its members, the options are checked and
// saved, and only then does TakeDataPage look for changes.
bool CVectorMapSheet::SavePages()
{
  if (m_data.GetSafeHwnd() && !m_data.UpdateData(TRUE))
    return false;
  if (!m_options.Save())
    return false;
  TakeDataPage();
  return true;
}

BOOL CVectorMapSheet::OnInitDialog()
{
  // The edit copy must be filled before the base class runs, because the pages read it as their
  // windows open.
  const bool ok = m_initialised || InitFromLayer(false);
  BOOL r = CLXPropertySheet::OnInitDialog();
  if (!ok)
    for (int id : {static_cast<int>(IDOK), static_cast<int>(IDC_APPLY)})
      if (CWnd* w = GetDlgItem(id))
        w->EnableWindow(FALSE);
  return r;
}

bool CVectorMapSheet::SavePosition(UINT nCommandId)
{
  if (nCommandId == IDOK) {
    if (!SavePages())
      return true;
    CWaitCursor wait;
    if ((m_data.m_flags & DPF_GLOBAL) && !m_data.CheckColumnHasData())
      return true;
    // The gridding is done while the sheet is still open, so a failure can refuse OK by returning
    // true. The Apply that follows finds m_gridded set and doesn't grid a second time.
    if (!GridEditCopy())
      return true;
    m_applied = true;
  }
  return CLXPropertySheet::SavePosition(nCommandId);
}

BOOL CVectorMapSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == IDC_APPLY && HIWORD(wParam) == BN_CLICKED) {
    // Apply runs only on accepted pages, and a new undo step starts only after it has succeeded,
    // so each click that worked can be undone by itself.
    if (SavePages() && Apply())
      NextChartUndoStep(m_layer);
    return TRUE;
  }
  return CLXPropertySheet::OnCommand(wParam, lParam);
}

bool RunVectorMapSheet(PlotLayer* layer, const char*)
{
  CVectorMapSheet sheet(layer, nullptr);
  return RunMapDialogRoad(sheet, layer, PrepareLayerForMap);
}
