/*
 * Finds where the outlines of selected areas and curves cross each other and turns each distinct
 * crossing into a point object. The search works on plain vertex arrays: a grid narrows down the
 * segment pairs, the hits are sorted, and each is merged into a list ordered by y, then x. The
 * object part collects the outlines, runs that search, and creates the points only once it has
 * finished. A record number is the link between the halves, as it indexes both the outline list
 * and the parallel list of source objects.
 */
#include "analysis/IntersectionPoints.h"

#include <algorithm>
#include <cmath>

#include "analysis/AnalysisGauge.h"
#include "base/Geometry.h"

namespace {
// Tolerance in coordinate units, used both to merge nearby crossings and to grow the segment
// boxes, so that segments that merely touch are not lost in the box test.
constexpr double kEps = 1e-6;

// One segment with its bounding box, already grown by kEps on all sides. index counts from the
// start of the record's point array, not of the ring, so index and index + 1 address the two ends
// directly.
struct SegRef {
  int record;
  int index;  // first vertex of the segment in the record's points
  double x0, y0, x1, y1;
};

// A crossing as found, before merging. ri is always the smaller record number, and si and sj are
// the first vertices of the segments in ri and rj.
struct Hit {
  int ri, si, rj, sj;
  GPOINT p;
};
}  // namespace

// Binary search in a list kept ordered by y, then x, with differences up to kEps counting as
// equal. With (2, 5) stored, (2.0000004, 5) merges into it and returns false, while (3, 5) goes in
// after it and returns true. A merge keeps the stored position and only extends the sources, so
// the first hit decides the coordinates.
bool AddCrossing(std::vector<CrossingRecord>& crossings, const GPOINT& p, int a, int b)
{
  // Keeps each record listed once, however many of its segments pass through the same crossing.
  auto addSources = [&](CrossingRecord& c) {
    if (std::find(c.sources.begin(), c.sources.end(), a) == c.sources.end()) c.sources.push_back(a);
    if (std::find(c.sources.begin(), c.sources.end(), b) == c.sources.end()) c.sources.push_back(b);
  };
  int lo = 0, hi = static_cast<int>(crossings.size());
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    CrossingRecord& c = crossings[mid];
    int cmp;
    if (c.y - p.y > kEps)
      cmp = 1;
    else if (p.y - c.y > kEps)
      cmp = -1;
    else if (c.x - p.x > kEps)
      cmp = 1;
    else if (p.x - c.x > kEps)
      cmp = -1;
    else {
      addSources(c);
      return false;
    }
    if (cmp > 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  CrossingRecord c;
  c.sources = {a, b};
  c.x = p.x;
  c.y = p.y;
  crossings.insert(crossings.begin() + lo, std::move(c));
  return true;
}

// Crossings are merged into whatever the list already holds; it is not cleared here. The list is
// touched only after the whole grid has been searched, so a false return from progress leaves it
// as it was.
bool FindCrossings(const std::vector<OutlineRecord>& outlines, std::vector<CrossingRecord>& crossings,
                   const std::function<bool(int, int)>& progress)
{
  std::vector<SegRef> segs;
  double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
  for (int r = 0; r < static_cast<int>(outlines.size()); ++r) {
    const OutlineRecord& o = outlines[r];
    int offset = 0;
    for (int count : o.ringCounts) {
      // A ring of n points gives n - 1 segments, and none for 0 or 1 points. No edge back to the
      // first vertex is added, so a closing edge is tested only where the ring repeats its first
      // point at the end.
      for (int i = 0; i + 1 < count; ++i) {
        const GPOINT& a = o.points[offset + i];
        const GPOINT& b = o.points[offset + i + 1];
        SegRef s{r, offset + i, std::min(a.x, b.x) - kEps, std::min(a.y, b.y) - kEps, std::max(a.x, b.x) + kEps,
                 std::max(a.y, b.y) + kEps};
        bx0 = std::min(bx0, s.x0);
        by0 = std::min(by0, s.y0);
        bx1 = std::max(bx1, s.x1);
        by1 = std::max(by1, s.y1);
        segs.push_back(s);
      }
      offset += count;
    }
  }
  std::vector<Hit> hits;
  if (!segs.empty()) {
    // A grid of about one segment per cell; long segments enter every cell
    // their box covers, and a pair is tested only in the first cell both
    // boxes share.
    const double w = std::max(bx1 - bx0, 1e-9), h = std::max(by1 - by0, 1e-9);
    const double side = std::sqrt(static_cast<double>(segs.size()));
    // Splits the cells by the shape of the extent: 100 segments in a 400 by 100 extent give side
    // 10, so 20 columns and 5 rows. The clamp keeps at least one cell each way and bounds the
    // memory.
    const int nx = std::clamp(static_cast<int>(side * std::sqrt(w / h)), 1, 4096);
    const int ny = std::clamp(static_cast<int>(side * std::sqrt(h / w)), 1, 4096);
    const double cw = w / nx, ch = h / ny;
    // The upper edge of the extent divides to nx exactly, one past the last column, so the clamp
    // puts it in the last one. Filling and pair testing must share these functions, or the two
    // would disagree about cells.
    auto cx = [&](double x) { return std::clamp(static_cast<int>((x - bx0) / cw), 0, nx - 1); };
    auto cy = [&](double y) { return std::clamp(static_cast<int>((y - by0) / ch), 0, ny - 1); };
    // Each cell's count is stored one slot further on, so that the running sum turns start[c] and
    // start[c + 1] into the bounds of cell c in items. Counts 2, 0, 3 become 0, 2, 2, 5.
    std::vector<int> start(static_cast<size_t>(nx) * ny + 1, 0);
    for (const SegRef& s : segs)
      for (int y = cy(s.y0); y <= cy(s.y1); ++y)
        for (int x = cx(s.x0); x <= cx(s.x1); ++x) ++start[static_cast<size_t>(y) * nx + x + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<int> items(start.back());
    // A moving write position per cell; start itself must stay intact for the pair loop.
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int k = 0; k < static_cast<int>(segs.size()); ++k) {
      const SegRef& s = segs[k];
      for (int y = cy(s.y0); y <= cy(s.y1); ++y)
        for (int x = cx(s.x0); x <= cx(s.x1); ++x) items[fill[static_cast<size_t>(y) * nx + x]++] = k;
    }
    const int cells = nx * ny;
    for (int c = 0; c < cells; ++c) {
      if (progress && c % 4096 == 0 && !progress(c, cells)) return false;
      const int cellX = c % nx, cellY = c / nx;
      for (int p = start[c]; p < start[c + 1]; ++p) {
        const SegRef& s = segs[items[p]];
        for (int q = p + 1; q < start[c + 1]; ++q) {
          const SegRef& t = segs[items[q]];
          // Segments of the same record are never compared, so an outline crossing itself gives no
          // point.
          if (s.record == t.record) continue;
          if (s.x0 > t.x1 || t.x0 > s.x1 || s.y0 > t.y1 || t.y0 > s.y1) continue;
          // The lower corner of the boxes' overlap lies in exactly one cell. With cells 10 wide
          // from 0, boxes spanning 0 to 25 and 12 to 40 share columns 1 and 2, but max(0, 12) = 12
          // selects column 1 only. The overlap test must come first, since separate boxes have no
          // such common corner.
          if (cx(std::max(s.x0, t.x0)) != cellX || cy(std::max(s.y0, t.y0)) != cellY) continue;
          // Puts the lower record first whatever the order in the cell, so the intersection call
          // and the sort see a pair the same way round.
          const SegRef& u = s.record < t.record ? s : t;
          const SegRef& v = s.record < t.record ? t : s;
          const auto& up = outlines[u.record].points;
          const auto& vp = outlines[v.record].points;
          GPOINT x;
          if (SegmentsIntersect(up[u.index], up[u.index + 1], vp[v.index], vp[v.index + 1], &x))
            hits.push_back({u.record, u.index, v.record, v.index, x});
        }
      }
    }
  }
  // The order of the exhaustive test: pairs of records, then segments.
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.ri != b.ri) return a.ri < b.ri;
    if (a.rj != b.rj) return a.rj < b.rj;
    if (a.si != b.si) return a.si < b.si;
    return a.sj < b.sj;
  });
  for (const Hit& h : hits) AddCrossing(crossings, h.p, h.ri, h.rj);
  if (progress) progress(1, 1);
  return true;
}

