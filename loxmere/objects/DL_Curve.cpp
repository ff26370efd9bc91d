/*
 * Implements the polyline object: its record, copies, undo, measures, drawing and creation.
 * DrawnVertices is the common source of points, giving the stored vertices or their spline
 * expansion, and bounds, label point, length and drawing all start from it. UpdateBounds caches
 * those derived values, so code that changes vertices, transform or line width calls it
 * afterwards. The vertex block is malloc memory owned by the curve, and its pointer and count must
 * change together. Changes to an existing curve are recorded for undo before the members are
 * overwritten.
 */
#include "objects/DL_Curve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "VoDivUze3/LabelFormat.h"
#include "afx/Exceptions.h"
#include "attributes/AttribArchive.h"
#include "attributes/Attributes.h"
#include "attributes/PageTransform.h"
#include "base/Geometry.h"
#include "base/Rounding.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "base/Units.h"
#include "objects/CloneStyles.h"
#include "objects/ExportAttributes.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/GeometryBuffers.h"
#include "objects/ObjectDocument.h"
#include "objects/ObjectUndo.h"
#include "objects/RecordBlocks.h"
#include "core/Globals.h"
#include "view/DrawingContexts.h"

IMPLEMENT_SERIAL(DL_Curve, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

// Half the line width in page units (nothing for the invisible style).
double HalfLineWidth(const LINEBUNDLE& line)
{
  if (line.style == vkc::LS_INVISIBLE)
    return 0;
  // A width of -1 means that realWidth holds the width; other widths below 1 add nothing.
  if (line.width == -1)
    return RoundHalfAwayFromZero(line.realWidth * 0.5);
  if (line.width < 1)
    return 0;
  // The width is in thousandths of an inch, and 2000 instead of 1000 halves it: 10 at 1000 units
  // per inch gives 5. MulDiv keeps the product in 64 bits and rounds.
  return MulDiv(line.width, g_logPerInch, 2000);
}

}  // namespace

DL_Curve::DL_Curve() : DisplayObject(DOK_CURVE)
{
  InitDefaultLineBundle(&m_line);
  InitLineEndStyle(&m_lineEnds);
}

DL_Curve::~DL_Curve()
{
  std::free(m_pVertices);
  ReleaseLineBundle(&m_line);
  // Labels are objects of their own and may outlive the curve, so their owner is cleared here;
  // otherwise they would point to a destroyed object.
  SetLabelOwner(m_labels.pid, nullptr);
  SetLabelOwner(m_labels.sid, nullptr);
}

void DL_Curve::SetVertices(GPOINT* vertices, int n)
{
  // The old block is freed first, so the argument must not be the block the curve already holds.
  // Null gives a count of 0 whatever n says. The bounds cover the stored vertices; for a spline,
  // UpdateBounds replaces them by those of the expansion.
  std::free(m_pVertices);
  m_pVertices = vertices;
  m_nVertices = vertices ? n : 0;
  m_vertexBounds.SetBounds(vertices, m_nVertices);
}

// ---------------------------------------------------------------------------
// Record

void DL_Curve::Serialize(CArchive& ar)
{
  SerializeHeader(ar);
  CObjectStreamContext* ctx = GetObjectStreamContext();
  if (ar.IsStoring()) {
    ar << m_options;
    WriteLineBundle(ar, &m_line);
    WriteVertexRecord(ar, m_vertexBounds, m_pVertices, m_nVertices);
    ar << m_lineEnds.start << m_lineEnds.end << m_lineEnds.scale;
    m_labels.Write(ar);
    ar << m_value << m_centroid.x << m_centroid.y << m_length << m_idNumber << m_tension;
    return;
  }
  const int version = ctx ? ctx->fileVersion : kCurrentFileVersion;
  ar >> m_options;
  ReadLineBundle(ar, &m_line);
  int n;
  // Held in a local until the rest is read: an exception in between frees the new block and leaves
  // m_pVertices and m_nVertices as they were.
  GPOINT* vertices = ReadVertexRecord(ar, &m_vertexBounds, &n);
  try {
    ar >> m_lineEnds.start >> m_lineEnds.end >> m_lineEnds.scale;
    m_labels.Read(ar);
    double value;
    ar >> value >> m_centroid.x >> m_centroid.y >> m_length;
    // Stays -1, the value for "no number", in versions that do not store one.
    int id = -1;
    if (version >= 500)
      ar >> id;
    TakeStoredIDAndValue(version, id, value, &m_idNumber, &m_value);
    if (version >= 700) {
      ar >> m_tension;
    } else {
      // Clearing the options also clears the spline bit, so curves from these versions are drawn
      // straight from vertex to vertex.
      m_options = 0;
      m_tension = 1.0;
    }
  } catch (...) {
    std::free(vertices);
    throw;
  }
  std::free(m_pVertices);
  m_pVertices = vertices;
  m_nVertices = n;
  // Vertices, their bounds and the label point are page coordinates and have to scale together.
  // The length is in the document's measure and stays as read.
  if (ctx) {
    ctx->ScalePoints(m_pVertices, m_nVertices);
    ctx->ScaleDoubleRect(&m_vertexBounds);
    ctx->ScalePoint(&m_centroid);
  }
}

