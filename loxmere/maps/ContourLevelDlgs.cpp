// The contour record's Line, Fill, Labels and Hachures dialogs.
#include "maps/ContourLevelDlgs.h"

#include <algorithm>
#include <cmath>

#include "afx/Controls.h"
#include "attributes/AttributeEdits.h"
#include "attributes/MarkerFontEdits.h"
#include "maps/ContourLevels.h"
#include "shell/DialogHelpers.h"
#include "thematic/GridMapRecords.h"
#include "win/messages.h"

namespace {

// The cast is unchecked, so id must name a combo box in the window's template.
CComboBox* Combo(CWnd* w, int id) { return static_cast<CComboBox*>(w->GetDlgItem(id)); }

// The callers have no return after this and go on to assign their fields. They rely on Fail
// throwing, as it does in MFC, to end the exchange before a bad value is stored.
void Fail(CDataExchange* pDX, int id)
{
  pDX->PrepareEditCtrl(id);
  pDX->Fail();
}

// A whole number of the edit, checked as kind 2 (at least min).
bool ReadCount(CWnd* dialog, int id, int min, int& out)
{
  unsigned v = 0;
  if (!GetDlgItemRounded(dialog, id, v, 2, min, 0))
    return false;
  // Capped before the cast, since an unsigned value above INT_MAX would turn negative as an int:
  // 4000000000 becomes 1000000. A failed read leaves out untouched.
  out = static_cast<int>(std::min<unsigned>(v, 1000000));
  return true;
}

// The spectrum as the buttons show it (positions 0..1), and back with the
// record's own data range.
ColorMap ForButton(const ColorMap& spectrum)
{
  ColorMap copy;
  copy.Copy(spectrum);
  copy.dataMin = 0;
  copy.dataMax = 1;
  return copy;
}
void FromButton(const ColorMap& chosen, ColorMap* target)
{
  // Read before the copy so that the target's own range can be put back over the button's 0..1. A
  // spectrum spanning 10..250 takes the chosen colours and still spans 10..250.
  const double lo = target->dataMin, hi = target->dataMax;
  target->Copy(chosen);
  target->dataMin = lo;
  target->dataMax = hi;
}

// The index of an entry is the value kept in the record's hachure ends, so the order must stay as
// it is. The two lists below are also read by position: index 1 means downhill and transparent.
const char* const kEndStyles[5] = {"None", "Simple head", "Filled head", "Triangle head", "2-Stick head"};
const char* const kDirections[2] = {"Uphill", "Downhill"};
const char* const kModes[2] = {"Opaque", "Transparent"};

}  // namespace

// ---- Shared: the affected levels ---------------------------------------------------

CContourLevelDlg::CContourLevelDlg(UINT templateId, ContourMapData* record, CWnd* parent)
    : CLXDialog(templateId, parent), m_record(record)
{
  EnsureProgramDialogs();
}

// The derived dialogs subclass their buttons and fill their combos before calling this, because
// MFC's dialog initialisation runs the first UpdateData(FALSE), which reaches Exchange and expects
// the controls to be ready.
BOOL CContourLevelDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  return TRUE;
}

// Runs in both directions and wraps the derived dialog's Exchange. When showing, the fields go to
// the edits. When reading, the three counts go into locals first, so a bad entry here or in
// Exchange leaves m_first, m_set and m_skip as they were.
void CContourLevelDlg::DoDataExchange(CDataExchange* pDX)
{
  CLXDialog::DoDataExchange(pDX);
  // The spins stop at 20, but that limits only the arrows. ReadCount checks just the lower bound,
  // so a typed 35 is accepted.
  vkc::DDX_Spin(pDX, IDC_CL_FIRST_SPIN, m_firstSpin, 1, 20, 1, vkc::SPIN_CLAMP);
  vkc::DDX_Spin(pDX, IDC_CL_SET_SPIN, m_setSpin, 0, 20, 1, vkc::SPIN_CLAMP);
  vkc::DDX_Spin(pDX, IDC_CL_SKIP_SPIN, m_skipSpin, 0, 20, 1, vkc::SPIN_CLAMP);
  if (!pDX->m_bSaveAndValidate) {
    SetDlgItemIntSigned(this, IDC_CL_FIRST, m_first);
    SetDlgItemIntSigned(this, IDC_CL_SET, m_set);
    SetDlgItemIntSigned(this, IDC_CL_SKIP, m_skip);
    Exchange(pDX);
    return;
  }
  int first = 0, set = 0, skip = 0;
  if (!ReadCount(this, IDC_CL_FIRST, 1, first)) Fail(pDX, IDC_CL_FIRST);
  if (!ReadCount(this, IDC_CL_SET, 0, set)) Fail(pDX, IDC_CL_SET);
  if (!ReadCount(this, IDC_CL_SKIP, 0, skip)) Fail(pDX, IDC_CL_SKIP);
  Exchange(pDX);
  m_first = first;
  m_set = set;
  m_skip = skip;
}

