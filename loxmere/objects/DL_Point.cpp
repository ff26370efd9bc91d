/*
 * Places one marker at a position on the page, with its own style, an optional transform and ID
 * labels. The stored position stays untransformed: drawing applies the transform through the
 * context, while centre, centroid and bounds are converted with the transform and the document's
 * matrix. Size is held in two fields, the marker's size and m_sizeScale, which SetTransform
 * changes together. The tick functions near the end connect placing a point with opening its
 * properties.
 */
#include "objects/DL_Point.h"

#include <atomic>
#include <cmath>

#include "attributes/AttribArchive.h"
#include "attributes/Attributes.h"
#include "attributes/PageTransform.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "objects/CloneStyles.h"
#include "afx/Input.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/ExportAttributes.h"
#include "win/files.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/ObjectDocument.h"
#include "objects/ObjectUndo.h"
#include "view/DrawingContexts.h"

IMPLEMENT_SERIAL(DL_Point, CObject, VERSIONABLE_SCHEMA | 1)

DL_Point::DL_Point() : DisplayObject(DOK_POINT), m_sizeScale(g_logPerInch) { InitDefaultMarkerBundle(&m_marker); }

DL_Point::~DL_Point() { ReleaseMarkerBundle(&m_marker); }

// ---------------------------------------------------------------------------
// Record

void DL_Point::Serialize(CArchive& ar)
{
  SerializeHeader(ar);
  CObjectStreamContext* ctx = GetObjectStreamContext();
  if (ar.IsStoring()) {
    ar << m_options << m_position.x << m_position.y;
    WriteMarkerBundle(ar, &m_marker);
    ar << m_sizeScale;
    m_labels.Write(ar);
    ar << m_value << m_centroid.x << m_centroid.y << m_idNumber;
    return;
  }
  const int version = ctx ? ctx->fileVersion : kCurrentFileVersion;
  // Read into locals: a record cut short leaves the object as it was.
  WORD options;
  GPOINT position, centroid;
  MARKERBUNDLE marker;
  double sizeScale, value;
  IDLabelSlots labels;
  ar >> options >> position.x >> position.y;
  if (GetAttribStreamContext()) {
    ReadMarkerBundle(ar, &marker);
  } else {
    // A stream without style tables: the symbol font index stays as stored.
    DWORD fill, reserved, line;
    ar >> marker.font >> marker.symbol >> marker.size >> fill >> reserved >> line;
    marker.fillColor = fill;
    marker.reserved = reserved;
    marker.lineColor = line;
  }
  ar >> sizeScale;
  labels.Read(ar);
  ar >> value >> centroid.x >> centroid.y;
  int id = -1;
  if (version >= 500)
    ar >> id;
  // NaN or infinity would spread into later size arithmetic, so the record is refused while the
  // object is still unchanged.
  if (!std::isfinite(sizeScale) || !std::isfinite(marker.size))
    AfxThrowArchiveException(CArchiveException::badIndex, nullptr);
  TakeStoredIDAndValue(version, id, value, &m_idNumber, &m_value);
  // The marker's own size is left alone and its scale takes the factor: with factor 2 a stored
  // scale of 720 becomes 1440.
  if (ctx && ctx->factor != 1.0) {
    ctx->ScalePoint(&position);
    ctx->ScalePoint(&centroid);
    sizeScale *= ctx->factor;
  }
  m_options = options;
  m_position = position;
  CopyMarkerBundle(&m_marker, &marker);
  m_sizeScale = sizeScale;
  m_labels.pendingPID = labels.pendingPID;
  m_labels.pendingSID = labels.pendingSID;
  m_centroid = centroid;
}

DisplayObject* DL_Point::Clone(CDisplayList* target)
{
  auto* p = new DL_Point;
  CopyBaseTo(p);
  p->m_pList = nullptr;
  p->m_options = m_options;
  CopyMarkerBundle(&p->m_marker, &m_marker);
  // Works on the marker just copied, so it must come after CopyMarkerBundle.
  MergeCloneMarker(m_pList, target, &p->m_marker);
  p->m_position = m_position;
  p->m_sizeScale = m_sizeScale;
  p->m_idNumber = m_idNumber;
  p->m_value = m_value;
  p->m_centroid = m_centroid;
  AppendRecorded(target, p);
  MarkCurrentDocumentModified();
  // Labels are cloned last, when the copy is already in the target list.
  CloneLabelsTo(p, target);
  return p;
}

