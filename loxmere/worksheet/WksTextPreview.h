// The preview of the text import options dialog ("VKDatPreview"): a grid of
// texts with row numbers on the left and, in fixed-width mode, a character
// ruler on top and the column-break lines. It reads no files: the dialog
// fills it from the cells of the text reader.
#pragma once

#include <string>
#include <vector>

#include "afx/Wnd.h"

class CDatPreviewCtrl : public CWnd {
 public:
  CDatPreviewCtrl();
  ~CDatPreviewCtrl() override;

  void SetShowRowNumbers(bool on);
  void SetShowRuler(bool on);
  void SetFirstRowNumber(int n);
  // Both at least 0; every text emptied; new columns 10 characters wide.
  void SetSize(int rows, int columns);
  void SetCell(int row, int column, const std::string& text);
  // The width of one column (every column for -1) becomes its longest text's.
  void AutoSizeColumns(int column);
  // Break lines at character positions; null hides them.
  void SetBreaks(const std::vector<int>* positions);

  int GetRows() const { return m_rows; }
  int GetColumns() const { return m_cols; }
  // Characters of the row-number gutter: 3 up to 99 rows, 4 to 999, else 5.
  int GetGutterWidth() const { return m_gutter; }
  int GetColumnWidth(int column) const;
  const std::string& GetCell(int row, int column) const;
  int GetLeftChar() const { return m_leftChar; }
  int GetTopRow() const { return m_topRow; }
  // Scrolls by characters and rows (kept within the ranges).
  void ScrollTo(int leftChar, int topRow);
  // The grid's page: whole characters and rows that fit beside the gutter
  // and below the ruler.
  int PageChars() const;
  int PageRows() const;

  // Paints into a device context of the client size.
  void Paint(HDC target, int width, int height);

 protected:
  LRESULT OnCreateMsg(WPARAM, LPARAM);
  LRESULT OnPaintMsg(WPARAM, LPARAM);
  LRESULT OnEraseBackgroundMsg(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void Changed();
  bool m_rowNumbers = true, m_ruler = true, m_showBreaks = false;
  int m_rows = 0, m_cols = 0, m_topRow = 0, m_leftChar = 0, m_gutter = 3, m_firstRow = 1;
  int m_charWidth = 8, m_rowHeight = 17;
  std::vector<int> m_widths, m_breaks;
  std::vector<std::string> m_texts;
};
