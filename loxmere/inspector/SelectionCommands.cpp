/*
 * Changes the draw order of a display list's selected objects, or deletes them. The four order
 * commands all go through MoveCommand, which opens one undo scope and then moves the selection
 * either as a block or a single step. Both ways record the old list order before touching the list
 * and finish in AfterOrderChange, which redraws and marks the document modified. Deletion has its
 * own path, which also refreshes the inspector pane and the status count.
 */
#include "inspector/SelectionCommands.h"

#include <vector>

#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/ProgramContext.h"
#include "document/DocumentUi.h"
#include "document/LayerUndo.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "furniture/LegendBuild.h"
#include "geom/Rect.h"
#include "inspector/PropertyInspectorPane.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/ObjectUndo.h"
#include "shell/MapApp.h"

namespace {
constexpr int kMoveToFrontUndo = 7308;
constexpr int kMoveToBackUndo = 7309;
constexpr int kOrderChangeUndo = 7352;
enum : WORD { kPrismMap = 1086, kGradientMap = 1090, kCartogramMap = 1092, kContourMap = 1093 };

// A copy of the list's order, so callers can compare it later or walk it while the list itself is
// being rearranged.
std::vector<DisplayObject*> Order(const CDisplayList* list)
{
  std::vector<DisplayObject*> out;
  out.reserve(static_cast<size_t>(list->GetCount()));
  for (POSITION pos = list->GetHeadPosition(); pos;)
    out.push_back(list->GetNextObject(pos));
  return out;
}

// The document of a layer's list; the current one for other lists.
CPlotDoc* DocOf(CDisplayList* list)
{
  if (list->GetOwnerKind() == DLO_LAYER && list->GetOwner())
    return static_cast<PlotLayer*>(list->GetOwner())->GetDocument();
  // The cast gives null when the current document is of another type; AfterOrderChange then stops
  // after marking the list stale.
  return dynamic_cast<CPlotDoc*>(g_app.GetCurrentDocument());
}

RECT SelectionBounds(CDisplayList* list)
{
  RECT r;
  RectSetEmpty(&r);
  list->GetBounds(&r, true, false, false, false);
  return r;
}

// What a change of order leaves to do: the views redrawn over the selection
// and the document marked modified.
void AfterOrderChange(CDisplayList* list, const RECT& rect, int selected)
{
  CPlotDoc* doc = DocOf(list);
  if (selected > kOrderRedrawThreshold)
    RecordUndoRedrawMarker();
  list->MarkStale();
  if (!doc)
    return;
  PlotLayer* layer = doc->GetActiveLayer();
  // Prism faces are drawn in depth order, not in list order: the map is
  // made again with its legends and drawn whole.
  const bool whole = layer && layer->GetDisplayList() == list && layer->GetMapType() == kPrismMap;
  if (whole) {
    const MapTypeEntries* entries = FindMapTypeEntries(kPrismMap);
    if (entries && entries->update)
      entries->update(layer, nullptr);
    RefreshDocumentLegends(doc);
  }
  // A null rectangle stands for the whole view here, a real one limits the redraw to the
  // selection.
  doc->InvalidateViews(whole ? nullptr : &rect);
  doc->SetModifiedFlag(true);
}
}  // namespace

// Puts the selected objects, as one block, right after the target, or at the head when the target
// is null. With A B C D, B and D selected and D as target, the anchor becomes C, the list shrinks
// to A C and ends as A C B D, giving 2. Returns 0 when the order comes out unchanged.
int MoveSelectionInDrawOrder(CDisplayList* list, DisplayObject* target)
{
  if (!list)
    return 0;
  const int selected = list->GetSelectedCount();
  if (selected < 1)
    return 0;
  const std::vector<DisplayObject*> before = Order(list);
  RecordUndoListOrder(list, false);
  const RECT rect = SelectionBounds(list);
  int moved = 0;
  {
    CModelWriteScope write;
    // A selected target moves with the others: they then go after the
    // nearest unselected object before it.
    DisplayObject* anchor = target;
    if (anchor && anchor->IsSelected()) {
      // GetPrev returns the object at the position and then steps back, so the first one tested is
      // the target itself, which is selected and passed over. If no unselected object is found the
      // anchor stays null, meaning the head.
      POSITION pos = list->FindObject(anchor);
      anchor = nullptr;
      while (pos) {
        DisplayObject* object = static_cast<DisplayObject*>(list->GetPrev(pos));
        if (!object->IsSelected()) {
          anchor = object;
          break;
        }
      }
    }
    std::vector<DisplayObject*> picked;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      // The position is kept because GetNextObject moves on before the node is removed; the walk
      // never continues from a removed node.
      const POSITION at = pos;
      DisplayObject* object = list->GetNextObject(pos);
      if (object->IsSelected()) {
        list->OnRemovePosition(at);
        list->RemoveAt(at, object);
        picked.push_back(object);
      }
    }
    // Each one goes after the one inserted before it: their order is kept.
    POSITION insertion = anchor ? list->FindObject(anchor) : nullptr;
    for (DisplayObject* object : picked) {
      insertion = insertion ? list->InsertAfter(insertion, object) : list->InsertBefore(list->GetHeadPosition(), object);
      ++moved;
    }
  }
  // An unchanged order returns before the redraw and the modified flag, and makes MoveCommand end
  // its undo scope with false.
  if (Order(list) == before)
    return 0;
  AfterOrderChange(list, rect, selected);
  return moved;
}

