// The MDI child frames of the program: the common base that tells the views
// when the active child changes, and the map frame that holds the map view
// with its two rulers and lays them out.
#pragma once

#include "afx/Frame.h"
#include "mapview/Rulers.h"

class CPlotView;

// Sent synchronously to a frame's active view when MDI activation changes:
// wParam the view of the frame being deactivated, lParam the view of the
// frame being activated (either may be null).
#define WM_LX_VIEWACTIVATED 32783

class LXMDIChildWnd : public CMDIChildWnd {
  DECLARE_DYNCREATE(LXMDIChildWnd)
 public:
  // -1 shows the first child maximized when MaxView is set.
  void ActivateFrame(int nCmdShow = -1) override;
  // Activation moves from deactivated to activated (either may be null):
  // the active view of each frame that takes part gets WM_LX_VIEWACTIVATED.
  void OnMDIActivate(bool activate, CMDIChildWnd* activated, CMDIChildWnd* deactivated);
  // The show command of the last ActivateFrame (3 maximized).
  int GetLastShowCommand() const { return m_lastShow; }
  // WM_CLOSE: pending property-inspector edits of a map window land
  // first; with the user in control, MaxView keeps whether the active
  // child is maximized; then the frame closes.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  int m_lastShow = 0;
};

class CPlotFrame : public LXMDIChildWnd {
  DECLARE_DYNCREATE(CPlotFrame)
 public:
  CPlotFrame();
  void ActivateFrame(int nCmdShow = -1) override;
  // Lays out the rulers and the view for a client size (type 1: minimized,
  // nothing; type -1: the relayout the view asks for).
  void LayoutRulers(UINT type, int cx, int cy);
  CRulerWnd& HorizontalRuler() { return m_hRuler; }
  CRulerWnd& VerticalRuler() { return m_vRuler; }
  CPlotView* GetPlotView() const;
  // Makes the two ruler windows (ids 169 and 170); when either cannot be
  // made, "Unable to create rulers" is reported and the frame goes on
  // without working rulers (false).
  bool CreateRulers();
  // The rectangles of the last layout (left, top, width, height).
  const FrameLayout& GetLayout() const { return m_layout; }
  void SetPlotView(CPlotView* view) { m_pPlotView = view; }
  // WM_SIZE: the rulers and the view follow the client size (the view's
  // relayout request, type -1, uses the current client size).
  void OnSize(UINT type, int cx, int cy);
  // The box where the rulers meet (frame client coordinates): as wide as
  // the vertical ruler and as high as the horizontal one.
  RECT CornerBox() const;
  LRESULT OnPaintMsg(WPARAM, LPARAM);
  // WM_ERASEBKGND: the corner box is drawn while the rulers are shown.
  LRESULT OnEraseBackgroundMsg(WPARAM wParam, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  CRulerWnd m_hRuler;  // child id 169
  CRulerWnd m_vRuler;  // child id 170
  CPlotView* m_pPlotView = nullptr;
  FrameLayout m_layout{};
};
