// The interactive tools of the map views. Every mouse tool derives from
// CTool; each map document keeps a stack of them (CPlotDoc::PushTool,
// PopTool, GetCurrentTool), and the tool on top receives the mouse, key and
// command traffic of every view of its document (CPlotView routes it).
//
// A tool is pushed by its start routine and ends itself: it calls PopTool on
// its view's document and deletes the returned tool (itself) as its last act.
// Tools run on the user-interface thread only and are never serialized.
//
// Points are device points in the view's client coordinates; flags are the
// mouse-key flags of the window messages (MK_LBUTTON 1, MK_RBUTTON 2,
// MK_SHIFT 4, MK_CONTROL 8).
#pragma once

#include "win/types.h"

class CPlotDoc;
class CPlotView;
class DisplayObject;

// Tool ids: the id of the command that starts the tool.
enum : int {
  TOOL_BLOCK_SELECT = 0,
  TOOL_DIGITIZER = 180,
  TOOL_TRANSPARENT_COLOR = 181,
  TOOL_ZOOM_IN = 1025,
  TOOL_ZOOM_OUT = 1026,
  TOOL_ZOOM_RECT = 1027,
  TOOL_ZOOM_REALTIME = 1029,
  TOOL_PAN_REALTIME = 1030,
  TOOL_PRISM_VIEW = 1031,
  TOOL_HYPERLINK = 1046,
  TOOL_SELECT = 1050,
  TOOL_AREA = 1051,
  TOOL_CURVE = 1052,
  TOOL_SPLINE_CURVE = 1053,
  TOOL_SPLINE_AREA = 1054,
  TOOL_POINT = 1055,
  TOOL_TEXT = 1056,
  TOOL_ROTATE = 1075,
  TOOL_MOVE_SIZE = 1096,
  TOOL_DIGITIZE = 1105,
  TOOL_MOVE_CENTROIDS = 1108,
  TOOL_RESHAPE = 1115,
  TOOL_BREAK_CURVE = 1116,
  TOOL_REGION_BY_AREA = 1127,
  TOOL_MEASURE_DISTANCE = 1133,
  TOOL_TERRITORY = 1204,
  TOOL_MOVE_SIZE_INSET = 1266,
};

// The keep-the-tool command (a double click on a tool button): no handler
// runs for it; tools that repeat set their repeat flag when it reaches
// OnCommand.
enum : UINT { ID_KEEP_TOOL = 1200, ID_HELP_INDEX_CMD = 57670, ID_HELP_CONTEXT_CMD = 57671 };

class CTool {
 public:
  explicit CTool(int toolId) : m_toolId(static_cast<WORD>(toolId)) {}
  virtual ~CTool();
  CTool(const CTool&) = delete;
  CTool& operator=(const CTool&) = delete;

  int GetToolId() const { return m_toolId; }
  HCURSOR GetCursor() const { return m_hCursor; }
  void SetCursor(HCURSOR cursor) { m_hCursor = cursor; }
  bool GetRepeat() const { return m_repeat; }
  void SetRepeat(bool repeat) { m_repeat = repeat; }

  // Asked before the tool is taken off the stack by PushTool; false keeps
  // it current. Base: true.
  virtual bool CanEnd();
  // Every message of a view of the document, before the view handles it.
  // Base: nothing.
  virtual void OnWindowMessage(CPlotView* view, UINT message, WPARAM wParam, LPARAM lParam);
  // Base: Esc ends the tool (it must be the current tool of the current
  // document); Space and the arrows go to HandleToolKey (a click at the
  // mouse position, mouse-pointer steps).
  virtual void OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags);
  // Base: Space and the arrows go to HandleToolKey.
  virtual void OnKeyUp(CPlotView* view, UINT key, UINT repeat, UINT flags);
  virtual void OnMouseMove(CPlotView* view, UINT flags, POINT point);
  virtual void OnLButtonDown(CPlotView* view, UINT flags, POINT point);
  virtual void OnLButtonDblClk(CPlotView* view, UINT flags, POINT point);
  virtual void OnLButtonUp(CPlotView* view, UINT flags, POINT point);
  // The right button: true lets the view's default processing run (the
  // context menu on the select tool). Base: true.
  virtual bool OnRButtonDown(CPlotView* view, UINT flags, POINT point);
  virtual bool OnRButtonDblClk(CPlotView* view, UINT flags, POINT point);
  virtual bool OnRButtonUp(CPlotView* view, UINT flags, POINT point);
  // A command about to run (never the help commands): false counts it as
  // handled and stops it. Base: true.
  virtual bool OnCommand(CPlotView* view, UINT commandId);
  // Drawn on every paint of the view after the picture and the handles
  // (rubber bands, outlines). Base: nothing.
  virtual void DrawFeedback(CPlotView* view, HDC hdc);
  // The page rectangle the selection handles surround in place of the
  // selection while the tool is current; false (the base) for the selection.
  virtual bool GetHandleTarget(RECT*) const { return false; }
  // The topmost shown object of the current document's active layer within
  // the pick aperture of the device point; ID label texts count only with
  // withLabels. Null when nothing is there.
  virtual DisplayObject* PickObject(CPlotView* view, POINT point, bool withLabels);
  // The same at a page point (the aperture measured on the view).
  DisplayObject* PickObjectAtPage(CPlotView* view, POINT page, bool withLabels);

 protected:
  // Ends this tool when it is the current tool of the current document
  // (pops and deletes it: nothing of the tool may be used afterwards); an
  // internal error otherwise.
  void EndSelf(int line);

  bool m_repeat = false;
  WORD m_toolId;
  HCURSOR m_hCursor = nullptr;
};

// What the tools need of a map view, installed by the map view library
// (the document library sits below it). Every entry may be null.
struct ToolViewServices {
  HWND (*window)(CPlotView* view) = nullptr;
  CPlotDoc* (*document)(CPlotView* view) = nullptr;
  // Device points to page (logical) points, in place.
  void (*deviceToLogical)(CPlotView* view, POINT* points, int count) = nullptr;
  // A device length (pixels, along x) in page units.
  int (*deviceToLogicalLength)(CPlotView* view, int pixels) = nullptr;
};
void SetToolViewServices(const ToolViewServices& services);
const ToolViewServices& GetToolViewServices();

// The pick half-size in pixels: the Aperture setting (thousandths of an
// inch, 0 gives 50) at the screen's horizontal resolution, rounded.
int ToolPickAperturePixels();

// Makes the select tool that every document keeps at the bottom of its stack.
// The map view side installs the real one; without it a plain tool with id
// 1050 stands in.
using SelectToolFactory = CTool* (*)(CPlotDoc* doc);
SelectToolFactory SetSelectToolFactory(SelectToolFactory factory);
CTool* MakeSelectTool(CPlotDoc* doc);
