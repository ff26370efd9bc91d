/*
 * Decides which map objects a query may act on. PrepareQueryZones gathers the region objects of
 * the affected layers into zones, and IsQueryCandidate then tests one object at a time against its
 * kind and the chosen zone. The geometric tests compare outline points after the object's
 * transform, with a cartogram's shape standing in for an area where the installed source supplies
 * one. Zones hold plain pointers to objects in the display lists, so they must be prepared again
 * once those objects change or go away.
 */
#include "link/QueryZones.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "attributes/PageTransform.h"
#include "base/Transform.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/GeometryBuffers.h"
#include "objects/ObjectDocument.h"

namespace {

CartogramOutlineSource g_cartogramOutline = nullptr;

bool IsRegion(const DisplayObject* o)
{
  return (o->m_flags & DOF_REGION) && !(o->m_flags & DOF_HIDDEN);
}

WORD KindBit(int kind)
{
  // A result of 0 means that no mask bit governs the kind, and the caller lets such an object
  // through.
  switch (kind) {
    case DOK_POINT: return QK_POINTS;
    case DOK_AREA: return QK_AREAS;
    case DOK_CURVE: return QK_CURVES;
    case DOK_RECT: return QK_RECTANGLES;
    case DOK_ROUNDRECT: return QK_ROUNDED_RECTANGLES;
    case DOK_SQUARE: return QK_SQUARES;
    case DOK_ELLIPSE: return QK_ELLIPSES;
    case DOK_CIRCLE: return QK_CIRCLES;
    default: return 0;  // other kinds pass the kind test
  }
}

void SetLabelShown(DL_Text* label, CDisplayList* list, bool ownerShown)
{
  if (label)
    label->SetVisible(ownerShown && list && list->IsKindShown(label->m_kind), false);
}

// The object's outline points through its transform (and the document's
// drawing matrix), as the region tests compare them.
std::vector<GPOINT> TransformedOutline(DisplayObject* object, PlotLayer* layer)
{
  std::vector<GPOINT> points;
  const CAffine2D* transform = nullptr;
  GetObjectOutline(points, object, layer, &transform);
  // The transform is null when the object has none or when the points are already placed. In both
  // cases the document's matrix isn't applied either.
  if (transform && !points.empty()) {
    CMatrix4x4 m = CombineObjectTransform(transform, CurrentObjectDocumentOrDefault().GetObjectMatrix());
    m.TransformPoints(points.data(), points.data(), static_cast<int>(points.size()));
  }
  return points;
}

}  // namespace

std::vector<PlotLayer*> AffectedLayers(PlotLayer* layer, bool allLayers)
{
  std::vector<PlotLayer*> out;
  if (!layer)
    return out;
  CLayerList* list = layer->GetOwnerList();
  // The single layer is returned even when it is invisible; the visibility test applies to the
  // walk over all layers.
  if (!allLayers || !list) {
    out.push_back(layer);
    return out;
  }
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    PlotLayer* l = list->GetNextLayer(pos);
    if (l->IsVisible())
      out.push_back(l);
  }
  return out;
}

bool CollectRegionObjects(std::vector<DisplayObject*>& out, PlotLayer* layer, bool allLayers)
{
  for (PlotLayer* l : AffectedLayers(layer, allLayers)) {
    CDisplayList* list = l->GetDisplayList();
    if (!list)
      continue;
    // Objects are appended from the tail of each list to its head. The result tells whether out
    // holds anything, which includes entries the caller had put there before.
    for (POSITION pos = list->GetTailPosition(); pos;) {
      auto* o = static_cast<DisplayObject*>(list->GetPrev(pos));
      if (IsRegion(o))
        out.push_back(o);
    }
  }
  return !out.empty();
}

void PrepareQueryZones(bool allLayers, PlotLayer* layer, QueryZones& zones)
{
  // Starts from empty lists, so a reused structure keeps no pointers from an earlier query.
  zones = QueryZones();
  CollectRegionObjects(zones.regions, layer, allLayers);
  for (DisplayObject* o : zones.regions) {
    // The three lists narrow step by step: every region, then those with the buffer flag, then the
    // areas among these, which alone have rings to record.
    if (!(o->m_flags & DOF_BUFFER))
      continue;
    zones.bufferZones.push_back(o);
    if (o->m_kind != DOK_AREA)
      continue;
    auto* area = static_cast<DL_Area*>(o);
    // At least one entry is made, so an area with a ring count of 0 still gets a ring mark.
    std::vector<int> kinds(area->m_nRings > 0 ? area->m_nRings : 1);
    area->GetRingKinds(kinds);
    QueryZoneRecord record;
    record.area = area;
    // One mark is stored per ring, in ring order, because ContainsPoints later receives the array
    // beside the area's own rings. Kinds other than 1 become 0.
    for (int k : kinds)
      record.outerRings.push_back(static_cast<BYTE>(k == 1));
    zones.records.push_back(std::move(record));
  }
}

