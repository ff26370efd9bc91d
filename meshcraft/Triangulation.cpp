/*
 * Interpolates scattered data linearly over a Delaunay mesh, either onto a grid or at validation
 * points. The mesh is built from anisotropy-transformed records, but each triangle's plane is set
 * up in the original data coordinates, so the anisotropy decides which data form a triangle and
 * not how heights are measured inside it. Mesh vertices lead to records, and a record's index
 * leads back to the active data. Gridding walks the triangles and fills the nodes each one covers;
 * cross-validation rebuilds the mesh for each point without the data its rules exclude, then looks
 * for the triangle around that point.
 */
#include "meshcraft/Triangulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "meshcraft/Anisotropy.h"
#include "meshcraft/DataStats.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GridFrame.h"

namespace grd {

// When leaveOut is given, rules must be given too, since it is dereferenced for each datum.
double MakeTriRecords(const CData& data, const CAnisotropy& anisotropy, const CResult* leaveOut,
                      const CCrossValidationRules* rules, std::vector<TriPoint>& records) {
  records.clear();
  const std::vector<CDatum>& active = data.Active();
  records.reserve(active.size());
  for (size_t i = 0; i < active.size(); ++i) {
    const CDatum& d = active[i];
    if (leaveOut && IsLeftOut(d, *leaveOut, *rules)) continue;
    const RPoint t = anisotropy.Transform(RPoint(d.X(), d.Y()));
    // The index is the position in data.Active(), not in records, so it still finds the original
    // coordinates and z when some data were skipped.
    records.push_back(TriPoint{t.x, t.y, static_cast<int>(i)});
  }
  return PrepareTriPoints(records);
}

namespace {

// The plane of one triangle in coordinates relative to its lower-left corner.
struct TrianglePlane {
  // Corner offsets and the coefficients of z = a X + b Y + c are all relative to (xmin, ymin).
  // Callers must subtract that corner before calling Contains or Value; the small offsets keep
  // rounding low when map coordinates are large.
  double xmin, ymin;
  double dx[3], dy[3];
  double a, b, c;

