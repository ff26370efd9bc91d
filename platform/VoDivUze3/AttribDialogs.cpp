/*
 * Runs the modal dialogs, popups and drop-down buttons that edit a colour, a line or a fill.
 * GetLineAttributes and GetFillAttributes let the dialog work on a copy: control changes go into
 * it at once and redraw the sample, OK checks the typed numbers, and a change mask then decides
 * which fields go back to the caller. The buttons open these dialogs or a popup and keep the
 * result. In the colour and line editors m_echo is false while the code itself fills controls, so
 * that its own change messages are ignored. The dialog constructors register the templates first.
 */
#include "VoDivUze3/AttribDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "VoDivUze3/OwnerDraw.h"
#include "VoDivUze3/SpectrumCtrl.h"
#include "VoDivUze3/VkcDC.h"
#include "afx/Controls.h"
#include "vazudur2/Gdc.h"
#include "win/messages.h"

namespace vkc {

namespace {

// The code finds controls by these numbers through the IDC_ constants, so both must change
// together. Labels with -1 are never touched; the numbered ones are relabelled, hidden or disabled
// while a dialog runs.
const char kTemplates[] = R"(
DIALOG 30100 "Colors" 150 70
  LISTBOX 101 ""
  PUSHBUTTON 102 "&Other..."
END

DIALOG 30101 "Edit Color" 170 110
  LTEXT -1 "&Red:"
  EDIT 101 "" ROW NUMBER
  SPIN 102 "" ROW
  LTEXT -1 "&Green:"
  EDIT 103 "" ROW NUMBER
  SPIN 104 "" ROW
  LTEXT -1 "&Blue:"
  EDIT 105 "" ROW NUMBER
  SPIN 106 "" ROW
  LTEXT -1 "&Name:"
  EDIT 107 "" ROW
  OWNERDRAW 108 ""
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel"
END

DIALOG 30102 "Line Attributes" 210 150
  LTEXT -1 "&Color:"
  OWNERDRAW 100 "" ROW
  LTEXT -1 "&Style:"
  DROPDOWNLIST 101 "" ROW
  LTEXT 102 "&Width (in):"
  EDIT 103 "" ROW
  SPIN 104 "" ROW
  LTEXT 105 "Start ma&rk:"
  DROPDOWNLIST 106 "" ROW
  LTEXT 107 "&End mark:"
  DROPDOWNLIST 108 "" ROW
  LTEXT 109 "Mark sc&ale:"
  EDIT 110 "" ROW
  OWNERDRAW 111 ""
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel"
END

DIALOG 30103 "Fill Attributes" 220 160
  LTEXT -1 "&Pattern:"
  OWNERDRAW 100 "" ROW
  LTEXT -1 "&Foreground:"
  OWNERDRAW 101 "" ROW
  LTEXT 102 "&Background:"
  OWNERDRAW 103 "" ROW
  LTEXT 104 "Background &mode:"
  DROPDOWNLIST 105 "" ROW
  LTEXT 106 "Sc&ale:"
  EDIT 107 "" ROW
  SPIN 108 "" ROW
  GROUPBOX 109 "Cover areas by"
  RADIOBUTTON 110 "&Tiling" GROUP
  RADIOBUTTON 111 "&Stretching" ROW
  OWNERDRAW 112 ""
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel"
END

DIALOG 30104 "Fill Patterns" 130 90
  LISTBOX 101 ""
END
)";

// The index is the mark number stored in LINEENDSTYLE (0 to 4), so the order is fixed.
const char* const kEndMarks[] = {"None", "Simple head", "Filled head", "Triangle head", "Two-stick head"};

// The cast is unchecked: the id must belong to a combo box. A missing control gives null.
CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }

// Selects by the value attached to an entry, not by its position. When no entry carries the value
// the selection is cleared, and SelectedData then returns its fallback, so a value the list
// doesn't offer survives the dialog unchanged.
void SelectByData(CComboBox* combo, DWORD_PTR data)
{
  if (!combo)
    return;
  for (int i = 0; i < combo->GetCount(); ++i)
    if (combo->GetItemData(i) == data) {
      combo->SetCurSel(i);
      return;
    }
  combo->SetCurSel(-1);
}

int SelectedData(CComboBox* combo, int fallback)
{
  const int sel = combo ? combo->GetCurSel() : -1;
  return sel >= 0 ? int(combo->GetItemData(sel)) : fallback;
}

// A number typed in an edit: the whole text, finite.
bool ReadNumber(CWnd* dlg, int id, double& value)
{
  CString text;
  dlg->GetDlgItemText(id, text);
  const char* s = text;
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  // Nothing was converted, as with an empty edit. The caller's value is written only on success,
  // so it can keep its old number.
  if (end == s)
    return false;
  while (*end == ' ')
    ++end;
  // Blanks after the number are accepted, other text is not: "1.5 " gives 1.5, "1.5x" fails. The
  // finite test turns away "inf" and "nan", which strtod would accept.
  if (*end || !std::isfinite(v))
    return false;
  value = v;
  return true;
}

