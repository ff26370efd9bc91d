/*
 * Lets the user edit three lists of address rules, the substitution pairs, removals and
 * truncations, in grid lists. The rules are loaded into m_rules and copied to the lists by Fill;
 * from then on the edits live only in the list rows. OnOK rebuilds the rules from the rows in a
 * copy, saves it and takes it over only when the save succeeds. The list class handles selection,
 * new entries, cell editing and deletion by mouse and keyboard itself.
 */
#include "geocoding/GeocodeListsDlg.h"

#include "afx/CmdTarget.h"
#include "base/DataFiles.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "win/messages.h"

namespace {
enum : int { IDC_DEFAULT = 100, IDC_SUBS = 101, IDC_REMOVE = 102, IDC_TRUNCATION = 103 };
}  // namespace

// ---------------------------------------------------------------------------
// The list

BEGIN_MESSAGE_MAP(CAbbrevListCtrl, CEditListCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void CAbbrevListCtrl::SetupOneColumn(const char* title, int width) {
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_GRIDLINES);
  const char* titles[] = {title};
  InsertColumns(titles, &width, 1);
}

void CAbbrevListCtrl::SetupTwoColumns(const char* title0, int width0, const char* title1, int width1) {
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_GRIDLINES);
  const char* titles[] = {title0, title1};
  int widths[] = {width0, width1};
  InsertColumns(titles, widths, 2);
}

void CAbbrevListCtrl::AddItem(const char* text, int position) { InsertItem(position, text); }

void CAbbrevListCtrl::AddPair(const char* text0, const char* text1, int position) {
  int i = InsertItem(position, text0);
  SetItemText(i, 1, text1);
}

// Each row is visited, so that a selection of several rows shrinks to one; a negative position
// just clears the selection.
void CAbbrevListCtrl::SelectOnly(int position) {
  for (int i = 0; i < GetItemCount(); ++i)
    SetItemState(i, i == position ? LVIS_SELECTED | LVIS_FOCUSED : 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (position >= 0) EnsureVisible(position, FALSE);
}

int CAbbrevListCtrl::GetSelectedItem() const { return GetNextItem(-1, LVNI_SELECTED); }

// The row is added before its text exists, so an abandoned entry stays in the list as an empty
// row; OnOK drops such a row from the substitutions.
void CAbbrevListCtrl::OpenNewEntry() {
  int i = InsertItem(GetItemCount(), "");
  for (int c = 1; c < GetColumnCount(); ++c) SetItemText(i, c, "");
  SelectOnly(i);
  EditCell(i, 0);
}

void CAbbrevListCtrl::OnLButtonDown(UINT nFlags, POINT point) {
  SetFocus();
  int column = 0;
  int row = HitTestCell(point, column);
  // A click beside the rows yields a negative row and so clears the selection.
  SelectOnly(row);
  // Control and click appends a new row at the end, whichever row was hit, provided the list
  // allows label editing.
  if ((nFlags & MK_CONTROL) && (GetStyle() & LVS_EDITLABELS)) OpenNewEntry();
}

void CAbbrevListCtrl::OnLButtonDblClk(UINT nFlags, POINT point) {
  int column = 0;
  int row = HitTestCell(point, column);
  if (row >= 0 && (column == 0 || column == 1) && (GetStyle() & LVS_EDITLABELS)) EditCell(row, column);
}

void CAbbrevListCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  int n = GetItemCount();
  switch (nChar) {
    case VK_PRIOR:
    case VK_HOME:
      if (n) SelectOnly(0);
      return;
    case VK_NEXT:
    case VK_END:
      if (n) SelectOnly(n - 1);
      return;
    // After a deletion the row that moved up is selected, or the new last one. With five rows,
    // deleting index 2 selects 2 again and deleting index 4 selects 3; an emptied list has no
    // selection.
    case VK_DELETE: {
      int sel = GetSelectedItem();
      if (!n || sel < 0) return;
      DeleteItem(sel);
      n = GetItemCount();
      if (n) SelectOnly(sel < n ? sel : n - 1);
      return;
    }
    default:
      CEditListCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
  }
}

// ---------------------------------------------------------------------------
// The dialog

CAddressAbbreviationDlg::CAddressAbbreviationDlg(CWnd* parent) : CLXDialog(605, parent) {}

