// The worksheet document and view. A CWksDoc owns one engine sheet through a
// hidden sheet window; each CWksView is a window of the engine's grid class
// attached to that sheet, so the engine paints and edits the cells while
// these classes add commands, undo texts and notifications.
#pragma once

#include <string>

#include "afx/DocView.h"
#include "afx/Frame.h"
#include "worksheet/WksPrintSettings.h"

class CCmdUI;

class CWksDoc : public CDocument {
  DECLARE_DYNCREATE(CWksDoc)
 public:
  CWksDoc();  // makes the sheet window (a resource exception when it cannot)
  ~CWksDoc() override;

  HWND GetSheetWindow() const { return m_sheetWindow.GetSafeHwnd(); }
  bool IsModified() override;
  void SetModifiedFlag(bool bModified = true) override;
  virtual void DeleteContents();
  // Storing writes the sheet's used cells in the format of the file's
  // extension (else the sheet's own format); loading reads the file into
  // the sheet (WksFiles.cpp). A failure is reported and thrown.
  void Serialize(CArchive& ar) override;
  // Moves the sheet window onto a fresh, empty sheet, so that the views and
  // windows still showing the old sheet do not keep this document's cells.
  virtual void OnCloseDocument();
  virtual LRESULT OnEngineNotify(int code, void* data);
  // The title "file!sheet" when the sheet was picked from a workbook of
  // several sheets; other files keep their plain title.
  void UpdateSheetTitle();
  // The base's path and title, then the workbook title above.
  void SetPathName(const char* lpszPathName, bool bAddToMRU = true) override;
  // Every view shows the document's sheet again (after the sheet window
  // moved onto another sheet).
  void ReattachViews();
  int* GetOpenFlags() { return &m_openFlags; }
  std::string* GetOpenOptions() { return &m_openOptions; }
  void SetOpenOptions(const char* options) { m_openOptions = options ? options : ""; }

  // The document's print settings (their two blocks belong to it).
  WksPrintSettings& GetPrintSettings() { return m_printSettings; }
  // Takes a copy of the record with both blocks duplicated; the old blocks
  // are freed only when the copy succeeded.
  bool SetPrintSettings(const WksPrintSettings& settings);

  int m_saveFormat = -3;
  const char* m_saveOptions = nullptr;

 private:
  CWnd m_sheetWindow;
  WksPrintSettings m_printSettings;
  std::string m_openOptions;
  int m_openFlags = 3;
};

class CWksView : public CView {
  DECLARE_DYNCREATE(CWksView)
 public:
  CWksView() = default;
  ~CWksView() override;
  CWksDoc* GetWksDocument() const;
  // The window of the grid class, attached to the document's sheet; FALSE
  // without a document or when the attach fails.
  BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
              CWnd* pParentWnd, UINT nID) override;
  virtual LRESULT OnEngineNotify(int code, void* data);
  // The help topic under a client point (areas 9..17 of the engine's hit test).
  DWORD HelpTopicAt(POINT client) const;
  // Context help mode: the topic under the clicked point (lParam).
  LRESULT OnHelpHitTest(WPARAM, LPARAM lParam);

  // Commands
  void OnEditUndo();
  void OnEditRedo();
  void OnUpdateEditUndo(CCmdUI* pCmdUI);
  void OnUpdateEditRedo(CCmdUI* pCmdUI);
  void OnEditClear();
  void OnEditInsert();
  void OnEditDelete();
  void OnEditCopy();
  void OnEditCut();
  void OnEditPaste();
  void OnEditPasteSpecial();
  void OnUpdateEditPaste(CCmdUI* pCmdUI);
  void OnUpdateEditPasteSpecial(CCmdUI* pCmdUI);
  void OnUpdateEditCopy(CCmdUI* pCmdUI);
  void OnMerge();
  void OnTextToNumber();
  void OnNumberToText();
  void OnSort();
  void OnStatistics();
  void OnTransform();
  void OnColumnWidth();
  void OnRowHeight();
  void OnFind();
  void OnFindNext();
  void OnReplace();
  void OnFilePrint();
  void OnPageSetup();
  void OnCellFormat();

 protected:
  DECLARE_MESSAGE_MAP()
};

// The document of a window's user data; null when it is none (or, with
// primaryOnly, when the window is not that document's own sheet window).
CWksDoc* FindWksDocForWindow(HWND window, bool primaryOnly);
CWksView* FindWksViewForWindow(HWND window, bool exactOnly);
// Routing for a host that replaces the notification callback but wants the
// library's document handling.
LRESULT WksDocNotify(HWND window, int code, void* data);
// The focused window is the engine's in-cell editor (class "Edit").
bool IsEditBoxFocused();

// Command ids of the worksheet view
enum : UINT {
  ID_WKS_INSERT = 19101,
  ID_WKS_DELETE = 19102,
  ID_WKS_CLEAR = 19103,
  ID_WKS_PASTE_SPECIAL = 19106,
  ID_WKS_ROW_HEIGHT = 19104,
  ID_WKS_COLUMN_WIDTH = 19105,
  ID_WKS_CELL_FORMAT = 19107,
  ID_WKS_SORT = 19108,
  ID_WKS_STATISTICS = 19109,
  ID_WKS_TRANSFORM = 19110,
  ID_WKS_PAGE_SETUP = 19111,
  ID_WKS_FIND = 19114,
  ID_WKS_FIND_NEXT = 19115,
  ID_WKS_REPLACE = 19116,
  ID_WKS_PRINT = 57607,
  ID_WKS_COPY = 57634,
  ID_WKS_CUT = 57635,
  ID_WKS_PASTE = 57637,
  ID_WKS_UNDO = 57643,
  ID_WKS_REDO = 57644,
};
