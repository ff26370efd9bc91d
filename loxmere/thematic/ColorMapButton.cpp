/*
 * Lets the user pick a colour spectrum from a button's drop-down. The button lends a copy of its
 * spectrum to the popup, whose table control selects the identical entry; on OK the selected entry
 * goes back through the popup into the button, which keeps its own data limits. The custom route
 * closes the popup as cancelled with a flag set, and the button then opens the editor. The table
 * is shared and is the program's own by default, so selecting an unlisted spectrum adds an entry
 * to it and dragging reorders it.
 */
#include "thematic/ColorMapButton.h"

#include "VoDivUze3/OwnerDraw.h"
#include "VoDivUze3/SpectrumCtrl.h"
#include "afx/Controls.h"
#include "core/Messages.h"
#include "shell/DialogHelpers.h"
#include "thematic/CustomColorMapDlg.h"

int SelectNamedSpectrum(CColorSpecTable& table, const ColorMap& spectrum)
{
  NamedColorMap entry("Unknown", spectrum);
  // Differs ignores the data limits, so this does not affect the search; it only gives an appended
  // entry the plain range 0..1.
  entry.spectrum.dataMin = 0;
  entry.spectrum.dataMax = 1;
  const int index = table.Find(entry, CColorSpecTable::FIND_SPECTRUM);
  if (index >= 0)
    return index;
  // Forced because the search has just failed; the new index is the old size, so a table of 12
  // entries returns 12.
  return table.InsertSpectrum(table.GetSize(), entry, true);
}

void CColorMapButton::SetColorMap(const ColorMap& spectrum, UINT dialogId)
{
  m_spectrum.Copy(spectrum);
  m_dialogId = dialogId;
  if (m_hWnd)
    Invalidate(FALSE);
}

void CColorMapButton::DrawItem(LPDRAWITEMSTRUCT item)
{
  vkc::CDropButton::DrawItem(item);
  if (item && item->hDC)
    m_spectrum.DrawSpectrum(item->hDC, ContentRect(item->rcItem));
}

namespace {
// The button takes the chosen nodes and reference range with its own data
// limits.
void TakeKeepingLimits(ColorMap& target, const ColorMap& chosen)
{
  // Copy overwrites all four range values, so the limits are saved first. With limits 200..800 the
  // value 500 still maps to 0.5 after a choice whose own limits are 0..1.
  const double dataMin = target.dataMin, dataMax = target.dataMax;
  target.Copy(chosen);
  target.dataMin = dataMin;
  target.dataMax = dataMax;
}
}  // namespace

bool CColorMapButton::OnDropDown()
{
  CColorMapPopupDlg popup(this);
  // Must precede DoModal, because OnInitDialog selects this spectrum in the table.
  popup.m_chosen.Copy(m_spectrum);
  if (popup.DoModal() == IDOK) {
    TakeKeepingLimits(m_spectrum, popup.m_chosen);
    return true;
  }
  if (!popup.m_customRequested)
    return false;
  vkc::RegisterSpectrumCtrlClass(nullptr);
  // The editor works on a copy, so cancelling it leaves the button's spectrum as it was.
  ColorMap edited(m_spectrum);
  if (!EditCustomColorMap(edited, GetParent()))
    return false;
  TakeKeepingLimits(m_spectrum, edited);
  return true;
}

// --- The named spectra as ramps ---

CColorMapTabCtl::CColorMapTabCtl(CColorSpecTable* table) : m_table(table ? table : &g_colorSpectra) {}

void CColorMapTabCtl::Initialize(int rows, int columns, UINT labelId, const ColorMap& spectrum, DWORD style)
{
  if (rows < 1 || columns < 1) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  m_labelId = labelId;
  vkc::CTableCtl::Initialize(rows, columns, m_table->GetSize(), nullptr, nullptr, style);
  SelectSpectrum(spectrum);
}

void CColorMapTabCtl::InitializeList(int rows, int columns, UINT labelId, DWORD style)
{
  // A negative row count passes on to the base control here, unlike in Initialize; only 0 is
  // refused.
  if (columns < 1 || rows == 0) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  m_labelId = labelId;
  vkc::CTableCtl::Initialize(rows, columns, m_table->GetSize(), nullptr, nullptr, style);
}

void CColorMapTabCtl::ShowEntries(int select)
{
  // The count comes first so that an entry just appended exists in the control when it is
  // selected.
  SetItemCount(m_table->GetSize());
  SetCurSel(select);
  RedrawRows();
  ShowName(select);
}

int CColorMapTabCtl::SelectSpectrum(const ColorMap& spectrum)
{
  const int index = SelectNamedSpectrum(*m_table, spectrum);
  // The search may have appended an entry, so the count is read from the table again before
  // selecting.
  SetItemCount(m_table->GetSize());
  SetCurSel(index);
  ShowName(index);
  return index;
}

// Without a valid selection the caller's spectrum stays unchanged, so the popup's OK then returns
// what it was opened with.
void CColorMapTabCtl::GetSelectedSpectrum(ColorMap& spectrum) const
{
  const int sel = GetCurSel();
  if (sel >= 0 && sel < m_table->GetSize())
    spectrum.Copy(m_table->GetSpectrum(sel));
}

