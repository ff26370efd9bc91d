// Placement transforms of display objects: setting and composing them,
// moving, rotating and fitting objects with their ID labels, vertices taken
// through the transform, label placement and the cleaning of vertices that
// a reprojection could not place.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "afx/DocView.h"
#include "attributes/PageTransform.h"
#include "base/Geometry.h"
#include "base/Rounding.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/GeometryBuffers.h"
#include "objects/ObjectDocument.h"
#include "objects/ObjectUndo.h"
#include "core/Globals.h"
#include "shell/MapApp.h"
#include "core/Messages.h"

namespace {

CAffine2D Translation(double x, double y) { return CAffine2D{1, 0, 0, 1, x, y}; }

// The result applies m with c as its origin, so a pure rotation or scale leaves c where it is.
CAffine2D AboutPoint(const GPOINT& c, const CAffine2D& m)
{
  // translate(-c), m, translate(c): row vectors, the left factor first.
  CAffine2D r = Translation(-c.x, -c.y);
  r.MultiplyInPlace(m);
  r.MultiplyInPlace(Translation(c.x, c.y));
  return r;
}

CAffine2D Rotation(double radians)
{
  CAffine2D r = kIdentityAffine;
  r.Rotate(radians);
  return r;
}

// A null area means the caller does not collect changed areas.
void JoinRect(RECT* area, const RECT& r)
{
  if (area)
    RectUnion(area, &r);
}

// A legend moves as its items: each item gets the operation, the legend's
// bounds become its first item's (its frame), and the caches go stale.
template <class F>
void MoveLegendItems(DisplayObject* legend, bool recordUndo, F apply)
{
  // The undo records must come before the items move, because the legend's bounds are overwritten
  // below.
  if (recordUndo) {
    RecordUndoObjectRect(legend);
    if (legend->m_pTransform)
      RecordUndoTransform(legend);
  }
  if (CDisplayList* items = legend->GetChildList()) {
    bool first = true;
    for (POSITION pos = items->GetHeadPosition(); pos;) {
      DisplayObject* item = items->GetNextObject(pos);
      apply(item);
      if (first)
        legend->m_bounds = item->m_bounds;
      first = false;
    }
    items->MarkExtentStale();
    if (legend->IsSelected())
      items->MarkSelectionStale();
  }
  legend->MarkExtentStale();
  if (legend->IsSelected())
    legend->MarkSelectionStale();
}

}  // namespace

void MarkCurrentDocumentModified()
{
  if (CDocument* doc = g_app.GetCurrentDocument())
    doc->SetModifiedFlag(TRUE);
}

// ---------------------------------------------------------------------------
// The transform

void DisplayObject::ComposeTransform(const CAffine2D* m, int mode, bool recordUndo, const char* source, int line)
{
  // Mode 0 replaces the transform, mode 1 applies m before it and mode 2 applies m after it. The
  // transform must exist before its undo record is taken and before the switch dereferences it.
  EnsureTransform();
  if (recordUndo)
    RecordUndoTransform(this);
  switch (mode) {
    case 0:
      *m_pTransform = *m;
      break;
    case 1: {
      // MultiplyInPlace puts its argument on the right, so having m on the left takes a copy that
      // is multiplied by the old transform and then stored back.
      CAffine2D t = *m;
      t.MultiplyInPlace(*m_pTransform);
      *m_pTransform = t;
      break;
    }
    case 2:
      m_pTransform->MultiplyInPlace(*m);
      break;
    default:
      ThrowInternalErrorAt(source, line);
  }
}

// Writes the transform into the vertices themselves and then resets it to identity; left in place,
// it would be applied a second time at the next use. The old vertices are recorded for undo before
// they are overwritten in place.
void DisplayObject::BakeTransform(GPOINT** vertexSlot, int n)
{
  if (!*vertexSlot || !m_pTransform)
    return;
  RecordUndoHeapBlock(vertexSlot);
  CMatrix4x4 t = CombineObjectTransform(m_pTransform, CurrentObjectDocumentOrDefault().GetObjectMatrix());
  t.TransformPoints(*vertexSlot, *vertexSlot, n);
  m_pTransform->SetIdentity();
}