// ---------------------------------------------------------------------------
// Copies, undo and the small operations

DisplayObject* DL_Curve::Clone(CDisplayList* target)
{
  auto* c = new DL_Curve;
  CopyBaseTo(c);
  c->m_pList = nullptr;
  c->m_options = m_options;
  CopyLineBundle(&c->m_line, &m_line);
  // Runs before the curve is appended, with the source and the target list at hand, so that the
  // copied line fits the target.
  MergeCloneLine(m_pList, target, &c->m_line);
  c->m_vertexBounds = m_vertexBounds;
  c->m_nVertices = m_nVertices;
  // The destructor frees the block, so the copy needs one of its own.
  c->m_pVertices = CopyRecordBlock(m_pVertices, m_nVertices);
  c->m_lineEnds = m_lineEnds;
  c->m_value = m_value;
  c->m_centroid = m_centroid;
  c->m_length = m_length;
  c->m_idNumber = m_idNumber;
  c->m_tension = m_tension;
  AppendRecorded(target, c);
  // The labels are cloned last, when the new curve is complete and already in the target.
  CloneLabelsTo(c, target);
  return c;
}

void DL_Curve::RecordUndo()
{
  RecordUndoBase();
  // Block and count are recorded together; restoring one without the other would let later loops
  // run past the vertices. Bounds, length and label point go along, so undo needs no
  // recalculation.
  RecordUndoHeapBlock(&m_pVertices);
  RecordUndoValue(&m_nVertices);
  RecordUndoValue(&m_vertexBounds);
  RecordUndoValue(&m_length);
  RecordUndoValue(&m_centroid);
}

CString DL_Curve::GetDescription() const
{
  CString text = GetTypeName();
  AppendPIDLabelText(text, m_labels);
  return text;
}

int DL_Curve::GetInfoValue(int code, CString& out, double* value)
{
  // Set in advance, so codes that yield only text leave a defined number.
  if (value)
    *value = 0;
  if (GetCommonInfoText(code, out))
    return 0;
  switch (code) {
    case 5:
      out.Empty();
      return 1;
    case 8:
      out.Format("%d", m_nVertices);
      return 0;
    case 9:
      FormatDocumentMeasure(9, m_length, out, value);
      return 0;
    default:
      out = "NA";
      return 0;
  }
}

void DL_Curve::GetCenter(GPOINT* out) const
{
  *out = TransformedCenter(m_vertexBounds);
}

bool DL_Curve::SetLineBundle(const LINEBUNDLE* line, WORD mask, bool update)
{
  // Records the old line itself, so no separate undo entry is made here. With update false the
  // caller has to refresh the bounds after a change of width.
  ModifyLineRecorded(&m_line, mask, line);
  // a new width takes the bounds with it
  if (update && (mask & vkc::LB_WIDTH))
    UpdateBounds(false, false, true, false, false, false);
  return true;
}

bool DL_Curve::SetLineEndStyle(const LINEENDSTYLE* ends)
{
  RecordUndoValue(&m_lineEnds);
  m_lineEnds = *ends;
  return true;
}

bool DL_Curve::Notify(int code, int, void* data)
{
  // All flags are off: only m_bounds is rebuilt, from the cached vertex bounds and the scaled line
  // width. Length and label point do not depend on the line.
  if (code == 9 && ApplyPasteScale(&m_line, data))
    UpdateBounds(false, false, false, false, false, false);
  return false;
}

// ---------------------------------------------------------------------------
// Geometry

int DL_Curve::DrawnVertices(GPOINT** points, CAutoBuffer* buffer) const
{
  // The expanded points live in the buffer, which must outlast their use. Without a spline the
  // caller receives the curve's own block and must neither free nor alter it.
  if (IsSpline() && m_pVertices && m_nVertices > 0) {
    int n = 0;
    ExpandSplineVertices(false, m_tension, m_pVertices, m_nVertices, nullptr, 1, points, &n, nullptr, buffer,
                         nullptr);
    return n;
  }
  *points = m_pVertices;
  return m_nVertices;
}