// The only place that calls Store, so Cancel or a failed check leaves the record unchanged. A
// failed UpdateData keeps the dialog open with its edits as typed.
void CContourLevelDlg::OnOK()
{
  if (!UpdateData(TRUE))
    return;
  Store();
  CLXDialog::OnOK();
}

// ---- Line --------------------------------------------------------------------------

CContourLineDlg::CContourLineDlg(ContourMapData* record, const vkc::CLineStyleTable* styles, CWnd* parent)
    : CContourLevelDlg(IDD_CONTOUR_LINE, record, parent), m_styles(styles)
{
  // A set CONTOUR_LINE_TYPE bit means uniform, a clear one gradational. Everything is copied here,
  // and the controls work on the copies until Store.
  m_uniform = (record->flags & CONTOUR_LINE_TYPE) != 0;
  m_line = record->minLine;
  m_maxWidth = record->maxLineWidth;
  m_colors.Copy(record->lineColors);
  m_first = record->lineFirst;
  m_set = record->lineSet;
  m_skip = record->lineSkip;
}

BOOL CContourLineDlg::OnInitDialog()
{
  m_colorButton.SubclassDlgItem(IDC_CL_COLOR, this);
  m_colorButton.Initialize(m_line.color, IDD_CONTOUR_LINE);
  m_spectrumButton.SubclassDlgItem(IDC_CL_SPECTRUM, this);
  // The button gets a 0..1 version of the spectrum; m_colors keeps the data range, which
  // FromButton preserves when a choice comes back.
  m_spectrumButton.SetColorMap(ForButton(m_colors), IDD_CONTOUR_LINE);
  CComboBox* styles = Combo(this, IDC_CL_STYLE);
  char name[64];
  int selection = 0;
  // Styles that LineStyleToAscii cannot name are left out, so a combo index is not a style number.
  // The style therefore travels as item data, and Exchange reads it back from there.
  auto add = [&](int style) {
    if (!vkc::LineStyleToAscii(style, m_styles, name, sizeof name))
      return;
    const int i = styles->AddString(name);
    styles->SetItemData(i, static_cast<DWORD_PTR>(style));
    if (style == m_line.style)
      selection = i;
  };
  for (int s = vkc::LS_SOLID; s <= vkc::LS_INVISIBLE; ++s) add(s);
  // Table styles are numbered from LS_TABLE_BASE, so the third style of the table is LS_TABLE_BASE
  // + 2. Without a table only the built-in styles are offered.
  for (int n = 0; m_styles && n < m_styles->GetCount(); ++n) add(vkc::LS_TABLE_BASE + n);
  styles->SetCurSel(selection);
  CContourLevelDlg::OnInitDialog();
  ShowType();
  return TRUE;
}

// Brings the controls into line with m_uniform. One width edit serves both types, as the line
// width or as the smallest width, so only its label changes, while the colour button gives way to
// the spectrum and the largest width.
void CContourLineDlg::ShowType()
{
  CheckDlgButton(IDC_CL_UNIFORM, m_uniform ? 1 : 0);
  CheckDlgButton(IDC_CL_GRADATIONAL, m_uniform ? 0 : 1);
  const int uniform = m_uniform ? SW_SHOW : SW_HIDE, gradational = m_uniform ? SW_HIDE : SW_SHOW;
  for (int id : {IDC_CL_COLOR_LABEL, IDC_CL_COLOR}) GetDlgItem(id)->ShowWindow(uniform);
  for (int id : {IDC_CL_SPECTRUM_LABEL, IDC_CL_SPECTRUM, IDC_CL_MAXWIDTH_LABEL, IDC_CL_MAXWIDTH, IDC_CL_MAXWIDTH_SPIN})
    GetDlgItem(id)->ShowWindow(gradational);
  SetDlgItemText(IDC_CL_WIDTH_LABEL, m_uniform ? "Line &width:" : "Min &width:");
}

