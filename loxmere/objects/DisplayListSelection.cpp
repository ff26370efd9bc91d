// The selection of a display list and the arrangement of the selected
// objects: select all, invert, select in a rectangle, deselect, align, move
// and resize, stepping in drawing order.
#include <cmath>
#include <vector>

#include "afx/Input.h"
#include "base/Rounding.h"
#include "base/Transform.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Messages.h"
#include "core/ProgressGauge.h"
#include "objects/DisplayList.h"
#include "objects/DL_Text.h"
#include "objects/DisplayObject.h"
#include "objects/ObjectDocument.h"
#include "shell/FrameServices.h"

namespace {
SelectInRectDialogHook g_selectInRectDialog = nullptr;

// Never returns, so a caller's range check needs no return after it. The number passed in is a
// fixed identifier of the check, not the current source line.
[[noreturn]] void ListInternalError(int line) { ThrowInternalErrorAt("DisplayList", line); }


void InvalidateArea(const RECT& r)
{
  // Only an inverted rectangle is skipped. One with left equal to right still passes, so an object
  // without width or height is redrawn too.
  if (r.left > r.right || r.top > r.bottom) return;
  if (CObjectDocument* doc = GetCurrentObjectDocument()) doc->InvalidateViews(&r);
}

void MarkModified()
{
  if (CObjectDocument* doc = GetCurrentObjectDocument()) doc->MarkModified();
}

// After objects moved: the old and new areas redrawn, the caches stale,
// the document modified.
void ChangedArea(CDisplayList* list, RECT oldArea, const RECT& newArea)
{
  // oldArea is a by-value copy, so growing it to cover both places leaves the caller's rectangle
  // as it was. One redraw then erases the old position and paints the new one.
  RectUnion(&oldArea, &newArea);
  InvalidateArea(oldArea);
  list->MarkStale();
  MarkModified();
}
}  // namespace

// The previous hook is handed back so that a caller can put it back later; null removes the hook.
SelectInRectDialogHook SetSelectInRectDialogHook(SelectInRectDialogHook hook)
{
  SelectInRectDialogHook previous = g_selectInRectDialog;
  g_selectInRectDialog = hook;
  return previous;
}

void CDisplayList::NotifySelectionChanged()
{
  // Marked before the panes are told, so that counts they ask for during the update come from a
  // fresh walk.
  MarkSelectionStale();
  if (CFrameServices* frame = GetFrameServices()) frame->UpdatePanesForSelection();
}

// Leaves the cache as it stands, so it fits only where each change went through Select or
// Deselect. After other changes NotifySelectionChanged is needed.
void CDisplayList::NotifySelectionFollowed()
{
  if (CFrameServices* frame = GetFrameServices()) frame->UpdatePanesForSelection();
}

int CDisplayList::SelectAll()
{
  CWaitCursor wait;
  int count = 0;
  for (POSITION pos = GetHeadPosition(); pos;) {
    DisplayObject* o = GetNextObject(pos);
    if (o->IsHidden()) continue;
    // The false arguments hold back notification per object; the panes are told once after the
    // loop. Objects already selected are counted as well.
    o->Select(0, false, false);
    ++count;
  }
  NotifySelectionChanged();
  return count;
}

// With five shown objects, two of them selected, the result is 5 while three end up selected.
// Hidden objects keep their state and are not counted.
int CDisplayList::InvertSelection()
{
  int count = 0;
  for (POSITION pos = GetHeadPosition(); pos;) {
    DisplayObject* o = GetNextObject(pos);
    if (o->IsHidden()) continue;
    if (o->IsSelected())
      o->Deselect(false, false);
    else
      o->Select(0, false, false);
    ++count;
  }
  NotifySelectionChanged();
  return count;
}

