/*
 * Creates polygon areas and handles their stored record, copying and undo. An area keeps its rings
 * one after another in a single malloc block, with a second block of counts only when there are
 * several rings. Serialize and CreateAreaObject both check that these counts add up to the vertex
 * count, since FindSubpolygon turns them into offsets. Measures may still be waiting, so they are
 * settled before vertices are replaced or the area is stored or copied. The smaller factories
 * prepare blocks and leave the rest to CreateAreaObject.
 */
#include "objects/DL_Area.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "afx/Exceptions.h"
#include "attributes/Attributes.h"
#include "attributes/AttribArchive.h"
#include "base/Geometry.h"
#include "base/UndoEntries.h"
#include "objects/CloneStyles.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/ObjectDocument.h"
#include "objects/ObjectUndo.h"
#include "objects/RecordBlocks.h"

IMPLEMENT_SERIAL(DL_Area, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

[[noreturn]] void BadRecord() { AfxThrowArchiveException(CArchiveException::badSchema); }

}  // namespace

void WriteVertexRecord(CArchive& ar, const GRECT& bounds, const GPOINT* vertices, int n)
{
  ar << bounds.left << bounds.top << bounds.right << bounds.bottom;
  ar << n;
  // The points go out as raw memory, so the layout of GPOINT is part of the stored format.
  if (n > 0)
    ar.Write(vertices, static_cast<UINT>(sizeof(GPOINT) * static_cast<size_t>(n)));
}

GPOINT* ReadVertexRecord(CArchive& ar, GRECT* bounds, int* n)
{
  ar >> bounds->left >> bounds->top >> bounds->right >> bounds->bottom;
  ar >> *n;
  if (*n < 0)
    BadRecord();
  return ReadRecordBlock<GPOINT>(ar, *n);
}

void TakeStoredIDAndValue(int version, int storedInt, double storedDouble, int* idNumber, double* value)
{
  // A version 600 record with int 7 and double 12.9 gives number 12 and value 7. A negative, NaN
  // or too large double becomes -1, so the cast stays in range.
  if (version < 601) {
    *idNumber = storedDouble >= 0 && storedDouble < 2147483647.0 ? static_cast<int>(storedDouble) : -1;
    *value = storedInt == -1 ? DBL_MAX : static_cast<double>(storedInt);
  } else {
    *idNumber = storedInt;
    *value = storedDouble;
  }
}

DL_Area::DL_Area() : DisplayObject(DOK_AREA)
{
  InitDefaultLineBundle(&m_line);
  InitDefaultFillBundle(&m_fill);
}

DL_Area::~DL_Area()
{
  std::free(m_pVertices);
  std::free(m_pRingCounts);
  ReleaseLineBundle(&m_line);
  ReleaseFillBundle(&m_fill);
  SetLabelOwner(m_labels.pid, nullptr);
  SetLabelOwner(m_labels.sid, nullptr);
}

// The blocks passed in must not be the ones the area already holds, because those are freed first.
// Nothing is recorded for undo here.
void DL_Area::SetVertices(GPOINT* vertices, int n, int* ringCounts, WORD rings)
{
  // Waiting measures are taken from the current vertices, so this has to come before those are
  // freed.
  SettleMeasures();
  std::free(m_pVertices);
  std::free(m_pRingCounts);
  m_pVertices = vertices;
  m_nVertices = n;
  // Zero rings count as one. With one ring the count block is freed and the member stays null.
  m_nRings = rings ? rings : 1;
  m_pRingCounts = m_nRings > 1 ? ringCounts : nullptr;
  if (m_nRings <= 1)
    std::free(ringCounts);
  m_vertexBounds.SetBounds(vertices, n);
}

