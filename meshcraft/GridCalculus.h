// Surfaces derived from a grid: local derivatives, curvatures, slope and
// aspect, cumulative volume, and the periodogram and correlogram of the whole
// surface.
#pragma once

#include "meshcraft/Grid.h"

namespace grd {

// Works on one pair of grids: each operation reads the input and rewrites
// the output's nodes and limits. The output must have the input's size (the
// constructor checks it); give it the input's blank value, because blank
// output nodes are written with the input's. Its file name, format, faults
// and rotation stay as they are. The output may be the input itself.
//
// Every operation returns true when the whole output was written and false
// when the user cancelled through the progress callback.
class CGridCalculus {
 public:
  // Internal error (thrown) unless the input has more than 2 rows and
  // columns, the output the same size, the input increasing x and y limits
  // and both grids nodes.
  CGridCalculus(CGrid& input, CGrid& output);

  // Curvatures; nodes whose gradient is below minGradient are blank.
  bool ComputeProfileCurvature(double minGradient);
  bool ComputePlanCurvature(double minGradient);
  bool ComputeTangentialCurvature(double minGradient);
  bool ComputeGradientOperator();
  bool ComputeLaplacianOperator();
  bool ComputeBiharmonicOperator();
  // The volume under the surface from (xMin, yMin) to each node.
  bool ComputeIntegratedVolume();
  // Slope in degrees.
  bool ComputeTerrainSlope();
  // The azimuth the slope faces, degrees clockwise from +y, in (0, 360].
  bool ComputeTerrainAspect(double minGradient);
  // Angles in degrees from +x towards +y.
  bool ComputeDirectionalFirstDerivative(double angle);
  bool ComputeDirectionalSecondDerivative(double angle);
  bool ComputeDirectionalCurvature(double angle);

  // Power spectrum over frequency, with frequency zero in the middle node;
  // false also when the input has no non-blank node.
  bool ComputeGridPeriodogram();
  // Autocorrelation over lag, with lag zero in the middle node; false also
  // when the input has no non-blank node or is constant.
  bool ComputeGridCorrelogram();

 private:
  CGrid& m_input;
  CGrid& m_output;
};

}  // namespace grd
