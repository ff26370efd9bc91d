// Helpers of the interpolation tests: one-sector search rules and the id of
// the internal error an action raises.
#pragma once

#include <functional>

#include "meshcraft/SearchRules.h"
#include "test_support.h"

namespace grdtest {

// One sector over the ellipse of the radii at the angle, the nearest
// maxData of it, at least one.
inline grd::CSearch Ellipse(double r1, double r2, double angle, int maxData) {
  grd::CSearch s;
  s.sectorSearch = 1;
  s.angle = angle;
  s.radius1 = r1;
  s.radius2 = r2;
  s.nSectors = 1;
  s.maxPerSector = maxData;
  s.maxEmptySectors = 0;
  s.minTotalData = 1;
  s.maxTotalData = maxData;
  return s;
}

// The nearest n of everything within 1000.
inline grd::CSearch AllNeighbours(int n) { return Ellipse(1000, 1000, 0, n); }

// The int an action throws (0 when it throws nothing), with reports muted.
inline int ErrorOf(const std::function<void()>& f) {
  ScopedRecorder quiet;
  try {
    f();
  } catch (int id) {
    return id;
  }
  return 0;
}

}  // namespace grdtest
