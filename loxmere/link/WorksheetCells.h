// Cell helpers of linked worksheets: the header-row test, row copies.
#pragma once

class CWksDoc;

// True when no cell of the row in the column range holds a number (the
// program's test for a header row).
bool RowHasNoNumbers(CWksDoc* worksheet, int row, int firstCol, int lastCol);
// Copies every non-empty cell of the source row in the column range into
// the target row, with its type; a failed write reports 5095, clears the
// cells of the target row written so far and gives false.
bool CopyRowFrom(CWksDoc* target, CWksDoc* source, int sourceRow, int targetRow, int firstCol, int lastCol);