void DL_Area::Serialize(CArchive& ar)
{
  SerializeHeader(ar);
  CObjectStreamContext* ctx = GetObjectStreamContext();
  if (ar.IsStoring()) {
    SettleMeasures();
    ar << m_options;
    WriteLineBundle(ar, &m_line);
    WriteFillBundle(ar, &m_fill);
    WriteVertexRecord(ar, m_vertexBounds, m_pVertices, m_nVertices);
    ar << m_nRings;
    if (m_nRings > 1)
      ar.Write(m_pRingCounts, static_cast<UINT>(sizeof(int) * m_nRings));
    ar << m_idNumber << m_value;
    m_labels.Write(ar);
    ar << m_centroid.x << m_centroid.y << m_length << m_area << m_clockwise << m_tension;
    return;
  }
  int version = ctx ? ctx->fileVersion : kCurrentFileVersion;
  ar >> m_options;
  ReadLineBundle(ar, &m_line);
  ReadFillBundle(ar, &m_fill);
  int n;
  GPOINT* vertices = ReadVertexRecord(ar, &m_vertexBounds, &n);
  // Until the members take them over, the new blocks belong to these locals: a throw frees them
  // and leaves the area's former vertices and ring counts in place.
  int* rings = nullptr;
  try {
    WORD nRings;
    ar >> nRings;
    if (nRings == 0 && n > 0)
      BadRecord();
    if (nRings > 1) {
      rings = ReadRecordBlock<int>(ar, nRings);
      // Wide enough for the sum of 65535 int counts. With 10 vertices, rings of 6 and 4 pass,
      // while 6 and 5 are refused.
      long long sum = 0;
      for (int i = 0; i < nRings; ++i) {
        if (rings[i] < 0)
          BadRecord();
        sum += rings[i];
      }
      if (sum != n)
        BadRecord();
    }
    int storedInt;
    double storedDouble;
    ar >> storedInt >> storedDouble;
    TakeStoredIDAndValue(version, storedInt, storedDouble, &m_idNumber, &m_value);
    m_labels.Read(ar);
    BYTE cw;
    // Without this, a wait left from before the load could later overwrite the stored measures
    // read next.
    DropDueMeasures();
    ar >> m_centroid.x >> m_centroid.y >> m_length >> m_area >> cw;
    m_clockwise = cw ? 1 : 0;
    // Older records end before the tension; clearing the options makes IsSpline false, so the
    // vertices count as plain ones.
    if (version >= 700)
      ar >> m_tension;
    else
      m_options = 0;
    std::free(m_pVertices);
    std::free(m_pRingCounts);
    m_pVertices = vertices;
    m_nVertices = n;
    m_nRings = nRings ? nRings : 1;
    m_pRingCounts = rings;
  } catch (...) {
    std::free(vertices);
    std::free(rings);
    throw;
  }
  if (ctx) {
    ctx->ScalePoints(m_pVertices, m_nVertices);
    ctx->ScaleDoubleRect(&m_vertexBounds);
    ctx->ScalePoint(&m_centroid);
  }
}

DisplayObject* DL_Area::Clone(CDisplayList* target)
{
  // The copy starts with no measures waiting, so the source's must be final before they are
  // copied.
  SettleMeasures();
  auto* a = new DL_Area;
  CopyBaseTo(a);
  a->m_pList = nullptr;
  a->m_options = m_options;
  a->m_tension = m_tension;
  CopyLineBundle(&a->m_line, &m_line);
  CopyFillBundle(&a->m_fill, &m_fill);
  // Only the copy's bundles are re-indexed; m_pList is the source's list, as the copy has none
  // yet.
  MergeCloneLine(m_pList, target, &a->m_line);
  MergeCloneFill(m_pList, target, &a->m_fill);
  a->m_vertexBounds = m_vertexBounds;
  a->m_nVertices = m_nVertices;
  a->m_nRings = m_nRings;
  a->m_pVertices = CopyRecordBlock(m_pVertices, m_nVertices);
  a->m_pRingCounts = m_nRings > 1 ? CopyRecordBlock(m_pRingCounts, m_nRings) : nullptr;
  a->m_idNumber = m_idNumber;
  a->m_value = m_value;
  a->m_centroid = m_centroid;
  a->m_length = m_length;
  a->m_area = m_area;
  a->m_clockwise = m_clockwise;
  AppendRecorded(target, a);
  CloneLabelsTo(a, target);
  return a;
}

