// The settings the area operations (enclosing areas from curves, the
// difference and division of areas) hand to their worker, and three small
// helpers on index and point vectors they use while building areas.
#pragma once

#include <vector>

#include "VoDivUze3/Attrib.h"
#include "afx/CString.h"
#include "geom/Rect.h"
#include "win/types.h"

struct AreaOperationOptions {
  // The strings start empty; the line and fill start as the program's
  // defaults and then take copies of the given ones (null: the defaults).
  AreaOperationOptions(void* target, const LINEBUNDLE* line, const FILLBUNDLE* fill, int count1, int count2,
                       BYTE flag1, BYTE flag2, BYTE flag3, BYTE flag4, const char* text1, const char* text2,
                       const char* text3, const char* text4, const char* text5, const char* text6,
                       const char* text7, const char* text8, BYTE createFlag);
  ~AreaOperationOptions();
  AreaOperationOptions(const AreaOperationOptions&) = delete;
  AreaOperationOptions& operator=(const AreaOperationOptions&) = delete;

  int count1;
  int count2;
  BYTE flag1, flag2, flag3, flag4;
  CString texts[8];
  LINEBUNDLE line;
  FILLBUNDLE fill;
  void* target;
  BYTE createFlag;
};

// An entry of a table the indexes point into: its count.
struct IndexedCount {
  int count = 0;
};
// True when every entry the indexes name (walked from the last) has a
// count of at least 1, or there are no indexes.
bool AllIndexedEntriesPositive(const std::vector<int>& indexes, const std::vector<IndexedCount>& table);
// True at the first point inside or on the ring.
bool AnyPointInRing(const std::vector<GPOINT>& points, const std::vector<GPOINT>& ring);
// From the last element back: elements above value are decremented; the
// first element equal to value becomes -1 and the walk stops (false). True
// when value was not found.
bool RemoveIndexAndShift(std::vector<int>& indexes, int value);
