// The transparent-colour tool (command 1149): the modeless dialog "Select
// Transparent Color" (612) lists the colours the selected bitmap draws
// transparent; a click in the map picks the colour under the pointer into
// the selected row (Shift and Ctrl zoom), a right click moves to the next
// row (with Shift adds one). OK and Apply store the list, one undo step
// each; OK and Cancel end the tool.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "attributes/DialogBases.h"
#include "document/Tool.h"
#include "win/types.h"

class CPlotDoc;
class DL_Bitmap;

constexpr int kMaxTransparentColors = 256;

class CTransparentColorDlg : public CLXDialog {
 public:
  CTransparentColorDlg(CPlotDoc* doc, DL_Bitmap* bitmap);
  ~CTransparentColorDlg() override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

  // The selected row takes the colour (a first row is made for an empty list).
  void SetPickedColor(COLORREF color);
  void AddRow();
  void DeleteRow();
  void DeleteAll();
  void SelectNextRow();
  // Stores the list in the bitmap as one undo step "Edit Properties".
  void Store();

  const std::vector<COLORREF>& Colors() const { return m_colors; }
  int GetSelectedRow() const { return m_row; }
  void SelectRow(int row);
  // Set by OK and Cancel: the tool ends.
  bool IsDone() const { return m_done; }
  // Called once OK or Cancel closed the dialog (which then deletes itself).
  std::function<void()> m_onEnd;
  void PostNcDestroy() override;
  // The window goes and the object deletes itself.
  void Dismiss();

 private:
  class ColorTable;
  void Refresh();
  void End();
  bool m_selfDelete = false;

  CPlotDoc* m_doc;
  DL_Bitmap* m_bitmap;
  std::vector<COLORREF> m_colors;
  // The dialog's 256 entries: the rows in use are m_colors; an added row
  // gets what its entry still holds (black in a fresh dialog).
  std::array<COLORREF, kMaxTransparentColors> m_entries{};
  int m_row = -1;
  // The selected cell of the table (row * 2 + column), -1 for none.
  int m_cell = -1;
  bool m_done = false;
  std::unique_ptr<ColorTable> m_table;
};

class CTransparentColorTool : public CTool {
 public:
  CTransparentColorTool(CPlotDoc* doc, DL_Bitmap* bitmap);
  ~CTransparentColorTool() override;
  void OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  void OnKeyUp(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  bool OnRButtonDown(CPlotView* view, UINT flags, POINT point) override;
  // Every command is refused while the tool is current.
  bool OnCommand(CPlotView* view, UINT commandId) override { return false; }
  CTransparentColorDlg& Dialog() { return *m_dlg; }

 private:
  CTransparentColorDlg* m_dlg;
};

// Command 1149: message 5249 unless exactly one bitmap is selected.
bool StartTransparentColorTool();
