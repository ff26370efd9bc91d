// The scattered data set: storage, housekeeping and the data filters.
#include "meshcraft/Data.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <ctime>

#include "meshcraft/GrdError.h"
#include "win/crt.h"

namespace grd {

std::int32_t CDatum::s_NextArtificialID = -1;

// Hands out the current value and then steps down, so the first call gives -1 and the second -2.
// At INT32_MIN the step stops and further calls repeat that value.
int CDatum::NextArtificialID() {
  int id = s_NextArtificialID;
  // The counter runs down through the negative numbers; it never wraps into
  // the positive identifiers of original points.
  if (s_NextArtificialID > INT32_MIN) --s_NextArtificialID;
  return id;
}

const int CData::s_DuplicateRuleCount = 17;
// The position of a name is the rule number that FilterDuplicates switches on, so the order here
// and the case labels there must change together. Rule 0 keeps all the data, rule 1 drops every
// member of a group, and rules 13 to 15 replace a group by one artificial point.
const char* const CData::s_DuplicateRuleString[17] = {
    "All",       "None",      "First",     "Last",      "Minimum X", "Maximum X",
    "Median X",  "Minimum Y", "Maximum Y", "Median Y",  "Minimum Z", "Maximum Z",
    "Median Z",  "Sum",       "Average",   "Midrange",  "Random"};

CData::CData()
    : m_Valid(0),
      m_DupRule(0),
      m_XDupTol(0),
      m_YDupTol(0),
      m_BreakLineFiltered(false),
      m_BreakLineAngle(0),
      m_BreakLineRatio(0),
      m_BreakLineXTol(0),
      m_BreakLineYTol(0),
      m_nActive(0), m_nOriginal(0), m_nExcluded(0), m_nDeleted(0), m_nRetained(0),
      m_nArtificial(0), m_nSuperseded(0), m_nDupGroup(0),
      m_Lambda(0), m_ClarkEvans(0), m_Skellam(0),
      m_A(0), m_AStdDev(0), m_B(0), m_BStdDev(0), m_C(0), m_CStdDev(0), m_SSR(0), m_SSE(0),
      m_SST(0), m_MSR(0), m_MSE(0), m_F(0), m_R2(0), m_ABCorrelation(0), m_ACCorrelation(0),
      m_BCCorrelation(0), m_XYCovariance(0), m_XZCovariance(0), m_YZCovariance(0),
      m_XYCorrelation(0), m_XZCorrelation(0), m_YZCorrelation(0) {}

// An id of 0 makes the point invalid: it is stored, but it does not count as active and the next
// Clean moves it to the removed list. Clearing m_Valid drops the sorted mark too, as the new point
// goes to the end.
void CData::AddDatum(double x, double y, double z, int id) {
  m_Data.emplace_back(x, y, z, id);
  m_Valid = 0;
}

void CData::ResetData() {
  m_Data.clear();
  m_Removed.clear();
  m_Valid = 0;
}

void CData::ResetFilters() {
  m_Filters.clear();
  m_BreakLineFiltered = false;
  m_Data.erase(std::remove_if(m_Data.begin(), m_Data.end(), [](const CDatum& d) { return d.IsArtificial(); }),
               m_Data.end());
  // The removed points land behind the active ones, so the list is out of order until the next
  // Sort; clearing m_Valid below covers that as well as the statistics.
  m_Data.insert(m_Data.end(), m_Removed.begin(), m_Removed.end());
  m_Removed.clear();
  // Reset clears the status but not the identifier, so a point with identifier 0 stays invalid.
  for (CDatum& d : m_Data) d.Reset();
  m_Valid = 0;
}

// Moves the inactive points to the removed list, with the order inside both parts kept. If there
// are none it returns early and the caches stay valid, so a caller that changed something else
// must clear m_Valid itself.
void CData::Clean() {
  auto split = std::stable_partition(m_Data.begin(), m_Data.end(), [](const CDatum& d) { return d.IsActive(); });
  if (split == m_Data.end()) return;
  m_Removed.insert(m_Removed.end(), split, m_Data.end());
  m_Data.erase(split, m_Data.end());
  m_Valid = 0;
}

namespace {

// Sorts [begin, end) in chunks of 8192: the smallest of the tail are
// selected into its front and sorted, with progress after each chunk.
template <class Less>
bool SortInChunks(std::vector<CDatum>& list, Less less, CGrdProgress& progress, int base, int total) {
  const size_t kChunk = 8192;
  auto first = list.begin();
  while (first != list.end()) {
    size_t tail = static_cast<size_t>(list.end() - first);
    size_t k = std::min(kChunk, tail);
    // Afterwards the k smallest elements of the tail stand in front in some order, so sorting just
    // those makes the chunk final. A list of 20000 points takes chunks of 8192, 8192 and 3616; the
    // last one is the whole tail and needs no selection.
    if (k < tail) std::nth_element(first, first + static_cast<std::ptrdiff_t>(k), list.end(), less);
    std::stable_sort(first, first + static_cast<std::ptrdiff_t>(k), less);
    first += static_cast<std::ptrdiff_t>(k);
    // Stopping here loses no element: the list is still a permutation of its input, sorted only as
    // far as first.
    if (!progress.SetProgress(base + static_cast<int>(first - list.begin()), total)) return false;
  }
  return true;
}

}  // namespace

// Puts the active points in CDatum order and the removed points in order of identifier. Both
// passes share one progress total, the second starting where the first ended.
bool CData::Sort(bool cancellable) {
  if (m_Data.empty() || (m_Valid & VALID_SORTED)) return true;
  CGrdProgress progress("Sorting the data...", cancellable ? 3 : 2, 300);
  const int total = static_cast<int>(m_Data.size() + m_Removed.size());
  if (!SortInChunks(m_Data, std::less<CDatum>(), progress, 0, total)) return false;
  if (!SortInChunks(m_Removed, [](const CDatum& a, const CDatum& b) { return a.ID() < b.ID(); }, progress,
                    static_cast<int>(m_Data.size()), total))
    return false;
  // Set only after both passes, so a cancelled sort is done again on the next call.
  m_Valid |= VALID_SORTED;
  return true;
}

// Tells whether the points lie on one line within tol, which is relative to their extent and not a
// distance. Fewer than three points count as collinear.
bool CData::AreCollinear(double tol) const {
  if (m_Data.size() < 3) return true;
  const double xRange = XRange();
  const double yRange = YRange();
  // The DBL_MIN floor matters when the product is 0: a range of exactly 0 would not be less than
  // 0, but it is less than DBL_MIN.
  if (xRange < std::max(tol * yRange, DBL_MIN)) return true;
  if (yRange < std::max(tol * xRange, DBL_MIN)) return true;
  // The points with the lowest and highest coordinate on the wider axis form the base line, which
  // therefore has a usable length.
  const bool byX = yRange < xRange;
  const CDatum* lo = &m_Data[0];
  const CDatum* hi = &m_Data[0];
  for (const CDatum& d : m_Data) {
    double v = byX ? d.X() : d.Y();
    if (v < (byX ? lo->X() : lo->Y())) lo = &d;
    if (v > (byX ? hi->X() : hi->Y())) hi = &d;
  }
  const double x1 = lo->X(), y1 = lo->Y(), x2 = hi->X(), y2 = hi->Y();
  const double l2 = (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
  for (const CDatum& d : m_Data) {
    const double x = d.X(), y = d.Y();
    // Area of the triangle between the base line and the point. It is half of length times height,
    // so comparing it with tol * l2 limits the height to 2 * tol times the length. For (0,0),
    // (10,0) and (5,1) the area is 5 and l2 is 100, so a tol of 0.01 gives a limit of 1 and the
    // answer is false.
    double area = 0.5 * std::fabs((x1 - x2) * (y1 + y2) + (x2 - x) * (y2 + y) + (x - x1) * (y + y1));
    if (area > tol * l2) return false;
  }
  return true;
}

// Starts again from the data before the last duplicate filtering, sorts, gathers groups of
// near-coincident points, marks each member as kept or deleted through the sign of its group
// number, and lets Clean move the deleted ones out.
bool CData::FilterDuplicates(int rule, double xTol, double yTol, bool cancellable) {
  m_DupRule = rule;
  m_XDupTol = xTol;
  m_YDupTol = yTol;
  CGrdProgress progress("Filtering the duplicate data...", cancellable ? 3 : 2, 300);

  // Undo an earlier duplicate filtering.
  auto split = std::stable_partition(m_Removed.begin(), m_Removed.end(), [](const CDatum& d) { return d.IsDuplicate(); });
  // Only points removed as duplicates come back; excluded and superseded ones have status codes
  // that IsDuplicate rejects.
  m_Data.insert(m_Data.end(), m_Removed.begin(), split);
  m_Removed.erase(m_Removed.begin(), split);
  m_Data.erase(std::remove_if(m_Data.begin(), m_Data.end(), [](const CDatum& d) { return d.IsArtificial(); }),
               m_Data.end());
  // Points kept by an earlier run still carry a positive group number, and the scan below would
  // skip them.
  for (CDatum& d : m_Data) d.Reset();
  m_Valid = 0;

  // Rule 0 ends here, after the undo, so it serves to take back an earlier filtering.
  if (rule == 0 || m_Data.size() < 2) return true;
  if (!Sort(true)) return false;
  if (rule == 16) lx_srand(static_cast<unsigned>(std::time(nullptr)));

  // New points wait here because adding them to m_Data during the scan could move its storage
  // under the reference p and would break the order of X.
  std::vector<CDatum> artificial;
  std::vector<size_t> group;
  const int count = static_cast<int>(m_Data.size());
  int g = 0;
  for (int i = 0; i < count; ++i) {
    if (!progress.SetProgress(i, count)) return false;
    const CDatum& p = m_Data[static_cast<size_t>(i)];
    // A status other than 0 means the point already belongs to a group, so no point joins two.
    if (p.Status() != 0 || p.ID() == 0) continue;
    group.assign(1, static_cast<size_t>(i));
    for (size_t j = static_cast<size_t>(i) + 1; j < m_Data.size(); ++j) {
      const CDatum& q = m_Data[j];
      if (q.Status() != 0 || q.ID() == 0) continue;
      // The list ascends in X, so the first point beyond the tolerance ends the search. Distances
      // are taken from p, not from neighbour to neighbour: with X of 0, 0.8 and 1.6, equal Y and a
      // tolerance of 1, the group is the first two.
      if (!(std::fabs(q.X() - p.X()) <= xTol)) break;
      if (std::fabs(q.Y() - p.Y()) <= yTol) group.push_back(j);
    }
    const size_t n = group.size();
    if (n < 2) continue;
    ++g;

    auto member = [&](size_t k) -> const CDatum& { return m_Data[group[k]]; };
    auto extreme = [&](auto key, bool largest) {
      size_t best = 0;
      for (size_t k = 1; k < n; ++k) {
        // The strict comparisons leave a tie with the member that comes first in sorted order.
        if (largest ? key(member(k)) > key(member(best)) : key(member(k)) < key(member(best))) best = k;
      }
      return member(best).ID();
    };
    auto median = [&](auto key) {
      std::vector<size_t> order(n);
      for (size_t k = 0; k < n; ++k) order[k] = k;
      // The lower of the two middle members for an even count: with 4 members, index 1. The result
      // must be an existing point, so nothing is averaged.
      auto mid = order.begin() + static_cast<std::ptrdiff_t>((n - 1) / 2);
      std::nth_element(order.begin(), mid, order.end(),
                       [&](size_t a, size_t b) { return key(member(a)) < key(member(b)); });
      return member(*mid).ID();
    };
    auto byID = [](const CDatum& d) { return d.ID(); };
    auto byX = [](const CDatum& d) { return d.X(); };
    auto byY = [](const CDatum& d) { return d.Y(); };
    auto byZ = [](const CDatum& d) { return d.Z(); };

    int keep = 0;
    switch (rule) {
      case 2: keep = extreme(byID, false); break;
      case 3: keep = extreme(byID, true); break;
      case 4: keep = extreme(byX, false); break;
      case 5: keep = extreme(byX, true); break;
      case 6: keep = median(byX); break;
      case 7: keep = extreme(byY, false); break;
      case 8: keep = extreme(byY, true); break;
      case 9: keep = median(byY); break;
      case 10: keep = extreme(byZ, false); break;
      case 11: keep = extreme(byZ, true); break;
      case 12: keep = median(byZ); break;
      case 16: keep = member(static_cast<size_t>(lx_rand()) % n).ID(); break;
      case 13:
      case 14:
      case 15: {
        // The new point takes the mean position. Z values of 1, 2 and 6 give 9 as sum, 3 as
        // average and 3.5 as midrange. Since keep stays 0, all the members are deleted.
        double sx = 0, sy = 0, sz = 0;
        double zMin = member(0).Z(), zMax = member(0).Z();
        for (size_t k = 0; k < n; ++k) {
          sx += member(k).X();
          sy += member(k).Y();
          sz += member(k).Z();
          zMin = std::min(zMin, member(k).Z());
          zMax = std::max(zMax, member(k).Z());
        }
        double z = rule == 13 ? sz : rule == 14 ? sz / static_cast<double>(n) : (zMin + zMax) / 2.0;
        artificial.emplace_back(sx / static_cast<double>(n), sy / static_cast<double>(n), z,
                                CDatum::NextArtificialID(), g);
        break;
      }
      default: break;  // rule 1 and rules out of range: every member goes
    }
    for (size_t k = 0; k < n; ++k) {
      CDatum& d = m_Data[group[k]];
      // Zero is free to mean no survivor because points with identifier 0 never enter a group. The
      // match is by identifier, so a single survivor relies on identifiers being unique within the
      // group.
      d.SetGroup(d.ID() == keep && keep != 0 ? g : -g);
    }
  }

  Clean();
  if (!artificial.empty()) m_Data.insert(m_Data.end(), artificial.begin(), artificial.end());
  // Needed after the insertion, which follows the reset inside Clean.
  m_Valid = 0;
  return true;
}

bool CData::FilterExclusions(const CExclusionFilter* filter, const char* description, bool cancellable) {
  if (!filter) return true;
  CGrdProgress progress("Filtering the excluded data...", cancellable ? 3 : 2, 300);
  m_Filters.emplace_back(description ? description : "");
  const int count = static_cast<int>(m_Data.size());
  for (int i = 0; i < count; ++i) {
    if (!progress.SetProgress(i, count)) return false;
    CDatum& d = m_Data[static_cast<size_t>(i)];
    // The predicate sees active points only, so an invalid point keeps its status.
    if (d.IsActive() && filter->Excludes(d)) d.Exclude();
  }
  Clean();
  return true;
}

}  // namespace grd
