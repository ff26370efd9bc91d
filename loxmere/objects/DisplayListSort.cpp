// The order of a display list by a sort key, and the scaling of the
// selected objects by a percentage.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "afx/Input.h"
#include "base/Rounding.h"
#include "base/Undo.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/ObjectDocument.h"
#include "objects/ObjectUndo.h"

namespace {
// The sort key of one object. With has false the object is left out of the sorted run; the text is
// compared only when both keys are texts.
struct Key {
  bool has = false;
  bool isText = false;
  std::string text;
  double value = 0;
};

bool IsShapeKind(int k) { return k >= DOK_RECT && k <= DOK_CIRCLE; }

// Any path that finds nothing to sort by returns the default key with has false. An empty
// attribute or hyperlink counts as no key, while an ID label that exists gives a key even when its
// text is empty.
Key KeyOf(DisplayObject* o, int key, const SortColumnGetter* column)
{
  Key k;
  const int kind = o->m_kind;
  if (kind == DOK_PID || kind == DOK_SID) return k;  // ID labels are never taken
  auto text = [&k](const CString& s) {
    if (s.IsEmpty()) return;
    k.has = true;
    k.isText = true;
    k.text = s.c_str();
  };
  switch (key) {
    case SORT_KIND:
      k.has = true;
      k.value = GetKindSortRank(kind);
      break;
    case SORT_PID:
      if (const DL_Text* l = o->GetPIDLabel()) {
        k.has = k.isText = true;
        k.text = l->m_text.c_str();
      }
      break;
    case SORT_SID:
      if (const DL_Text* l = o->GetSIDLabel()) {
        k.has = k.isText = true;
        k.text = l->m_text.c_str();
      } else if (kind == DOK_TEXT) {
        k.has = k.isText = true;
        k.text = static_cast<DL_Text*>(o)->m_text.c_str();
      }
      break;
    case SORT_ATTRIB1:
      text(o->Attrib1);
      break;
    case SORT_ATTRIB2:
      text(o->Attrib2);
      break;
    case SORT_VERTICES:
      k.has = true;
      k.value = o->GetVertexCount();
      break;
    case SORT_LENGTH:
      if (kind == DOK_AREA || kind == DOK_CURVE || IsShapeKind(kind)) {
        k.has = true;
        k.value = o->GetLength();
      }
      break;
    case SORT_AREA:
      if (kind == DOK_AREA || IsShapeKind(kind)) {
        k.has = true;
        k.value = o->GetArea();
      }
      break;
    case SORT_ORIENTATION:
      if (kind == DOK_AREA) {
        k.has = true;
        k.value = static_cast<DL_Area*>(o)->IsClockwise() ? 1 : 0;
      }
      break;
    case SORT_RINGS:
      if (kind == DOK_AREA) {
        k.has = true;
        k.value = static_cast<DL_Area*>(o)->m_nRings;
      }
      break;
    case SORT_HYPERLINK:
      text(o->HyperlinkStr);
      break;
    case SORT_COLUMN:
      // A missing getter leaves has false for every object, so SortObjects takes none and returns
      // false.
      if (column && *column) k.has = (*column)(o, &k.isText, &k.text, &k.value);
      break;
    default:
      break;
  }
  return k;
}

// <0, 0, >0 as a is below, equal to or above b.
int Compare(const Key& a, const Key& b, bool ignoreCase)
{
  // Should a column give text for one object and a number for another, both are compared by value,
  // which is 0 for the text unless the getter set it.
  if (a.isText && b.isText) {
    const int c = ignoreCase ? strcasecmp(a.text.c_str(), b.text.c_str()) : std::strcmp(a.text.c_str(), b.text.c_str());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  return a.value < b.value ? -1 : a.value > b.value ? 1 : 0;
}

// Keys that every object but the ID labels has: nothing to put before the run.
bool EveryObjectHasKey(int key) { return key == SORT_KIND || key == SORT_VERTICES; }
}  // namespace

// An insertion sort on the list itself. The keyed objects are collected first, as moving them
// during the walk would upset it, then each is moved into a run that starts at the head. Returns
// false, with no order recorded or changed, when no object has a key.
bool CDisplayList::SortObjects(int key, bool descending, bool ignoreCase, const SortColumnGetter* column)
{
  CWaitCursor wait;
  // the keyed objects in the order they are taken
  struct Item {
    DisplayObject* object;
    Key key;
  };
  std::vector<Item> taken;
  // measures that still wait are taken together before they are keys
  if (key == SORT_LENGTH || key == SORT_AREA || key == SORT_ORIENTATION)
    DL_Area::SettleListMeasures(this);
  // Of equal keys the later taken goes in front. Taking from the tail therefore keeps the list
  // order of equals: A, B are taken as B, A and end as A, B. Taking from the head reverses them.
  const bool fromTail = key == SORT_KIND || key == SORT_VERTICES;
  if (fromTail) {
    for (POSITION pos = GetTailPosition(); pos;) {
      DisplayObject* o = GetObjectAt(pos);
      GetPrev(pos);
      Key k = KeyOf(o, key, column);
      if (k.has) taken.push_back({o, std::move(k)});
    }
  } else {
    for (POSITION pos = GetHeadPosition(); pos;) {
      DisplayObject* o = GetNextObject(pos);
      Key k = KeyOf(o, key, column);
      if (k.has) taken.push_back({o, std::move(k)});
    }
  }
  if (taken.empty()) return false;
  // The old order must be recorded before the first move.
  RecordUndoListOrder(this, false);
  CModelWriteScope write;
  // the run, head first, with its keys
  std::vector<Item> run;
  MoveObjectTo(taken[0].object, nullptr, nullptr, -1);
  run.push_back(taken[0]);
  for (size_t i = 1; i < taken.size(); ++i) {
    Item& item = taken[i];
    size_t at = run.size();
    if (key == SORT_ORIENTATION) {
      // clear flags (set ones descending) before the run's first area, the others after it
      const bool first = descending ? item.key.value != 0 : item.key.value == 0;
      // Ascending with flags 1, 0, 0, 1 for A, B, C, D: A starts the run, B and C each go to its
      // front and D to its end, giving C, B, A, D.
      at = first ? 0 : run.size();
    } else {
      for (size_t r = 0; r < run.size(); ++r) {
        const int c = Compare(run[r].key, item.key, ignoreCase);
        // With 2, 5 in the run, ascending, a new 5 stops at index 1, before the old one. Without a
        // stop the item goes to the end.
        if (descending ? c <= 0 : c >= 0) {
          at = r;
          break;
        }
      }
    }
    if (at < run.size())
      MoveObjectTo(item.object, nullptr, run[at].object, -1);
    else
      MoveObjectTo(item.object, nullptr, run.back().object, 1);
    // The run must mirror the moves made in the list, since its entries are the reference objects
    // for later items.
    run.insert(run.begin() + static_cast<long>(at), item);
  }
  if (!EveryObjectHasKey(key)) {
    // the objects without the key, from the tail back to the run's end, to the head
    std::vector<DisplayObject*> before;
    const DisplayObject* runEnd = run.back().object;
    for (POSITION pos = GetTailPosition(); pos;) {
      DisplayObject* o = GetObjectAt(pos);
      GetPrev(pos);
      if (o == runEnd) break;
      if (o->m_kind == DOK_PID || o->m_kind == DOK_SID) continue;
      before.push_back(o);
    }
    // The last one moved leads: with X, Y behind the run, Y moves first and X second, so the list
    // begins X, Y, run.
    for (DisplayObject* o : before) MoveObjectTo(o, nullptr, nullptr, -1);
  }
  MarkStale();
  RecordUndoRedrawMarker();
  if (CObjectDocument* doc = GetCurrentObjectDocument()) {
    doc->InvalidateViews(nullptr);
    doc->MarkModified();
  }
  return true;
}

// Returns the number of objects changed; legends, scale bars and objects without vertices are
// passed over.
int CDisplayList::ScaleSelectedByPercent(bool aboutSelectionCentre, int percent)
{
  if (percent == 100 || GetSelectedCount() == 0) return 0;
  RECT sel;
  if (!GetBounds(&sel, true, false, false, false)) return 0;
  // Taken once, before any bounds change, so that all objects share one centre.
  const double scx = MidpointInt(sel.left, sel.right), scy = MidpointInt(sel.top, sel.bottom);
  CUndoScope undo(7321);
  RECT dirty;
  RectSetEmpty(&dirty);
  int scaled = 0;
  for (POSITION pos = GetHeadPosition(); pos;) {
    DisplayObject* o = GetNextObject(pos);
    if (!o->IsSelected() || o->m_kind == DOK_LEGEND || o->m_kind == DOK_SCALE) continue;
    GPOINT* v = nullptr;
    const int n = o->GetVertices(&v);
    if (!v || n <= 0) continue;
    RectUnion(&dirty, &o->m_bounds);
    RecordUndoObjectRect(o);
    RecordUndoTransform(o);
    // The undo records must come before the loop, which writes through v into the object's
    // vertices.
    o->RecordUndo();
    const double cx = aboutSelectionCentre ? scx : MidpointInt(o->m_bounds.left, o->m_bounds.right);
    const double cy = aboutSelectionCentre ? scy : MidpointInt(o->m_bounds.top, o->m_bounds.bottom);
    CAffine2D inverse;
    const bool transformed = o->m_pTransform && o->m_pTransform->Invert(&inverse);
    for (int i = 0; i < n; ++i) {
      // A transformed object is scaled in its placed position and taken back through the inverse,
      // so its transform stays unchanged. Without an inverse the stored coordinates are scaled
      // directly.
      GPOINT p = transformed ? o->m_pTransform->Apply(v[i]) : v[i];
      // At 150 percent about cx 100, x 120 becomes 100 + 150 * 20 / 100 = 130.
      p.x = cx + percent * (p.x - cx) / 100.0;
      p.y = cy + percent * (p.y - cy) / 100.0;
      v[i] = transformed ? inverse.Apply(p) : p;
    }
    o->UpdateBounds(false, true, true, true, true, false);
    RectUnion(&dirty, &o->m_bounds);
    ++scaled;
  }
  undo.End(scaled > 0);
  if (scaled) {
    MarkStale();
    if (CObjectDocument* doc = GetCurrentObjectDocument()) {
      doc->InvalidateViews(&dirty);
      doc->MarkModified();
    }
  }
  return scaled;
}
