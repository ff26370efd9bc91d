#include "analysis/area.h"

#include <climits>
#include <cmath>

#include "analysis/AnalysisGauge.h"
#include "base/Geometry.h"
#include "document/PlotDoc.h"

namespace {

bool RectsMeet(const RECT& a, const RECT& b)
{
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

void Grow(RECT& a, const RECT& b)
{
  a.left = std::min(a.left, b.left);
  a.top = std::min(a.top, b.top);
  a.right = std::max(a.right, b.right);
  a.bottom = std::max(a.bottom, b.bottom);
}

CImaPolygon PolygonOf(const AreaCopy& c)
{
  return CImaPolygon(c.points.data(), c.ringCounts.data(), static_cast<int>(c.ringCounts.size()));
}

}  // namespace

bool MakeAreaCopy(const GPOINT* points, const int* ringCounts, int ringCount, int source, AreaCopy& copy)
{
  int total = 0;
  for (int r = 0; r < ringCount; ++r) total += ringCounts[r];
  if (total <= 3) return false;
  copy.points.assign(points, points + total);
  copy.ringCounts.assign(ringCounts, ringCounts + ringCount);
  GRECT b;
  b.SetEmpty();
  b.ExtendByPoints(points, total);
  b.ToRectOutward(&copy.bounds);
  copy.source = source;
  return true;
}

void PolygonRings(const CImaPolygon& polygon, std::vector<GPOINT>& points, std::vector<int>& ringCounts)
{
  const unsigned total = polygon.GetPolyPolygon(nullptr, static_cast<int*>(nullptr), true);
  points.resize(total);
  ringCounts.resize(polygon.GetNumContours());
  polygon.GetPolyPolygon(points.data(), ringCounts.data(), true);
}

namespace {

// Copy c overlaps or touches the area of member m: an edge of one meets an
// edge of the other, or one lies inside the other.
int Touches(const AreaCopy& c, const AreaCopy& m)
{
  if (!RectsMeet(c.bounds, m.bounds)) return 0;
  GPOINT x;
  if (PolyPolygonsIntersect(m.points.data(), static_cast<int>(m.points.size()), m.ringCounts.data(),
                            static_cast<int>(m.ringCounts.size()), c.points.data(), static_cast<int>(c.points.size()),
                            c.ringCounts.data(), static_cast<int>(c.ringCounts.size()), false, &x))
    return 1;
  // Neighbours along a shared border touch without crossing.
  if (PolyPolygonsShareParallelEdge(m.points.data(), static_cast<int>(m.points.size()), m.ringCounts.data(),
                                    static_cast<int>(m.ringCounts.size()), c.points.data(),
                                    static_cast<int>(c.points.size()), c.ringCounts.data(),
                                    static_cast<int>(c.ringCounts.size())))
    return 1;
  CImaPolygon trial = PolygonOf(m);
  if (!trial.Intersection(PolygonOf(c))) return -1;
  return trial.GetNumContours() > 0 ? 1 : 0;
}

// The union of the members, pairwise in a balanced tree so that each vertex
// takes part in few operations. Every step rounds to the grid of the
// largest coordinate of all members, so that borders neighbours share
// vertex for vertex cancel at whichever step they meet.
bool CascadedUnion(std::vector<CImaPolygon>& parts, CImaPolygon& out)
{
  double extent = 0;
  for (const CImaPolygon& p : parts) extent = std::fmax(extent, p.LargestCoordinate());
  while (parts.size() > 1) {
    std::vector<CImaPolygon> next;
    next.reserve(parts.size() / 2 + 1);
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
      if (!parts[i].Union(parts[i + 1], extent)) return false;
      next.push_back(std::move(parts[i]));
    }
    if (parts.size() % 2 == 1) next.push_back(std::move(parts.back()));
    parts.swap(next);
  }
  out = parts.empty() ? CImaPolygon() : std::move(parts.front());
  return true;
}

}  // namespace

