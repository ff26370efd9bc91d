#include "link/WorksheetCells.h"

#include <vector>

#include "core/Messages.h"
#include "worksheet/WksDocView.h"
#include "worksheet/WksLibrary.h"

bool RowHasNoNumbers(CWksDoc* worksheet, int row, int firstCol, int lastCol)
{
  if (!worksheet)
    return true;
  HWND sheet = worksheet->GetSheetWindow();
  for (int c = firstCol; c <= lastCol; ++c)
    if (g_wks.engine.wksGetCellType(sheet, row, c) == WKS_NUMBER)
      return false;
  return true;
}

bool CopyRowFrom(CWksDoc* target, CWksDoc* source, int sourceRow, int targetRow, int firstCol, int lastCol)
{
  if (!target || !source)
    return false;
  HWND from = source->GetSheetWindow(), to = target->GetSheetWindow();
  std::vector<int> written;
  for (int c = firstCol; c <= lastCol; ++c) {
    char buffer[1024];
    int type = g_wks.engine.wksGetCell(from, sourceRow, c, buffer, sizeof buffer);
    if (type != WKS_NUMBER && type != WKS_TEXT)
      continue;
    if (type == WKS_TEXT)
      buffer[sizeof buffer - 1] = 0;
    if (!g_wks.engine.wksSetCell(to, targetRow, c, buffer, type)) {
      for (int w : written)
        g_wks.engine.wksSetCell(to, targetRow, w, nullptr, WKS_EMPTY);
      SET_ERRLOC();
      ReportError(5095);
      return false;
    }
    written.push_back(c);
  }
  return true;
}
