// What the contour and gradient map sheets share: the map road's undo
// halves, OK and Apply enabled by the data, the Apply button as an undo
// step of its own, the sheet's ID column lent to the layer while a build
// reads the data, the remembered settings and whether areas exist.
#pragma once

#include <functional>

#include "attributes/DialogBases.h"

class PlotLayer;
class MapTypeData;
class CPropertyPage;
class CGridMapSheet;

// The shared "Data" page of the data-link commands (data file, ID column,
// variable, global data, user limits, absolute values), the first page of
// the contour and gradient sheets; put in by the library of the sheets:
// made with the sheet, loaded from the sheet's ID column, user limits and
// the edit copy's variable once the sheet has its edit copy, and taken back
// before OK and "&Apply" (false keeps the sheet open).
struct GridDataPageHooks {
  CPropertyPage* (*make)(CGridMapSheet* sheet) = nullptr;
  void (*load)(CPropertyPage* page, CGridMapSheet* sheet) = nullptr;
  bool (*take)(CPropertyPage* page, CGridMapSheet* sheet) = nullptr;
  void (*destroy)(CPropertyPage* page) = nullptr;
  // The page's choices into the layer (its ID and data column, limits, a
  // newly chosen data file) and its remembered settings, once a build
  // succeeded (a page no window loaded takes the sheet's state first);
  // optional.
  void (*apply)(CPropertyPage* page, CGridMapSheet* sheet) = nullptr;
};
void SetGridDataPageHooks(const GridDataPageHooks& hooks);

class CGridMapSheet : public CLXPropertySheet {
 public:
  CGridMapSheet(const char* caption, PlotLayer* layer, CWnd* parent);
  ~CGridMapSheet() override;

  void BeginUndoStep();
  void RecordClassesForUndo();
  bool AppliedOnOK() const { return m_okPressed; }
  // The edit copy from the layer or the settings; false disables OK and Apply.
  virtual bool InitFromLayer() = 0;
  // The edit copy into the layer; false leaves the layer's map as it was.
  virtual bool Apply() = 0;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void EnableOkAndApply(bool on);

  PlotLayer* GetLayer() const { return m_layer; }
  bool LayerHasAreas() const { return m_layerHasAreas; }
  bool SomeLayerHasAreas() const { return m_anyLayerHasAreas; }

  int m_idColumn = 0;
  // The user limits the Data page edits (used with the user-limits flag).
  double m_userMin = 0.0, m_userMax = 0.0;
  CPropertyPage* GetDataPage() const { return m_dataPage; }
  // The ID and variable columns a new map takes (-1: the layer's or the
  // stored ones), as an automation call gives them.
  void SetNewMapColumns(int idColumn, int variableColumn)
  {
    m_newIdColumn = idColumn;
    m_newVariableColumn = variableColumn;
  }

 protected:
  int m_newIdColumn = -1;
  int m_newVariableColumn = -1;
  // Notes whether the layer, and whether any layer, holds areas.
  void NoteAreas();
  // The Data page as the sheet's first page (the derived sheet's
  // constructor adds it before its own pages).
  void AddDataPage();
  // The Data page's choices into the sheet; false when the page refuses.
  bool TakeDataPage();
  // The Data page's choices into the layer (after a build succeeded).
  void ApplyDataPage();
  // Runs work with the sheet's ID column on the layer; the layer's own
  // comes back unless work succeeded and keep is set.
  bool WithSheetIdColumn(bool keep, const std::function<bool()>& work);
  // A built record installed on the layer as its map, with the variable as
  // the layer's data column; the legends follow and the document is marked.
  void InstallBuilt(MapTypeData* record, int mapType, int variableColumn);

  // Settings of map.set (the defaults in an automation call).
  static int StoredInt(int index, int def, int min, int max);
  static double StoredDouble(int index, double def, double min, double max);

  PlotLayer* m_layer;
  bool m_okPressed = false;
  bool m_loaded = false;
  bool m_layerHasAreas = false, m_anyLayerHasAreas = false;
  CPropertyPage* m_dataPage = nullptr;
};

inline void SetFlagBit(WORD& word, WORD bit, bool on) { word = static_cast<WORD>(on ? (word | bit) : (word & ~bit)); }
