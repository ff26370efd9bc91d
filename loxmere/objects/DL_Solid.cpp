/*
 * Implements a display object whose shape is one axis-parallel rectangle plus an optional
 * transform: rectangles, rounded rectangles, ellipses and circles. Drawing, outlines, hit tests
 * and measures start from m_rect and branch on the kind. UpdateBounds is the hub that turns
 * m_rect, the line width and the transform into the cached bounds, centroid, length and area, so a
 * change to one of those inputs needs a call to it. CreateSolidObject builds an object, styles it
 * as a region when the command asks for that, measures it, puts it in a list, records the
 * insertion and may attach a text label.
 */
#include "objects/DL_Solid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "attributes/AttribArchive.h"
#include "attributes/Attributes.h"
#include "attributes/PageTransform.h"
#include "base/Geometry.h"
#include "base/MemoryBlocks.h"
#include "base/Rounding.h"
#include "base/UndoEntries.h"
#include "base/Units.h"
#include "core/Globals.h"
#include "objects/CloneStyles.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/ExportAttributes.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/FrameObjects.h"
#include "objects/ObjectDocument.h"
#include "objects/ObjectUndo.h"
#include "objects/RecordBlocks.h"
#include "view/DrawingContexts.h"

IMPLEMENT_SERIAL(DL_Solid, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

// The measures keep these decimal values of pi and two pi.
constexpr double kMeasurePi = 3.1415926535898;
constexpr double kMeasureTwoPi = 6.2831853071796;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

}  // namespace

DL_Solid::DL_Solid() : DL_Solid(DOK_RECT) {}

// The corner size starts at an eighth of an inch in page units, so a rounded rectangle has rounded
// corners even when no record or clone supplies a size.
DL_Solid::DL_Solid(BYTE kind) : DisplayObject(kind), m_corner(g_logPerInch * 0.125)
{
  InitDefaultLineBundle(&m_line);
  InitDefaultFillBundle(&m_fill);
}

DL_Solid::~DL_Solid()
{
  ReleaseLineBundle(&m_line);
  ReleaseFillBundle(&m_fill);
}

// ---------------------------------------------------------------------------
// Record

void DL_Solid::Serialize(CArchive& ar)
{
  // The header comes first in both directions, and the fields below must be read in the order in
  // which they are written, as nothing in the record marks where a field begins.
  SerializeHeader(ar);
  CObjectStreamContext* ctx = GetObjectStreamContext();
  if (ar.IsStoring()) {
    ar << m_options;
    WriteLineBundle(ar, &m_line);
    WriteFillBundle(ar, &m_fill);
    ar << m_rect.left << m_rect.top << m_rect.right << m_rect.bottom << m_corner << m_value;
    m_labels.Write(ar);
    ar << m_centroid.x << m_centroid.y << m_length << m_area << m_idNumber;
    return;
  }
  // The kind must be one of the five that Draw and GetOutline can handle. Anything else ends the
  // read before a field of the record is taken.
  if (m_kind < DOK_RECT || m_kind > DOK_CIRCLE)
    AfxThrowArchiveException(CArchiveException::badClass, nullptr);
  // Without a stream context the record counts as one of the current version, and no rescaling is
  // done.
  const int version = ctx ? ctx->fileVersion : kCurrentFileVersion;
  // Read into locals: a record cut short leaves the object as it was.
  WORD options = 0;
  LINEBUNDLE line;
  FILLBUNDLE fill;
  GRECT rect;
  double corner, value, length, area;
  IDLabelSlots labels;
  GPOINT centroid;
  int id = -1;
  if (version >= 259)
    ar >> options;
  ReadLineBundle(ar, &line);
  ReadFillBundle(ar, &fill);
  ar >> rect.left >> rect.top >> rect.right >> rect.bottom >> corner >> value;
  labels.Read(ar);
  ar >> centroid.x >> centroid.y >> length >> area;
  // From version 601 on, a stored -1.0 is kept as an ordinary value. In an older record it becomes
  // DBL_MAX, the mark a new object starts with, and the identifier number stays at -1.
  if (version >= 601)
    ar >> id;
  else if (value == -1.0)
    value = DBL_MAX;
  if (ctx && ctx->factor != 1.0) {
    ctx->ScaleDoubleRect(&rect);
    corner *= ctx->factor;
    ctx->ScalePoint(&centroid);
  }
  m_options = options;
  m_line.CopyFields(line);
  m_fill.CopyFields(fill);
  m_rect = rect;
  m_corner = corner;
  m_value = value;
  // Only the label identifiers are taken over. The label pointers are left alone here; they belong
  // to the later link step (PrepareLabelLinks and ResolveLabelLinks).
  m_labels.pendingPID = labels.pendingPID;
  m_labels.pendingSID = labels.pendingSID;
  m_centroid = centroid;
  m_length = length;
  m_area = area;
  m_idNumber = id;
}

