/*
 * Runs tabbed dialogs whose pages are dialogs of their own. The sheet registers a template for its
 * tab control and buttons, creates its window from it and puts the pages in a stacked layout; a
 * page's window is made only when the page is first activated. SetActivePage is the one path for
 * switching, whether from code, a tab click or a refused page. Leaving a page goes through
 * OnKillActive, which can veto, and OK and Apply call OnApply on the created pages. The sheet
 * never deletes its page objects.
 */
#include "afx/PropSheet.h"

#include <QStackedLayout>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidget>

#include "afx/WndQt.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CDialog)

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate) {
  // The caption comes from the string resource first, then from the page's template. It may still
  // be empty here; TabText tries the template again when the tab is made.
  if (nIDCaption)
    if (const char* s = AfxLoadString(nIDCaption)) m_strCaption = s;
  if (m_strCaption.IsEmpty())
    if (const CDialogTemplate* t = AfxFindDialogTemplate(nIDTemplate)) m_strCaption = t->caption;
}

// The first activation only clears the flag; later ones copy the members back into the controls,
// so values changed while another page was shown appear.
BOOL CPropertyPage::OnSetActive() {
  if (m_bFirstSetActive)
    m_bFirstSetActive = FALSE;
  else
    UpdateData(FALSE);
  return TRUE;
}
// A failed transfer returns false, which keeps this page active in SetActivePage and stops
// ApplyNow and OnOK.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}
void CPropertyPage::OnReset() { OnCancel(); }
void CPropertyPage::SetModified(BOOL b) {
  m_bModified = b;
  if (m_pSheet) m_pSheet->UpdateApply();
}

// ---------------------------------------------------------------------------
namespace {
UINT NextSheetTemplateId() {
  // Each sheet takes its own id: the first gets 0x7F00, the next 0x7F01.
  static UINT next = 0x7F00;
  return next++;
}
}  // namespace

CPropertySheet::CPropertySheet(const char* caption, CWnd* parent, UINT iSelectPage)
    : CDialog(0, parent), m_strCaption(caption ? caption : "") {
  m_psh.nStartPage = iSelectPage;
}
CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* parent, UINT iSelectPage) : CDialog(0, parent) {
  if (const char* s = AfxLoadString(nIDCaption)) m_strCaption = s;
  m_psh.nStartPage = iSelectPage;
}
// Page and sheet may be destroyed in either order: a page takes itself out of its sheet, and a
// dying sheet clears m_pSheet so that its pages do not call back into it.
CPropertyPage::~CPropertyPage() {
  if (m_pSheet) m_pSheet->RemovePage(this);
}

CPropertySheet::~CPropertySheet() {
  for (CPropertyPage* p : m_pages) {
    p->DestroyWindow();
    p->m_pSheet = nullptr;
  }
  DestroyWindow();
}

namespace {
// The page's tab text: its caption, else its template's (the template may
// be registered only after the page object was made).
const CString& TabText(CPropertyPage* p) {
  if (p->m_strCaption.IsEmpty())
    if (const CDialogTemplate* t = AfxFindDialogTemplate(p->m_nIDTemplate)) p->m_strCaption = t->caption;
  return p->m_strCaption;
}
}  // namespace

void CPropertySheet::AddPage(CPropertyPage* p) {
  p->m_pSheet = this;
  m_pages.push_back(p);
  // The page is already in m_pages, so the count less one is its index. Before the window exists
  // there is no tab control, and OnInitDialog inserts the tabs.
  if (CTabCtrl* tab = GetTabControl()) tab->InsertItem(GetPageCount() - 1, TabText(p));
}
void CPropertySheet::RemovePage(CPropertyPage* p) { RemovePage(GetPageIndex(p)); }
void CPropertySheet::RemovePage(int n) {
  if (n < 0 || n >= GetPageCount()) return;
  CPropertyPage* p = m_pages[static_cast<size_t>(n)];
  p->DestroyWindow();
  p->m_pSheet = nullptr;
  m_pages.erase(m_pages.begin() + n);
  if (CTabCtrl* tab = GetTabControl()) tab->DeleteItem(n);
  if (m_nActive == n) {
    // Reset first, or SetActivePage could take the next page for the one already shown: removing
    // active page 1 of three selects index 1 again, now a different page.
    m_nActive = -1;
    if (m_hWnd && !m_pages.empty()) SetActivePage(std::min(n, GetPageCount() - 1));
  } else if (m_nActive > n) {
    // The active page moved down one place: with page 2 active, removing page 0 makes it page 1.
    --m_nActive;
  }
}
CPropertyPage* CPropertySheet::GetPage(int n) const {
  return n >= 0 && n < GetPageCount() ? m_pages[static_cast<size_t>(n)] : nullptr;
}
CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(m_nActive); }
int CPropertySheet::GetPageIndex(CPropertyPage* p) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (m_pages[static_cast<size_t>(i)] == p) return i;
  return -1;
}
CTabCtrl* CPropertySheet::GetTabControl() const {
  return static_cast<CTabCtrl*>(m_hWnd ? GetDlgItem(AFX_IDC_TAB_CONTROL) : nullptr);
}
void CPropertySheet::SetTitle(const char* s) {
  m_strCaption = s ? s : "";
  if (m_hWnd) SetWindowText(m_strCaption);
}

