// Command targets, documents and views (the part without windows).
//
// A document keeps the list of its views; a view belongs to at most one
// document. AddView sets the view's m_pDocument, RemoveView clears it, and a
// view being destroyed leaves its document's list.
#pragma once

#include "afx/CString.h"
#include "afx/Collections.h"
#include "afx/Object.h"
#include "win/types.h"
#include "afx/CmdTarget.h"
#include "afx/Wnd.h"

class CArchive;
class CDocument;
class CFrameWnd;
class CView;
class CDocTemplate;

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)
 public:
  CDocument() = default;
  ~CDocument() override;  // detaches the views that are still attached

  // Title and path. SetPathName also makes the file name the title.
  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(const char* lpszTitle);
  const CString& GetPathName() const { return m_strPathName; }
  virtual void SetPathName(const char* lpszPathName, bool bAddToMRU = true);
  virtual void ClearPathName() { m_strPathName.Empty(); }

  virtual bool IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(bool bModified = true) { m_bModified = bModified; }

  // Views
  virtual POSITION GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
  virtual CView* GetNextView(POSITION& rPosition) const;
  void AddView(CView* pView);     // the view must not belong to another document
  void RemoveView(CView* pView);  // a view of another document is left alone
  // Calls OnUpdate of every view except pSender.
  void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);
  // Called after a view was added or removed.
  virtual void OnChangedViewList() {}

  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

  void Serialize(CArchive& ar) override {}

  CString m_strTitle;
  CString m_strPathName;
  CDocTemplate* m_pDocTemplate = nullptr;
  CPtrList m_viewList;
  bool m_bModified = false;
};

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  CView() = default;
  ~CView() override;  // leaves its document's list of views

  CDocument* GetDocument() const { return m_pDocument; }
  // Commands: the view's own map, then its document's.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {}
  // The view becomes (bActivate) or stops being its frame's active view;
  // pActivateView is the view that is active afterwards, pDeactiveView the
  // one that was before (either may be null). An activated view takes the
  // focus while its top-level window is the active one.
  virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);

  CDocument* m_pDocument = nullptr;

 private:
  friend class CFrameWnd;
  CFrameWnd* m_pActiveIn = nullptr;  // the frame whose active view this is
};
