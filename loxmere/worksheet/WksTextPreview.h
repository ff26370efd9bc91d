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

  // The scroll bars, drawn at the right and bottom edges while the grid
  // does not fit: positions run from 0 to max - page + 1.
  struct ScrollRange {
    int max = 0, page = 1;
  };
  ScrollRange GetScrollRange(bool vertical) const;
  bool HasScrollBar(bool vertical) const;
  // A scroll-bar request (SB_LINEUP ... SB_BOTTOM, the tracking position
  // for SB_THUMBTRACK); true when the position changed.
  bool Scroll(bool vertical, int code, int trackPos = 0);

  // Paints into a device context of the client size.
  void Paint(HDC target, int width, int height);

 protected:
  LRESULT OnCreateMsg(WPARAM, LPARAM);
  LRESULT OnHScrollMsg(WPARAM, LPARAM);
  LRESULT OnVScrollMsg(WPARAM, LPARAM);
  LRESULT OnLButtonDownMsg(WPARAM, LPARAM);
  LRESULT OnMouseWheelMsg(WPARAM, LPARAM);
  LRESULT OnPaintMsg(WPARAM, LPARAM);
  LRESULT OnEraseBackgroundMsg(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void Changed();
  // The grid's area in pixels beside the gutter and ruler, less the bars.
  struct Layout {
    int width = 0, height = 0, gridLeft = 0, gridTop = 0, gridWidth = 0, gridHeight = 0;
    bool vbar = false, hbar = false;
  };
  Layout Measure() const;
  int TotalChars() const;
  bool m_rowNumbers = true, m_ruler = true, m_showBreaks = false;
  int m_rows = 0, m_cols = 0, m_topRow = 0, m_leftChar = 0, m_gutter = 3, m_firstRow = 1;
  int m_charWidth = 8, m_rowHeight = 17;
  std::vector<int> m_widths, m_breaks;
  std::vector<std::string> m_texts;
};