BOOL CPropertySheet::SetActivePage(int n) {
  CPropertyPage* next = GetPage(n);
  if (!next) return FALSE;
  // Without a window the choice is only stored, for OnInitDialog to use.
  if (!m_hWnd) {
    m_psh.nStartPage = static_cast<UINT>(n);
    return TRUE;
  }
  if (n == m_nActive) return TRUE;
  if (CPropertyPage* cur = GetActivePage()) {
    if (!cur->OnKillActive()) {
      // After a tab click the control already shows the new tab, so a veto has to put the old one
      // back.
      if (CTabCtrl* tab = GetTabControl()) tab->SetCurSel(m_nActive);
      return FALSE;
    }
  }
  QWidget* sheetW = lxafx::WidgetOf(this);
  auto* stack = sheetW->findChild<QStackedLayout*>("lxpages");
  // Pages never visited have no window; ApplyNow, OnOK and OnCancel skip them by the same test.
  if (!next->GetSafeHwnd()) {
    if (!next->CreateFromTemplate(next->m_nIDTemplate, this, true)) return FALSE;
    stack->addWidget(lxafx::WidgetOf(next));
  }
  stack->setCurrentWidget(lxafx::WidgetOf(next));
  for (CPropertyPage* p : m_pages)
    if (p->GetSafeHwnd()) p->ShowWindow(p == next ? SW_SHOW : SW_HIDE);
  // Set before the tab is selected, so a selection notice arising from that would find the page
  // already active and return.
  m_nActive = n;
  if (CTabCtrl* tab = GetTabControl()) tab->SetCurSel(n);
  next->OnSetActive();
  return TRUE;
}

void CPropertySheet::RegisterSheetTemplate() {
  // The id is kept for the sheet's life, while the template is built anew for each opening and so
  // follows the current title and flags.
  if (!m_nTemplateId) m_nTemplateId = NextSheetTemplateId();
  CDialogTemplate t;
  t.id = m_nTemplateId;
  t.caption = m_strCaption;
  auto add = [&](const char* cls, int id, const char* text, DWORD style) {
    CDialogItemTemplate i;
    i.className = cls;
    i.id = id;
    i.text = text;
    i.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | style;
    t.items.push_back(i);
  };
  add("SysTabControl32", AFX_IDC_TAB_CONTROL, "", 0);
  add("Button", IDOK, "OK", BS_DEFPUSHBUTTON);
  add("Button", IDCANCEL, "Cancel", BS_PUSHBUTTON);
  // Starts disabled; UpdateApply enables it once a page is marked modified.
  if (!(m_psh.dwFlags & PSH_NOAPPLYNOW)) add("Button", ID_APPLY_NOW, "&Apply", BS_PUSHBUTTON | WS_DISABLED);
  if (m_psh.dwFlags & PSH_HASHELP) add("Button", IDHELP, "Help", BS_PUSHBUTTON);
  AfxRegisterDialogTemplate(t);
  m_nIDTemplate = m_nTemplateId;
}

BOOL CPropertySheet::MakeWindow(CWnd* parent) {
  RegisterSheetTemplate();
  return CreateFromTemplate(m_nTemplateId, parent, false);
}

BOOL CPropertySheet::OnInitDialog() {
  QWidget* w = lxafx::WidgetOf(this);
  auto* outer = qobject_cast<QVBoxLayout*>(w->layout());
  auto* stack = new QStackedLayout;
  // SetActivePage finds the stack by this name, so it must be set before the start page is
  // activated below.
  stack->setObjectName("lxpages");
  outer->insertLayout(1, stack, 1);
  CTabCtrl* tab = GetTabControl();
  for (int i = 0; i < GetPageCount(); ++i) tab->InsertItem(i, TabText(m_pages[static_cast<size_t>(i)]));
  // the tabs were laid out before they had any: they keep their own height
  if (auto* bar = qobject_cast<QTabBar*>(lxafx::WidgetOf(tab))) bar->setMinimumHeight(bar->sizeHint().height());
  int start = static_cast<int>(m_psh.nStartPage);
  // A start page past the end falls back to the first: 5 with three pages gives 0.
  if (start >= GetPageCount()) start = 0;
  SetActivePage(start);
  w->adjustSize();
  return TRUE;
}

