// The "Territory Map" property sheet with its pages "Territory Data"
// (dialog 642) and "Territories" (dialog 643), and the "Territory Grids"
// dialog (644). The sheet works on an edit copy of the layer's territory
// record; the territory numbers of the layer's objects change live while it
// is open and are put back on Cancel. Apply writes the copy to the layer
// (one undo step "Map" each); loading and Apply need no window.
#pragma once

#include <memory>
#include <vector>

#include "VoDivUze3/SpinCtrls.h"
#include "attributes/DialogBases.h"
#include "maps/TerritoryList.h"
#include "maps/TerritoryMap.h"

class PlotLayer;
class TerritoryMapData;
class CFileNameEdit;
class CTerritoryMapSheet;

// "Territory Grids": horizontal and vertical counts 1..20; the last values
// chosen stay for the rest of the program run (first 2 and 2).
class CTerritoryGridsDlg : public CLXDialog {
 public:
  explicit CTerritoryGridsDlg(CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  int m_horizontal;
  int m_vertical;
  static int s_lastHorizontal;
  static int s_lastVertical;
};

class CTerritoryMainPage : public CPropertyPage {
 public:
  explicit CTerritoryMainPage(CTerritoryMapSheet* sheet);
  ~CTerritoryMainPage() override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnKillActive() override;
  // Buttons follow the lists' selections.
  void EnableButtons();

 private:
  void FillVariables();
  void CopyVariablesToSheet();
  void Recompute();
  // The data source box's Open File button: another data file linked to
  // the layer, the chosen variables it holds kept.
  void OnNewDataFile();
  // The chosen variables' list: releasing Delete there removes the
  // selected variable, as "<< &Remove" does.
  class VariableList : public CListBox {
   public:
    explicit VariableList(CTerritoryMainPage* page) : m_page(page) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

   private:
    CTerritoryMainPage* m_page;
  };
  CTerritoryMapSheet* m_sheet;
  std::vector<int> m_pidColumns;
  std::unique_ptr<CFileNameEdit> m_file;
  VariableList m_chosen{this};
};

class CTerritoryPage : public CPropertyPage {
 public:
  explicit CTerritoryPage(CTerritoryMapSheet* sheet);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnKillActive() override;
  // What every territory-changing handler ends with: statistics, OK and
  // Apply, the lists and the count field.
  void AfterTerritoriesChanged();
  void OnCountChanged();
  void OnGrids();
  void OnClasses();
  void OnAssignHighlighted();
  void UpdateWarning();
  CTerritoryListCtrl& GetTerritoryList() { return m_territories; }

 private:
  void FillSourceObjects();
  void EnableControls();
  CTerritoryMapSheet* m_sheet;
  CTerritoryListCtrl m_territories;
  // The circle's or square's width, in inches (0.01..4, stopping).
  vkc::CSpinDoubleCtrl m_widthSpin;
  bool m_initialising = false;
};

class CTerritoryMapSheet : public CLXPropertySheet {
 public:
  CTerritoryMapSheet(PlotLayer* layer, CWnd* parent);
  ~CTerritoryMapSheet() override;

  // The undo step of the road: "Map" with the layer's extent and ID column
  // and every source object's territory number (saved for Cancel); then
  // the layer's map type and data columns.
  void BeginUndoStep();
  void RecordClassesForUndo();
  // The edit copy from the layer's record, or the defaults for a new map
  // (every object then starts in territory 1). True when the statistics
  // found data (computed quietly).
  bool InitFromLayer(int pidColumn, const int* columns, int count);
  // Writes the edit copy into the layer; false leaves the layer unchanged.
  bool Apply();
  bool AppliedOnOK() const { return m_okPressed; }
  // Statistics of the edit copy over the live numbers; OK and Apply follow.
  int Recompute(bool quiet);
  // M x N cells over the snapshot; the statistics result.
  int AssignTerritoriesByGrid(int columns, int rows);
  // Puts back every source object's number saved when the step began.
  void RestoreNumbers();

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  bool SavePosition(UINT nCommandId) override;
  void EnableOkAndApply(bool on);

  TerritoryMapData* GetEditCopy() const { return m_edit.get(); }
  PlotLayer* GetLayer() const { return m_layer; }
  const TerritorySnapshot& GetSnapshot() const { return m_snapshot; }
  CTerritoryMainPage& GetMainPage() { return m_main; }
  CTerritoryPage& GetTerritoryPage() { return m_territories; }

  int m_pidColumn = 0;
  std::vector<int> m_columns;  // at most 20
  double m_userMin = 0.0, m_userMax = 0.0;

 private:
  PlotLayer* m_layer;
  std::unique_ptr<TerritoryMapData> m_edit;
  TerritorySnapshot m_snapshot;
  std::vector<double> m_saved;
  CTerritoryMainPage m_main;
  CTerritoryPage m_territories;
  bool m_loaded = false;
  bool m_okPressed = false;
};

// The interactive branch of the territory map's create-or-edit entry.
bool RunTerritoryMapSheet(PlotLayer* layer, const char* dataPath);
