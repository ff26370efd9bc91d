// The "Vector Map" property sheet: the shared "Data" page (the data file,
// ID column, variable and limits), the "Gridding" page (660: method, grid
// size, bounds of all layers, the method's options) and the "Vector
// Options" page (662: style,
// origin, scaling, frequencies, the symbol lengths, reverse orientation,
// the limit to areas, the colour method with its classes, spectrum and
// line and fill), over an edit copy of the layer's vector record. OK grids
// the data and applies; "&Apply" applies as an undo step of its own. A new
// map starts from the remembered method and grid size.
#pragma once

#include <memory>
#include <string>

#include "VoDivUze3/SpinCtrls.h"
#include "afx/PropSheet.h"
#include "attributes/DialogBases.h"
#include "linkcommands/DataPage.h"
#include "maps/GridPage.h"
#include "maps/VectorStyleCombo.h"

class PlotLayer;
class VectorMapData;
class CVectorMapSheet;
class CColorMapButton;
namespace vkc {
class CDrawnWnd;
}
namespace grd {
class CData;
}

class CVectorOptionsPage : public CPropertyPage {
 public:
  explicit CVectorOptionsPage(CVectorMapSheet* sheet);
  ~CVectorOptionsPage() override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The spectrum button's change into the edit copy's spectrum.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnKillActive() override;
  // The controls into the edit copy; false after a message (5045 for a
  // frequency below 1, 5273 to 5276 for the lengths).
  bool Save();
  void EnableColorControls();
  CColorMapButton* SpectrumButton() const { return m_spectrum.get(); }

 private:
  // The swatch of the symbols' line and fill by the colour method.
  void DrawSwatch(DRAWITEMSTRUCT* item);
  CVectorMapSheet* m_sheet;
  CVectorStyleCombo m_styles;
  std::unique_ptr<CColorMapButton> m_spectrum;
  std::unique_ptr<vkc::CDrawnWnd> m_swatch;
  // The frequencies' spins (1..100) and the six lengths' (page units by
  // 0.01: shaft 0..10, head and width 0..5), all stopping at their ends.
  vkc::CSpinIntCtrl m_frequencySpins[2];
  vkc::CSpinDoubleCtrl m_lengthSpins[6];
};

class CVectorMapSheet : public CLXPropertySheet {
 public:
  explicit CVectorMapSheet(PlotLayer* layer, CWnd* parent = nullptr);
  ~CVectorMapSheet() override;

  void BeginUndoStep();
  void RecordClassesForUndo();
  // The edit copy from the layer's vector map or the remembered settings
  // (fixed ones when non-interactive); false when the variable has no data.
  bool InitFromLayer(bool quiet);
  // The Data page's choices into the edit copy; a change marks the grids
  // stale.
  void TakeDataPage();
  // The edit copy gridded from the layer's data and its aspect and
  // gradient computed (the grids kept while nothing they come from changed).
  bool GridEditCopy();
  // The gridding page's data read from the layer by the Data page's
  // choices, their statistics into the gridding block and the block's
  // parameters checked; false when there is nothing to grid.
  bool LoadGridData(bool quiet);
  // The data read again after a change; unless forced, the default
  // gridding parameters are derived anew only when the data's ranges or
  // count changed.
  bool RefreshGridData(bool force);
  // 1: the Data page's choices taken (a changed variable, limits or ID
  // column grid anew, the data read again at the next page change, 2).
  void OnDataPageChange(int kind);
  bool Apply();
  bool AppliedOnOK() const { return m_applied; }
  bool SavePosition(UINT nCommandId) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  PlotLayer* Layer() const { return m_layer; }
  VectorMapData* Edit() { return m_edit.get(); }
  CDataPage& DataPage() { return m_data; }
  CGridPage& GridPage() { return m_grid; }
  const grd::CData& GridDataSet() const { return *m_gridData; }
  grd::CData& GridDataSet() { return *m_gridData; }
  // The next Apply grids the edit copy again (a script's gridding change).
  void MarkForGridding();
  bool LayerHasAreas() const { return m_layerHasAreas; }

 private:
  bool SavePages();
  void StoreDefaults();
  PlotLayer* m_layer;
  CDataPage m_data;
  CGridPage m_grid;
  CVectorOptionsPage m_options;
  std::unique_ptr<VectorMapData> m_edit;
  std::unique_ptr<grd::CData> m_gridData;
  bool m_dataChanged = false;
  int m_griddedIdColumn = -1;  // the ID column of the edit copy's grids
  bool m_applied = false;
  bool m_initialised = false;
  bool m_layerHasAreas = false;
  bool m_gridded = false;
};

// The grid file and triangles file of a vector map's data: the data file's
// path with "_out.grd" ("_out.dat" for XYZ grids, file type 3) in place of
// its extension, and the grid file's with ".vkb"; without a data file,
// "out.grd" in the program's folder the same way.
void VectorGridFileNames(const char* dataPath, const char* programFolder, int fileType, std::string* grid,
                         std::string* triangles);

bool RunVectorMapSheet(PlotLayer* layer, const char* dataPath);