int CDisplayList::SelectByKind(DWORD kindMask)
{
  CWaitCursor wait;
  int count = 0;
  for (POSITION pos = GetHeadPosition(); pos;) {
    DisplayObject* o = GetNextObject(pos);
    // The test against 32 keeps the shift within the width of the mask. A mask of 0x5 wants kinds
    // 0 and 2. A hidden object is never wanted, so it falls to the branch that deselects.
    const bool wanted = !o->IsHidden() && o->m_kind < 32 && ((kindMask >> o->m_kind) & 1);
    if (wanted) {
      if (!o->IsSelected()) o->Select(0, false, false);
      ++count;
    } else if (o->IsSelected()) {
      o->Deselect(false, false);
    }
  }
  NotifySelectionChanged();
  return count;
}

void CDisplayList::SetShownKinds(DWORD kindMask)
{
  CUndoScope undo(7358);
  CWaitCursor wait;
  // The old mask has to be recorded before it is overwritten below, or undo would have nothing to
  // go back to.
  RecordUndoValue(&m_showKinds);
  constexpr DWORD kBoundaryKinds = (1u << DOK_AREA) | (1u << DOK_CURVE) | (1u << DOK_POINT);
  // The exclusive or leaves just the bits that differ, so this must be worked out while
  // m_showKinds still holds the old mask. A change to the legend bit alone gives false.
  const bool boundaryKindsChanged = ((m_showKinds ^ kindMask) & kBoundaryKinds) != 0;
  m_showKinds = kindMask;
  for (POSITION pos = GetHeadPosition(); pos;) {
    DisplayObject* o = GetNextObject(pos);
    // The flags are recorded before the next two calls change them, so undo brings back each
    // object's state along with the mask.
    RecordUndoValue(&o->m_flags);
    o->ApplyKindShown();
    o->DeselectIfKindHidden();
  }
  // the labels shown and hidden make room or take it
  PlaceListIDLabels(this);
  MarkStale();
  CObjectDocument* doc = GetCurrentObjectDocument();
  if (doc) doc->ShownKindsChanged(boundaryKindsChanged);
  undo.End(true);
  NotifySelectionChanged();
  if (doc) {
    doc->MarkModified();
    doc->InvalidateViews(nullptr);
  }
  if (CFrameServices* frame = GetFrameServices()) frame->RepaintObjectList(this);
}

int CDisplayList::SelectInRect(const RECT* r, int mode, bool withDialog)
{
  // A mode of 0x13 splits into action 2 (select), touch, and telling the Object Manager. Combined
  // actions such as 0x6 match none of the three values and are refused below.
  const int action = mode & 0xE;
  const bool touch = (mode & 0x1) != 0;
  if (withDialog) {
    // Runs ahead of the check on r and mode, so the hook receives r exactly as the caller gave it.
    if (g_selectInRectDialog) g_selectInRectDialog(this, r, touch);
    return 1;
  }
  if (!r || (action != 2 && action != 4 && action != 8)) {
    ReportError(5000);
    return 0;
  }
  int changes = 0;
  for (POSITION pos = GetHeadPosition(); pos;) {
    DisplayObject* o = GetNextObject(pos);
    if (o->IsHidden() || !o->HitTestRect(r, touch, true)) continue;
    // Only a real change of state counts: selecting an object that is already selected, or
    // deselecting one that is not, leaves changes alone. At 0 the panes are not told.
    if (o->IsSelected()) {
      if (action == 4 || action == 8) {
        o->Deselect((mode & 0x10) != 0, false);
        ++changes;
      }
    } else if (action == 2 || action == 8) {
      o->Select(0, (mode & 0x10) != 0, false);
      ++changes;
    }
  }
  if (changes) NotifySelectionChanged();
  return changes;
}

