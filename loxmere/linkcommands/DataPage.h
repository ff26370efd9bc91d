// The "Data" page (dialog 659) of the map-layer property sheets: the
// layer's data file, its ID column and the variable, global or linked
// statistics, user limits and absolute values, with the data limits and
// the statistics shown at once. The page holds one reference to the
// worksheet it shows.
#pragma once

#include <functional>

#include "afx/Controls.h"
#include "afx/PropSheet.h"
#include "maps/Classification.h"
#include "shell/FileNameEdit.h"
#include "win/types.h"

class LXWksDoc;
class PlotLayer;

enum : WORD {
  DPF_GLOBAL = 0x1,        // "&Global data"
  DPF_USER_LIMITS = 0x2,   // "U&ser defined"
  DPF_ABSOLUTE = 0x4,      // "Use absolut&e data values"
};

class CDataPage : public CPropertyPage {
 public:
  CDataPage();
  ~CDataPage() override;

  void SetLayer(PlotLayer* layer);
  // The layer's data worksheet is taken (one more reference).
  void LoadFromLayer();
  // A new map: the ID column from datPID (or the given one), the value
  // column from the layer's first data column (or the given one), moved to
  // a numeric column; the flags and the user limits from their settings.
  void LoadSettings(int idColumn, int valueColumn);
  // A map of the sheet's type already on the layer: with "User defined" the
  // user limits are its record's data limits, else the layer's value limits.
  void UpdateValueRange(double dataMin, double dataMax);
  // False with 5098 (the column letters) when no boundary object has a value.
  bool CheckColumnHasData();
  // The page's choices into the layer; the worksheet linked (counted).
  void ApplyToLayer();
  // The statistics again: false (5098 unless silent) disables OK and Apply.
  bool Recompute(bool silent);

  // Told of changes: kind 1 statistics, 0 a new data file.
  std::function<void(int kind)> m_onChange;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  PlotLayer* m_layer = nullptr;
  LXWksDoc* m_worksheet = nullptr;
  int m_idColumn = 0;
  int m_valueColumn = 0;
  WORD m_flags = 0;
  double m_userMin = 0, m_userMax = 0;
  double m_limits[2] = {0, 0};
  DataStatistics m_stats;
  CComboBox m_idCombo, m_valueCombo;
  // The data file (400) with its "Open File" button.
  CFileNameEdit m_fileEdit;
  // A data file was chosen on the page.
  bool m_newFile = false;
  // A database table chosen with the page's Open File: its connection and
  // name, which the layer takes when the page applies (closed otherwise).
  int32_t m_dbConnection[2] = {0, 0};
  std::string m_table;

  // The "Open File" button of 400: a data file chosen and read; the combos
  // filled again from its worksheet, the statistics recomputed.
  void OnOpenDataFile();

 private:
  // The ID column inside the used columns, the value column a numeric one.
  void ClampColumns();
  void Show();
  void UpdateLimitControls();
  void FillCombos();
  void EnableSheetButtons(bool on);
};

// The statistics of the page's variable as the page shows them (its global,
// user-limit and absolute-value choices); limits get the smallest and
// largest value taken. False when no value is found.
bool ComputePageColumnStatistics(const CDataPage& page, double limits[2], DataStatistics* out);
