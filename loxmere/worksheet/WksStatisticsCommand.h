// The Statistics command: the statistics of every column of the selected
// block, shown in a results window (19162) or copied into the worksheet,
// chosen in dialog 19161. Its core, the column routine, writes a results
// table into a separate engine sheet.
#pragma once

#include <cstdint>

#include "win/types.h"

class CWnd;

// The column routine's request (also the payload of notification 10022).
struct WksStatisticsRequest {
  HWND source = nullptr;
  HWND results = nullptr;
  int32_t firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
  int32_t labelRow = -1;
  uint32_t flags = 0;
  uint32_t options = 1;  // bit 0: derived results to one more significant digit than the inputs
};

enum { WKSN_STATISTICS = 10022 };

// Fills the results sheet: titles in row 0, labels in column 0, one column
// per data column. False after a reported error or a cancel.
bool ComputeWksColumnStatistics(const WksStatisticsRequest& request);

// The Statistics dialog's record.
struct WksStatisticsChoice {
  HWND sheet = nullptr;
  uint32_t flags = 0;
  int32_t labels = 0;
  int32_t copy = 0;
  int32_t destRow = 0, destColumn = 0;
  int32_t maxRow = 0, maxColumn = 0;
  int32_t firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
};
// The output area of a choice: last row and column.
void StatisticsOutputArea(const WksStatisticsChoice& choice, int* lastRow, int* lastColumn);
// The destination check of the dialog's OK: 0 passes; else the message id
// (19037) or -1 when the user declined to overwrite.
int CheckStatisticsDestination(HWND window, const WksStatisticsChoice& choice);
// Parses "B12"-style references (column letters, then the row number).
bool ParseWksCellReference(const char* text, int maxRow, int* row, int* column);

bool WksStatisticsCommand(HWND window, CWnd* parent);
// Copies the used range of one sheet into another at a corner, empty cells
// included (they clear their targets).
bool CopyWksSheetCells(HWND from, HWND to, int row, int column);
