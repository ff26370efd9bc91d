// Volume between an upper and a lower surface, each a grid or a horizontal
// level, over the nodes of the grid(s): net volumes by three quadrature
// rules, cut and fill, planar areas above and below zero difference, the
// blanked planar area and the surface areas of the difference surface.
#pragma once

#include "meshcraft/Grid.h"

namespace grd {

class CGrdReport;

class CGridVolume {
 public:
  enum {
    VOL_TRAPEZOID, VOL_SIMPSON, VOL_SIMPSON38, VOL_CUT, VOL_FILL, AREA_POSITIVE, AREA_NEGATIVE,
    SURFACE_POSITIVE, SURFACE_NEGATIVE, AREA_BLANKED, RESULT_COUNT
  };

  // Either grid may be null: its level is used instead. The grids are not
  // owned and must outlive the computation.
  CGridVolume(CGrid* upper, double upperLevel, CGrid* lower, double lowerLevel, double zScale);
  CGridVolume(const CGridVolume&) = default;
  CGridVolume& operator=(const CGridVolume&) = default;

  // Computes every result; false after a reported validation failure or a
  // cancel (the results then hold the partial sums of the rows done). The
  // grids are only read, unless storeDifference is set: then the working
  // grid (lower when given, else upper) receives the difference surface
  // upper - lower, blank where either is blank.
  bool Compute(bool storeDifference = false);
  // False before a successful Compute.
  bool GetResults(double results[RESULT_COUNT]) const;
  bool GenerateReport(CGrdReport& report) const;

 private:
  bool computed;
  CGrid* upper;
  CGrid* lower;
  double upperLevel;
  double lowerLevel;
  double results[RESULT_COUNT];
  double zScale;
};

namespace detail {

// Quadrature weights for n nodes: the rule's integral at spacing h is
// factor x h x the weighted sum (factors 1/2, 1/3 and 3/8).
void TrapezoidWeights(int n, double* w);
void SimpsonWeights(int n, double* w);
void Simpson38Weights(int n, double* w);

// Exact integrals of the positive and negative parts of a linear function
// over a right half cell (area 1/2 in cell units) with the value p at the
// right angle and q, r at the other corners; blank corners count as 0 and
// give no areas.
struct CutFill {
  double cut = 0, fill = 0, positiveArea = 0, negativeArea = 0;
};
CutFill TriangleCutFill(double p, double q, double r, double blank);

}  // namespace detail
}  // namespace grd
