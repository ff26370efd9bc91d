#include "analysis/area.h"

#include <algorithm>
#include <cfenv>
#include <climits>
#include <condition_variable>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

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

// The union of a group's members, pairwise in a balanced tree so that each
// vertex takes part in few operations: level by level, part 2k unites with
// part 2k + 1 and an odd last part goes up to the next level as it is. Every
// step rounds to the grid of the largest coordinate of all members, so that
// borders neighbours share vertex for vertex cancel at whichever step they
// meet.
//
// The members come one by one while the group is still being found. Part j
// of level L holds the members from j * 2^L on, 2^L of them unless it is
// the last part of its level, so a step whose two parts are whole is the
// same whatever the final number of members: it may run as soon as its
// members are known, on helper threads beside the search, once the grid is
// known too. The grid depends only on the binary exponent of the largest
// coordinate, which is final as soon as the members reach the exponent of
// a bound that holds for every area that could still join. The steps that
// depend on the final number are made when the group is complete.
class MembersUnion {
 public:
  // bound: no coordinate of any member exceeds it in magnitude.
  MembersUnion(int threads, double bound)
      : threads_(threads < 0 ? static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 6u))
                             : std::max(threads, 1)),
        bound_(bound)
  {
    std::fegetenv(&environment_);
  }
  MembersUnion(const MembersUnion&) = delete;
  MembersUnion& operator=(const MembersUnion&) = delete;

  ~MembersUnion()
  {
    {
      std::lock_guard<std::mutex> held(lock_);
      abandoned_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : team_) t.join();
  }

  // The next member.
  void Add(CImaPolygon part)
  {
    const double largest = part.LargestCoordinate();
    const double vertices = part.GetTotalVertexCount();
    {
      std::lock_guard<std::mutex> held(lock_);
      parts_.push_back(std::make_unique<CImaPolygon>(std::move(part)));
      vertices_.push_back(vertices);
      extent_ = std::fmax(extent_, largest);
      // The whole steps that end with this member: level L when the count
      // is a multiple of 2^(L + 1).
      const size_t count = parts_.size();
      for (size_t level = 0, span = 2; count % span == 0; ++level, span *= 2) {
        const size_t k = count / span - 1;
        const size_t into = k * span, from = into + span / 2;
        const int a = level == 0 ? -1 : stepAt_[level - 1][2 * k];
        const int b = level == 0 ? -1 : stepAt_[level - 1][2 * k + 1];
        const double under = level == 0 ? vertices_[into] + vertices_[from]
                                        : steps_[static_cast<size_t>(a)].vertices +
                                              steps_[static_cast<size_t>(b)].vertices;
        if (stepAt_.size() <= level) stepAt_.emplace_back();
        stepAt_[level].push_back(MakeStep(into, from, a, b, under, level, k));
      }
      if (!gridKnown_ && parts_.size() >= kEarlyMembers && threads_ > 1 && SameExponent(extent_, bound_)) {
        gridKnown_ = true;
        for (int t = 1; t < threads_; ++t) StartHelper();
      }
    }
    wake_.notify_all();
  }

  // Every member added: their union into out; false when an operation
  // failed.
  bool Finish(CImaPolygon& out)
  {
    std::unique_lock<std::mutex> held(lock_);
    if (parts_.size() < 2) {
      out = parts_.empty() ? CImaPolygon() : std::move(*parts_.front());
      return true;
    }
    // The level by level pairing over the final number of members, taking
    // the whole steps already made.
    struct Part {
      size_t slot;
      int madeBy;
      double vertices;
    };
    std::vector<Part> level;
    level.reserve(parts_.size());
    for (size_t i = 0; i < parts_.size(); ++i) level.push_back({i, -1, vertices_[i]});
    for (size_t depth = 0; level.size() > 1; ++depth) {
      std::vector<Part> next;
      next.reserve(level.size() / 2 + 1);
      for (size_t k = 0; 2 * k + 1 < level.size(); ++k) {
        const Part& a = level[2 * k];
        const Part& b = level[2 * k + 1];
        int s;
        if (depth < stepAt_.size() && k < stepAt_[depth].size())
          s = stepAt_[depth][k];
        else
          s = MakeStep(a.slot, b.slot, a.madeBy, b.madeBy, a.vertices + b.vertices, depth, k);
        next.push_back({a.slot, s, a.vertices + b.vertices});
      }
      if (level.size() % 2 == 1) next.push_back(level.back());
      level.swap(next);
    }
    // Of the steps ready, the one with the most work waiting on it above
    // goes first (the lower level first among equals): the root's larger
    // side is made first, and the smaller side's steps keep the threads
    // busy while the larger side's last steps, fewer than the threads, run.
    // A step's parent is made after it.
    for (size_t s = steps_.size(); s-- > 0;) {
      Step& step = steps_[s];
      step.chain = step.vertices + (step.parent >= 0 ? steps_[static_cast<size_t>(step.parent)].chain : 0);
    }
    complete_ = true;
    gridKnown_ = true;
    std::make_heap(ready_.begin(), ready_.end(), Later{this});
    const size_t left = steps_.size() - done_;
    while (team_.size() + 1 < std::min(static_cast<size_t>(threads_), left)) StartHelper();
    held.unlock();
    wake_.notify_all();
    Work();
    held.lock();
    if (failed_) return false;
    out = std::move(*parts_.front());
    return true;
  }

 private:
  static constexpr size_t kEarlyMembers = 64;

  struct Step {
    size_t into, from;
    int parent = -1;
    int waiting = 0;
    bool done = false;
    size_t level = 0, k = 0;
    // The vertices of the members under this step, and of those under it
    // and every step above it up to the root: the work that waits on it.
    double vertices = 0;
    double chain = 0;
  };

  // The heap's order: the step to take next is the greatest.
  struct Later {
    const MembersUnion* u;
    bool operator()(int a, int b) const
    {
      const Step& x = u->steps_[static_cast<size_t>(a)];
      const Step& y = u->steps_[static_cast<size_t>(b)];
      if (u->complete_ && x.chain != y.chain) return x.chain < y.chain;
      return x.level != y.level ? x.level > y.level : x.k > y.k;
    }
  };

  static bool SameExponent(double a, double b)
  {
    if (!(a > 0) || !(b > 0) || !std::isfinite(a) || !std::isfinite(b)) return false;
    int ea, eb;
    std::frexp(a, &ea);
    std::frexp(b, &eb);
    return ea == eb;
  }

  // Under the lock.
  int MakeStep(size_t into, size_t from, int a, int b, double vertices, size_t level, size_t k)
  {
    const int s = static_cast<int>(steps_.size());
    Step step;
    step.into = into;
    step.from = from;
    step.vertices = vertices;
    step.level = level;
    step.k = k;
    for (int child : {a, b})
      if (child >= 0) {
        steps_[static_cast<size_t>(child)].parent = s;
        if (!steps_[static_cast<size_t>(child)].done) ++step.waiting;
      }
    steps_.push_back(step);
    if (step.waiting == 0) {
      ready_.push_back(s);
      std::push_heap(ready_.begin(), ready_.end(), Later{this});
    }
    return s;
  }

  // Under the lock.
  void StartHelper()
  {
    team_.emplace_back([this] {
      std::fesetenv(&environment_);
      Work();
    });
  }

  void Work()
  {
    std::unique_lock<std::mutex> held(lock_);
    for (;;) {
      wake_.wait(held, [&] {
        return abandoned_ || failed_ || (complete_ && done_ == steps_.size()) || (gridKnown_ && !ready_.empty());
      });
      if (abandoned_ || failed_ || (complete_ && done_ == steps_.size())) return;
      std::pop_heap(ready_.begin(), ready_.end(), Later{this});
      const int s = ready_.back();
      ready_.pop_back();
      CImaPolygon& into = *parts_[steps_[static_cast<size_t>(s)].into];
      CImaPolygon& from = *parts_[steps_[static_cast<size_t>(s)].from];
      const double extent = extent_;
      held.unlock();
      const bool united = into.Union(from, extent);
      if (united) from = CImaPolygon();
      held.lock();
      Step& step = steps_[static_cast<size_t>(s)];
      step.done = true;
      ++done_;
      if (!united) failed_ = true;
      else if (step.parent >= 0 && --steps_[static_cast<size_t>(step.parent)].waiting == 0) {
        ready_.push_back(step.parent);
        std::push_heap(ready_.begin(), ready_.end(), Later{this});
      }
      wake_.notify_all();
    }
  }

  const int threads_;
  const double bound_;
  fenv_t environment_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::vector<std::unique_ptr<CImaPolygon>> parts_;
  std::vector<double> vertices_;
  double extent_ = 0;
  std::vector<Step> steps_;
  std::vector<std::vector<int>> stepAt_;
  std::vector<int> ready_;
  size_t done_ = 0;
  bool gridKnown_ = false, complete_ = false, failed_ = false, abandoned_ = false;
  std::vector<std::thread> team_;
};

}  // namespace