// The copy takes the stored measures as they are instead of computing them again. Labels are
// objects of their own, so they are not copied with the fields but cloned at the end.
DisplayObject* DL_Solid::Clone(CDisplayList* target)
{
  auto* s = new DL_Solid(m_kind);
  CopyBaseTo(s);
  s->m_pList = nullptr;
  s->m_options = m_options;
  s->m_line.CopyFields(m_line);
  s->m_fill.CopyFields(m_fill);
  // The merge works on the copy's own bundles and therefore has to follow CopyFields. It gets both
  // lists because the source and the target may differ.
  MergeCloneLine(m_pList, target, &s->m_line);
  MergeCloneFill(m_pList, target, &s->m_fill);
  s->m_rect = m_rect;
  s->m_corner = m_corner;
  s->m_value = m_value;
  s->m_idNumber = m_idNumber;
  s->m_centroid = m_centroid;
  s->m_length = m_length;
  s->m_area = m_area;
  AppendRecorded(target, s);
  MarkCurrentDocumentModified();
  // The labels come after the copy has joined the target list, which keeps an owner ahead of its
  // labels there.
  CloneLabelsTo(s, target);
  return s;
}

// The centroid is not recorded here; UpdateBounds records it when it recomputes it with undo on.
void DL_Solid::RecordUndo()
{
  RecordUndoBase();
  RecordUndoValue(&m_rect);
  RecordUndoValue(&m_length);
  RecordUndoValue(&m_area);
}

// ---------------------------------------------------------------------------
// Information

CString DL_Solid::GetTypeName() const
{
  switch (m_kind) {
    case DOK_RECT:
      return "Rectangle";
    case DOK_ROUNDRECT:
      return "Rounded Rectangle";
    case DOK_SQUARE:
      return "Square";
    case DOK_ELLIPSE:
      return "Ellipse";
    case DOK_CIRCLE:
      return "Circle";
    default:
      return "";
  }
}

CString DL_Solid::GetDescription() const
{
  CString text = GetTypeName();
  AppendPIDLabelText(text, m_labels);
  return text;
}

// The return value tells where the answer is: 0 means the text in out, 2 means the line and fill
// records. The number behind value is cleared first, so codes that give text alone leave it at 0.
int DL_Solid::GetInfoValue(int code, CString& out, double* value)
{
  if (value)
    *value = 0;
  if (GetCommonInfoText(code, out))
    return 0;
  switch (code) {
    case 5:
      out = "";
      return 2;  // the line and fill records (LineBundlePtr, GetFillBundle)
    case 8:
      out = "4";
      return 0;
    case 9:
    case 10:
      FormatDocumentMeasure(code, code == 9 ? m_length : m_area, out, value);
      return 0;
    default:
      out = "NA";
      return 0;
  }
}

// ---------------------------------------------------------------------------
// Geometry

