// A static k-d tree over points in two or three dimensions (planar
// positions with z = 0, or unit vectors on the sphere) for nearest-point
// searches that are asked many times over the same points: finding the
// closest neighbour, picking the object nearest to the mouse.
//
// The tree only prunes; the caller's key function decides. A search visits
// every entry whose Euclidean distance from the query could be as small as
// the best key found so far, so keys that agree with the squared Euclidean
// distance (up to a rounding slack) give exactly the entry a plain scan in
// entry order would: the smallest key, ties to the smallest order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

class CPointIndex {
 public:
  struct Entry {
    double p[3] = {0, 0, 0};
    int order = 0;  // the rank of the entry in scan order (ties go to the smaller)
  };

  CPointIndex() = default;
  explicit CPointIndex(std::vector<Entry> entries, int dimensions = 3) { Build(std::move(entries), dimensions); }

  // dimensions: 2 for planar positions (z unused), 3 for unit vectors.
  void Build(std::vector<Entry> entries, int dimensions = 3)
  {
    m_entries = std::move(entries);
    m_axis.assign(m_entries.size(), 0);
    m_dimensions = dimensions == 2 ? 2 : 3;
    Split(0, static_cast<int>(m_entries.size()), 0);
  }
  int Size() const { return static_cast<int>(m_entries.size()); }
  bool Empty() const { return m_entries.empty(); }
  const Entry& At(int i) const { return m_entries[static_cast<size_t>(i)]; }

  // The entry with the smallest key(i) among those for which key(i) is
  // below 1e300 (return 1e300 to skip an entry); ties to the smaller order.
  // slack: how far below the squared Euclidean distance a key may be.
  // -1 when no entry qualifies; *bestKey the key found (1e300 for none).
  template <class Key>
  int Nearest(const double q[3], Key&& key, double* bestKey = nullptr, double slack = 1e-15) const
  {
    Search search{q, slack, 1e300, -1, -1};
    Visit(0, static_cast<int>(m_entries.size()), search, key);
    if (bestKey) *bestKey = search.best;
    return search.index;
  }

 private:
  struct Search {
    const double* q;
    double slack;
    double best;
    int index;
    int order;
  };

  // The axes in turn, the median at the middle of each range.
  void Split(int lo, int hi, int depth)
  {
    while (hi - lo > 1) {
      const int axis = depth % m_dimensions;
      const int mid = lo + (hi - lo) / 2;
      std::nth_element(m_entries.begin() + lo, m_entries.begin() + mid, m_entries.begin() + hi,
                       [axis](const Entry& a, const Entry& b) { return a.p[axis] < b.p[axis]; });
      m_axis[static_cast<size_t>(mid)] = static_cast<uint8_t>(axis);
      ++depth;
      Split(lo, mid, depth);
      lo = mid + 1;
    }
  }

  template <class Key>
  void Visit(int lo, int hi, Search& s, Key& key) const
  {
    while (hi > lo) {
      const int mid = lo + (hi - lo) / 2;
      const Entry& e = m_entries[static_cast<size_t>(mid)];
      const double k = key(mid);
      if (k < 1e300 && (k < s.best || (k == s.best && e.order < s.order))) {
        s.best = k;
        s.index = mid;
        s.order = e.order;
      }
      if (hi - lo == 1) return;
      const int axis = m_axis[static_cast<size_t>(mid)];
      const double d = s.q[axis] - e.p[axis];
      // The near side first; the far side only when it could hold a key as small.
      const bool left = d < 0;
      if (left) Visit(lo, mid, s, key);
      else Visit(mid + 1, hi, s, key);
      if (d * d - s.slack > s.best) return;
      if (left) lo = mid + 1;
      else hi = mid;
    }
  }

  std::vector<Entry> m_entries;
  std::vector<uint8_t> m_axis;
  int m_dimensions = 3;
};
