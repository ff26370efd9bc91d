// The reshape tool: the vertices of one selected area or curve dragged in
// the map view. Areas and curves of the active layer that share a vertex
// with it are edited along (Shift moves the primary's vertex alone), so
// shared borders stay joined. The edits live in copies until the tool
// ends: Enter, a double click or another command writes them back as one
// undo step "Reshape"; Esc leaves the document as it was.
#pragma once

#include <vector>

#include "document/Tool.h"
#include "geom/Rect.h"

class CPlotView;
class DisplayObject;

// The edit copy of one object: its vertices in page coordinates (through
// its transform) and its ring sizes. Every ring of an area holds at least
// three vertices and ends with a copy of its first; a curve holds at least
// two (a single vertex gets a second one page unit to its right).
struct ReshapeEditCopy {
  DisplayObject* object = nullptr;
  std::vector<GPOINT> vertices;
  std::vector<int> rings;
  bool isArea = false;
  bool changed = false;
  // the object's flags before it was hidden for the edit
  BYTE savedFlags = 0;
  bool spline = false;
  double tension = 1.0;
  // vertices coinciding with the primary's selected vertex when a drag began
  std::vector<int> coinciding;
};

// The primary (first) and the areas and curves of the list sharing a vertex
// with it.
std::vector<ReshapeEditCopy> LoadReshapeEditList(DisplayObject* primary);

class CReshapeTool : public CTool {
 public:
  explicit CReshapeTool(DisplayObject* primary);
  ~CReshapeTool() override;

  void OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  void OnKeyUp(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  void OnMouseMove(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonDblClk(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonUp(CPlotView* view, UINT flags, POINT point) override;
  bool OnCommand(CPlotView* view, UINT commandId) override;
  void DrawFeedback(CPlotView* view, HDC hdc) override;

  const std::vector<ReshapeEditCopy>& EditList() const { return m_edits; }
  int GetSelectedVertex() const { return m_selected; }
  // The primary's vertex whose box holds the device point, or -1.
  int HitTestVertex(CPlotView* view, POINT device) const;
  // Ctrl+click: a vertex at the page point in the primary's nearest
  // segment (after a curve's end when the point lies beyond it), and in the
  // neighbours' rings that share that segment unless alone. The new vertex
  // is selected; its index, -1 when nothing was inserted.
  int InsertVertex(CPlotView* view, const GPOINT& p, bool alone);
  // Delete (neighbours true) and Cut (false): the selected vertex goes, and
  // with neighbours the coinciding vertices of the neighbours' rings that
  // keep enough vertices. Nothing when the ring would fall below three
  // corners (areas) or two vertices (curves).
  bool DeleteSelectedVertex(CPlotView* view, bool neighbours);

 private:
  void CommitEdits();
  void NoteCoinciding();
  void MoveSelectedVertex(CPlotView* view, const GPOINT& to, bool alone);
  void InvalidateEdits(CPlotView* view) const;

  // Up and Down on a spline primary: its tension changed by delta, kept
  // within 0-1.
  void ChangeTension(CPlotView* view, double delta);
  // Alt (without Ctrl) on a move: the nearest vertex of another area or
  // curve of the active layer, the neighbours at their edited places.
  bool SnapToNearestVertex(CPlotView* view, GPOINT* p) const;
  void ShowPointerStatus(CPlotView* view, const GPOINT& p);

  std::vector<ReshapeEditCopy> m_edits;
  // the press: its device point and the view's zoom and origin then
  POINT m_press{0, 0};
  double m_pressZoom = 1.0;
  POINT m_pressOrigin{0, 0};
  bool m_snapped = false;
  int m_selected = -1;
  int m_boxHalf = 3;
  bool m_dragging = false;
  bool m_cancel = false;
  bool m_buttonDown = false;
  CPlotView* m_view = nullptr;
  HCURSOR m_insertCursor = nullptr;
};

// Command 1115: checks the selection (one area or curve, no prism map) and
// starts the tool.
void StartReshapeTool();
