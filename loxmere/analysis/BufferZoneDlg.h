// "Buffer Zone Settings" (dialog 504) and the command that asks for the
// kinds, the width and the tolerance of buffer zones (command 1123).
#pragma once

#include <cstdint>

#include "VoDivUze3/SpinCtrls.h"
#include "attributes/DialogBases.h"

class CBufferZoneDlg : public CLXDialog {
  DECLARE_DYNAMIC(CBufferZoneDlg)
 public:
  explicit CBufferZoneDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // The kind bits from the three boxes, then the base's OK.
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Button 108: the tolerance back to 0.01.
  void OnDefaultTolerance();

  vkc::CSpinDoubleCtrl m_spin;
  double m_width = 0;
  double m_tolerance = 0.01;
  std::uint16_t m_kinds = 0;
};

// The handler of command 1123: the dialog with the remembered kinds
// ("bzFlags") and width ("bzDist"), both stored again on OK, then the zones.
// false on Cancel or when no zone was made.
bool RunBufferZoneCommand();
