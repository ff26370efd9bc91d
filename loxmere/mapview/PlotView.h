// CPlotView: the window in which a map document is shown. It derives from
// the zooming view, draws through its drawing object into an offscreen
// picture, and paints the picture with the selection handles on top.
//
// The map is redrawn by one road only: InvalidateLogicalRect (called for
// every view by CPlotDoc::InvalidateViews) hands the device rectangle to the
// drawing object, which adds it to the window's update region; WM_PAINT
// draws the out-of-date region into the picture (on the user-interface
// thread, g_drawInBackground is false) and copies the update region of the
// picture to the window between BeginPaint and EndPaint. Scrolling moves
// the window's pixels (ScrollWindow) and the picture alike, so only the
// uncovered strips are drawn. Handles and selection outlines are drawn over
// the copied picture on every paint, never into the picture.
#pragma once

#include "mapview/DrawThread.h"
#include "mapview/SelectionHandles.h"
#include "mapview/ZoomView.h"

class CPlotDoc;
class CRulerWnd;
class CTool;

// Command targets of other libraries for the map commands they carry out
// (the import): a map view passes each command it has no handler for to
// them, in the order they were added, with its document current.
void AddMapCommandTarget(CCmdTarget* target);
void RemoveMapCommandTarget(CCmdTarget* target);

// What a map view runs before the current tool sees a left button press:
// the property inspector's pending edits are committed (null: nothing).
using PendingEditsCommitHook = void (*)();
PendingEditsCommitHook SetPendingEditsCommitHook(PendingEditsCommitHook hook);
// The same commit, from a pane that acts on the document (a territory list).
void CommitPendingEdits();
// The same commit when the active view of the frame's active window is a
// map view (a press on a tool bar, a map window closing).
void CommitPendingEditsForMapView(CFrameWnd* mainFrame);

// Gives the tools what they need of the map views and the keyboard
// emulation of the mouse its window host (the first map view calls it).
void InstallMapViewToolServices();

class CPlotView : public CZoomView, public CDrawWindow {
  DECLARE_DYNCREATE(CPlotView)
 public:
  CPlotView();
  ~CPlotView() override;

  CPlotDoc* GetPlotDoc() const;

  void OnInitialUpdate() override;
  // Commands run with the view's document made current.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  // Activation bookkeeping: the application's active view, page units for
  // the attribute library, the selection handles.
  virtual void OnActivateView(BOOL activate, CView* activated, CView* deactivated);
  // The private view-activated message (32783) from the frames.
  LRESULT OnViewActivated(WPARAM deactivatedView, LPARAM activatedView);
  bool ZoomTo(int originX, int originY, double zoom, bool inset, int transformMode, const POINT* point,
              const double* scale, const CAffine2D* oldTransform) override;
  void OnBeforeZoom(int code, void* data, bool inset) override;
  BOOL OnScrollBy(SIZE delta, BOOL doScroll) override;
  void OnSize(UINT type, int cx, int cy);
  // The window paints itself from the picture from its creation on.
  LRESULT OnCreateMsg(WPARAM, LPARAM);
  // WM_PAINT: the update region painted from the picture, then the overlays.
  LRESULT OnPaintMsg(WPARAM, LPARAM);
  // The picture covers the whole client area: no separate erasing.
  LRESULT OnEraseBackgroundMsg(WPARAM, LPARAM);

  // --- Zoom commands ----------------------------------------------------------
  void OnInitialZoom();  // 1201: the page fitted, without undo
  LRESULT OnPostInitialZoom(WPARAM, LPARAM);
  void OnFitToWindow();  // 1021
  void OnUpdateFitToWindow(CCmdUI* ui);
  void OnZoomPage();        // 1022
  void OnZoomActualSize();  // 1023
  void OnZoomSelected();    // 1028
  void OnUpdateZoomSelected(CCmdUI* ui);
  void OnZoomInStep();      // 1238
  void OnZoomOutStep();     // 1239

  // --- Commands of the view itself (PlotViewCommands.cpp) --------------------
  void OnViewRedraw();  // 1032
  void OnAutoRedraw();  // 1033
  void OnUpdateAutoRedraw(CCmdUI* ui);
  void OnViewRulers();  // 1035
  void OnUpdateViewRulers(CCmdUI* ui);
  void OnDrawingGrid();  // 1036
  void OnUpdateDrawingGrid(CCmdUI* ui);
  void OnSelectTool() {}  // 1050: the current tool ends itself on any command
  void OnEditUndo();      // 57643
  void OnUpdateEditUndo(CCmdUI* ui);
  void OnEditRedo();  // 57644
  void OnUpdateEditRedo(CCmdUI* ui);
  void OnMapProperties();  // 1136
  void OnAddRegions();     // 1130
  void OnUpdateAddRegions(CCmdUI* ui);

