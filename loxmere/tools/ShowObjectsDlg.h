// The Show Objects dialog (565) of command 1034: which kinds of objects the
// active layer draws, and whether the map theme of hidden objects is drawn.
#pragma once

#include "attributes/DialogBases.h"
#include "win/types.h"

class CPlotDoc;

// The kinds the dialog offers: 0 area ... 14 scale (check boxes 100 + kind).
constexpr int kShowObjectKinds = 15;

class CShowObjectsDlg : public CLXDialog {
  DECLARE_DYNAMIC(CShowObjectsDlg)
 public:
  explicit CShowObjectsDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  // Bit k of the set from box 100 + k (the other bits kept), the default
  // settings swArea ... swScale written, the flag from box 122.
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  DWORD m_shownKinds = 0;
  bool m_themeOfHidden = false;
};

// Command 1034: the dialog on the active layer's shown kinds and its theme
// flag; after OK the layer draws the new set. False when cancelled or when
// the document has no active layer.
bool ShowObjectsCommand(CPlotDoc* doc);