namespace {

// The members of a growing union filed by the cells of a grid that their
// bounds cover, so that a copy is tested only against the members whose
// bounds may meet its own, in the order the members joined.
class MemberGrid {
 public:
  explicit MemberGrid(double cell) : cell_(cell) {}

  // A cell twice the copies' mean extent.
  static double CellFor(const std::vector<AreaCopy>& copies)
  {
    double w = 0, h = 0;
    for (const AreaCopy& c : copies) {
      w += static_cast<double>(c.bounds.right) - c.bounds.left;
      h += static_cast<double>(c.bounds.bottom) - c.bounds.top;
    }
    const double n = copies.empty() ? 1.0 : static_cast<double>(copies.size());
    return std::max(1.0, 2 * std::max(w, h) / n);
  }

  void Add(int member, const RECT& b)
  {
    bounds_.push_back(b);
    CellRange r;
    if (!Cells(b, r)) {
      wide_.push_back(member);
      return;
    }
    for (long long y = r.y0; y <= r.y1; ++y)
      for (long long x = r.x0; x <= r.x1; ++x) cells_[Key(x, y)].push_back(member);
  }

  // The members whose bounds meet b, in the order they joined.
  const std::vector<int>& Meeting(const RECT& b)
  {
    found_.clear();
    CellRange r;
    if (!Cells(b, r)) {
      for (int m = 0; m < static_cast<int>(bounds_.size()); ++m)
        if (RectsMeet(bounds_[static_cast<size_t>(m)], b)) found_.push_back(m);
      return found_;
    }
    ++stamp_;
    if (seen_.size() < bounds_.size()) seen_.resize(bounds_.size(), 0);
    auto offer = [&](int m) {
      if (seen_[static_cast<size_t>(m)] == stamp_) return;
      seen_[static_cast<size_t>(m)] = stamp_;
      if (RectsMeet(bounds_[static_cast<size_t>(m)], b)) found_.push_back(m);
    };
    for (int m : wide_) offer(m);
    for (long long y = r.y0; y <= r.y1; ++y)
      for (long long x = r.x0; x <= r.x1; ++x) {
        auto it = cells_.find(Key(x, y));
        if (it != cells_.end())
          for (int m : it->second) offer(m);
      }
    std::sort(found_.begin(), found_.end());
    return found_;
  }