int EllipseArcPoints(const GRECT& box, double startDegrees, double endDegrees, int n, GPOINT* out)
{
  // The negated comparisons also turn away a box with NaN sides. A box of zero width or height
  // passes and gives points on a line. At least two points are needed, since an open arc divides
  // by n - 1.
  if (n < 2 || !(box.right >= box.left) || !(box.bottom >= box.top))
    return 0;
  const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const double rx = (box.right - box.left) / 2, ry = (box.bottom - box.top) / 2;
  const bool whole = startDegrees == endDegrees;
  double sweep = whole ? 360.0 : endDegrees - startDegrees;
  // An arc that passes 0 degrees has an end smaller than its start: from 270 to 0 the difference
  // is -270, which becomes a sweep of 90.
  while (sweep < 0)
    sweep += 360.0;
  // An open arc spends n - 1 steps so that its last point falls on the end angle: 15 points over
  // 90 degrees are about 6.43 apart. A whole ellipse spends n steps: 60 points are 6 degrees apart
  // and the last is at 354, so the first is not repeated.
  const double step = whole ? sweep / n : sweep / (n - 1);
  for (int i = 0; i < n; ++i) {
    const double a = (startDegrees + step * i) * kRadiansPerDegree;
    // Page y grows downwards: counter-clockwise as seen is minus sine.
    out[i] = GPOINT{cx + rx * std::cos(a), cy - ry * std::sin(a)};
  }
  return n;
}

// The points are in the shape's own coordinates; ContainsPoints applies the transform to them
// afterwards. On failure the caller's pointer is null and there is nothing to free.
int DL_Solid::GetOutline(GPOINT** out) const
{
  *out = nullptr;
  const double L = m_rect.left, T = m_rect.top, R = m_rect.right, B = m_rect.bottom;
  if (m_kind == DOK_RECT || m_kind == DOK_SQUARE) {
    auto* p = static_cast<GPOINT*>(CheckedMalloc(static_cast<int>(4 * sizeof(GPOINT))));
    p[0] = {L, T};
    p[1] = {R, T};
    p[2] = {R, B};
    p[3] = {L, B};
    *out = p;
    return 4;
  }
  if (m_kind < DOK_ROUNDRECT || m_kind > DOK_CIRCLE)
    return 0;
  // Both remaining forms fill the same block of 60: four corner arcs of 15 points, or one ellipse
  // of 60.
  auto* p = static_cast<GPOINT*>(CheckedMalloc(static_cast<int>(60 * sizeof(GPOINT))));
  bool ok = true;
  if (m_kind == DOK_ROUNDRECT) {
    // The corners of the rounded rectangle drawn with the corner size r:
    // quarter ellipses of the r x r boxes, top left, bottom left, bottom
    // right, top right; the straight edges join them.
    const double r = m_corner;
    // The arcs run counter-clockwise as seen, each ending on the side where the next begins. A box
    // of side r holds an ellipse of radius r / 2, so with r = 100 the first arc goes from (L + 50,
    // T) to (L, T + 50).
    ok = EllipseArcPoints(GRECT{L, T, L + r, T + r}, 90, 180, 15, p) == 15 &&
         EllipseArcPoints(GRECT{L, B - r, L + r, B}, 180, 270, 15, p + 15) == 15 &&
         EllipseArcPoints(GRECT{R - r, B - r, R, B}, 270, 360, 15, p + 30) == 15 &&
         EllipseArcPoints(GRECT{R - r, T, R, T + r}, 0, 90, 15, p + 45) == 15;
  } else {
    ok = EllipseArcPoints(m_rect, 0, 0, 60, p) == 60;
  }
  // A negative corner size or a rectangle turned over makes an arc fail. The half-filled block is
  // freed here because the caller is told there are no points.
  if (!ok) {
    std::free(p);
    return 0;
  }
  *out = p;
  return 60;
}

