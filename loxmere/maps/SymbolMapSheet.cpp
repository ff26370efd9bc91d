// The "Symbol Map" property sheet and its "Symbol Options" page.
#include "maps/SymbolMapSheet.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "afx/Controls.h"
#include "VoDivUze3/AttribDialogs.h"
#include "afx/Input.h"
#include "afx/TrackBar.h"
#include "attributes/MarkerFontEdits.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/SymbolMap.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/Swatches.h"
#include "thematic/SymbolRecords.h"
#include "win/crtformat.h"
#include "win/messages.h"

using namespace dlghelp;

namespace {

// EnableGroups switches runs of consecutive ids, so the numbers within 124 to 126, 129 to 131, 137
// to 139 and 143 to 146 must stay together.
enum : int {
  IDC_PROPORTION = 123, IDC_MINSIZE = 101, IDC_MAXSIZE = 102, IDC_MINSPIN = 103, IDC_MAXSPIN = 104,
  IDC_DATAMIN = 113, IDC_DATAMAX = 114, IDC_SAMPLE = 105, IDC_ORIGIN = 106, IDC_OFFSET = 107, IDC_XLABEL = 108,
  IDC_YLABEL = 109, IDC_XOFFSET = 110, IDC_YOFFSET = 111, IDC_XSPIN = 115, IDC_YSPIN = 116, IDC_ZEROMIN = 140,
  IDC_NEGCOLORS = 142, IDC_NEGFILL = 144, IDC_NEGLINE = 146, IDC_ANGLEMETHOD = 127, IDC_FIXEDLABEL = 137,
  IDC_FIXEDANGLE = 138, IDC_FIXEDSPIN = 139, IDC_ANGLECOLUMN = 136, IDC_PROPANGLE = 134, IDC_MINANGLE = 124,
  IDC_MINANGLESPIN = 125, IDC_ANGLEMIN = 126, IDC_MAXANGLE = 129, IDC_MAXANGLESPIN = 130, IDC_ANGLEMAX = 131,
  IDC_APPLY = 12321,
};
// The position in each list is what gets stored or tested: index 1 of the first and third sets
// SYM_SQUARE_ROOT and SYM_ANGLE_FROM_COLUMN, and the index in kOffsets becomes offsetType, so that
// list must follow the SYM_OFFSET_ values.
const char* const kProportions[] = {"Linear", "Square root"};
const char* const kOffsets[] = {"Center", "Left", "Right", "Above", "Below", "User Defined"};
const char* const kAngleMethods[] = {"Fixed symbol angle", "Symbol angle from data"};

// The cast is not checked, so the id must be that of a combo box in the page's template.
CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }

// Nine significant digits without trailing zeros: 0.1234567891 shows as 0.123456789.
std::string Limit(double v) { return lxwin::CrtFormat("%.9lG", v); }

// An angle read from a box: truncated to whole degrees and wrapped into
// 0..359; an empty box or one without a number fails (5042).
bool ReadAngle(CWnd* page, int id, int* out)
{
  double v = 0.0;
  if (!GetDlgItemDouble(page, id, v, 1, 0, 0))
    return false;
  // The test has to come before the cast below, because converting a NaN, an infinity or a number
  // beyond the int range to int is undefined. 2e9 lies just under the int limit of 2147483647.
  if (!std::isfinite(v) || std::fabs(v) > 2e9) {
    ReportCheckFailure(1, 0, 0, page, id);
    return false;
  }
  // The remainder keeps the sign of the number, hence the correction after it: -30.5 truncates to
  // -30 and becomes 330, while 725 becomes 5.
  int a = static_cast<int>(std::trunc(v)) % 360;
  if (a < 0)
    a += 360;
  *out = a;
  return true;
}

}  // namespace

// ---- The origin dialog ----------------------------------------------------------

CSymbolOriginDlg::CSymbolOriginDlg(int originX, int originY, CWnd* parent)
    : CLXDialog(567, parent), m_originX(originX), m_originY(originY), m_workX(originX), m_workY(originY)
{
}

// Works out the new position without touching the dialog. Steps past an end stop there, so 95 with
// PAGE_MORE gives 105 and returns 100; THUMB ignores the old value.
int CSymbolOriginDlg::Scroll(int value, Step step, int thumb)
{
  switch (step) {
    case LINE_LESS: value -= 1; break;
    case LINE_MORE: value += 1; break;
    case PAGE_LESS: value -= 10; break;
    case PAGE_MORE: value += 10; break;
    case THUMB: value = thumb; break;
  }
  return std::clamp(value, 0, 100);
}