int DL_Curve::GetDrawVertices(GPOINT** points, int* ringCount, CAutoBuffer* pointBuffer, CAutoBuffer* countBuffer,
                              bool applyTransform)
{
  // An open curve has no rings, so the count is 0 and the count buffer is emptied.
  if (ringCount)
    *ringCount = 0;
  if (countBuffer)
    countBuffer->Free();
  CAutoBuffer local;
  CAutoBuffer* pb = pointBuffer ? pointBuffer : &local;
  int n = DrawnVertices(points, pb);
  TransformDrawnVertices(points, n, pb, applyTransform);
  return n;
}

GPOINT CurveHalfLengthPoint(const GPOINT* v, int n)
{
  if (!v || n <= 0)
    return {0, 0};
  if (n == 1)
    return v[0];
  const double half = PolylineLength(v, n) * 0.5;
  double sum = 0;
  // Walks until the running length reaches half, then steps back by the excess. For (0,0), (6,0),
  // (6,4) the length is 10 and half is 5; the first segment brings sum to 6, back is 1/6 and the
  // result (5,0).
  for (int i = 0; i + 1 < n; ++i) {
    double len = std::hypot(v[i + 1].x - v[i].x, v[i + 1].y - v[i].y);
    sum += len;
    if (sum >= half) {
      // Happens when all points so far coincide and half is 0; the division below would be 0 by 0.
      if (len == 0)
        return v[i + 1];
      double back = (sum - half) / len;
      return {v[i + 1].x - (v[i + 1].x - v[i].x) * back, v[i + 1].y - (v[i + 1].y - v[i].y) * back};
    }
  }
  // Reached when no comparison succeeded, as with NaN coordinates.
  return v[n - 1];
}

bool DL_Curve::ComputeCurveLength(double* length, const GPOINT* vertices, int count) const
{
  *length = 0;
  if (!vertices || count <= 0)
    return true;
  const CObjectDocument& doc = CurrentObjectDocumentOrDefault();
  // A working copy per thread: a street layer measures its curves one after
  // another, and a fresh block for each was a good part of the cost. A very
  // long curve's room is given back afterwards.
  thread_local std::vector<GPOINT> p;
  // The conversions below write in place, so they need a copy; the caller's points may be the
  // curve's own vertices.
  p.assign(vertices, vertices + count);
  // The destructor runs on each return path below. Swapping with an empty vector gives the memory
  // back, which clear() would not do.
  struct Trim {
    ~Trim() {
      if (p.capacity() > 65536)
        std::vector<GPOINT>().swap(p);
    }
  } trim;
  if (m_pTransform) {
    CMatrix4x4 m = CombineObjectTransform(m_pTransform, doc.GetObjectMatrix());
    m.TransformPoints(p.data(), p.data(), count);
  }
  doc.PageToMap(p.data(), p.data(), count);
  const int kind = doc.GetCoordSystemKind();
  // Kind -1 has no coordinate system: the length is the plain distance in map units.
  if (kind == -1) {
    *length = PolylineLength(p.data(), count);
    return true;
  }
  // Kind 0 is measured as it stands, as longitude and latitude; other kinds are converted in place
  // first. If that fails, the length stays 0 and the result is false.
  if (kind == 0 || doc.MapToLonLat(p.data(), count)) {
    *length = GeoPolylineLengthMetres(p.data(), count);
    return true;
  }
  return false;
}