// ---------------------------------------------------------------------------
// On map objects

#include "analysis/ResultLayer.h"
#include "attributes/Attributes.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Point.h"
#include "objects/DisplayList.h"

// The default marker is set up first, so a null symbol leaves it in place. Null texts become empty
// strings.
IntersectionPointsParams::IntersectionPointsParams(PlotLayer* targetLayer, const MARKERBUNDLE* symbol, int idMethod,
                                                   int indexStartVal, BYTE createPID, BYTE createSID,
                                                   BYTE createAttrib1, BYTE createAttrib2, const char* pidPrefix,
                                                   const char* sidPrefix, const char* attrib1Prefix,
                                                   const char* attrib2Prefix, const char* pidSuffix,
                                                   const char* sidSuffix, const char* attrib1Suffix,
                                                   const char* attrib2Suffix, BYTE keepOrgObj)
{
  InitDefaultMarkerBundle(&Symbol);
  KeepOrgObj = keepOrgObj;
  TargetLayer = targetLayer;
  if (symbol != nullptr) CopyMarkerBundle(&Symbol, symbol);
  IDMethod = idMethod;
  IndexStartVal = indexStartVal;
  CreatePID = createPID;
  CreateSID = createSID;
  CreateAttrib1 = createAttrib1;
  CreateAttrib2 = createAttrib2;
  auto text = [](const char* t) { return CString(t ? t : ""); };
  PIDPrefix = text(pidPrefix);
  SIDPrefix = text(sidPrefix);
  Attrib1Prefix = text(attrib1Prefix);
  Attrib2Prefix = text(attrib2Prefix);
  PIDSuffix = text(pidSuffix);
  SIDSuffix = text(sidSuffix);
  Attrib1Suffix = text(attrib1Suffix);
  Attrib2Suffix = text(attrib2Suffix);
}

