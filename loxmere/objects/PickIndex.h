// CPickIndex: a grid over the bounds of a display list's objects, so a pick
// asks only the objects whose bounds lie under the point instead of walking
// the whole list. It is built on demand from the list as it stands and
// answers candidates in list order, topmost (tail) first; the list decides
// when it is out of date and builds it again.
#pragma once

#include <vector>

#include "win/types.h"

class DisplayObject;
class CDisplayList;

class CPickIndex {
 public:
  // Reads every object's bounds from the list, head to tail.
  void Build(const CDisplayList& list);
  // The objects whose bounds may meet r, tail first (list order reversed);
  // false when the index cannot tell (r not normal or too large): the caller
  // walks the list.
  bool Candidates(const RECT& r, std::vector<DisplayObject*>* out) const;

  // What the index was built from, for the list's check of it.
  unsigned long generation = 0;
  INT_PTR count = -1;
  void* head = nullptr;
  void* tail = nullptr;

 private:
  // The column or row of a page coordinate, held to the grid: one monotone
  // rule for the objects and the rectangles asked, so an object that meets
  // a rectangle shares a cell with it.
  int Column(long long x) const;
  int Row(long long y) const;

  int m_nx = 0, m_ny = 0;
  double m_perCellW = 1, m_perCellH = 1;
  long long m_left = 0, m_top = 0, m_cellW = 1, m_cellH = 1;
  std::vector<DisplayObject*> m_objects;  // list order
  std::vector<int> m_cellStart;           // m_nx * m_ny + 1 offsets into m_entries
  std::vector<int> m_entries;             // object numbers, ascending within a cell
  std::vector<int> m_everywhere;          // objects asked for every rectangle
  mutable std::vector<int> m_scratch;
  // room the builds reuse
  std::vector<RECT> m_bounds;
  std::vector<int> m_spans;  // x0, y0, x1, y1 an object; x0 -1: asked for every rectangle
  std::vector<int> m_fill;
};
