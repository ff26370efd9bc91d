// The line and fill pages of the object property sheets, on the templates
// of the attribute library's line and fill dialogs with their OK and
// Cancel hidden. The sheet sets the record copy and table (and for the
// line page the line ends, when the objects have them) before it runs and
// reads the record and the change mask afterwards; a page that was never
// shown reports no change.
#pragma once

#include "VoDivUze3/AttribDialogs.h"
#include "afx/PropSheet.h"

class CLXLinePropPage : public CPropertyPage, public vkc::CLineEditing {
 public:
  CLXLinePropPage();
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnKillActive() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // Whether the last OnOK took the page's values.
  bool Committed() const { return m_committed; }

 private:
  void DoDataExchange(CDataExchange* pDX) override { ExchangeLineData(pDX); }
  LINEBUNDLE m_before;
  bool m_committed = false;
};

class CLXFillPropPage : public CPropertyPage, public vkc::CFillEditing {
 public:
  CLXFillPropPage();
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnKillActive() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  bool Committed() const { return m_committed; }

 private:
  void DoDataExchange(CDataExchange* pDX) override { ExchangeFillData(pDX); }
  FILLBUNDLE m_before;
  bool m_committed = false;
};
