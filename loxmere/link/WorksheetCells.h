// Cell helpers of linked worksheets: the header-row test, row copies.
#pragma once

#include <string>

#include "win/types.h"

class CWksDoc;
namespace vkc {
struct LABELFORMAT;
}
using vkc::LABELFORMAT;

// True when no cell of the row in the column range holds a number (the
// program's test for a header row).
bool RowHasNoNumbers(CWksDoc* worksheet, int row, int firstCol, int lastCol);
// Copies every non-empty cell of the source row in the column range into
// the target row, with its type; a failed write reports 5095, clears the
// cells of the target row written so far and gives false.
bool CopyRowFrom(CWksDoc* target, CWksDoc* source, int sourceRow, int targetRow, int firstCol, int lastCol);
// The cell's text by a label format: a number shown in a date or time
// format gives the worksheet's display text, a text cell its text, both
// with the format's prefix and suffix; any other number is formatted by the
// label format (false when that format is of the text kind). An empty cell
// gives false and an empty buffer.
bool GetCellText(CWksDoc* worksheet, int row, int column, const LABELFORMAT* format, char* buffer, int size);
bool GetCellText(HWND sheet, int row, int column, const LABELFORMAT* format, char* buffer, int size);
bool GetCellString(CWksDoc* worksheet, int row, int column, const LABELFORMAT* format, std::string& text);