// Brings both texts and both sliders in line with the working position, which counts in
// hundredths: 25 shows as 0.25. Setting a slider's position by code sends no scroll message, so
// this does not lead back into ScrollBar.
void CSymbolOriginDlg::ShowValues()
{
  if (!GetSafeHwnd())
    return;
  SetDlgItemText(102, lxwin::CrtFormat("X: %.2f", m_workX / 100.0).c_str());
  SetDlgItemText(104, lxwin::CrtFormat("Y: %.2f", m_workY / 100.0).c_str());
  if (auto* x = static_cast<CSliderCtrl*>(GetDlgItem(101)))
    x->SetPos(m_workX);
  if (auto* y = static_cast<CSliderCtrl*>(GetDlgItem(103)))
    y->SetPos(m_workY);
}

// Moves the working position only; m_originX and m_originY wait for OnOK. Any bar id other than
// 101 counts as the Y bar.
void CSymbolOriginDlg::ScrollBar(int bar, Step step, int thumb)
{
  int& value = bar == 101 ? m_workX : m_workY;
  value = Scroll(value, step, thumb);
  ShowValues();
  if (m_sample.GetSafeHwnd())
    m_sample.Invalidate();
}

LRESULT CSymbolOriginDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // lParam holds the handle of the scrolling control and is zero for a window's own scroll bar,
  // which goes on to the base class.
  if ((message == WM_HSCROLL || message == WM_VSCROLL) && lParam) {
    for (int id : {101, 103}) {
      auto* bar = static_cast<CSliderCtrl*>(GetDlgItem(id));
      if (!bar || reinterpret_cast<LPARAM>(bar->GetSafeHwnd()) != lParam)
        continue;
      // The high word carries a position for the two thumb codes only, which is why the end codes
      // below ask the bar itself.
      const int pos = static_cast<short>(HIWORD(wParam));
      switch (LOWORD(wParam)) {
        case TB_LINEUP: ScrollBar(id, LINE_LESS); break;
        case TB_LINEDOWN: ScrollBar(id, LINE_MORE); break;
        case TB_PAGEUP: ScrollBar(id, PAGE_LESS); break;
        case TB_PAGEDOWN: ScrollBar(id, PAGE_MORE); break;
        case TB_THUMBTRACK:
        case TB_THUMBPOSITION: ScrollBar(id, THUMB, pos); break;
        // the bar's ends: the value follows the thumb
        case TB_TOP:
        case TB_BOTTOM: ScrollBar(id, THUMB, bar->GetPos()); break;
        default: break;
      }
      return 0;
    }
  }
  return CLXDialog::WindowProc(message, wParam, lParam);
}

BOOL CSymbolOriginDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  // The ranges come before ShowValues because a trackbar limits each position it is given to its
  // current range.
  for (int id : {101, 103})
    if (auto* bar = static_cast<CSliderCtrl*>(GetDlgItem(id)))
      bar->SetRange(0, 100);
  // The symbol with the origin's cross-hair over it.
  m_sample.SubclassSwatch(100, this, [this](LPDRAWITEMSTRUCT item) {
    // The rectangle is copied first, so the cross-hair is placed in the full swatch even if
    // drawing the symbol alters the item. The lambda reads the working position at each paint, so
    // an Invalidate is enough to move the cross-hair.
    const RECT client = item->rcItem;
    if (m_marker)
      DrawSymbolSwatch(item, m_marker, m_fonts);
    DrawSampleCrossHair(item->hDC, client, m_workX / 100.0, m_workY / 100.0);
  });
  ShowValues();
  return TRUE;
}

// The caller reads m_originX and m_originY after IDOK; leaving the dialog any other way keeps the
// values it was opened with.
void CSymbolOriginDlg::OnOK()
{
  m_originX = m_workX;
  m_originY = m_workY;
  CLXDialog::OnOK();
}

// ---- The options page ---------------------------------------------------------

CSymbolOptionsPage::CSymbolOptionsPage(CSymbolMapSheet* sheet) : CPropertyPage(566), m_sheet(sheet) {}

// Entry i of the list stands for m_angleColumns[i], so both are filled in the same loop and the
// combo box must keep the order of insertion.
void CSymbolOptionsPage::FillAngleColumns()
{
  m_angleColumns.clear();
  CComboBox* list = Combo(this, IDC_ANGLECOLUMN);
  list->ResetContent();
  SymbolMapData& r = *m_sheet->GetEditCopy();
  int selection = -1, firstNumeric = -1;
  for (const LayerColumn& c : m_sheet->GetColumns()) {
    m_angleColumns.push_back(c.column);
    list->AddString(c.label.c_str());
    if (c.column == r.angleColumn)
      selection = static_cast<int>(m_angleColumns.size()) - 1;
    if (firstNumeric < 0 && c.numeric)
      firstNumeric = static_cast<int>(m_angleColumns.size()) - 1;
  }
  // A record column that is not in the list is replaced by the first numeric one, in the edit copy
  // too. With columns 2 (text), 3 and 5 (numeric) and angleColumn 7, entry 1 is selected and
  // angleColumn becomes 3. With no numeric column the selection stays -1, which leaves the box
  // empty.
  if (selection < 0 && firstNumeric >= 0) {
    selection = firstNumeric;
    r.angleColumn = m_angleColumns[static_cast<size_t>(selection)];
  }
  list->SetCurSel(selection);
}

