/*
 * Splits, combines and reverses the rings of the selected areas on the active layer, each command
 * giving up early when the layer is missing or locked. Split copies the stored vertices and hands
 * the transform on to the pieces, while Combine takes drawn, already transformed vertices through
 * AppendAreaRings, so its result needs neither spline nor transform. Both end in
 * FinishObjectCommand; Reverse edits the vertices in place and notifies the document itself.
 */
#include "tools/AreaCommands.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "afx/Input.h"
#include "base/UndoEntries.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "document/LayerUndo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "tools/CurveCommands.h"

namespace {
// Exclusive limit: a vertex total that reaches it is already refused.
constexpr int kMaxPoints = 268435455;

bool Locked(const ActiveLayerParts& a) { return !a.layer || a.layer->IsLocked(); }
}  // namespace

// Both limits are tested on local copies before anything is appended, so points and rings grow
// together or are both emptied. With 65530 rings gathered, an area of 5 more still fits and one of
// 6 is refused. An area with nothing to draw adds no ring and still returns true.
bool AppendAreaRings(std::vector<GPOINT>& points, DL_Area* area, std::vector<int>& rings)
{
  std::vector<GPOINT> p;
  std::vector<int> r;
  DrawnTransformedVertices(area, &p, &r);
  if (rings.size() + r.size() > 65535) {
    points.clear();
    rings.clear();
    ReportError(5058);
    return false;
  }
  if (static_cast<long long>(points.size()) + static_cast<long long>(p.size()) >= kMaxPoints) {
    points.clear();
    rings.clear();
    ReportError(5039, kMaxPoints);
    return false;
  }
  points.insert(points.end(), p.begin(), p.end());
  rings.insert(rings.end(), r.begin(), r.end());
  return true;
}

int SplitIslandsLakes()
{
  ActiveLayerParts a = GetActiveLayerParts();
  if (!a.list || Locked(a)) return 0;
  CWaitCursor wait;
  CUndoScope undo(7311);
  CHideHandles hide;
  RECT dirty;
  RectSetEmpty(&dirty);
  // the split areas, last first: the pieces take each one's place
  std::vector<DL_Area*> areas;
  for (POSITION pos = a.list->GetTailPosition(); pos;) {
    DisplayObject* o = a.list->GetObjectAt(pos);
    a.list->GetPrev(pos);
    if (o->m_kind == DOK_AREA && o->IsSelected() && static_cast<DL_Area*>(o)->m_nRings > 1)
      areas.push_back(static_cast<DL_Area*>(o));
  }
  int split = 0;
  for (DL_Area* area : areas) {
    const int rings = area->m_nRings;
    const int* counts = area->m_pRingCounts;
    if (!counts) continue;
    int start = 0;
    // A ring begins where the one before it ends: counts {5, 4} give vertices 0 to 4, then 5 to 8.
    // start therefore advances right after the copy, ahead of the continue for a piece that wasn't
    // made.
    for (int r = 0; r < rings; ++r) {
      const int n = counts[r];
      auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * static_cast<size_t>(std::max(n, 1))));
      if (!block) AfxThrowMemoryException();
      std::copy(area->m_pVertices + start, area->m_pVertices + start + n, block);
      start += n;
      DL_Area* piece = CreateAreaObject(a.list, 0, area->m_options, area->m_tension, block, n, nullptr, 1,
                                        &area->m_line, &area->m_fill, 0);
      if (!piece) continue;
      if (area->m_pTransform) piece->SetTransform(area->m_pTransform, 0, 1.0, false, true);
      piece->UpdateBounds(false, true, true, true, true, false);
      a.list->MoveObjectTo(piece, nullptr, area, 1);
      piece->Select(0, false, false);
      CopyObjectTexts(area, piece, &dirty);
      RectUnion(&dirty, &piece->m_bounds);
    }
    area->Deselect(false, false);
    // The source goes last, since the pieces read their vertices, transform, line, fill and texts
    // from it.
    area->RemoveUndoable(&dirty, a.list->FindObject(area));
    ++split;
  }
  undo.End(split > 0);
  if (split) FinishObjectCommand(a, dirty);
  return split;
}