void CColorMapTabCtl::ShowName(int item)
{
  if (!m_labelId || item < 0 || item >= m_table->GetSize())
    return;
  CWnd* parent = GetParent();
  CWnd* label = parent ? parent->GetDlgItem(int(m_labelId)) : nullptr;
  if (!label) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  char name[30];
  m_table->GetName(item, name, sizeof name);
  label->SetWindowText(name);
}

void CColorMapTabCtl::OnSelChange(int item)
{
  ShowName(item);
  vkc::CTableCtl::OnSelChange(item);
}

void CColorMapTabCtl::DrawItem(HDC hdc, int item, const RECT& rect, UINT state)
{
  if (item < 0 || item >= m_table->GetSize())
    return;
  // the cell as unselected, the ramp inside the room of the frames
  vkc::FillRectColor(hdc, rect, RGB(255, 255, 255));
  // The margin of 3 leaves one pixel for each frame: in a cell starting at 0 the ramp starts at 3,
  // the two black frames at 2 and 1, and the grey focus frame at 0.
  const RECT ramp{rect.left + 3, rect.top + 3, rect.right - 3, rect.bottom - 3};
  m_table->GetSpectrum(item).DrawSpectrum(hdc, ramp);
  if (state & vkc::TBLIS_SELECTED) {
    if (state & vkc::TBLIS_FOCUS)
      vkc::FrameRectColor(hdc, rect, RGB(128, 128, 128));
    vkc::FrameRectColor(hdc, RECT{ramp.left - 1, ramp.top - 1, ramp.right + 1, ramp.bottom + 1}, RGB(0, 0, 0));
    vkc::FrameRectColor(hdc, RECT{ramp.left - 2, ramp.top - 2, ramp.right + 2, ramp.bottom + 2}, RGB(0, 0, 0));
  }
}

void CColorMapTabCtl::OnDrag(int from, int to)
{
  const int size = m_table->GetSize();
  if (from < 0 || from >= size || to < 0 || to >= size || from == to)
    return;
  // The entry is copied out before its removal, and "to" counts in the shortened table: in A B C
  // D, dragging 1 to 3 gives A C D B, and 3 to 1 gives A D B C. The insert is forced, since
  // otherwise another entry with the same spectrum would make it return early and the dragged one
  // would be lost.
  NamedColorMap entry;
  m_table->GetEntry(from, entry);
  m_table->RemoveAt(from);
  m_table->InsertSpectrum(to, entry, true);
  ShowName(to);
  vkc::CTableCtl::OnDrag(from, to);
}

// --- The drop-down ---

BEGIN_MESSAGE_MAP(CColorMapPopupDlg, CLXDialog)
ON_BN_CLICKED(IDC_SP_CUSTOM, OnCustom)
END_MESSAGE_MAP()

CColorMapPopupDlg::CColorMapPopupDlg(CColorMapButton* owner)
    : CLXDialog(IDD_SPECTRUM_POPUP, owner ? owner->GetParent() : nullptr), m_owner(owner)
{
  EnsureProgramDialogs();
}

BOOL CColorMapPopupDlg::OnInitDialog()
{
  if (!m_owner) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  CLXDialog::OnInitDialog();
  vkc::ReplaceDlgItemWith(this, IDC_SP_TABLE, 120, 120, [this](const RECT& r) -> CWnd* {
    return m_tableCtl.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, r, this, IDC_SP_TABLE) ? &m_tableCtl : nullptr;
  });
  // Needs the control to be a child of the dialog already, because selecting the spectrum writes
  // its name into the label found through the parent.
  m_tableCtl.Initialize(6, 1, IDC_SP_NAME, m_chosen, 0);
  m_owner->PositionDropDown(this);
  // the window holding the button stays usable while the popup is up
  if (CWnd* holder = m_owner->GetParent())
    holder->EnableWindow(TRUE);
  m_tableCtl.SetFocus();
  return TRUE;
}

BOOL CColorMapPopupDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
  if (nm && nm->idFrom == IDC_SP_TABLE && nm->code == vkc::TBLN_ITEMCHOSEN) {
    // Posted, so that the control finishes its notification before OnOK closes the dialog.
    PostMessage(WM_COMMAND, IDOK, 0);
    *result = 0;
    return TRUE;
  }
  return CLXDialog::OnNotify(wParam, lParam, result);
}

LRESULT CColorMapPopupDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // a click on the popup outside the table, or the popup losing
  // activation, closes it without a choice
  if (message == WM_LBUTTONDOWN || (message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE))
    PostMessage(WM_COMMAND, IDCANCEL, 0);
  return CLXDialog::WindowProc(message, wParam, lParam);
}

void CColorMapPopupDlg::OnOK()
{
  // The selection is read before the base ends the dialog, as OnDropDown takes m_chosen once
  // DoModal returns.
  m_tableCtl.GetSelectedSpectrum(m_chosen);
  CLXDialog::OnOK();
}

void CColorMapPopupDlg::OnCustom()
{
  // Both this route and a plain dismissal end in IDCANCEL; the flag is what tells OnDropDown them
  // apart.
  m_customRequested = true;
  PostMessage(WM_COMMAND, IDCANCEL, 0);
}
