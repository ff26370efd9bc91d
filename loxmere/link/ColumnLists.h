// The columns of a worksheet in list boxes and combo boxes: each used
// column is offered under its label ("Column " + letters [+ ": " + header
// text]); an item's index is the column minus the first used column. Lists
// of chosen variables keep at most 20 columns.
#pragma once

#include "win/types.h"

class CComboBox;
class CListBox;
class CWksDoc;

bool FillColumnCombo(CComboBox* combo, CWksDoc* worksheet);
bool FillLocationColumnCombos(CWksDoc* worksheet, CComboBox* id, CComboBox* x, CComboBox* y);
// Every used column's label, then the column list validated.
void FillColumnListBox(CListBox* list, CWksDoc* worksheet, WORD* count, WORD* columns);
// Adds each listed column not yet in the list, its column as item data;
// past 20 items message 5142 and no more. Selects the last item added;
// false when nothing was added.
bool FillVariableListBox(CListBox* list, CWksDoc* worksheet, WORD count, const WORD* columns);
// One line per used column: its header (or "Column " + letters), a tab and
// the display text of the cell in the row.
bool FillColumnValueList(CWksDoc* worksheet, CListBox* list, int row);
// The selected items of a list filled by FillColumnListBox, as columns (at most 20).
void GetSelectedListColumns(CWksDoc* worksheet, CListBox* list, WORD* count, WORD* columns);
// The item data of the first 20 items.
void GetListItemColumns(CListBox* list, WORD* count, WORD* columns);

enum ListMove { LIST_MOVE_TOP = 0, LIST_MOVE_UP = 1, LIST_MOVE_DOWN = 2, LIST_MOVE_BOTTOM = 3 };
// Moves the selected item (text and data) and re-reads the column list:
// the new index; -1 when nothing is selected, 0 when it cannot move. Any
// other move is an internal error.
int MoveListSelection(CListBox* list, WORD* count, WORD* columns, int move);

// A column outside the used ones becomes the first used column; selects it.
void SelectComboColumn(CComboBox* combo, CWksDoc* worksheet, int* column);
// Keeps a used column that holds a number below the first used row, else
// the first numeric column, else the first used column; selects it.
void SelectNumericComboColumn(CComboBox* combo, CWksDoc* worksheet, int* column);
// The selected column; -1 without a selection, beyond the used columns, or
// without a worksheet.
int GetComboColumn(CWksDoc* worksheet, CComboBox* combo);
int GetListColumn(CWksDoc* worksheet, CListBox* list);
bool SetComboColumn(CWksDoc* worksheet, CComboBox* combo, int column);
bool SetListColumn(CWksDoc* worksheet, CListBox* list, int column);
// The item data of the selected item, or -1.
int GetListSelectionData(CListBox* list);
