/*
 * Interpolates by natural neighbours, working in a space where the anisotropy has been removed. A
 * Delaunay mesh is turned into triangles with circumcircles, and each triangle adds a weighted sum
 * of its corner values, and the weights themselves, to the points inside its circle; the estimate
 * is the quotient of the two totals. Gridding walks the triangles and updates the nodes under each
 * one, while cross-validation walks the triangles for one point at a time. In both, a point whose
 * geometry breaks down is shifted slightly and accumulated again from zero, for at most ten
 * rounds.
 */
#include "meshcraft/NaturalNeighbor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "meshcraft/Anisotropy.h"
#include "meshcraft/DataStats.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/Triangulation.h"
#include "meshcraft/WorkArrays.h"
#include "win/crt.h"

namespace grd {
namespace {

// A node collects weights while OPEN. FINAL keeps its totals, JITTER asks for a shifted position
// and a fresh start, and EXTERIOR stays blank. Nothing sets OPEN before the first pass, so it has
// to be the zero that a new state array holds.
enum NodeState : unsigned char { OPEN = 0, FINAL = 1, JITTER = 2, EXTERIOR = 3 };

// One Delaunay triangle in transformed space with its circumcircle.
struct NNTriangle {
  RPoint p[3];
  double z[3];
  // 1 for counterclockwise corners and -1 otherwise; it cancels the effect of corner order on the
  // signed areas.
  double sign;
  RCircle circle;
  // Set when the circumradius is above the limit or not a number, as for nearly collinear corners;
  // such a triangle takes no part.
  bool skipped;
};

// What one triangle did to a point's totals. After DEGENERATE the totals are incomplete and the
// caller must clear them before trying again.
enum Contribution { NONE, ADDED, COINCIDENT, DEGENERATE };

RCircle Circle(const RPoint& a, const RPoint& b, const RPoint& c) { return CircumcircleDD(a.x, a.y, b.x, b.y, c.x, c.y); }

// Adds the triangle's share of the node's Sibson coordinates.
Contribution Contribute(const NNTriangle& t, const RPoint& n, double rMax, double coincidence, double& sum,
                        double& weights) {
  for (int k = 0; k < 3; ++k)
    if (t.p[k].SquaredDistance(n) < coincidence) {
      // Assigned, not added: shares from earlier triangles are dropped, so the quotient is exactly
      // this corner's value. The caller must then stop adding to the point.
      sum = t.z[k];
      weights = 1;
      return COINCIDENT;
    }
  if (!t.circle.Contains(n)) return NONE;
  // Each circle replaces one corner by the node. A node almost in line with two corners makes such
  // a circle huge and its centre unreliable, hence the radius limit below.
  const RCircle c1 = Circle(n, t.p[1], t.p[2]), c2 = Circle(n, t.p[2], t.p[0]), c3 = Circle(n, t.p[0], t.p[1]);
  if (c1.radius > rMax || c2.radius > rMax || c3.radius > rMax) return DEGENERATE;
  const RPoint& T = t.circle.centre;
  // Each weight is the signed area between two new centres and the triangle's own centre T.
  // Corners (0,0), (1,0), (0,1) and node (0.25,0.25) give 0.28125, 0.140625 and 0.140625, which is
  // 1/2, 1/4, 1/4 after division by their total. A single weight may be negative when the node is
  // outside the triangle but inside its circle; only the totals over all triangles are meaningful.
  const double w1 = t.sign * SignedArea(c2.centre, c3.centre, T);
  const double w2 = t.sign * SignedArea(c3.centre, c1.centre, T);
  const double w3 = t.sign * SignedArea(c1.centre, c2.centre, T);
  sum += w1 * t.z[0] + w2 * t.z[1] + w3 * t.z[2];
  weights += w1 + w2 + w3;
  return ADDED;
}

void MakeTriangles(const CDelaunayMesh& mesh, const std::vector<TriPoint>& records, const CData& data,
                   const CAnisotropy& anisotropy, double rMax, std::vector<NNTriangle>& out) {
  const std::vector<CDatum>& active = data.Active();
  out.resize(mesh.triangles.size());
  for (size_t i = 0; i < mesh.triangles.size(); ++i) {
    NNTriangle& t = out[i];
    for (int k = 0; k < 3; ++k) {
      // Two lookups lead to the datum: mesh vertex to record, then record to position in the
      // active list. That list must therefore keep its order from the making of the records until
      // here.
      const CDatum& d = active[static_cast<size_t>(records[static_cast<size_t>(mesh.triangles[i].v[k])].index)];
      t.p[k] = anisotropy.Transform(RPoint(d.X(), d.Y()));
      t.z[k] = d.Z();
    }
    t.sign = RTriangle(t.p[0], t.p[1], t.p[2]).IsCounterclockwise() ? 1.0 : -1.0;
    t.circle = Circle(t.p[0], t.p[1], t.p[2]);
    // The negated comparison also skips a NaN radius.
    t.skipped = !(t.circle.radius <= rMax);
  }
}

// The transform can turn the rectangle into a slanted parallelogram whose diagonals differ, so
// both are measured.
double LargerDiagonal(const CAnisotropy& a, double x0, double x1, double y0, double y1) {
  const double d1 = a.Transform(RPoint(x1, y0)).Distance(a.Transform(RPoint(x0, y1)));
  const double d2 = a.Transform(RPoint(x0, y0)).Distance(a.Transform(RPoint(x1, y1)));
  return std::max(d1, d2);
}

}  // namespace

bool NaturalNeighbor_Grid(CGrid& grid, CData& data, double angle, double ratio, CTriangulation* triangulation) {
  CheckGridGeometry(grid, 1, __FILE__);
  CheckTriArguments(data, angle, ratio, __FILE__);
  if (!CheckGridSpacing(grid)) return false;

  CGrdProgress progress("Gridding using natural neighbor interpolation", 3, 300);
  progress.Restart();
  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  const double xMin = grid.GetXMin(), xMax = grid.GetXMax(), yMin = grid.GetYMin(), yMax = grid.GetYMax();
  const double dx = (xMax - xMin) / (nCol - 1), dy = (yMax - yMin) / (nRow - 1);
  const CAnisotropy anisotropy(angle, ratio);

  std::vector<TriPoint> records;
  const double s = MakeTriRecords(data, anisotropy, nullptr, nullptr, records);
  // Estimates may leave the data's Z range by a hundred-thousandth of it, to allow for rounding:
  // data from 0 to 100 accept -0.001 to 100.001.
  const double zlo = data.ZMinimum() - 1e-5 * data.ZRange(), zhi = data.ZMaximum() + 1e-5 * data.ZRange();
  const double D = LargerDiagonal(anisotropy, xMin, xMax, yMin, yMax);
  const double rMax = 1e4 * std::max(D, s), coincidence = 1e-9 * D;
  // Compared with squared distances: spacings of 10 by 10 give 40, a distance of about 6.3 in
  // transformed space.
  const double nearHull = 0.4 * std::min(dx * dx, dy * dy);
  const RPoint gx = anisotropy.InverseTransform(RPoint(1, 0)), gy = anisotropy.InverseTransform(RPoint(0, 1));
  // Half-width and half-height, in grid coordinates, of a transformed circle of radius 1. If the
  // inverse takes (1,0) to (2,0) and leaves (0,1) alone, hx is 2 and hy is 1, so a circle of
  // radius 3 reaches 6 in x and 3 in y.
  const double hx = std::hypot(gx.x, gy.x), hy = std::hypot(gx.y, gy.y);

  CDoubleArray2D sums(nRow, nCol), weights(nRow, nCol);
  CCountedArray2D<RPoint> positions(nRow, nCol);
  CByteArray2D states(nRow, nCol);
  for (int i = 0; i < nRow; ++i)
    for (int j = 0; j < nCol; ++j) *positions.At(i, j) = anisotropy.Transform(RPoint(xMin + j * dx, yMin + i * dy));

  CDelaunayMesh mesh;
  if (!mesh.Build(records, progress, true)) return false;
  if (triangulation) ExportTriangulation(mesh, data, records, *triangulation);
  std::vector<NNTriangle> triangles;
  MakeTriangles(mesh, records, data, anisotropy, rMax, triangles);

  // Exterior nodes.
  progress.SetText("Gridding using Natural Neighbor Interpolation: identify exterior nodes...");
  progress.Restart();
  std::vector<RPoint> hull;
  for (int h : mesh.hull) {
    const CDatum& d = data.Active()[static_cast<size_t>(records[static_cast<size_t>(h)].index)];
    hull.push_back(anisotropy.Transform(RPoint(d.X(), d.Y())));
  }
  // The hull is convex, so failing the side test for one edge is enough to be outside. Points just
  // inside an edge are treated as exterior too.
  auto exterior = [&](const RPoint& p) {
    for (size_t k = 0; k < hull.size(); ++k) {
      const RSegment edge(hull[k], hull[(k + 1) % hull.size()]);
      if (!edge.IsRightOfOrOn(p) || p.SquaredDistance(edge) < nearHull) return true;
    }
    return false;
  };
  for (int i = 0; i < nRow; ++i) {
    if (!progress.SetProgress(i, nRow)) return false;
    // Inside nodes of a row are contiguous because the hull is convex, so scanning inward from
    // both ends finds them all without testing the middle. In a row with none, first stays nCol
    // and the second scan does not run.
    int first = nCol;
    for (int j = 0; j < nCol; ++j) {
      if (!exterior(*positions.At(i, j))) {
        first = j;
        break;
      }
      *states.At(i, j) = EXTERIOR;
    }
    for (int j = nCol - 1; j > first; --j) {
      if (!exterior(*positions.At(i, j))) break;
      *states.At(i, j) = EXTERIOR;
    }
  }

  // Passes.
  char text[128];
  const int nTriangles = static_cast<int>(triangles.size());
  // Later passes recompute only the nodes reopened by the one before. Nodes still reopened after
  // the tenth pass remain OPEN and end up blank.
  for (int pass = 1; pass <= 10; ++pass) {
    std::snprintf(text, sizeof text, "Gridding using natural neighbor interpolation: pass %d...", pass);
    progress.SetText(text);
    progress.Restart();
    for (int t = 0; t < nTriangles; ++t) {
      const NNTriangle& tri = triangles[static_cast<size_t>(t)];
      if (!tri.skipped) {
        const RPoint c = anisotropy.InverseTransform(tri.circle.centre);
        const double R = tri.circle.radius;
        // The box around the circle is widened by one node on each side to cover the truncation;
        // Contribute makes the exact test.
        const int r0 = std::max(0, TruncNodeIndex((c.y - R * hy - yMin) / dy) - 1);
        const int r1 = std::min(nRow - 1, TruncNodeIndex((c.y + R * hy - yMin) / dy) + 1);
        const int c0 = std::max(0, TruncNodeIndex((c.x - R * hx - xMin) / dx) - 1);
        const int c1 = std::min(nCol - 1, TruncNodeIndex((c.x + R * hx - xMin) / dx) + 1);
        for (int i = r0; i <= r1; ++i)
          for (int j = c0; j <= c1; ++j) {
            unsigned char& state = *states.At(i, j);
            if (state != OPEN) continue;
            switch (Contribute(tri, *positions.At(i, j), rMax, coincidence, *sums.At(i, j), *weights.At(i, j))) {
              case COINCIDENT: state = FINAL; break;
              case DEGENERATE: state = JITTER; break;
              default: break;
            }
          }
      }
      if (!progress.SetProgress(t, nTriangles)) return false;
    }
    int jittered = 0;
    for (int i = 0; i < nRow; ++i)
      for (int j = 0; j < nCol; ++j) {
        unsigned char& state = *states.At(i, j);
        // No usable weight was gathered; the negation sends a NaN total here as well.
        if (state == OPEN && !(*weights.At(i, j) >= GRD_TINY)) state = JITTER;
        if (state == OPEN) {
          state = FINAL;
        } else if (state == JITTER) {
          ++jittered;
          // A draw of 0 gives -0.01 and one of 32767 gives 0.01, so the shift is at most a
          // hundredth of the spacing. It is applied to the node's true position, so shifts do not
          // add up over passes. Separate statements for u and v fix the order of the draws.
          const double u = lx_rand() / 32767.0 * 0.02 - 0.01;
          const double v = lx_rand() / 32767.0 * 0.02 - 0.01;
          *positions.At(i, j) = anisotropy.Transform(RPoint(xMin + j * dx + u * dx, yMin + i * dy + v * dy));
          *sums.At(i, j) = 0;
          *weights.At(i, j) = 0;
          state = OPEN;
        } else if (state != FINAL && state != EXTERIOR) {
          GRD_THROW(-1);
        }
      }
    if (jittered == 0) break;
  }

  const double blank = grid.GetBlankVal();
  for (int i = 0; i < nRow; ++i)
    for (int j = 0; j < nCol; ++j) {
      const double w = *weights.At(i, j);
      double value = blank;
      // The weight test guards the division, and the range test below also rejects a NaN, leaving
      // the blank.
      if (*states.At(i, j) == FINAL && w > GRD_TINY) {
        const double v = *sums.At(i, j) / w;
        if (zlo <= v && v <= zhi) value = v;
      }
      grid.SetNode(i, j, value);
    }
  return true;
}

bool NaturalNeighbor_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data, double angle,
                                     double ratio) {
  GRD_FRAME_CHECK(rules.IsValid());
  CheckTriArguments(data, angle, ratio, __FILE__);
  if (!SelectValidationPoints(results, data, rules)) return false;

  CGrdProgress progress("Cross-validation using natural neighbor interpolation...", 3, 300);
  progress.Restart();
  const double xRange = data.XRange(), yRange = data.YRange();
  const double xlo = data.XMinimum() - 1e-5 * xRange, xhi = data.XMaximum() + 1e-5 * xRange;
  const double ylo = data.YMinimum() - 1e-5 * yRange, yhi = data.YMaximum() + 1e-5 * yRange;
  const double zlo = data.ZMinimum() - 1e-5 * data.ZRange(), zhi = data.ZMaximum() + 1e-5 * data.ZRange();
  const CAnisotropy anisotropy(angle, ratio);
  // With no grid to measure, the slightly widened extent of the data sets the scale for the
  // tolerances.
  const double D = LargerDiagonal(anisotropy, xlo, xhi, ylo, yhi);
  const double coincidence = 1e-9 * D;

  // Kept outside the handler so that its storage is reused; MakeTriangles resizes it and rewrites
  // every entry on each call.
  std::vector<NNTriangle> triangles;
  return CrossValidateOnMeshes(
      results, rules, data, anisotropy, progress, "Cross-validation using natural neighbor interpolation",
      [&](CResult& r, const CDelaunayMesh& mesh, const std::vector<TriPoint>& records, double s) {
        const double rMax = 1e4 * std::max(D, s);
        MakeTriangles(mesh, records, data, anisotropy, rMax, triangles);
        RPolygon hull;
        for (auto it = mesh.hull.rbegin(); it != mesh.hull.rend(); ++it) {
          const CDatum& d = data.Active()[static_cast<size_t>(records[static_cast<size_t>(*it)].index)];
          // The polygon stays in data coordinates, like X and Y; only N is transformed for the
          // triangles.
          hull.Append(RPoint(d.X(), d.Y()));
        }
        double X = r.X(), Y = r.Y(), sum = 0, weights = 0;
        int count = 0;
        bool success = false;
        for (int attempt = 1; attempt <= 10 && !success; ++attempt) {
          sum = weights = 0;
          count = 0;
          bool fixed = false, degenerate = false;
          // A point outside the hull fails the attempt without touching the triangles, and may
          // still succeed after a shift.
          if (hull.Contains(RPoint(X, Y))) {
            const RPoint N = anisotropy.Transform(RPoint(X, Y));
            for (const NNTriangle& t : triangles) {
              if (t.skipped) continue;
              const Contribution c = Contribute(t, N, rMax, coincidence, sum, weights);
              if (c == COINCIDENT) {
                fixed = true;
                count = 1;
                break;
              }
              if (c == DEGENERATE) {
                degenerate = true;
                break;
              }
              if (c == ADDED) ++count;
            }
            success = !degenerate && (fixed || weights >= GRD_TINY);
          }
          if (!success) {
            // The shift is at most a ten-thousandth of the data range, 0.1 for a range of 1000,
            // and starts from the original point each time.
            X = r.X() + xRange * (2.0 * lx_rand() / 32767.0 - 1) / 1e4;
            Y = r.Y() + yRange * (2.0 * lx_rand() / 32767.0 - 1) / 1e4;
          }
        }
        if (!success) {
          r.Deactivate(-1);
        } else {
          const double v = sum / weights;
          if (zlo <= v && v <= zhi) {
            r.E(v);
            r.R(v - r.Z());
            // This count is the number of triangles that contributed, or 1 for a coincident
            // corner, not the number of data used.
            r.N(count);
          } else {
            r.Deactivate(-4);
          }
        }
      });
}

}  // namespace grd
