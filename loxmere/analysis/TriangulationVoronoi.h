// Delaunay triangulation and Voronoi diagram of point sites by a sweepline,
// and the Thiessen polygons (the Voronoi cells clipped to a box 5 % larger
// than the sites' extent on each side).
//
// The engine is a plain object used once: add sites, run the sweep, read the
// results. Map-object output is built on top of it by the analysis commands;
// other users (gradient maps, backdrops) take the triangles through a sink.
#pragma once

#include <climits>
#include <functional>
#include <vector>

#include "geom/Rect.h"

class DisplayObject;

struct TriangleRecord {
  GPOINT corners[3];  // left site, right site, bottom site of the circle event
  int values[3];      // the values of the three sites' source objects
  DisplayObject* sources[3];
};

struct ThiessenCell {
  struct Segment {
    double x1, y1, x2, y2;
  };
  double x = 0, y = 0;
  DisplayObject* source = nullptr;
  std::vector<Segment> segments;
};

class CTriangulationVoronoi {
 public:
  // thiessen: Voronoi diagram instead of Delaunay triangulation.
  explicit CTriangulationVoronoi(bool thiessen);
  virtual ~CTriangulationVoronoi();
  CTriangulationVoronoi(const CTriangulationVoronoi&) = delete;
  CTriangulationVoronoi& operator=(const CTriangulationVoronoi&) = delete;

  // Inserts sites, kept ordered by y then x; a site within 1e-6 of one
  // already held (on both axes) is dropped, the first keeping its source.
  void AddSites(const GPOINT* points, int count, DisplayObject* source);
  void AddSite(const GPOINT& p, DisplayObject* source, int value = 0);
  int SiteCount() const;
  GPOINT SitePosition(int i) const;
  DisplayObject* SiteSource(int i) const;

  // Extends the sweep's box (Thiessen mode) to hold a boundary rectangle
  // enlarged by 1 on each side (y-down integer-style bounds: top < bottom).
  void SetBoundaryBounds(const GRECT& bounds);

  // Runs the sweep. progress(done, total) is called after each site; false
  // from it cancels (Run then answers false).
  bool Run(const std::function<bool(int, int)>& progress = {});

  // Results of a run.
  // Triangles of the circle events (triangulation mode).
  std::vector<TriangleRecord>* triangleSink = nullptr;
  bool collectTriangles = false;
  // Triangulation mode: whether the Delaunay edges are kept as segments
  // (the triangles alone need none).
  bool collectSegments = true;
  // Delaunay edges (triangulation mode) or clipped Voronoi edges (Thiessen
  // mode) with the numbers of the two sites they join or separate.
  struct Segment {
    GPOINT a, b;
    int site1, site2;
  };
  const std::vector<Segment>& Segments() const { return m_segments; }
  const std::vector<TriangleRecord>& Triangles() const { return m_triangles; }
  // The cells, one per site in site order, with their clipped edges.
  const std::vector<ThiessenCell>& Cells() const { return m_cells; }
  // The clip box of the Thiessen output.
  double pxmin = 0, pxmax = 0, pymin = 0, pymax = 0;

  // Chains the segments of a cell into a closed ring (closing along the box
  // where the cell is open). false when the segments could not be connected
  // (the ring is then built from the chain as far as it went).
  bool AssembleCellRing(const ThiessenCell& cell, std::vector<GPOINT>& ring) const;

 private:
  struct Site {
    double x, y;
    int number;
    DisplayObject* source;
    int value;
  };
  struct Sweep;

  void OutputSegment(const GPOINT& a, const GPOINT& b, int n1, int n2);
  bool ChainCellRing(const ThiessenCell& cell, std::vector<GPOINT>& ring) const;
  void Finalize() const;

  bool m_thiessen;
  mutable std::vector<Site> m_sites;
  mutable std::vector<Site> m_pending;
  int m_added = 0;  // sites added so far: the order of adding
  bool m_haveBoundary = false;
  GRECT m_boundary{};
  std::vector<Segment> m_segments;
  std::vector<TriangleRecord> m_triangles;
  std::vector<ThiessenCell> m_cells;
};

// --- on map objects -------------------------------------------------------
#include "VoDivUze3/Attrib.h"
#include "analysis/SetOpIdOptions.h"

class PlotLayer;

// The triangulation or Thiessen command's worker on the active layer: from
// its selected points (or, with limitToBoundary, the points inside the one
// selected single-ring area) it makes triangles or Thiessen polygons as
// areas (outputKind 0), their edges as curves (1) or, for Thiessen, the
// edges' end points as points (2), on the target layer (null: a new layer,
// removed again when nothing is made), in one undo transaction "Creation".
// true when objects were made.
bool CreateTriangulation(bool thiessen, bool limitToBoundary, int outputKind, PlotLayer* targetLayer,
                         const LINEBUNDLE* line, const FILLBUNDLE* fill, const MARKERBUNDLE* marker,
                         const SetOpIdOptions& ids, bool keepOriginals);
