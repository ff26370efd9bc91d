// The "Prism Map" property sheet with its "Prism Options" (dialog 550) and
// "Light and Material" (dialog 552) pages: it works on an edit copy of the
// layer's prism record and writes it back on OK or Apply, each one undo
// step "Map". Loading, the data range and Apply need no window.
#pragma once

#include <memory>
#include <vector>

#include "VoDivUze3/SpinCtrls.h"
#include "attributes/DialogBases.h"
#include "maps/MapTypeProtocol.h"

class PlotLayer;
class PrismMapData;
namespace vkc {
class CColorButton;
class CDrawnWnd;
}
class CPrismMapSheet;
class CLightDirCtl;
class CColorMapButton;

class CPrismOptionsPage : public CPropertyPage {
 public:
  explicit CPrismOptionsPage(CPrismMapSheet* sheet);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  ~CPrismOptionsPage() override;

  // The wire-frame preview's 28 points for a view (page-less model units).
  static void ProjectPreview(int rotation, int tilt, int eyeDistance, bool perspective, POINT out[28], RECT* bounds);
  // The preview's lines drawn into the item rectangle: isotropic, the
  // points' bounds centred in the item.
  static void DrawPreview(HDC hdc, const RECT& item, const POINT points[28], const RECT& bounds);
  // A scroll of bar 109 (rotation 0..359), 107 (tilt 0..90) or 106 (eye
  // distance 5..100): line -1/+1 (codes 0, 1), page -10/+10 (2, 3), thumb
  // tracking to pos (5). A change moves the bar, its text and the preview.
  void Scroll(int bar, int code, int pos);
  const POINT* GetPreviewPoints() const { return m_points; }
  const RECT& GetPreviewBounds() const { return m_bounds; }

 private:
  void EnableGroups();
  void ShowLimits();
  void ShowView();
  void ProjectAndRedraw();
  CPrismMapSheet* m_sheet;
  std::unique_ptr<vkc::CDrawnWnd> m_preview;
  vkc::CSpinDoubleCtrl m_minSpin, m_maxSpin, m_offsetSpin;  // page lengths
  vkc::CSpinIntCtrl m_scaleSpin;                            // XY scale (%)
  POINT m_points[28] = {};
  RECT m_bounds = {0, 0, 0, 0};
  bool m_initialised = false;
};

class CPrismLightPage : public CPropertyPage {
 public:
  explicit CPrismLightPage(CPrismMapSheet* sheet);
  ~CPrismLightPage() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void EnableGroups();
  CPrismMapSheet* m_sheet;
  std::unique_ptr<CLightDirCtl> m_direction;
  std::unique_ptr<CColorMapButton> m_spectrum;  // the interpolated height colours
  std::unique_ptr<vkc::CColorButton> m_edge;     // the prisms' edge colour
  vkc::CSpinIntCtrl m_horzSpin, m_vertSpin;      // the light angles
  bool m_guard = false;
};

// "Texture Mapping" (dialog 553): the texture of object colours, a fill
// pattern or a bitmap file, applied to the tops (and walls), blended or
// not. It edits the sheet's edit copy directly: what its controls change
// stays after Cancel.
class CFileNameEdit;
class CPrismTextureDlg : public CLXDialog {
 public:
  explicit CPrismTextureDlg(CPrismMapSheet* sheet);
  ~CPrismTextureDlg() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // An image file into the edit copy's texture bitmap (the file button's
  // road after its dialog): the name shown and the preview redrawn.
  bool LoadTexture(const char* path);
  // The bitmap preview: the image scaled to fit, centred, on white; false
  // (nothing drawn) for a pattern texture or without a bitmap.
  static bool DrawBitmapPreview(HDC hdc, const RECT& rect, const PrismMapData& record);

 private:
  void UpdateApplyTexture();
  void ShowMethod();
  CPrismMapSheet* m_sheet;
  std::unique_ptr<CFileNameEdit> m_file;
  std::unique_ptr<vkc::CDrawnWnd> m_sample, m_preview;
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
  // The colour classes of the edit copy over the class user limits, quietly
  // (the standard-deviation method with recount sets the class count).
  bool ClassifyEditCopy(bool recount);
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

  // The data page told of a change: kind 0 another data file (the class
  // column checked against it and the classes made again), 1 the height
  // data range (the height colours follow). True.
  bool OnDataPageChange(int kind);

  // The worksheet the data page took when the layer does not link it yet
  // (null otherwise), and the columns the sheet offers: that worksheet's or
  // the layer's.
  LXWksDoc* ChosenWorksheet() const;
  std::vector<LayerColumn> GetColumns() const;

  PrismMapData* GetEditCopy() const { return m_edit.get(); }
  // The edit copy's texture bitmap holds the image of its file.
  bool m_textureLoaded = false;
  CPropertyPage* GetDataPage() const { return m_dataPage; }
  PlotLayer* GetLayer() const { return m_layer; }
  CPrismOptionsPage& GetOptionsPage() { return m_options; }
  CPrismLightPage& GetLightPage() { return m_light; }

  // The data choices (the shared data page's part): ID column and user limits.
  int m_idColumn = 0;
  double m_userMin = 0.0, m_userMax = 0.0;
  // The class user limits (the first class's minimum and the last class's
  // maximum while the classes span them).
  double m_classMin = 0.0, m_classMax = 0.0;

 private:
  bool CheckColumnHasData();
  bool TakeDataPage();

  PlotLayer* m_layer;
  CPropertyPage* m_dataPage = nullptr;
  std::unique_ptr<PrismMapData> m_edit;
  CPrismOptionsPage m_options;
  CPrismLightPage m_light;
  bool m_loaded = false;
  bool m_okPressed = false;
};

// The shared "Data" page of the data-link commands, put before the two
// pages by the library of the sheets: made with the sheet, loaded from the
// sheet's ID column, user limits and the edit copy's height variable once
// the sheet has its edit copy, and taken back before OK and "&Apply"
// (false keeps the sheet open).
struct PrismDataPageHooks {
  CPropertyPage* (*make)(CPrismMapSheet* sheet) = nullptr;
  void (*load)(CPropertyPage* page, CPrismMapSheet* sheet) = nullptr;
  bool (*take)(CPropertyPage* page, CPrismMapSheet* sheet) = nullptr;
  void (*destroy)(CPropertyPage* page) = nullptr;
  // The worksheet the page shows; the page's data file, ID column, limits
  // and variable into the layer and the settings (the file linked with
  // undo; a page no window loaded takes the sheet's state first).
  LXWksDoc* (*worksheet)(CPropertyPage* page) = nullptr;
  void (*apply)(CPropertyPage* page) = nullptr;
};
void SetPrismDataPageHooks(const PrismDataPageHooks& hooks);

// The interactive branch of the prism map's create-or-edit entry.
bool RunPrismMapSheet(PlotLayer* layer, const char* dataPath);
// The layer's ID column, map type, data columns and every area's bounds and
// centroid recorded for undo (the render rewrites the last two).
void RecordPrismMapLayerUndo(PlotLayer* layer);