void WriteNumber(CWnd* dlg, int id, double value, int decimals)
{
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  // trailing zeros of the decimals go
  std::string t = text;
  // Zeros are cut only behind a decimal point, or "100" would shrink to "1". With 4 decimals 1.27
  // is printed as "1.2700" and ends as "1.27"; 2 goes from "2.0000" over "2." to "2".
  if (t.find('.') != std::string::npos) {
    while (!t.empty() && t.back() == '0')
      t.pop_back();
    if (!t.empty() && t.back() == '.')
      t.pop_back();
  }
  dlg->SetDlgItemText(id, t.c_str());
}

// Refuses the dialog's OK: the message, the control focused.
void Refuse(CWnd* dlg, int id, const char* message)
{
  // The message comes first because the box takes the focus; the control gets it afterwards. The
  // caller still has to return without closing the dialog.
  AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
  if (CWnd* w = dlg->GetDlgItem(id))
    w->SetFocus();
}

void Show(CWnd* dlg, int id, bool show)
{
  if (CWnd* w = dlg->GetDlgItem(id))
    w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void EnableItem(CWnd* dlg, int id, bool on)
{
  if (CWnd* w = dlg->GetDlgItem(id))
    w->EnableWindow(on);
}

// The sample windows of the dialogs, kept with their dialog.
CDrawnWnd* TakeOverSample(CWnd* dlg, int id, std::function<void(HDC, const RECT&)> draw)
{
  auto* sample = new CDrawnWnd;
  sample->draw = std::move(draw);
  // Until the subclassing succeeds no window owns the object, so a failure must delete it here.
  // The draw callbacks passed in capture the editing object, which therefore has to outlive the
  // sample window.
  if (!sample->SubclassDlgItem(UINT(id), dlg)) {
    delete sample;
    return nullptr;
  }
  sample->m_bTemporary = true;  // deleted with its window
  return sample;
}

void Redraw(CWnd* dlg, int id)
{
  if (CWnd* w = dlg->GetDlgItem(id))
    w->Invalidate(FALSE);
}

// A line width is a SHORT in thousandths of an inch, so 32.767 inches becomes 32767, the largest
// value that fits.
constexpr double kMaxWidthInches = 32.767;  // thousandths in 16 bits

// Factor from stored inches to the unit shown in the dialog: page unit 2 shows centimetres, any
// other shows inches.
double UnitsPerInch() { return GetPageUnits() == 2 ? 2.54 : 1.0; }

}  // namespace

void EnsureLibraryDialogs()
{
  // The static's initialiser runs once, on the first call, so each dialog constructor can call
  // this without registering the templates again.
  static const bool registered = AfxRegisterDialogTemplates(kTemplates);
  (void)registered;
}

// --- Samples ---

void DrawLineSwatch(HDC hdc, const RECT& rect, const LINEBUNDLE& line, const CLineStyleTable* table,
                    const LINEENDSTYLE* ends)
{
  if (!hdc || rect.right <= rect.left || rect.bottom <= rect.top)
    return;
  VkcDC dc;
  dc.SetHGDC(g_imaFnTab.CreateHdcDevice(hdc));
  if (!dc.GetHGDC())
    return;
  // The clip keeps wide lines and end marks inside the swatch, as the device context may cover the
  // whole control or dialog.
  IMARECT clip{double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)};
  dc.SetClipRect(&clip);
  LINEBUNDLE l(line);
  dc.SetLineBundle(&l, table);
  if (ends) {
    dc.SetLineEnds(ends->start, ends->end);
    dc.SetLineEndScale(ends->scale);
  }
  // The division is done in integers, so y is a whole number: top 10 and bottom 31 give 20.
  const double y = (rect.top + rect.bottom) / 2;
  dc.MoveTo(rect.left + 4, y);
  dc.LineTo(rect.right - 5, y);
}

void DrawFillSwatch(HDC hdc, const RECT& rect, const FILLBUNDLE& fill, const CFillPatternTable* table,
                    const LINEBUNDLE* outline)
{
  // The rectangle below is inset by 2 at the left and top and by 3 at the right and bottom. Six
  // units is the smallest size that leaves something to draw, namely one unit.
  if (!hdc || rect.right - rect.left < 6 || rect.bottom - rect.top < 6)
    return;
  VkcDC dc;
  dc.SetHGDC(g_imaFnTab.CreateHdcDevice(hdc));
  if (!dc.GetHGDC())
    return;
  LINEBUNDLE l;
  if (outline)
    l = *outline;
  else
    InitLineBundle(&l, 0, LS_SOLID, 0);
  dc.SetLineBundle(&l, nullptr);
  FILLBUNDLE f(fill);
  dc.SetFillBundle(&f, table);
  // The pattern starts at the swatch's own corner, so it looks the same wherever the swatch lies
  // in the window.
  dc.SetFillPatternOrigin(rect.left, rect.top);
  dc.Rectangle(rect.left + 2, rect.top + 2, rect.right - 3, rect.bottom - 3);
}

// --- The colour editor ---

CColorEditDlg::CColorEditDlg(CWnd* parent) : CDialog(IDD_VKC_COLOR_EDIT, parent) { EnsureLibraryDialogs(); }