// Moves one object past its nearest unselected, visible neighbour: towards the tail for a positive
// direction, else towards the head. Selected and hidden objects in between are jumped over without
// counting as the step. False when no such neighbour exists, with the list untouched.
bool StepZOrder(CDisplayList* list, DisplayObject* object, int direction)
{
  POSITION pos = list ? list->FindObject(object) : nullptr;
  if (!pos)
    return false;
  POSITION probe = pos;
  if (direction > 0)
    list->GetNextObject(probe);
  else
    list->GetPrev(probe);
  while (probe) {
    const POSITION at = probe;
    DisplayObject* other = direction > 0 ? list->GetNextObject(probe) : static_cast<DisplayObject*>(list->GetPrev(probe));
    if (other->IsSelected() || other->IsHidden())
      continue;
    CModelWriteScope write;
    list->OnRemovePosition(pos);
    list->RemoveAt(pos, object);
    if (direction > 0)
      list->InsertAfter(at, object);
    else
      list->InsertBefore(at, object);
    return true;
  }
  return false;
}

bool MoveSelectionOneStep(CDisplayList* list, int direction)
{
  if (!list)
    return false;
  const int selected = list->GetSelectedCount();
  if (selected < 1)
    return false;
  RecordUndoListOrder(list, false);
  // The object nearest the destination moves first.
  std::vector<DisplayObject*> picked;
  for (DisplayObject* object : Order(list))
    if (object->IsSelected())
      picked.push_back(object);
  // Forward moves start from the tail end. With A B C D and B, C selected, C goes first to give A
  // B D C, then B gives A D B C. Starting with B would end in A D C B, swapping the two.
  if (direction > 0)
    std::reverse(picked.begin(), picked.end());
  RECT rect;
  RectSetEmpty(&rect);
  RectUnion(&rect, &picked.front()->m_bounds);
  bool all = true;
  for (DisplayObject* object : picked) {
    // Only the leading object can fail here: once it has passed an unselected, visible object,
    // that one lies in the way of the next. A failure therefore leaves the order as it was.
    if (!StepZOrder(list, object, direction)) {
      all = false;
      break;
    }
    RectUnion(&rect, &object->m_bounds);
  }
  AfterOrderChange(list, rect, selected);
  return all;
}

namespace {
// Mode 0 targets the tail object, so the block ends up last in the list; mode 1 passes null and
// puts it at the head. Modes 2 and 3 step forward and backward.
bool MoveCommand(CPlotDoc* doc, int undoName, int mode)
{
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list)
    return false;
  CurrentDocScope current(doc, nullptr);
  CUndoScope undo(undoName);
  bool changed = false;
  if (mode == 0) {
    POSITION tail = list->GetTailPosition();
    changed = MoveSelectionInDrawOrder(list, tail ? list->GetObjectAt(tail) : nullptr) > 0;
  } else if (mode == 1) {
    changed = MoveSelectionInDrawOrder(list, nullptr) > 0;
  } else {
    changed = MoveSelectionOneStep(list, mode == 2 ? 1 : -1);
  }
  undo.End(changed);
  return changed;
}
}  // namespace

bool OnMoveToFront(CPlotDoc* doc) { return MoveCommand(doc, kMoveToFrontUndo, 0); }
bool OnMoveToBack(CPlotDoc* doc) { return MoveCommand(doc, kMoveToBackUndo, 1); }
bool OnMoveForward(CPlotDoc* doc) { return MoveCommand(doc, kOrderChangeUndo, 2); }
bool OnMoveBackward(CPlotDoc* doc) { return MoveCommand(doc, kOrderChangeUndo, 3); }

// Returns how many objects were selected, not the count DeleteSelectedInList reports.
int DeleteSelectedObjects(PlotLayer* layer)
{
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  const int selected = list ? list->GetSelectedCount() : 0;
  if (selected == 0)
    return 0;
  auto* doc = dynamic_cast<CPlotDoc*>(layer->GetDocument());
  // Measured before the deletion, while the selected objects are still in the list.
  RECT rect = SelectionBounds(list);
  DocumentUi().ShowSelectionHandles(doc, false);
  bool boundaryDeleted = false, valueDeleted = false;
  const int deleted = DeleteSelectedInList(list, layer, &rect, true, false, &boundaryDeleted, &valueDeleted);
  if (deleted > 0 && doc)
    doc->SetModifiedFlag(true);
  list->MarkStale();
  if (list->GetCount() == 0) {
    // The file names are recorded for undo before they are cleared, which happens only once the
    // layer's list is empty.
    RecordUndoStringArray(&layer->m_boundaryFiles, layer);
    layer->m_boundaryFiles.RemoveAll();
  }
  if (CPropertyInspectorPane* pane = CPropertyInspectorPane::GetInstance())
    pane->Refresh(doc);
  if (doc) {
    DocumentUi().StatusSelectionCount(doc);
    const WORD type = layer->GetMapType();
    // a graticule follows the map's extent; these maps are drawn from all their objects
    const bool whole = doc->m_mapFrame.GraticuleShown() || type == kPrismMap || type == kGradientMap ||
                       type == kCartogramMap || type == kContourMap;
    if (boundaryDeleted)
      doc->RefreshAffectedLayers(layer, false, false, false, &rect, false, false, false, false);
    doc->InvalidateViews(whole ? nullptr : &rect);
  }
  DocumentUi().ShowSelectionHandles(doc, true);
  return selected;
}
