// DL_Area: the polygon object (kind 0): one closed ring or several rings
// (islands and lakes) with a line and a fill, an identifier number and a
// value, PID and SID labels and the cached label point, perimeter, area and
// orientation. DL_Area.cpp holds the fields, the record, copies, undo and
// the factories; AreaGeometry.cpp the measures, point location, hit tests
// and drawing; RingRepair.cpp the ring repair and polygon conversion.
//
// Record after the common header: W options, LINEBUNDLE, FILLBUNDLE,
// 4 D vertex bounds, I vertex count, vertices (D x, D y each), W ring count,
// ring counts (I each, only with more than one ring), I identifier number,
// D value, I PID label identifier, I SID label identifier, D D label point,
// D length, D area, B clockwise, D tension (read from version 700 on).
// Versions below 601 store the identifier number as the double and the value
// as the int; below 700 the options are cleared.
#pragma once

#include <atomic>
#include <cfloat>

#include <vector>

#include "objects/DisplayObject.h"

class CPerimeterWork;
struct CDueMeasures;
class CAutoBuffer;
class CImaPolygon;
class CObjectDocument;

class DL_Area : public DisplayObject {
  DECLARE_SERIAL(DL_Area)
 public:
  DL_Area();
  ~DL_Area() override;

  void Serialize(CArchive& ar) override;
  DisplayObject* Clone(CDisplayList* target) override;
  void RecordUndo() override;
  bool IsKindShown() const override { return KindShownInList(); }
  void ApplyKindShown() override { ApplyKindShownBase(); }
  void Draw(CProgressGDC* dc) override;
  // style: the FILLBUNDLE to draw with instead of the area's own.
  void DrawWithStyle(CProgressGDC* dc, const void* style) override;
  CString GetTypeName() const override { return IsSpline() ? "Area (spline)" : "Area"; }
  CString GetDescription() const override;
  int GetInfoValue(int code, CString& out, double* value) override;
  void GetCenter(GPOINT* out) const override;
  void UpdateBounds(bool a, bool labelPoint, bool bounds, bool measures, bool mapTypeExtent,
                    bool noUndo) override;
  int HitTestRect(const RECT* r, bool touch, bool boundsOnly = false) const override;
  int GetDrawVertices(GPOINT** points, int* ringCount, CAutoBuffer* pointBuffer, CAutoBuffer* countBuffer,
                      bool applyTransform) override;
  bool ConvertSplineToRegular() override;
  bool Notify(int code, int argument, void* data) override;
  void SetTransform(const CAffine2D* m, int mode, double scale, bool bake, bool recordUndo) override;
  bool DropUnplottableVertices(GPOINT** points, int* count) override;
  // Flag bit 2: areas take part. The rings are repaired first; the ground
  // distance becomes a page length at the vertex farthest from the middle
  // of the bounds (a negative distance an inner buffer); the buffer-zone
  // service builds the zone (false while none is installed).
  bool CreateBuffer(CDisplayList* target, int flags, double distance, double distance2) override;
  bool SetLineBundle(const LINEBUNDLE* line, WORD mask, bool) override;
  bool SetFillBundle(const FILLBUNDLE* fill, WORD mask) override;
  DL_Text* GetPIDLabel() const override { return m_labels.pid; }
  DL_Text* GetSIDLabel() const override { return m_labels.sid; }
  DL_Text** PIDLabelRef() override { return &m_labels.pid; }
  DL_Text** SIDLabelRef() override { return &m_labels.sid; }
  bool SupportsAttribute(int code) const override
  {
    return code == 1 || code == 2 || code == 3 || code == 4 || code == 13;
  }
  int HasLabel(int which) const override
  {
    return which == 1 && m_labels.pid ? 1 : which == 2 && m_labels.sid ? 2 : 0;
  }
  bool SetAttributeText(int code, const char* text) override { return SetAttributeTextBase(code, text); }
  GPOINT* CentroidRef() override { return &m_centroid; }
  bool IsBoundaryObject() const override { return true; }
  bool IsSpline() const override { return (m_options & 1) != 0; }
  double GetTension() const override { return m_tension; }
  bool SupportsIDs() const override { return true; }
  void DeselectIfKindHidden() override { DeselectIfKindHiddenBase(); }
  bool PrepareLabelLinks(CIdPairArray& table, DWORD identifier) override
  {
    return m_labels.Prepare(this, table, identifier);
  }
  void ResolveLabelLinks(CIdPairArray& table, int* hint) override { m_labels.Resolve(this, table, hint); }
  void RemoveUndoable(RECT* dirty, void* position) override { RemoveWithLabelsUndoable(dirty, position); }
  int GetVertices(GPOINT** out) const override
  {
    *out = m_pVertices;
    return m_nVertices;
  }
  int GetVertexCount() const override { return m_nVertices; }
  double GetArea() const override
  {
    SettleMeasures();
    return m_area;
  }
  double GetLength() const override
  {
    SettleMeasures();
    return m_length;
  }
  BYTE IsClockwise() const
  {
    SettleMeasures();
    return m_clockwise;
  }
  double GetValue() const override { return m_value; }
  double* ValueRef() override { return &m_value; }
  int GetIDNumber() const override { return m_idNumber; }
  int* IDNumberRef() override { return &m_idNumber; }
  bool GetLineBundle(LINEBUNDLE* out) const override { *out = m_line; return true; }
  bool GetFillBundle(FILLBUNDLE* out) const override { *out = m_fill; return true; }
  LINEBUNDLE* LineBundlePtr() override { return &m_line; }
  FILLBUNDLE* FillBundlePtr() override { return &m_fill; }
  DWORD GetEditCapabilities() const override { return 5; }