int UnionAreaGroups(std::vector<AreaCopy> copies, bool mergeByBoundsOnly, std::vector<UnionGroup>& groups,
                    const std::function<void(int, int)>& progress)
{
  const int n = static_cast<int>(copies.size());
  int mergedTotal = 0, madeGroups = 0;
  while (!copies.empty()) {
    UnionGroup g;
    std::vector<AreaCopy> members;
    members.push_back(std::move(copies.front()));
    copies.erase(copies.begin());
    g.seed = members[0].source;
    RECT grow = members[0].bounds;
    // A copy meets the growing union exactly when it meets one of the
    // members, so the members' own rings answer the test.
    bool mergedInPass = true;
    while (mergedInPass && !copies.empty()) {
      mergedInPass = false;
      for (size_t i = 0; i < copies.size();) {
        const AreaCopy& c = copies[i];
        if (!RectsMeet(c.bounds, grow)) {
          ++i;
          continue;
        }
        bool merge = mergeByBoundsOnly;
        for (size_t m = 0; !merge && m < members.size(); ++m) {
          const int t = Touches(c, members[m]);
          if (t < 0) return -1;
          merge = t > 0;
        }
        if (!merge) {
          ++i;
          continue;
        }
        Grow(grow, c.bounds);
        g.merged.push_back(c.source);
        ++mergedTotal;
        mergedInPass = true;
        members.push_back(std::move(copies[i]));
        copies.erase(copies.begin() + static_cast<long>(i));
        if (progress) progress(mergedTotal, n > 1 ? n - 1 : 1);
      }
    }
    if (!g.merged.empty()) {
      std::vector<CImaPolygon> parts;
      parts.reserve(members.size());
      for (const AreaCopy& m : members) parts.push_back(PolygonOf(m));
      if (!CascadedUnion(parts, g.polygon)) return -1;
      if (g.polygon.GetNumContours() == 0 || g.polygon.GetTotalVertexCount() < 4) return -1;
      ++madeGroups;
    }
    groups.push_back(std::move(g));
  }
  return madeGroups;
}

