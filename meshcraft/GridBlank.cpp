// Grid blanking by polygons.
#include "meshcraft/GridBlank.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>

#include "meshcraft/GrdError.h"
#include "meshcraft/GrdFile.h"
#include "meshcraft/GrdUtil.h"
#include "meshcraft/Grid.h"
#include "meshcraft/LineReader.h"

namespace grd {
namespace {

// Whether edge j (from ring[j] to ring[j + 1], listed for the scan line y)
// counts for points of the line at all, and if so the x beyond which it
// counts: a point counts the edge when its x is greater than the threshold.
bool EdgeThreshold(const xy* ring, int count, int j, double y, double& threshold) {
  const xy& a = ring[j];
  const xy& b = ring[j + 1];
  if (b.y == y) {
    // The next vertex after b, around the ring, off the scan line; the ring
    // repeats its first vertex at the end, so P(count - 1) is followed by
    // P(1). a lies off the line, so the walk ends.
    int k = j + 2;
    for (int steps = 0; steps < count; ++steps) {
      if (k >= count) k = 1;
      if (ring[k].y != y) break;
      ++k;
    }
    if (k >= count) k = 1;
    const double c = ring[k].y;
    if ((a.y < y && c < y) || (a.y > y && c > y)) return false;  // touches without crossing
  }
  const double lo = std::min(a.x, b.x);
  const double hi = std::max(a.x, b.x);
  const double xi = b.x - (b.x - a.x) * (b.y - y) / (b.y - a.y);
  // x <= both ends: no; x > both ends: yes; between: x beyond the crossing.
  if (xi > hi || std::isnan(xi))
    threshold = hi;
  else if (xi < lo)
    threshold = lo;
  else
    threshold = xi;
  return true;
}

struct Polygon {
  std::vector<xy> ring;
  int flag = 0;
};

// Reads one line of at most 255 characters (a longer line goes on in the
// next read); false at the end of the file.
bool ReadLine(CGrdStdioFile& file, char (&line)[256]) { return file.ReadString(line, sizeof line) != nullptr; }

}  // namespace

void CPolygonScanLine::Prepare(double y, const xy* ring, int count) {
  if (ring == m_ring && count == m_count && y == m_y) return;
  m_ring = ring;
  m_count = count;
  m_y = y;
  m_edges.clear();
  for (int i = 0; i + 1 < count; ++i) {
    const double y0 = ring[i].y, y1 = ring[i + 1].y;
    if ((y0 < y && y <= y1) || (y1 <= y && y < y0)) m_edges.push_back(i);
  }
}

int PointInPolygon(double x, double y, const xy* ring, int count, CPolygonScanLine& work) {
  work.Prepare(y, ring, count);
  int crossings = 0;
  for (int j : work.Edges()) {
    double threshold;
    if (EdgeThreshold(ring, count, j, y, threshold) && x > threshold) ++crossings;
  }
  return crossings & 1;
}

bool BlankGrid(CGrid& grid, const char* path) {
  if (!grid.Validate(CGrid::VALIDATE_DIMS | CGrid::VALIDATE_XY | CGrid::VALIDATE_Z)) return false;
  if (!grid.GetData()) GRD_THROW(-1);
  CGrdStdioFile file;
  if (!file.Open(path, GRD_FILE_READ)) return GRD_REPORT(25003, path);

  const int rows = grid.GetNRow();
  const int cols = grid.GetNCol();
  const double xMin = grid.GetXMin();
  const double yMin = grid.GetYMin();
  const double dx = (grid.GetXMax() - xMin) / (cols - 1);
  const double dy = (grid.GetYMax() - yMin) / (rows - 1);
  const double blank = grid.GetBlankVal();
  CGrdProgress progress("Calculating...", 3, 300);

  long lineNumber = 0;
  const long length = file.GetLength();
  char line[256];
  Polygon polygon;
  CPolygonScanLine scan;
  std::vector<double> thresholds;
  while (ReadLine(file, line)) {
    ++lineNumber;
    CommasToSpaces(line);
    double n = 0.0, flag = 0.0;
    if (std::sscanf(line, "%lf%lf", &n, &flag) != 2 || !(n >= 2.0 && n <= 2147483647.0) ||
        !(flag >= 0.0 && flag <= 2147483647.0))
      return GRD_REPORT(25055, lineNumber, path);
    const long count = static_cast<long>(n);
    polygon.flag = static_cast<int>(flag);

    // The count comes from the file: room is made for no more vertices than
    // the rest of the file can hold (a vertex line takes at least four bytes),
    // so a huge count fails at the end of the file without exhausting memory.
    const long remaining = length - file.GetPosition();
    polygon.ring.clear();
    polygon.ring.reserve(static_cast<size_t>(std::min(count, remaining / 4 + 1)) + 1);
    for (long i = 0; i < count; ++i) {
      ++lineNumber;
      xy vertex{0.0, 0.0};
      if (ReadXYLine(file, vertex) < 2) return GRD_REPORT(25055, lineNumber, path);
      polygon.ring.push_back(vertex);
    }
    const xy first = polygon.ring.front();
    if (polygon.ring.back().x != first.x || polygon.ring.back().y != first.y) polygon.ring.push_back(first);
    const xy* ring = polygon.ring.data();
    const int m = static_cast<int>(polygon.ring.size());

    for (int r = 0; r < rows; ++r) {
      if (!progress.SetProgress(r, rows)) return false;
      if (polygon.flag > 1) continue;  // blanks nothing
      const double y = yMin + r * dy;
      // The crossing thresholds of the row, sorted: a node is inside when an
      // odd number of them lie left of it (the same rule as PointInPolygon).
      scan.Prepare(y, ring, m);
      thresholds.clear();
      for (int j : scan.Edges()) {
        double t;
        if (EdgeThreshold(ring, m, j, y, t)) thresholds.push_back(t);
      }
      std::sort(thresholds.begin(), thresholds.end());
      for (int c = 0; c < cols; ++c) {
        const double x = xMin + c * dx;
        const auto left = std::lower_bound(thresholds.begin(), thresholds.end(), x) - thresholds.begin();
        if (static_cast<int>(left & 1) == polygon.flag) grid.SetNode(r, c, blank);
      }
    }
  }
  grid.UpdateZLimits();
  return true;
}

}  // namespace grd
