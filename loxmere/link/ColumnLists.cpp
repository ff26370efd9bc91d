/*
 * Fills list and combo boxes with the used columns of a worksheet and turns chosen items back into
 * column numbers. Boxes holding one item per used column rely on position: item i is column fc +
 * i, where fc is the first used column, asked anew on each call. Such boxes must stay in column
 * order and be refilled when the used range changes. Lists of chosen variables have an order of
 * their own, so each item carries its column as item data, and the caller's count and columns
 * arrays are rebuilt from it after a move.
 */
#include "link/ColumnLists.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "link/MapVariables.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

constexpr int kLabelSize = 256;

std::string Label(CWksDoc* worksheet, int column)
{
  char label[kLabelSize];
  ColumnLabel(worksheet, column, label);
  return label;
}

bool StartsWithNoCase(const std::string& text, const std::string& start)
{
  if (start.size() > text.size())
    return false;
  // The casts to unsigned char are needed because toupper is undefined for negative char values.
  for (size_t i = 0; i < start.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(start[i])))
      return false;
  return true;
}

bool HasNumberBelowFirstRow(CWksDoc* worksheet, int column, int firstRow, int lastRow)
{
  // The first used row is skipped because it may hold headers; a number there does not make the
  // column numeric. One number further down is enough.
  for (int r = firstRow + 1; r <= lastRow; ++r) {
    double v;
    if (g_wks.engine.wksGetCell(SheetOf(worksheet), r, column, &v, sizeof v) == WKS_NUMBER)
      return true;
  }
  return false;
}

}  // namespace

bool FillColumnCombo(CComboBox* combo, CWksDoc* worksheet)
{
  return FillLocationColumnCombos(worksheet, combo, nullptr, nullptr);
}

