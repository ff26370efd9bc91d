// "Add To Query String" (dialog 618): picks one existing value, from a column
// of the active layer's linked worksheet or from an info value of the active
// layer's map objects, and hands it back as text for a query expression.
//
// The dialog reads its values through IPickListSource, which the caller
// supplies (the query dialog gives one over the active layer, its worksheet
// and its document). Each listed value keeps its own kind: a text value is
// handed back in double quotes with every double quote inside it doubled
// (the way the program's quoted tokens are read), a number is handed back as
// it is listed. A column that mixes numbers and texts therefore still gives
// a well-formed expression for either choice.
#pragma once

#include <vector>

#include "afx/Dialog.h"
#include "win/types.h"

namespace vkc {
struct LABELFORMAT;
}

// The info value kinds of display objects that the list offers.
enum PickInfoKind {
  PICK_PID = 1,
  PICK_SID = 2,
  PICK_ATTRIB1 = 3,
  PICK_ATTRIB2 = 4,
  PICK_VERTEX_COUNT = 8,
  PICK_LENGTH = 9,
  PICK_AREA = 10,
  PICK_SUBPOLYGON_COUNT = 12,
  PICK_HYPERLINK = 13,
};

// Cell kinds of GetCell (the worksheet engine's own answers).
enum PickCellKind { PICK_CELL_ERROR = -1, PICK_CELL_EMPTY = 0, PICK_CELL_NUMBER = 1, PICK_CELL_TEXT = 2 };

class IPickListSource {
 public:
  virtual ~IPickListSource() = default;

  // The used range of the active layer's linked worksheet, 0-based; false
  // when the layer has no linked worksheet or the range cannot be read.
  virtual bool GetUsedRange(long& firstRow, long& lastRow, int& firstCol, int& lastCol) = 0;
  // One cell: PICK_CELL_NUMBER with *number set, PICK_CELL_TEXT with the text
  // in text (at most textSize - 1 characters, terminated), PICK_CELL_EMPTY or
  // PICK_CELL_ERROR.
  virtual int GetCell(long row, int col, double* number, char* text, int textSize) = 0;

  // Whether there is an active layer with a display list.
  virtual bool HasLayer() = 0;
  // The text info values (PID, SID, attributes, hyperlink) of the active
  // layer's objects that supply the kind, in list order.
  virtual void GetObjectTexts(int kind, std::vector<CString>& out) = 0;
  // The numeric info values (vertex count, length in metres, area in square
  // metres, subpolygon count) of the objects that supply the kind.
  virtual void GetObjectNumbers(int kind, std::vector<double>& out) = 0;

  // The document's coordinate system: when there is one, lengths are shown
  // in its distance unit and areas in its area unit.
  virtual bool HasCoordinateSystem() { return false; }
  virtual double MetresToDistanceUnit(double metres) { return metres; }
  virtual double SquareMetresToAreaUnit(double squareMetres) { return squareMetres; }
  // The document's number label format (lengths and areas); null: the
  // documents' built-in default.
  virtual const vkc::LABELFORMAT* GetNumberFormat() { return nullptr; }
};

class CListControlDlg : public CDialog {
  DECLARE_DYNAMIC(CListControlDlg)
 public:
  enum { IDD = 618, IDC_VALUES = 100 };
  explicit CListControlDlg(CWnd* pParent = nullptr, IPickListSource* source = nullptr);

  void DoDataExchange(CDataExchange* pDX) override;
  void OnDblClkValues();

  // One listed value: its text as shown and whether it is a text value.
  struct Entry {
    CString text;
    bool isText = false;
  };
  // What the list shows, in order (filled by the dialog; for tests).
  const std::vector<Entry>& GetEntries() const { return m_entries; }
  // Fills m_entries from the source without a window.
  void CollectEntries();
  // A text value as a quoted token of a query: "north" -> "\"north\"",
  // a "b -> "a ""b" (doubled quotes).
  static CString QuoteText(const char* text);

  BYTE m_fromWorksheet = 1;  // 1: a worksheet column; 0: an object info value
  int m_source = 0;          // the 0-based column, or the info kind (PickInfoKind)
  CString m_result;          // the chosen value after OK
  BYTE m_quote = 1;          // quote text values (numbers are never quoted)
  IPickListSource* m_pSource = nullptr;

 protected:
  void CollectFromWorksheet();
  void CollectFromObjects();
  std::vector<Entry> m_entries;

  DECLARE_MESSAGE_MAP()
};