void CContourLineDlg::Exchange(CDataExchange* pDX)
{
  // Widths are held in thousandths of an inch: the spin's 0.5 inch matches the limit of 500 in the
  // checks below, and 0.01 inch is a step of 10.
  vkc::DDX_SpinPageUnits(pDX, IDC_CL_WIDTH_SPIN, m_widthSpin, 0, 0.5, 0.01, vkc::SPIN_CLAMP);
  vkc::DDX_SpinPageUnits(pDX, IDC_CL_MAXWIDTH_SPIN, m_maxSpin, 0, 0.5, 0.01, vkc::SPIN_CLAMP);
  if (!pDX->m_bSaveAndValidate) {
    SetDlgItemPageLengthInt(this, IDC_CL_WIDTH, m_line.width, 2);
    SetDlgItemPageLengthInt(this, IDC_CL_MAXWIDTH, m_maxWidth, 2);
    return;
  }
  // maxWidth starts from the present value because its edit is hidden and not read for a uniform
  // line. Switching to uniform and pressing OK thus keeps the old maximum for a later return to
  // gradational.
  int width = 0, maxWidth = m_maxWidth;
  if (!GetDlgItemPageLength(this, IDC_CL_WIDTH, width, 4, 0, 500)) Fail(pDX, IDC_CL_WIDTH);
  if (!m_uniform && !GetDlgItemPageLength(this, IDC_CL_MAXWIDTH, maxWidth, 4, 0, 500)) Fail(pDX, IDC_CL_MAXWIDTH);
  // Assigned only after both widths have passed. The limit of 500 also makes the narrowing to
  // SHORT lossless.
  m_line.width = static_cast<SHORT>(width);
  m_maxWidth = maxWidth;
  CComboBox* styles = Combo(this, IDC_CL_STYLE);
  const int sel = styles->GetCurSel();
  // GetCurSel gives -1 when nothing is selected, and the style then stays as it was.
  if (sel >= 0)
    m_line.style = static_cast<SHORT>(styles->GetItemData(sel));
  m_line.color = m_colorButton.GetColor();
}

BOOL CContourLineDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED && (id == IDC_CL_UNIFORM || id == IDC_CL_GRADATIONAL)) {
    // Only the dialog's copy changes here; the flag in the record waits for Store. ShowType sets
    // both radio buttons, so they stay opposite to each other.
    m_uniform = id == IDC_CL_UNIFORM;
    ShowType();
    return TRUE;
  }
  return CContourLevelDlg::OnCommand(wParam, lParam);
}

BOOL CContourLineDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
  if (nm && nm->code == vkc::DBN_CHANGED && nm->idFrom == IDC_CL_SPECTRUM) {
    // The spectrum is collected here and not in Exchange, so this notification is the one way a
    // new choice reaches m_colors and then Store.
    FromButton(m_spectrumButton.GetSpectrum(), &m_colors);
    return TRUE;
  }
  if (nm && nm->code == vkc::DBN_CHANGED && nm->idFrom == IDC_CL_COLOR) {
    m_line.color = m_colorButton.GetColor();
    return TRUE;
  }
  return CContourLevelDlg::OnNotify(wParam, lParam, result);
}

void CContourLineDlg::Store()
{
  ContourMapData& r = *m_record;
  // Sets or clears one bit and keeps the others, because the Labels and Hachures dialogs and the
  // automatic-levels option share the same flags word.
  r.flags = static_cast<WORD>(m_uniform ? (r.flags | CONTOUR_LINE_TYPE) : (r.flags & ~CONTOUR_LINE_TYPE));
  r.minLine = m_line;
  r.maxLineWidth = m_maxWidth;
  // Both the single colour and the spectrum are written whatever the type, so the setting not in
  // use survives for the next change of type.
  r.lineColors.Copy(m_colors);
  r.lineFirst = m_first;
  r.lineSet = m_set;
  r.lineSkip = m_skip;
}

