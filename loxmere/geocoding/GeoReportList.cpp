/*
 * Fills a three-column report list and keeps it from being edited with the Delete key.
 * SetupThreeColumns must run first, since it adds the columns and prepares the item description
 * that later insertions copy. A row is inserted with its first text, and the index the control
 * returns is then used for the other two.
 */
#include "geocoding/GeoReportList.h"

#include "win/messages.h"

BEGIN_MESSAGE_MAP(CGeoReportList, CAbbrevListCtrl)
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CGeoReportList::CGeoReportList() : m_item{} {}

void CGeoReportList::SetupThreeColumns(const char* text0, int width0, const char* text1, int width1,
                                       const char* text2, int width2) {
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_GRIDLINES);
  const int cw = GetAverageCharWidth();
  // Widths are in characters: 20 at an average of 7 pixels gives 140.
  InsertColumn(0, text0, LVCFMT_LEFT, width0 * cw, 0);
  InsertColumn(1, text1, LVCFMT_LEFT, width1 * cw, 1);
  InsertColumn(2, text2, LVCFMT_LEFT, width2 * cw, 2);
  m_item = LVITEM{};
  m_item.mask = LVIF_TEXT | LVIF_PARAM;
  m_item.cchTextMax = 256;
}

int CGeoReportList::InsertItemWithData(const char* text, DWORD_PTR data, int index) {
  LVITEM item = m_item;
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.cchTextMax = 256;
  item.iItem = index;
  item.pszText = const_cast<char*>(text ? text : "");
  item.lParam = static_cast<LPARAM>(data);
  const int at = InsertItem(&item);
  // the list keeps the data the item was given
  if (at >= 0) SetItemData(at, data);
  return at;
}

BOOL CGeoReportList::SetSubItemText(const char* text, int item, int subItem) {
  return SetItemText(item, subItem, text ? text : "");
}

int CGeoReportList::InsertThreeTexts(const char* text0, const char* text1, const char* text2, int index) {
  // m_item is zeroed at construction and setup, so the data passed is 0.
  const int at = InsertItemWithData(text0, static_cast<DWORD_PTR>(m_item.lParam), index);
  if (at < 0) return at;
  SetSubItemText(text1, at, 1);
  SetSubItemText(text2, at, 2);
  return at;
}

void CGeoReportList::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_DELETE) return;  // the lists are read, not edited
  CAbbrevListCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
}