// Passing null removes the source, and areas then use their own vertices again.
void SetCartogramOutlineSource(CartogramOutlineSource source) { g_cartogramOutline = source; }

int MakeCircleOutline(double radius, const GPOINT& centre, std::vector<GPOINT>& out)
{
  // The 60 points are allocated before the call, which writes straight into the vector. On failure
  // it is emptied, so no zero points are left behind. Writing the radius test as a negation
  // rejects NaN along with zero and negative values.
  out.assign(60, GPOINT{0, 0});
  const GRECT box{centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
  // the whole circle from its right-hand point round to it again
  if (!(radius > 0) || EllipseArcPoints(box, 0, 0, 60, out.data()) != 60) {
    out.clear();
    return 0;
  }
  return 60;
}

int GetObjectOutline(std::vector<GPOINT>& out, DisplayObject* object, PlotLayer* layer, const CAffine2D** transform)
{
  out.clear();
  if (transform)
    *transform = object->m_pTransform;
  // an area of a cartogram layer stands for the shape the cartogram draws
  // for it, already placed on the page
  if (object->m_kind == DOK_AREA && layer && g_cartogramOutline && g_cartogramOutline(layer, object, out)) {
    // These points are on the page already, so handing out the object's transform would make the
    // caller move them a second time.
    if (transform)
      *transform = nullptr;
    return static_cast<int>(out.size());
  }
  if (object->m_kind >= DOK_RECT && object->m_kind <= DOK_CIRCLE) {
    GPOINT* outline = nullptr;
    const int n = static_cast<DL_Solid*>(object)->GetOutline(&outline);
    if (n > 0 && outline)
      out.assign(outline, outline + n);
    // GetOutline hands over a malloc block that has to be released here, also when the count is 0.
    // Freeing null does nothing.
    std::free(outline);
    return static_cast<int>(out.size());
  }
  // The vertices are copied into out because points may refer to memory that these two local
  // buffers hold until the function returns.
  CAutoBuffer pointBuffer, countBuffer;
  GPOINT* points = nullptr;
  int rings = 0;
  int n = object->GetDrawVertices(&points, &rings, &pointBuffer, &countBuffer, false);
  if (n > 0 && points)
    out.assign(points, points + n);
  return static_cast<int>(out.size());
}

bool ObjectMeetsAnyRegion(PlotLayer* layer, const std::vector<DisplayObject*>& regions, DisplayObject* object,
                          bool partial)
{
  // A region is never matched against regions, so it can't select itself or a neighbouring zone.
  if (object->m_flags & DOF_REGION)
    return false;
  std::vector<GPOINT> points = TransformedOutline(object, layer);
  if (points.empty())
    return false;
  // the outline's own extent: a cartogram's shape lies away from the area
  GRECT extent{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const GPOINT& p : points) {
    extent.left = std::min(extent.left, p.x);
    extent.right = std::max(extent.right, p.x);
    extent.top = std::min(extent.top, p.y);
    extent.bottom = std::max(extent.bottom, p.y);
  }
  // Rounding goes outward so that the integer rectangle never cuts off part of the outline: an
  // extent from 10.2 to 20.1 becomes 10 to 21. This keeps the quick bounds test from rejecting a
  // region for rounding reasons.
  const RECT reach{static_cast<LONG>(std::floor(extent.left)), static_cast<LONG>(std::floor(extent.top)),
                   static_cast<LONG>(std::ceil(extent.right)), static_cast<LONG>(std::ceil(extent.bottom))};
  for (DisplayObject* region : regions) {
    if (!RectsIntersect(&region->m_bounds, &reach))
      continue;
    switch (region->m_kind) {
      case DOK_AREA:
        if (static_cast<DL_Area*>(region)->ContainsPoints(nullptr, points.data(), static_cast<int>(points.size()),
                                                          partial))
          return true;
        break;
      case DOK_POINT: {
        // A point region matches on exact equality with the first outline point; the partial flag
        // plays no part.
        GPOINT centre;
        region->GetCenter(&centre);
        if (centre == points[0])
          return true;
        break;
      }
      case DOK_RECT:
      case DOK_SQUARE:
      case DOK_CIRCLE:
        if (static_cast<DL_Solid*>(region)->ContainsPoints(nullptr, points.data(), static_cast<int>(points.size()),
                                                           partial))
          return true;
        break;
      default:
        // curves, rounded rectangles and ellipses never act as regions
        break;
    }
  }
  return false;
}

bool ObjectInBufferedAreas(DisplayObject* object, PlotLayer* layer, const std::vector<QueryZoneRecord>& records,
                           bool partial)
{
  if (object->m_flags & DOF_REGION)
    return false;
  std::vector<GPOINT> points = TransformedOutline(object, layer);
  if (points.empty())
    return false;
  // One matching record is enough. The bounds test comes first to spare the costlier point test.
  for (const QueryZoneRecord& r : records) {
    if (!RectsIntersect(&r.area->m_bounds, &object->m_bounds))
      continue;
    // the outer rings are left out: inside means inside a ring that lies
    // within another one (the buffered area)
    if (r.area->ContainsPoints(nullptr, points.data(), static_cast<int>(points.size()), partial,
                               r.outerRings.data()))
      return true;
  }
  return false;
}

bool IsQueryCandidate(DisplayObject* object, int action, PlotLayer* layer, int zone, WORD kindMask, WORD options,
                      const QueryZones& zones)
{
  if (!object->SupportsIDs())
    return false;
  // Show accepts hidden objects, since it is the action that brings them back; other actions pass
  // them over.
  if (action != 1) {
    if (object->IsHidden())
      return false;
  } else if (!(zone != QZ_MAP && (object->m_flags & DOF_REGION))) {
    // Hiding is a side effect that comes before the kind and zone tests, so an object that fails
    // them stays hidden. Region objects are spared unless the zone is the whole map, which leaves
    // the zones themselves in view.
    object->SetVisible(false, false);
    if (DL_Text* pid = object->GetPIDLabel())
      pid->SetVisible(false, false);
    if (DL_Text* sid = object->GetSIDLabel())
      sid->SetVisible(false, false);
  }
  WORD bit = KindBit(object->m_kind);
  if (bit && !(kindMask & bit))
    return false;
  const bool partial = (options & QO_PARTIAL) != 0;
  // The empty checks below avoid building an outline when there is nothing to compare it with. An
  // unknown zone accepts no object.
  switch (zone) {
    case QZ_MAP:
      return true;
    case QZ_BUFFERED_AREAS:
      return !zones.records.empty() && ObjectInBufferedAreas(object, layer, zones.records, partial);
    case QZ_BUFFER_ZONES:
      return !zones.bufferZones.empty() && ObjectMeetsAnyRegion(layer, zones.bufferZones, object, partial);
    case QZ_REGIONS:
      return !zones.regions.empty() && ObjectMeetsAnyRegion(layer, zones.regions, object, partial);
    default:
      return false;
  }
}

bool PointsWithinDistance(const GPOINT& centre, double radius, const CAffine2D* transform, const GPOINT* points,
                          int count, bool any)
{
  // Works on a copy because the caller's points are const and the transform writes in place. A
  // negative count gives an empty copy.
  std::vector<GPOINT> copy(points, points + (count > 0 ? count : 0));
  if (transform && !copy.empty()) {
    CMatrix4x4 m = CombineObjectTransform(transform, CurrentObjectDocumentOrDefault().GetObjectMatrix());
    m.TransformPoints(copy.data(), copy.data(), count);
  }
  // Comparing squares avoids a square root, and the edge counts as inside: with radius 5 around
  // the origin, the point 3, 4 gives 25 against 25.
  const double r2 = radius * radius;
  for (const GPOINT& p : copy) {
    double dx = p.x - centre.x, dy = p.y - centre.y;
    bool inside = dx * dx + dy * dy <= r2;
    if (any && inside)
      return true;
    if (!any && !inside)
      return false;
  }
  // Reached when no point settled the answer: none was inside for any, or none was outside for
  // all. Without points the result is therefore false for any and true for all.
  return !any;
}

void ShowAllAreasForQuery(int zone, PlotLayer* layer, bool allLayers)
{
  if (zone == QZ_MAP)
    return;
  for (PlotLayer* l : AffectedLayers(layer, allLayers)) {
    // The scope is created anew for each layer and lasts for the walk over that layer's list.
    ActiveLayerScope scope(l->GetOwnerList(), l);
    CDisplayList* list = l->GetDisplayList();
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->m_kind != DOK_AREA)
        continue;
      o->SetVisible(true, false);
      // Making the area visible doesn't force its labels on: each appears only if the list shows
      // its kind, and a missing label is skipped.
      SetLabelShown(o->GetPIDLabel(), list, true);
      SetLabelShown(o->GetSIDLabel(), list, true);
    }
  }
}