void DL_Solid::ComputeMeasures(double* length, double* area) const
{
  const CObjectDocument& doc = CurrentObjectDocumentOrDefault();
  GPOINT c[2] = {{m_rect.left, m_rect.top}, {m_rect.right, m_rect.bottom}};
  if (m_pTransform)
    TransformPointsToPage(c, c, m_pTransform, 2, doc.GetObjectMatrix());
  // The order is fixed: page to map first, then map to metres, both in place. Without a coordinate
  // system (kind -1) the second step is left out and the results stay in map units.
  doc.PageToMap(c, c, 2);
  if (doc.GetCoordSystemKind() != -1)
    doc.MapToMetres(c, 2);
  // The absolute values are needed because an axis of the map may run against that of the page.
  const double w = std::fabs(c[1].x - c[0].x), h = std::fabs(c[1].y - c[0].y);
  // These are the final figures for rectangles and squares, and the fallback for a rounded
  // rectangle without any area.
  double p = 2 * (w + h), a = w * h;
  switch (m_kind) {
    case DOK_ROUNDRECT: {
      const double sw = std::fabs(m_rect.right - m_rect.left), sh = std::fabs(m_rect.bottom - m_rect.top);
      // The test keeps the divisions by sw and sh away from zero. A flat shape keeps the
      // rectangle's figures, for example 2h and 0 when the width is 0.
      if (a > 0 && sw != 0 && sh != 0) {
        const double cx = m_corner * w / sw, cy = m_corner * h / sh;
        p = 2 * (w + h) - 4 * (cx + cy) + kMeasureTwoPi * std::sqrt((cx * cx + cy * cy) / 2);
        a = w * h - 4 * cx * cy + kMeasurePi * cx * cy;
      }
      break;
    }
    case DOK_ELLIPSE: {
      const double ra = w / 2, rb = h / 2;
      // The perimeter is an approximation from the root mean square of the half axes: 3 and 4 give
      // the root of 12.5, about 3.54, and so about 22.2. With equal half axes it is the circle's
      // circumference.
      p = kMeasureTwoPi * std::sqrt((ra * ra + rb * rb) / 2);
      a = kMeasurePi * ra * rb;
      break;
    }
    case DOK_CIRCLE: {
      // A circle is measured by its width alone; the height plays no part.
      const double ra = w / 2;
      p = kMeasureTwoPi * ra;
      a = kMeasurePi * ra * ra;
      break;
    }
    default:
      break;
  }
  *length = p;
  *area = a;
}

bool DL_Solid::ContainsPoints(const CAffine2D* m, const GPOINT* points, int n, bool any) const
{
  // With no points, "all inside" holds and "any inside" does not.
  if (n <= 0)
    return !any;
  const CMatrix4x4 matrix = CurrentObjectDocumentOrDefault().GetObjectMatrix();
  std::vector<GPOINT> given;
  if (m) {
    given.resize(static_cast<size_t>(n));
    // The converted points go into a vector of this call, so the caller's array is left unchanged.
    TransformPointsToPage(given.data(), points, m, n, matrix);
    points = given.data();
  }
  // Only the circle is tested by formula. The other kinds, the ellipse among them, are tested
  // against the points of GetOutline.
  if (m_kind == DOK_CIRCLE) {
    // The points are taken back into the shape's own rectangle: the ellipse
    // test there holds for any turn or stretch of the transform.
    std::vector<GPOINT> own(points, points + n);
    if (m_pTransform)
      TransformPointsFromPage(points, own.data(), m_pTransform, n, matrix);
    const double cx = (m_rect.left + m_rect.right) / 2, cy = (m_rect.top + m_rect.bottom) / 2;
    const double rx = (m_rect.right - m_rect.left) / 2, ry = (m_rect.bottom - m_rect.top) / 2;
    for (const GPOINT& p : own) {
      bool inside;
      // A zero radius would divide by zero below. The shape is then a line or a single point: the
      // coordinate across it must match exactly, and the other must lie within the remaining
      // radius.
      if (rx == 0 || ry == 0) {
        inside = (rx == 0 ? p.x == cx : std::fabs(p.x - cx) <= std::fabs(rx)) &&
                 (ry == 0 ? p.y == cy : std::fabs(p.y - cy) <= std::fabs(ry));
      } else {
        const double dx = (p.x - cx) / rx, dy = (p.y - cy) / ry;
        inside = dx * dx + dy * dy <= 1;
      }
      // One point can settle the answer early: a hit for "any", a miss for "all". If the loop runs
      // out, no point did, and the result is false for "any" and true for "all".
      if (any && inside)
        return true;
      if (!any && !inside)
        return false;
    }
    return !any;
  }
  GPOINT* ring = nullptr;
  const int rn = GetOutline(&ring);
  // A shape without an outline contains nothing, so this is false for "all" as well.
  if (rn == 0)
    return false;
  // The ring test takes closed rings: the first point again at the end.
  std::vector<GPOINT> closed(ring, ring + rn);
  std::free(ring);
  closed.push_back(closed.front());
  // Here the shape goes to the page, whereas the circle above brings the points back to the shape.
  // The count rn + 1 takes the closing point along.
  if (m_pTransform)
    TransformPointsToPage(closed.data(), closed.data(), m_pTransform, rn + 1, matrix);
  return PointsInPolygon(points, n, closed.data(), rn + 1, any, true);
}