void DL_Area::RecordUndo()
{
  SettleMeasures();
  RecordUndoAsItIs();
}

void DL_Area::RecordUndoAsItIs()
{
  // Another thread may be halfway through taking the measures, and recording then could keep a mix
  // of old and new values.
  WaitWhileTaken();
  RecordUndoBase();
  RecordUndoHeapBlock(&m_pVertices);
  RecordUndoValue(&m_nVertices);
  RecordUndoValue(&m_nRings);
  if (m_pRingCounts)
    RecordUndoHeapBlock(&m_pRingCounts);
  RecordUndoValue(&m_vertexBounds);
  RecordUndoValue(&m_length);
  RecordUndoValue(&m_area);
  RecordUndoValue(&m_clockwise);
  // undone, the measures wait again only if they waited here (a later
  // change may have left them waiting on another frame)
  RecordUndoValue(&m_measuresDue);
  RecordUndoValue(&m_dueMeasures);
  RecordUndoValue(&m_centroid);
}

bool DL_Area::SetLineBundle(const LINEBUNDLE* line, WORD mask, bool update)
{
  ModifyLineRecorded(&m_line, mask, line);
  // a new width takes the bounds with it
  if (update && (mask & vkc::LB_WIDTH))
    UpdateBounds(false, false, true, false, false, false);
  return true;
}

bool DL_Area::SetFillBundle(const FILLBUNDLE* fill, WORD mask)
{
  ModifyFillRecorded(&m_fill, mask, fill);
  return true;
}

// Adds up the counts until the running end passes the vertex. With counts 4 and 3, vertex 5 gives
// ring 1, first 4 and index 1 in the ring; vertex 7 gives -1 and leaves the outputs unset. With
// one ring the index is not checked and the result is 0.
int DL_Area::FindSubpolygon(const int* ringCounts, int vertex, int* first, int* inRing) const
{
  if (m_nRings <= 1 || !ringCounts) {
    if (first)
      *first = 0;
    if (inRing)
      *inRing = vertex;
    return 0;
  }
  int start = 0;
  for (int r = 0; r < m_nRings; ++r) {
    int end = start + ringCounts[r];
    if (vertex < end) {
      if (first)
        *first = start;
      if (inRing)
        *inRing = vertex - start;
      return r;
    }
    start = end;
  }
  return -1;
}

std::vector<int> DL_Area::RingCountVector() const
{
  if (m_nRings <= 1 || !m_pRingCounts)
    return {m_nVertices};
  return std::vector<int>(m_pRingCounts, m_pRingCounts + m_nRings);
}

// ---------------------------------------------------------------------------
// Factories

DL_Area* CreateAreaObject(CDisplayList* list, int command, WORD options, double tension, GPOINT* vertices,
                          int count, int* ringCounts, int rings, const LINEBUNDLE* line, const FILLBUNDLE* fill,
                          int flags)
{
  // A ring needs three vertices, and the ring count must fit the WORD m_nRings.
  if (count <= 2 || rings < 1 || rings > 65535) {
    std::free(vertices);
    std::free(ringCounts);
    return nullptr;
  }
  if (rings > 1) {
    // Ring counts that do not add up to the vertices would send every later
    // walk over the block past its end.
    long long sum = 0;
    // A zero or negative count adds a huge negative number to spoil the total: counts 4, 0 and 3
    // fail for 7 vertices although their plain sum matches.
    for (int i = 0; ringCounts && i < rings; ++i)
      sum += ringCounts[i] > 0 ? ringCounts[i] : -1LL << 40;
    if (!ringCounts || sum != count) {
      std::free(vertices);
      std::free(ringCounts);
      return nullptr;
    }
  }
  auto* a = new DL_Area;
  a->m_tension = tension;
  a->m_options = options;
  if (line)
    CopyLineBundle(&a->m_line, line);
  if (fill)
    CopyFillBundle(&a->m_fill, fill);
  a->SetVertices(vertices, count, ringCounts, static_cast<WORD>(rings));
  CObjectDocument* doc = GetCurrentObjectDocument();
  // A region ignores the caller's styles: it gets a red line and no fill whatever was copied
  // above. Unless the document adds regions, the existing outlines are removed first, before this
  // one joins the list.
  if (command == 1127) {
    if (doc && !doc->AddsRegions())
      doc->RemoveRegionOutlines();
    a->m_fill.pattern = vkc::FP_NONE;
    vkc::InitLineBundle(&a->m_line, RGB(255, 0, 0), 2, 0);
    a->m_flags |= DOF_REGION;
  }
  if (flags & 1)
    a->UpdateBounds(false, true, true, true, true, true);
  if (list)
    list->AddObject(a);
  if ((flags & 2) && doc)
    doc->InvalidateViews(&a->m_bounds);
  MarkCurrentDocumentModified();
  if (list)  // an object in no list belongs to no document's journal
    RecordUndoObjectInsertion(a);
  return a;
}

