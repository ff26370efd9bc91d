// Inserting, deleting and clearing cells: the operations (one engine call
// per range, then the changed-range notification 10001) and the worksheet
// view's Insert, Delete and Clear commands around them.
#pragma once

#include "win/types.h"

class CWnd;
struct WksRegion;

// Modes: 1 shift down (insert) or up (delete), 2 shift right or left,
// 3 entire rows, 4 entire columns. The rectangle is {first column, first
// row, last column + 1, last row + 1}.
enum { WKS_MODE_VERTICAL = 1, WKS_MODE_HORIZONTAL = 2, WKS_MODE_ROWS = 3, WKS_MODE_COLUMNS = 4 };
bool InsertWksCells(HWND sheet, const RECT& rect, int mode);
bool DeleteWksCells(HWND sheet, const RECT& rect, int mode);
bool ClearWksRanges(HWND sheet, const WksRegion* selection);
bool ClearWksRange(HWND sheet, int firstRow, int firstCol, int lastRow, int lastCol);

bool WksInsertCommand(HWND sheet, CWnd* parent);
bool WksDeleteCommand(HWND sheet, CWnd* parent);
bool WksClearCommand(HWND sheet);
