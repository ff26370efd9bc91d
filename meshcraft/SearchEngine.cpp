// The search rules and the neighbourhood search.
#include "meshcraft/SearchEngine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "meshcraft/GrdError.h"
#include "meshcraft/GrdUtil.h"

namespace grd {
namespace {

const double kInfinity = std::numeric_limits<double>::infinity();
const double kPi = 3.141592653589793;

// The cells and boxes are pruned in transformed coordinates while distances
// come from the quadratic form; the two round differently, so the pruning
// reaches this much (relative) further than the ellipse. It only costs cells.
const double kReachSlack = 1e-7;

}  // namespace

// --- rules ------------------------------------------------------------------------

CSearch::CSearch()
    : sectorSearch(0), angle(0), radius1(1), radius2(1), nSectors(1), maxPerSector(1), maxEmptySectors(0),
      minTotalData(1), maxTotalData(INT_MAX) {
  if (!IsValid()) GRD_THROW(-1);
}

CSearch::CSearch(int sectorSearch_, double angle_, double radius1_, double radius2_, int nSectors_,
                 int maxPerSector_, int maxEmptySectors_, int minTotalData_, int maxTotalData_)
    : sectorSearch(sectorSearch_), angle(angle_), radius1(radius1_), radius2(radius2_), nSectors(nSectors_),
      maxPerSector(maxPerSector_), maxEmptySectors(maxEmptySectors_), minTotalData(minTotalData_),
      maxTotalData(maxTotalData_) {
  if (!IsValid()) GRD_THROW(-1);
}

CSearch::CSearch(const CSearch& o)
    : sectorSearch(o.sectorSearch), angle(o.angle), radius1(o.radius1), radius2(o.radius2), nSectors(o.nSectors),
      maxPerSector(o.maxPerSector), maxEmptySectors(o.maxEmptySectors), minTotalData(o.minTotalData),
      maxTotalData(o.maxTotalData) {
  // Copying checks the record but assignment does not, so a record filled field by field is first
  // checked when it is copied.
  if (!IsValid()) GRD_THROW(-1);
}

// The other fields matter only for a sector search, so any other mode passes untested. A NaN
// radius fails the comparisons. The two ratios bound the ellipse's elongation both ways: radii 1
// and 1e16 give 1e-16, below DBL_EPSILON, and are refused.
bool CSearch::IsValid() const {
  if (sectorSearch != 1) return true;
  return radius1 >= DBL_MIN && radius2 >= DBL_MIN && radius1 / radius2 >= DBL_EPSILON &&
         radius2 / radius1 >= DBL_EPSILON && nSectors >= 1 && maxPerSector >= 1 && maxEmptySectors >= 0 &&
         minTotalData >= 1 && maxTotalData >= minTotalData;
}

// --- sectors ----------------------------------------------------------------------

void CSearchSector::UpdateBox() {
  // m_Distance is squared, hence the root; in transformed space the search ellipse is the unit
  // circle. With centre (10, 20), unit extents 0 to 1 on both axes and a top of 0.25, r is 0.5 and
  // the box runs to about 10.5 and 20.5.
  double r = IsFull() ? std::sqrt(m_Candidates.front().m_Distance) : 1.0;
  // The second term covers the rounding of coordinates that are large compared with the radius.
  r = r * (1 + kReachSlack) + 16 * DBL_EPSILON * (std::fabs(m_Centre.x) + std::fabs(m_Centre.y));
  m_Box.xMin = m_Centre.x + r * m_UnitXMin;
  m_Box.xMax = m_Centre.x + r * m_UnitXMax;
  m_Box.yMin = m_Centre.y + r * m_UnitYMin;
  m_Box.yMax = m_Centre.y + r * m_UnitYMax;
}

void CSearchSector::Offer(const CSearchCandidate& candidate) {
  if (!IsFull()) {
    m_Candidates.push_back(candidate);
    std::push_heap(m_Candidates.begin(), m_Candidates.end());
    if (IsFull()) UpdateBox();
  } else if (candidate < m_Candidates.front()) {
    // pop_heap moves the farthest candidate to the back, where it is overwritten before push_heap
    // restores the heap.
    std::pop_heap(m_Candidates.begin(), m_Candidates.end());
    m_Candidates.back() = candidate;
    std::push_heap(m_Candidates.begin(), m_Candidates.end());
    UpdateBox();
  }
}

// --- engine -----------------------------------------------------------------------

CSearchEngine::CSearchEngine(const CSearch& rules, CData& data) : m_pData(&data) {
  m_Rules = rules;  // assignment: no check
}

// Has to succeed before Search is called. The anisotropy is set first because the domain, the
// tableau and the transformed points all depend on it.
bool CSearchEngine::Initialize(const FaultPolylines& polylines, const CBreakLines& breaklines) {
  m_FaultPolylines = polylines;
  m_BreakLines = breaklines.Lines();
  m_Anisotropy.Set(m_Rules.angle, m_Rules.radius1, m_Rules.radius2);
  if (!m_Domain.Initialize(m_Anisotropy, m_FaultPolylines)) return false;
  // Build reorders the active list, so the transformed points are computed after it; they and the
  // cells' ranges are indexed by the new positions.
  m_Tableau.Build(m_Anisotropy, *m_pData);

  const std::vector<CDatum>& list = m_pData->Active();
  m_Transformed.resize(list.size());
  for (size_t i = 0; i < list.size(); ++i) m_Transformed[i] = m_Anisotropy.Transform(RPoint(list[i].X(), list[i].Y()));

  // nSectors is not validated outside a sector search, so at least one sector is forced.
  const int n = std::max(1, static_cast<int>(m_Rules.nSectors));
  m_Sectors.assign(static_cast<size_t>(n), CSearchSector());
  m_EndAngles.assign(static_cast<size_t>(n), 4.0);
  for (int k = 0; k < n; ++k) {
    CSearchSector& s = m_Sectors[static_cast<size_t>(k)];
    const double a0 = 2 * kPi * k / n, a1 = 2 * kPi * (k + 1) / n;
    // Strictly inside: an axis direction lying on the sector's edge is already covered by the
    // cosines and sines of the two ends.
    auto inside = [a0, a1](double a) { return a0 < a && a < a1; };
    const double c0 = std::cos(a0), c1 = std::cos(a1), s0 = std::sin(a0), s1 = std::sin(a1);
    s.m_Capacity = m_Rules.maxPerSector;
    // A sector of the unit circle reaches its extremes at its apex (0), at its arc ends or where
    // the arc crosses an axis. For three sectors the first spans 0 to 120 degrees and gets x from
    // -0.5 to 1 and y from 0 to 1, since 90 degrees lies inside it.
    s.m_UnitXMin = inside(kPi) ? -1 : std::min({c0, c1, 0.0});
    s.m_UnitXMax = inside(0) ? 1 : std::max({c0, c1, 0.0});
    s.m_UnitYMin = inside(1.5 * kPi) ? -1 : std::min({s0, s1, 0.0});
    s.m_UnitYMax = inside(0.5 * kPi) ? 1 : std::max({s0, s1, 0.0});
    s.m_EndAngle = DiamondAngle(a1);
    // maxPerSector may be as large as INT_MAX, so the reservation is capped; the vector still
    // grows past it when needed.
    s.m_Candidates.reserve(static_cast<size_t>(std::min(m_Rules.maxPerSector, 4096)));
    m_EndAngles[static_cast<size_t>(k)] = s.m_EndAngle;
  }
  m_BreakLinePoints.ResetData();
  // Candidates point into this vector. Each breakline adds at most one point, so the reserved room
  // rules out a reallocation that would leave those pointers dangling.
  m_BreakLinePoints.Active().reserve(m_BreakLines.size() + 1);
  return true;
}

// Finds the first end angle beyond the given one, so a direction on a boundary belongs to the next
// sector and one at the last end wraps to sector 0. With ends 1, 2, 3 and 4, angle 1 gives sector
// 1 and angle 4 gives sector 0.
int CSearchEngine::SectorOf(double angle) const {
  auto it = std::upper_bound(m_EndAngles.begin(), m_EndAngles.end(), angle);
  return it == m_EndAngles.end() ? 0 : static_cast<int>(it - m_EndAngles.begin());
}

void CSearchEngine::Offer(const CSearchCandidate& candidate) {
  m_Sectors[static_cast<size_t>(SectorOf(candidate.m_Angle))].Offer(candidate);
}

void CSearchEngine::PushCell(int row, int column, const RPoint& centre) {
  CTableauCell cell = m_Tableau.Cell(row, column);
  cell.m_Priority = centre.SquaredDistance(cell.m_Rect);
  const double reach = 1 + kReachSlack + 16 * DBL_EPSILON * (std::fabs(centre.x) + std::fabs(centre.y));
  // Written as a negation so that a NaN priority is dropped as well.
  if (!(cell.m_Priority <= reach * reach)) return;
  m_CellQueue.push_back(cell);
  // The reversed comparison puts the nearest cell on top; it must order cells as the one in Search
  // does, since both work on the same heap.
  std::push_heap(m_CellQueue.begin(), m_CellQueue.end(),
                 [](const CTableauCell& a, const CTableauCell& b) { return a.m_Priority > b.m_Priority; });
}

bool CSearchEngine::Search(const RPoint& p, std::vector<CDatum>& out) {
  std::vector<CDatum>& list = m_pData->Active();
  if (m_Rules.sectorSearch == 0) {
    out = list;
    return true;
  }

  const RPoint centre = m_Anisotropy.Transform(p);
  for (CSearchSector& s : m_Sectors) {
    // Cleared before UpdateBox, which would otherwise size the box from the previous point's
    // candidates.
    s.m_Candidates.clear();
    s.m_Centre = centre;
    s.UpdateBox();
  }

  auto later = [](const CTableauCell& a, const CTableauCell& b) { return a.m_Priority > b.m_Priority; };
  m_CellQueue.clear();
  CTableauCell start = m_Tableau.Locate(centre);
  const int r0 = start.m_Row, c0 = start.m_Column;
  start.m_Priority = 0;
  m_CellQueue.push_back(start);
  const int lastRow = m_Tableau.Rows() - 1, lastColumn = m_Tableau.Columns() - 1;

  // Cells come out nearest first, so the sectors tend to fill early and their shrinking boxes rule
  // out the cells farther away.
  while (!m_CellQueue.empty()) {
    std::pop_heap(m_CellQueue.begin(), m_CellQueue.end(), later);
    const CTableauCell cell = m_CellQueue.back();
    m_CellQueue.pop_back();

    // Dropped when it meets no sector's box; else the limit stays 1 until
    // every sector is full.
    bool meets = false;
    double farthest = 0;
    for (const CSearchSector& s : m_Sectors) {
      const RRect& b = s.m_Box;
      if (cell.m_Rect.xMin <= b.xMax && cell.m_Rect.xMax >= b.xMin && cell.m_Rect.yMin <= b.yMax &&
          cell.m_Rect.yMax >= b.yMin)
        meets = true;
      // One sector that is not full keeps this infinite. Once all are full, tops of 0.2 and 0.5
      // give a limit of 0.5, beyond which no sector would accept a datum.
      farthest = std::max(farthest, s.IsFull() ? s.m_Candidates.front().m_Distance : kInfinity);
    }
    // A dropped cell is not expanded either.
    if (!meets) continue;
    const double limit = std::min(1.0, farthest);

    for (int i = cell.m_First; i < cell.m_Last; ++i) {
      const CDatum& q = list[static_cast<size_t>(i)];
      const double d = SquaredDistance(p, RPoint(q.X(), q.Y()));
      // Equality is let through so that the position can settle ties. The distance comes from map
      // coordinates, the angle from transformed ones.
      if (d <= limit) Offer(CSearchCandidate{d, centre.DiamondAngleTo(m_Transformed[static_cast<size_t>(i)]), &q, i});
    }

    // Expansion: the start column grows up and down, each cell of it grows
    // its row to both sides.
    const int r = cell.m_Row, c = cell.m_Column;
    // Each cell has just one cell that pushes it, so no visited marks are needed. From a start at
    // row 2, column 3, cell (2, 2) pushes only (2, 1), while (1, 3) pushes (1, 2), (1, 4) and (0,
    // 3).
    if (c <= c0) {
      if (c > 0) PushCell(r, c - 1, centre);
      if (c < c0) continue;
    }
    if (c < lastColumn) PushCell(r, c + 1, centre);
    if (c == c0) {
      if (r <= r0) {
        if (r > 0) PushCell(r - 1, c, centre);
        if (r < r0) continue;
      }
      if (r < lastRow) PushCell(r + 1, c, centre);
    }
  }

  std::vector<CDatum>& points = m_BreakLinePoints.Active();
  points.clear();
  const int n = static_cast<int>(list.size());
  for (const CBreakLine& b : m_BreakLines) {
    const CDatum r = b.Representative(p, m_Anisotropy);
    const double d = SquaredDistance(p, RPoint(r.X(), r.Y()));
    if (!(d <= 1)) continue;
    points.push_back(r);
    // With 100 active data the first breakline point gets position 100, so it loses ties to every
    // datum.
    const int position = n + static_cast<int>(points.size()) - 1;
    Offer(CSearchCandidate{d, centre.DiamondAngleTo(m_Anisotropy.Transform(RPoint(r.X(), r.Y()))), &points.back(),
                           position});
  }

  int empty = 0;
  size_t found = 0;
  for (const CSearchSector& s : m_Sectors) {
    empty += s.m_Candidates.empty();
    found += s.m_Candidates.size();
  }
  // Both tests come before out is touched, which leaves it unchanged on failure. found counts what
  // the sectors kept, not all data in the ellipse: four sectors of two can never reach a minimum
  // of 10.
  if (empty > m_Rules.maxEmptySectors) return false;
  if (found < static_cast<size_t>(m_Rules.minTotalData)) return false;

  out.clear();
  const size_t maxTotal = static_cast<size_t>(m_Rules.maxTotalData);
  // Merges the sectors into one max-heap of the nearest maxTotal candidates. Emptying it yields
  // the farthest first, whereas the other branch goes sector by sector, so the order of out
  // differs between the two.
  if (found > maxTotal) {
    m_Kept.clear();
    for (CSearchSector& s : m_Sectors) {
      while (!s.m_Candidates.empty()) {
        std::pop_heap(s.m_Candidates.begin(), s.m_Candidates.end());
        const CSearchCandidate candidate = s.m_Candidates.back();
        s.m_Candidates.pop_back();
        if (m_Kept.size() < maxTotal) {
          m_Kept.push_back(candidate);
          std::push_heap(m_Kept.begin(), m_Kept.end());
        } else if (candidate < m_Kept.front()) {
          std::pop_heap(m_Kept.begin(), m_Kept.end());
          m_Kept.back() = candidate;
          std::push_heap(m_Kept.begin(), m_Kept.end());
        }
      }
    }
    out.reserve(m_Kept.size());
    while (!m_Kept.empty()) {
      std::pop_heap(m_Kept.begin(), m_Kept.end());
      out.push_back(*m_Kept.back().m_pDatum);
      m_Kept.pop_back();
    }
  } else {
    out.reserve(found);
    for (CSearchSector& s : m_Sectors) {
      while (!s.m_Candidates.empty()) {
        std::pop_heap(s.m_Candidates.begin(), s.m_Candidates.end());
        out.push_back(*s.m_Candidates.back().m_pDatum);
        s.m_Candidates.pop_back();
      }
    }
  }
  return true;
}

// The active list must still be in the order Initialize left it in, because the tableau report
// prints positions in it.
void CSearchEngine::GenerateReport(CGrdReport& report) const {
  m_Domain.GenerateReport(&report);
  m_Tableau.GenerateReport(report, *m_pData);
}

}  // namespace grd