// ---- Fill --------------------------------------------------------------------------

CContourFillDlg::CContourFillDlg(ContourMapData* record, const vkc::CFillPatternTable* patterns, CWnd* parent)
    : CContourLevelDlg(IDD_CONTOUR_FILL, record, parent), m_patterns(patterns)
{
  m_pattern = record->minFill.pattern;
  // Any stored mode other than transparent is taken as opaque, so m_kind holds one of the two
  // kinds from the start.
  m_kind = record->minFill.bkMode == vkc::FILL_TRANSPARENT ? vkc::FILL_TRANSPARENT : vkc::FILL_OPAQUE;
  m_fg.Copy(record->fillFgColors);
  m_bg.Copy(record->fillBgColors);
  m_first = record->fillFirst;
  m_set = record->fillSet;
  m_skip = record->fillSkip;
}

// Needs no window and changes nothing, so ShowMode and Exchange can both ask it and agree. Zero
// can mean "not forced" because the two kinds are 1 and 2.
int CContourFillDlg::ForcedKind(int pattern, const vkc::CFillPatternTable* table)
{
  // A solid fill is treated like no pattern at all: both force the transparent mode.
  if (pattern == vkc::FP_NONE || pattern == vkc::FP_SOLID)
    return vkc::FILL_TRANSPARENT;
  vkc::PATITEM item;
  // Only patterns from 0 up are looked up in the table. A negative built-in hatch, a null table or
  // a failed lookup falls through to 0 and leaves the mode to the user.
  if (pattern >= 0 && table && table->Get(pattern, &item) && item.GetType() == vkc::PAT_PIXEL)
    return vkc::FILL_OPAQUE;
  return 0;
}

BOOL CContourFillDlg::OnInitDialog()
{
  m_patternButton.SubclassDlgItem(IDC_CF_PATTERN, this);
  m_patternButton.Initialize(m_pattern, m_patterns, 0, 15);
  m_fgButton.SubclassDlgItem(IDC_CF_FOREGROUND, this);
  m_fgButton.SetColorMap(ForButton(m_fg), IDD_CONTOUR_FILL);
  m_bgButton.SubclassDlgItem(IDC_CF_BACKGROUND, this);
  m_bgButton.SetColorMap(ForButton(m_bg), IDD_CONTOUR_FILL);
  FillComboBox(Combo(this, IDC_CF_MODE), kModes, 2, m_kind == vkc::FILL_TRANSPARENT ? 1 : 0);
  CContourLevelDlg::OnInitDialog();
  // Applies the forced mode to what the record held: a solid fill stored as opaque appears as
  // transparent with the combo disabled, whatever index was given to FillComboBox above.
  ShowMode();
  return TRUE;
}

// Sets the button and the copy together, then calls ShowMode itself instead of counting on a
// notification from the button. The dialog's controls must already exist.
void CContourFillDlg::ChoosePattern(int pattern)
{
  m_patternButton.SetPattern(pattern);
  m_pattern = pattern;
  ShowMode();
}

void CContourFillDlg::ShowMode()
{
  const int forced = ForcedKind(m_pattern, m_patterns);
  // A forced kind replaces m_kind, so moving on to a free pattern starts from the forced mode.
  // Opaque, then solid, then a hatch ends as transparent.
  if (forced)
    m_kind = forced;
  Combo(this, IDC_CF_MODE)->SetCurSel(m_kind == vkc::FILL_TRANSPARENT ? 1 : 0);
  for (int id : {IDC_CF_MODE, IDC_CF_MODE_LABEL}) GetDlgItem(id)->EnableWindow(forced == 0);
}

