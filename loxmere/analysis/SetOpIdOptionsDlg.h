// The identifier options dialog of the commands that make areas from areas
// (dialog 623): the layer the results go to, their line (and fill), how
// they are named, and whether the sources stay.
#pragma once

#include <string>

#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/OwnerDraw.h"
#include "afx/WinDefs.h"
#include "analysis/SetOpIdOptions.h"
#include "attributes/DialogBases.h"

class PlotLayer;

class CSetOpOfAreaDlg : public CLXDialog {
  DECLARE_DYNAMIC(CSetOpOfAreaDlg)
 public:
  explicit CSetOpOfAreaDlg(CWnd* parent = nullptr);
  // The dialogs of the other creating commands share the identifier part
  // (controls 102 to 118) and the layer choice: their template, the ids of
  // the layer box, the layer list and the keep box.
  CSetOpOfAreaDlg(UINT templateId, int otherLayerId, int layersId, int keepId, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The enabled state of the identifier controls after a method or flag
  // change; method 1 with no flag sets all four.
  void UpdateControls();
  // The options as the workers take them.
  SetOpIdOptions Options() const;

  std::string m_caption;
  bool m_hideKeepSources = false;
  bool m_lineOnly = false;
  bool m_markerSample = false;  // the sample shows and edits m_marker
  const char* m_thirdMethod = "Source IDs";  // null: two methods only
  int m_idMethod = 0;
  int m_indexStart = 0;  // -1: none (an empty box)
  bool m_flags[4] = {false, false, false, false};
  std::string m_prefix[4], m_suffix[4];
  LINEBUNDLE m_line{};
  FILLBUNDLE m_fill{};
  MARKERBUNDLE m_marker{};
  bool m_keepSourceObjects = false;
  bool m_placeOnAnotherLayer = false;
  PlotLayer* m_targetLayer = nullptr;  // none: "[New Layer]"

 protected:
  // Fills the method list with the current third item and selects m_idMethod
  // (a method no longer offered falls back to "No ID").
  void FillMethods();
  void RedrawSample();
  // The owner-draw record of a swatch button's whole face, its frame drawn.
  static DRAWITEMSTRUCT SwatchItem(HDC hdc, const RECT& rect, int id);
  int m_otherLayerId = 119, m_layersId = 121, m_keepId = 122;
  int m_sampleId = 101, m_sampleLabelId = 100;

 private:
  void EditSample();
  vkc::CDrawnWnd m_sample;
};

// The remembered values of one command while the program runs.
struct SetOpCommandValues {
  int idMethod = 0;
  int indexStart = 0;
  bool flags[4] = {false, false, false, false};
  bool keepSourceObjects = false;
};

// Opens the dialog with the remembered values (line and fill from the
// settings chLine and chFill, written back on OK); on OK the values are
// remembered and *target is the chosen layer with "Place objects on
// another layer" (null: a new layer), else the active layer. false on
// Cancel.
bool AskSetOpOptions(const char* caption, SetOpCommandValues& values, CSetOpOfAreaDlg& dlg, PlotLayer** target);