// Adds position and centroid to the base record. Marker fields are recorded by the methods that
// change them, SetTransform and SetMarkerBundle.
void DL_Point::RecordUndo()
{
  RecordUndoBase();
  RecordUndoValue(&m_position);
  RecordUndoValue(&m_centroid);
}

// ---------------------------------------------------------------------------
// Information

CString DL_Point::GetDescription() const
{
  CString text = GetTypeName();
  AppendPIDLabelText(text, m_labels);
  return text;
}

int DL_Point::GetInfoValue(int code, CString& out, double* value)
{
  if (value)
    *value = 0;
  if (GetCommonInfoText(code, out))
    return 0;
  switch (code) {
    case 6:
      out = "";
      return 3;  // the marker record (MarkerBundlePtr)
    case 8:
      out = "1";
      return 0;
    default:
      out = "NA";
      return 0;
  }
}

// ---------------------------------------------------------------------------
// Geometry

void DL_Point::GetCenter(GPOINT* out) const
{
  if (!m_pTransform) {
    *out = m_position;
    return;
  }
  TransformPointsToPage(out, &m_position, m_pTransform, 1, CurrentObjectDocumentOrDefault().GetObjectMatrix());
}

void DL_Point::UpdateBounds(bool, bool centroid, bool, bool, bool withLayer, bool noUndo)
{
  DisplayObject::UpdateBounds(false, false, false, false, false, noUndo);
  const double e = MarkerExtent();
  // A square of side e around the untransformed position: (100, 50) with e = 10 gives 95, 45, 105,
  // 55.
  GRECT r{m_position.x - e / 2, m_position.y - e / 2, m_position.x - e / 2 + e, m_position.y - e / 2 + e};
  // Must come before m_bounds is overwritten, or undo would bring back the new rectangle.
  if (!noUndo)
    RecordUndoObjectRect(this);
  const CMatrix4x4 matrix = CurrentObjectDocumentOrDefault().GetObjectMatrix();
  TransformRectToPage(&m_bounds, &r, m_pTransform, matrix);
  if (centroid) {
    if (!noUndo)
      RecordUndoValue(&m_centroid);
    TransformPointsToPage(&m_centroid, &m_position, m_pTransform, 1, matrix);
  }
  if (withLayer)
    AddMapTypeObjectExtent();
}

int DL_Point::HitTestRect(const RECT* r, bool touch, bool boundsOnly) const
{
  if (IsHidden())
    return 0;
  // Points are tested by their bounds whatever the caller passes as boundsOnly.
  return DisplayObject::HitTestRect(r, touch, true);
}

void DL_Point::SetTransform(const CAffine2D* m, int mode, double scale, bool, bool recordUndo)
{
  ComposeTransform(m, mode, recordUndo, "DL_Point", 640);
  // A factor of 0 would lead to a division by zero and 1 changes nothing, so both are passed over.
  // A negative factor counts by its amount, which keeps the size from turning negative.
  if (scale != 1.0 && scale != 0.0) {
    const double s = std::fabs(scale);
    // The product of size and scale is kept: 10 and 720 with s = 2 become 20 and 360, both 7200.
    // Beyond 4000 neither field changes, as with size 100 and s = 50, but the transform composed
    // above still holds.
    if (s * m_marker.size <= 4000) {
      RecordUndoValue(&m_marker.size);
      RecordUndoValue(&m_sizeScale);
      m_marker.size *= s;
      m_sizeScale /= s;
    }
  }
  MarkCurrentDocumentModified();
  UpdateBounds(true, true, false, false, true, false);
}

bool DL_Point::SetMarkerBundle(const MARKERBUNDLE* marker, WORD mask, bool update)
{
  // Which fields change depends on the mask, so all six are recorded before the merge.
  RecordUndoValue(&m_marker.font);
  RecordUndoValue(&m_marker.symbol);
  RecordUndoValue(&m_marker.size);
  RecordUndoValue(&m_marker.fillColor);
  RecordUndoValue(&m_marker.reserved);
  RecordUndoValue(&m_marker.lineColor);
  MergeMarkerAttributes(&m_marker, mask, marker);
  if (update && (mask & 0x04))
    UpdateBounds(true, true, false, false, true, false);
  MarkCurrentDocumentModified();
  return true;
}

bool DL_Point::GetMarkerBundle(MARKERBUNDLE* out) const
{
  CopyMarkerBundle(out, &m_marker);
  return true;
}