// The bounds of the object and its labels are added to dirty before the removal, while they can
// still be read.
void DisplayObject::RemoveWithLabelsUndoable(RECT* dirty, void* position)
{
  if (dirty) {
    RectUnion(dirty, &m_bounds);
    for (DL_Text* label : {GetPIDLabel(), GetSIDLabel()})
      if (label)
        RectUnion(dirty, &label->m_bounds);
  }
  UndoableRemoveObject(this, static_cast<POSITION>(position));
}

// Each twin is owned by the copy, not by this object, and goes into the copy's slot of the same
// sort; a label this object lacks leaves that slot untouched.
void DisplayObject::CloneLabelsTo(DisplayObject* copy, CDisplayList* target) const
{
  for (DL_Text* label : {GetPIDLabel(), GetSIDLabel()}) {
    if (!label)
      continue;
    auto* twin = static_cast<DL_Text*>(label->Clone(target));
    twin->m_pOwner = copy;
    *(label == GetPIDLabel() ? copy->PIDLabelRef() : copy->SIDLabelRef()) = twin;
  }
}

// The scale and the flag after it are not used here. Bounds are updated after composing, and
// callers such as TransformBy read m_bounds straight afterwards as the new area.
void DisplayObject::SetTransform(const CAffine2D* m, int mode, double, bool, bool recordUndo)
{
  ComposeTransform(m, mode, recordUndo, "DisplayObject", 390);
  MarkCurrentDocumentModified();
  UpdateBounds(true, true, false, true, true, false);
}

// Carries `from` onto `to` and scales around it, after the existing transform. With scale 2 and
// both points at (10, 10), (15, 10) goes to (5, 0), (10, 0) and then (20, 10). Bounds are not
// updated here.
bool DisplayObject::ScaleAbout(const double scale[2], const GPOINT* from, const GPOINT* to)
{
  if (scale[0] == 1.0 && scale[1] == 1.0)
    return true;
  EnsureTransform();
  RecordUndoTransform(this);
  CAffine2D m = Translation(-from->x, -from->y);
  CAffine2D s = kIdentityAffine;
  s.Scale(scale[0], scale[1]);
  m.MultiplyInPlace(s);
  m.MultiplyInPlace(Translation(to->x, to->y));
  m_pTransform->MultiplyInPlace(m);
  return true;
}

// Keeps the scale and angle of the transform but drops its shift, applying them about `centre`
// instead. False means no scale or rotation was left to keep; a transform that was only a shift
// has still been reset to identity.
bool DisplayObject::RecentreTransform(const GPOINT* centre)
{
  if (!m_pTransform || m_pTransform->IsIdentity())
    return false;
  const CAffine2D& t = *m_pTransform;
  bool result = false;
  GPOINT scale{1, 1};
  double angle = 0;
  if (t.m12 != 0 || t.m21 != 0 || t.m11 != 1 || t.m22 != 1) {
    // t refers to the object's own matrix, so it must be decomposed before SetIdentity wipes it.
    t.Decompose(nullptr, &scale, &angle, nullptr);
    result = true;
  }
  m_pTransform->SetIdentity();
  if (result) {
    CAffine2D m = Translation(-centre->x, -centre->y);
    CAffine2D s = kIdentityAffine;
    s.Scale(scale.x, scale.y);
    m.MultiplyInPlace(s);
    m.MultiplyInPlace(Rotation(angle));
    m.MultiplyInPlace(Translation(centre->x, centre->y));
    *m_pTransform = m;
  }
  return result;
}

// ---------------------------------------------------------------------------
// Moving objects of a selection