bool IntersectionPointsParams::Run()
{
  CPlotDoc* doc = nullptr;
  CDisplayList* list = CreationSourceList(TargetLayer, &doc);
  if (list == nullptr) return false;
  if (list->GetSelectedCountOfKind(DOK_AREA) + list->GetSelectedCountOfKind(DOK_CURVE) < 2) {
    ReportError(5251);
    return false;
  }
  std::vector<OutlineRecord> outlines;
  std::vector<DisplayObject*> objects;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    if (!obj->IsSelected() || (obj->m_kind != DOK_AREA && obj->m_kind != DOK_CURVE)) continue;
    OutlineRecord r;
    // An object without an outline is left out of both lists, which must grow together: the
    // sources of a crossing are positions in objects.
    if (!GetObjectOutline(obj, r.points, r.ringCounts)) continue;
    outlines.push_back(std::move(r));
    objects.push_back(obj);
  }
  std::vector<CrossingRecord> crossings;
  // Esc ends the search before anything is made, or the making of the
  // points (the sources then stay as they are).
  CAnalysisGauge gauge("Calculating intersection points...", true);
  if (!FindCrossings(outlines, crossings, [&gauge](int done, int total) { return gauge.Step(done, total); }))
    return false;
  SetOpIdOptions ids;
  ids.idMethod = IDMethod;
  ids.indexStart = IndexStartVal;
  ids.setPID = CreatePID != 0;
  ids.setSID = CreateSID != 0;
  ids.setAttrib1 = CreateAttrib1 != 0;
  ids.setAttrib2 = CreateAttrib2 != 0;
  const CString* texts[8] = {&PIDPrefix, &SIDPrefix, &Attrib1Prefix, &Attrib2Prefix,
                             &PIDSuffix, &SIDSuffix, &Attrib1Suffix, &Attrib2Suffix};
  // Slot k holds the prefix and k + 4 the suffix of the same field, in the order PID, SID,
  // Attrib1, Attrib2.
  for (int k = 0; k < 4; ++k) {
    ids.prefix[k] = texts[k]->c_str();
    ids.suffix[k] = texts[k + 4]->c_str();
  }
  // Begun only after the search has succeeded, so cancelling the search leaves no run to undo.
  CCreationRun run(doc, TargetLayer, ids);
  TargetLayer = run.Layer();
  gauge.SetMessage("Creating intersection points...");
  const long count = static_cast<long>(crossings.size());
  long done = 0;
  for (const CrossingRecord& c : crossings) {
    if (!gauge.Step(++done, count)) break;
    std::vector<DisplayObject*> src;
    for (int s : c.sources) src.push_back(objects[s]);
    run.Add(CreatePointObject(run.Target(), {c.x, c.y}, &Symbol, 0, 3, 0, -1), src, "Intersection of ");
  }
  if (gauge.Cancelled()) {
    // Esc while the points are made: none of them stays, nor a layer made
    // for them.
    run.Cancel(list);
    TargetLayer = nullptr;
    return false;
  }
  // Lets a further Run on the same parameters continue the numbering. A cancelled run has returned
  // by now and leaves the start value unchanged.
  if (IDMethod == 1) IndexStartVal = run.NextIndex();
  // Sources are handled after the last point, since making the points still refers to them. This
  // covers every collected object, even one that takes part in no crossing, but none at all when
  // no point was made.
  if (run.Made() > 0)
    for (DisplayObject* obj : objects) RetireSource(obj, KeepOrgObj != 0, run.Dirty());
  // Without crossings nothing is made and nothing said; a layer made for
  // the points stays.
  return run.End(list, true);
}

bool CreateIntersectionPoints(PlotLayer* targetLayer, const MARKERBUNDLE* marker, const SetOpIdOptions& ids,
                              bool keepOriginals)
{
  // Checked before the parameters are built, so a refused layer ends the call with nothing
  // searched or created.
  if (RefuseLockedLayer(targetLayer)) return false;
  IntersectionPointsParams params(targetLayer, marker, ids.idMethod, ids.indexStart, ids.setPID, ids.setSID,
                                  ids.setAttrib1, ids.setAttrib2, ids.prefix[0].c_str(), ids.prefix[1].c_str(),
                                  ids.prefix[2].c_str(), ids.prefix[3].c_str(), ids.suffix[0].c_str(),
                                  ids.suffix[1].c_str(), ids.suffix[2].c_str(), ids.suffix[3].c_str(),
                                  keepOriginals ? 1 : 0);
  return params.Run();
}