int CDisplayList::DeselectAll(bool notifyObjectManager, bool notifyPanes)
{
  CWaitCursor wait;
  const int selected = GetSelectedCount();
  if (selected == 0) return 0;
  // One selected object comes straight from the cache, without a walk over the list.
  if (selected == 1) {
    DisplayObject* o = GetSelectedObject();
    if (o) o->Deselect(notifyObjectManager, notifyPanes);
    // If the cache named no object, or the object is still selected afterwards, the cached
    // selection cannot be relied on and is rebuilt at the next request.
    if (!o || o->IsSelected()) MarkSelectionStale();
    if (notifyPanes) NotifySelectionChanged();
    return 1;
  }
  // Counts down so that the walk ends at the last selected object instead of running on to the
  // tail.
  int left = selected;
  for (POSITION pos = GetHeadPosition(); pos && left > 0;) {
    DisplayObject* o = GetNextObject(pos);
    if (!o->IsSelected()) continue;
    o->Deselect(false, false);
    --left;
  }
  MarkSelectionStale();
  if (notifyPanes) NotifySelectionChanged();
  return selected;
}

int CDisplayList::AlignSelected(int horizontal, int vertical)
{
  if (horizontal < -1 || horizontal > 2) ListInternalError(1711);
  if (vertical < -1 || vertical > 2) ListInternalError(1734);
  RECT ref;
  // The reference box is taken once, before anything moves, so all objects line up with the same
  // edges. Without any bounds there is nothing to align and the result is 0.
  if (!GetBounds(&ref, true, false, true, true)) return 0;
  const int cx = MidpointInt(ref.left, ref.right), cy = MidpointInt(ref.top, ref.bottom);
  RECT oldArea, newArea;
  RectSetEmpty(&oldArea);
  RectSetEmpty(&newArea);
  int moved = 0;
  CProgressGauge gauge("Processing objects...", GetSelectedCount());
  int visited = 0;
  for (POSITION pos = GetHeadPosition(); pos;) {
    DisplayObject* o = GetNextObject(pos);
    if (!o->IsSelected()) continue;
    gauge.Step(++visited);
    const RECT& b = o->m_bounds;
    // With a reference box from 100 to 300 and an object from 140 to 180, left gives -40, centre
    // gives 200 - 160 = 40 and right gives 120. A value of -1 gives 0, which keeps that axis.
    const double dx = horizontal == 0   ? ref.left - b.left
                      : horizontal == 1 ? cx - MidpointInt(b.left, b.right)
                      : horizontal == 2 ? ref.right - b.right
                                        : 0;
    const double dy = vertical == 0   ? ref.top - b.top
                      : vertical == 1 ? cy - MidpointInt(b.top, b.bottom)
                      : vertical == 2 ? ref.bottom - b.bottom
                                      : 0;
    // An object already in place is neither transformed nor counted as moved.
    if (dx == 0 && dy == 0) continue;
    const CAffine2D m{1, 0, 0, 1, dx, dy};
    o->TransformBy(&oldArea, &newArea, &moved, &m, 1.0, true, true);
  }
  if (moved) ChangedArea(this, oldArea, newArea);
  return moved;
}

int CDisplayList::RotateSelected(double degrees, bool aboutSelectionCentre, bool recordUndo)
{
  RECT all;
  if (!GetBounds(&all, true, false, true, true)) return 0;
  // The sign is turned because degrees run counter-clockwise on the page: 90 becomes about
  // -1.5708.
  const double radians = -degrees * 3.1415926535898 / 180.0;
  // Shifts the centre to the origin, turns, then shifts back, so the centre itself stays put. The
  // three steps must be multiplied in this order.
  auto about = [radians](double cx, double cy) {
    CAffine2D m{1, 0, 0, 1, -cx, -cy};
    CAffine2D r = kIdentityAffine;
    r.Rotate(radians);
    m.MultiplyInPlace(r);
    m.MultiplyInPlace(CAffine2D{1, 0, 0, 1, cx, cy});
    return m;
  };
  // Converting to double before adding avoids integer overflow and keeps halves: edges 0 and 5
  // give 2.5.
  const CAffine2D group = about((double(all.left) + all.right) / 2, (double(all.top) + all.bottom) / 2);
  RECT oldArea, newArea;
  RectSetEmpty(&oldArea);
  RectSetEmpty(&newArea);
  int turned = 0;
  // Gathered before any object is turned, so the turning loop depends on neither list positions
  // nor selection flags, and the gauge has its total.
  std::vector<DisplayObject*> selected;
  for (POSITION pos = GetHeadPosition(); pos;) {
    DisplayObject* o = GetNextObject(pos);
    if (o->IsSelected()) selected.push_back(o);
  }
  CProgressGauge gauge("Processing objects...", static_cast<long long>(selected.size()));
  int visited = 0;
  for (DisplayObject* o : selected) {
    gauge.Step(++visited);
    const CAffine2D own =
        aboutSelectionCentre ? group : about((double(o->m_bounds.left) + o->m_bounds.right) / 2, (double(o->m_bounds.top) + o->m_bounds.bottom) / 2);
    o->RotateBy(degrees, &oldArea, &newArea, &turned, &own, recordUndo);
  }
  if (turned) ChangedArea(this, oldArea, newArea);
  return turned;
}

