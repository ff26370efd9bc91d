// ClipPolygon: confines a drawing context to a polygon for the lifetime of
// the object. The polygon is intersected with the context's clip as it
// stands; the clip that was there is given back when the object goes
// (or on Restore). When the intersection is empty the context's clip stays
// as it was and the object has no bounds: whatever would be drawn inside
// it is skipped.
#pragma once

#include "vazudur2/ImaPolygon.h"
#include "win/types.h"

class CProgressGDC;
struct PolygonRecord;

class ClipPolygon {
 public:
  ClipPolygon() = default;
  // Applied at once with the record's vertices.
  ClipPolygon(CProgressGDC* dc, const PolygonRecord& record);
  virtual ~ClipPolygon();
  ClipPolygon(const ClipPolygon&) = delete;
  ClipPolygon& operator=(const ClipPolygon&) = delete;

  // Intersects the polygon with the context's clip and sets the result; true
  // when it has area (the bounds are then set). A second call first gives
  // back what the first one took.
  bool ApplyToDC(CProgressGDC* dc, const CImaPolygon& polygon);
  bool ApplyPolygonRecord(CProgressGDC* dc, const PolygonRecord& record);
  bool ApplyRect(CProgressGDC* dc, const GRECT& rect);
  bool ApplyPoints(CProgressGDC* dc, const GPOINT* points, int count);
  // The intersection of the two rings.
  bool ApplyPointsPair(CProgressGDC* dc, const GPOINT* a, int countA, const GPOINT* b, int countB);
  // The integer bounds of the clip that was set (left <= right, top <=
  // bottom); false, the rectangle untouched, when none was set.
  bool GetBounds(RECT* out) const;
  bool HasBounds() const { return m_hasBounds; }
  // Gives the context its previous clip back now (nothing when not applied).
  void Restore();

 private:
  CImaPolygon m_previous;          // the context's clip before
  bool m_previousSet = false;      // the context had a clip at all
  CProgressGDC* m_dc = nullptr;    // the context applied to, null when none
  bool m_changed = false;          // this object set the context's clip
  bool m_hasBounds = false;
  RECT m_bounds{0, 0, 0, 0};
};
