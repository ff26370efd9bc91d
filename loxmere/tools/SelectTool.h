// The select tool: the bottom tool of every map document's stack. A click
// picks an object of the active layer (Shift toggles, Ctrl walks down a
// stack of objects), Tab cycles, a drag moves the selection or sizes it by
// its handles (corners keep the aspect ratio unless Alt is held), the arrow
// keys move it by pixels.
#pragma once

#include <functional>

#include "document/Tool.h"
#include "win/types.h"

class CDisplayList;
class CPlotDoc;
class CPlotView;
struct InsetRecord;

// The handle index of a move (inside the selection).
constexpr int kMoveHandle = 8;
// The pointer must move this far (device pixels, in x or y) to start a drag.
constexpr int kDragThreshold = 3;

// The rectangle a drag of handle 0-8 by (dx, dy) page units makes of the
// start bounds: 8 moves (clamped to the page space, the top-left corner
// snapped), 1/3/5/7 move one edge, corners 0/2/4/6 keep the opposite corner
// fixed and the start's aspect ratio unless altFree. snap snaps a page
// point (may be empty). A zero-width or zero-height start keeps that size
// at a corner.
RECT ComputeDragRect(const RECT& start, int dx, int dy, int handle, bool altFree,
                     const std::function<void(POINT*)>& snap);

// A keyboard move's device rectangle stepped by an arrow key (the repeat
// count pixels, 1 when 0).
void StepByArrow(RECT* deviceRect, UINT key, UINT repeat);
// The page rectangle moved as its device image moved to feedback (the
// offset of the top-left corners, the size kept).
RECT MovedByDeviceFeedback(CPlotView* view, const RECT& page, const RECT& feedback);

class CSelectTool : public CTool {
 public:
  CSelectTool();

  // Whether the active layer's selection may be moved or sized.
  static bool CanEditSelection(CPlotDoc* doc);
  // Picks at a page point of the list with the keys (MK_SHIFT, MK_CONTROL);
  // the hit result 0-3 of the list's hit test.
  static int SelectAtPoint(CPlotView* view, CDisplayList* list, POINT page, UINT keys);
  // Moves or sizes the active layer's selection onto newRect (page) as one
  // undo step "Transform"; resizing is whether handles 0-7 did it.
  static bool ApplyMoveResize(CPlotView* view, const RECT& newRect, bool resizing);

  void OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  void OnKeyUp(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  void OnMouseMove(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonDblClk(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonUp(CPlotView* view, UINT flags, POINT point) override;
  bool OnRButtonDown(CPlotView* view, UINT flags, POINT point) override { return true; }
  void DrawFeedback(CPlotView* view, HDC hdc) override;

  bool IsDragging() const { return m_dragging; }
  bool IsKeyboardMoving() const { return m_keyboardMove; }
  int GetDragHandle() const { return m_dragHandle; }
  const RECT& GetFeedbackRect() const { return m_feedback; }

  // Hands a press on empty space that became a drag to the rubber band
  // (the block-select tool, installed by whoever provides it). Null: the
  // drag does nothing.
  using BlockSelectStarter = void (*)(CPlotView* view, UINT flags, POINT pressPoint);
  static void SetBlockSelectStarter(BlockSelectStarter starter);

 private:
  void EndPress(CPlotView* view);
  void CancelDrag(CPlotView* view);
  void DrawDeviceFeedback(CPlotView* view);
  RECT FeedbackInDevice(CPlotView* view) const;

  bool m_buttonDown = false;
  bool m_dragging = false;
  bool m_pickedOnPress = false;
  bool m_feedbackShown = false;
  bool m_keyboardMove = false;
  bool m_inEditArea = true;
  int m_hoverHandle = -1;
  int m_dragHandle = -1;
  POINT m_pressPoint{0, 0};
  POINT m_anchor{0, 0};
  RECT m_keyMoveStart{0, 0, 0, 0};
  RECT m_dragStart{0, 0, 0, 0};
  RECT m_feedback{0, 0, 0, 0};  // page during a mouse drag, device during a keyboard move
  HCURSOR m_sizeCursors[8] = {};
};

// Creates a select tool and pushes it on the document's stack.
void StartSelectTool(CPlotDoc* doc);

// The document's active inset, or null when none is active.
InsetRecord* ActiveInsetOf(CPlotDoc* doc);
// Whether the press at a page point may edit the active layer: without an
// active inset always; with one, when the point lies inside the inset's
// frame and the inset shows the active layer. The point then goes into the
// coordinates of the map inside the inset.
bool IntoEditArea(CPlotDoc* doc, POINT* page);
