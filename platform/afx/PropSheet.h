// Property sheets and pages.
//
// A sheet shows one page at a time under its tabs, with OK, Cancel and
// Apply. Pages are made when first shown. Leaving a page runs its
// OnKillActive (data exchange), and a refusal keeps it shown. Apply runs
// OnApply of the pages marked changed (SetModified); OK runs OnApply of every
// page that was made, then closes; Cancel asks OnQueryCancel of the pages
// and closes without applying anything.
#pragma once

#include <vector>

#include "afx/Dialog.h"

class CPropertySheet;

#define PSH_NOAPPLYNOW 0x00000080
#define PSH_HASHELP 0x00000200
#define PSBTN_OK 1
#define PSBTN_CANCEL 5
#define PSBTN_APPLYNOW 4
#define AFX_IDC_TAB_CONTROL 0x3020

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)
 public:
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  // A page that goes before its sheet leaves the sheet first, so the sheet
  // never reaches a page that has gone.
  ~CPropertyPage() override;

  virtual BOOL OnSetActive();
  virtual BOOL OnKillActive();
  virtual BOOL OnApply();  // default: OnOK, then TRUE
  virtual void OnReset();  // default: OnCancel
  virtual BOOL OnQueryCancel() { return TRUE; }
  void OnOK() override {}
  void OnCancel() override {}
  void SetModified(BOOL bChanged = TRUE);
  BOOL IsModified() const { return m_bModified; }
  CPropertySheet* GetSheet() const { return m_pSheet; }
  CString m_strCaption;  // the tab text (the template's caption by default)

 private:
  friend class CPropertySheet;
  CPropertySheet* m_pSheet = nullptr;
  BOOL m_bModified = FALSE;
  BOOL m_bFirstSetActive = TRUE;
};

struct PROPSHEETHEADER_LX {
  DWORD dwFlags = 0;
  UINT nStartPage = 0;
};

class CPropertySheet : public CDialog {
  DECLARE_DYNAMIC(CPropertySheet)
 public:
  explicit CPropertySheet(const char* pszCaption = nullptr, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage* pPage);
  void RemovePage(CPropertyPage* pPage);
  void RemovePage(int nPage);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPropertyPage* GetPage(int nPage) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const { return m_nActive; }
  int GetPageIndex(CPropertyPage* pPage) const;
  BOOL SetActivePage(int nPage);
  BOOL SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }
  void SetTitle(const char* lpszText);
  CTabCtrl* GetTabControl() const;
  BOOL PressButton(int nButton);
  // Runs Apply now (what the Apply button does); false when a page refused.
  BOOL ApplyNow();

  INT_PTR DoModal() override;
  BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = (DWORD)-1, DWORD dwExStyle = 0);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  PROPSHEETHEADER_LX m_psh;
  CString m_strCaption;

 private:
  friend class CPropertyPage;
  void UpdateApply();
  BOOL MakeWindow(CWnd* pParent);
  void RegisterSheetTemplate();
  std::vector<CPropertyPage*> m_pages;
  int m_nActive = -1;
  UINT m_nTemplateId = 0;
};
