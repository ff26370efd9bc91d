// The scrolling and zooming view under the map view. Page coordinates
// (integers, g_logPerInch per inch, g_logSpaceMin..g_logSpaceMax on both
// axes) map onto window pixels with one zoom factor and one pixel origin:
//   device = logical * scale * zoom + origin   (per axis)
// with scale = screen pixels per inch / g_logPerInch. Logical y grows
// downwards like device y; (0, 0) is the centre of the page.
//
// Inset mode: an operation whose inset flag is set acts, when the current
// document has an active inset, on the inset's own zoom, origin and content
// transform (the inset frame is the target rectangle) while the view stays.
#pragma once

#include "afx/DocView.h"
#include "geom/Rect.h"
#include "base/Transform.h"
#include "win/win.h"

class CProgressGDC;

// What the zoom code keeps of the active inset of the current document: its
// zoom and origin, its frame (page units) and its content transform. The
// document's inset code answers the hook; without a hook there is no inset.
struct ZoomInsetState {
  double* zoom = nullptr;
  POINT* origin = nullptr;
  RECT frame{0, 0, 0, 0};
  CAffine2D* transform = nullptr;
};
// Fills the state of the current document's active inset; false when there
// is none.
using ActiveInsetHook = bool (*)(ZoomInsetState* out);
ActiveInsetHook SetActiveInsetHook(ActiveInsetHook hook);
bool GetActiveZoomInset(ZoomInsetState* out);

// One scroll bar as the view keeps it: range 0..total-1, a page of the
// client's size, the position. A bar counts as disabled when the page covers
// the whole range.
struct ZoomScrollBar {
  int total = 0;
  int page = 0;
  int pos = 0;
  bool present = true;  // the window has the bar (WS_HSCROLL / WS_VSCROLL)
  int Limit() const { return total - page > 0 ? total - page : 0; }
  bool Enabled() const { return present && total > page; }
};

// Scroll request codes
enum : UINT {
  ZSB_LINEUP = 0,
  ZSB_LINEDOWN = 1,
  ZSB_PAGEUP = 2,
  ZSB_PAGEDOWN = 3,
  ZSB_THUMBPOSITION = 4,
  ZSB_THUMBTRACK = 5,
  ZSB_TOP = 6,
  ZSB_BOTTOM = 7,
  ZSB_ENDSCROLL = 8,
};

class CZoomView : public CView {
  DECLARE_DYNCREATE(CZoomView)
 public:
  CZoomView();
  ~CZoomView() override;

  // --- Scroll virtuals ------------------------------------------------------
  // Low byte of code: horizontal request, high byte: vertical (0xFF none).
  virtual BOOL OnScroll(UINT code, UINT pos, BOOL doScroll);
  virtual BOOL OnScrollBy(SIZE delta, BOOL doScroll);
  // The one place where zoom and origin change; true when either changed.
  // point, scale and oldTransform matter only in inset mode.
  virtual bool ZoomTo(int originX, int originY, double zoom, bool inset, int transformMode,
                      const POINT* point, const double* scale, const CAffine2D* oldTransform);
  // Called with code 0 before ZoomTo changes anything.
  virtual void OnBeforeZoom(int code, void* data, bool inset) {}

  // --- Conversions (in place allowed) -----------------------------------------
  void DeviceToLogical(POINT* pts, int n) const;
  void DeviceToLogicalD(GPOINT* pts, int n) const;
  void LogicalToDevice(POINT* pts, int n) const;
  void LogicalToDeviceD(GPOINT* pts, int n) const;
  void DeviceToLogicalSize(SIZE* s, int n) const;
  void DeviceToLogicalSizeD(GPOINT* s, int n) const;
  void LogicalToDeviceSize(SIZE* s, int n) const;
  void LogicalToDeviceSizeD(GPOINT* s, int n) const;
  // Rectangle forms: both corners.
  void LogicalToDevice(RECT* r) const { LogicalToDevice(reinterpret_cast<POINT*>(r), 2); }
  void DeviceToLogical(RECT* r) const { DeviceToLogical(reinterpret_cast<POINT*>(r), 2); }