// Runs in both directions: loading splits m_color into the three edits, saving checks each channel
// for 0 to 255 and then rebuilds m_color. The colour is assigned only in the saving direction.
void CColorEditDlg::DoDataExchange(CDataExchange* pDX)
{
  const int ids[3] = {IDC_CE_RED, IDC_CE_GREEN, IDC_CE_BLUE};
  const int spins[3] = {IDC_CE_RED_SPIN, IDC_CE_GREEN_SPIN, IDC_CE_BLUE_SPIN};
  int channels[3] = {GetRValue(m_color), GetGValue(m_color), GetBValue(m_color)};
  for (int i = 0; i < 3; ++i) {
    DDX_Spin(pDX, spins[i], m_spins[i], 0, 255, 1, SPIN_CLAMP);
    DDX_Text(pDX, ids[i], channels[i]);
    DDV_MinMaxInt(pDX, channels[i], 0, 255);
  }
  if (pDX->m_bSaveAndValidate)
    m_color = RGB(channels[0], channels[1], channels[2]);
}

BOOL CColorEditDlg::OnInitDialog()
{
  m_color &= 0xFFFFFF;
  // Must be off before the base call, which fills the three edits one after another. Their change
  // messages would otherwise build a colour from edits that are only partly filled.
  m_echo = false;
  CDialog::OnInitDialog();
  SetDlgItemText(IDC_CE_NAME, GetGlobalColorTable().LookupRGB(m_color).c_str());
  TakeOverSample(this, IDC_CE_SAMPLE, [this](HDC hdc, const RECT& r) {
    FillRectColor(hdc, r, m_color);
    FrameRectColor(hdc, r, RGB(0, 0, 0));
  });
  m_echo = true;
  return TRUE;
}

void CColorEditDlg::ShowSample() { Redraw(this, IDC_CE_SAMPLE); }

// Follows typing in the channel edits. While one of them is empty, out of range or not a whole
// number, such as "300" or "12.5", the last good colour and its sample stay.
void CColorEditDlg::OnChannelChange()
{
  int channels[3];
  const int ids[3] = {IDC_CE_RED, IDC_CE_GREEN, IDC_CE_BLUE};
  for (int i = 0; i < 3; ++i) {
    double v = 0;
    if (!ReadNumber(this, ids[i], v) || v < 0 || v > 255 || v != std::floor(v))
      return;
    channels[i] = int(v);
  }
  m_color = RGB(channels[0], channels[1], channels[2]);
  // Setting the name raises its own change message. Without the flag OnNameChange would answer by
  // rewriting the channel the user is typing in.
  m_echo = false;
  SetDlgItemText(IDC_CE_NAME, GetGlobalColorTable().LookupRGB(m_color).c_str());
  m_echo = true;
  ShowSample();
}

// The reverse of OnChannelChange: a name found in the colour table fills the three channels. A
// half-typed or unknown name leaves the colour as it is.
void CColorEditDlg::OnNameChange()
{
  CString name;
  GetDlgItemText(IDC_CE_NAME, name);
  const COLORREF c = GetGlobalColorTable().LookupName(name);
  if (c == BAD_COLOR)
    return;
  m_color = c & 0xFFFFFF;
  m_echo = false;
  SetDlgItemInt(IDC_CE_RED, GetRValue(m_color));
  SetDlgItemInt(IDC_CE_GREEN, GetGValue(m_color));
  SetDlgItemInt(IDC_CE_BLUE, GetBValue(m_color));
  m_echo = true;
  ShowSample();
}

BOOL CColorEditDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (HIWORD(wParam) == EN_CHANGE && m_echo) {
    const int id = LOWORD(wParam);
    if (id == IDC_CE_RED || id == IDC_CE_GREEN || id == IDC_CE_BLUE) {
      OnChannelChange();
      return TRUE;
    }
    if (id == IDC_CE_NAME) {
      OnNameChange();
      return TRUE;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

// UpdateData reads the channels back through DoDataExchange, which sets m_color. If a channel is
// refused the dialog stays open.
void CColorEditDlg::OnOK()
{
  if (!UpdateData(TRUE))
    return;
  EndDialog(IDOK);
}

// --- The colour button and its drop-down ---

void CColorButton::Initialize(COLORREF color, UINT dialogId)
{
  // A COLORREF keeps red, green and blue in its low three bytes; the top byte is dropped so that
  // later comparisons see the colour alone.
  m_color = color & 0xFFFFFF;
  m_dialogId = dialogId;
  if (m_hWnd)
    Invalidate(FALSE);
}

void CColorButton::SetColor(COLORREF color)
{
  m_color = color & 0xFFFFFF;
  if (m_hWnd)
    Invalidate(FALSE);
}

void CColorButton::DrawItem(LPDRAWITEMSTRUCT item)
{
  CDropButton::DrawItem(item);
  if (!item || !item->hDC)
    return;
  const RECT r = ContentRect(item->rcItem);
  FillRectColor(item->hDC, r, m_color);
  FrameRectColor(item->hDC, r, RGB(0, 0, 0));
}

// Shows the table popup first. The full editor opens only after the popup has closed with
// m_otherRequested set, and starts from the button's present colour. Picking the same colour
// again, or cancelling, returns false.
bool CColorButton::OnDropDown()
{
  const COLORREF before = m_color;
  CColorPopupDlg popup(this, m_color);
  if (popup.DoModal() == IDOK) {
    m_color = popup.m_color;
  } else if (popup.m_otherRequested) {
    CColorEditDlg editor(GetParent());
    editor.m_color = m_color;
    if (editor.DoModal() == IDOK)
      m_color = editor.m_color & 0xFFFFFF;
  }
  return m_color != before;
}

CColorPopupDlg::CColorPopupDlg(CColorButton* owner, COLORREF color)
    : CDialog(IDD_VKC_COLOR_POPUP, owner ? owner->GetParent() : nullptr), m_color(color), m_owner(owner)
{
  EnsureLibraryDialogs();
}

BOOL CColorPopupDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // The template's list box only marks a place: the colour table takes it over, sized for 11
  // columns and 4 rows of 16 units and matching the Initialize call below.
  ReplaceDlgItemWith(this, IDC_CP_TABLE, 11 * 16, 4 * 16, [this](const RECT& r) -> CWnd* {
    return m_table.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, r, this, IDC_CP_TABLE) ? &m_table : nullptr;
  });
  m_table.Initialize(4, 11, 0, m_color, 0);
  if (m_owner)
    m_owner->PositionDropDown(this);
  m_table.SetFocus();
  return TRUE;
}

