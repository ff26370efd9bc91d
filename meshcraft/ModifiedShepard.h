// Modified Shepard's method: every datum carries a nodal function, a local
// quadratic (or linear, or constant) surface through it fitted to its
// nearest neighbours, and the surface is the weighted average of the nodal
// functions of the data near a point, each weight vanishing at the datum's
// radius of influence.
#pragma once

#include <vector>

#include "meshcraft/Anisotropy.h"
#include "meshcraft/CrossValidation.h"
#include "meshcraft/Data.h"
#include "meshcraft/Grid.h"

namespace grd {

// The parameters of one run, shared by its nodal functions. Each run holds
// its own, so runs on different threads do not meet.
class CShepardParameters {
 public:
  // Raises the internal error for a degenerate anisotropy.
  CShepardParameters(double smoothing, double angle, double range1, double range2);
  double Smoothing() const { return m_Smoothing; }
  const CAnisotropy& Anisotropy() const { return m_Anisotropy; }
  // Width and height of the box around the ellipse of radius 1 (times Rw).
  double BoxWidthFactor() const { return m_FX; }
  double BoxHeightFactor() const { return m_FY; }

 private:
  double m_Smoothing;
  CAnisotropy m_Anisotropy;
  double m_FX, m_FY;
};

class CNodalFunction {
 public:
  // The datum's function from its quadratic and weighting neighbour lists
  // (both found at its location; the datum itself among them).
  void Build(const CDatum& datum, const std::vector<CDatum>& quadratic, const std::vector<CDatum>& weighting,
             const CShepardParameters& run);
  // Qk at (x, y).
  double Value(double x, double y, const CShepardParameters& run) const;
  // The averaging weight at (x, y); 0 at or beyond the radius of influence.
  double Weight(double x, double y, const CShepardParameters& run) const;
  double RadiusOfInfluence() const { return m_Rw; }
  // c0 (the datum's z) to c5.
  const double* Coefficients() const { return m_C; }

 private:
  double m_X = 0, m_Y = 0;
  double m_C[6] = {0, 0, 0, 0, 0, 0};
  double m_Rw = 0;
};

// smoothing: 0 .. FLT_MAX; quadraticNeighbors, weightingNeighbors: 1 .. 32766;
// angle: -360 .. 360; range1, range2: at least FLT_MIN.
bool ModifiedShepard_Grid(CGrid& grid, CData& data, double smoothing, int quadraticNeighbors,
                          int weightingNeighbors, double angle, double range1, double range2);
bool ModifiedShepard_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data, double smoothing,
                                     int quadraticNeighbors, int weightingNeighbors, double angle, double range1,
                                     double range2);

}  // namespace grd