void CContourFillDlg::Exchange(CDataExchange* pDX)
{
  // Nothing to show here: OnInitDialog gives the buttons and the combo their values, and ShowMode
  // corrects the mode afterwards.
  if (!pDX->m_bSaveAndValidate)
    return;
  m_pattern = m_patternButton.GetPattern();
  const int forced = ForcedKind(m_pattern, m_patterns);
  // The forced kind is worked out again and wins over the combo, so the stored mode always fits
  // the stored pattern. In a free choice only index 1 means transparent; no selection counts as
  // opaque.
  m_kind = forced ? forced : (Combo(this, IDC_CF_MODE)->GetCurSel() == 1 ? vkc::FILL_TRANSPARENT : vkc::FILL_OPAQUE);
}

BOOL CContourFillDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
  // The pattern changes the mode controls as well, while the two spectra are only copied, keeping
  // their data ranges. Exchange does not read the spectra, so they must be taken here.
  if (nm && nm->code == vkc::DBN_CHANGED) {
    switch (nm->idFrom) {
      case IDC_CF_PATTERN:
        m_pattern = m_patternButton.GetPattern();
        ShowMode();
        return TRUE;
      case IDC_CF_FOREGROUND:
        FromButton(m_fgButton.GetSpectrum(), &m_fg);
        return TRUE;
      case IDC_CF_BACKGROUND:
        FromButton(m_bgButton.GetSpectrum(), &m_bg);
        return TRUE;
      default:
        break;
    }
  }
  return CContourLevelDlg::OnNotify(wParam, lParam, result);
}

void CContourFillDlg::Store()
{
  ContourMapData& r = *m_record;
  r.minFill.pattern = static_cast<SHORT>(m_pattern);
  r.minFill.bkMode = static_cast<SHORT>(m_kind);
  r.fillFgColors.Copy(m_fg);
  r.fillBgColors.Copy(m_bg);
  r.fillFirst = m_first;
  r.fillSet = m_set;
  r.fillSkip = m_skip;
}

// ---- Labels ------------------------------------------------------------------------

CContourLabelsDlg::CContourLabelsDlg(ContourMapData* record, CWnd* parent)
    : CContourLevelDlg(IDD_CONTOUR_LABELS, record, parent)
{
  m_tolerance = record->curveTolerance;
  m_labelDist = record->labelLineDist;
  m_edgeDist = record->labelEdgeDist;
  // m_uphill carries the CONTOUR_LABELS_UPRIGHT bit, and Store writes it back to the same bit.
  m_uphill = (record->flags & CONTOUR_LABELS_UPRIGHT) != 0;
  m_font = record->font;
  m_format = record->labelFormat;
  m_first = record->labelFirst;
  m_set = record->labelSet;
  m_skip = record->labelSkip;
}

void CContourLabelsDlg::Exchange(CDataExchange* pDX)
{
  // Distances are in thousandths of an inch, like the line widths: 32 inches on the spin is 32000
  // in the check below.
  vkc::DDX_SpinPageUnits(pDX, IDC_CB_LLDIST_SPIN, m_labelSpin, 0, 32, 0.1, vkc::SPIN_CLAMP);
  vkc::DDX_SpinPageUnits(pDX, IDC_CB_LEDIST_SPIN, m_edgeSpin, 0, 10, 0.1, vkc::SPIN_CLAMP);
  if (!pDX->m_bSaveAndValidate) {
    // Shows at most six significant digits, and OK reads the text back, so a tolerance of
    // 1.0151234 is stored as 1.01512 even if the user did not touch it.
    SetDlgItemDouble(this, IDC_CB_TOLERANCE, "%.6lG", m_tolerance);
    SetDlgItemPageLengthInt(this, IDC_CB_LLDIST, m_labelDist, 2);
    SetDlgItemPageLengthInt(this, IDC_CB_LEDIST, m_edgeDist, 2);
    CheckDlgButton(IDC_CB_UPHILL, m_uphill ? 1 : 0);
    return;
  }
  double tolerance = 0;
  int labelDist = 0, edgeDist = 0;
  if (!GetDlgItemDouble(this, IDC_CB_TOLERANCE, tolerance, 2, 1, 0)) Fail(pDX, IDC_CB_TOLERANCE);
  if (!GetDlgItemPageLength(this, IDC_CB_LLDIST, labelDist, 4, 0, 32000)) Fail(pDX, IDC_CB_LLDIST);
  if (!GetDlgItemPageLength(this, IDC_CB_LEDIST, edgeDist, 4, 0, 32000)) Fail(pDX, IDC_CB_LEDIST);
  // The fields change only once all three edits have passed; a Fail above leaves the previous
  // values in place.
  m_tolerance = tolerance;
  m_labelDist = labelDist;
  m_edgeDist = edgeDist;
  m_uphill = IsDlgButtonChecked(IDC_CB_UPHILL) != 0;
}