BOOL CSymbolOptionsPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  // The symbol swatch draws with the sheet's font table, so the page refuses to open without one.
  if (!m_sheet->GetFonts()) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  SymbolMapData& r = *m_sheet->GetEditCopy();
  // While m_filling is set, OnCommand passes everything to the base class, so notifications raised
  // by filling the controls are not taken for edits by the user.
  m_filling = true;
  FillComboBox(Combo(this, IDC_PROPORTION), kProportions, 2, (r.flags & SYM_SQUARE_ROOT) ? 1 : 0);
  FillComboBox(Combo(this, IDC_OFFSET), kOffsets, 6, r.offsetType <= SYM_OFFSET_USER ? r.offsetType : 0);
  FillComboBox(Combo(this, IDC_ANGLEMETHOD), kAngleMethods, 2, (r.flags & SYM_ANGLE_FROM_COLUMN) ? 1 : 0);
  m_filling = false;
  // The colours of symbols with negative data on their own buttons.
  m_negativeFill.SubclassDlgItem(IDC_NEGFILL, this);
  m_negativeFill.Initialize(r.negativeFillColor, 566);
  m_negativeLine.SubclassDlgItem(IDC_NEGLINE, this);
  m_negativeLine.Initialize(r.negativeEdgeColor, 566);
  // The sample button shows the symbol.
  m_sample.SubclassSwatch(IDC_SAMPLE, this,
                          [this](LPDRAWITEMSTRUCT item) { DrawSymbolSwatch(item, &m_sheet->GetEditCopy()->symbol, m_sheet->GetFonts()); });
  UpdateData(FALSE);
  return TRUE;
}