void DL_Curve::UpdateBounds(bool, bool centroid, bool rect, bool length, bool, bool noUndo)
{
  DisplayObject::UpdateBounds(false, false, false, false, false, noUndo);
  if (!noUndo)
    RecordUndoObjectRect(this);
  CAutoBuffer buffer;
  GPOINT* pts = nullptr;
  const int n = DrawnVertices(&pts, &buffer);
  // Taken from the drawn points, so the bulges of a spline are inside. Without this flag the
  // cached bounds are used below, which is right only while the vertices are unchanged.
  if (rect) {
    if (!noUndo)
      RecordUndoValue(&m_vertexBounds);
    m_vertexBounds.SetBounds(pts, n);
  }
  const CMatrix4x4 matrix = CurrentObjectDocumentOrDefault().GetObjectMatrix();
  if (n > 0 && !m_vertexBounds.IsEmpty()) {
    GRECT r;
    TransformDoubleRect(&r, &m_vertexBounds, m_pTransform, matrix);
    // Rounded outwards, so that no part of the curve falls outside: 10.2 to 19.7 becomes 10 to 20,
    // and a half width of 3 widens that to 7 to 23.
    r.left = std::floor(r.left);
    r.top = std::floor(r.top);
    r.right = std::ceil(r.right);
    r.bottom = std::ceil(r.bottom);
    const double half = HalfLineWidth(m_line);
    r.Inflate(half, half);
    if (m_lineEnds.start || m_lineEnds.end) {
      // The marks at the ends reach beyond the line. At 1000 units per inch and scale 1.0 the
      // margin is 50 units plus half the line width.
      const double d = RoundToCoordRange(g_logPerInch * m_lineEnds.scale / 20) + half;
      GPOINT ends[2];
      int k = 0;
      if (m_lineEnds.start)
        ends[k++] = pts[0];
      // Both ends use the untransformed points and are moved to the page below, as r already is;
      // the union needs both in the same coordinates.
      if (m_lineEnds.end)
        ends[k++] = pts[n - 1];
      TransformPointsToPage(ends, ends, m_pTransform, k, matrix);
      GRECT marks = kEmptyGRect;
      marks.ExtendByPoints(ends, k);
      marks.Inflate(d, d);
      r.Union(marks);
    }
    m_bounds = RECT{ClampToCoordRange(r.left), ClampToCoordRange(r.top), ClampToCoordRange(r.right),
                    ClampToCoordRange(r.bottom)};
  } else {
    RectSetEmpty(&m_bounds);
  }
  if (centroid) {
    if (!noUndo)
      RecordUndoValue(&m_centroid);
    // The middle is found on the untransformed points and only the result is moved to the page.
    GPOINT c = CurveHalfLengthPoint(pts, n);
    TransformPointsToPage(&c, &c, m_pTransform, 1, matrix);
    m_centroid = c;
  }
  if (length) {
    if (!noUndo)
      RecordUndoValue(&m_length);
    // Gets the untransformed points, because ComputeCurveLength applies m_pTransform itself.
    ComputeCurveLength(&m_length, pts, n);
  }
  AddMapTypeObjectExtent();
}

// ---------------------------------------------------------------------------
// Drawing

void DL_Curve::Render(CProgressGDC* dc, const LINEBUNDLE* line)
{
  dc->SetLineBundle(line ? line : &m_line, DrawingObjectDocument().GetLineStyleTable());
  const bool marks = m_lineEnds.start || m_lineEnds.end;
  int oldStart = 0, oldEnd = 0;
  double oldScale = 0;
  // The line-end state belongs to the drawing context. It is saved here and put back at the end,
  // so that the marks do not show up on objects drawn later.
  if (marks) {
    dc->GetLineEnds(&oldStart, &oldEnd);
    oldScale = dc->GetLineEndScale();
    dc->SetLineEnds(m_lineEnds.start, m_lineEnds.end);
    dc->SetLineEndScale(g_logPerInch * m_lineEnds.scale / 1000);
  }
  if (m_pTransform) {
    dc->PushCTM();
    IMAXFORM xf{m_pTransform->m11, m_pTransform->m12, m_pTransform->m21, m_pTransform->m22, m_pTransform->dx,
                m_pTransform->dy};
    dc->SetCTM(&xf, 1);
  }
  if (m_pVertices && m_nVertices > 0) {
    // Holds the expanded spline points and so must live until Polyline has returned.
    CAutoBuffer buffer;
    GPOINT* pts = nullptr;
    int n = DrawnVertices(&pts, &buffer);
    dc->Polyline(pts, n);
  }
  if (m_pTransform)
    dc->PopCTM();
  if (marks) {
    dc->SetLineEnds(oldStart, oldEnd);
    dc->SetLineEndScale(oldScale);
  }
}

void DL_Curve::Draw(CProgressGDC* dc)
{
  if (IsHidden())
    return;
  SendExportAttributes(dc, this);
  Render(dc, &m_line);
}

void DL_Curve::DrawWithStyle(CProgressGDC* dc, const void* style)
{
  // A copy of the line in the highlight colour: the curve's own line is
  // never changed while it is drawn.
  LINEBUNDLE line;
  line.CopyFields(m_line);
  // Without a style the copy keeps the colour of the curve.
  if (style)
    line.color = *static_cast<const COLORREF*>(style);
  Render(dc, &line);
}

// ---------------------------------------------------------------------------
// Changes

