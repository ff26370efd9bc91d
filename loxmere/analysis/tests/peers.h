// Test helpers: the peer geometry engine (GEOS, C API) and the qhull
// programs, used to check our engines' results independently.
#pragma once

#include <geos_c.h>

#include <cstdio>
#include <string>
#include <vector>

#include "geom/Rect.h"

namespace peers {

class Geos {
 public:
  Geos() { m_ctx = GEOS_init_r(); }
  ~Geos() { GEOS_finish_r(m_ctx); }
  GEOSContextHandle_t ctx() const { return m_ctx; }

  // A polygon set from rings by the even-odd rule: each ring a polygon,
  // combined by symmetric difference.
  GEOSGeometry* FromRings(const std::vector<GPOINT>& pts, const std::vector<int>& counts) const
  {
    std::vector<GEOSGeometry*> parts;
    size_t off = 0;
    for (int c : counts) {
      GEOSGeometry* ring = Polygon(&pts[off], c);
      off += static_cast<size_t>(c);
      if (ring == nullptr) continue;
      parts.push_back(GEOSMakeValid_r(m_ctx, ring));
      GEOSGeom_destroy_r(m_ctx, ring);
    }
    if (parts.empty()) return GEOSGeom_createEmptyPolygon_r(m_ctx);
    // Pairwise in a balanced tree: every ring takes part in few operations.
    while (parts.size() > 1) {
      std::vector<GEOSGeometry*> next;
      for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        next.push_back(GEOSSymDifference_r(m_ctx, parts[i], parts[i + 1]));
        GEOSGeom_destroy_r(m_ctx, parts[i]);
        GEOSGeom_destroy_r(m_ctx, parts[i + 1]);
      }
      if (parts.size() % 2 == 1) next.push_back(parts.back());
      parts.swap(next);
    }
    return parts.front();
  }

  GEOSGeometry* Polygon(const GPOINT* p, int n) const
  {
    if (n < 4) return nullptr;
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(m_ctx, static_cast<unsigned>(n + 1), 2);
    for (int i = 0; i < n; ++i) GEOSCoordSeq_setXY_r(m_ctx, seq, static_cast<unsigned>(i), p[i].x, p[i].y);
    GEOSCoordSeq_setXY_r(m_ctx, seq, static_cast<unsigned>(n), p[0].x, p[0].y);
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(m_ctx, seq);
    return GEOSGeom_createPolygon_r(m_ctx, shell, nullptr, 0);
  }

  double Area(const GEOSGeometry* g) const
  {
    double a = 0;
    GEOSArea_r(m_ctx, g, &a);
    return a;
  }

  // Area of the symmetric difference of two geometries.
  double SymDiffArea(const GEOSGeometry* a, const GEOSGeometry* b) const
  {
    GEOSGeometry* x = GEOSSymDifference_r(m_ctx, a, b);
    const double r = Area(x);
    GEOSGeom_destroy_r(m_ctx, x);
    return r;
  }

  void Free(GEOSGeometry* g) const
  {
    if (g) GEOSGeom_destroy_r(m_ctx, g);
  }

 private:
  GEOSContextHandle_t m_ctx;
};

// Runs a qhull program on points (2-D, "rbox" input format); its output lines.
inline std::vector<std::string> RunQhull(const std::string& program, const std::vector<GPOINT>& pts)
{
  char name[] = "/tmp/lx_qhull_XXXXXX";
  const int fd = mkstemp(name);
  std::vector<std::string> lines;
  if (fd < 0) return lines;
  FILE* f = fdopen(fd, "w");
  std::fprintf(f, "2\n%zu\n", pts.size());
  for (const GPOINT& p : pts) std::fprintf(f, "%.17g %.17g\n", p.x, p.y);
  std::fclose(f);
  const std::string cmd = program + " < " + name;
  FILE* in = popen(cmd.c_str(), "r");
  if (in != nullptr) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, in)) lines.emplace_back(buf);
    pclose(in);
  }
  std::remove(name);
  return lines;
}

}  // namespace peers