BOOL CColorPopupDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
  if (nm && nm->idFrom == IDC_CP_TABLE && nm->code == TBLN_ITEMCHOSEN) {
    // Posted rather than closed directly, so that the table finishes its own mouse or key handling
    // before the dialog and the table window go away.
    PostMessage(WM_COMMAND, IDOK, 0);
    *result = 0;
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

BOOL CColorPopupDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == IDC_CP_OTHER && HIWORD(wParam) == BN_CLICKED) {
    // The popup ends as cancelled, and this flag is how CColorButton::OnDropDown tells the request
    // for the editor from a plain cancel.
    m_otherRequested = true;
    PostMessage(WM_COMMAND, IDCANCEL, 0);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CColorPopupDlg::OnOK()
{
  m_color = m_table.GetColor();
  EndDialog(IDOK);
}

// --- Line and fill buttons ---

void CLineButton::Initialize(const LINEBUNDLE& line, CLineStyleTable* table, LINEENDSTYLE* ends)
{
  m_line = line;
  // The table and the line ends are kept as pointers, not copied, so both must outlive the button.
  // OnDropDown lets the dialog write accepted line ends straight through m_ends.
  m_table = table;
  m_ends = ends;
  if (m_hWnd)
    Invalidate(FALSE);
}

void CLineButton::SetLine(const LINEBUNDLE& line)
{
  m_line = line;
  if (m_hWnd)
    Invalidate(FALSE);
}

void CLineButton::DrawItem(LPDRAWITEMSTRUCT item)
{
  CDropButton::DrawItem(item);
  if (item && item->hDC) {
    const RECT r = ContentRect(item->rcItem);
    FillRectColor(item->hDC, r, RGB(255, 255, 255));
    DrawLineSwatch(item->hDC, r, m_line, m_table, m_ends);
  }
}

bool CLineButton::OnDropDown()
{
  // The dialog gets a copy, and m_line changes only if the mask is not 0. The mask stays in m_mask
  // and shows which attributes the last drop-down changed, including LB_ENDS.
  LINEBUNDLE edited(m_line);
  m_mask = GetLineAttributes(&edited, m_table, m_ends, GetParent());
  if (m_mask)
    m_line = edited;
  return m_mask != 0;
}

void CFillButton::Initialize(const FILLBUNDLE& fill, CFillPatternTable* table)
{
  m_fill = fill;
  m_table = table;
  if (m_hWnd)
    Invalidate(FALSE);
}

void CFillButton::SetFill(const FILLBUNDLE& fill)
{
  m_fill = fill;
  if (m_hWnd)
    Invalidate(FALSE);
}

void CFillButton::DrawItem(LPDRAWITEMSTRUCT item)
{
  CDropButton::DrawItem(item);
  if (item && item->hDC) {
    const RECT r = ContentRect(item->rcItem);
    FillRectColor(item->hDC, r, RGB(255, 255, 255));
    // DrawFillSwatch insets its rectangle by 2 and 3, so the area is enlarged by the same amounts
    // first. Content from 10 to 50 is passed as 8 to 53 and drawn from 10 to 50 again.
    DrawFillSwatch(item->hDC, RECT{r.left - 2, r.top - 2, r.right + 3, r.bottom + 3}, m_fill, m_table);
  }
}

bool CFillButton::OnDropDown()
{
  FILLBUNDLE edited(m_fill);
  // On OK with a difference the mask is not 0 and the edited copy is taken over. Cancel and an OK
  // without changes both give 0 and leave m_fill alone.
  m_mask = GetFillAttributes(&edited, m_table, GetParent());
  if (m_mask)
    m_fill = edited;
  return m_mask != 0;
}

// --- The line dialog ---

WORD CLineEditing::ChangeMask(const LINEBUNDLE& before, const LINEBUNDLE& after, const LINEENDSTYLE* endsBefore,
                              const LINEENDSTYLE* endsAfter)
{
  // Compares for exact equality. Line ends count only if both pointers are given, so a caller
  // without ends never gets LB_ENDS.
  WORD mask = 0;
  if (after.color != before.color)
    mask |= LB_COLOR;
  if (after.style != before.style)
    mask |= LB_STYLE;
  if (after.width != before.width)
    mask |= LB_WIDTH;
  if (endsBefore && endsAfter &&
      (endsAfter->start != endsBefore->start || endsAfter->end != endsBefore->end ||
       endsAfter->scale != endsBefore->scale))
    mask |= LB_ENDS;
  return mask;
}

void CLineEditing::ExchangeLineData(CDataExchange* pDX)
{
  // The limits and the step are scaled to the shown unit. One step is a thousandth of an inch, the
  // smallest difference the record can hold: 0.001 in inches, 0.00254 in centimetres.
  DDX_Spin(pDX, IDC_LA_WIDTH_SPIN, m_widthSpin, 0, kMaxWidthInches * UnitsPerInch(), 0.001 * UnitsPerInch(),
           SPIN_CLAMP);
}

void CLineEditing::InitLineControls(CWnd* host)
{
  // Filling the edits below sends change messages. With the flag off, OnLineCommand ignores them
  // and does not read controls that are not set up yet.
  m_echo = false;
  m_colorButton.SubclassDlgItem(IDC_LA_COLOR, host);
  m_colorButton.Initialize(m_line.color, IDD_VKC_LINE);
  CComboBox* styles = Combo(host, IDC_LA_STYLE);
  char name[64];
  // Each entry carries its style number as item data, since a list position says nothing about the
  // style: the first table entry is 1000, not 6. Styles without a name are left out.
  for (int s = LS_SOLID; s <= LS_INVISIBLE; ++s)
    if (LineStyleToAscii(s, nullptr, name, sizeof name)) {
      const int i = styles->AddString(name);
      styles->SetItemData(i, DWORD_PTR(s));
    }
  for (int n = 0; m_table && n < m_table->GetCount(); ++n)
    if (LineStyleToAscii(LS_TABLE_BASE + n, m_table, name, sizeof name)) {
      const int i = styles->AddString(name);
      styles->SetItemData(i, DWORD_PTR(LS_TABLE_BASE + n));
    }
  SelectByData(styles, DWORD_PTR(m_line.style));
  host->SetDlgItemText(IDC_LA_WIDTH_LABEL, GetPageUnits() == 2 ? "&Width (cm):" : "&Width (in):");
  // A negative width means the real width applies, and the edit then stays empty, which CommitLine
  // accepts. Otherwise a width of 500 is shown as 0.5 inches or 1.27 centimetres.
  if (m_line.width >= 0)
    WriteNumber(host, IDC_LA_WIDTH, m_line.width / 1000.0 * UnitsPerInch(), 4);
  const bool ends = m_ends != nullptr;
  for (int id : {IDC_LA_START_LABEL, IDC_LA_START, IDC_LA_END_LABEL, IDC_LA_END, IDC_LA_SCALE_LABEL, IDC_LA_SCALE})
    Show(host, id, ends);
  if (ends) {
    for (int id : {IDC_LA_START, IDC_LA_END}) {
      CComboBox* c = Combo(host, id);
      for (int m = 0; m < 5; ++m) {
        const int i = c->AddString(kEndMarks[m]);
        c->SetItemData(i, DWORD_PTR(m));
      }
    }
    SelectByData(Combo(host, IDC_LA_START), m_endsEdit.start);
    SelectByData(Combo(host, IDC_LA_END), m_endsEdit.end);
    WriteNumber(host, IDC_LA_SCALE, m_endsEdit.scale, 3);
  }
  TakeOverSample(host, IDC_LA_SAMPLE, [this](HDC hdc, const RECT& r) {
    // Draws from the edited copies, so the sample shows line ends the caller's m_ends does not
    // have yet.
    DrawLineSwatch(hdc, r, m_line, m_table, m_ends ? &m_endsEdit : nullptr);
  });
  m_echo = true;
}

// Copies the controls into the edited line and ends. Numbers that don't parse or are out of range
// are passed over silently and the old value stays; CommitLine is what reports them.
void CLineEditing::ReadControls(CWnd* host, bool withWidth)
{
  m_line.style = SHORT(SelectedData(Combo(host, IDC_LA_STYLE), m_line.style));
  double w = 0;
  // Converts back to thousandths of an inch: 1.27 cm / 2.54 * 1000 rounds to 500. The range check
  // keeps the result within a SHORT.
  if (withWidth && ReadNumber(host, IDC_LA_WIDTH, w) && w >= 0 && w <= kMaxWidthInches * UnitsPerInch())
    m_line.width = SHORT(std::lround(w / UnitsPerInch() * 1000.0));
  if (m_ends) {
    m_endsEdit.start = BYTE(SelectedData(Combo(host, IDC_LA_START), m_endsEdit.start));
    m_endsEdit.end = BYTE(SelectedData(Combo(host, IDC_LA_END), m_endsEdit.end));
    double scale = 0;
    if (ReadNumber(host, IDC_LA_SCALE, scale) && scale > 0 && scale <= 10)
      m_endsEdit.scale = scale;
  }
}

bool CLineEditing::OnLineCommand(CWnd* host, int id, int code)
{
  if (!m_echo || (code != CBN_SELCHANGE && code != EN_CHANGE))
    return false;
  if (id != IDC_LA_STYLE && id != IDC_LA_WIDTH && id != IDC_LA_START && id != IDC_LA_END && id != IDC_LA_SCALE)
    return false;
  // The width is read only if its own edit changed, so touching another control cannot replace a
  // width kept in real units.
  ReadControls(host, id == IDC_LA_WIDTH);
  Redraw(host, IDC_LA_SAMPLE);
  return true;
}

bool CLineEditing::OnLineNotify(CWnd* host, const NMHDR* nm)
{
  if (!nm || nm->idFrom != IDC_LA_COLOR || nm->code != DBN_CHANGED)
    return false;
  m_line.color = m_colorButton.GetColor();
  Redraw(host, IDC_LA_SAMPLE);
  return true;
}

// Checks everything before storing anything, so a refused number leaves the dialog open with the
// copy as it was. The final ReadControls includes the width.
bool CLineEditing::CommitLine(CWnd* host)
{
  CString text;
  host->GetDlgItemText(IDC_LA_WIDTH, text);
  double w = 0;
  // a width kept in real units stays while the edit is left empty
  if (!(m_line.width < 0 && text.IsEmpty())) {
    if (!ReadNumber(host, IDC_LA_WIDTH, w) || w < 0 || w > kMaxWidthInches * UnitsPerInch()) {
      char message[96];
      std::snprintf(message, sizeof message, "Enter a width from 0 to %g.", kMaxWidthInches * UnitsPerInch());
      Refuse(host, IDC_LA_WIDTH, message);
      return false;
    }
  }
  double scale = 1;
  if (m_ends && (!ReadNumber(host, IDC_LA_SCALE, scale) || scale <= 0 || scale > 10)) {
    Refuse(host, IDC_LA_SCALE, "Enter a mark scale above 0 and at most 10.");
    return false;
  }
  ReadControls(host, true);
  return true;
}

CLineAttribDlg::CLineAttribDlg(CWnd* parent) : CDialog(IDD_VKC_LINE, parent) { EnsureLibraryDialogs(); }

BOOL CLineAttribDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  InitLineControls(this);
  return TRUE;
}

