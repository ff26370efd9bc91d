// A layer's linked worksheet opened in its window (File > WorkSheet) and
// cells entered in it as a user ends an entry: the engine's end-of-entry
// notice goes to the window, which tells the maps of the change; with the
// row of a state in the worksheet.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "afx/Frame.h"
#include "app/MainFrame.h"
#include "app/ProgramStartup.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "linkcommands/LinkCommands.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace lxtest {

// The row of the layer's worksheet whose ID cell is the state's (-1: none).
inline int WorksheetRowOf(PlotLayer* layer, const char* pid)
{
  LXWksDoc* worksheet = layer->GetLinkedWorksheet();
  int firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;
  if (!worksheet || !GetUsedExtent(worksheet, &firstRow, &firstCol, &lastRow, &lastCol))
    return -1;
  for (int r = firstRow; r <= lastRow; ++r) {
    char id[16] = {};
    g_wks.engine.wksGetCellText(worksheet->GetSheetWindow(), r, layer->m_idColumn, id, sizeof id);
    if (std::string(id) == pid)
      return r;
  }
  return -1;
}

struct WorksheetEntry {
  // Opens the layer's worksheet in its window; false when it has none.
  bool Open(CMainFrame* frame, ProgramWindows& windows, PlotLayer* layer)
  {
    worksheet = layer->GetLinkedWorksheet();
    if (!worksheet || !frame->MenuBar().ChooseMenuItem("File", 1003)) return false;  // WorkSheet
    AfxPumpMessages();
    CMDIChildWnd* sheetFrame = windows.worksheets->GetDocumentFrame(worksheet);
    view = sheetFrame ? dynamic_cast<CLinkedWksView*>(sheetFrame->GetActiveView()) : nullptr;
    return view != nullptr;
  }
  // A cell set without the notice (a user's paste before the entry ends).
  void Set(int row, int column, double value)
  {
    ASSERT_TRUE(g_wks.engine.wksSetCell(worksheet->GetSheetWindow(), row, column, &value, WKS_NUMBER));
  }
  void SetText(int row, int column, const char* text)
  {
    ASSERT_TRUE(g_wks.engine.wksSetCell(worksheet->GetSheetWindow(), row, column, text, WKS_TEXT));
  }
  // The cell entered: made active, set and the entry ended.
  void Enter(int row, int column, double value)
  {
    ASSERT_TRUE(g_wks.engine.wksSetActiveCell(view->GetSafeHwnd(), row, column));
    Set(row, column, value);
    EndEntry();
  }
  void EnterText(int row, int column, const char* text)
  {
    ASSERT_TRUE(g_wks.engine.wksSetActiveCell(view->GetSafeHwnd(), row, column));
    SetText(row, column, text);
    EndEntry();
  }
  void EndEntry()
  {
    int32_t success = 1;
    view->OnEngineNotify(WKSN_END_ENTRY, &success);
    AfxPumpMessages();
  }
  // Text in every data row of the column, the first entered last (the
  // rows below the label row, 1 to the last used one).
  void EnterTextInEveryRow(int column, const char* text)
  {
    const int last = LastRow();
    ASSERT_GT(last, 1);
    for (int row = 2; row <= last; ++row) SetText(row, column, text);
    EnterText(1, column, text);
  }
  // The last used row (-1 when the sheet is empty).
  int LastRow() const
  {
    int fr = 0, fc = 0, lr = -1, lc = -1;
    g_wks.engine.wksGetUsedRange(worksheet->GetSheetWindow(), &fr, &fc, &lr, &lc);
    return lr;
  }

  LXWksDoc* worksheet = nullptr;
  CLinkedWksView* view = nullptr;
};

}  // namespace lxtest
