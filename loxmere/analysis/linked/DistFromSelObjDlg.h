// The range query: the objects within a ground distance of the centre of
// the one selected object, and the seven actions on them (select, show,
// apply properties, a worksheet of their data, a report, a new layer of
// copies, a symbol on each).
#pragma once

#include "VoDivUze3/Attrib.h"
#include "geom/Rect.h"

class DisplayObject;

enum : int {
  QWR_SELECT = 0,
  QWR_SHOW = 1,
  QWR_APPLY_PROPERTIES = 2,
  QWR_WORKSHEET = 3,
  QWR_REPORT = 4,
  QWR_LAYER = 5,
  QWR_SYMBOL = 6,
};

struct QueryRangeArgs {
  int action = QWR_SELECT;
  WORD typeMask = 1;  // 0x1 points, 0x2 areas, 0x4 curves, 0x8 .. 0x80 the solids
  WORD flags = 0;     // 1 partially within range counts, 2 all visible layers
  double distance = 10;
  const FILLBUNDLE* fill = nullptr;
  const LINEBUNDLE* line = nullptr;
  const MARKERBUNDLE* marker = nullptr;
};

// Whether the object's vertices (through its transform) lie within the page
// radius of the centre: any of them with partial, else all. Only areas,
// curves, points and solids take part; only vertices are tested.
bool IsObjectWithinRange(const GPOINT& centre, double radius, bool partial, DisplayObject* object);

// The worker of the command and of automation. The active layer must hold
// exactly one selected queryable object (else the internal error). true
// when the action ran; false when the distance could not be turned into a
// page radius. Actions 1, 2, 5 and 6 are one undo step "Query Boundaries";
// 3 and 4 leave the document unmodified.
bool QueryObjectsWithinDistance(const QueryRangeArgs& args);