void DisplayObject::TransformBy(RECT* oldArea, RECT* newArea, int* counter, const CAffine2D* m,
                                double scale, bool recordUndo, bool labelsFollow)
{
  // A legend passes the operation to its items, so the areas and the counter are filled by them
  // and the legend itself is not counted.
  if (m_kind == DOK_LEGEND) {
    MoveLegendItems(this, recordUndo, [&](DisplayObject* item) {
      item->TransformBy(oldArea, newArea, counter, m, scale, recordUndo, labelsFollow);
    });
    return;
  }
  // The old bounds must be joined before SetTransform, which changes them, and the new ones after
  // it; a caller can then redraw both places.
  JoinRect(oldArea, m_bounds);
  SetTransform(m, 2, scale, false, recordUndo);
  JoinRect(newArea, m_bounds);
  if (counter)
    ++*counter;
  if (labelsFollow)
    MoveLabelsWith(oldArea, newArea, m, scale, recordUndo);
}

void DisplayObject::MoveLabelsWith(RECT* oldArea, RECT* newArea, const CAffine2D* m, double scale,
                                   bool recordUndo)
{
  for (DL_Text* label : {GetPIDLabel(), GetSIDLabel()}) {
    // A selected label is left out, so that a caller moving each selected object does not apply m
    // to it twice.
    if (!label || label->IsSelected())
      continue;
    JoinRect(oldArea, label->m_bounds);
    label->SetTransform(m, 2, scale, false, recordUndo);
    JoinRect(newArea, label->m_bounds);
  }
}

void DisplayObject::RotateBy(double degrees, RECT* oldArea, RECT* newArea, int* counter, const CAffine2D* m,
                             bool recordUndo)
{
  if (m_kind == DOK_LEGEND) {
    MoveLegendItems(this, recordUndo,
                    [&](DisplayObject* item) { item->RotateBy(degrees, oldArea, newArea, counter, m, recordUndo); });
    return;
  }
  JoinRect(oldArea, m_bounds);
  SetTransform(m, 2, 1.0, true, recordUndo);
  JoinRect(newArea, m_bounds);
  if (counter)
    ++*counter;
  // The labels first travel with the object under m and are then turned by `degrees` about their
  // own centre. They end up unturned only if m rotates by the opposite angle.
  MoveLabelsWith(oldArea, newArea, m, 1.0, recordUndo);
  KeepLabelsUpright(degrees, newArea, recordUndo);
}

// Both labels turn about the centre of their joint bounds rather than each about its own, so they
// keep their places relative to each other.
void DisplayObject::KeepLabelsUpright(double degrees, RECT* newArea, bool recordUndo)
{
  std::vector<DL_Text*> labels;
  for (DL_Text* label : {GetPIDLabel(), GetSIDLabel()})
    if (label && !label->IsSelected())
      labels.push_back(label);
  if (labels.empty())
    return;
  RECT all;
  RectSetEmpty(&all);
  for (DL_Text* label : labels)
    RectUnion(&all, &label->m_bounds);
  // The casts come before the sums because two large coordinates, say 1500000000 each, would
  // overflow a 32-bit LONG.
  GPOINT c{(static_cast<double>(all.left) + all.right) / 2, (static_cast<double>(all.top) + all.bottom) / 2};
  CAffine2D m = AboutPoint(c, Rotation(degrees * kPi / 180));
  for (DL_Text* label : labels) {
    label->SetTransform(&m, 2, 1.0, true, recordUndo);
    JoinRect(newArea, label->m_bounds);
  }
}

// Changes the vertices themselves, not the transform: at 150 percent with the centre at x = 10, a
// vertex at 20 moves to 25. Legends and scales are left as they are.
void DisplayObject::ScaleVerticesByPercent(const POINT* centre, int percent)
{
  if (m_kind == DOK_LEGEND || m_kind == DOK_SCALE)
    return;
  GPOINT* v = nullptr;
  int n = GetVertices(&v);
  if (!v || n <= 0)
    return;
  // The undo record has to precede the loop, which writes straight through the pointer from
  // GetVertices.
  RecordUndo();
  const double f = percent / 100.0;
  for (int i = 0; i < n; ++i) {
    v[i].x = centre->x + (v[i].x - centre->x) * f;
    v[i].y = centre->y + (v[i].y - centre->y) * f;
  }
  UpdateBounds(false, true, true, true, true, false);
}