int DL_Solid::GetFrameCorners(GPOINT out[4]) const { return FrameCorners(m_rect, out); }

// The caller gets a pointer to a buffer inside the object. It must not be freed, unlike the block
// from GetOutline, and the next call on the same object writes over it.
int DL_Solid::GetVertices(GPOINT** out) const
{
  GetFrameCorners(m_cornerCopy);
  *out = m_cornerCopy;
  return 4;
}

// This is the middle of the transformed rectangle's box, worked out at each call; it does not read
// the stored centroid.
void DL_Solid::GetCenter(GPOINT* out) const
{
  GRECT r;
  TransformDoubleRect(&r, &m_rect, m_pTransform, CurrentObjectDocumentOrDefault().GetObjectMatrix());
  *out = GPOINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void DL_Solid::UpdateBounds(bool, bool centroid, bool measures, bool withLayer, bool, bool noUndo)
{
  // The base class is called with its switches off because the centroid, the measures and the
  // extent are handled below for this shape.
  DisplayObject::UpdateBounds(false, false, false, false, false, noUndo);
  SetBoundsFromFrame(this, m_rect, noUndo);
  // The line width is added after the frame has set the bounds; the other way round, the frame
  // would overwrite it and a thick outline would stick out of the bounds.
  InflateRectByLineWidth(&m_line, &m_bounds);
  const CMatrix4x4 matrix = CurrentObjectDocumentOrDefault().GetObjectMatrix();
  if (centroid) {
    // The old value has to be recorded before the next step overwrites it; the same holds for the
    // measures below.
    if (!noUndo)
      RecordUndoValue(&m_centroid);
    const GPOINT c{(m_rect.left + m_rect.right) / 2, (m_rect.top + m_rect.bottom) / 2};
    TransformPointsToPage(&m_centroid, &c, m_pTransform, 1, matrix);
  }
  if (measures) {
    if (!noUndo) {
      RecordUndoValue(&m_length);
      RecordUndoValue(&m_area);
    }
    ComputeMeasures(&m_length, &m_area);
  }
  if (withLayer)
    AddMapTypeObjectExtent();
}

// ---------------------------------------------------------------------------
// Attributes

bool DL_Solid::SetLineBundle(const LINEBUNDLE* line, WORD mask, bool update)
{
  ModifyLineRecorded(&m_line, mask, line);
  // a new width takes the bounds with it
  if (update && (mask & vkc::LB_WIDTH))
    UpdateBounds(false, false, true, false, false, false);
  return true;
}

// The fill lies within the frame, so the bounds and measures stay valid and no update is needed.
bool DL_Solid::SetFillBundle(const FILLBUNDLE* fill, WORD mask)
{
  ModifyFillRecorded(&m_fill, mask, fill);
  return true;
}

// The result is false for every code, handled or not. After a paste that scaled the line, only the
// bounds are renewed, without undo records.
bool DL_Solid::Notify(int code, int, void* data)
{
  if (code == 9 && ApplyPasteScale(&m_line, data))
    UpdateBounds(false, false, false, false, false, true);
  return false;
}

// ---------------------------------------------------------------------------
// Drawing

void DL_Solid::EditProperties()
{
  if (ObjectPropertiesHook hook = GetObjectPropertiesHook())
    hook(this);
  else
    DisplayObject::EditProperties();
}

void DL_Solid::Draw(CProgressGDC* dc)
{
  if (IsHidden())
    return;
  SendExportAttributes(dc, this);
  const CObjectDocument& doc = DrawingObjectDocument();
  // Bit 0 of the options asks for a shaded bar between the two fill colours. It takes effect only
  // for a solid fill on a rectangle or square; otherwise the shape is drawn normally.
  if ((m_options & 1) && m_fill.pattern == vkc::FP_SOLID && (m_kind == DOK_RECT || m_kind == DOK_SQUARE)) {
    RECT r;
    if (m_pTransform) {
      GPOINT c[2] = {{m_rect.left, m_rect.top}, {m_rect.right, m_rect.bottom}};
      TransformPointsToPage(c, c, m_pTransform, 2, doc.GetObjectMatrix());
      // The transform may exchange left and right or top and bottom, so the smaller and larger
      // values are picked again.
      r = RECT{static_cast<LONG>(std::lround(std::min(c[0].x, c[1].x))),
               static_cast<LONG>(std::lround(std::min(c[0].y, c[1].y))),
               static_cast<LONG>(std::lround(std::max(c[0].x, c[1].x))),
               static_cast<LONG>(std::lround(std::max(c[0].y, c[1].y)))};
    } else {
      // Rounding goes inwards, so the bar stays within the rectangle: a left of 10.2 becomes 11
      // and a right of 20.7 becomes 20. The clamp comes before the cast so that the value fits a
      // LONG.
      r = RECT{static_cast<LONG>(ClampToCoordRange(std::ceil(m_rect.left))),
               static_cast<LONG>(ClampToCoordRange(std::ceil(m_rect.top))),
               static_cast<LONG>(ClampToCoordRange(std::floor(m_rect.right))),
               static_cast<LONG>(ClampToCoordRange(std::floor(m_rect.bottom)))};
    }
    DrawShadedBar(dc, r, m_fill.fgColor, m_fill.bgColor, &m_line, doc.GetLineStyleTable(), doc.GetFillPatternTable());
    return;
  }
  dc->SetLineBundle(&m_line, doc.GetLineStyleTable());
  dc->SetFillBundle(&m_fill, doc.GetFillPatternTable());
  if (m_pTransform) {
    // The shape is drawn in its own coordinates and the context applies the transform. Each way
    // out below has to undo this push.
    dc->PushCTM();
    IMAXFORM xf{m_pTransform->m11, m_pTransform->m12, m_pTransform->m21, m_pTransform->m22, m_pTransform->dx,
                m_pTransform->dy};
    dc->SetCTM(&xf, 1);
  }
  switch (m_kind) {
    case DOK_ROUNDRECT:
      dc->RoundRect(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom, m_corner, m_corner);
      break;
    case DOK_ELLIPSE:
    case DOK_CIRCLE:
      dc->Ellipse(m_rect);
      break;
    case DOK_RECT:
    case DOK_SQUARE:
      dc->Rectangle(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
      break;
    default:
      // The exception skips the pop at the end, so the matrix is taken off here first.
      if (m_pTransform)
        dc->PopCTM();
      ThrowInternalErrorAt("DL_Solid", 542);
  }
  if (m_pTransform)
    dc->PopCTM();
}

// ---------------------------------------------------------------------------

DL_Solid* CreateSolidObject(CDisplayList* list, BYTE kind, int command, double measure, const GRECT& rect,
                            const LINEBUNDLE* line, const FILLBUNDLE* fill, double rotation, WORD options,
                            int flags)
{
  // The kind is checked before anything is allocated, so the exception leaves no object behind.
  if (kind < DOK_RECT || kind > DOK_CIRCLE)
    ThrowInternalErrorAt("DL_Solid", 62);
  auto* s = new DL_Solid(kind);
  s->m_options = options;
  // A null line or fill keeps the default bundle set by the constructor.
  if (line)
    s->m_line.CopyFields(*line);
  if (fill)
    s->m_fill.CopyFields(*fill);
  s->m_rect = rect;
  const bool region = command >= 1124 && command <= 1126;
  CObjectDocument* doc = GetCurrentObjectDocument();
  if (region) {
    // With Add Regions off the new region replaces the old ones, in the same
    // undo step.
    if (doc && !doc->AddsRegions())
      doc->RemoveRegionOutlines();
    // The region look replaces whatever line and fill the caller gave, so it must come after those
    // were copied.
    s->m_fill.pattern = vkc::FP_NONE;
    s->m_line.color = RGB(255, 0, 0);
    s->m_line.style = 2;
    s->m_line.width = 0;
    s->m_line.realWidth = 0;
    s->m_flags |= DOF_REGION;
  }
  // The centre is moved to the origin, the turn is made there, and the centre is moved back.
  // m_rect itself stays unrotated; the turn lives in the transform alone.
  if (rotation != 0.0) {
    const GPOINT c{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    CAffine2D* m = s->EnsureTransform();
    m->Translate(-c.x, -c.y);
    m->Rotate(-rotation);
    m->Translate(c.x, c.y);
  }
  // No single values are recorded: the object is new, and undo takes the insertion below as a
  // whole.
  if (flags & 1)
    s->UpdateBounds(true, true, true, true, true, true);
  if (list) {
    CModelWriteScope write;
    list->AddObject(s);
  }
  // The redraw uses m_bounds, which are computed only when bit 0 is set too.
  if ((flags & 2) && doc)
    doc->InvalidateViews(&s->m_bounds);
  MarkCurrentDocumentModified();
  if (list)
    RecordUndoObjectInsertion(s);
  if (region) {
    // A region holds 0 instead of the "no value" mark. A positive measure replaces it for commands
    // 1124 and 1125, and only with a coordinate system; 1126 gets neither a measure nor a label.
    s->m_value = 0;
    if ((command == 1124 || command == 1125) && measure > 0 && doc && doc->GetCoordSystemKind() != -1) {
      s->m_value = measure;
      // the radius, in the document's distance unit, as the region's SID
      char text[256];
      LABELFORMAT general;
      InitDefaultLabelFormat(&general);
      const LABELFORMAT* format = doc->GetNumberFormat();
      FormatLinearValue(doc->GetDistanceUnit(), measure, text, true, format ? format : &general);
      if (text[0] && list) {
        FONTBUNDLE font;
        doc->GetDefaultFont(&font);
        // The two low bits are cleared so that the text starts at its anchor, and 0x0C centres it
        // vertically, in the terms of ComputeTextFrame.
        font.flags = static_cast<WORD>((font.flags & ~0x03) | 0x2c);
        const int offsets[2] = {0, 0};
        if (DL_Text* label = CreateLabelForObject(list, s, text, DOK_SID, 0.0, 2, offsets, &font)) {
          // The label carries the same region flag as the shape it belongs to.
          label->m_flags |= DOF_REGION;
          doc->InvalidateViews(&label->m_bounds);
        }
      }
    }
  }
  return s;
}
