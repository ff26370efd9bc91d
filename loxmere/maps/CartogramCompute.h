// The shapes of a cartogram computed from plain outlines and values: circles
// moved apart by a force simulation (Dorling type), or outlines scaled about
// their centres and moved apart along a spiral (non-contiguous type). Both
// results are fitted into the rectangle the areas covered.
#pragma once

#include <vector>

#include "geom/Rect.h"

// One area: its stored outline (rings of vertices, page coordinates, y down),
// its label point and its value.
struct CartogramAreaShape {
  const GPOINT* vertices = nullptr;
  int vertexCount = 0;
  const int* ringCounts = nullptr;  // null: one ring of vertexCount
  int ringCount = 1;
  GPOINT labelPoint{0.0, 0.0};
  bool hasValue = false;
  double value = 0.0;
};

struct CartogramSettings {
  bool useAbsoluteValues = true;  // false leaves negative values out
  double leapingForce = 0.25;
  double arRatio = 0.4;
  int passes = 500;
};

// One computed shape: the index of its area in the input, the point about
// which the outline is scaled (non-contiguous only), where it is drawn, and
// its circle radius (Dorling) or outline scale (non-contiguous, 0: not drawn).
struct CartogramShape {
  int area = -1;
  GPOINT origin{0.0, 0.0};
  GPOINT centre{0.0, 0.0};
  double size = 0.0;
};

// Gauges of the two computations; Step returns false when the user cancels.
class CartogramProgress {
 public:
  virtual ~CartogramProgress() = default;
  virtual void Begin(const char* text, int steps) = 0;
  virtual bool Step() = 0;
  virtual void End() = 0;
};

// Counters of the computations (tests and benchmarks read them).
struct CartogramComputeStats {
  int passesRun = 0;
  long long treeVisits = 0;
  long long edgeTests = 0;
  double radiusFactor = 1.0;  // radii scaled by it to remove the last overlaps
};

// Circles: false (no shapes) when no area has a usable value. Cancelling the
// iterations keeps the positions reached.
bool ComputeDorlingCircles(const std::vector<CartogramAreaShape>& areas, const CartogramSettings& settings,
                           std::vector<CartogramShape>* shapes, CartogramProgress* progress = nullptr,
                           CartogramComputeStats* stats = nullptr);

// Scaled outlines: false (no shapes) when no area has a non-zero value. A
// leaping force below 0.01 is raised to 0.01 in settings.
bool ComputeNonContiguousShapes(const std::vector<CartogramAreaShape>& areas, CartogramSettings* settings,
                                std::vector<CartogramShape>* shapes, CartogramProgress* progress = nullptr);

// The area's outline drawn about centre at scale: translate(-origin),
// scale, translate(centre). Returns the vertex count written to out.
int CartogramOutline(const CartogramAreaShape& area, const GPOINT& origin, const GPOINT& centre, double scale,
                     std::vector<GPOINT>* out);

// The centre of the area's outward-rounded integer bounding rectangle, and
// that rectangle as doubles.
GRECT CartogramAreaRect(const CartogramAreaShape& area);
GPOINT CartogramAreaRectCentre(const CartogramAreaShape& area);

// The length of the border two outlines share: edges of a lying along an
// edge of b (within half a degree, touching) count with their full length.
double CartogramSharedBorder(const CartogramAreaShape& a, const CartogramAreaShape& b);