BOOL CLineAttribDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  // The result is ignored on purpose of order: the edited line is updated first, and the base
  // class still receives each command, among them OK and Cancel.
  OnLineCommand(this, LOWORD(wParam), HIWORD(wParam));
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CLineAttribDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  if (OnLineNotify(this, reinterpret_cast<const NMHDR*>(lParam))) {
    *result = 0;
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

void CLineAttribDlg::OnOK()
{
  if (CommitLine(this))
    EndDialog(IDOK);
}

// Returns the mask of what changed and writes just those fields. Cancel, a null line and an OK
// without changes all return 0, so a caller cannot tell them apart.
WORD GetLineAttributes(LINEBUNDLE* line, CLineStyleTable* table, LINEENDSTYLE* ends, CWnd* parent)
{
  if (!line)
    return 0;
  CLineAttribDlg dlg(parent);
  dlg.m_line = *line;
  dlg.m_table = table;
  dlg.m_ends = ends;
  if (ends)
    dlg.m_endsEdit = *ends;
  if (dlg.DoModal() != IDOK)
    return 0;
  // The mask must be taken before the caller's records are written, because it compares them with
  // the edited copies.
  const WORD mask = CLineEditing::ChangeMask(*line, dlg.m_line, ends, &dlg.m_endsEdit);
  if (mask & LB_ENDS)
    *ends = dlg.m_endsEdit;
  // LB_ENDS is not a field of LINEBUNDLE; the ends were handled above, so the bit is removed for
  // the masked copy.
  ModifyLineBundle(line, WORD(mask & (LB_COLOR | LB_STYLE | LB_WIDTH)), &dlg.m_line);
  return mask;
}

// --- The fill dialog ---

WORD CFillEditing::ChangeMask(const FILLBUNDLE& before, const FILLBUNDLE& f)
{
  WORD mask = 0;
  if (f.fgColor != before.fgColor)
    mask |= FB_FGCOLOR;
  if (f.bgColor != before.bgColor)
    mask |= FB_BGCOLOR;
  if (f.bkMode != before.bkMode)
    mask |= FB_BKMODE;
  if (f.pattern != before.pattern)
    mask |= FB_PATTERN;
  if (f.scale != before.scale)
    mask |= FB_SCALE;
  if (f.cover != before.cover)
    mask |= FB_COVER;
  return mask;
}

void CFillEditing::ExchangeFillData(CDataExchange* pDX)
{
  DDX_Spin(pDX, IDC_FA_SCALE_SPIN, m_scaleSpin, 0.1, 10, 0.1, SPIN_CLAMP);
}

void CFillEditing::InitFillControls(CWnd* host)
{
  m_patternButton.SubclassDlgItem(IDC_FA_PATTERN, host);
  // 15 sets all four kind bits of OfferedPatterns: no fill, solid, hatches and table entries.
  m_patternButton.Initialize(m_fill.pattern, m_table, m_fill.fgColor, 15);
  m_fgButton.SubclassDlgItem(IDC_FA_FOREGROUND, host);
  m_fgButton.Initialize(m_fill.fgColor, IDD_VKC_FILL);
  m_bgButton.SubclassDlgItem(IDC_FA_BACKGROUND, host);
  m_bgButton.Initialize(m_fill.bgColor, IDD_VKC_FILL);
  CComboBox* mode = Combo(host, IDC_FA_MODE);
  mode->SetItemData(mode->AddString("Transparent"), FILL_TRANSPARENT);
  mode->SetItemData(mode->AddString("Opaque"), FILL_OPAQUE);
  SelectByData(mode, DWORD_PTR(m_fill.bkMode));
  WriteNumber(host, IDC_FA_SCALE, m_fill.scale, 3);
  host->CheckDlgButton(IDC_FA_TILING, m_fill.cover == 1);
  // Any cover other than 1 is shown as stretching, but the record keeps its value until one of the
  // two buttons is clicked.
  host->CheckDlgButton(IDC_FA_STRETCHING, m_fill.cover != 1);
  TakeOverSample(host, IDC_FA_SAMPLE, [this](HDC hdc, const RECT& r) { DrawFillSwatch(hdc, r, m_fill, m_table); });
  Enable(host);
}

// Enables what has an effect on the current pattern, so it must run again after each change of
// pattern or cover. No fill uses no colour and solid only the foreground. Scale works for hatches
// and other patterns, but for a bitmap only when tiled; the cover choice is for bitmaps alone.
void CFillEditing::Enable(CWnd* host)
{
  const int p = m_fill.pattern;
  PATITEM entry;
  const bool picture = p >= 0 && m_table && m_table->Get(p, &entry) && entry.GetType() == PAT_BITMAP;
  const bool none = p == FP_NONE, solid = p == FP_SOLID;
  EnableItem(host, IDC_FA_FOREGROUND, !none);
  for (int id : {IDC_FA_BACKGROUND_LABEL, IDC_FA_BACKGROUND, IDC_FA_MODE_LABEL, IDC_FA_MODE})
    EnableItem(host, id, !none && !solid);
  for (int id : {IDC_FA_SCALE_LABEL, IDC_FA_SCALE, IDC_FA_SCALE_SPIN})
    EnableItem(host, id, !none && !solid && (!picture || m_fill.cover == 1));
  for (int id : {IDC_FA_COVER_GROUP, IDC_FA_TILING, IDC_FA_STRETCHING})
    EnableItem(host, id, picture);
}

bool CFillEditing::OnFillCommand(CWnd* host, int id, int code)
{
  bool changed = false;
  if (id == IDC_FA_MODE && code == CBN_SELCHANGE) {
    m_fill.bkMode = SHORT(SelectedData(Combo(host, IDC_FA_MODE), m_fill.bkMode));
    changed = true;
  } else if (id == IDC_FA_SCALE && code == EN_CHANGE) {
    double scale = 0;
    if (ReadNumber(host, IDC_FA_SCALE, scale) && scale >= 0.1 && scale <= 10) {
      // The typed number is narrowed before comparing, as the record holds a float. Compared as a
      // double, 0.1 would differ from the stored 0.1f each time.
      changed = m_fill.scale != float(scale);
      m_fill.scale = float(scale);
    }
  } else if ((id == IDC_FA_TILING || id == IDC_FA_STRETCHING) && code == BN_CLICKED) {
    m_fill.cover = SHORT(id == IDC_FA_TILING ? 1 : 2);
    host->CheckDlgButton(IDC_FA_TILING, m_fill.cover == 1);
    host->CheckDlgButton(IDC_FA_STRETCHING, m_fill.cover == 2);
    Enable(host);
    changed = true;
  }
  Redraw(host, IDC_FA_SAMPLE);
  return changed;
}

bool CFillEditing::OnFillNotify(CWnd* host, const NMHDR* nm)
{
  if (!nm || nm->code != DBN_CHANGED)
    return false;
  switch (nm->idFrom) {
    case IDC_FA_PATTERN: m_fill.pattern = SHORT(m_patternButton.GetPattern()); break;
    case IDC_FA_FOREGROUND:
      m_fill.fgColor = m_fgButton.GetColor();
      // The pattern button draws its swatches in the foreground colour, so it has to follow the
      // change.
      m_patternButton.SetColor(m_fill.fgColor);
      break;
    case IDC_FA_BACKGROUND: m_fill.bgColor = m_bgButton.GetColor(); break;
    default: return false;
  }
  Enable(host);
  Redraw(host, IDC_FA_SAMPLE);
  return true;
}

bool CFillEditing::CommitFill(CWnd* host)
{
  double scale = 0;
  CWnd* edit = host->GetDlgItem(IDC_FA_SCALE);
  // A disabled scale is not checked, so a stored 0 on a solid fill does not block OK. Nothing is
  // stored here, because OnFillCommand already took each valid number as it was typed.
  if (edit && edit->IsWindowEnabled() && (!ReadNumber(host, IDC_FA_SCALE, scale) || scale < 0.1 || scale > 10)) {
    Refuse(host, IDC_FA_SCALE, "Enter a scale from 0.1 to 10.");
    return false;
  }
  return true;
}

CFillAttribDlg::CFillAttribDlg(CWnd* parent) : CDialog(IDD_VKC_FILL, parent) { EnsureLibraryDialogs(); }

BOOL CFillAttribDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  InitFillControls(this);
  return TRUE;
}

