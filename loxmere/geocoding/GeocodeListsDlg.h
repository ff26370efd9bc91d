// "Address Abbreviation Lists" (dialog 605): the substitution pairs, the
// strings removed and the strings after which an address is cut, of the
// user's STREET.ABB; OK writes them back, the default list STREET.DEF can
// replace them. CAbbrevListCtrl is its editable list.
#pragma once

#include <string>

#include "attributes/DialogBases.h"
#include "geocoding/GeoCoding.h"
#include "shell/EditListCtrl.h"

class CAbbrevListCtrl : public CEditListCtrl {
public:
  void SetupOneColumn(const char* title, int width);
  void SetupTwoColumns(const char* title0, int width0, const char* title1, int width1);
  void AddItem(const char* text, int position);
  void AddPair(const char* text0, const char* text1, int position);
  void SelectOnly(int position);
  int GetSelectedItem() const;
  void OpenNewEntry();

  void OnLButtonDown(UINT nFlags, POINT point);
  void OnLButtonDblClk(UINT nFlags, POINT point);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()
};

class CAddressAbbreviationDlg : public CLXDialog {
public:
  explicit CAddressAbbreviationDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* pDX) override;

  CGeocoder& Rules() { return m_rules; }
  // The list file the dialog edits and the default list (tests put their
  // own; empty: the data-file search finds STREET.ABB and STREET.DEF).
  std::string m_listPath, m_defaultPath;

private:
  void Fill();
  CGeocoder m_rules;
  CAbbrevListCtrl m_subs, m_removes, m_truncations;
};
