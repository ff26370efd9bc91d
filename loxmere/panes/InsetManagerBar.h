// The "Inset Manager" pane: the "Inset Settings" buttons over the inset
// tree of the current map document. The tree shows one row per inset, the
// topmost (last) inset first, and under an expanded inset one row per layer
// it shows. Its commands create, delete, activate, show, hide, select and
// reorder insets and choose the layers an inset shows.
#pragma once

#include <functional>
#include <vector>

#include "afx/Controls.h"
#include "app/MainFrame.h"
#include "attributes/DialogBases.h"
#include "document/InsetList.h"
#include "panes/PaneButtonBar.h"
#include "panes/PaneSupport.h"

class CPlotDoc;

// The inset record's flag bits the tree and the pane use.
enum : DWORD { kInsetVisible = 0x1, kInsetExpanded = 0x2, kInsetSelected = 0x4 };

enum : UINT {
  ID_INSET_NEW = 1265,
  ID_INSET_DELETE = 1282,
  ID_INSET_ACTIVATE = 1283,
  ID_INSET_SHOW = 1284,
  ID_INSET_HIDE = 1285,
  ID_INSET_PROPERTIES = 1286,
  ID_INSET_MANAGE_LAYERS = 1287,
  ID_INSET_MOVE_FORWARD = 1288,
  ID_INSET_MOVE_BACKWARD = 1289,
  ID_INSET_MOVE_TO_FRONT = 1290,
  ID_INSET_MOVE_TO_BACK = 1291,
  ID_INSET_SHOW_ALL = 1292,
  ID_INSET_HIDE_ALL = 1293,
  ID_INSET_SELECT_ALL = 1294,
  ID_INSET_RENAME = 1299,
  ID_INSET_MOVE_SIZE = 1266,
  ID_INSET_FIT_TO_BOX = 1295,
};

// --- The inset list as the pane changes it ---------------------------------------
int CountSelectedInsets(const InsetList& list);
int FirstSelectedInset(const InsetList& list);
// One row per inset from the last, plus its layer rows when expanded.
int CountInsetTreeRows(const InsetList& list);
// The row's inset index and sub-row (0 the inset, k its k-th layer).
bool GetInsetTreeRow(const InsetList& list, int row, int* inset, int* sub);
// Reorders that keep the active inset the same inset; the number moved.
int MoveSelectedInsetsForward(InsetList& list);
int MoveSelectedInsetsBackward(InsetList& list);
int MoveSelectedInsetsTo(InsetList& list, int position);
// Deletes the selected insets; the active one stays active when it is
// kept, and none is active when it went.
int DeleteSelectedInsets(InsetList& list, int* focus);
// "Layer %d in inset: %s"
CString GetInsetLayerRowText(const InsetRecord& inset, int sub);

class CLXInplaceToolTipCtrl;

class CInsetTreeCtrl : public CWnd {
 public:
  ~CInsetTreeCtrl() override;
  BOOL CreateTree(CWnd* parent, UINT id, const RECT& rect);
  void SetList(InsetList* list, CPlotDoc* doc);
  InsetList* GetList() const { return m_list; }
  int GetRowCount() const { return m_list ? CountInsetTreeRows(*m_list) : 0; }
  int GetRowHeight() const { return m_rowHeight; }
  CString GetRowText(int row) const;
  // A click on a row: the expand box, the visibility box or a select.
  void ClickRow(int row, int x, bool shift, bool control);
  // Selects the row's inset (Shift: the range from the focus; Ctrl: flips
  // it); with scroll, the row is brought into the window.
  void SelectRow(int row, bool shift, bool control, bool scroll = false);
  int GetFocusInset() const { return m_focus; }
  // The part of a row under a client point: 0 nothing, 1 expand box,
  // 2 visibility image, 3 frame swatch, 4 inset icon, 5 name, 6 the text of
  // a layer row; the row goes to *row.
  int HitTest(POINT point, int* row) const;
  // False while the document's digitizer tool is current (any other tool
  // but the select tool is ended first).
  bool CanAct() const;
  // The focus inset, when it is the one selected inset, becomes the active
  // one, or none when it was active: one step "Active Inset".
  bool ToggleActive();
  // Deletes the selected insets (one step "Delete Inset"); the inset left
  // in their place becomes the focus and is selected.
  bool DeleteSelected();
  void SetChangeHandler(std::function<void()> handler) { m_onChange = std::move(handler); }
  void Changed();
  void Paint(HDC hdc, const RECT& clip);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Rename in place: armed on the focus inset's name when exactly one inset
  // is selected (the edit opens after the double-click time, or at once
  // with BeginRename); the name is stored when asked. No undo step.
  bool ArmRename(UINT keyFlags, int inset);
  void BeginRename();
  void EndRename(bool store);
  CEdit* RenameEditor() const { return m_editor; }
  static void SetRenameDelay(UINT milliseconds);
  // Dragging selected insets: the place for a pointer at y (within a
  // quarter row of a border; false none) and the drop (one "Order Change"
  // step, the dragged insets land just below the target row).
  bool FindDropTarget(int y, int* target, bool* above) const;
  bool EndDrag(bool store);
  bool IsDragging() const { return m_dragging; }
  // The in-place tip over a layer row's text that the pane cuts off, for a
  // pointer without buttons at the client point; elsewhere it is hidden.
  void UpdateToolTip(POINT point);
  const CLXInplaceToolTipCtrl* GetToolTip() const { return m_tip; }
  // The row at the top of the window; scrolling keeps it within the rows.
  int GetFirstRow() const { return m_firstRow; }
  void ScrollToRow(int row);
  // "Edit Inset": the frame's line and fill.
  bool EditFrameProperties(int inset);
  // The columns of an inset row.
  static constexpr int kSwatchLeft = 18 + 27, kSwatchRight = 18 + 43;
  static constexpr int kIconLeft = 18 + 45, kIconRight = 18 + 61;
  LRESULT OnTakenMessage(WPARAM, LPARAM) { return 0; }
  DECLARE_MESSAGE_MAP()