BOOL CContourLabelsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED && id == IDC_CB_FONT) {
    // The font editor works on a copy that is taken over only when it returns non-zero. The low
    // four bits of the flags are then replaced and the rest kept, so 0x0123 becomes 0x012C.
    FONTBUNDLE font = m_font;
    if (EditFontAttributes(&font, nullptr, false, false, this) != 0) {
      // Labels sit on their line: vertically centred.
      font.flags = static_cast<WORD>((font.flags & ~0x000F) | 0x000C);
      m_font = font;
    }
    return TRUE;
  }
  if (HIWORD(wParam) == BN_CLICKED && id == IDC_CB_FORMAT) {
    // Edited as a copy for the same reason: a cancelled format dialog must not disturb m_format.
    LABELFORMAT format = m_format;
    if (EditLabelFormat(&format, false, this) != 0)
      m_format = format;
    return TRUE;
  }
  return CContourLevelDlg::OnCommand(wParam, lParam);
}

// The font and the number format reach this point through OnCommand, the other values through
// Exchange. Cancelling the dialog therefore also drops a font already confirmed in its own editor.
void CContourLabelsDlg::Store()
{
  ContourMapData& r = *m_record;
  r.curveTolerance = m_tolerance;
  r.labelLineDist = m_labelDist;
  r.labelEdgeDist = m_edgeDist;
  r.flags = static_cast<WORD>(m_uphill ? (r.flags | CONTOUR_LABELS_UPRIGHT) : (r.flags & ~CONTOUR_LABELS_UPRIGHT));
  r.font = m_font;
  r.labelFormat = m_format;
  r.labelFirst = m_first;
  r.labelSet = m_set;
  r.labelSkip = m_skip;
}

// ---- Hachures ----------------------------------------------------------------------

CContourHachuresDlg::CContourHachuresDlg(ContourMapData* record, CWnd* parent)
    : CContourLevelDlg(IDD_CONTOUR_HACHURES, record, parent)
{
  m_ends = record->hachureEnds;
  m_length = record->hachureLength;
  m_downhill = (record->flags & CONTOUR_HACHURE_DIR) != 0;
  // The record's bit means hachures on all contours, the check box means closed ones only, so the
  // value is inverted here and again in Store.
  m_closedOnly = (record->flags & CONTOUR_HACHURE_ALL) == 0;
  m_solid = (record->flags & CONTOUR_SOLID_HACHURES) != 0;
  m_minWidth = (record->flags & CONTOUR_MIN_HACHURE_WIDTH) != 0;
  m_first = record->hachFirst;
  m_set = record->hachSet;
  m_skip = record->hachSkip;
}

BOOL CContourHachuresDlg::OnInitDialog()
{
  // An end style outside the list is shown as the nearest entry: a 7 selects index 4, "2-Stick
  // head", and OK then stores 4.
  FillComboBox(Combo(this, IDC_CH_START), kEndStyles, 5, std::clamp<int>(m_ends.start, 0, 4));
  FillComboBox(Combo(this, IDC_CH_END), kEndStyles, 5, std::clamp<int>(m_ends.end, 0, 4));
  FillComboBox(Combo(this, IDC_CH_DIRECTION), kDirections, 2, m_downhill ? 1 : 0);
  return CContourLevelDlg::OnInitDialog();
}

