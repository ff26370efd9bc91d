/*
 * Lets the user edit the cells of a report list in place and reads them back as checked numbers. A
 * left click is resolved to a row and column, the row is marked, and EditCell lays a CCellEdit
 * over the cell. When that box loses the focus or gets Enter or Esc, it sends LVN_ENDLABELEDIT to
 * the list's parent; message reflection brings it back to the list's OnEndLabelEdit, which writes
 * the text into the cell. GetCellDouble checks a stored text later and, when it fails, reports it
 * and opens the same cell again. The mark is kept in each item's image and item data.
 */
#include "shell/EditListCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <vector>
#include <cstdlib>

#include "shell/DialogHelpers.h"
#include "core/Messages.h"

// ---------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CCellEdit, CEdit)
ON_MESSAGE(WM_KILLFOCUS, OnKillFocus)
ON_WM_CHAR()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CCellEdit::CCellEdit(int item, int column, const char* text) : m_item(item), m_column(column), m_initial(text) {}

void CCellEdit::PreSubclassWindow() {}

// Enter and Esc end the edit here, before the dialog could take them for
// its default button or Cancel; every other key (Delete, the keys with Ctrl
// or Shift) is the box's own.
void CCellEdit::OnKeyDown(UINT nChar, UINT, UINT) {
  if (nChar == VK_RETURN || nChar == VK_ESCAPE) {
    PostMessage(WM_CHAR, nChar, 1);  // the box goes once its key is handled
    return;
  }
  Default();
}

void CCellEdit::OnChar(UINT nChar, UINT, UINT) {
  if (nChar == VK_ESCAPE) {
    // Must be set before OnKillFocus runs, which reads it to send a null text instead of the typed
    // one.
    m_cancelled = 1;
    OnKillFocus(0, 0);
    return;
  }
  if (nChar == VK_RETURN) {
    OnKillFocus(0, 0);
    return;
  }
  Default();
}

// Shared end of every edit, called by the focus loss and directly by OnChar. The text is fetched
// while the window still exists, sent on, and only then is the window destroyed.
LRESULT CCellEdit::OnKillFocus(WPARAM, LPARAM) {
  if (!GetSafeHwnd()) return 0;
  CWnd* list = GetParent();
  CString text;
  GetWindowText(text);
  NMLVDISPINFO info{};
  info.hdr.hwndFrom = list ? list->GetSafeHwnd() : nullptr;
  info.hdr.idFrom = list ? static_cast<UINT_PTR>(list->GetDlgCtrlID()) : 0;
  info.hdr.code = LVN_ENDLABELEDIT;
  info.item.mask = LVIF_TEXT;
  info.item.iItem = m_item;
  info.item.iSubItem = m_column;
  // Points into the local string, which is enough because SendMessage returns only after the
  // notification has been handled. A null pointer tells OnEndLabelEdit to leave the cell alone.
  info.item.pszText = m_cancelled ? nullptr : text.GetBuffer(text.GetLength());
  info.item.cchTextMax = m_cancelled ? 0 : text.GetLength();
  if (list && list->GetParent())
    list->GetParent()->SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
  if (!m_cancelled) text.ReleaseBuffer();
  DestroyWindow();  // deletes this
  return 0;
}

// ---------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CEditListCtrl, CListCtrl)
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_HSCROLL, OnScrollRequest)
ON_MESSAGE(WM_VSCROLL, OnScrollRequest)
ON_EN_CHANGE(kCellEditId, OnCellTextChange)
ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, OnEndLabelEdit)
ON_NOTIFY_REFLECT(LVN_GETDISPINFO, OnGetDispInfo)
END_MESSAGE_MAP()

void CEditListCtrl::PreSubclassWindow() { SetExtendedStyle(GetExtendedStyle() | LVS_EX_GRIDLINES); }

// The pixel widths are fixed here from the font in use at this moment, so the control's font has
// to be set first. With an average width of 6, a column of 10 characters becomes (10 + 2) x 6 = 72
// pixels.
void CEditListCtrl::InsertColumns(const char* const* headers, const int* widths, int count) {
  const int cw = GetAverageCharWidth();
  for (int i = 0; i < count; ++i) InsertColumn(i, headers[i], LVCFMT_LEFT, (widths[i] + 2) * cw, i);
}

