// Test support of the document reprojection: the Albers projection of the
// conterminous United States that the fixtures convert to.
#pragma once

#include "projection/Projection.h"

namespace reprojecttest {

inline CProjection Albers()
{
  CProjection p;
  p.params.type = kProjAlbers;
  p.params.centralLat = 23;
  p.params.centralLon = -96;
  p.params.latOf1stPt = 29.5;
  p.params.latOf2ndPt = 45.5;
  return p;
}

}  // namespace reprojecttest
