#include "analysis/BufferZoneCommand.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/AnalysisGauge.h"
#include "afx/Exceptions.h"
#include "analysis/BufferZone.h"
#include "analysis/ResultLayer.h"
#include "analysis/area.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "objects/RecordBlocks.h"
#include "objects/RingRepair.h"
#include "shell/FrameServices.h"
#include "VoDivUze3/Attrib.h"

namespace {

// The geometry of one zone or one area to cut, in page coordinates.
struct Rings {
  PointVec points;
  RingCounts counts;
  RECT bounds{};
};

bool RectWithin(const RECT& inner, const RECT& outer)
{
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

RECT BoundsOf(const PointVec& pts)
{
  GRECT b;
  b.SetEmpty();
  b.ExtendByPoints(pts.data(), static_cast<int>(pts.size()));
  RECT r{};
  b.ToRectOutward(&r);
  return r;
}

bool ReadRings(DisplayObject* object, Rings& out)
{
  if (!GetObjectOutline(object, out.points, out.counts)) return false;
  out.bounds = BoundsOf(out.points);
  return true;
}

Rings RingsOf(const CImaPolygon& polygon)
{
  Rings r;
  std::vector<GPOINT> pts;
  PolygonRings(polygon, pts, r.counts);
  r.points.assign(pts.begin(), pts.end());
  r.bounds = BoundsOf(r.points);
  return r;
}

// The stored geometry of an area, to tell whether building its zone changed
// it (the area's own buffer builder normalises and re-routes its rings).
struct AreaState {
  DL_Area* area = nullptr;
  std::vector<GPOINT> vertices;
  std::vector<int> counts;
};

AreaState StateOf(DL_Area* area)
{
  AreaState s;
  s.area = area;
  if (area->m_pVertices != nullptr) s.vertices.assign(area->m_pVertices, area->m_pVertices + area->m_nVertices);
  s.counts = area->RingCountVector();
  return s;
}

bool Changed(const AreaState& s)
{
  const AreaState now = StateOf(s.area);
  if (now.counts != s.counts || now.vertices.size() != s.vertices.size()) return true;
  return !s.vertices.empty() &&
         std::memcmp(now.vertices.data(), s.vertices.data(), sizeof(GPOINT) * s.vertices.size()) != 0;
}

// The rings merged where they overlap (byBounds: where their bounds meet):
// the zones of several areas, and the areas cut out of them.
bool MergeRings(const std::vector<Rings>& in, bool byBounds, std::vector<Rings>& out)
{
  std::vector<AreaCopy> copies;
  for (size_t i = 0; i < in.size(); ++i) {
    AreaCopy c;
    if (MakeAreaCopy(in[i].points.data(), in[i].counts.data(), static_cast<int>(in[i].counts.size()),
                     static_cast<int>(i), c))
      copies.push_back(std::move(c));
  }
  std::vector<UnionGroup> groups;
  if (UnionAreaGroups(std::move(copies), byBounds, groups) < 0) return false;
  out.clear();
  for (const UnionGroup& g : groups)
    out.push_back(g.merged.empty() ? in[static_cast<size_t>(g.seed)] : RingsOf(g.polygon));
  return true;
}

// A zone with every cutting source that lies within its bounds cut in. With
// onlyWhenCut a zone that nothing was cut into gives nothing.
bool CutZone(const Rings& zone, const std::vector<Rings>& sources, bool onlyWhenCut, Rings& out)
{
  out = zone;
  bool cut = false;
  ZoneCutter cutter(out.points, out.counts);
  for (const Rings& s : sources) {
    if (!RectWithin(s.bounds, zone.bounds)) continue;
    if (cutter.Cut(s.points.data(), s.counts.data(), static_cast<int>(s.counts.size()))) cut = true;
  }
  return cut || !onlyWhenCut;
}

// A region area of the buffer-zone kind at the end of the list.
DL_Area* MakeZone(CDisplayList* list, Rings& zone)
{
  if (zone.points.size() < 4 || zone.counts.empty()) return nullptr;
  GPOINT* pts = CopyRecordBlock(zone.points.data(), static_cast<int>(zone.points.size()));
  int* rc = zone.counts.size() >= 2 ? CopyRecordBlock(zone.counts.data(), static_cast<int>(zone.counts.size())) : nullptr;
  const CObjectDocument& doc = CurrentObjectDocumentOrDefault();
  LINEBUNDLE line;
  FILLBUNDLE fill;
  doc.GetDefaultLine(&line);
  doc.GetDefaultFill(&fill);
  DL_Area* a = CreateAreaObject(list, 1127, 0, 1.0, pts, static_cast<int>(zone.points.size()), rc,
                                static_cast<int>(zone.counts.size()), &line, &fill, 1);
  if (a == nullptr) return nullptr;
  OrientAreaRings(a);
  a->m_flags |= DOF_REGION | DOF_BUFFER;
  a->m_fill.pattern = vkc::FP_NONE;
  vkc::InitLineBundle(&a->m_line, RGB(255, 0, 0), 2, 0);
  return a;
}

}  // namespace

bool CreateBufferZones(std::uint16_t kinds, double width, double tolerance)
{
  if (width == 0) return false;
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  if (layer == nullptr || RefuseLockedLayer(layer)) return false;
  CDisplayList* list = layer->GetDisplayList();

  // The sources first, so that nothing made on the way changes the walk.
  std::vector<DisplayObject*> sources;
  std::vector<DL_Area*> areas;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o->IsSelected()) continue;
    const bool wanted = (o->m_kind == DOK_AREA && (kinds & BZ_AREAS)) ||
                        (o->m_kind == DOK_CURVE && (kinds & BZ_CURVES)) ||
                        (o->m_kind == DOK_POINT && (kinds & BZ_POINTS));
    if (wanted) sources.push_back(o);
    if (o->m_kind == DOK_AREA) areas.push_back(static_cast<DL_Area*>(o));
  }

  CAnalysisRunScope windows(static_cast<long>(sources.size()), 50);
  // One transaction from the start: building an area's zone normalises the
  // area's own rings, and those changes must be undoable with the zones.
  CUndoScope undo(7312);
  std::vector<AreaState> states;
  std::vector<Rings> zones;
  {
    CDisplayList scratch;
    // Zones are made as regions in a list of no layer; no region of the
    // document is replaced while they are built.
    const bool addRegions = doc->m_addRegions;
    doc->m_addRegions = true;
    CAnalysisGauge gauge("Creating buffer zone...", false);
    long done = 0;
    try {
      for (DisplayObject* o : sources) {
        gauge.Step(done++, static_cast<long>(sources.size()));
        if (o->m_kind == DOK_AREA) {
          o->RecordUndo();
          states.push_back(StateOf(static_cast<DL_Area*>(o)));
        }
        CUndoSuspendScope quiet;
        o->CreateBuffer(&scratch, kinds, width, tolerance);
      }
    } catch (...) {
      doc->m_addRegions = addRegions;
      throw;
    }
    doc->m_addRegions = addRegions;
    for (POSITION pos = scratch.GetHeadPosition(); pos;) {
      Rings r;
      if (ReadRings(scratch.GetNextObject(pos), r)) zones.push_back(std::move(r));
    }
  }

  std::vector<Rings> areaRings;
  for (DL_Area* a : areas) {
    Rings r;
    if (ReadRings(a, r)) areaRings.push_back(std::move(r));
  }
  std::vector<Rings> results;
  bool failed = false;
  if (width > 0) {
    std::vector<Rings> cutters = areaRings;
    if (!zones.empty() && areaRings.size() > 1) {
      std::vector<Rings> merged;
      failed = !MergeRings(zones, true, merged) || !MergeRings(areaRings, false, cutters);
      zones.swap(merged);
    }
    for (auto z = zones.rbegin(); !failed && z != zones.rend(); ++z) {
      Rings out;
      if (CutZone(*z, cutters, false, out)) results.push_back(std::move(out));
    }
    std::reverse(results.begin(), results.end());
  } else {
    // The bands inside the areas: each area's inward outline and the zones
    // of curves and points within its bounds become rings of a copy of it.
    for (auto a = areaRings.rbegin(); a != areaRings.rend(); ++a) {
      Rings out;
      if (CutZone(*a, zones, true, out)) results.push_back(std::move(out));
    }
    std::reverse(results.begin(), results.end());
  }

  list->DeselectAll(false, false);
  bool sourcesChanged = false;
  for (const AreaState& s : states) sourcesChanged = sourcesChanged || Changed(s);
  if (failed || results.empty()) {
    // Nothing made: the transaction stays only for the sources' own repair.
    undo.End(sourcesChanged);
    if (sourcesChanged) doc->MarkModified();
    if (GetFrameServices() != nullptr) GetFrameServices()->RefreshPanes(false, 0);
    return false;
  }

  // The regions that zones replace while "Add Regions" is off go in this
  // same step; from here on the document adds regions.
  if (!doc->m_addRegions) doc->RemoveRegionOutlines();
  RecordUndoValue(&doc->m_addRegions);
  doc->m_addRegions = true;
  RECT dirty{0, 0, 0, 0};
  int made = 0;
  for (Rings& r : results) {
    DL_Area* zone = MakeZone(list, r);
    if (zone == nullptr) continue;
    ++made;
    zone->Select(0, false, false);
    UnionRect(&dirty, &dirty, &zone->m_bounds);
  }
  list->MarkSelectionStale();
  if (made > 0) doc->RefreshAffectedLayers(layer, false, false, false, &dirty, false, false, false, false);
  undo.End(made > 0 || sourcesChanged);
  if (made > 0) doc->InvalidateViews(IsRectEmpty(&dirty) ? nullptr : &dirty);
  if (GetFrameServices() != nullptr) GetFrameServices()->RefreshPanes(sources.size() > 50, 0);
  return made > 0;
}