int DisplayObject::TransformRectToRect(const RECT* fromIn, const RECT* toIn, bool selectedOnly)
{
  if (selectedOnly && !IsSelected())
    return 0;
  RECT from = *fromIn, to = *toIn;
  RectNormalize(&from);
  RectNormalize(&to);
  // A target without width would give scale 0 and flatten the object for good, so it is widened by
  // one unit, to the left when the right edge is already at the limit. The height is treated alike
  // below.
  if (to.right == to.left) {
    if (to.right >= g_logSpaceMax)
      --to.left;
    else
      ++to.right;
  }
  if (to.bottom == to.top) {
    if (to.bottom >= g_logSpaceMax)
      --to.top;
    else
      ++to.bottom;
  }
  double fw = static_cast<double>(from.right) - from.left;
  double fh = static_cast<double>(from.bottom) - from.top;
  // A source without width has no ratio to take and keeps scale 1. Otherwise, from 0..100 to
  // 200..250 gives 0.5, and x = 40 lands at 220.
  double sx = fw == 0 ? 1.0 : (static_cast<double>(to.right) - to.left) / fw;
  double sy = fh == 0 ? 1.0 : (static_cast<double>(to.bottom) - to.top) / fh;
  CAffine2D m = Translation(-from.left, -from.top);
  CAffine2D s = kIdentityAffine;
  s.Scale(sx, sy);
  m.MultiplyInPlace(s);
  m.MultiplyInPlace(Translation(to.left, to.top));
  RECT oldArea, newArea;
  RectSetEmpty(&oldArea);
  RectSetEmpty(&newArea);
  int moved = 0;
  // No undo is recorded for this move. Labels follow only when selectedOnly is set; otherwise they
  // stay unless the caller moves them as objects themselves.
  TransformBy(&oldArea, &newArea, &moved, &m, sy, false, selectedOnly);
  if (moved) {
    RectUnion(&oldArea, &newArea);
    if (CObjectDocument* doc = GetCurrentObjectDocument())
      doc->InvalidateViews(&oldArea);
  }
  return moved;
}

// ---------------------------------------------------------------------------
// Vertices through the transform

bool DisplayObject::TransformVertices(GPOINT** points, int count, CAutoBuffer* buffer) const
{
  // Without a transform the points are left where they are and the buffer stays untouched, so the
  // caller must read *points rather than the buffer.
  if (!m_pTransform)
    return true;
  const GPOINT* source = *points;
  GPOINT* target = *points;
  // A buffer that already owns memory is taken to hold *points, which are then changed in place.
  // Otherwise the result goes to new memory, so the object's stored vertices are not overwritten.
  if (!buffer->Owns()) {
    target = static_cast<GPOINT*>(buffer->Allocate(sizeof(GPOINT) * static_cast<size_t>(count > 0 ? count : 1)));
    if (!target) {
      g_errFile = "DisplayObject";
      g_errLine = 420;
      return ReportError(5001);
    }
    *points = target;
  }
  CMatrix4x4 m = CombineObjectTransform(m_pTransform, CurrentObjectDocumentOrDefault().GetObjectMatrix());
  m.TransformPoints(source, target, count);
  return true;
}

void DisplayObject::TransformDrawnVertices(GPOINT** points, int count, CAutoBuffer* buffer,
                                           bool applyTransform) const
{
  if (!applyTransform || count <= 0 || !m_pTransform)
    return;
  if (buffer->Owns()) {
    TransformVertices(points, count, buffer);
  } else {
    // The empty buffer makes TransformVertices allocate a copy; Detach then hands that memory on,
    // so it outlives this block together with *points.
    CAutoBuffer fresh;
    TransformVertices(points, count, &fresh);
    buffer->Attach(fresh.Detach());
  }
}