// Loading shows the edit copy in the controls; saving reads the controls into a local record
// first. Fail leaves by an exception, so a bad entry in any box ends the save before the edit copy
// has been touched.
void CSymbolOptionsPage::DoDataExchange(CDataExchange* pDX)
{
  SymbolMapData& r = *m_sheet->GetEditCopy();
  // lengths stop at their limits, angles wrap
  vkc::DDX_Spin(pDX, IDC_MINSPIN, m_minSpin, 0, 32, 0.01, vkc::SPIN_CLAMP);
  vkc::DDX_Spin(pDX, IDC_MAXSPIN, m_maxSpin, 0, 32, 0.01, vkc::SPIN_CLAMP);
  vkc::DDX_Spin(pDX, IDC_XSPIN, m_xSpin, -32, 32, 0.01, vkc::SPIN_CLAMP);
  vkc::DDX_Spin(pDX, IDC_YSPIN, m_ySpin, -32, 32, 0.01, vkc::SPIN_CLAMP);
  vkc::DDX_Spin(pDX, IDC_FIXEDSPIN, m_fixedSpin, 0, 359, 5, vkc::SPIN_WRAP);
  vkc::DDX_Spin(pDX, IDC_MINANGLESPIN, m_minAngleSpin, 0, 359, 5, vkc::SPIN_WRAP);
  vkc::DDX_Spin(pDX, IDC_MAXANGLESPIN, m_maxAngleSpin, 0, 359, 5, vkc::SPIN_WRAP);
  if (!pDX->m_bSaveAndValidate) {
    m_filling = true;
    SetDlgItemPageLengthInt(this, IDC_MINSIZE, r.minSize, 2);
    SetDlgItemPageLengthInt(this, IDC_MAXSIZE, r.maxSize, 2);
    SetDlgItemPageLengthInt(this, IDC_XOFFSET, r.offsetX, 2);
    SetDlgItemPageLengthInt(this, IDC_YOFFSET, r.offsetY, 2);
    SetDlgItemIntSigned(this, IDC_FIXEDANGLE, r.angle);
    SetDlgItemIntSigned(this, IDC_MINANGLE, r.minAngle);
    SetDlgItemIntSigned(this, IDC_MAXANGLE, r.maxAngle);
    Combo(this, IDC_PROPORTION)->SetCurSel((r.flags & SYM_SQUARE_ROOT) ? 1 : 0);
    // An offset type beyond the known ones shows as Center.
    Combo(this, IDC_OFFSET)->SetCurSel(r.offsetType <= SYM_OFFSET_USER ? r.offsetType : 0);
    Combo(this, IDC_ANGLEMETHOD)->SetCurSel((r.flags & SYM_ANGLE_FROM_COLUMN) ? 1 : 0);
    FillAngleColumns();
    // This flag only has a meaning with absolute values, an option this page does not set itself,
    // so a leftover bit is dropped before the check box and the limits are shown.
    if (!(r.variable.options & VAR_ABSOLUTE))
      r.flags &= static_cast<BYTE>(~SYM_MIN_SIZE_AT_ZERO);
    CheckDlgButton(IDC_ZEROMIN, (r.flags & SYM_MIN_SIZE_AT_ZERO) ? 1 : 0);
    CheckDlgButton(IDC_NEGCOLORS, (r.flags & SYM_NEGATIVE_COLORS) ? 1 : 0);
    // The colour buttons have a window only after OnInitDialog has subclassed them; an exchange
    // running earlier skips them.
    if (m_negativeFill.GetSafeHwnd())
      m_negativeFill.SetColor(r.negativeFillColor);
    if (m_negativeLine.GetSafeHwnd())
      m_negativeLine.SetColor(r.negativeEdgeColor);
    CheckDlgButton(IDC_PROPANGLE, (r.flags & SYM_PROPORTIONAL_ANGLE) ? 1 : 0);
    m_filling = false;
    // Both calls come last: EnableGroups reads the boxes just set, and ShowLimits reads the flag
    // that may just have been cleared.
    EnableGroups();
    ShowLimits();
    return;
  }
  // Starting from a full copy keeps what this page's boxes do not hold, such as the symbol, its
  // origin, the negative colours and the variable.
  SymbolMapData edit;
  edit.CopyFrom(r);
  const auto flag = [&](BYTE bit, bool on) {
    edit.flags = static_cast<BYTE>(on ? (edit.flags | bit) : (edit.flags & ~bit));
  };
  flag(SYM_SQUARE_ROOT, Combo(this, IDC_PROPORTION)->GetCurSel() == 1);
  const auto fail = [&](int id) {
    pDX->PrepareEditCtrl(id);
    pDX->Fail();
  };
  if (!GetDlgItemPageLength(this, IDC_MINSIZE, edit.minSize, 4, 0, 10000))
    fail(IDC_MINSIZE);
  if (!GetDlgItemPageLength(this, IDC_MAXSIZE, edit.maxSize, 4, 0, 10000))
    fail(IDC_MAXSIZE);
  // Sizes entered the wrong way round are swapped, not refused: 500 and 200 are stored as 200 and
  // 500.
  if (edit.minSize > edit.maxSize)
    std::swap(edit.minSize, edit.maxSize);
  const int offset = Combo(this, IDC_OFFSET)->GetCurSel();
  edit.offsetType = static_cast<WORD>(offset >= 0 ? offset : 0);
  // The offsets are read for every offset type, so values entered for User Defined stay in the
  // record while another type is chosen.
  if (!GetDlgItemPageLength(this, IDC_XOFFSET, edit.offsetX, 4, -10000, 10000))
    fail(IDC_XOFFSET);
  if (!GetDlgItemPageLength(this, IDC_YOFFSET, edit.offsetY, 4, -10000, 10000))
    fail(IDC_YOFFSET);
  flag(SYM_ANGLE_FROM_COLUMN, Combo(this, IDC_ANGLEMETHOD)->GetCurSel() == 1);
  const int column = Combo(this, IDC_ANGLECOLUMN)->GetCurSel();
  // Having no column selected is an error only when the angle is taken from data; with a fixed
  // angle the record keeps its earlier column.
  if (column >= 0 && column < static_cast<int>(m_angleColumns.size()))
    edit.angleColumn = m_angleColumns[static_cast<size_t>(column)];
  else if (edit.flags & SYM_ANGLE_FROM_COLUMN) {
    pDX->PrepareCtrl(IDC_ANGLECOLUMN);
    pDX->Fail();
  }
  if (!ReadAngle(this, IDC_FIXEDANGLE, &edit.angle))
    fail(IDC_FIXEDANGLE);
  if (!ReadAngle(this, IDC_MINANGLE, &edit.minAngle))
    fail(IDC_MINANGLE);
  if (!ReadAngle(this, IDC_MAXANGLE, &edit.maxAngle))
    fail(IDC_MAXANGLE);
  // The angles are compared after wrapping: 300 and 370 are read as 300 and 10, and stored as 10
  // and 300.
  if (edit.minAngle > edit.maxAngle)
    std::swap(edit.minAngle, edit.maxAngle);
  flag(SYM_MIN_SIZE_AT_ZERO, IsDlgButtonChecked(IDC_ZEROMIN) && (edit.variable.options & VAR_ABSOLUTE));
  flag(SYM_NEGATIVE_COLORS, IsDlgButtonChecked(IDC_NEGCOLORS) != 0);
  flag(SYM_PROPORTIONAL_ANGLE, IsDlgButtonChecked(IDC_PROPANGLE) != 0);
  r.CopyFrom(edit);
}

