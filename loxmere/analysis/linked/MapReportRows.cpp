// The map report's part of a layer's linked worksheet: the number of rows
// no object of the layer uses and, when there are any, their listing under
// the ID column's title in the report's colour for them.
#include "linked/AnalysisCommands.h"

#include <string>
#include <vector>

#include "VoDivUze3/Report.h"
#include "analysis/DataReport.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "link/WorksheetData.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

std::string CellText(HWND sheet, int row, int col)
{
  char text[300] = "";
  g_wks.engine.wksGetCellText(sheet, row, col, text, 256);
  return text;
}

bool RowHoldsNumber(HWND sheet, int row, int firstCol, int lastCol)
{
  for (int c = firstCol; c <= lastCol; ++c) {
    double v = 0;
    if (g_wks.engine.wksGetCell(sheet, row, c, &v, sizeof v) == WKS_NUMBER) return true;
  }
  return false;
}

void WriteUnlinkedRows(vkc::CReport& r, PlotLayer* layer)
{
  LXWksDoc* sheet = layer->GetLinkedWorksheet();
  int fr, fc, lr, lc;
  if (!GetUsedExtent(sheet, &fr, &fc, &lr, &lc) || lr < fr) return;
  const int count = CountUnlinkedRows(sheet, layer);
  r.Printf("   Rows of data unlinked to objects in this layer\t%d\n", count);
  if (count <= 0) return;
  HWND window = sheet->GetSheetWindow();
  const int id = layer->m_idColumn;
  const bool header = !RowHoldsNumber(window, fr, fc, lc);
  std::string title = header ? CellText(window, fr, id) : std::string();
  if (title.empty()) {
    char letters[4] = "";
    title = std::string("Column ") + ColumnNumberToLetters(id, letters);
  }
  std::string text = "       " + title + "\r\n";
  int listed = 0;
  for (int row = header ? fr + 1 : fr; row <= lr && listed < count; ++row) {
    if (RowHasMatchingObject(sheet, layer, row)) continue;
    text += "       " + CellText(window, row, id) + "\t\r\n";
    ++listed;
  }
  r.SetTextColor(0x336699);
  r.AppendText(text.c_str());
  r.SetTextColor(0);
}

}  // namespace

void InstallMapReportRows() { CDataReport::SetLinkedLayerWriter(WriteUnlinkedRows); }