int CEditListCtrl::AddRow2(LVITEM& item, const char* t0, const char* t1, int row) {
  return AddRow4(item, t0, t1, nullptr, nullptr, row);
}
int CEditListCtrl::AddRow3(LVITEM& item, const char* t0, const char* t1, const char* t2, int row) {
  return AddRow4(item, t0, t1, t2, nullptr, row);
}
int CEditListCtrl::AddRow4(LVITEM& item, const char* t0, const char* t1, const char* t2, const char* t3, int row) {
  item.iItem = row;
  item.iSubItem = 0;
  // Added to the caller's mask, so an image or item data already set in item goes in with the row.
  item.mask |= LVIF_TEXT;
  item.pszText = const_cast<char*>(t0);
  int at = InsertItem(&item);
  if (at < 0) return at;
  int result = at;
  const char* rest[3] = {t1, t2, t3};
  for (int c = 0; c < 3; ++c) {
    // The first null text ends the row; a text given after it is not stored.
    if (!rest[c]) break;
    result = SetItemText(at, c + 1, rest[c]);
  }
  return result;
}

// Rewrites image and item data of every row, so at most one row stays marked and a row of -1
// clears the mark. Item data is taken up by this mark and can't hold a caller's own values.
void CEditListCtrl::SetMarkedRow(int row) {
  for (int i = 0; i < GetItemCount(); ++i) {
    LVITEM it{LVIF_IMAGE | LVIF_PARAM, i, 0, 0, 0, nullptr, 0, i == row ? 1 : 0, i == row ? 1 : 0};
    SetItem(&it);
  }
}

int CEditListCtrl::GetMarkedRow() const {
  for (int i = 0; i < GetItemCount(); ++i)
    if (GetItemData(i) == 1) return i;
  return -1;
}

int CEditListCtrl::HitTestCell(POINT pt, int& column) const {
  column = 0;
  int row = HitTest(pt);
  if ((GetStyle() & LVS_TYPEMASK) != LVS_REPORT) return row;
  int top = GetTopIndex();
  // One row more than fits on a page, so that a partly visible row at the bottom can be hit too.
  int last = std::min(GetItemCount(), top + GetCountPerPage() + 1);
  const int n = GetColumnCount();
  std::vector<int> order(static_cast<size_t>(n));
  if (n) GetColumnOrderArray(order.data(), n);
  for (int r = top; r < last; ++r) {
    RECT rc;
    if (!GetItemRect(r, &rc, LVIR_BOUNDS)) continue;
    if (pt.y < rc.top || pt.y >= rc.bottom) continue;
    // Columns are walked as displayed, since the user may have dragged them. With order 0, 2, 1
    // and widths 50, 30, 40 for columns 0, 1, 2, a point 60 pixels from the row's left edge passes
    // column 0 (0 to 50) and falls in column 2 (50 to 90).
    int left = rc.left;
    for (int v = 0; v < n; ++v) {
      int c = order[static_cast<size_t>(v)];
      int w = GetColumnWidth(c);
      if (pt.x >= left && pt.x <= left + w) {
        column = c;
        return r;
      }
      left += w;
    }
  }
  return -1;
}

// Opens the editor on a cell and returns it, or null when the row can't be shown, the column
// doesn't exist or is 4 pixels wide or less, or the box can't be created. The returned object
// deletes itself when its edit ends, so callers must not keep or delete it.
CCellEdit* CEditListCtrl::EditCell(int row, int column) {
  if (!EnsureVisible(row, TRUE)) return nullptr;
  const int n = GetColumnCount();
  if (column < 0 || column >= n || GetColumnWidth(column) <= 4) return nullptr;
  RECT rc;
  if (!GetItemRect(row, &rc, LVIR_BOUNDS)) return nullptr;
  std::vector<int> order(static_cast<size_t>(n));
  GetColumnOrderArray(order.data(), n);
  int left = rc.left;
  for (int v = 0; v < n && order[static_cast<size_t>(v)] != column; ++v) left += GetColumnWidth(order[static_cast<size_t>(v)]);
  RECT client;
  GetClientRect(&client);
  if (left < 0 || left > client.right) {
    Scroll(SIZE{left, 0});
    left -= left;
  }
  LVCOLUMN col{LVCF_FMT, 0, 0, nullptr, 0, 0};
  GetColumn(column, &col);
  DWORD align = (col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? ES_RIGHT
                : (col.fmt & LVCFMT_JUSTIFYMASK) ? ES_CENTER
                                                  : ES_LEFT;
  // The box stops 3 pixels before the column's end or at the client edge, whichever comes first:
  // left 60, width 80 and a client right of 120 give min(137, 120) = 120.
  int right = std::min<int>(left + GetColumnWidth(column) - 3, client.right);
  auto* edit = new CCellEdit(row, column, GetItemText(row, column));
  if (!edit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | align, CRect(left, rc.top, right, rc.bottom),
                    this, kCellEditId)) {
    delete edit;
    return nullptr;
  }
  // Setting the text raises EN_CHANGE, so OnCellTextChange already widens the box for a text
  // longer than its cell.
  edit->SetWindowText(edit->m_initial);
  // The editor needs the focus, because losing it is what commits the text.
  edit->SetFocus();
  edit->SetSel(0, -1);
  return edit;
}