// Reads the offset type, angle method and both check boxes from the controls, since those choices
// reach the record only when the page is saved. The absolute option has no control here and comes
// from the record.
void CSymbolOptionsPage::EnableGroups()
{
  const SymbolMapData& r = *m_sheet->GetEditCopy();
  const bool user = Combo(this, IDC_OFFSET)->GetCurSel() == SYM_OFFSET_USER;
  for (int id : {IDC_XLABEL, IDC_YLABEL, IDC_XOFFSET, IDC_YOFFSET, IDC_XSPIN, IDC_YSPIN})
    GetDlgItem(id)->EnableWindow(user);
  GetDlgItem(IDC_ZEROMIN)->EnableWindow((r.variable.options & VAR_ABSOLUTE) != 0);
  const bool negative = IsDlgButtonChecked(IDC_NEGCOLORS) != 0;
  EnableDlgItemRange(this, 143, 146, negative);
  const bool fromData = Combo(this, IDC_ANGLEMETHOD)->GetCurSel() == 1;
  for (int id : {IDC_PROPANGLE, IDC_ANGLECOLUMN})
    GetDlgItem(id)->EnableWindow(fromData);
  EnableDlgItemRange(this, IDC_FIXEDLABEL, IDC_FIXEDSPIN, !fromData);
  // The angle range matters only when the angle comes from data and is also spread, so both
  // conditions are needed to open its boxes.
  const bool proportional = fromData && IsDlgButtonChecked(IDC_PROPANGLE);
  EnableDlgItemRange(this, IDC_MINANGLE, IDC_ANGLEMIN, proportional);
  EnableDlgItemRange(this, IDC_MAXANGLE, IDC_ANGLEMAX, proportional);
}

void CSymbolOptionsPage::ShowLimits()
{
  const SymbolMapData& r = *m_sheet->GetEditCopy();
  // With absolute values and the minimum size at zero, sizing starts from 0 and not from the
  // smallest value, so the lower limit shows 0.
  const bool zero = (r.variable.options & VAR_ABSOLUTE) && (r.flags & SYM_MIN_SIZE_AT_ZERO);
  SetDlgItemText(IDC_DATAMIN, zero ? "0" : Limit(r.variable.userMin).c_str());
  SetDlgItemText(IDC_DATAMAX, Limit(r.variable.userMax).c_str());
  SetDlgItemText(IDC_ANGLEMIN, Limit(r.angleDataMin).c_str());
  SetDlgItemText(IDC_ANGLEMAX, Limit(r.angleDataMax).c_str());
}

// The selected column goes into the edit copy first, because the range is computed from the
// record. The result also decides whether OK and Apply can be pressed, so choosing a column with
// data enables them again after a failure.
bool CSymbolOptionsPage::ComputeAngleRange()
{
  SymbolMapData& r = *m_sheet->GetEditCopy();
  const int column = Combo(this, IDC_ANGLECOLUMN)->GetCurSel();
  if (column >= 0 && column < static_cast<int>(m_angleColumns.size()))
    r.angleColumn = m_angleColumns[static_cast<size_t>(column)];
  const bool ok = m_sheet->ComputeRotationRange(false);
  m_sheet->EnableOkAndApply(ok);
  ShowLimits();
  return ok;
}

BOOL CSymbolOptionsPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  // A colour button reports a change of its colour.
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (hdr && hdr->code == vkc::DBN_CHANGED && (hdr->idFrom == IDC_NEGFILL || hdr->idFrom == IDC_NEGLINE)) {
    // Saving the page does not read the colour buttons, so a new colour has to be written to the
    // edit copy here.
    SymbolMapData& r = *m_sheet->GetEditCopy();
    if (hdr->idFrom == IDC_NEGFILL)
      r.negativeFillColor = m_negativeFill.GetColor();
    else
      r.negativeEdgeColor = m_negativeLine.GetColor();
    SetModified(TRUE);
    return TRUE;
  }
  return CPropertyPage::OnNotify(wParam, lParam, result);
}

