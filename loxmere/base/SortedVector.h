// Sorted contiguous vectors: a binary search finds the position of a new
// element, duplicates are refused or allowed by the caller, and the element
// is inserted with the vector's own insert. The caller keeps one direction
// (ascending or descending) per vector.
//
// With duplicates allowed, an element equal to one that the search hits goes
// before that one (not necessarily before the first of several equal ones).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geom/Rect.h"

// A label text with its position.
struct SortedKeyEntry {
  std::string key;
  GPOINT pos;
};

namespace sorted_detail {

enum class Place { kInsert, kDuplicate };

// cmp(i) < 0 when the new value goes before element i in the vector's
// order, > 0 after it, 0 when equal. toEnd(last) says that the value goes
// after the last element without searching. *pos receives the position (or
// the equal element's index).
template <class Vec, class Cmp, class ToEnd>
Place Search(const Vec& vec, Cmp cmp, ToEnd toEnd, bool allowDuplicates, size_t* pos) {
  if (vec.empty()) {
    *pos = 0;
    return Place::kInsert;
  }
  if (toEnd(vec.size() - 1)) {
    *pos = vec.size();
    return Place::kInsert;
  }
  long lo = 0, hi = static_cast<long>(vec.size()) - 1;
  size_t at = 0;
  while (lo <= hi) {
    const long mid = (lo + hi) / 2;
    const int c = cmp(static_cast<size_t>(mid));
    if (c < 0) {
      hi = mid - 1;
      at = static_cast<size_t>(mid);
    } else if (c > 0) {
      lo = mid + 1;
      at = static_cast<size_t>(lo);
    } else {
      *pos = static_cast<size_t>(mid);
      return allowDuplicates ? Place::kInsert : Place::kDuplicate;
    }
  }
  *pos = at;
  return Place::kInsert;
}

template <class Vec, class Cmp>
Place Search(const Vec& vec, Cmp cmp, bool allowDuplicates, size_t* pos) {
  return Search(vec, cmp, [&](size_t last) { return cmp(last) > 0; }, allowDuplicates, pos);
}

template <class T>
bool InsertNumber(std::vector<T>& vec, T value, bool ascending, bool allowDuplicates) {
  auto cmp = [&](size_t i) {
    const T& e = vec[i];
    const int c = value < e ? -1 : (e < value ? 1 : 0);
    return ascending ? c : -c;
  };
  size_t pos;
  if (Search(vec, cmp, allowDuplicates, &pos) == Place::kInsert) vec.insert(vec.begin() + pos, value);
  return true;
}

int CompareText(std::string_view a, std::string_view b, bool noCase);

}  // namespace sorted_detail

bool SortedInsertUnsigned(std::vector<uint32_t>& vec, uint32_t value, bool ascending, bool allowDuplicates);
bool SortedInsertInt(std::vector<int32_t>& vec, int32_t value, bool ascending, bool allowDuplicates);
bool SortedInsertDouble(std::vector<double>& vec, double value, bool ascending, bool allowDuplicates);

// Returns the position found (the equal element's index when refused); the
// text is put there only when insert is set. Any string type that converts
// to std::string_view (std::string, CString) may be the element.
template <class S>
int SortedInsertString(std::vector<S>& vec, const S& text, bool ascending, bool allowDuplicates, bool noCase,
                       bool insert) {
  const std::string_view t = text;
  auto cmp = [&](size_t i) {
    const int c = sorted_detail::CompareText(t, std::string_view(vec[i]), noCase);
    return ascending ? c : -c;
  };
  size_t pos;
  if (sorted_detail::Search(vec, cmp, allowDuplicates, &pos) == sorted_detail::Place::kInsert && insert)
    vec.insert(vec.begin() + pos, text);
  return static_cast<int>(pos);
}

// Ascending by key; the position as for SortedInsertString.
int SortedInsertKeyed(std::vector<SortedKeyEntry>& vec, const std::string& key, const GPOINT& pos,
                      bool allowDuplicates, bool noCase, bool insert);

// Ascending by y, then x, each with the tolerance 1e-6; false when refused
// as a duplicate.
bool SortedInsertPoint(std::vector<GPOINT>& vec, const GPOINT& p, bool allowDuplicates);
