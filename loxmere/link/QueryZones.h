// Query zones and the candidate filter: the objects a query acts on take
// IDs, are of a ticked kind and lie in the chosen zone. Zones are made of
// region objects (object flag 0x10, not hidden); buffer zones also carry
// flag 0x20.
#pragma once

#include <vector>

#include "geom/Rect.h"
#include "win/types.h"

class CAffine2D;
class DL_Area;
class DisplayObject;
class PlotLayer;

enum QueryZone : int {
  QZ_BUFFERED_AREAS = 0,  // the rings inside a buffer zone's outer ring
  QZ_BUFFER_ZONES = 1,
  QZ_REGIONS = 2,
  QZ_MAP = 3,  // no zone: the whole map
};

enum QueryOption : WORD {
  QO_PARTIAL = 0x1,     // objects that partly touch a zone count
  QO_ALL_LAYERS = 0x2,  // every visible layer
  QO_MATCH_CASE = 0x4,  // string values compared with case
};

// Kind mask bits, in the order of the kinds list of the query dialogs.
enum : WORD {
  QK_POINTS = 1,
  QK_AREAS = 2,
  QK_CURVES = 4,
  QK_RECTANGLES = 8,
  QK_ROUNDED_RECTANGLES = 16,
  QK_SQUARES = 32,
  QK_ELLIPSES = 64,
  QK_CIRCLES = 128,
  QK_ALL = 255,
};

struct QueryZoneRecord {
  DL_Area* area = nullptr;
  std::vector<BYTE> outerRings;  // 1 per ring that lies inside no other ring
};

struct QueryZones {
  std::vector<DisplayObject*> regions;
  std::vector<DisplayObject*> bufferZones;
  std::vector<QueryZoneRecord> records;
};

bool CollectRegionObjects(std::vector<DisplayObject*>& out, PlotLayer* layer, bool allLayers);
void PrepareQueryZones(bool allLayers, PlotLayer* layer, QueryZones& zones);
// action: the query action code (1 Show hides every object first).
bool IsQueryCandidate(DisplayObject* object, int action, PlotLayer* layer, int zone, WORD kindMask, WORD options,
                      const QueryZones& zones);
bool ObjectMeetsAnyRegion(PlotLayer* layer, const std::vector<DisplayObject*>& regions, DisplayObject* object,
                          bool partial);
bool ObjectInBufferedAreas(DisplayObject* object, PlotLayer* layer, const std::vector<QueryZoneRecord>& records,
                           bool partial);
// The outline points of an object (its transform handed out, not applied).
int GetObjectOutline(std::vector<GPOINT>& out, DisplayObject* object, PlotLayer* layer, const CAffine2D** transform);
// A circle as 60 points from its right-hand point round (0 on failure).
int MakeCircleOutline(double radius, const GPOINT& centre, std::vector<GPOINT>& out);
// The shape an area of a layer drawn as a cartogram stands for, on the
// page: true with its points when the area is one of the cartogram's
// elements. The cartogram map installs it.
using CartogramOutlineSource = bool (*)(PlotLayer* layer, DisplayObject* area, std::vector<GPOINT>& out);
void SetCartogramOutlineSource(CartogramOutlineSource source);
bool PointsWithinDistance(const GPOINT& centre, double radius, const CAffine2D* transform, const GPOINT* points,
                          int count, bool any);
// Every area of the affected visible layers visible again, its labels as
// its list shows labels (nothing for zone 3).
void ShowAllAreasForQuery(int zone, PlotLayer* layer, bool allLayers);
// The layers a pass walks: the layer, or every visible layer of its document.
std::vector<PlotLayer*> AffectedLayers(PlotLayer* layer, bool allLayers);