INT_PTR CPropertySheet::DoModal() {
  // Refuses a sheet that is already open or has no pages.
  if (m_hWnd || m_pages.empty()) return -1;
  m_bModal = true;
  RegisterSheetTemplate();
  INT_PTR r = CDialog::DoModal();
  // The page objects outlive the run, but their windows go, so the next run creates them again.
  // With m_nActive left as it was, SetActivePage would return early for the same start page and
  // show nothing.
  for (CPropertyPage* p : m_pages) p->DestroyWindow();
  m_nActive = -1;
  return r;
}

// The two style arguments are ignored.
BOOL CPropertySheet::Create(CWnd* parent, DWORD, DWORD) {
  m_bModal = false;
  if (!MakeWindow(parent)) return FALSE;
  ShowWindow(SW_SHOW);
  return TRUE;
}

void CPropertySheet::UpdateApply() {
  if (!m_hWnd) return;
  bool any = false;
  for (CPropertyPage* p : m_pages) any = any || p->m_bModified;
  if (CWnd* apply = GetDlgItem(ID_APPLY_NOW)) apply->EnableWindow(any);
}

// Lets the active page store its controls first, then applies the modified pages in order. A
// refusal brings that page to the front and stops; the pages before it stay applied with their
// flags cleared.
BOOL CPropertySheet::ApplyNow() {
  CPropertyPage* cur = GetActivePage();
  if (cur && !cur->OnKillActive()) return FALSE;
  for (int i = 0; i < GetPageCount(); ++i) {
    CPropertyPage* p = m_pages[static_cast<size_t>(i)];
    if (!p->GetSafeHwnd() || !p->m_bModified) continue;
    if (!p->OnApply()) {
      SetActivePage(i);
      return FALSE;
    }
    p->m_bModified = FALSE;
  }
  UpdateApply();
  // OnKillActive ran above although the page stays in front, so it is activated again.
  if (cur && cur->GetSafeHwnd()) cur->OnSetActive();
  return TRUE;
}

// Unlike ApplyNow, this calls OnApply on pages with a window even when they are not modified. The
// sheet closes only if none refuses.
void CPropertySheet::OnOK() {
  CPropertyPage* cur = GetActivePage();
  if (cur && !cur->OnKillActive()) return;
  for (int i = 0; i < GetPageCount(); ++i) {
    CPropertyPage* p = m_pages[static_cast<size_t>(i)];
    if (!p->GetSafeHwnd()) continue;
    if (!p->OnApply()) {
      SetActivePage(i);
      return;
    }
    p->m_bModified = FALSE;
  }
  if (m_bModal) EndDialog(IDOK); else DestroyWindow();
}

void CPropertySheet::OnCancel() {
  // The pages are asked before any is reset, so one refusal leaves them all untouched.
  for (CPropertyPage* p : m_pages)
    if (p->GetSafeHwnd() && !p->OnQueryCancel()) return;
  for (CPropertyPage* p : m_pages)
    if (p->GetSafeHwnd()) p->OnReset();
  if (m_bModal) EndDialog(IDCANCEL); else DestroyWindow();
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == ID_APPLY_NOW && HIWORD(wParam) == BN_CLICKED) {
    // A handler that takes the command here replaces ApplyNow.
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    ApplyNow();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (hdr->idFrom == AFX_IDC_TAB_CONTROL && hdr->code == TCN_SELCHANGE) {
    SetActivePage(GetTabControl()->GetCurSel());
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

// Commands are posted, not run in place, so the caller's code continues before the sheet acts or
// closes. TRUE means the button is known, not that its action succeeded.
BOOL CPropertySheet::PressButton(int b) {
  switch (b) {
    case PSBTN_OK: PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); return TRUE;
    case PSBTN_CANCEL: PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); return TRUE;
    case PSBTN_APPLYNOW: PostMessage(WM_COMMAND, MAKEWPARAM(ID_APPLY_NOW, BN_CLICKED), 0); return TRUE;
    default: return FALSE;
  }
}
