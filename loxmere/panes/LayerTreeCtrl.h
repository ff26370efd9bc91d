// The layer tree of the Layer Manager pane: one row per layer of a layer
// list, the last layer of the list (drawn on top) first, and under each
// expanded layer its detail rows (map type, object count, data file and the
// boundary files). The tree keeps no copy of the layers: every paint and hit
// test asks the list for the rows, and the layers' own flags hold the marks
// (the tree's selection) and the expansion.
#pragma once

#include <functional>

#include "afx/Controls.h"
#include "afx/CString.h"
#include "document/LayerList.h"

class CPlotDoc;
class PlotLayer;

// A row of the tree: a layer and its detail index (0 the layer's own row).
struct LayerTreeItem {
  PlotLayer* layer = nullptr;
  int detail = 0;
  bool operator==(const LayerTreeItem& o) const { return layer == o.layer && detail == o.detail; }
  bool operator!=(const LayerTreeItem& o) const { return !(*this == o); }
};

// The text of a row (the layer name, the map type, the object count, the
// data file, the boundary files).
CString GetLayerTreeRowText(const LayerTreeItem& item);

class CLXInplaceToolTipCtrl;

class CLayerTreeCtrl : public CWnd {
 public:
  CLayerTreeCtrl();
  ~CLayerTreeCtrl() override;

  enum : UINT { kEditorId = 12432, kRenameTimer = 1, kScrollTimer = 2 };
  // Hit parts of a row.
  enum Part { PartNone = 0, PartExpand = 1, PartVisibility = 2, PartLock = 3, PartGraticule = 4, PartMapType = 5,
              PartName = 6, PartDetail = 7 };

  BOOL CreateTree(CWnd* parent, UINT id, const RECT& rect);

  // --- What the list, the layers and the undo journal tell the tree ---------
  void SetLayerList(CLayerList* list);
  CLayerList* GetLayerList() const { return m_list; }
  void OnLayerInserted(PlotLayer* layer);
  void OnLayerRemoved(PlotLayer* layer, bool endRename);
  void OnLayerRenamed(PlotLayer* layer);
  // A layer's visibility changed: its extent is recomputed and redrawn.
  void RefreshLayer(PlotLayer* layer);
  // The whole tree is repainted (once while a repaint is pending).
  void InvalidateOnce();
  void InvalidateTree() { InvalidateOnce(); }

  // --- Operations of the pane ------------------------------------------------
  // Commits pending inspector edits and ends the document's mouse tool;
  // false when a tool remains.
  bool CanAct();
  // With exactly one marked layer, the focus layer becomes the active layer
  // ("Active Layer" undo step).
  void ActivateFocusLayer();
  // Starts the rename timer (the double-click time) for the focus layer when
  // it is the only marked one and no modifier is held.
  bool ArmRename(UINT keyFlags, PlotLayer* layer);
  void BeginRename();
  void EndRename(bool commit);
  bool IsRenaming() const { return m_editor != nullptr; }
  CEdit* GetEditor() const { return m_editor; }

  // Row geometry and hit testing (client pixels).
  struct RowLayout {
    int lineX = 0;
    RECT expand{}, graticule{}, visibility{}, lock{}, mapType{};
    int textLeft = 0, textRight = 0;
  };
  RowLayout LayoutRow(const LayerTreeItem& item) const;
  int HitTest(POINT point, LayerTreeItem* item, int* row) const;
  // Selects a row (item: the row's item when known) by the Ctrl and Shift
  // rules; scrolls it into view when asked.
  void SelectRow(int row, const LayerTreeItem* item, bool scrollIntoView);
  // The drop target for a pointer at client y (false: no drop there).
  bool ComputeDropTarget(int y);
  // Ends a drag; with commit the marked layers move below the target row.
  void DropLayers(bool commit);
  // The tree's keys (Enter, Esc, Space, Delete and the movement keys);
  // true when used.
  bool HandleKey(UINT virtualKey);

