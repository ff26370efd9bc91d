// The drawing tools of areas and curves: the vertices are entered by line
// capture; the finished line becomes an area (a region outline for 1127) or
// a curve in the active layer as one undo step "Creation". Measure Distance
// (1133) shows the length of the line drawn and creates nothing.
#pragma once

#include <string>

#include "document/Tool.h"
#include "tools/LineCapture.h"

class CPlotView;

class CLineInputTool : public CTool {
 public:
  explicit CLineInputTool(int id);
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonDblClk(CPlotView* view, UINT flags, POINT point) override;
  void OnMouseMove(CPlotView* view, UINT flags, POINT point) override;
  bool OnRButtonDown(CPlotView* view, UINT flags, POINT point) override;
  bool OnRButtonUp(CPlotView* view, UINT flags, POINT point) override { return !m_capture.IsActive() && m_rightDefault; }
  void OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  void OnKeyUp(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  void OnLButtonUp(CPlotView* view, UINT flags, POINT point) override;
  bool OnCommand(CPlotView* view, UINT commandId) override;
  void DrawFeedback(CPlotView* view, HDC hdc) override;
  void OnWindowMessage(CPlotView* view, UINT message, WPARAM wParam, LPARAM lParam) override;

  const CLineCapture& Capture() const { return m_capture; }

 protected:
  CLineCapture& MutableCapture() { return m_capture; }
  // The finished vertices (page points); the tool decides what they make.
  virtual void OnLineFinished(CPlotView* view, std::vector<GPOINT> vertices) = 0;
  // The command that is refused (it only ends the tool).
  virtual UINT OwnCommand() const { return static_cast<UINT>(GetToolId()); }

 private:
  void Handle(CPlotView* view, CLineCapture::Result result);
  CLineCapture m_capture;
  bool m_rightDefault = true;
};

class CAreaTool : public CLineInputTool {
 public:
  explicit CAreaTool(int id = TOOL_AREA);  // 1051, or 1127 for a region outline

 protected:
  void OnLineFinished(CPlotView* view, std::vector<GPOINT> vertices) override;
  UINT OwnCommand() const override { return TOOL_AREA; }
};

class CCurveTool : public CLineInputTool {
 public:
  explicit CCurveTool(int id = TOOL_CURVE);  // 1052, or 1133 to measure a distance
  // The length text of the last measured line (1133).
  const std::string& GetLastMeasure() const { return m_lastMeasure; }
  double GetLastLength() const { return m_lastLength; }

 protected:
  void OnLineFinished(CPlotView* view, std::vector<GPOINT> vertices) override;

 private:
  std::string m_lastMeasure;
  double m_lastLength = 0;
};

// Spline curves (1053) and spline areas (1054): the line is entered as a
// tension spline; the object keeps the clicked vertices, the spline flag
// and the tension chosen.
class CSplineCurveTool : public CLineInputTool {
 public:
  explicit CSplineCurveTool(int id = TOOL_SPLINE_CURVE);

 protected:
  void OnLineFinished(CPlotView* view, std::vector<GPOINT> vertices) override;
};

class CSplineAreaTool : public CLineInputTool {
 public:
  explicit CSplineAreaTool(int id = TOOL_SPLINE_AREA);

 protected:
  void OnLineFinished(CPlotView* view, std::vector<GPOINT> vertices) override;
};

void StartAreaTool(int id);
void StartSplineCurveTool(int id);
void StartSplineAreaTool(int id);
void StartCurveTool(int id);
// The length of the last distance measured by the tool, for the caller that
// shows it (the measured text, and its value).
using MeasureResultHook = void (*)(const char* text, double value);
MeasureResultHook SetMeasureResultHook(MeasureResultHook hook);