  // --- Invalidation and drawing ---------------------------------------------
  void InvalidateLogicalRect(const RECT* rect);
  void RedrawAll();
  void InvalidateRulersAndView(int flags);
  void RedrawNow();
  void Render(CProgressGDC* dc);
  static void DrawCallback(CProgressGDC* dc, void* view);
  // The paint pipeline onto a device context (the window's paint context,
  // or a 32-bit DIB context standing for the window) over the clip (the
  // collected update region when null); the collected region is then
  // cleared.
  void PaintInto(HDC paintDC, const CDrawRegion* clip);
  void DrawOverlays(HDC hdc);
  void DrawPageOutline(CProgressGDC* dc);
  void DrawGrid(CProgressGDC* dc);
  void CancelDrawing();

  // --- Rulers, snapping and mouse tracking ------------------------------------
  void SetRulers(CRulerWnd* horizontal, CRulerWnd* vertical);
  CRulerWnd* GetHorizontalRuler() const { return m_pHRuler; }
  CRulerWnd* GetVerticalRuler() const { return m_pVRuler; }
  bool ShowRulers(bool show);
  void SetRulerOrigins();
  void TrackMouse(int x, int y);
  void OnMouseMove(UINT flags, POINT point);
  void SnapToGrid(POINT* p);
  void SnapToGridD(GPOINT* p);
  int TrackRulers(POINT* devicePoint, bool moveCursor);

  // --- The drawing object's window --------------------------------------------
  void InvalidateDeviceRect(const RECT& r, bool erase) override;
  void ShowPartialPicture(CDrawThread* thread, const CDrawRegion& region) override;
  // Where partial pictures go instead of the window (null: the window, when
  // the drawing runs on the window's thread).
  void SetClientImage(HDC image) { m_clientImage = image; }

  // --- The tools --------------------------------------------------------------
  // The top tool of the view's document (null without one). Every message
  // of the window goes first to its OnWindowMessage; the mouse, key and
  // command traffic then to its handlers (see PlotViewTools.cpp).
  CTool* GetCurrentTool() const;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnLButtonDownMsg(WPARAM, LPARAM);
  LRESULT OnLButtonUpMsg(WPARAM, LPARAM);
  LRESULT OnLButtonDblClkMsg(WPARAM, LPARAM);
  LRESULT OnRButtonDownMsg(WPARAM, LPARAM);
  LRESULT OnRButtonUpMsg(WPARAM, LPARAM);
  LRESULT OnRButtonDblClkMsg(WPARAM, LPARAM);
  LRESULT OnKeyDownMsg(WPARAM, LPARAM);
  LRESULT OnKeyUpMsg(WPARAM, LPARAM);
  LRESULT OnSetCursorMsg(WPARAM, LPARAM);
  LRESULT OnContextMenuMsg(WPARAM, LPARAM);
  // Context help: the map view's topic where the point is the view's own.
  LRESULT OnHelpHitTest(WPARAM, LPARAM lParam);
  // The clipboard's promised formats of a copy made in this view: the map
  // clipboard's renderers (set by it) give them when they are asked for
  // (WM_RENDERFORMAT: the block put on the clipboard, or the default
  // handling without one) and all before the view goes
  // (WM_RENDERALLFORMATS).
  using ClipboardRenderer = HANDLE (*)(UINT format);
  static void SetClipboardRenderers(ClipboardRenderer render, void (*renderAll)());
  LRESULT OnRenderFormatMsg(WPARAM format, LPARAM);
  LRESULT OnRenderAllFormatsMsg(WPARAM, LPARAM);
  // The map's right-click menu at a client point, offered only while the
  // select tool is current.
  void ShowContextMenuAt(POINT client);
  // Whether a command reaching the view is stopped by the top tool (the
  // help commands never reach it).
  bool RouteCommandToTool(UINT commandId);

  CDrawThread* GetDrawThread() { return m_pDrawThread; }
  SelectionHandleState& Handles() { return m_handles; }
  const CDrawRegion& GetWindowUpdateRegion() const { return m_windowUpdate; }
  bool WindowEraseRequested() const { return m_windowErase; }
  void ClearWindowUpdate();

  DECLARE_MESSAGE_MAP()

 public:
  // --- Fields ---------------------------------------------------------------
  WORD m_showFlags;
  int m_gridDivX, m_gridDivY;
  bool m_snapX, m_snapY;
  bool m_paintingOverlays = false;
  bool m_autoRedraw = true;
  SelectionHandleState m_handles;
  CDrawThread* m_pDrawThread = nullptr;
  bool m_rulersShown = false;
  bool m_redrawRequested = false;
  // Screen updating switched off by an automation client.
  static bool s_screenUpdating;

 private:
  CRulerWnd* m_pHRuler = nullptr;
  CRulerWnd* m_pVRuler = nullptr;
  CDrawRegion m_windowUpdate;
  bool m_windowErase = false;
  HDC m_clientImage = nullptr;
  // Window device contexts are opened on the thread that made the view.
  std::thread::id m_windowThread = std::this_thread::get_id();
};

// The map view that shows the document to the user: the current view when
// it shows the document, else the document's first view with a window;
// null when none shows it.
CPlotView* ViewShowingDocument(CPlotDoc* doc);

// Private message of the view to itself: posts the first fit (1201).
#define WM_LX_POSTINITIALZOOM (0x8000 + 0x120)

// Show flags
enum : WORD { SHOW_RULERS = 0x01, SHOW_GRID = 0x02, SHOW_PAGE = 0x10 };