// Some choices only regroup the controls here and are stored when the page is saved: offset type,
// angle method, proportional angle and negative colours. The angle column, zero minimum, marker
// and origin go into the edit copy at once.
BOOL CSymbolOptionsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (m_filling)
    return CPropertyPage::OnCommand(wParam, lParam);
  SymbolMapData& r = *m_sheet->GetEditCopy();
  switch (id) {
    case IDC_OFFSET:
    case IDC_ANGLEMETHOD:
      if (code == CBN_SELCHANGE) {
        EnableGroups();
        SetModified(TRUE);
        return TRUE;
      }
      break;
    case IDC_ANGLECOLUMN:
      if (code == CBN_SELCHANGE) {
        ComputeAngleRange();
        SetModified(TRUE);
        return TRUE;
      }
      break;
    case IDC_PROPANGLE:
      if (code == BN_CLICKED) {
        EnableGroups();
        // The range of the angle data is needed only for a spread angle, so it is computed when
        // that combination is switched on.
        if (Combo(this, IDC_ANGLEMETHOD)->GetCurSel() == 1 && IsDlgButtonChecked(IDC_PROPANGLE))
          ComputeAngleRange();
        SetModified(TRUE);
        return TRUE;
      }
      break;
    case IDC_ZEROMIN:
      if (code == BN_CLICKED) {
        // Written at once, not on saving, because ShowLimits takes the flag from the record.
        r.flags = static_cast<BYTE>(IsDlgButtonChecked(IDC_ZEROMIN) ? (r.flags | SYM_MIN_SIZE_AT_ZERO)
                                                                    : (r.flags & ~SYM_MIN_SIZE_AT_ZERO));
        ShowLimits();
        SetModified(TRUE);
        return TRUE;
      }
      break;
    case IDC_NEGCOLORS:
      if (code == BN_CLICKED) {
        EnableGroups();
        SetModified(TRUE);
        return TRUE;
      }
      break;
    case IDC_SAMPLE:
      // The marker: its symbol, size and colours.
      if (code == BN_CLICKED) {
        // The marker is edited in place in the edit copy.
        if (EditMarkerAttributes(&r.symbol, false, 2, this))
          SetModified(TRUE);
        if (CWnd* sample = GetDlgItem(IDC_SAMPLE))
          sample->Invalidate();
        return TRUE;
      }
      break;
    case IDC_ORIGIN:
      if (code == BN_CLICKED) {
        CSymbolOriginDlg origin(r.originX, r.originY, this);
        // The dialog borrows the marker and the fonts by pointer; both belong to the sheet, which
        // outlives this modal call.
        origin.m_marker = &r.symbol;
        origin.m_fonts = m_sheet->GetFonts();
        if (origin.DoModal() == IDOK) {
          r.originX = origin.m_originX;
          r.originY = origin.m_originY;
          SetModified(TRUE);
        }
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- The sheet ------------------------------------------------------------------

namespace {
// One set of hooks serves all sheets, and a sheet keeps calling it until its destructor, so it
// must be set before a sheet is built and not changed while one exists.
SymbolDataPageHooks g_dataPage;
}  // namespace

void SetSymbolDataPageHooks(const SymbolDataPageHooks& hooks) { g_dataPage = hooks; }

CSymbolMapSheet::CSymbolMapSheet(PlotLayer* layer, vkc::CFontTable* fonts, CWnd* parent)
    : CLXPropertySheet("Symbol Map", parent), m_layer(layer), m_fonts(fonts),
      m_edit(std::make_unique<SymbolMapData>()), m_options(this)
{
  m_psh.dwFlags &= ~static_cast<DWORD>(PSH_HASHELP);
  // These four hooks are required for a data page. The worksheet and apply hooks are optional and
  // are tested where they are used.
  if (g_dataPage.make && g_dataPage.load && g_dataPage.take && g_dataPage.destroy)
    m_dataPage = g_dataPage.make(this);
  if (m_dataPage)
    AddPage(m_dataPage);
  AddPage(&m_options);
}

CSymbolMapSheet::~CSymbolMapSheet()
{
  if (m_dataPage) {
    // The page is taken out of the sheet before it is destroyed, so the sheet never holds a
    // pointer to a deleted page.
    RemovePage(m_dataPage);
    g_dataPage.destroy(m_dataPage);
  }
}

// Without a data page there is nothing to take, which counts as success. A false result stops both
// Apply and OK.
bool CSymbolMapSheet::TakeDataPage() { return !m_dataPage || g_dataPage.take(m_dataPage, this); }

void CSymbolMapSheet::BeginUndoStep() { BeginMapUndoStep(m_layer); }

void CSymbolMapSheet::RecordClassesForUndo() { RecordMapClassesForUndo(m_layer); }

// Fills the edit copy from the layer's own record when it already is a symbol map, otherwise from
// the stored defaults with newly chosen columns. A negative idColumn keeps the layer's in the
// first case.
bool CSymbolMapSheet::InitFromLayer(int idColumn, int variableColumn)
{
  const auto* current = dynamic_cast<const SymbolMapData*>(m_layer->GetMapTypeData());
  if (m_layer->GetMapType() == MAP_SYMBOL && current) {
    m_edit->CopyFrom(*current);
    m_idColumn = idColumn >= 0 ? idColumn : m_layer->m_idColumn;
    // The limits are held outside the record as well, so that ComputeDataRange can put them back
    // before each computation.
    m_userMin = current->variable.userMin;
    m_userMax = current->variable.userMax;
  } else {
    int variable = -1;
    ChooseNewMapColumns(m_layer, idColumn, variableColumn, &m_idColumn, &variable);
    LoadSymbolDefaults(m_edit.get());
    // The chosen column can still be -1 here; the record then starts with column 0.
    m_edit->variable.column = std::max(0, variable);
    m_userMin = m_userMax = 0.0;
  }
  m_loaded = ComputeDataRange(true);
  if (m_loaded && (m_edit->flags & SYM_ANGLE_FROM_COLUMN) && (m_edit->flags & SYM_PROPORTIONAL_ANGLE))
    ComputeRotationRange(true);
  return m_loaded;
}

LXWksDoc* CSymbolMapSheet::ChosenWorksheet() const
{
  // The leading :: calls the free function; without it the name would find this method.
  return ::ChosenWorksheet(m_layer, m_dataPage && g_dataPage.worksheet ? g_dataPage.worksheet(m_dataPage) : nullptr);
}

std::vector<LayerColumn> CSymbolMapSheet::GetColumns() const { return GetChosenColumns(m_layer, ChosenWorksheet()); }

bool CSymbolMapSheet::ComputeDataRange(bool silent)
{
  if (m_edit->variable.options & VAR_USER_LIMITS) {
    m_edit->variable.userMin = m_userMin;
    m_edit->variable.userMax = m_userMax;
  }
  return ComputeSymbolSizeRange(m_layer, m_edit.get(), m_idColumn, silent, ChosenWorksheet());
}

bool CSymbolMapSheet::ComputeRotationRange(bool silent)
{
  return ComputeSymbolAngleRange(m_layer, m_edit.get(), m_idColumn, silent, ChosenWorksheet());
}

// Keeps the angle column valid after a change of kind 0; other kinds need nothing here. A column
// that is missing or not numeric gives way to the first numeric one, and stays as it is when there
// is none.
bool CSymbolMapSheet::OnDataPageChange(int kind)
{
  if (kind != 0)
    return true;
  SymbolMapData& r = *m_edit;
  const std::vector<LayerColumn> columns = GetColumns();
  const auto valid = std::find_if(columns.begin(), columns.end(),
                                  [&](const LayerColumn& c) { return c.column == r.angleColumn && c.numeric; });
  if (valid == columns.end()) {
    const auto first =
        std::find_if(columns.begin(), columns.end(), [](const LayerColumn& c) { return c.numeric; });
    if (first != columns.end())
      r.angleColumn = first->column;
  }
  // A page gets its window only when it is first shown. Until then there is nothing to refresh,
  // and its first exchange fills the list.
  if (m_options.GetSafeHwnd())
    m_options.FillAngleColumns();
  if ((r.flags & SYM_ANGLE_FROM_COLUMN) && (r.flags & SYM_PROPORTIONAL_ANGLE))
    ComputeRotationRange(false);
  if (m_options.GetSafeHwnd())
    m_options.ShowLimits();
  return true;
}

bool CSymbolMapSheet::CheckColumnHasData()
{
  std::unique_ptr<MapValueSource> values =
      MakeChosenValueSource(m_layer, ChosenWorksheet(), m_idColumn, m_edit->variable.column);
  StatisticsOptions o;
  o.kindMask = 7;
  DataStatistics stats;
  // Only the count matters here; the statistics themselves are not used.
  if (ComputeColumnStatistics(*values, o, nullptr, nullptr, &stats, nullptr) > 0)
    return true;
  const std::string letters = values->GetColumnLetters();
  SET_ERRLOC();
  ReportError(5098, letters.c_str());
  return false;
}

// Checks and copies first, then changes the layer: a column without data or a failed copy returns
// false with the layer's values and record as they were. The layer receives a record separate from
// m_edit, so later edits in the sheet do not reach it before the next Apply.
bool CSymbolMapSheet::Apply()
{
  if ((m_edit->variable.options & VAR_GLOBAL) && !CheckColumnHasData())
    return false;
  CWaitCursor wait;
  SymbolMapData& r = *m_edit;
  // Repeated from the options page, whose save may not have run for this record, and whose flag
  // may be outdated once absolute values are switched off.
  if (r.minSize > r.maxSize)
    std::swap(r.minSize, r.maxSize);
  if (r.minAngle > r.maxAngle)
    std::swap(r.minAngle, r.maxAngle);
  if (!(r.variable.options & VAR_ABSOLUTE))
    r.flags &= static_cast<BYTE>(~SYM_MIN_SIZE_AT_ZERO);
  StoreSymbolDefaults(r);
  SymbolMapData* copy = nullptr;
  try {
    copy = new SymbolMapData;
    copy->CopyFrom(r);
  } catch (...) {
    delete copy;
    return false;
  }
  // The old limits have to be recorded before the assignments below overwrite them.
  RecordUndoValue(&m_layer->m_valueMin);
  RecordUndoValue(&m_layer->m_valueMax);
  // the data page's file, ID column, limits and column (a file it took is
  // linked now)
  if (m_dataPage && g_dataPage.apply)
    g_dataPage.apply(m_dataPage);
  m_layer->m_valueMin = m_userMin;
  m_layer->m_valueMax = m_userMax;
  m_layer->m_idColumn = m_idColumn;
  m_layer->m_nDataColumns = 1;
  m_layer->m_dataColumns[0] = static_cast<WORD>(r.variable.column);
  // Read before the new record is installed, since the update of the objects depends on whether
  // the layer was a prism map or a cartogram.
  const int was = m_layer->GetMapType();
  InstallLayerRecord(m_layer, copy, MAP_SYMBOL);
  UpdateLayerMapObjects(m_layer, was == MAP_PRISM || was == MAP_CARTOGRAM, was == MAP_CARTOGRAM);
  RefreshLayerLegendEntries(m_layer);
  if (CPlotDoc* doc = m_layer->GetDocument())
    doc->SetModifiedFlag(true);
  return true;
}

void CSymbolMapSheet::EnableOkAndApply(bool on)
{
  if (!GetSafeHwnd())
    return;
  if (CWnd* ok = GetDlgItem(IDOK))
    ok->EnableWindow(on);
  if (CWnd* apply = GetDlgItem(IDC_APPLY))
    apply->EnableWindow(on);
}

BOOL CSymbolMapSheet::OnInitDialog()
{
  // The edit copy must be filled before the data page loads from it and before the base class
  // creates the pages, which read it as they open.
  const bool loaded = InitFromLayer(-1, -1);
  if (m_dataPage)
    g_dataPage.load(m_dataPage, this);
  const BOOL result = CLXPropertySheet::OnInitDialog();
  // Marking the page as modified enables Apply without an edit. EnableOkAndApply follows, so that
  // it can disable the button again when no data range was found.
  if (CPropertyPage* page = GetActivePage())
    page->SetModified(TRUE);
  EnableOkAndApply(loaded);
  return result;
}

BOOL CSymbolMapSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
  // The active page is saved first, then the data page is taken, and only then is the layer
  // changed; a failure at either step leaves the sheet open with nothing applied.
  if (LOWORD(wParam) == IDC_APPLY && HIWORD(wParam) == BN_CLICKED) {
    CPropertyPage* page = GetActivePage();
    if (page && !page->UpdateData(TRUE))
      return TRUE;
    if (!TakeDataPage())
      return TRUE;
    if (Apply()) {
      if (CPlotDoc* doc = m_layer->GetDocument())
        doc->InvalidateViews(nullptr);
      // Each successful Apply closes its undo step and opens a new one, so what follows can be
      // undone separately.
      EndUndo(true);
      BeginUndoStep();
      RecordClassesForUndo();
    }
    if (page)
      page->SetModified(TRUE);
    return TRUE;
  }
  return CLXPropertySheet::OnCommand(wParam, lParam);
}

// On OK, m_okPressed is set only after the data page has been taken and, with global data, the
// column has proved to hold values. Otherwise the call returns before reaching the base class.
bool CSymbolMapSheet::SavePosition(UINT nCommandId)
{
  if (nCommandId == IDOK) {
    CWaitCursor wait;
    if (!TakeDataPage())
      return true;
    if ((m_edit->variable.options & VAR_GLOBAL) && !CheckColumnHasData())
      return true;
    m_okPressed = true;
  }
  return CLXPropertySheet::SavePosition(nCommandId);
}

bool RunSymbolMapSheet(PlotLayer* layer, const char* dataPath)
{
  CPlotDoc* doc = layer->GetDocument();
  // A layer without a document gives the sheet no font table, and the options page then throws
  // when it opens.
  CSymbolMapSheet sheet(layer, doc ? &doc->GetFontTable() : nullptr, nullptr);
  return RunMapDialogRoad(sheet, layer, PrepareLayerForMap);
}