DL_Area* CreateAreaFromPoints(CDisplayList* list, int command, GPOINT* points, int count, const LINEBUNDLE* line,
                              const FILLBUNDLE* fill, int flags)
{
  // Null or empty input and rings that enclose nothing all end up as 0 and are refused. A negative
  // area means the opposite direction, so the points are reversed and the stored ring has a
  // positive signed area.
  double s = points && count > 0 ? PolygonSignedArea(points, count) : 0.0;
  if (s == 0) {
    std::free(points);
    return nullptr;
  }
  if (s < 0)
    ReversePoints(points, count);
  return CreateAreaObject(list, command, 0, 1.0, points, count, nullptr, 1, line, fill, flags);
}

DL_Area* CreateAreaFromArrays(CDisplayList* list, const std::vector<GPOINT>& points,
                              const std::vector<int>& counts, const LINEBUNDLE* line, const FILLBUNDLE* fill,
                              int flags)
{
  GPOINT* v = CopyRecordBlock(points.data(), static_cast<int>(points.size()));
  // Fewer than two counts mean a single ring, which needs no count block. The vectors are copied
  // because CreateAreaObject takes over or frees what it gets.
  int* c = counts.size() >= 2 ? CopyRecordBlock(counts.data(), static_cast<int>(counts.size())) : nullptr;
  DL_Area* a = CreateAreaObject(list, 0, 0, 1.0, v, static_cast<int>(points.size()), c,
                                counts.empty() ? 1 : static_cast<int>(counts.size()), line, fill, flags);
  if (a)
    a->Select(0, false, false);
  return a;
}

// ---------------------------------------------------------------------------
// Shared by the vertex objects

void ModifyLineRecorded(LINEBUNDLE* line, WORD mask, const LINEBUNDLE* source)
{
  // All four fields are recorded whatever the mask says, and before the change, so that undo gets
  // the old values.
  RecordUndoValue(&line->color);
  RecordUndoValue(&line->style);
  RecordUndoValue(&line->width);
  RecordUndoValue(&line->realWidth);
  vkc::ModifyLineBundle(line, mask, source);
}

void ModifyFillRecorded(FILLBUNDLE* fill, WORD mask, const FILLBUNDLE* source)
{
  RecordUndoValue(&fill->fgColor);
  RecordUndoValue(&fill->bgColor);
  RecordUndoValue(&fill->bkMode);
  RecordUndoValue(&fill->pattern);
  RecordUndoValue(&fill->scale);
  RecordUndoValue(&fill->cover);
  vkc::ModifyFillBundle(fill, mask, source);
}

bool ApplyPasteScale(LINEBUNDLE* line, const void* factor)
{
  if (!factor || line->width != -1)
    return false;
  // A width of -1 means the size is in realWidth. For example, 0.25 at factor 0.5 gives width 125,
  // and 0.75 at factor 1 gives 750, held to 500. The limits are applied before the cast, so a
  // large product cannot overflow the SHORT.
  double w = std::trunc(line->realWidth * *static_cast<const double*>(factor) * 1000);
  line->width = static_cast<SHORT>(w < 0 ? 0 : w > 500 ? 500 : w);
  line->realWidth = 0;
  return true;
}