int CDisplayList::MoveResizeSelection(const GRECT* from, const GRECT* to, bool recordUndo, bool selectedOnly,
                                      bool withLegends, bool withScales)
{
  if (!from || !to) return 0;
  CAffine2D m;
  RectToRectTransform(*from, *to, &m);
  GPOINT t, s;
  double a = 0, h = 0;
  double scale = 1.0;
  // The size factor follows the vertical scale without its sign, so a mirrored box twice as high
  // still gives 2. It stays 1 if the matrix cannot be decomposed.
  if (m.Decompose(&t, &s, &a, &h)) scale = std::fabs(s.y);
  RECT oldArea, newArea;
  RectSetEmpty(&oldArea);
  RectSetEmpty(&newArea);
  int moved = 0;
  // The total is an upper limit, since legends and scale bars skipped below do not advance the
  // gauge.
  CProgressGauge gauge("Processing objects...", selectedOnly ? GetSelectedCount() : static_cast<long long>(GetCount()));
  int visited = 0;
  for (POSITION pos = GetHeadPosition(); pos;) {
    DisplayObject* o = GetNextObject(pos);
    if (selectedOnly && !o->IsSelected()) continue;
    if (o->m_kind == DOK_LEGEND && !withLegends) continue;
    if (o->m_kind == DOK_SCALE && !withScales) continue;
    gauge.Step(++visited);
    o->TransformBy(&oldArea, &newArea, &moved, &m, scale, recordUndo, selectedOnly);
  }
  if (moved) {
    ChangedArea(this, oldArea, newArea);
    NotifySelectionChanged();
  }
  return moved;
}

int CDisplayList::MoveResizeSelection(const RECT* from, const RECT* to, bool recordUndo, bool selectedOnly,
                                      bool withLegends, bool withScales)
{
  if (!from || !to) return 0;
  const GRECT f{double(from->left), double(from->top), double(from->right), double(from->bottom)};
  const GRECT t{double(to->left), double(to->top), double(to->right), double(to->bottom)};
  return MoveResizeSelection(&f, &t, recordUndo, selectedOnly, withLegends, withScales);
}

// obj must be the object at pos. In the list A, B, C, D with C hidden, stepping B with direction 1
// passes over C and gives A, C, D, B.
bool CDisplayList::StepZOrder(DisplayObject* obj, POSITION pos, int direction)
{
  if (!pos) ListInternalError(1070);
  POSITION at = pos;
  DisplayObject* found = nullptr;
  POSITION foundPos = nullptr;
  for (;;) {
    if (direction == 1)
      GetNext(at);
    else
      GetPrev(at);
    // The end was reached before any node was touched, so the order is unchanged.
    if (!at) return false;
    DisplayObject* o = GetObjectAt(at);
    if (o->IsSelected() || o->IsHidden()) continue;
    found = o;
    foundPos = at;
    break;
  }
  (void)found;
  // Removed only after the target is known. foundPos is a different node from pos, so it stays
  // valid for the insertion.
  RemoveAt(pos, obj);
  if (direction == 1)
    InsertAfter(foundPos, obj);
  else
    InsertBefore(foundPos, obj);
  return true;
}
