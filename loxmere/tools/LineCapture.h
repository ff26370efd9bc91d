// Line capture: the vertices of a new polyline or polygon entered with the
// mouse and keys in a map view. A click adds a vertex (Ctrl snaps it to the
// nearest vertex of an existing object), Alt keeps the direction from the
// last vertex at a multiple of 45 degrees, the right button takes the last
// vertex back (with Shift it zooms about the pointer: in, with Ctrl out),
// Enter or a double click finishes, Esc cancels. Between the vertices a
// rubber band follows the pointer; measuring shows the running length.
// Feedback is drawn inverted on the view's window, never into the document.
#pragma once

#include <string>
#include <vector>

#include "geom/Rect.h"
#include "win/types.h"

class CDisplayList;
class CPlotView;
class DisplayObject;

// The point p moved onto the horizontal, the vertical or a diagonal through
// last, whichever direction is nearest (in thousandths of dy/dx: within
// +-414 horizontal, beyond +-2414 vertical).
GPOINT ConstrainTo45(const GPOINT& last, const GPOINT& p);

// The nearest vertex of the areas and curves of the list (through their
// transforms) to the page point (x, y), skipping excluded; false when no
// vertex was examined. Out parameters may be null.
bool FindNearestVertex(int x, int y, CDisplayList* list, const DisplayObject* excluded, DisplayObject** object,
                       int* index, GPOINT* point);
// The same skipping every object of excluded.
bool FindNearestVertex(int x, int y, CDisplayList* list, const std::vector<const DisplayObject*>& excluded,
                       DisplayObject** object, int* index, GPOINT* point);

// The length of a segment between two page points as measured: in map units
// without a coordinate system, else the great-circle distance in the
// document's distance unit. False when it cannot be measured.
bool MeasureSegment(const GPOINT& a, const GPOINT& b, double* length);

class CLineCapture {
 public:
  enum Result { kContinue, kFinished, kCancelled };

  explicit CLineCapture(int toolId);
  ~CLineCapture();
  CLineCapture(const CLineCapture&) = delete;
  CLineCapture& operator=(const CLineCapture&) = delete;

  // Spline input (tools 1053 and 1054): the preview is the tension spline
  // through the vertices and the pointer, closed for an area; Up and Down
  // change the tension by 0.01 within 0.0-1.0; Enter appends the pointer's
  // position as the last vertex.
  void SetSpline(bool closed);
  bool IsSpline() const { return m_spline; }
  // The tension of spline input, kept for the run (0.01 at start).
  static double& Tension();
  // The preview drawn for the vertices and the pointer (device points).
  std::vector<GPOINT> SplinePreview() const;

  bool IsActive() const { return m_active; }
  bool IsMeasuring() const { return m_measuring; }
  // Starts at the press: the first vertex.
  void Begin(CPlotView* view, UINT flags, POINT device);