// ---------------------------------------------------------------------------
// Drawing

void DL_Point::Render(CProgressGDC* dc, const MARKERBUNDLE* marker) const
{
  const CObjectDocument& doc = DrawingObjectDocument();
  // The extent comes from the point, not from the marker passed in, so a replacement marker should
  // keep the point's size, as DrawWithStyle does.
  dc->SetMarkerBundle(marker, doc.GetFontTable(), MarkerExtent());
  if (m_pTransform) {
    // The transform acts through the context, so the position is passed untransformed; the pop
    // keeps it from affecting what is drawn next.
    dc->PushCTM();
    IMAXFORM xf{m_pTransform->m11, m_pTransform->m12, m_pTransform->m21, m_pTransform->m22, m_pTransform->dx,
                m_pTransform->dy};
    dc->SetCTM(&xf, 1);
    dc->DrawMarker(&m_position, 1);
    dc->PopCTM();
  } else {
    dc->DrawMarker(&m_position, 1);
  }
}

void DL_Point::Draw(CProgressGDC* dc)
{
  if (IsHidden())
    return;
  SendExportAttributes(dc, this);
  Render(dc, &m_marker);
}

// ---------------------------------------------------------------------------
// Properties

namespace {
std::atomic<DWORD> g_pointToolTick{0};
std::atomic<bool> g_pointToolNoted{false};
}  // namespace

void NotePointPlacedByTool(DWORD tick)
{
  // The tick is stored before the flag, so a thread that sees the flag set also finds a noted
  // tick.
  g_pointToolTick = tick;
  g_pointToolNoted = true;
}

bool PointJustPlacedByTool()
{
  // Unsigned subtraction survives the wrap of the counter: noted at 0xFFFFFFF0 and asked at 0x10,
  // the difference is 32 ms. Without the flag, the initial tick of 0 would look recent just after
  // the system starts.
  return g_pointToolNoted && ::GetTickCount() - g_pointToolTick < ::GetDoubleClickTime();
}

void DL_Point::EditProperties()
{
  // Keeps the second click of a double click with the point tool from opening the properties.
  if (PointJustPlacedByTool())
    return;
  if (ObjectPropertiesHook hook = GetObjectPropertiesHook())
    hook(this);
  else
    DisplayObject::EditProperties();
}

void DL_Point::DrawWithStyle(CProgressGDC* dc, const void* style)
{
  // A copy in the highlight colour: the point's own marker is never
  // changed while it is drawn.
  MARKERBUNDLE marker;
  marker.font = m_marker.font;
  marker.symbol = m_marker.symbol;
  marker.size = m_marker.size;
  marker.fillColor = m_marker.fillColor;
  marker.reserved = m_marker.reserved;
  marker.lineColor = m_marker.lineColor;
  // A given style must point to a COLORREF, which replaces both colours; null keeps the point's
  // own.
  if (style) {
    marker.fillColor = *static_cast<const COLORREF*>(style);
    marker.lineColor = marker.fillColor;
  }
  Render(dc, &marker);
}

// ---------------------------------------------------------------------------

DL_Point* CreatePointObject(CDisplayList* list, const GPOINT& position, const MARKERBUNDLE* marker, double angle,
                            int flags, WORD options, int idNumber)
{
  auto* p = new DL_Point;
  p->m_position = position;
  if (marker)
    CopyMarkerBundle(&p->m_marker, marker);
  p->m_options = options;
  p->m_idNumber = idNumber;
  p->m_sizeScale = g_logPerInch;
  if (angle != 0.0) {
    // Moves the position to the origin, turns there and moves back, so the marker turns in place:
    // (100, 50) goes to (0, 0) and returns to (100, 50).
    CAffine2D* m = p->EnsureTransform();
    m->Translate(-position.x, -position.y);
    m->Rotate(-angle);
    m->Translate(position.x, position.y);
  }
  // Bit 1 fills the bounds that the redraw under bit 2 hands to the views, so it comes first;
  // flags of 3 do both.
  if (flags & 1)
    p->UpdateBounds(true, true, false, false, true, true);
  if (list) {
    CModelWriteScope write;
    list->AddObject(p);
  }
  CObjectDocument* doc = GetCurrentObjectDocument();
  if ((flags & 2) && doc)
    doc->InvalidateViews(&p->m_bounds);
  MarkCurrentDocumentModified();
  if (list)
    RecordUndoObjectInsertion(p);
  return p;
}