bool FillLocationColumnCombos(CWksDoc* worksheet, CComboBox* id, CComboBox* x, CComboBox* y)
{
  CComboBox* combos[] = {id, x, y};
  // Clears the boxes before the extent is checked, so they end up empty when the worksheet has no
  // used cells. Null boxes are skipped, which lets FillColumnCombo pass just one.
  for (CComboBox* c : combos)
    if (c)
      c->ResetContent();
  int fr, fc, lr, lc;
  if (!GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return false;
  // Adds every column from fc to lc without gaps, even one without a header; a skipped column
  // would shift the index of all later items.
  for (int col = fc; col <= lc; ++col) {
    const std::string label = Label(worksheet, col);
    for (CComboBox* c : combos)
      if (c)
        c->AddString(label.c_str());
  }
  return true;
}

void FillColumnListBox(CListBox* list, CWksDoc* worksheet, WORD* count, WORD* columns)
{
  list->ResetContent();
  int fr, fc, lr, lc;
  if (!GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return;
  size_t longest = 0;
  for (int col = fc; col <= lc; ++col) {
    const std::string label = Label(worksheet, col);
    list->AddString(label.c_str());
    longest = std::max(longest, label.size());
  }
  // Allows 10 units of scroll width per character, so a longest label of 14 characters gives 140.
  list->SetHorizontalExtent(static_cast<int>(longest) * 10);
  ValidateColumnList(worksheet, count, columns);
}

bool FillVariableListBox(CListBox* list, CWksDoc* worksheet, WORD count, const WORD* columns)
{
  int fr, fc, lr, lc;
  if (!GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return false;
  size_t longest = 0;
  // Stays -1 when every column was already listed, which makes the function return false and leave
  // the selection alone.
  int added = -1;
  for (WORD i = 0; i < count; ++i) {
    const std::string label = Label(worksheet, columns[i]);
    bool listed = false;
    for (int item = 0; item < list->GetCount() && !listed; ++item) {
      CString text;
      list->GetText(item, text);
      listed = StartsWithNoCase(static_cast<const char*>(text), label);
    }
    if (listed)
      continue;
    // Checked after the test for duplicates, so a full list reports the message only for a column
    // that is really new. Columns added before the limit was reached stay in the list.
    if (list->GetCount() >= kMaxVariables) {
      SET_ERRLOC();
      ReportError(5142, kMaxVariables);
      break;
    }
    added = list->AddString(label.c_str());
    list->SetItemData(added, columns[i]);
    longest = std::max(longest, label.size());
  }
  // The list is not cleared here, so older and longer items may still need the wider extent.
  list->SetHorizontalExtent(std::max(list->GetHorizontalExtent(), static_cast<int>(longest) * 10));
  if (added < 0)
    return false;
  list->SetCurSel(added);
  return true;
}

bool FillColumnValueList(CWksDoc* worksheet, CListBox* list, int row)
{
  list->ResetContent();
  int fr, fc, lr, lc;
  if (!GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return false;
  for (int col = fc; col <= lc; ++col) {
    char header[kLabelSize];
    // A first cell that is not text, such as a number or an empty one, is no header; the buffer is
    // then overwritten with the column's letters.
    if (g_wks.engine.wksGetCell(SheetOf(worksheet), fr, col, header, sizeof header) != WKS_TEXT) {
      char letters[3];
      std::snprintf(header, sizeof header, "Column %s", ColumnNumberToLetters(col, letters));
    }
    // Ends the text even if a header fills the whole buffer.
    header[kLabelSize - 1] = 0;
    char value[kLabelSize] = "";
    g_wks.engine.wksGetCellText(SheetOf(worksheet), row, col, value, sizeof value);
    list->AddString((std::string(header) + "\t" + value).c_str());
  }
  return true;
}

void GetSelectedListColumns(CWksDoc* worksheet, CListBox* list, WORD* count, WORD* columns)
{
  *count = 0;
  int fr, fc, lr, lc;
  if (!GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return;
  int items[kMaxVariables];
  const int n = list->GetSelItems(kMaxVariables, items);
  // Item indexes become columns by adding fc: with fc = 2, items 0 and 3 give columns 2 and 5. The
  // columns array needs room for kMaxVariables entries.
  for (int i = 0; i < n; ++i)
    columns[(*count)++] = static_cast<WORD>(items[i] + fc);
}

void GetListItemColumns(CListBox* list, WORD* count, WORD* columns)
{
  *count = 0;
  // Keeps the order of the items, so the position in columns is the position in the list.
  for (int i = 0; i < list->GetCount() && i < kMaxVariables; ++i)
    columns[(*count)++] = static_cast<WORD>(list->GetItemData(i));
}

int MoveListSelection(CListBox* list, WORD* count, WORD* columns, int move)
{
  if (move < LIST_MOVE_TOP || move > LIST_MOVE_BOTTOM) {
    ThrowInternalErrorAt(__FILE__, __LINE__);
  }
  const int from = list->GetCurSel();
  if (from < 0)
    return -1;
  const int last = list->GetCount() - 1;
  int to = from;
  switch (move) {
    case LIST_MOVE_TOP: to = 0; break;
    case LIST_MOVE_UP: to = from - 1; break;
    case LIST_MOVE_DOWN: to = from + 1; break;
    default: to = last; break;
  }
  // Covers moving up from the first item, moving down from the last, and top or bottom when
  // already there. The list and the arrays stay untouched.
  if (to < 0 || to > last || to == from)
    return 0;
  CString text;
  // Text and data are saved first because deleting the item loses both.
  list->GetText(from, text);
  const DWORD_PTR data = list->GetItemData(from);
  list->DeleteString(from);
  // The index needs no correction after the deletion: moving A in A B C to the bottom leaves B C,
  // and inserting at 2 gives B C A.
  list->InsertString(to, text);
  list->SetItemData(to, data);
  list->SetCurSel(to);
  GetListItemColumns(list, count, columns);
  return to;
}

void SelectComboColumn(CComboBox* combo, CWksDoc* worksheet, int* column)
{
  int fr, fc, lr, lc;
  if (!GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return;
  // The caller's column is corrected even when combo is null. Without a used range it is left as
  // it was.
  if (*column < fc || *column > lc)
    *column = fc;
  if (combo)
    combo->SetCurSel(*column - fc);
}

void SelectNumericComboColumn(CComboBox* combo, CWksDoc* worksheet, int* column)
{
  int fr, fc, lr, lc;
  if (!GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return;
  // The range tests come first, so cells are read only for a column in use.
  if (*column < fc || *column > lc || !HasNumberBelowFirstRow(worksheet, *column, fr, lr)) {
    const int numeric = FirstNumericColumn(worksheet);
    *column = numeric >= 0 ? numeric : fc;
  }
  if (combo)
    combo->SetCurSel(*column - fc);
}

namespace {

// Serves both kinds of box, as both offer GetCurSel. The check against lc catches a box filled
// while the used range was wider: with columns 1 to 3 in use, item 3 would be column 4 and gives
// -1.
template <class Box>
int SelectedColumn(CWksDoc* worksheet, Box* box)
{
  if (!worksheet || !box)
    return -1;
  const int item = box->GetCurSel();
  int fr, fc, lr, lc;
  if (item < 0 || !GetUsedExtent(worksheet, &fr, &fc, &lr, &lc) || item + fc > lc)
    return -1;
  return item + fc;
}

template <class Box>
bool SelectColumn(CWksDoc* worksheet, Box* box, int column)
{
  int fr, fc, lr, lc;
  if (!box || !GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return false;
  // A column outside the box has no item, so SetCurSel answers with a negative value and the
  // result is false.
  return box->SetCurSel(column - fc) >= 0;
}

}  // namespace

int GetComboColumn(CWksDoc* worksheet, CComboBox* combo) { return SelectedColumn(worksheet, combo); }
int GetListColumn(CWksDoc* worksheet, CListBox* list) { return SelectedColumn(worksheet, list); }
bool SetComboColumn(CWksDoc* worksheet, CComboBox* combo, int column) { return SelectColumn(worksheet, combo, column); }
bool SetListColumn(CWksDoc* worksheet, CListBox* list, int column) { return SelectColumn(worksheet, list, column); }

int GetListSelectionData(CListBox* list)
{
  const int item = list ? list->GetCurSel() : -1;
  return item < 0 ? -1 : static_cast<int>(list->GetItemData(item));
}
