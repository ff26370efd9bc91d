/*
 * Inserts numbers, keyed texts and points into vectors that are kept sorted. Each function
 * supplies a comparison of the new value with element i, and the search template in the header
 * turns it into a position or reports an equal element. The vector must already be in the order
 * that the comparison describes, because the binary search discards half of the remaining range on
 * each answer.
 */
#include "base/SortedVector.h"

#include <cctype>

namespace sorted_detail {

int CompareText(std::string_view a, std::string_view b, bool noCase) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // The casts keep bytes above 127 non-negative, as std::tolower requires, and make them sort
    // after the ASCII characters.
    int ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (noCase) {
      ca = std::tolower(ca);
      cb = std::tolower(cb);
    }
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter goes first: "ab" before "abc".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace sorted_detail

bool SortedInsertUnsigned(std::vector<uint32_t>& vec, uint32_t value, bool ascending, bool allowDuplicates) {
  return sorted_detail::InsertNumber(vec, value, ascending, allowDuplicates);
}

bool SortedInsertInt(std::vector<int32_t>& vec, int32_t value, bool ascending, bool allowDuplicates) {
  return sorted_detail::InsertNumber(vec, value, ascending, allowDuplicates);
}

bool SortedInsertDouble(std::vector<double>& vec, double value, bool ascending, bool allowDuplicates) {
  return sorted_detail::InsertNumber(vec, value, ascending, allowDuplicates);
}

int SortedInsertKeyed(std::vector<SortedKeyEntry>& vec, const std::string& key, const GPOINT& pos,
                      bool allowDuplicates, bool noCase, bool insert) {
  auto cmp = [&](size_t i) { return sorted_detail::CompareText(key, vec[i].key, noCase); };
  size_t at;
  if (sorted_detail::Search(vec, cmp, allowDuplicates, &at) == sorted_detail::Place::kInsert && insert)
    vec.insert(vec.begin() + at, SortedKeyEntry{key, pos});
  return static_cast<int>(at);
}

bool SortedInsertPoint(std::vector<GPOINT>& vec, const GPOINT& p, bool allowDuplicates) {
  constexpr double kTol = 1e-6;
  // Rows within kTol count as the same y, so x decides: (3, 5.0000005) against (4, 5) gives -1.
  auto cmp = [&](size_t i) {
    const GPOINT& e = vec[i];
    if (p.y < e.y - kTol) return -1;
    if (p.y > e.y + kTol) return 1;
    if (p.x < e.x - kTol) return -1;
    if (p.x > e.x + kTol) return 1;
    return 0;
  };
  // This needs both coordinates beyond the last element; a greater y alone still goes through the
  // search.
  auto toEnd = [&](size_t last) { return p.x > vec[last].x + kTol && p.y > vec[last].y + kTol; };
  size_t at;
  if (sorted_detail::Search(vec, cmp, toEnd, allowDuplicates, &at) == sorted_detail::Place::kDuplicate)
    return false;
  vec.insert(vec.begin() + at, p);
  return true;
}
