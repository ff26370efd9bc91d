/*
 * Keeps documents and views linked from both sides: the document lists the view, and the view's
 * m_pDocument points back. AddView and RemoveView change both sides together and then call
 * OnChangedViewList; the destructor of either object undoes the link, so the survivor holds no
 * pointer to a destroyed one. Title changes and updates travel from the document to its views,
 * while a command that a view does not handle travels on to its document.
 */
#include "afx/DocView.h"

#include "afx/Exceptions.h"
#include "afx/Frame.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CView, CWnd)

CDocument::~CDocument() {
  // Clears the back pointers directly instead of calling RemoveView, so OnChangedViewList is not
  // called. A view destroyed later finds a null m_pDocument and leaves this document alone.
  POSITION pos = m_viewList.GetHeadPosition();
  while (pos) static_cast<CView*>(m_viewList.GetNext(pos))->m_pDocument = nullptr;
  m_viewList.RemoveAll();
}

void CDocument::SetTitle(const char* lpszTitle) {
  m_strTitle = lpszTitle;
  // the windows on the document show its new title
  for (POSITION pos = GetFirstViewPosition(); pos;)
    if (CView* view = GetNextView(pos))
      if (CFrameWnd* frame = view->GetSafeHwnd() ? view->GetParentFrame() : nullptr) frame->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(const char* lpszPathName, bool) {
  m_strPathName = lpszPathName;
  const std::string& s = m_strPathName.str();
  size_t slash = s.find_last_of('/');
  // "/home/plan.txt" gives the title "plan.txt"; a path without a slash is the title as a whole.
  SetTitle(slash == std::string::npos ? s.c_str() : s.c_str() + slash + 1);
}

CView* CDocument::GetNextView(POSITION& rPosition) const {
  return static_cast<CView*>(m_viewList.GetNext(rPosition));
}

void CDocument::AddView(CView* pView) {
  if (!pView) AfxThrowInvalidArgException();
  // Adding a view twice is harmless: the list must hold it once, or it would be updated twice.
  if (pView->m_pDocument == this) return;
  if (pView->m_pDocument) AfxThrowInvalidArgException();
  m_viewList.AddTail(pView);
  pView->m_pDocument = this;
  OnChangedViewList();
}

void CDocument::RemoveView(CView* pView) {
  if (!pView || pView->m_pDocument != this) return;
  POSITION pos = m_viewList.Find(pView);
  if (pos) m_viewList.RemoveAt(pos);
  pView->m_pDocument = nullptr;
  OnChangedViewList();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
  POSITION pos = m_viewList.GetHeadPosition();
  while (pos) {
    CView* pView = static_cast<CView*>(m_viewList.GetNext(pos));
    if (pView != pSender) pView->OnUpdate(pSender, lHint, pHint);
  }
}

CView::~CView() {
  // a frame never keeps a view that is gone as its active view
  if (m_pActiveIn) m_pActiveIn->ForgetActiveView(this);
  if (m_pDocument) m_pDocument->RemoveView(this);
}

void CView::OnActivateView(BOOL bActivate, CView*, CView*) {
  if (!bActivate || !m_hWnd) return;
  CWnd* top = GetTopLevelParent();
  if (top && top == CWnd::GetActiveWindow()) SetFocus();
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
