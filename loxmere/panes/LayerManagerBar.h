// The "Layer Manager" pane: the "Layer Settings" tool bar over the layer
// tree of the current map document. Its commands create, delete, activate,
// rename, show, hide, lock and reorder layers and set the graticule layer;
// they come from the tool bar, the tree's context menu and the program's
// menus alike.
#pragma once

#include "afx/Controls.h"
#include "app/MainFrame.h"
#include "panes/LayerTreeCtrl.h"
#include "panes/PaneButtonBar.h"
#include "panes/PaneSupport.h"

class CPlotDoc;

// The pane's commands.
enum : UINT {
  ID_LAYER_PROPERTIES = 1099,  // the "Layers" dialog over every layer
  ID_LAYER_NEW = 1100,
  ID_LAYER_DELETE = 1247,
  ID_LAYER_LOCK = 1248,
  ID_LAYER_UNLOCK = 1249,
  ID_LAYER_ACTIVATE = 1250,
  ID_LAYER_SHOW = 1251,
  ID_LAYER_HIDE = 1252,
  ID_LAYER_CLEAR_GRATICULE = 1253,
  ID_LAYER_SHOW_ALL = 1254,
  ID_LAYER_HIDE_ALL = 1255,
  ID_LAYER_LOCK_ALL = 1256,
  ID_LAYER_UNLOCK_ALL = 1257,
  ID_LAYER_MOVE_FORWARD = 1258,
  ID_LAYER_MOVE_BACKWARD = 1259,
  ID_LAYER_MOVE_TO_FRONT = 1260,
  ID_LAYER_MOVE_TO_BACK = 1261,
  ID_LAYER_SELECT_ALL = 1262,
  ID_LAYER_ASSIGN_GRATICULE = 1263,
  ID_LAYER_CLEAR_BOUNDARY_FILES = 1297,
  ID_LAYER_RENAME = 1298,
  ID_LAYER_UNLINK_DATA = 1306,
};

class CLayerManagerBar : public CPaneWindow, public CPaneContents {
 public:
  CLayerManagerBar();
  ~CLayerManagerBar() override;

  enum : UINT { kTreeId = 172, kToolBarId = 203, kPaneId = 171 };

  // Makes the tool bar and the tree inside the docking pane (without one,
  // tests: a window of its own).
  bool CreateIn(CWnd* bar);

  void AttachDocument(CPlotDoc* doc);
  void DetachDocument(CPlotDoc* doc);
  CPlotDoc* GetAttachedDocument() const { return m_doc; }
  // "Layer Manager - <active layer>" or "Layer Manager".
  void SetTitle(bool detached);
  CString GetTitle() const { return m_title; }

  // The command guard: a list is shown and no mouse tool stays; the focus
  // goes to the tree.
  bool PrepareCommand();
  // Runs a command of the pane; false for an id it does not know.
  bool RunCommand(UINT id);
  // The enable state of a command.
  bool IsCommandEnabled(UINT id) const;
  // The tool bar's buttons follow the enable states.
  void UpdateButtons();

  CLayerTreeCtrl& Tree() { return m_tree; }
  CPaneButtonBar& ToolBar() { return m_toolBar; }
  void Layout(int cx, int cy) override;

  // --- What the main frame asks of its panes ---------------------------------
  void AttachDocument(CDocument* doc) override;
  void Clear() override;
  void Refresh(bool whole) override;
  CWnd* GetKeyTree() override { return &m_tree; }
  bool CancelEditing() override;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The pane of the program (null before the main frame made it).
  static CLayerManagerBar* GetInstance();

 private:
  CLayerTreeCtrl m_tree;
  CPaneButtonBar m_toolBar;
  CPlotDoc* m_doc = nullptr;
  CString m_title;
};
