// The "Contour Map" property sheet: the "Gridding" page, the "Levels" page
// (dialog 654) and the "Contour Options" page (dialog 668). It works on an
// edit copy of the layer's contour record, remembers the choices in map.set
// and on OK or Apply grids, contours and installs a new record, each one
// undo step "Map". A build that fails keeps the layer's previous map.
#pragma once

#include <memory>

#include "VoDivUze3/AttribDialogs.h"
#include "attributes/DialogBases.h"
#include "maps/GridMapSheet.h"
#include "maps/GridPage.h"
#include "meshcraft/Data.h"
#include "thematic/LevelCells.h"

class PlotLayer;
class ContourMapData;
class CContourMapSheet;

class CContourLevelsPage : public CPropertyPage, public CLevelTableOwner {
 public:
  explicit CContourLevelsPage(CContourMapSheet* sheet);
  ~CContourLevelsPage() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  bool IsContourFillOn() const override;
  void OnLevelsEdited() override;
  void RecountBandStatistics() override;

  // The levels again from the method (after a change of count, method or
  // level-info type) and the list refreshed.
  void Reclassify(bool countChanged);
  // A click on a column of the level list: the level column sets evenly
  // spaced levels ("Auto Determine Contour Levels"), the line, fill (while
  // filling), label and hachure columns open their dialogs. True when the
  // levels changed.
  bool OnLevelColumn(int column);
  CLevelTableCtl* GetLevelList() const { return m_list.get(); }

 private:
  void ShowIncrement();
  CContourMapSheet* m_sheet;
  std::unique_ptr<CLevelTableCtl> m_list;
  bool m_guard = false;
};

class CContourOptionsPage : public CPropertyPage {
 public:
  explicit CContourOptionsPage(CContourMapSheet* sheet);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  const LINEBUNDLE& GetBlankLineShown() const { return m_blankLine.GetLine(); }

 private:
  void Enable();
  CContourMapSheet* m_sheet;
  vkc::CFillButton m_blankFill;
  vkc::CLineButton m_blankLine;
};

class CContourMapSheet : public CGridMapSheet {
 public:
  CContourMapSheet(PlotLayer* layer, CWnd* parent);
  ~CContourMapSheet() override;

  // The edit copy from the layer's contour record, or for a new map from
  // the settings (fixed values in an automation call); the data gathered.
  // False when the variable has no numeric data (OK and Apply disabled).
  bool InitFromLayer() override;
  // The variable's statistics and the scattered data gathered again; false
  // (5098 unless silent) when it has none.
  bool ComputeDataRange(bool silent);
  // The pages' notices: 1 the data changed, 2 a page loaded its controls,
  // 0 a reclassification.
  void OnDataPageChange(int kind);
  // The edit copy into the layer: gridded, contoured, installed; false
  // leaves the layer's map as it was.
  bool Apply() override;

  bool SavePosition(UINT nCommandId) override;

  ContourMapData* GetEditCopy() const { return m_edit.get(); }
  grd::CData& GetData() { return m_data; }
  CGridPage& GetGridPage() { return m_grid; }
  CContourLevelsPage& GetLevelsPage() { return m_levels; }
  CContourOptionsPage& GetOptionsPage() { return m_options; }

  bool m_incrementFixed = false;

 private:
  bool GatherData();
  void StoreDefaults();

  std::unique_ptr<ContourMapData> m_edit;
  grd::CData m_data;
  CGridPage m_grid;
  CContourLevelsPage m_levels;
  CContourOptionsPage m_options;
  bool m_dataChanged = false;
  bool m_wasContour = false;
  int m_duplicateRule = 2;
  bool m_filtered = false;
};

// The interactive branch of the contour map's create-or-edit entry.
bool RunContourMapSheet(PlotLayer* layer, const char* dataPath);
