// Areas and their bordering neighbours, the nearest segment over the parts
// of an outline, the solid shape kinds, and the refresh of the Object
// Manager pane that the analysis commands ask for.
#pragma once

#include <vector>

#include "geom/Rect.h"

class CDisplayList;
class CDocument;
class DisplayObject;

// The other areas of the list that border the area: integer bounds that
// overlap or touch, and a vertex of one (through its transform) inside or
// on the outline of the other. In list order; each neighbour is selected
// when select is set.
std::vector<DisplayObject*> FindNeighbors(CDisplayList* list, DisplayObject* area, bool select);

// The segment nearest to p over consecutive parts (counts null: one part of
// count points), as an index into the whole array; the first part wins
// ties. -1 without parts; *distance the squared distance (1e300 for none).
int NearestSegmentOfParts(const GPOINT* points, int count, const int* partCounts, int parts, const GPOINT& p,
                          double* distance);

// Rectangles, rounded rectangles, squares, ellipses and circles.
bool IsSolidShapeKind(const DisplayObject* object);

// The Object Manager refills its list when it shows this document and list;
// the panes install the refresh (none: nothing happens).
using ObjectManagerRefresh = void (*)(CDocument* doc, CDisplayList* list);
ObjectManagerRefresh SetObjectManagerRefresh(ObjectManagerRefresh refresh);
void RefreshObjectManagerIfShowing(CDocument* doc, CDisplayList* list);
