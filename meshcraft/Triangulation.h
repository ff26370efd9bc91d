// Triangulation with linear interpolation: every node inside a Delaunay
// triangle of the data takes the value of the triangle's plane.
#pragma once

#include <functional>
#include <vector>

#include "meshcraft/Anisotropy.h"
#include "meshcraft/CrossValidation.h"
#include "meshcraft/Data.h"
#include "meshcraft/DelaunayTriangulation.h"
#include "meshcraft/Grid.h"

namespace grd {

bool Triangulation_Grid(CGrid& grid, CData& data, double angle, double ratio, CTriangulation* triangulation);
bool Triangulation_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data, double angle,
                                   double ratio);

// Records of the active data (transformed by the anisotropy), prepared for a
// build; with a result, its own datum and its neighbourhood are left out.
// Returns the normalisation scale.
double MakeTriRecords(const CData& data, const CAnisotropy& anisotropy, const CResult* leaveOut,
                      const CCrossValidationRules* rules, std::vector<TriPoint>& records);

// The loop both triangulation methods' cross-validations share: for each
// validation point, the progress text "<caption>: point k of n", the records
// of the other data and their mesh. A point whose remaining data are too few
// or collinear is deactivated (-3); otherwise estimate(result, mesh, records,
// scale) judges it, scale being MakeTriRecords' normalisation scale. False
// when a build fails otherwise or the progress is cancelled.
using TriEstimate =
    std::function<void(CResult&, const CDelaunayMesh&, const std::vector<TriPoint>&, double scale)>;
bool CrossValidateOnMeshes(CResults& results, CCrossValidationRules& rules, const CData& data,
                           const CAnisotropy& anisotropy, CGrdProgress& progress, const char* caption,
                           const TriEstimate& estimate);

// The checks both triangulation methods make of their arguments; file names
// the calling unit in the messages.
void CheckTriArguments(CData& data, double angle, double ratio, const char* file);

// A node index from a coordinate in node units, truncated toward zero and
// kept within +-1e9 (NaN gives the lower bound), so that int arithmetic on it
// cannot overflow.
int TruncNodeIndex(double t);

}  // namespace grd