  // False for a degenerate triangle.
  bool Set(const CDatum& p0, const CDatum& p1, const CDatum& p2) {
    const CDatum* p[3] = {&p0, &p1, &p2};
    xmin = std::min(std::min(p0.X(), p1.X()), p2.X());
    ymin = std::min(std::min(p0.Y(), p1.Y()), p2.Y());
    double z[3];
    for (int k = 0; k < 3; ++k) {
      dx[k] = p[k]->X() - xmin;
      dy[k] = p[k]->Y() - ymin;
      z[k] = p[k]->Z();
    }
    // D is twice the signed area, positive for counter-clockwise corners. Corners (10, 20), (11,
    // 20), (10, 21) with z = 1, 2, 3 give D = 1, a = 1, b = 2, c = 1, hence 1.75 at the offset
    // (0.25, 0.25).
    double D = dx[0] * (dy[1] - dy[2]) + dx[1] * (dy[2] - dy[0]) + dx[2] * (dy[0] - dy[1]);
    if (std::fabs(D) < GRD_TINY) return false;
    // Contains assumes counter-clockwise corners. Swapping two of them turns the order round, and
    // z has to move along or the heights would belong to the wrong corners.
    if (D < 0) {
      std::swap(dx[0], dx[2]);
      std::swap(dy[0], dy[2]);
      std::swap(z[0], z[2]);
      D = -D;
    }
    a = (z[0] * (dy[1] - dy[2]) + z[1] * (dy[2] - dy[0]) + z[2] * (dy[0] - dy[1])) / D;
    b = (dx[0] * (z[1] - z[2]) + dx[1] * (z[2] - z[0]) + dx[2] * (z[0] - z[1])) / D;
    c = (dx[0] * (dy[1] * z[2] - dy[2] * z[1]) + dx[1] * (dy[2] * z[0] - dy[0] * z[2]) +
         dx[2] * (dy[0] * z[1] - dy[1] * z[0])) / D;
    return true;
  }
  // Edges included.
  bool Contains(double X, double Y) const {
    // Each line asks whether the point lies on or to the left of one edge. Equality counts as
    // inside, so a node on an edge shared by two triangles is accepted by both.
    return (dx[1] - X) * (Y - dy[0]) >= (X - dx[0]) * (dy[1] - Y) &&
           (dx[2] - X) * (Y - dy[1]) >= (X - dx[1]) * (dy[2] - Y) &&
           (dx[0] - X) * (Y - dy[2]) >= (X - dx[2]) * (dy[0] - Y);
  }
  double Value(double X, double Y) const { return a * X + b * Y + c; }
};

// trunc((v - lo) * (n - 1) / span), kept inside the int range.
int CandidateIndex(double v, double lo, double span, int n) { return TruncNodeIndex((v - lo) * (n - 1) / span); }

}  // namespace

void CheckTriArguments(CData& data, double angle, double ratio, const char* file) {
  CheckData(data, 3, file);
  CheckAngle(angle, file);
  CheckRatio(ratio, file);
}

int TruncNodeIndex(double t) {
  // The comparisons are negated so that NaN, which fails every ordering test, is caught before the
  // cast; casting it or an out-of-range value to int is undefined. In range, 2.9 gives 2 and -0.7
  // gives 0.
  if (!(t > -1e9)) return -1000000000;
  if (!(t < 1e9)) return 1000000000;
  return static_cast<int>(t);
}

bool Triangulation_Grid(CGrid& grid, CData& data, double angle, double ratio, CTriangulation* triangulation) {
  CheckGridGeometry(grid, 1, __FILE__);
  CheckTriArguments(data, angle, ratio, __FILE__);
  if (!CheckGridSpacing(grid)) return false;

  CGrdProgress progress("Gridding using Delaunay triangulation: initializing...", 3, 300);
  progress.Restart();
  const CAnisotropy anisotropy(angle, ratio);
  std::vector<TriPoint> records;
  MakeTriRecords(data, anisotropy, nullptr, nullptr, records);
  CDelaunayMesh mesh;
  if (!mesh.Build(records, progress, true)) return false;
  // Exported before the grid is filled, so the caller has the triangulation even if the filling is
  // cancelled.
  if (triangulation) ExportTriangulation(mesh, data, records, *triangulation);

  progress.SetText("Gridding using Delaunay triangulation: filling the grid...");
  progress.Restart();
  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  const double xMin = grid.GetXMin(), xMax = grid.GetXMax(), yMin = grid.GetYMin(), yMax = grid.GetYMax();
  const double blank = grid.GetBlankVal();
  // Nodes that no triangle covers keep this blank value.
  for (int i = 0; i < nRow; ++i)
    for (int j = 0; j < nCol; ++j) grid.SetNode(i, j, blank);
  std::vector<double> xs(static_cast<size_t>(nCol)), ys(static_cast<size_t>(nRow));
  // Each coordinate is weighted from both limits instead of adding steps, so rounding does not
  // build up: 5 columns over 0 to 8 put column 1 at (3 * 0 + 1 * 8) / 4 = 2.
  for (int j = 0; j < nCol; ++j) xs[static_cast<size_t>(j)] = ((nCol - 1 - j) * xMin + j * xMax) / (nCol - 1);
  for (int i = 0; i < nRow; ++i) ys[static_cast<size_t>(i)] = ((nRow - 1 - i) * yMin + i * yMax) / (nRow - 1);

  const std::vector<CDatum>& active = data.Active();
  const int total = nRow * nCol;
  int settings = 0;
  for (const TriIndices& t : mesh.triangles) {
    const CDatum& p0 = active[static_cast<size_t>(records[static_cast<size_t>(t.v[0])].index)];
    const CDatum& p1 = active[static_cast<size_t>(records[static_cast<size_t>(t.v[1])].index)];
    const CDatum& p2 = active[static_cast<size_t>(records[static_cast<size_t>(t.v[2])].index)];
    TrianglePlane plane;
    if (!plane.Set(p0, p1, p2)) continue;
    const double txmin = plane.xmin, tymin = plane.ymin;
    const double txmax = std::max(std::max(p0.X(), p1.X()), p2.X());
    const double tymax = std::max(std::max(p0.Y(), p1.Y()), p2.Y());
    // The ranges may be one node too wide, and Contains decides. With 11 columns over 0 to 10, a
    // triangle from 2.3 to 4.7 gives columns 2 to 5, of which 2 and 5 are then rejected. A
    // triangle well outside the grid gives an empty range.
    const int c0 = std::max(0, CandidateIndex(txmin, xMin, xMax - xMin, nCol));
    const int c1 = std::min(nCol - 1, CandidateIndex(txmax, xMin, xMax - xMin, nCol) + 1);
    const int r0 = std::max(0, CandidateIndex(tymin, yMin, yMax - yMin, nRow));
    const int r1 = std::min(nRow - 1, CandidateIndex(tymax, yMin, yMax - yMin, nRow) + 1);
    for (int i = r0; i <= r1; ++i) {
      const double Y = ys[static_cast<size_t>(i)] - tymin;
      for (int j = c0; j <= c1; ++j) {
        const double X = xs[static_cast<size_t>(j)] - txmin;
        if (plane.Contains(X, Y)) {
          grid.SetNode(i, j, plane.Value(X, Y));
          // Counts writes, not distinct nodes: a node on a shared edge is written once per
          // triangle, and the last one stands.
          ++settings;
        }
      }
    }
    if (!progress.SetProgress(settings, total)) return false;
  }
  return true;
}

bool Triangulation_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data, double angle,
                                   double ratio) {
  GRD_FRAME_CHECK(rules.IsValid());
  CheckTriArguments(data, angle, ratio, __FILE__);
  if (!SelectValidationPoints(results, data, rules)) return false;

  CGrdProgress progress("Cross-validation using Delaunay triangulation...", 3, 300);
  progress.Restart();
  const CAnisotropy anisotropy(angle, ratio);
  const std::vector<CDatum>& active = data.Active();
  return CrossValidateOnMeshes(
      results, rules, data, anisotropy, progress, "Cross-validation using Delaunay triangulation",
      [&](CResult& r, const CDelaunayMesh& mesh, const std::vector<TriPoint>& records, double) {
        bool found = false;
        // The first triangle that contains the point settles it. The search uses the original
        // coordinates, like the planes.
        for (const TriIndices& t : mesh.triangles) {
          TrianglePlane plane;
          if (!plane.Set(active[static_cast<size_t>(records[static_cast<size_t>(t.v[0])].index)],
                         active[static_cast<size_t>(records[static_cast<size_t>(t.v[1])].index)],
                         active[static_cast<size_t>(records[static_cast<size_t>(t.v[2])].index)]))
            continue;
          const double X = r.X() - plane.xmin, Y = r.Y() - plane.ymin;
          if (!plane.Contains(X, Y)) continue;
          const double e = plane.Value(X, Y);
          r.E(e);
          // Estimate minus measured value, so 5.2 against 5 leaves +0.2.
          r.R(e - r.Z());
          r.N(3);
          found = true;
          break;
        }
        // The point lies in none of the usable triangles, for instance outside the hull of the
        // remaining data. This code differs from the -3 set when no mesh could be made.
        if (!found) r.Deactivate(-1);
      });
}