bool CEditListCtrl::GetCellDouble(int row, int column, double& value, int check, double low, double high) {
  // the text as a decimal number; text that is no number reads as 0
  const double v = std::atof(GetItemText(row, column));
  // Kinds outside 2 to 10 are treated as 1, which accepts every number.
  const int kind = check >= 2 && check <= 10 ? check : 1;
  if (!dlghelp::PassesCheck(kind, v, low, high)) {
    const int id = dlghelp::CheckKindMessage(kind);
    // The arguments must match what each message takes: only the lower limit, only the upper one,
    // or both in that order.
    switch (kind) {
      case 2: case 3: case 10: ReportListCellError(this, row, column, id, low); break;
      case 8: case 9: ReportListCellError(this, row, column, id, high); break;
      default: ReportListCellError(this, row, column, id, low, high); break;
    }
    return false;
  }
  // Reached only after the check passed; on failure the caller's value stays unchanged.
  value = v;
  return true;
}

void CEditListCtrl::OnLButtonDown(UINT nFlags, POINT point) {
  // Taking the focus first makes an open editor commit its text before another row is marked or
  // another cell opened.
  SetFocus();
  int column = 0;
  int row = HitTestCell(point, column);
  if (row >= 0) SetMarkedRow(row);
  // With fixed columns (first editable column 3), a click in columns 0 to 2 ends here without the
  // control's own handling. With the usual value 1, a click in column 0 still goes on to Default.
  if (row >= 0 && column < m_firstEditableColumn && m_firstEditableColumn > 1) return;
  Default();
  if (row >= 0 && column >= m_firstEditableColumn && (GetStyle() & LVS_EDITLABELS)) EditCell(row, column);
}

// An open editor commits before the rows move: the list takes the focus.
LRESULT CEditListCtrl::OnScrollRequest(WPARAM, LPARAM) {
  SetFocus();
  return Default();
}

// A text wider than the editor (with 5 pixels to spare) widens it, as far
// as the list's client area.
void CEditListCtrl::OnCellTextChange() {
  CWnd* edit = GetDlgItem(kCellEditId);
  if (!edit) return;
  CString text;
  edit->GetWindowText(text);
  RECT box, client;
  edit->GetWindowRect(&box);
  ScreenToClient(&box);
  GetClientRect(&client);
  const int wanted = GetStringWidth(text) + 5;
  if (wanted <= box.right - box.left) return;
  // The box only grows. From 100 to 150 in a client area 200 wide, a text of 80 pixels needs 85
  // and moves the right edge to 185; one of 120 pixels would need 225 and is held at 200.
  const int right = std::min<int>(box.left + wanted, client.right);
  if (right <= box.right) return;
  edit->MoveWindow(box.left, box.top, right - box.left, box.bottom - box.top);
}

void CEditListCtrl::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
  // A null text means a cancelled edit and keeps the cell; an empty text is written and clears it.
  if (info->item.pszText) SetItemText(info->item.iItem, info->item.iSubItem, info->item.pszText);
  *pResult = 0;
}

void CEditListCtrl::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
  // Answers for items whose image is left to a callback: selected rows show image 1, others 0.
  if (info->item.mask & LVIF_IMAGE) info->item.iImage = GetItemState(info->item.iItem, LVIS_SELECTED) ? 1 : 0;
  *pResult = 0;
}

// The message comes before the editor, so the box opens after the report has been dispatched. The
// result is always false, and a null list gives the message alone.
bool ReportListCellError(CEditListCtrl* list, int row, int column, int id, ...) {
  va_list args;
  va_start(args, id);
  FormatAndDispatchMessage(0x8001, id, args);
  va_end(args);
  if (list) list->EditCell(row, column);
  return false;
}