// Uses the object's transform alone, without the document's object matrix that TransformVertices
// combines with it.
GPOINT DisplayObject::TransformedCenter(const GRECT& b) const
{
  GPOINT c{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  return m_pTransform ? m_pTransform->Apply(c) : c;
}

// When transformed, *points lies in pointBuffer and lives only as long as it does. Without a
// pointBuffer the vertices come back untransformed even if applyTransform is set.
int DisplayObject::GetDrawVertices(GPOINT** points, int* ringInfo, CAutoBuffer* pointBuffer, CAutoBuffer*,
                                   bool applyTransform)
{
  if (ringInfo)
    *ringInfo = 0;
  int count = GetVertices(points);
  if (applyTransform && pointBuffer && count > 0)
    TransformVertices(points, count, pointBuffer);
  return count;
}

bool DisplayObject::FarthestVertexFrom(const GPOINT* p, GPOINT* out) const
{
  GPOINT* v = nullptr;
  int n = GetVertices(&v);
  if (!v || n <= 0)
    return false;
  double best = 0;
  for (int i = 0; i < n; ++i) {
    GPOINT q = m_pTransform ? m_pTransform->Apply(v[i]) : v[i];
    double d = std::hypot(q.x - p->x, q.y - p->y);
    // The strict comparison keeps the first of several equally distant vertices.
    if (d > best) {
      best = d;
      *out = q;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// ID labels

bool DisplayObject::PlaceLabel(DL_Text* label, WORD bits, RECT* dirty)
{
  // The placement bits 0x1F4 are stored in the label and then read: 0x10 is left or start, 0x20
  // right or end, 0x40 top, 0x80 bottom, and neither of a pair means the middle. 0x100 sets the
  // label along a curve, and 0x04 only stores the bits and leaves the label in place.
  RecordUndoValue(&label->m_labelFlags);
  label->m_labelFlags = static_cast<WORD>((label->m_labelFlags & ~0x1F4) | (bits & 0x1F4));
  if (bits & 0x04)
    return true;
  RecordUndoValue(&label->m_font.flags);
  RecordUndoValue(&label->m_anchor);
  label->m_labelFlags |= 0x8000;
  JoinRect(dirty, label->m_bounds);
  label->SetAlignment(0);
  WORD align = 0;
  const WORD vertical = bits & 0xC0;
  if (m_kind == DOK_CURVE && (bits & 0x100)) {
    GPOINT* v = nullptr;
    CAutoBuffer pts, counts;
    int ring = 0;
    int n = GetDrawVertices(&v, &ring, &pts, &counts, false);
    if (v && n >= 2) {
      GPOINT s, o;
      const bool ends = (bits & 0x30) != 0;
      if (bits & 0x10) {
        s = v[0];
        o = v[1];
      } else if (bits & 0x20) {
        s = v[n - 1];
        o = v[n - 2];
      } else {
        // The middle of the line and the end of the segment it lies on.
        double total = PolylineLength(v, n), half = total * 0.5, sum = 0;
        // These values stand when the loop finds no segment with length, as when all vertices
        // coincide.
        s = v[n - 1];
        o = v[n - 2];
        for (int i = 0; i + 1 < n; ++i) {
          double len = std::hypot(v[i + 1].x - v[i].x, v[i + 1].y - v[i].y);
          // For (0,0), (4,0), (4,12) half the length is 8, reached in the second segment; back is
          // (4 + 12 - 8) / 12 = 2/3, which gives (4, 4).
          if (sum + len >= half && len > 0) {
            double back = (sum + len - half) / len;
            s = {v[i + 1].x - (v[i + 1].x - v[i].x) * back, v[i + 1].y - (v[i + 1].y - v[i].y) * back};
            // When the middle falls exactly on a vertex, that vertex gives no direction, so the
            // next one is taken.
            o = v[i + 1] == s && i + 2 < n ? v[i + 2] : v[i + 1];
            break;
          }
          sum += len;
        }
      }
      if (ends && m_pTransform && !m_pTransform->IsIdentity()) {
        s = m_pTransform->Apply(s);
        o = m_pTransform->Apply(o);
      }
      label->m_anchor = s;
      double g = VectorAngle(s.x - o.x, s.y - o.y);
      // Turns the angle by half a circle when the text would stand upside down: 3/4 pi becomes 7/4
      // pi, and 5/4 pi becomes 1/4 pi. The first result lies beyond the second range, so the two
      // steps never cancel.
      double h = g;
      if (kHalfPi < g && g <= kPi)
        h = g + kPi;
      if (kPi < h && h <= kThreeHalfPi)
        h = h - kPi;
      // At the start of a line from (0,0) to (10,0), g is pi and h becomes 2 pi, so bit 2 is set;
      // at its end both are 0 and it is not.
      if (!ends)
        align |= 1;
      else if (h != g)
        align |= 2;
      if (vertical == 0x40)
        align |= 8;
      else if (vertical != 0x80)
        align |= 0xC;
      label->SetAlignment(static_cast<WORD>(label->GetAlignment() | align));
      CAffine2D m = AboutPoint(s, Rotation(-h));
      // Mode 0 replaces the label's transform, so placing it again does not add one turn to
      // another.
      label->SetTransform(&m, 0, 1.0, true, true);
      JoinRect(dirty, label->m_bounds);
      return true;
    }
  }
  // Also reached by a curve with fewer than two vertices. The anchor is a point of the object's
  // bounds: 0x10 with 0x40 gives the top left corner and alignment 2 | 8.
  double x, y;
  if (bits & 0x10) {
    x = m_bounds.left;
    align |= 2;
  } else if (bits & 0x20) {
    x = m_bounds.right;
  } else {
    x = (m_bounds.left + m_bounds.right) / 2;
    align |= 1;
  }
  if (vertical == 0x40) {
    y = m_bounds.top;
    align |= 8;
  } else if (vertical == 0x80) {
    y = m_bounds.bottom;
  } else {
    y = (m_bounds.top + m_bounds.bottom) / 2;
    align |= 0xC;
  }
  label->m_anchor = {x, y};
  label->SetAlignment(static_cast<WORD>(label->GetAlignment() | align));
  // The anchor alone places the label here, so a turn left from an earlier placement along a curve
  // must go.
  if (label->m_pTransform) {
    RecordUndoTransform(label);
    label->m_pTransform->SetIdentity();
  }
  label->UpdateBounds(true, true, false, true, true, false);
  JoinRect(dirty, label->m_bounds);
  return true;
}

// ---------------------------------------------------------------------------
// Cleaning after a reprojection

bool DisplayObject::DropUnplottableVertices(GPOINT**, int*)
{
  // Returns true only for a bitmap, which is kept. An ID label is placed again on its owner, and
  // any other object is removed with undo.
  if (m_kind == DOK_BITMAP)
    return true;
  if (IsIDLabel()) {
    auto* label = static_cast<DL_Text*>(this);
    DisplayObject* owner = label->m_pOwner;
    if (!owner)
      return false;
    CUndoSuspendScope suspend;
    if (m_pTransform)
      m_pTransform->SetIdentity();
    // The owner comes first, because its centroid and bounds are what the label is then placed by.
    owner->UpdateBounds(true, true, false, true, true, true);
    // If the stored bits include 0x04, PlaceLabel leaves the anchor alone, so the centroid set
    // here remains in force.
    if (GPOINT* c = owner->CentroidRef())
      label->m_anchor = *c;
    UpdateBounds(true, true, false, true, true, true);
    owner->PlaceLabel(label, static_cast<WORD>(label->m_labelFlags & 0x1F4), nullptr);
    return false;
  }
  UndoableRemoveObject(this, nullptr);
  MarkCurrentDocumentModified();
  return false;
}