  // Takes the blocks (malloc'd): the rings one after another; ring counts
  // only with more than one ring.
  void SetVertices(GPOINT* vertices, int n, int* ringCounts, WORD rings);

  // --- Measures taken when first read (AreaGeometry.cpp) --------------------
  // The measures of an area an import makes (m_length, m_area, m_clockwise)
  // may wait until they are first read: they are then taken exactly as the
  // bounds update would have taken them. Every reader of the three fields
  // (and every change of what they are measured from: the vertices, rings,
  // options, tension and transform) settles them first; safe from any
  // thread (one takes them, the others wait).
  void SettleMeasures() const
  {
    if (MeasuresDue())
      TakeDueMeasures();
  }
  bool MeasuresDue() const
  {
    return std::atomic_ref<BYTE>(const_cast<BYTE&>(m_measuresDue)).load(std::memory_order_acquire) != 0;
  }
  // Settles the measures of many areas, shared among helper threads (the
  // same measures, whatever the number of threads).
  static void SettleMeasures(const std::vector<DL_Area*>& areas, int threads = -1);
  // Every area of the list whose measures wait, settled together.
  static void SettleListMeasures(CDisplayList* list);
  // The measures are about to be written anew: they no longer wait.
  void DropDueMeasures();
  // The measures are to be taken on `due` when first read, from the drawn
  // vertices as they are then (an area without a transform of its own).
  void LeaveMeasuresDue(const CDueMeasures* due);
  // RecordUndo with measures still waiting recorded as waiting: undone, they
  // are taken from what the undo gives back.
  void RecordUndoAsItIs();

  // --- Geometry (AreaGeometry.cpp) -----------------------------------------
  // The drawn vertices: the stored ones, or the closed spline expansion
  // (held by the buffers) of a spline area. *counts: null for one ring.
  int DrawnVertices(GPOINT** points, int** counts, CAutoBuffer* pointBuffer, CAutoBuffer* countBuffer) const;
  // Writes m_centroid from the drawn vertices (scan line through the middle
  // of the integer bounds, widest span).
  void LabelPoint(const GPOINT* points, int n, const int* counts);
  // Length, area and orientation of the drawn vertices through the
  // object's transform, in the document's measures; a geodesic length goes
  // to `perimeters` when given (written by its Finish).
  bool MeasureTransformed(const GPOINT* points, int n, const int* counts, double* length, double* area,
                          BYTE* clockwise, CPerimeterWork* perimeters = nullptr) const;
  // 1 inside, 0 on a ring, -1 outside, -2 in a lake; skip: one byte per
  // ring, non-zero leaves the ring out.
  int LocatePoint(const GPOINT& p, const BYTE* skip = nullptr) const;
  bool ContainsPoints(const CAffine2D* transform, const GPOINT* points, int n, bool any,
                      const BYTE* skip = nullptr) const;
  // One entry per ring: 1 island, 0 lake (kinds must hold m_nRings entries).
  void GetRingKinds(std::vector<int>& kinds) const;
  // Ring of a vertex index (-1 past the last); first vertex and index in
  // the ring when asked.
  int FindSubpolygon(const int* ringCounts, int vertex, int* first = nullptr, int* inRing = nullptr) const;
  // The rings as one count per ring (also for one ring).
  std::vector<int> RingCountVector() const;
  // Draws with the given fill (the area's own when null).
  void Render(CProgressGDC* dc, const FILLBUNDLE* fill);

  WORD m_options = 0;
  LINEBUNDLE m_line;
  FILLBUNDLE m_fill;
  GRECT m_vertexBounds = kEmptyGRect;
  int m_nVertices = 0;
  GPOINT* m_pVertices = nullptr;
  WORD m_nRings = 1;
  int* m_pRingCounts = nullptr;
  int m_idNumber = -1;
  double m_value = DBL_MAX;
  IDLabelSlots m_labels;
  GPOINT m_centroid{0, 0};
  double m_length = 0;
  double m_area = 0;
  BYTE m_clockwise = 0;
  double m_tension = 1.0;
  // 1: the measures above wait to be taken on m_dueMeasures; 2: a thread is
  // taking them. Read and written atomically (std::atomic_ref); recorded for
  // undo beside the measures.
  BYTE m_measuresDue = 0;
  const CDueMeasures* m_dueMeasures = nullptr;