bool CrossValidateOnMeshes(CResults& results, CCrossValidationRules& rules, const CData& data,
                           const CAnisotropy& anisotropy, CGrdProgress& progress, const char* caption,
                           const TriEstimate& estimate) {
  std::vector<CResult>& all = results.Results();
  const int n = static_cast<int>(all.size());
  std::vector<TriPoint> records;
  char text[256];
  for (int k = 0; k < n; ++k) {
    CResult& r = all[static_cast<size_t>(k)];
    std::snprintf(text, sizeof text, "%s: point %d of %d", caption, k, n);
    progress.SetText(text);
    const double scale = MakeTriRecords(data, anisotropy, &r, &rules, records);
    // The exclusions change with the point, so each one gets a fresh mesh. The mesh and records
    // passed to estimate last for this iteration only and must not be kept.
    CDelaunayMesh mesh;
    // Too few or collinear data left by the exclusions: this point only
    // cannot be estimated.
    if (records.size() < 3) {
      r.Deactivate(-3);
    } else if (!mesh.Build(records, progress, false)) {
      // Only the outcome NO_TRIANGLE is a matter of this one point; any other failed build ends
      // the whole run.
      if (mesh.LastOutcome() != CDelaunayMesh::NO_TRIANGLE) return false;
      r.Deactivate(-3);
    } else {
      estimate(r, mesh, records, scale);
    }
    if (!progress.SetProgress(k, n)) return false;
  }
  return true;
}

}  // namespace grd