void CContourHachuresDlg::Exchange(CDataExchange* pDX)
{
  vkc::DDX_Spin(pDX, IDC_CH_SCALE_SPIN, m_scaleSpin, 0.1, 100, 0.1, vkc::SPIN_CLAMP);
  // The arrows go no lower than 0.01 inch, while the check below also lets a typed 0 through.
  vkc::DDX_SpinPageUnits(pDX, IDC_CH_LENGTH_SPIN, m_lengthSpin, 0.01, 1, 0.01, vkc::SPIN_CLAMP);
  if (!pDX->m_bSaveAndValidate) {
    SetDlgItemDouble(this, IDC_CH_SCALE, "%.6lG", m_ends.scale);
    SetDlgItemPageLengthInt(this, IDC_CH_LENGTH, m_length, 2);
    CheckDlgButton(IDC_CH_CLOSED, m_closedOnly ? 1 : 0);
    CheckDlgButton(IDC_CH_SOLID, m_solid ? 1 : 0);
    CheckDlgButton(IDC_CH_MINWIDTH, m_minWidth ? 1 : 0);
    return;
  }
  double scale = 0;
  int length = 0;
  if (!GetDlgItemDouble(this, IDC_CH_SCALE, scale, 3, 0, 0)) Fail(pDX, IDC_CH_SCALE);
  if (!GetDlgItemPageLength(this, IDC_CH_LENGTH, length, 4, 0, 1000)) Fail(pDX, IDC_CH_LENGTH);
  m_ends.scale = scale;
  m_length = length;
  // With nothing selected GetCurSel is -1, which would become 255 in a BYTE; max turns it into 0,
  // "None".
  m_ends.start = static_cast<BYTE>(std::max(0, Combo(this, IDC_CH_START)->GetCurSel()));
  m_ends.end = static_cast<BYTE>(std::max(0, Combo(this, IDC_CH_END)->GetCurSel()));
  m_downhill = Combo(this, IDC_CH_DIRECTION)->GetCurSel() == 1;
  m_closedOnly = IsDlgButtonChecked(IDC_CH_CLOSED) != 0;
  m_solid = IsDlgButtonChecked(IDC_CH_SOLID) != 0;
  m_minWidth = IsDlgButtonChecked(IDC_CH_MINWIDTH) != 0;
}

void CContourHachuresDlg::Store()
{
  ContourMapData& r = *m_record;
  r.hachureEnds = m_ends;
  r.hachureLength = m_length;
  // Changes one bit at a time in the shared flags word, leaving the line type, label and
  // automatic-levels bits alone.
  auto set = [&r](WORD bit, bool on) { r.flags = static_cast<WORD>(on ? (r.flags | bit) : (r.flags & ~bit)); };
  set(CONTOUR_HACHURE_DIR, m_downhill);
  set(CONTOUR_HACHURE_ALL, !m_closedOnly);
  set(CONTOUR_SOLID_HACHURES, m_solid);
  set(CONTOUR_MIN_HACHURE_WIDTH, m_minWidth);
  r.hachFirst = m_first;
  r.hachSet = m_set;
  r.hachSkip = m_skip;
}

// ---- From the level list -----------------------------------------------------------

bool EditContourLevelColumn(int column, ContourMapData* record, const vkc::CLineStyleTable* styles,
                            const vkc::CFillPatternTable* patterns, CWnd* parent)
{
  // The mask restricts the later update to the attribute group of the dialog that was opened, so
  // editing the fill does not lay the line pattern over the levels again.
  int mask = 0;
  bool ok = false;
  switch (column) {
    case 3: {
      CContourLineDlg dialog(record, styles, parent);
      ok = dialog.DoModal() == IDOK;
      mask = CONTOUR_MASK_LINE;
      break;
    }
    case 4: {
      CContourFillDlg dialog(record, patterns, parent);
      ok = dialog.DoModal() == IDOK;
      mask = CONTOUR_MASK_FILL;
      break;
    }
    case 5: {
      CContourLabelsDlg dialog(record, parent);
      ok = dialog.DoModal() == IDOK;
      mask = CONTOUR_MASK_LABEL;
      break;
    }
    case 6: {
      CContourHachuresDlg dialog(record, parent);
      ok = dialog.DoModal() == IDOK;
      mask = CONTOUR_MASK_HACHURE;
      break;
    }
    // An unknown column returns before anything is opened or applied, and to the caller looks the
    // same as Cancel.
    default:
      return false;
  }
  // By now the dialog's Store has written the record, which is where ApplyContourLevelAttributes
  // reads its patterns. After Cancel the levels are left as they are.
  if (ok)
    ApplyContourLevelAttributes(record, mask);
  return ok;
}
