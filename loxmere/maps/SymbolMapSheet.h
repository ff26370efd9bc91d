// The "Symbol Map" property sheet and its "Symbol Options" page (dialog
// 566): it works on an edit copy of the layer's symbol record and writes it
// back on OK or Apply, each one undo step "Map". Loading, the data ranges
// and Apply need no window (automation builds, loads and applies it).
#pragma once

#include <memory>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/OwnerDraw.h"
#include "VoDivUze3/SpinCtrls.h"
#include "attributes/DialogBases.h"
#include "maps/MapTypeProtocol.h"

class LXWksDoc;
class PlotLayer;
class SymbolMapData;
class CSymbolMapSheet;
namespace vkc {
class CFontTable;
}

// The "Symbol Origin" dialog (567): the point of the symbol's square put on
// its anchor, in percent from the left and from the top, on two bars of
// 0..100; OK keeps the working pair.
class CSymbolOriginDlg : public CLXDialog {
 public:
  enum Step { LINE_LESS, LINE_MORE, PAGE_LESS, PAGE_MORE, THUMB };
  CSymbolOriginDlg(int originX, int originY, CWnd* parent);
  // A bar's new value after a step (the thumb's position for THUMB),
  // clamped to 0..100.
  static int Scroll(int value, Step step, int thumb = 0);
  // Moves bar 101 (x) or 103 (y) and shows "X: %.2f" / "Y: %.2f".
  void ScrollBar(int bar, Step step, int thumb = 0);

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  int m_originX, m_originY;  // kept on OK
  int m_workX, m_workY;
  // The symbol of the sample and the fonts it is drawn with.
  const MARKERBUNDLE* m_marker = nullptr;
  const vkc::CFontTable* m_fonts = nullptr;

 private:
  void ShowValues();
  vkc::CDrawnWnd m_sample;
};

class CSymbolOptionsPage : public CPropertyPage {
 public:
  explicit CSymbolOptionsPage(CSymbolMapSheet* sheet);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // The angle data limits again from the page's choices: 5098 and OK and
  // Apply disabled when the column has no data.
  bool ComputeAngleRange();
  // The angle column list from the sheet's worksheet, the edit copy's
  // column selected (the first numeric one when the list lacks it).
  void FillAngleColumns();
  void ShowLimits();

 private:
  void EnableGroups();

  CSymbolMapSheet* m_sheet;
  std::vector<int> m_angleColumns;
  bool m_filling = false;
  vkc::CDrawnWnd m_sample;
  vkc::CSpinDoubleCtrl m_minSpin, m_maxSpin, m_xSpin, m_ySpin;   // page lengths
  vkc::CSpinIntCtrl m_fixedSpin, m_minAngleSpin, m_maxAngleSpin;  // degrees
  vkc::CColorButton m_negativeFill, m_negativeLine;                // colours of negative data
};

class CSymbolMapSheet : public CLXPropertySheet {
 public:
  CSymbolMapSheet(PlotLayer* layer, vkc::CFontTable* fonts, CWnd* parent);
  ~CSymbolMapSheet() override;

  // The undo step's two halves (the map road).
  void BeginUndoStep();
  void RecordClassesForUndo();
  // The edit copy from the layer's record, or for a new map from the
  // settings (fixed values in an automation call) with the ID and variable
  // columns given (-1: the layer's or the stored ones). True when the size
  // variable has data (computed silently).
  bool InitFromLayer(int idColumn, int variableColumn);
  bool ComputeDataRange(bool silent);
  bool ComputeRotationRange(bool silent);
  // Told by the data page: kind 0 after it took another data file (the
  // angle column is chosen again in it and, when the angle follows it
  // proportionally, its data range computed with its message). True.
  bool OnDataPageChange(int kind);
  // The columns the pages offer: the data page's worksheet's (the file it
  // took, which the layer links on Apply) or the layer's.
  std::vector<LayerColumn> GetColumns() const;
  // The edit copy into the layer; false leaves the layer unchanged.
  bool Apply();
  bool AppliedOnOK() const { return m_okPressed; }

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  bool SavePosition(UINT nCommandId) override;
  void EnableOkAndApply(bool on);

  SymbolMapData* GetEditCopy() const { return m_edit.get(); }
  PlotLayer* GetLayer() const { return m_layer; }
  vkc::CFontTable* GetFonts() const { return m_fonts; }
  CSymbolOptionsPage& GetOptionsPage() { return m_options; }
  CPropertyPage* GetDataPage() const { return m_dataPage; }

  // The data choices (the shared data page's part): ID column and user limits.
  int m_idColumn = 0;
  double m_userMin = 0.0, m_userMax = 0.0;

 private:
  bool CheckColumnHasData();
  bool TakeDataPage();
  // The worksheet the data page took when the layer does not link it yet.
  LXWksDoc* ChosenWorksheet() const;

  PlotLayer* m_layer;
  CPropertyPage* m_dataPage = nullptr;
  vkc::CFontTable* m_fonts;
  std::unique_ptr<SymbolMapData> m_edit;
  CSymbolOptionsPage m_options;
  bool m_loaded = false;
  bool m_okPressed = false;
};

// The shared "Data" page of the data-link commands, put before the options
// by the library of the sheets: made with the sheet, loaded from the sheet's
// ID column, user limits and the edit copy's variable once the sheet has
// its edit copy, and taken back before OK and "&Apply" (false keeps the
// sheet open).
struct SymbolDataPageHooks {
  CPropertyPage* (*make)(CSymbolMapSheet* sheet) = nullptr;
  void (*load)(CPropertyPage* page, CSymbolMapSheet* sheet) = nullptr;
  bool (*take)(CPropertyPage* page, CSymbolMapSheet* sheet) = nullptr;
  void (*destroy)(CPropertyPage* page) = nullptr;
  // The worksheet the page shows; the page's data file, ID column, limits
  // and variable into the layer and the settings (the file linked with
  // undo; a page no window loaded takes the sheet's state first).
  LXWksDoc* (*worksheet)(CPropertyPage* page) = nullptr;
  void (*apply)(CPropertyPage* page) = nullptr;
};
void SetSymbolDataPageHooks(const SymbolDataPageHooks& hooks);

// The interactive branch of the symbol map's create-or-edit entry.
bool RunSymbolMapSheet(PlotLayer* layer, const char* dataPath);