int IntersectAreaCopies(const std::vector<AreaCopy>& copies, CImaPolygon& result,
                        const std::function<void(int, int)>& progress)
{
  const int n = static_cast<int>(copies.size());
  if (n < 2) return 0;
  result = PolygonOf(copies[0]);
  for (int i = 1; i < n; ++i) {
    if (!result.Intersection(PolygonOf(copies[i]))) return -1;
    if (result.GetNumContours() == 0 || result.GetTotalVertexCount() == 0) return 0;
    if (progress) progress(i, n - 1);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// On map objects

#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Messages.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "objects/ObjectDocument.h"
#include "objects/RingRepair.h"
#include "afx/Wnd.h"

namespace {

void GatherCopies(CDisplayList* list, bool selectedOnly, std::vector<AreaGeometryRecord>& records,
                  std::vector<AreaCopy>& copies)
{
  CollectListAreas(list, selectedOnly, records);
  for (size_t i = 0; i < records.size(); ++i) {
    AreaCopy c;
    if (MakeAreaCopy(records[i].points.GetData(), records[i].counts.data(), static_cast<int>(records[i].counts.size()),
                     static_cast<int>(i), c))
      copies.push_back(std::move(c));
  }
}

void Retire(DL_Area* area, bool remove, RECT* dirty)
{
  if (remove) {
    CDisplayList* list = area->m_pList;
    area->RemoveUndoable(dirty, list ? list->FindObject(area) : nullptr);
  } else {
    area->Deselect(false, false);
  }
}

}  // namespace

bool UnionOfAreas(CDisplayList* source, CDisplayList* destination, bool selectedOnly, bool deleteOriginals,
                  bool dropInnerRings, bool deselectUnmerged, bool mergeByBoundsOnly, bool interactive)
{
  if (source == nullptr || destination == nullptr) return false;
  if (selectedOnly && source->GetSelectedCountOfKind(DOK_AREA) < 2) return false;
  std::vector<AreaGeometryRecord> records;
  std::vector<AreaCopy> copies;
  GatherCopies(source, selectedOnly, records, copies);
  const long many = static_cast<long>(copies.size());
  CAnalysisRunScope windows(many, interactive ? 200 : LONG_MAX);
  std::vector<UnionGroup> groups;
  {
    CAnalysisGauge gauge("Taking union of areas...", false);
    if (UnionAreaGroups(copies, mergeByBoundsOnly, groups, [&gauge](int done, int total) { gauge.Step(done, total); }) <
        0)
      return false;
  }
  const CObjectDocument& doc = CurrentObjectDocumentOrDefault();
  LINEBUNDLE line;
  FILLBUNDLE fill;
  doc.GetDefaultLine(&line);
  doc.GetDefaultFill(&fill);
  RECT dirty{0, 0, 0, 0};
  int made = 0;
  for (const UnionGroup& g : groups) {
    DL_Area* seed = records[g.seed].area;
    if (g.merged.empty()) {
      if (deselectUnmerged) seed->Deselect(false, false);
      continue;
    }
    if (CreateAreaFromImaPolygon(g.polygon, destination, &line, &fill, dropInnerRings) == nullptr) continue;
    ++made;
    Retire(seed, deleteOriginals, &dirty);
    for (int m : g.merged) Retire(records[m].area, deleteOriginals, &dirty);
  }
  if (made > 0) {
    source->MarkSelectionStale();
    destination->MarkSelectionStale();
  }
  if (interactive && many > 200) RecordUndoRedrawMarker();
  if (interactive && GetCurrentObjectDocument() != nullptr && !IsRectEmpty(&dirty))
    GetCurrentObjectDocument()->InvalidateViews(&dirty);
  return made > 0;
}

bool IntersectAreas(CDisplayList* list, bool selectedOnly, bool deleteOriginals, bool dropInnerRings)
{
  if (list == nullptr) return false;
  if (selectedOnly && list->GetSelectedCountOfKind(DOK_AREA) < 2) return false;
  std::vector<AreaGeometryRecord> records;
  std::vector<AreaCopy> copies;
  GatherCopies(list, selectedOnly, records, copies);
  const long many = static_cast<long>(copies.size());
  CAnalysisRunScope windows(many, 200);
  CImaPolygon result;
  {
    CAnalysisGauge gauge("Intersecting areas...", false);
    if (IntersectAreaCopies(copies, result, [&gauge](int done, int total) { gauge.Step(done, total); }) != 1)
      return false;
  }
  const CObjectDocument& doc = CurrentObjectDocumentOrDefault();
  LINEBUNDLE line;
  FILLBUNDLE fill;
  doc.GetDefaultLine(&line);
  doc.GetDefaultFill(&fill);
  // The new area first: when it cannot be made, the sources stay.
  if (CreateAreaFromImaPolygon(result, list, &line, &fill, dropInnerRings) == nullptr) return false;
  RECT dirty{0, 0, 0, 0};
  for (const AreaGeometryRecord& r : records) Retire(r.area, deleteOriginals, &dirty);
  list->MarkSelectionStale();
  if (many > 200) RecordUndoRedrawMarker();
  return true;
}

namespace {

// The thematic layers computed from the active layer's objects made again
// after a set operation changed them, within its undo step.
void RefreshActiveLayersDependents()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (doc != nullptr && doc->GetActiveLayer() != nullptr)
    doc->RefreshAffectedLayers(doc->GetActiveLayer(), false, false, false, nullptr, false, false, false, false);
}

}  // namespace

bool RunUnionOfAreas(CDisplayList* list, int options)
{
  CUndoScope undo(7354);
  const bool ok = UnionOfAreas(list, list, true, !(options & 1), !(options & 2), true, false, true);
  if (ok) RefreshActiveLayersDependents();
  undo.End(ok);
  return ok;
}

bool RunIntersectAreas(CDisplayList* list, int options)
{
  CUndoScope undo(7355);
  const bool ok = IntersectAreas(list, true, !(options & 1), !(options & 2));
  if (ok) RefreshActiveLayersDependents();
  undo.End(ok);
  if (!ok && !g_nonInteractive) ShowWarning(0, "The areas don't intersect");
  return ok;
}

bool RerouteSelfIntersectingAreas(CDisplayList* list)
{
  if (list == nullptr) return false;
  CAnalysisRunScope windows(0, LONG_MAX);
  CUndoScope undo(7366);
  int rerouted = 0, reoriented = 0;
  long selected = 0, done = 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    selected += obj->m_kind == DOK_AREA && obj->IsSelected();
  }
  CAnalysisGauge gauge("Converting self-intersecting areas...", false);
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    if (obj->m_kind != DOK_AREA || !obj->IsSelected()) continue;
    gauge.Step(++done, selected);
    auto* area = static_cast<DL_Area*>(obj);
    // The whole state first: the clean-ups below change the rings too.
    area->RecordUndo();
    NormalizeRings(area);
    const std::vector<int> counts = area->RingCountVector();
    bool changed = false;
    if (area->m_pVertices != nullptr &&
        PolyPolygonSelfIntersects(area->m_pVertices, area->m_nVertices, counts.data(),
                                  static_cast<int>(counts.size())) &&
        RepairSelfIntersections(area)) {
      ++rerouted;
      changed = true;
    }
    if (OrientAreaRings(area)) {
      ++reoriented;
      changed = true;
    }
    if (changed) area->UpdateBounds(false, false, false, true, false, true);
  }
  list->MarkSelectionStale();
  if (!g_nonInteractive)
    ShowWarning(0, "%d self-intersecting areas rerouted. %d areas are reoriented.", rerouted, reoriented);
  if (rerouted > 0 && GetCurrentObjectDocument() != nullptr) GetCurrentObjectDocument()->MarkModified();
  // Kept whenever an area changed, so that every change can be undone.
  undo.End(rerouted > 0 || reoriented > 0);
  return rerouted > 0;
}
