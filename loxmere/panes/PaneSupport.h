// What the manager panes share: the colours and the font of their rows, the
// cursors of a drag, the context menus, and the refresh of the other panes
// when the active layer changes.
#pragma once

#include <functional>
#include <vector>

#include "afx/CString.h"
#include "afx/Wnd.h"

#include "win/types.h"

class CGDC;
class CPlotDoc;
class CWnd;
class PlotLayer;

constexpr COLORREF kWindowColor = RGB(255, 255, 255);
constexpr COLORREF kWindowTextColor = RGB(0, 0, 0);
constexpr COLORREF kHighlightColor = RGB(0, 120, 215);
constexpr COLORREF kHighlightTextColor = RGB(255, 255, 255);
constexpr COLORREF kButtonFaceColor = RGB(240, 240, 240);

// The panes' row font (the desktop's icon-title font), bold or not.
void SetupTreeFont(CGDC& dc, bool bold);
// Its average character width and cell height in pixels.
void MeasureTreeFont(CGDC& dc, int* averageWidth, int* height);

// The columns of the panes' grids: the header band and rows of text cells.
struct GridColumnText {
  CString header;
  int width = 0;
  int format = 0;  // 0 left, 1 right, 2 centred
};
// Starts a paint in client pixels: the rectangle filled with the colour.
void FillPaintBackground(CGDC& dc, const RECT& rect, COLORREF color);
// The window colour over the clip rectangle and the header band.
void PaintGridBackground(CGDC& dc, const RECT& client, const RECT& clip, const std::vector<GridColumnText>& columns,
                         int scrollX, int headerHeight);
// A text shortened with "..." to fit a width.
CString FitCellText(CGDC& dc, const CString& text, int width);
// One row of text cells (selected: on the highlight colour).
void PaintGridRow(CGDC& dc, const RECT& rect, const std::vector<GridColumnText>& columns, int scrollX,
                  const std::vector<CString>& texts, bool selected);

// The colour of a map type's icon in the layer rows.
COLORREF MapTypeIconColor(int mapType);

// The rows a dragging tree scrolls on a tick of its 50 ms timer: with the
// pointer d pixels above the client area one row up (below it, one row
// down) on every k-th tick, k = 6 - d / 20 while d / 20 < 6, else on every
// tick; inside the client area none. So the scrolling quickens from every
// 300 ms to every 50 ms as the pointer moves away.
int DragScrollStep(int ticks, int y, int clientHeight);

// The in-place tip of the trees: over a row's text span (client pixels
// left..right, top..bottom) when the pointer lies on the text and the text
// runs past the window's right edge; otherwise it is hidden. The tip is made
// on first use and belongs to the caller. True when it shows.
class CLXInplaceToolTipCtrl;
bool UpdateRowTextTip(CWnd* tree, CLXInplaceToolTipCtrl*& tip, POINT pointer, int left, int right, int top,
                      int bottom, const char* text);
void HideRowTextTip(CLXInplaceToolTipCtrl* tip);
void DestroyRowTextTip(CLXInplaceToolTipCtrl*& tip);
// The width of a text in the tree font (pixels).
int MeasureTreeText(const CWnd* tree, const char* text, bool bold);

HCURSOR LoadDropCursor();
HCURSOR LoadNoDropCursor();

// Whether the program's active view is a map view.
bool IsMapViewActive();

// The context menu (submenu 0 of a menu resource) at a screen point, its
// items enabled as isEnabled says; the chosen command goes to the owner.
// False when there is no such menu.
bool ShowPaneContextMenu(unsigned menuId, POINT screen, CWnd* owner, const std::function<bool(unsigned)>& isEnabled);

// The active layer of the document changed: the Object, Data and
// Coordinates Managers, the Territory Manager and the Property Inspector
// show the new layer.
void UpdatePanesForLayer(CPlotDoc* doc);

// Hides the map's selection handles while alive (nothing without a map
// view of the document).
class SelectionHandlesHidden {
 public:
  explicit SelectionHandlesHidden(CPlotDoc* doc);
  ~SelectionHandlesHidden();
  SelectionHandlesHidden(const SelectionHandlesHidden&) = delete;
  SelectionHandlesHidden& operator=(const SelectionHandlesHidden&) = delete;

 private:
  bool m_shown = false;
};

// The window of a docking pane's contents: made inside the pane bar (or, in
// tests, as a window of its own), its background the button face, its
// children laid out by Layout on every size change.
class CPaneWindow : public CWnd {
 public:
  // Creates the window in the bar; *rect gets the bar's client rectangle
  // (a default size without a bar).
  bool CreatePane(CWnd* bar, UINT id, CRect* rect);
  virtual void Layout(int cx, int cy) {}
  // The bar's caption (nothing without a bar).
  void SetPaneTitle(const CString& title);
  CWnd* GetPaneBar() const { return m_bar; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnTakenMessage(WPARAM, LPARAM) { return 0; }
  DECLARE_MESSAGE_MAP()

 protected:
  CWnd* m_bar = nullptr;
};

// A button row across the top and a tree under it, one pixel inside.
void LayoutBarAndTree(CWnd* bar, int barHeight, CWnd* tree, int cx, int cy);
// Answers WM_PAINT by painting the update rectangle through paint.
void PaintWindow(CWnd* wnd, const std::function<void(HDC, const RECT&)>& paint);
// The window's row font metrics (average character width, cell height).
void MeasureWindowFont(CWnd* wnd, int* averageWidth, int* height);

// The layer's legend entries rebuilt after a visibility change.
void RefreshLayerLegend(PlotLayer* layer);
