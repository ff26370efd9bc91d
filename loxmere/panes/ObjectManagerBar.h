// The "Object Manager" pane: the objects of the current document's active
// layer, one row per object (the top object first, ID labels left out),
// with fourteen information columns, in step with the map selection.
#pragma once

#include "app/MainFrame.h"
#include "panes/PaneSupport.h"
#include "panes/SuperGridCtrl.h"

class CPlotDoc;
class CDisplayList;
class DisplayObject;

enum : UINT {
  ID_OBJECTS_SHOW = 1271,
  ID_OBJECTS_HIDE = 1272,
  ID_OBJECTS_SELECT_HIDDEN = 1273,
  ID_OBJECTS_TOGGLE = 1274,
  ID_OBJECTS_DELETE = 57632,
};

// The sort dialog of a display list with a sort key preselected; the
// object commands install it.
using SortObjectsDialogFn = void (*)(CDisplayList* list, int sortKey);
SortObjectsDialogFn SetSortObjectsDialogHook(SortObjectsDialogFn hook);

class CObjectManagerBar;

class CObjectListCtrl : public SuperGridCtrl {
 public:
  static constexpr int kColumns = 14;
  static constexpr const char* kWidthSection = "Toolbars\\ObjPropMan";

  // The sort key of a column (-1: the column does not sort).
  static int SortKeyOfColumn(int column);

  void SetupColumns();
  void SaveColumnWidths();
  void FillRows();
  void SyncObjectListSelection();
  int RowOfObject(const DisplayObject* object) const;
  void InsertObjectRow(DisplayObject* object, int row);
  void InsertObjectRowInPlace(DisplayObject* object);
  void DeleteObjectRow(const DisplayObject* object);
  void DeleteRowAt(int row) { DeleteRow(row); }
  void RedrawObjectRow(const DisplayObject* object);
  void SelectObjectRow(const DisplayObject* object, bool select, bool ensureVisible);
  bool ListChanged() const { return m_listChanged; }
  void SetObjectList(CDisplayList* list, PlotLayer* layer);
  // Delete: the selected objects go in one "Deletion" step; the row at the
  // first selected row's place is then clicked.
  bool DeleteSelectedRows();

  void OnRowLButtonDown(UINT flags, POINT point, int row, int column) override;
  void OnHeaderClick(int column) override;
  void OnEndEdit(int row, int column, const char* text) override;
  bool PreprocessKey(UINT virtualKey) override;
  void OnContextMenuAt(POINT screen) override;

  // The pane whose title follows the rows (null: none).
  void SetOwnerPane(CObjectManagerBar* pane) { m_pane = pane; }

 private:
  bool m_listChanged = true;
  CObjectManagerBar* m_pane = nullptr;
};

class CObjectManagerBar : public CPaneWindow, public CPaneContents {
 public:
  CObjectManagerBar();
  ~CObjectManagerBar() override;

  enum : UINT { kListId = 174, kPaneId = 173 };

  bool CreateIn(CWnd* bar);

  void AttachDocument(CPlotDoc* doc);
  void DetachDocument(CPlotDoc* doc);
  CPlotDoc* GetAttachedDocument() const { return m_doc; }
  void OnDocumentActivated(CPlotDoc* doc);
  void OnDocumentClosed(CPlotDoc* doc);
  void Reattach(CPlotDoc* doc);
  void SetTitle(bool plain);
  CString GetTitle() const { return m_title; }
  void SaveColumnWidths() { m_list.SaveColumnWidths(); }
  void RefreshIfShowing(CPlotDoc* doc, CDisplayList* list);
  void RepaintIfShowing(CPlotDoc* doc);
  // Whether the pane follows the document (no ObjectManagerUpdateLock held).
  bool UpdatesEnabled() const;
  bool IsShown() const;

  bool RunCommand(UINT id);
  bool IsCommandEnabled(UINT id) const;
  // Command 1273: every hidden object of the list becomes selected.
  int SelectHiddenObjects();

  CObjectListCtrl& List() { return m_list; }
  void Layout(int cx, int cy) override;

  // --- What the main frame asks of its panes ---------------------------------
  void AttachDocument(CDocument* doc) override;
  void Clear() override;
  void Refresh(bool whole) override;
  void SaveSettings() override { SaveColumnWidths(); }
  void EnsureObjectVisible(CDocument* doc, void* object) override;
  void ObjectVisibilityChanged(void* object) override;
  void RepaintObjectList(const void* list) override;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Objects added to or taken from the shown list by a command that tells
  // no pane (a new legend, a drawn object): the rows are made again. Runs
  // on the pane's timer; false when the rows still match.
  bool FollowListChanges();

  static CObjectManagerBar* GetInstance();

 private:
  enum : UINT_PTR { kFollowTimer = 1 };
  CObjectListCtrl m_list;
  CPlotDoc* m_doc = nullptr;
  CString m_title;
  // The list's object count when the rows were made.
  size_t m_filledCount = 0;
};
