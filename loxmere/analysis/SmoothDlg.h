// Spline smoothing of boundaries: the vertices of one area or curve replaced
// by points of the spline under tension through them, and the state of the
// "Spline Smooth Boundary" dialog without its window (previews restored from
// a saved copy, OK as one undo step "Smooth", Cancel exact).
#pragma once

#include <vector>

#include "base/Transform.h"
#include "geom/Rect.h"

class DisplayObject;

// Replaces the object's vertices by n points of the spline (an area: each
// ring closed, its share of the points by its vertex count). Reports its own
// errors ("Too many vertices (more than %d)", "%d or more vertices
// required", "Unable to generate spline") and answers false with the object
// unchanged. Not recorded for undo.
bool SmoothBoundaries(DisplayObject* object, int n, double tension);

// The geometry of an area or curve as it is stored: put back exactly.
struct SavedBoundary {
  RECT bounds{};
  bool hasTransform = false;
  CAffine2D transform = kIdentityAffine;
  std::vector<GPOINT> vertices;
  std::vector<int> rings;  // the ring-count array (empty for one ring)
  int ringCount = 1;
  GRECT vertexBounds{};
  GPOINT centroid{};
  double length = 0, area = 0;
  BYTE clockwise = 0;

  void Save(DisplayObject* object);
  void Restore(DisplayObject* object) const;
};

class CSmoothSession {
 public:
  // The object must be an area or a curve.
  explicit CSmoothSession(DisplayObject* object);
  int CurrentPoints() const { return m_current; }
  int points;            // the smooth-to count, 10 times the vertices at most 100000
  double tension = 0.01;
  // The range messages of the two fields; false keeps the dialog open.
  bool Validate() const;
  // Restores an earlier preview, saves, smooths; false when smoothing failed.
  bool Preview();
  // Preview, then one undo step "Smooth" holding the state before.
  bool Ok();
  void Cancel();

 private:
  DisplayObject* m_object;
  SavedBoundary m_saved;
  bool m_haveSaved = false;
  int m_current;
};