 public:

  static constexpr int kLineX = 18, kIndent = 9;

 private:
  void StartDrag();
  int RowAt(int y) const { return y / m_rowHeight + m_firstRow; }
  // The focus item's row (the inset's own row, or its layer row).
  int FocusRow() const;
  int RowsPerPage() const;
  bool MoveKey(UINT key);
  void ShowKeyboardContextMenu();
  // The press's action on the expand box, the visibility image or no part
  // (every inset deselected); false for the parts that select.
  bool PressPart(int part, int row, bool shift, bool control);

  InsetList* m_list = nullptr;
  CPlotDoc* m_doc = nullptr;
  int m_focus = -1;
  int m_focusSub = 0;
  CEdit* m_editor = nullptr;
  UINT_PTR m_renameTimer = 0;
  bool m_inEndRename = false;
  bool m_buttonHeld = false;
  bool m_dragging = false;
  UINT_PTR m_scrollTimer = 0;
  CLXInplaceToolTipCtrl* m_tip = nullptr;
  int m_scrollTicks = 0;
  int m_lastY = 0;
  int m_firstRow = 0;
  POINT m_press{0, 0};
  int m_pressRow = -1;
  int m_pressPart = 0;
  bool m_deferredSelect = false;
  int m_dropTarget = -1;
  bool m_dropAbove = false;
  int m_rowHeight = 16, m_charWidth = 7;
  std::function<void()> m_onChange;
};

class CInsetManagerBar : public CPaneWindow, public CPaneContents {
 public:
  CInsetManagerBar();
  ~CInsetManagerBar() override;
  enum : UINT { kTreeId = 206, kToolBarId = 204, kPaneId = 205 };

  bool CreateIn(CWnd* bar);
  void AttachPlotDocument(CPlotDoc* doc);
  void DetachPlotDocument(CPlotDoc* doc);
  CPlotDoc* GetAttachedDocument() const { return m_doc; }
  // "Inset Manager - Active: %s" or "Inset Manager - Active: None".
  void SetTitle(bool reset);
  CString GetTitle() const { return m_title; }
  bool IsCommandEnabled(UINT id) const;
  // Move/Size Inset is checked while its tool is the document's current one
  // (never without a document).
  bool IsCommandChecked(UINT id) const;
  bool RunCommand(UINT id);
  void UpdateButtons();
  CInsetTreeCtrl& Tree() { return m_tree; }
  CPaneButtonBar& ToolBar() { return m_toolBar; }
  void Layout(int cx, int cy) override;

  void AttachDocument(CDocument* doc) override;
  void Clear() override;
  void Refresh(bool whole) override;
  void UpdateCommandStates() override { UpdateButtons(); }
  CWnd* GetKeyTree() override { return &m_tree; }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  static CInsetManagerBar* GetInstance();
  // The select tool's press on the map: the last inset whose frame holds
  // the page point becomes active, or none when the point leaves the active
  // inset's frame; one step "Active Inset". False when nothing changed.
  static bool ActivateInsetAtPoint(CPlotDoc* doc, const GPOINT& page);
  // Fits the active inset's layers into its box less half the zoom margin
  // (one step "Zoom"); false when there is nothing to fit.
  bool FitToInsetBox();

 private:
  CInsetTreeCtrl m_tree;
  CPaneButtonBar m_toolBar;
  CPlotDoc* m_doc = nullptr;
  CString m_title;
};

// "Assign Layers to Selected Inset" (dialog 667): the layers an inset
// shows; the chosen list never becomes empty and is stored in layer-list
// order.
class CInsetLayersDlg : public CLXDialog {
 public:
  CInsetLayersDlg(CPlotDoc* doc, InsetRecord* inset, CWnd* parent = nullptr);
  enum : UINT { kAvailableId = 2311, kChosenId = 2312, kAddId = 2313, kRemoveId = 2314 };
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnAdd();
  void OnRemove();
  void UpdateButtons();
  // The chosen layers from the top.
  std::vector<PlotLayer*> Chosen() const;

 private:
  void InsertChosen(PlotLayer* layer);
  CPlotDoc* m_doc;
  InsetRecord* m_inset;
};