void CAddressAbbreviationDlg::DoDataExchange(CDataExchange* pDX) {
  // Data exchange can run more than once in a dialog's life, but a control may be attached to its
  // window only once.
  if (!m_subs.GetSafeHwnd()) {
    DDX_Control(pDX, IDC_SUBS, m_subs);
    DDX_Control(pDX, IDC_REMOVE, m_removes);
    DDX_Control(pDX, IDC_TRUNCATION, m_truncations);
  }
}

BOOL CAddressAbbreviationDlg::OnInitDialog() {
  // The base call comes first because the lists need their windows before columns and rows can be
  // added.
  CLXDialog::OnInitDialog();
  m_subs.SetupTwoColumns("Original", 20, "Substitution", 14);
  m_removes.SetupOneColumn("Remove", 30);
  m_truncations.SetupOneColumn("Truncation", 30);
  if (m_listPath.empty())
    m_rules.LoadStreetAbbreviations(true);
  else
    m_rules.LoadAbbreviationFile(m_listPath, true);
  Fill();
  return TRUE;
}

// Positions restart at zero for each list and follow the order of the rules. A substitution of a
// single space is shown as an empty cell, and it is the empty text that OnOK reads back.
void CAddressAbbreviationDlg::Fill() {
  m_subs.DeleteAllItems();
  m_removes.DeleteAllItems();
  m_truncations.DeleteAllItems();
  int i = 0;
  for (const StringPair& p : m_rules.m_substitutions)
    m_subs.AddPair(p.first.c_str(), p.second == " " ? "" : p.second.c_str(), i++);
  i = 0;
  for (const std::string& r : m_rules.m_removals) m_removes.AddItem(r.c_str(), i++);
  i = 0;
  for (const std::string& t : m_rules.m_truncations) m_truncations.AddItem(t.c_str(), i++);
}

BOOL CAddressAbbreviationDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_DEFAULT && HIWORD(wParam) == BN_CLICKED) {
    MessageDialogParams p;
    p.text = "Your current list contents will be overwritten. Do you want to continue?";
    p.caption = g_productTitle;
    p.buttonSet = 3;
    p.icon = 32516;
    IMessageUi* ui = GetMessageUi();
    // With no message interface, or with any answer other than 1, the lists stay as they are.
    if (ui && ui->ShowMessageDialog(p) == 1) {
      // The default contents, written to the user's list file on OK.
      std::string userPath = m_rules.m_abbrevPath;
      m_rules.m_header.clear();
      if (m_defaultPath.empty())
        m_rules.LoadAbbreviations("STREET.DEF", true);
      else
        m_rules.LoadAbbreviationFile(m_defaultPath, true);
      // Put back after the load, so that a later save goes to the user's file even if loading has
      // changed the path. Until OK is pressed nothing is written.
      m_rules.m_abbrevPath = userPath;
      Fill();
    }
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

void CAddressAbbreviationDlg::OnOK() {
  // Starting from a copy carries over the header and the path; only the three lists are rebuilt
  // from the rows.
  CGeocoder edited = m_rules;
  edited.m_substitutions.clear();
  edited.m_removals.clear();
  edited.m_truncations.clear();
  for (int i = 0; i < m_subs.GetItemCount(); ++i) {
    std::string original = m_subs.GetItemText(i, 0).GetString();
    std::string substitution = m_subs.GetItemText(i, 1).GetString();
    // A pair without an original has nothing to look for and is dropped.
    if (original.empty()) continue;
    edited.AddAbbreviationItems(true, original, substitution, false, "", false, "");
  }
  for (int i = 0; i < m_removes.GetItemCount(); ++i)
    edited.AddAbbreviationItems(false, "", "", true, m_removes.GetItemText(i, 0).GetString(), false, "");
  for (int i = 0; i < m_truncations.GetItemCount(); ++i)
    edited.AddAbbreviationItems(false, "", "", false, "", true, m_truncations.GetItemText(i, 0).GetString());
  // The file is replaced only when written whole; a failed save (reported
  // with 5012) keeps the dialog open with the edits.
  if (!edited.SaveAbbreviations()) return;
  m_rules = edited;
  CLXDialog::OnOK();
}
