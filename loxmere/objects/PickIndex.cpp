/*
 * Sorts a display list's objects into a uniform grid by their bounds and answers rectangle queries
 * from it. A build reads the list once, sizes the grid from the joint extent and the number of
 * objects, then counts and fills the cells in two passes over flat arrays. A query gathers the
 * object numbers of the cells it covers, adds the objects kept outside the grid, and turns the
 * sorted numbers into pointers. Those pointers are the list's own objects, so a build must be
 * repeated once the list changes.
 */
#include "objects/PickIndex.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "objects/DisplayList.h"

namespace {
// An object covering more cells than this is asked for every rectangle
// rather than entered in each cell.
constexpr long long kMostCellsPerObject = 16;
// A rectangle over more cells than this is answered by the walk.
constexpr long long kMostCellsPerQuery = 64;

bool Normal(const RECT& r) { return r.left <= r.right && r.top <= r.bottom; }
}  // namespace

void CPickIndex::Build(const CDisplayList& list)
{
  m_objects.clear();
  m_entries.clear();
  m_everywhere.clear();
  m_objects.reserve(static_cast<size_t>(list.GetCount()));
  std::vector<RECT>& bounds = m_bounds;  // kept: a rebuild reuses the room
  bounds.clear();
  bounds.reserve(static_cast<size_t>(list.GetCount()));
  long long left = LLONG_MAX, top = LLONG_MAX, right = LLONG_MIN, bottom = LLONG_MIN;
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    DisplayObject* o = list.GetNextObject(pos);
    m_objects.push_back(o);
    bounds.push_back(o->m_bounds);
    const RECT& b = o->m_bounds;
    if (!Normal(b)) continue;
    left = std::min<long long>(left, b.left);
    top = std::min<long long>(top, b.top);
    right = std::max<long long>(right, b.right);
    bottom = std::max<long long>(bottom, b.bottom);
  }
  const int n = static_cast<int>(m_objects.size());
  // The limits stay crossed only when no object had normal bounds. With m_nx at 0, Candidates
  // leaves the grid out altogether.
  if (left > right) {
    // No object has normal bounds: every one is asked.
    m_nx = m_ny = 0;
    m_cellStart.assign(1, 0);
    for (int i = 0; i < n; ++i) m_everywhere.push_back(i);
    return;
  }
  // About two objects a cell, cells about as tall as wide.
  const double w = static_cast<double>(right - left + 1), h = static_cast<double>(bottom - top + 1);
  const double cells = std::max(1.0, n / 2.0);
  // Eight objects over 0..99 both ways give 4 cells, a side of 50 and a 2 by 2 grid. The cell
  // width below is then (99 - 0 + 2) / 2 = 50: the extent divided by the columns, rounded up, so
  // the grid reaches the last coordinate.
  const double side = std::sqrt(w * h / cells);
  m_nx = static_cast<int>(std::clamp(std::ceil(w / side), 1.0, 4096.0));
  m_ny = static_cast<int>(std::clamp(std::ceil(h / side), 1.0, 4096.0));
  m_left = left;
  m_top = top;
  m_cellW = std::max<long long>(1, (right - left + m_nx) / m_nx);
  m_cellH = std::max<long long>(1, (bottom - top + m_ny) / m_ny);
  const size_t cellCount = static_cast<size_t>(m_nx) * static_cast<size_t>(m_ny);
  m_perCellW = 1.0 / static_cast<double>(m_cellW);
  m_perCellH = 1.0 / static_cast<double>(m_cellH);
  std::vector<int>& counts = m_cellStart;
  counts.assign(cellCount + 1, 0);
  std::vector<int>& spans = m_spans;
  spans.resize(static_cast<size_t>(n) * 4);
  for (int i = 0; i < n; ++i) {
    const RECT& b = bounds[static_cast<size_t>(i)];
    int* sp = &spans[static_cast<size_t>(i) * 4];
    if (Normal(b)) {
      sp[0] = Column(b.left);
      sp[1] = Row(b.top);
      sp[2] = Column(b.right);
      sp[3] = Row(b.bottom);
    }
    // Abnormal bounds are tested first because their span was not set above. The -1 makes the
    // filling pass skip the object.
    if (!Normal(b) || static_cast<long long>(sp[2] - sp[0] + 1) * (sp[3] - sp[1] + 1) > kMostCellsPerObject) {
      sp[0] = -1;
      m_everywhere.push_back(i);
      continue;
    }
    for (int y = sp[1]; y <= sp[3]; ++y)
      for (int x = sp[0]; x <= sp[2]; ++x) ++counts[static_cast<size_t>(y) * m_nx + x + 1];
  }
  // Counts were entered one place up, so the running sum makes them starts: 0, 2, 0, 1 becomes 0,
  // 2, 2, 3, the second cell being empty.
  for (size_t c = 0; c < cellCount; ++c) counts[c + 1] += counts[c];
  m_entries.resize(static_cast<size_t>(counts[cellCount]));
  std::vector<int>& fill = m_fill;
  // Filling advances a copy, since m_cellStart must keep the starts for Candidates.
  fill.assign(counts.begin(), counts.end() - 1);
  for (int i = 0; i < n; ++i) {
    const int* sp = &spans[static_cast<size_t>(i) * 4];
    if (sp[0] < 0) continue;
    for (int y = sp[1]; y <= sp[3]; ++y)
      for (int x = sp[0]; x <= sp[2]; ++x) m_entries[static_cast<size_t>(fill[static_cast<size_t>(y) * m_nx + x]++)] = i;
  }
}

int CPickIndex::Column(long long x) const
{
  const double c = std::floor(static_cast<double>(x - m_left) * m_perCellW);
  return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(m_nx - 1)));
}

int CPickIndex::Row(long long y) const
{
  const double c = std::floor(static_cast<double>(y - m_top) * m_perCellH);
  return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(m_ny - 1)));
}

bool CPickIndex::Candidates(const RECT& r, std::vector<DisplayObject*>* out) const
{
  out->clear();
  if (!Normal(r)) return false;
  m_scratch.assign(m_everywhere.begin(), m_everywhere.end());
  if (m_nx > 0) {
    const long long right = m_left + m_cellW * m_nx - 1, bottom = m_top + m_cellH * m_ny - 1;
    // Column and Row clamp, so without this test a rectangle outside the grid would collect the
    // objects of its edge cells.
    if (r.right >= m_left && r.left <= right && r.bottom >= m_top && r.top <= bottom) {
      const long long x0 = Column(r.left), x1 = Column(r.right), y0 = Row(r.top), y1 = Row(r.bottom);
      if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMostCellsPerQuery) return false;
      for (long long y = y0; y <= y1; ++y)
        for (long long x = x0; x <= x1; ++x) {
          const size_t c = static_cast<size_t>(y * m_nx + x);
          m_scratch.insert(m_scratch.end(), m_entries.begin() + m_cellStart[c], m_entries.begin() + m_cellStart[c + 1]);
        }
    }
  }
  // An object entered in several cells occurs several times; sorting brings the copies together
  // for unique, and descending order puts the tail first.
  std::sort(m_scratch.begin(), m_scratch.end(), std::greater<int>());
  m_scratch.erase(std::unique(m_scratch.begin(), m_scratch.end()), m_scratch.end());
  out->reserve(m_scratch.size());
  for (int i : m_scratch) out->push_back(m_objects[static_cast<size_t>(i)]);
  return true;
}