 private:
  struct CellRange {
    long long x0, y0, x1, y1;
  };
  static constexpr long long kMostCells = 64;

  bool Cells(const RECT& b, CellRange& r) const
  {
    r = {static_cast<long long>(std::floor(b.left / cell_)), static_cast<long long>(std::floor(b.top / cell_)),
         static_cast<long long>(std::floor(b.right / cell_)), static_cast<long long>(std::floor(b.bottom / cell_))};
    return r.x1 >= r.x0 && r.y1 >= r.y0 && (r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1) <= kMostCells;
  }
  static unsigned long long Key(long long x, long long y)
  {
    return (static_cast<unsigned long long>(x) << 32) ^ static_cast<unsigned long long>(y & 0xffffffffLL);
  }

  double cell_ = 1;
  std::vector<RECT> bounds_;
  std::vector<int> wide_;
  std::unordered_map<unsigned long long, std::vector<int>> cells_;
  std::vector<int> found_;
  std::vector<unsigned> seen_;
  unsigned stamp_ = 0;
};

}  // namespace

int UnionAreaGroups(std::vector<AreaCopy> copies, bool mergeByBoundsOnly, std::vector<UnionGroup>& groups,
                    const std::function<void(int, int)>& progress, int threads)
{
  const int n = static_cast<int>(copies.size());
  int mergedTotal = 0, madeGroups = 0;
  // Copies stay where they are; a copy that joined a group is gone from
  // the passes that follow, which go over the others in list order.
  std::vector<char> gone(copies.size(), 0);
  const double cell = MemberGrid::CellFor(copies);
  // No member of any group has a larger coordinate.
  double bound = 0;
  for (const AreaCopy& c : copies)
    for (const GPOINT& p : c.points) {
      const double a = std::fmax(std::fabs(p.x), std::fabs(p.y));
      if (a > bound) bound = a;
    }
  size_t first = 0;
  while (true) {
    while (first < copies.size() && gone[first]) ++first;
    if (first == copies.size()) break;
    UnionGroup g;
    std::vector<size_t> members{first};
    gone[first] = 1;
    g.seed = copies[first].source;
    RECT grow = copies[first].bounds;
    MemberGrid grid(cell);
    if (!mergeByBoundsOnly) grid.Add(0, copies[first].bounds);
    // Made when a second member joins; it unites the members as they come.
    std::unique_ptr<MembersUnion> united;
    // A copy meets the growing union exactly when it meets one of the
    // members, so the members' own rings answer the test.
    bool mergedInPass = true;
    while (mergedInPass) {
      mergedInPass = false;
      for (size_t i = first + 1; i < copies.size(); ++i) {
        if (gone[i]) continue;
        const AreaCopy& c = copies[i];
        if (!RectsMeet(c.bounds, grow)) continue;
        bool merge = mergeByBoundsOnly;
        if (!merge) {
          for (int m : grid.Meeting(c.bounds)) {
            const int t = Touches(c, copies[members[static_cast<size_t>(m)]]);
            if (t < 0) return -1;
            if (t > 0) {
              merge = true;
              break;
            }
          }
        }
        if (!merge) continue;
        Grow(grow, c.bounds);
        g.merged.push_back(c.source);
        ++mergedTotal;
        mergedInPass = true;
        if (!mergeByBoundsOnly) grid.Add(static_cast<int>(members.size()), c.bounds);
        members.push_back(i);
        gone[i] = 1;
        if (!united) {
          united = std::make_unique<MembersUnion>(threads, bound);
          united->Add(PolygonOf(copies[first]));
        }
        united->Add(PolygonOf(c));
        if (progress) progress(mergedTotal, n > 1 ? n - 1 : 1);
      }
    }
    if (!g.merged.empty()) {
      if (!united->Finish(g.polygon)) return -1;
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