BOOL CFillAttribDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  OnFillCommand(this, LOWORD(wParam), HIWORD(wParam));
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CFillAttribDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  if (OnFillNotify(this, reinterpret_cast<const NMHDR*>(lParam))) {
    *result = 0;
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

void CFillAttribDlg::OnOK()
{
  if (CommitFill(this))
    EndDialog(IDOK);
}

WORD GetFillAttributes(FILLBUNDLE* fill, CFillPatternTable* table, CWnd* parent)
{
  if (!fill)
    return 0;
  CFillAttribDlg dlg(parent);
  dlg.m_fill = *fill;
  dlg.m_table = table;
  if (dlg.DoModal() != IDOK)
    return 0;
  // As for lines, the mask compares the untouched record with the edited copy, and only then are
  // the differing fields written.
  const WORD mask = CFillEditing::ChangeMask(*fill, dlg.m_fill);
  ModifyFillBundle(fill, mask, &dlg.m_fill);
  return mask;
}

// --- The fill pattern chooser ---

std::vector<int> OfferedPatterns(int kinds, const CFillPatternTable* table)
{
  // Builds the list in display order from the bits of kinds. With 15 and a table of three entries
  // it holds -1, -2, -3 to -8, then 0, 1 and 2: 11 patterns. A null table adds none.
  std::vector<int> out;
  if (kinds & 1)
    out.push_back(FP_NONE);
  if (kinds & 2)
    out.push_back(FP_SOLID);
  if (kinds & 4)
    for (int p = FP_HORIZONTAL; p >= FP_DIAGCROSS; --p)
      out.push_back(p);
  if ((kinds & 8) && table)
    for (int i = 0; i < table->GetCount(); ++i)
      out.push_back(i);
  return out;
}

void CFillPatternTabCtl::Setup(const std::vector<int>& patterns, const CFillPatternTable* table, COLORREF color,
                               int current)
{
  m_patterns = patterns;
  m_table = table;
  m_color = color;
  const int n = std::max<int>(1, int(patterns.size()));
  // Six columns and as many rows as needed, from 1 to 5; beyond that the table scrolls. 11
  // patterns give (11 + 5) / 6 = 2 rows, and 40 give 7, cut to 5.
  Initialize(std::clamp((n + 5) / 6, 1, 5), 6, int(patterns.size()), nullptr, nullptr, TBLS_SCROLL);
  const auto at = std::find(m_patterns.begin(), m_patterns.end(), current);
  // A pattern that is not offered falls back to the first item.
  SetCurSel(at == m_patterns.end() ? 0 : int(at - m_patterns.begin()));
}

int CFillPatternTabCtl::GetPattern() const
{
  const int sel = GetCurSel();
  // Item numbers are positions in m_patterns, not pattern numbers, so they are translated here.
  // Without a valid selection the answer is no fill.
  return sel >= 0 && sel < int(m_patterns.size()) ? m_patterns[size_t(sel)] : FP_NONE;
}

void CFillPatternTabCtl::DrawItem(HDC hdc, int item, const RECT& rect, UINT state)
{
  if (item < 0 || item >= int(m_patterns.size()))
    return;
  FillRectColor(hdc, rect, RGB(255, 255, 255));
  const RECT swatch{rect.left + 3, rect.top + 3, rect.right - 3, rect.bottom - 3};
  DrawPatternSwatch(hdc, swatch, m_patterns[size_t(item)], m_table, m_color);
  FrameRectColor(hdc, swatch, RGB(128, 128, 128));
  if (state & TBLIS_SELECTED) {
    FrameRectColor(hdc, rect, RGB(0, 0, 0));
    // A second frame one unit further in makes the selection mark two units thick.
    FrameRectColor(hdc, RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, RGB(0, 0, 0));
  }
}

CFillPatternPopupDlg::CFillPatternPopupDlg(CFillPatternButton* owner)
    : CDialog(IDD_VKC_PATTERN_POPUP, owner ? owner->GetParent() : nullptr),
      m_pattern(owner ? owner->GetPattern() : FP_NONE),
      m_owner(owner)
{
  EnsureLibraryDialogs();
}

BOOL CFillPatternPopupDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  ReplaceDlgItemWith(this, IDC_PP_TABLE, 6 * 24, 3 * 24, [this](const RECT& r) -> CWnd* {
    return m_table.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, r, this, IDC_PP_TABLE) ? &m_table : nullptr;
  });
  if (m_owner) {
    // Kinds, table and colour come from the owning button, so the popup offers what that button
    // allows. Without an owner the table is never set up and stays without patterns.
    m_table.Setup(OfferedPatterns(m_owner->GetKinds(), m_owner->GetTable()), m_owner->GetTable(),
                  m_owner->GetColor(), m_pattern);
    m_owner->PositionDropDown(this);
  }
  m_table.SetFocus();
  return TRUE;
}

BOOL CFillPatternPopupDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
  if (nm && nm->idFrom == IDC_PP_TABLE && nm->code == TBLN_ITEMCHOSEN) {
    // Posted for the same reason as in the colour popup: the table is still inside its
    // notification.
    PostMessage(WM_COMMAND, IDOK, 0);
    *result = 0;
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

void CFillPatternPopupDlg::OnOK()
{
  // With no patterns to choose from, GetPattern would answer no fill; the starting pattern is kept
  // instead.
  if (!m_table.GetPatterns().empty())
    m_pattern = m_table.GetPattern();
  EndDialog(IDOK);
}

bool CFillPatternButton::OnDropDown()
{
  CFillPatternPopupDlg popup(this);
  // Choosing the pattern already set counts as no change, just like a cancel.
  if (popup.DoModal() != IDOK || popup.m_pattern == m_pattern)
    return false;
  SetPattern(popup.m_pattern);
  return true;
}

}  // namespace vkc
