// The "Gradient Map" property sheet: the "Gridding" page (with the border
// colour triangulation offered) and the "Gradient Options" page (dialog
// 661). It works on an edit copy of the layer's gradient record and on OK
// or Apply grids, renders and installs a new record, each one undo step
// "Map"; a build that fails keeps the layer's previous map.
#pragma once

#include <memory>

#include "attributes/DialogBases.h"
#include "maps/GridMapSheet.h"
#include "maps/GridPage.h"
#include "meshcraft/Data.h"

class PlotLayer;
class GradientMapData;
class CGradientMapSheet;
class CColorMapButton;
namespace vkc {
class CColorButton;
}

class CGradientOptionsPage : public CPropertyPage {
 public:
  explicit CGradientOptionsPage(CGradientMapSheet* sheet);
  ~CGradientOptionsPage() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // The colour range shown again (after the checks that set it).
  void RefreshRange();

 private:
  CGradientMapSheet* m_sheet;
  std::unique_ptr<CColorMapButton> m_spectrum;
  std::unique_ptr<vkc::CColorButton> m_border;
  bool m_guard = false;
};

class CGradientMapSheet : public CGridMapSheet {
 public:
  CGradientMapSheet(PlotLayer* layer, CWnd* parent);
  ~CGradientMapSheet() override;

  bool InitFromLayer() override;
  // The variable's statistics (the value range) and the data read again;
  // false (5098 unless quiet) when it has no numeric data.
  bool ReloadData(bool quiet);
  // The Data page's new choices: the data read again (5098 unless silent
  // when the variable has none) and the grid made anew on the next build.
  bool ComputeDataRange(bool silent);
  // The colour range from the mapping method: 1 grids now and takes the
  // grid's Z range, 0 the value range, 2 the user's. False when the data or
  // the gridding fail.
  bool PreApplyCheck();
  void OnDataPageChange(int kind);
  bool Apply() override;

  bool SavePosition(UINT nCommandId) override;

  GradientMapData* GetEditCopy() const { return m_edit.get(); }
  grd::CData& GetData() { return m_data; }
  CGridPage& GetGridPage() { return m_grid; }
  CGradientOptionsPage& GetOptionsPage() { return m_options; }
  bool AreasForImage() const;

  // Set by a script's map object: the spectrum keeps its data limits on
  // Apply (a script sets them through the spectrum); the Grid Z method
  // still grids first.
  bool m_keepSpectrumLimits = false;

 private:
  void StoreDefaults();

  std::unique_ptr<GradientMapData> m_edit;
  grd::CData m_data;
  CGridPage m_grid;
  CGradientOptionsPage m_options;
  bool m_rebuild = false;
  bool m_rangeInitialised = false;
  int m_duplicateRule = 2;
  bool m_filtered = false;
};

// The interactive branch of the gradient map's create-or-edit entry.
bool RunGradientMapSheet(PlotLayer* layer, const char* dataPath);
