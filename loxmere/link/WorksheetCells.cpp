/*
 * Reads, tests and copies worksheet cells through the engine's function table. The text getters
 * form a chain: the string form calls the document form, which calls the one taking a window
 * handle, where the type of the cell decides how the label format is applied. A usable buffer is
 * emptied before the cell is read, so it holds a valid string whatever the result.
 */
#include "link/WorksheetCells.h"

#include <cstring>
#include <vector>

#include "VoDivUze3/LabelFormat.h"
#include "core/Messages.h"
#include "worksheet/WksDocView.h"
#include "worksheet/WksLibrary.h"

// A missing worksheet, an empty row or a range with lastCol below firstCol also gives true.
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
    // One buffer serves both types: the bytes of a double, or up to 1023 characters of text.
    char buffer[1024];
    int type = g_wks.engine.wksGetCell(from, sourceRow, c, buffer, sizeof buffer);
    // An empty source cell writes nothing, so what the target holds in that column stays. A caller
    // that wants an exact copy must pass a cleared target row.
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

bool GetCellText(CWksDoc* worksheet, int row, int column, const LABELFORMAT* format, char* buffer, int size)
{
  if (buffer && size > 0)
    buffer[0] = 0;
  return worksheet && GetCellText(worksheet->GetSheetWindow(), row, column, format, buffer, size);
}

bool GetCellText(HWND sheet, int row, int column, const LABELFORMAT* format, char* buffer, int size)
{
  if (!buffer || size <= 0)
    return false;
  buffer[0] = 0;
  if (!sheet || !format)
    return false;
  char cell[260] = {};
  const int type = g_wks.engine.wksGetCell(sheet, row, column, cell, sizeof cell);
  if (type == WKS_EMPTY)
    return false;
  // a text goes through the format as a text: its prefix and suffix
  LABELFORMAT asText;
  asText.CopyFields(*format);
  asText.kind = vkc::LF_CHARACTER;
  if (type == WKS_NUMBER) {
    // a date or time (the engine's numeric type 4) as the worksheet shows it
    WksFormat shown{};
    if (g_wks.engine.wksGetCellFormat && g_wks.engine.wksGetCellFormat(sheet, row, column, &shown) &&
        shown.numericType == 4) {
      char display[256] = "";
      g_wks.engine.wksGetCellText(sheet, row, column, display, sizeof display);
      // The void pointer selects the text form of FormatNumber; the double further down selects
      // the numeric one.
      vkc::FormatNumber(&asText, static_cast<const void*>(display), buffer, size);
      return true;
    }
    // A plain number has no output under a text format; the buffer stays empty.
    if (format->kind == vkc::LF_CHARACTER)
      return false;
    double v = 0;
    // The number arrives as raw bytes in a char array, so it is copied out instead of read through
    // a cast pointer, which alignment and aliasing rules do not allow.
    std::memcpy(&v, cell, sizeof v);
    vkc::FormatNumber(format, v, buffer, size);
    return true;
  }
  vkc::FormatNumber(&asText, static_cast<const void*>(cell), buffer, size);
  return true;
}

bool GetCellString(CWksDoc* worksheet, int row, int column, const LABELFORMAT* format, std::string& text)
{
  char buffer[256];
  const bool ok = GetCellText(worksheet, row, column, format, buffer, sizeof buffer);
  // Assigned on failure too, when the buffer is an empty string.
  text = buffer;
  return ok;
}