bool CombineIslandsLakes()
{
  ActiveLayerParts a = GetActiveLayerParts();
  if (!a.list || Locked(a) || a.list->GetSelectedCountOfKind(DOK_AREA) < 2) return false;
  CWaitCursor wait;
  std::vector<GPOINT> points;
  std::vector<int> rings;
  DL_Area* model = nullptr;
  for (POSITION pos = a.list->GetTailPosition(); pos;) {
    DisplayObject* o = a.list->GetObjectAt(pos);
    a.list->GetPrev(pos);
    if (o->m_kind != DOK_AREA || !o->IsSelected()) continue;
    auto* area = static_cast<DL_Area*>(o);
    if (!AppendAreaRings(points, area, rings)) return false;
    // The walk runs from the tail, so the area left here is the selected one nearest the head. Its
    // line, fill and texts go to the combined area.
    model = area;
  }
  if (points.empty() || !model) return false;
  // Opened only now, so a refused or empty collection returns before an undo step is begun.
  CUndoScope undo(7310);
  auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * points.size()));
  // A lone ring gets no counts array. That can happen even with two areas selected, when one of
  // them yields no vertices.
  int* counts = rings.size() > 1 ? static_cast<int*>(std::malloc(sizeof(int) * rings.size())) : nullptr;
  if (!block || (rings.size() > 1 && !counts)) {
    std::free(block);
    std::free(counts);
    AfxThrowMemoryException();
  }
  std::copy(points.begin(), points.end(), block);
  if (counts) std::copy(rings.begin(), rings.end(), counts);
  DL_Area* made = CreateAreaObject(a.list, 0, 0, 1.0, block, static_cast<int>(points.size()), counts,
                                   static_cast<int>(rings.size()), &model->m_line, &model->m_fill, 3);
  if (!made) return false;
  RECT dirty;
  RectSetEmpty(&dirty);
  CopyObjectTexts(model, made, &dirty);
  {
    CHideHandles hide;
    // every selected object of the layer goes, the combined areas with the
    // rest, as one undoable deletion
    if (made->IsSelected())
      made->Deselect(false, false);
    DeleteSelectedInList(a.list, a.layer, &dirty, true, false, nullptr, nullptr);
    a.list->MarkStale();
    made->Select(0, false, false);
  }
  RectUnion(&dirty, &made->m_bounds);
  undo.End(true);
  FinishObjectCommand(a, dirty);
  return true;
}

bool ReverseIslandsLakes()
{
  ActiveLayerParts a = GetActiveLayerParts();
  if (!a.list || Locked(a)) return false;
  CWaitCursor wait;
  CUndoScope undo(7330);
  bool any = false;
  for (POSITION pos = a.list->GetHeadPosition(); pos;) {
    DisplayObject* o = a.list->GetNextObject(pos);
    if (o->m_kind != DOK_AREA || !o->IsSelected()) continue;
    auto* area = static_cast<DL_Area*>(o);
    if (!area->m_pVertices || area->m_nVertices <= 0) continue;
    area->SettleMeasures();  // the orientation turned below is the area's own
    // Recorded before the reversal overwrites the vertices, so that undo can bring back the old
    // order.
    RecordUndoHeapBlock(&area->m_pVertices);
    if (area->m_pRingCounts) RecordUndoHeapBlock(&area->m_pRingCounts);
    int start = 0;
    const int rings = area->m_nRings > 1 && area->m_pRingCounts ? area->m_nRings : 1;
    // Each ring is reversed within its own span. Reversing the whole array would also swap the
    // rings: with counts {5, 4} the four-vertex ring would land first and no longer match its
    // count. A closed ring A B C A becomes A C B A and stays closed.
    for (int r = 0; r < rings; ++r) {
      const int n = rings > 1 ? area->m_pRingCounts[r] : area->m_nVertices;
      std::reverse(area->m_pVertices + start, area->m_pVertices + start + n);
      start += n;
    }
    RecordUndoBytes(&area->m_clockwise, sizeof area->m_clockwise);
    area->m_clockwise = area->m_clockwise ? 0 : 1;
    any = true;
  }
  undo.End(any);
  if (any) {
    a.doc->SetModifiedFlag(true);
    a.doc->InvalidateViews(nullptr);
    a.list->NotifySelectionChanged();
  }
  return any;
}
