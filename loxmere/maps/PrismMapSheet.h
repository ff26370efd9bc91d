// The "Prism Map" property sheet with its "Prism Options" (dialog 550) and
// "Light and Material" (dialog 552) pages: it works on an edit copy of the
// layer's prism record and writes it back on OK or Apply, each one undo
// step "Map". Loading, the data range and Apply need no window.
#pragma once

#include <memory>

#include "attributes/DialogBases.h"
#include "maps/MapTypeProtocol.h"

class PlotLayer;
class PrismMapData;
class CPrismMapSheet;
class CLightDirCtl;

class CPrismOptionsPage : public CPropertyPage {
 public:
  explicit CPrismOptionsPage(CPrismMapSheet* sheet);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The wire-frame preview's 28 points for a view (page-less model units).
  static void ProjectPreview(int rotation, int tilt, int eyeDistance, bool perspective, POINT out[28], RECT* bounds);

 private:
  void EnableGroups();
  void ShowLimits();
  CPrismMapSheet* m_sheet;
  bool m_initialised = false;
};

class CPrismLightPage : public CPropertyPage {
 public:
  explicit CPrismLightPage(CPrismMapSheet* sheet);
  ~CPrismLightPage() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void EnableGroups();
  CPrismMapSheet* m_sheet;
  std::unique_ptr<CLightDirCtl> m_direction;
  bool m_guard = false;
};

class CPrismMapSheet : public CLXPropertySheet {
 public:
  CPrismMapSheet(PlotLayer* layer, CWnd* parent);
  ~CPrismMapSheet() override;

  // The undo step's two halves (the map road); the second records what the
  // render rewrites of the layer's objects.
  void BeginUndoStep();
  void RecordClassesForUndo();
  // The edit copy from the layer's prism record, or for a new map from the
  // settings (fixed values in an automation call) with the ID and height
  // columns given (-1: the layer's or the stored ones). True when the
  // height column has data (computed silently).
  bool InitFromLayer(int colorMethod, int idColumn, int heightColumn, int classColumn);
  bool ComputeDataRange(bool silent);
  // The value range of the height colours: the data values that the
  // linear height mapping takes to heights 0 and MaxHeight; equal heights
  // give the data range itself.
  void UpdateHeightColorRange();
  // The edit copy into the layer; false leaves the layer unchanged.
  bool Apply();
  bool AppliedOnOK() const { return m_okPressed; }

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  bool SavePosition(UINT nCommandId) override;
  void EnableOkAndApply(bool on);

  PrismMapData* GetEditCopy() const { return m_edit.get(); }
  PlotLayer* GetLayer() const { return m_layer; }
  CPrismOptionsPage& GetOptionsPage() { return m_options; }
  CPrismLightPage& GetLightPage() { return m_light; }

  // The data choices (the shared data page's part): ID column and user limits.
  int m_idColumn = 0;
  double m_userMin = 0.0, m_userMax = 0.0;

 private:
  bool CheckColumnHasData();

  PlotLayer* m_layer;
  std::unique_ptr<PrismMapData> m_edit;
  CPrismOptionsPage m_options;
  CPrismLightPage m_light;
  bool m_loaded = false;
  bool m_okPressed = false;
};

// The interactive branch of the prism map's create-or-edit entry.
bool RunPrismMapSheet(PlotLayer* layer, const char* dataPath);
// The layer's ID column, map type, data columns and every area's bounds and
// centroid recorded for undo (the render rewrites the last two).
void RecordPrismMapLayerUndo(PlotLayer* layer);
