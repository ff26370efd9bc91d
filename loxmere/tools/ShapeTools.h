// The tools that place a text, a point symbol and the shapes defined by one
// rectangle (rectangle, rounded rectangle, square, ellipse, circle, and the
// region circle, square and rectangle). Each makes one object in the active
// layer as one undo step "Creation" and ends after it, unless its tool
// button was double-clicked (command 1200), which keeps it until another
// command. Choosing the tool's own command again only ends it.
#pragma once

#include "document/Tool.h"
#include "tools/RubberRectTool.h"

class CPlotView;

// Text (1056): a click opens "Text Properties" on the document's default
// font with an empty text to type; OK with a text places it at the click.
class CTextTool : public CTool {
 public:
  CTextTool();
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  bool OnCommand(CPlotView* view, UINT commandId) override;
};

// Point (1055): a click places the document's default marker there.
class CPointTool : public CTool {
 public:
  CPointTool();
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  bool OnCommand(CPlotView* view, UINT commandId) override;
};

// The shapes (1057-1061) and regions (1124-1126) by a rubber-band drag;
// drags of 2 pixels or less either way make nothing.
class CSolidTool : public CRubberRectTool {
 public:
  explicit CSolidTool(int commandId);
  void OnLButtonUp(CPlotView* view, UINT flags, POINT point) override;
  bool OnCommand(CPlotView* view, UINT commandId) override;
};

// The rubber-band mode, cursor and kind of a shape command; false for any
// other command.
bool SolidToolCommandInfo(int commandId, int* rubberMode, UINT* cursor, BYTE* kind);

// Push the tools on the current document's stack.
void StartTextTool();
void StartPointTool();
bool StartSolidDrawingTool(int commandId);