  // --- Mapping of drawing contexts -------------------------------------------
  void SetupGDCMapping(CProgressGDC* dc) const;

  // --- Zoom operations --------------------------------------------------------
  void SetScrollSizes(int totalX, int totalY, int pageX, int pageY, int lineX, int lineY);
  void UpdateScrollBars();
  bool ZoomAtPoint(int x, int y, double zoom, bool inset, int transformMode, const POINT* point,
                   const double* scale, const CAffine2D* oldTransform);
  bool ZoomToRect(int left, int top, int right, int bottom, bool margin, bool inset,
                  const double* scale, const CAffine2D* oldTransform);
  void ApplyZoomMargin(bool half, RECT* r, bool logicalUnits) const;
  bool ShowAtActualSize(int left, int top);
  double GetMaxZoom() const;
  // 0, or 1 / 2 after scrolling one line horizontally / vertically.
  int ScrollLineAtEdge(POINT* devicePoint, bool moveCursor);

  // --- Message handlers -------------------------------------------------------
  void OnSize(UINT type, int cx, int cy);
  void OnHScroll(UINT code, UINT pos);
  void OnVScroll(UINT code, UINT pos);

  // --- State ------------------------------------------------------------------
  double GetZoom() const { return m_zoom; }
  POINT GetOrigin() const { return m_origin; }
  double GetScaleX() const { return m_scaleX; }
  double GetScaleY() const { return m_scaleY; }
  int GetSpan() const { return m_span; }
  // The client rectangle: the window's, or without a window the size of the
  // last OnSize.
  virtual void GetViewClientRect(RECT* r) const;
  ZoomScrollBar& HorzBar() { return m_bar[0]; }
  ZoomScrollBar& VertBar() { return m_bar[1]; }
  int GetScrollPosition(int axis) const { return m_bar[axis].pos; }
  SIZE GetLineStep() const { return m_lineStep; }
  SIZE GetPageStep() const { return m_pageStep; }
  // The 32-bit track position of a bar being dragged (the platform bar sets it).
  void SetTrackPosition(int axis, int pos) { m_trackPos[axis] = pos; }
  // The track position of a bar: the window's bar's, else the one set.
  int TrackPosition(int axis) const;

  DECLARE_MESSAGE_MAP()
  LRESULT OnHScrollMsg(WPARAM wParam, LPARAM lParam);
  LRESULT OnVScrollMsg(WPARAM wParam, LPARAM lParam);

 protected:
  // Target rectangle of a zoom: the inset frame in device pixels or the
  // client rectangle.
  void GetTargetRect(bool insetMode, const ZoomInsetState& inset, RECT* r) const;
  void ScrollAxis(int axis, UINT code, UINT pos);

  SIZE m_total{0, 0};
  SIZE m_pageStep{0, 0};
  SIZE m_lineStep{0, 0};
  int m_zoomMargin;
  int m_scrollPageSize;
  int m_scrollLineSize;
  int m_span;
  double m_scaleX;
  double m_scaleY;
  double m_zoom = 1.0;
  POINT m_origin{0, 0};
  SIZE m_clientSize{0, 0};
  ZoomScrollBar m_bar[2];
  int m_trackPos[2] = {0, 0};
};

// The device-pixel copy of logical points: 50 inline, a heap block above.
class CDevicePointBuffer {
 public:
  CDevicePointBuffer(const CZoomView* view, const POINT* pts, int n);
  CDevicePointBuffer(const CZoomView* view, const RECT& r);
  ~CDevicePointBuffer();
  CDevicePointBuffer(const CDevicePointBuffer&) = delete;
  CDevicePointBuffer& operator=(const CDevicePointBuffer&) = delete;
  POINT* Points() { return m_points; }
  int Count() const { return m_count; }
  bool OnHeap() const { return m_points != m_inline; }

 private:
  POINT m_inline[50];
  POINT* m_points;
  int m_count;
};
