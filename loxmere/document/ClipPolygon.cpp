/*
 * Narrows a drawing context's clip to a polygon and later puts the earlier clip back. Records,
 * rectangles and point arrays are first turned into one CImaPolygon, and every route ends in
 * ApplyToDC, which saves the clip that Restore gives back. The context is kept as a plain pointer,
 * so it must live until Restore or the destructor has run.
 */
#include "document/ClipPolygon.h"

#include <algorithm>

#include "base/Rounding.h"
#include "document/PlotDoc.h"
#include "view/DrawingContexts.h"

ClipPolygon::ClipPolygon(CProgressGDC* dc, const PolygonRecord& record)
{
  ApplyPolygonRecord(dc, record);
}

ClipPolygon::~ClipPolygon() { Restore(); }

void ClipPolygon::Restore()
{
  if (m_dc && m_changed) {
    if (m_previousSet)
      m_dc->SetClipPolygon(m_previous);
    else
      m_dc->ClearClip();
  }
  m_changed = false;
  m_dc = nullptr;
}

bool ClipPolygon::ApplyToDC(CProgressGDC* dc, const CImaPolygon& polygon)
{
  // Undo comes before the new save; otherwise m_previous would receive this object's own narrowed
  // clip and the original would be lost.
  Restore();
  m_hasBounds = false;
  m_dc = dc;
  if (!dc)
    return false;
  m_previousSet = dc->GetClipPolygon(&m_previous);
  // The polygon's own area first (crossings and degenerate rings resolved),
  // then narrowed by the clip in force.
  CImaPolygon result;
  if (!result.Union(polygon))
    result = polygon;
  // A saved clip without contours does not narrow anything. A failed intersection counts as an
  // empty result, which leaves the context untouched.
  if (m_previousSet && m_previous.GetNumContours() > 0 && !result.Intersection(m_previous))
    result.RemoveAll();
  if (result.GetNumContours() == 0)
    return false;
  dc->SetClipPolygon(result);
  m_changed = true;
  const GRECT b = result.GetBounds();
  int left = RoundToCoordRange(b.left), right = RoundToCoordRange(b.right);
  int top = RoundToCoordRange(b.top), bottom = RoundToCoordRange(b.bottom);
  m_bounds = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  m_hasBounds = true;
  return true;
}

bool ClipPolygon::ApplyPolygonRecord(CProgressGDC* dc, const PolygonRecord& record)
{
  return ApplyPoints(dc, record.points, record.count);
}

bool ClipPolygon::ApplyRect(CProgressGDC* dc, const GRECT& rect)
{
  const GPOINT ring[5] = {{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom},
                          {rect.left, rect.bottom}, {rect.left, rect.top}};
  return ApplyPoints(dc, ring, 5);
}

bool ClipPolygon::ApplyPoints(CProgressGDC* dc, const GPOINT* points, int count)
{
  CImaPolygon polygon;
  if (points && count > 0)
    polygon.AddContours(points, &count, 1);
  return ApplyToDC(dc, polygon);
}

bool ClipPolygon::ApplyPointsPair(CProgressGDC* dc, const GPOINT* a, int countA, const GPOINT* b, int countB)
{
  CImaPolygon first, second;
  if (a && countA > 0)
    first.AddContours(a, &countA, 1);
  if (b && countB > 0)
    second.AddContours(b, &countB, 1);
  // A failed intersection is emptied so that the first ring alone never becomes the clip.
  if (!first.Intersection(second))
    first.RemoveAll();
  return ApplyToDC(dc, first);
}

bool ClipPolygon::GetBounds(RECT* out) const
{
  if (!m_hasBounds)
    return false;
  *out = m_bounds;
  return true;
}
