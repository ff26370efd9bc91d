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
  std::vector<RECT> bounds;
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
  const double side = std::sqrt(w * h / cells);
  m_nx = static_cast<int>(std::clamp(std::ceil(w / side), 1.0, 4096.0));
  m_ny = static_cast<int>(std::clamp(std::ceil(h / side), 1.0, 4096.0));
  m_left = left;
  m_top = top;
  m_cellW = std::max<long long>(1, (right - left + m_nx) / m_nx);
  m_cellH = std::max<long long>(1, (bottom - top + m_ny) / m_ny);
  const size_t cellCount = static_cast<size_t>(m_nx) * static_cast<size_t>(m_ny);
  std::vector<int> counts(cellCount + 1, 0);
  auto span = [&](const RECT& b, int* x0, int* y0, int* x1, int* y1) {
    *x0 = static_cast<int>((b.left - m_left) / m_cellW);
    *x1 = static_cast<int>((b.right - m_left) / m_cellW);
    *y0 = static_cast<int>((b.top - m_top) / m_cellH);
    *y1 = static_cast<int>((b.bottom - m_top) / m_cellH);
  };
  std::vector<unsigned char> wide(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    const RECT& b = bounds[static_cast<size_t>(i)];
    int x0, y0, x1, y1;
    if (!Normal(b) ||
        (span(b, &x0, &y0, &x1, &y1), static_cast<long long>(x1 - x0 + 1) * (y1 - y0 + 1) > kMostCellsPerObject)) {
      wide[static_cast<size_t>(i)] = 1;
      m_everywhere.push_back(i);
      continue;
    }
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) ++counts[static_cast<size_t>(y) * m_nx + x + 1];
  }
  for (size_t c = 0; c < cellCount; ++c) counts[c + 1] += counts[c];
  m_cellStart = counts;
  m_entries.resize(static_cast<size_t>(counts[cellCount]));
  std::vector<int> fill(counts.begin(), counts.end() - 1);
  for (int i = 0; i < n; ++i) {
    if (wide[static_cast<size_t>(i)]) continue;
    int x0, y0, x1, y1;
    span(bounds[static_cast<size_t>(i)], &x0, &y0, &x1, &y1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) m_entries[static_cast<size_t>(fill[static_cast<size_t>(y) * m_nx + x]++)] = i;
  }
}

bool CPickIndex::Candidates(const RECT& r, std::vector<DisplayObject*>* out) const
{
  out->clear();
  if (!Normal(r)) return false;
  m_scratch.assign(m_everywhere.begin(), m_everywhere.end());
  if (m_nx > 0) {
    const long long right = m_left + m_cellW * m_nx - 1, bottom = m_top + m_cellH * m_ny - 1;
    if (r.right >= m_left && r.left <= right && r.bottom >= m_top && r.top <= bottom) {
      const long long x0 = std::max<long long>(0, (r.left - m_left) / m_cellW);
      const long long x1 = std::min<long long>(m_nx - 1, (static_cast<long long>(r.right) - m_left) / m_cellW);
      const long long y0 = std::max<long long>(0, (r.top - m_top) / m_cellH);
      const long long y1 = std::min<long long>(m_ny - 1, (static_cast<long long>(r.bottom) - m_top) / m_cellH);
      if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMostCellsPerQuery) return false;
      for (long long y = y0; y <= y1; ++y)
        for (long long x = x0; x <= x1; ++x) {
          const size_t c = static_cast<size_t>(y * m_nx + x);
          m_scratch.insert(m_scratch.end(), m_entries.begin() + m_cellStart[c], m_entries.begin() + m_cellStart[c + 1]);
        }
    }
  }
  std::sort(m_scratch.begin(), m_scratch.end(), std::greater<int>());
  m_scratch.erase(std::unique(m_scratch.begin(), m_scratch.end()), m_scratch.end());
  out->reserve(m_scratch.size());
  for (int i : m_scratch) out->push_back(m_objects[static_cast<size_t>(i)]);
  return true;
}