 private:
  void TakeDueMeasures() const;
  // Waits while another thread takes the measures.
  void WaitWhileTaken() const;
};

// --- Factories (DL_Area.cpp) ---------------------------------------------------
// Take the malloc blocks they are given, also when they fail. flags: bit 0
// bounds update (label point, bounds, measures, map-type extent, no undo)
// before the area joins the list, bit 1 invalidates its rectangle.
DL_Area* CreateAreaObject(CDisplayList* list, int command, WORD options, double tension, GPOINT* vertices,
                          int count, int* ringCounts, int rings, const LINEBUNDLE* line, const FILLBUNDLE* fill,
                          int flags);
DL_Area* CreateAreaFromPoints(CDisplayList* list, int command, GPOINT* points, int count, const LINEBUNDLE* line,
                              const FILLBUNDLE* fill, int flags);
DL_Area* CreateAreaFromArrays(CDisplayList* list, const std::vector<GPOINT>& points,
                              const std::vector<int>& counts, const LINEBUNDLE* line, const FILLBUNDLE* fill,
                              int flags);

// --- Record pieces shared with the curve (DL_Area.cpp) ----------------------------
// The vertex bounds (4 D), the vertex count (I) and the vertices (D x, D y
// each). Reading returns the malloc block (null for none) and throws
// badSchema on a negative count.
void WriteVertexRecord(CArchive& ar, const GRECT& bounds, const GPOINT* vertices, int n);
GPOINT* ReadVertexRecord(CArchive& ar, GRECT* bounds, int* n);
// The stored identifier number and value: versions below 601 keep the
// identifier number in the double and the value in the int (-1 none).
void TakeStoredIDAndValue(int version, int storedInt, double storedDouble, int* idNumber, double* value);

// --- Descriptions (AreaGeometry.cpp) -------------------------------------------
// Appends ' (PID - "text")' when the PID label has text.
void AppendPIDLabelText(CString& text, const IDLabelSlots& labels);

// --- Geometry helpers (AreaGeometry.cpp) ---------------------------------------
// The closed (per ring) or open spline expansion of control points into
// out blocks of 10 points per vertex, held by the buffers; the counts
// buffer is needed with more than one ring. Returns the output count.
int ExpandSplineVertices(bool close, double tension, const GPOINT* points, int n, const int* counts, int rings,
                         GPOINT** outPoints, int* outCount, int** outCounts, CAutoBuffer* pointHolder,
                         CAutoBuffer* countHolder);
// A point inside one ring (scan line through the middle of its bounds).
void GetInteriorPoint(const GPOINT* ring, int n, GPOINT* out);
// Perimeter, area (lakes subtracted) and orientation flag of the largest
// ring; the points are page coordinates and are converted in place. With
// `perimeters`, a geodesic perimeter is measured there and written to
// *length by its Finish (a plain one at once).
bool MeasureArea(GPOINT* points, int n, const int* counts, int rings, double* length, double* area,
                 BYTE* clockwise, const CObjectDocument& doc, CPerimeterWork* perimeters = nullptr);
// MeasureArea on the given ellipsoid (a, f), or on the measuring ellipsoid
// when `measuringEllipsoid`.
bool MeasureAreaOn(GPOINT* points, int n, const int* counts, int rings, double* length, double* area,
                   BYTE* clockwise, const CObjectDocument& doc, double a, double f,
                   CPerimeterWork* perimeters = nullptr, bool measuringEllipsoid = false);
// What MeasureArea does once the points are map points and lonLat their
// longitudes and latitudes (kind -1: plain map units, lonLat the points
// themselves): the points become metres in place; (a, f) is the
// ellipsoid of the geodesic perimeter. Wherever it runs, the same measures
// to the last bit.
void MeasureMapPoints(GPOINT* points, const GPOINT* lonLat, const int* counts, int rings, int kind, double a,
                      double f, const CObjectDocument& doc, double* length, double* area, BYTE* clockwise);
// Adds the transformed drawn rings of every area of the list as contours.
bool AddListAreasToPolygon(CDisplayList* list, CImaPolygon* polygon);

// The buffer-zone service of the spatial analysis code: builds the zone of
// an area at a page distance into the target list. Returns the previous one.
using AreaBufferBuilder = bool (*)(DL_Area* area, CDisplayList* target, double pageDistance, bool inner,
                                   double distance2);
AreaBufferBuilder SetAreaBufferBuilder(AreaBufferBuilder builder);
// The same service for curves and points: the zone at a page width (the
// tolerance a fraction of it) into the target list. Returns the previous one.
using OutlineBufferBuilder = bool (*)(DisplayObject* object, CDisplayList* target, double pageWidth,
                                      double tolerance);
OutlineBufferBuilder SetCurveBufferBuilder(OutlineBufferBuilder builder);
OutlineBufferBuilder SetPointBufferBuilder(OutlineBufferBuilder builder);