  // --- State -------------------------------------------------------------------
  int GetRowHeight() const { return m_rowHeight; }
  int GetRowCount() const;
  int GetFirstRow() const { return m_firstRow; }
  int GetRowsPerPage() const { return m_rowsPerPage; }
  int GetCharWidth() const { return m_charWidth; }
  const LayerTreeItem& GetFocusItem() const { return m_focus; }
  void SetFocusItem(const LayerTreeItem& item) { m_focus = item; }
  const LayerTreeItem& GetDropTarget() const { return m_dropTarget; }
  bool IsDropBefore() const { return m_dropBefore; }
  bool IsDragging() const { return m_dragging; }
  int RowOfItem(const LayerTreeItem& item) const;
  bool GetRowItem(int row, LayerTreeItem* item) const;
  // The layers that draw in bold (the active layer) measure with it.
  int MeasureText(const char* text, bool bold) const;

  // The in-place tip over a detail row's text that the pane cuts off
  // (file names from the third detail row on), for a pointer without
  // buttons at the client point; elsewhere it is hidden.
  void UpdateToolTip(POINT point);
  void HideToolTip();
  // The tip (null until first shown).
  const CLXInplaceToolTipCtrl* GetToolTip() const { return m_tip; }
  // The keyboard's context-menu key: the map's menu for the tree's
  // document at the middle of the focus row (screen point (10, 10) without
  // one).
  void ShowKeyboardContextMenu();

  // Paints the visible rows into a device context of the client size.
  void Paint(HDC hdc, const RECT& clip);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The window's messages are all handled in WindowProc; the map only says
  // which of them the window takes.
  LRESULT OnTakenMessage(WPARAM, LPARAM) { return 0; }
  DECLARE_MESSAGE_MAP()

 public:
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // Called whenever the tree repaints after a change (the pane's buttons
  // follow it).
  void SetChangeHandler(std::function<void()> handler) { m_onChange = std::move(handler); }

  // The pane that shows the menu of a right click (null: none).
  void SetMenuOwner(CWnd* owner, std::function<bool(unsigned)> isEnabled)
  {
    m_menuOwner = owner;
    m_menuEnabled = std::move(isEnabled);
  }

 private:
  void UpdateMetrics(int flags);
  void ScrollToRow(int row);
  void OnButtonDown(UINT flags, POINT point);
  void OnMouseMoveMsg(UINT flags, POINT point);
  void OnButtonUp(UINT flags, POINT point);
  void OnDoubleClick(UINT flags, POINT point);
  void OnTimerMsg(UINT_PTR id);
  void ToggleGraticule(PlotLayer* layer);
  void StartDrag();
  void WidenEditor();
  CPlotDoc* Document() const;
  bool ShiftDown() const;
  bool ControlDown() const;

  CLayerList* m_list = nullptr;
  CLXInplaceToolTipCtrl* m_tip = nullptr;
  UINT_PTR m_renameTimer = 0, m_scrollTimer = 0;
  int m_scrollTicks = 0;
  bool m_buttonHeld = false;
  int m_downX = 0, m_downY = 0, m_downPart = 0;
  bool m_selectOnUp = false;
  bool m_dragging = false;
  bool m_dropBefore = false;
  LayerTreeItem m_dropTarget;
  bool m_repaintPending = true;
  int m_charWidth = 0, m_textHeight = 8;
  int m_rowsPerPage = 1;
  int m_firstRow = 0;
  LayerTreeItem m_focus;
  int m_rowHeight = 10;
  int m_markerX = 2, m_markerWidth = 10;
  int m_lineX = 18, m_indent = 9, m_boxSize = 9;
  int m_lastDropY = 0;
  CEdit* m_editor = nullptr;
  bool m_inEndRename = false;
  CWnd* m_menuOwner = nullptr;
  std::function<bool(unsigned)> m_menuEnabled;
  std::function<void()> m_onChange;
};