void DL_Curve::SetTransform(const CAffine2D* m, int mode, double, bool bake, bool recordUndo)
{
  ComposeTransform(m, mode, recordUndo, "DL_Curve", 610);
  // Baking works the transform into the vertices. It has to come before UpdateBounds, which reads
  // both the vertices and m_pTransform.
  if (bake)
    BakeTransform(&m_pVertices, m_nVertices);
  MarkCurrentDocumentModified();
  UpdateBounds(true, true, true, true, true, false);
}

bool DL_Curve::ConvertSplineToRegular()
{
  if (!IsSpline() || !m_pVertices)
    return true;
  CAutoBuffer buffer;
  GPOINT* pts = nullptr;
  // Expanded while the old vertices still exist, because the expansion reads them.
  int n = DrawnVertices(&pts, &buffer);
  UndoableFree(&m_pVertices);
  RecordUndoValue(&m_nVertices);
  RecordUndoValue(&m_options);
  RecordUndoValue(&m_tension);
  // Detach hands the block over to the curve; otherwise the buffer would free it on return.
  m_pVertices = static_cast<GPOINT*>(buffer.Detach());
  m_nVertices = n;
  // Without clearing the spline bit, DrawnVertices would expand the already expanded points again.
  // The other option bits stay: 5 becomes 4.
  m_tension = 1.0;
  m_options &= static_cast<WORD>(~1);
  return true;
}

bool DL_Curve::DropUnplottableVertices(GPOINT** points, int* count)
{
  std::vector<GPOINT> kept;
  for (int i = 0; i < *count; ++i) {
    const GPOINT& p = (*points)[i];
    if (p.x != DBL_MAX && p.y != DBL_MAX)
      kept.push_back(p);
  }
  // One point makes no line, so the curve itself is removed, with undo. The false tells the caller
  // that *points and *count were left alone.
  if (kept.size() < 2) {
    UndoableRemoveObject(this, nullptr);
    MarkCurrentDocumentModified();
    return false;
  }
  // Recorded before SetVertices frees the old block.
  RecordUndoHeapBlock(&m_pVertices);
  RecordUndoValue(&m_nVertices);
  GPOINT* v = CopyRecordBlock(kept.data(), static_cast<int>(kept.size()));
  SetVertices(v, static_cast<int>(kept.size()));
  // The caller's array is compacted in place; the kept points are never more than it held. Of 5
  // points with one unset, 4 remain at its start and the count becomes 4.
  std::memcpy(*points, kept.data(), sizeof(GPOINT) * kept.size());
  *count = static_cast<int>(kept.size());
  return true;
}

// ---------------------------------------------------------------------------
// Factory

DL_Curve* CreateCurveObject(CDisplayList* list, WORD options, double tension, GPOINT* vertices, int count,
                            const LINEBUNDLE* line, const LINEENDSTYLE* lineEnds, int flags)
{
  if (!vertices || count < 2) {
    // The block is taken over in this case too, so callers must not free it after a null result.
    std::free(vertices);
    return nullptr;
  }
  auto* c = new DL_Curve;
  c->m_tension = tension;
  c->m_options = options;
  if (line)
    CopyLineBundle(&c->m_line, line);
  c->SetVertices(vertices, count);
  if (lineEnds)
    c->m_lineEnds = *lineEnds;
  // Runs without undo, since the new object has no earlier state to return to. InvalidateViews
  // below needs the bounds this sets.
  if (flags & 1)
    c->UpdateBounds(false, true, true, true, true, true);
  if (list)
    list->AddObject(c);
  CObjectDocument* doc = GetCurrentObjectDocument();
  if ((flags & 2) && doc)
    doc->InvalidateViews(&c->m_bounds);
  MarkCurrentDocumentModified();
  if (list)  // an object in no list belongs to no document's journal
    RecordUndoObjectInsertion(c);
  return c;
}

namespace {
// One hook for the whole program, null until it is set.
ObjectPropertiesHook g_objectProperties = nullptr;
}  // namespace

ObjectPropertiesHook SetObjectPropertiesHook(ObjectPropertiesHook hook)
{
  // The previous hook is returned so that a caller can put it back later.
  ObjectPropertiesHook previous = g_objectProperties;
  g_objectProperties = hook;
  return previous;
}

ObjectPropertiesHook GetObjectPropertiesHook() { return g_objectProperties; }

void DL_Curve::EditProperties()
{
  if (g_objectProperties)
    g_objectProperties(this);
  else
    DisplayObject::EditProperties();
}