  Result OnLButtonDown(CPlotView* view, UINT flags, POINT device);
  Result OnLButtonDblClk(CPlotView* view, UINT flags, POINT device);
  void OnMouseMove(CPlotView* view, UINT flags, POINT device);
  Result OnRButtonDown(CPlotView* view, UINT flags, POINT device);
  Result OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags);
  // The button or a key other than Shift coming up ends a trace (the
  // traced vertices stay in the line).
  void OnLButtonUp(CPlotView* view, UINT flags, POINT device);
  void OnKeyUp(CPlotView* view, UINT key, UINT flags);
  // Timer 11 of the view: 250 ms after the capture began or after a press
  // with the button still down, freehand streaming starts (every move adds
  // a vertex until the button comes up).
  void OnTimer(CPlotView* view, UINT_PTR id);
  bool IsStreaming() const { return m_streaming; }
  enum : UINT { kStreamTimer = 11, kStreamDelay = 250 };

  // Boundary tracing: a Ctrl+click snapped onto a vertex of an area or curve
  // of the active layer starts a trace; moves with the button and Ctrl held
  // then follow that object's boundary, or a neighbour's sharing the vertex,
  // towards the pointer, and moving back takes the traced vertices off
  // again, never past the start.
  bool IsTracing() const { return m_traceStart >= 0; }
  int GetTraceStart() const { return m_traceStart; }
  const std::vector<DisplayObject*>& AdjacentObjects() const { return m_adjacent; }
  // One step towards the page point: 1 a vertex added, -1 one taken back,
  // 0 nothing.
  int TraceStep(CPlotView* view, const GPOINT& p);
  // Draws the feedback again after a paint.
  void DrawFeedback(CPlotView* view, HDC hdc);
  // Ends a capture in progress without keeping anything.
  void Cancel(CPlotView* view);
  // The view no longer holds the mouse: the line ends with the vertices
  // entered so far.
  Result OnCaptureLost(CPlotView* view);

  const std::vector<GPOINT>& Vertices() const { return m_vertices; }
  // The vertices of the finished line (the capture is then idle).
  std::vector<GPOINT> TakeVertices();
  double GetLength() const { return m_length; }
  // The total length as text (measuring), set when the line is finished.
  const std::string& GetLengthText() const { return m_lengthText; }
  // Measuring: the running length shown beside the pointer (its text and
  // device rectangle), empty while no label is on the window.
  const std::string& LabelText() const { return m_labelText; }
  RECT LabelRect() const { return m_labelRect; }
  bool LabelShown() const { return m_labelShown; }

 private:
  GPOINT PreparePoint(CPlotView* view, POINT device, bool gridSnap) const;
  bool AddVertex(CPlotView* view, GPOINT p, bool snapToVertex);
  // The nearest vertex of an object of the active layer, or of the line
  // itself when that is nearer (the mouse pointer moves onto it); a vertex
  // of an object may start a trace.
  GPOINT SnapToVertex(CPlotView* view, GPOINT p, bool startTrace);
  void MoveRubberBand(CPlotView* view, const GPOINT& end);
  void DrawSegment(CPlotView* view, HDC hdc, const GPOINT& a, const GPOINT& b) const;
  void DrawPolyline(CPlotView* view, HDC hdc) const;
  void DrawStartCross(CPlotView* view, HDC hdc) const;
  void Finish(CPlotView* view, bool keep);
  void CollectAdjacentObjects();
  bool FindNextTraceVertex(const GPOINT& p);
  void EndTrace(CPlotView* view);
  // The length in status pane 2 and, measuring, in the label by the
  // page point.
  void ShowLength(CPlotView* view, const GPOINT& anchor, double value);
  void DrawLengthLabel(CPlotView* view, const GPOINT& anchor, double value, bool eraseOnly);
  void DrawLabelText(HDC hdc) const;
  void ArmTimer(CPlotView* view);
  void StopTimer(CPlotView* view);
  void EndStreaming(CPlotView* view);
  void SetDocCursor(CPlotView* view, HCURSOR cursor);
  // The pointer on the client area's edge band: the view scrolls a line
  // that way (the device point follows the map); false elsewhere.
  bool ScrollAtEdge(CPlotView* view, POINT* device);

  int m_toolId;
  bool m_measuring;
  bool m_spline = false;
  bool m_closed = false;
  bool m_active = false;
  std::vector<GPOINT> m_vertices;
  GPOINT m_rubberEnd{0, 0};
  bool m_rubberShown = false;
  double m_length = 0;
  std::string m_lengthText;
  int m_traceStart = -1;
  DisplayObject* m_traceObject = nullptr;
  int m_traceIndex = -1;
  GPOINT m_tracePoint{0, 0};
  std::vector<DisplayObject*> m_adjacent;
  bool m_timerArmed = false;
  bool m_streaming = false;
  HCURSOR m_savedCursor = nullptr;
  // the length label
  bool m_labelFirst = true;
  bool m_labelShown = false;
  int m_labelOffset = 25;
  bool m_labelRight = false;
  bool m_labelTop = false;
  std::string m_labelText;
  RECT m_labelRect{0, 0, 0, 0};
};
