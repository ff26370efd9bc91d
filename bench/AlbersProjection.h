// The Albers equal-area projection over the conterminous United States, as
// the map benchmarks project their documents.
#pragma once

#include "projection/Projection.h"

inline CProjection ConterminousAlbers()
{
  CProjection p;
  p.params.type = kProjAlbers;
  p.params.centralLat = 23;
  p.params.centralLon = -96;
  p.params.latOf1stPt = 29.5;
  p.params.latOf2ndPt = 45.5;
  return p;
}
