// The "Bar Map" property sheet: the "Bar Data" page (538: the ID column, the
// variables chosen from the worksheet's columns, their lengths, base value
// and increment, the data options) and the "Bar Properties" page (539:
// placement, orientation, stacking, shading, value texts) over an edit copy
// of the record, applied on OK and by "&Apply", each its own undo step.
#pragma once

#include <vector>

#include "VoDivUze3/OwnerDraw.h"
#include "afx/PropSheet.h"
#include "attributes/DialogBases.h"
#include "maps/BarSheetVariables.h"

class PlotLayer;
class CBarMapSheet;

class CBarMapMainPage : public CPropertyPage {
 public:
  explicit CBarMapMainPage(CBarMapSheet* sheet);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Reads the shown variable's boxes into the edit copy; false (the box
  // reported) when one is out of range.
  bool SaveCurrent();
  void ShowVariables(int select);
  // "Data file:" browsed: a new data file linked to the layer (the step's
  // undo takes it back), the columns refilled, the variables it holds too
  // kept.
  void ChangeDataFile();
  // The PID combo, the available columns and the data file box from the
  // layer's worksheet.
  void FillColumns();

 private:
  void ShowCurrent();
  void UpdateButtons();
  CBarMapSheet* m_sheet;
  int m_current = 0;
  bool m_guard = false;
};

class CBarMapLookPage : public CPropertyPage {
 public:
  explicit CBarMapLookPage(CBarMapSheet* sheet);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Reads the page into the edit copy; false (the box reported) when a
  // value is out of range.
  bool Save();

 private:
  // The "Dra&w text to:" entries the bars allow, the chosen side kept when
  // it is one of them.
  void FillTextSides(int side);
  int ChosenTextSide();
  void EnableControls();
  CBarMapSheet* m_sheet;
  vkc::CDrawnWnd m_sideFillSample;
};

class CBarMapSheet : public CLXPropertySheet {
 public:
  explicit CBarMapSheet(PlotLayer* layer, CWnd* parent = nullptr);
  ~CBarMapSheet() override;

  void BeginUndoStep();
  void RecordClassesForUndo();
  // The edit copy from the layer's bar map, or from its data columns with
  // the defaults; the quiet range computation's result.
  bool InitFromLayer(int idColumn, const std::vector<int>& columns);
  // Whether the "Bar Data" page has "&3D bar" ticked (the record's flag
  // before the page was made).
  bool ThreeDimensional();
  bool Apply();
  bool AppliedOnOK() const { return m_applied; }
  bool SavePosition(UINT nCommandId) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  PlotLayer* Layer() const { return m_layer; }
  BarSheetVariables& Variables() { return m_vars; }
  int& IdColumn() { return m_idColumn; }
  // The statistics of the chosen variables (quiet); false without data.
  bool RefreshStatistics(bool quiet);

 private:
  bool SavePages();
  PlotLayer* m_layer;
  CBarMapMainPage m_main;
  CBarMapLookPage m_look;
  BarSheetVariables m_vars;
  int m_idColumn = 0;
  bool m_applied = false;
  bool m_newMap = false;
};

bool RunBarMapSheet(PlotLayer* layer, const char* dataPath);
