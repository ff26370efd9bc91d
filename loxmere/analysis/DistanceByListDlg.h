// Distance measures of the distance tools: the position of a map object, a
// page position taken to map coordinates or longitude/latitude, the distance
// between two map positions in the document's distance unit, travel stops,
// the nearest-stop walk of the shortest path, the distance of a travel, the
// trace curve of a route, the location lists of the distance dialogs, the
// closest neighbour of a point and the range test of the range query.
#pragma once

#include <string>
#include <vector>

#include "analysis/PointIndex.h"
#include "geom/Rect.h"

class CDisplayList;
class CPlotDoc;
class CProjection;
class DisplayObject;
class PlotLayer;

// The central angle in degrees between two longitude/latitude positions
// (a form that stays exact for tiny and for antipodal separations); 0 when
// both differences are below 1e-6 degrees.
double CentralAngleDegrees(double lon1, double lat1, double lon2, double lat2);

// The rule of every distance tool: the planar distance in map units without
// a coordinate system (kind -1), else the great-circle distance in the
// distance unit (1..15; the angle times the unit's length of a degree).
double MapPositionDistance(int coordKind, int unit, const GPOINT& a, const GPOINT& b);

// The reference point of an object: a point's location through its
// transform, the stored centroid of areas and curves, the centre of any
// other object. false when there is none.
bool GetObjectReferencePoint(DisplayObject* object, GPOINT* page);

// A page position to a map position (longitude/latitude with a projection):
// false after message 5143 naming the object ("<name> is outside the
// projection limits.").
bool PageToStopPosition(const CPlotDoc& doc, const CProjection& cs, const GPOINT& page, const std::string& name,
                        GPOINT* map);

// The name of a location: its primary ID label's text, else "{" + the
// status-bar text of its reference point + "}"; false without a point.
bool GetLocationName(DisplayObject* object, std::string& name);

struct TravelStop {
  DisplayObject* object = nullptr;
  std::string name;
  GPOINT map{0, 0};
  GPOINT page{0, 0};
};

// A stop from a point object; false after message 5143.
bool MakeTravelStop(const CPlotDoc& doc, DisplayObject* point, TravelStop& stop);
// The object's map position through a coordinate system; false without a
// reference point (no message) or after message 5143.
bool GetObjectMapPosition(const CPlotDoc& doc, DisplayObject* object, GPOINT* map, const CProjection& cs);

// The index of the stop nearest to from (ties: the earlier stop), or -1 for
// none; out position and distance when found (distance 1e300 for none).
int NearestStop(const CPlotDoc& doc, const std::vector<TravelStop>& stops, const GPOINT& from, GPOINT* position,
                double* distance);

// One row of a route: the leg's start and end names, its distance and the
// running total.
struct TripLeg {
  std::string from, to;
  double distance = 0, total = 0;
};

// The number format of a run ("%.2f" for 2 digits) and the coordinate text
// appended to names (" (x, y)", with degree signs with a coordinate system).
std::string DistanceNumberFormat(int digits);
std::string StopCoordinateText(bool referenced, const GPOINT& map, const std::string& format);

// The shortest-path walk from stops[start] over the others, always to the
// nearest one left (ties: the earlier), back to the start when asked. Legs
// in order and the page positions of the trace. false when a step found no
// stop (the legs so far stay).
bool CalculateShortestPath(const CPlotDoc& doc, const std::vector<TravelStop>& stops, int start, bool returnToStart,
                           bool appendCoordinates, const std::string& format, std::vector<TripLeg>& legs,
                           std::vector<GPOINT>& trace);
// The length of the walk from stops[start] without the return leg (0 when a
// step finds no stop).
double GreedyTourLength(const CPlotDoc& doc, const std::vector<TravelStop>& stops, int start);
// The start with the shortest walk (ties: the earlier), -1 without stops.
int OptimalStartingStop(const CPlotDoc& doc, const std::vector<TravelStop>& stops);

// The distance of travel through the objects in order (names as the rows
// show them). false after message 5143 (the legs so far stay).
bool CalculateTravelDistance(const CPlotDoc& doc, const std::vector<DisplayObject*>& objects,
                             const std::vector<std::string>& names, bool appendCoordinates,
                             const std::string& format, std::vector<TripLeg>& legs, std::vector<GPOINT>& trace);

// The trace curve of a route on the list (red, with its text as the curve's
// secondary label), made outside any transaction; null for fewer than two
// points.
DisplayObject* FormatTravelTrace(CDisplayList* list, const std::vector<GPOINT>& trace, const std::string& start,
                                 const std::string& end, const std::string& total, const std::string& unit);
DisplayObject* FormatShortestPathTrace(CDisplayList* list, const std::vector<GPOINT>& trace,
                                       const std::string& start, const std::string& total, const std::string& unit);

// The trace a dialog drew after the list's last object when it opened
// (mark: that object, null for an empty list): removed, or kept as one undo
// step "Creation".
void RemoveTravelTrace(CPlotDoc* doc, CDisplayList* list, DisplayObject* mark);
void CommitTravelTrace(CDisplayList* list, DisplayObject* mark);

// The report text of a result list (tab separated) and its column widths.
std::string TripReportText(const std::vector<TripLeg>& legs, const std::string& format, const std::string& units,
                           std::vector<int>& widths);

// --- location lists -----------------------------------------------------------
struct LocationRow {
  std::string name;
  DisplayObject* object = nullptr;
  bool selected = false;
};

// The areas, curves and points of the active layer (or every visible layer)
// sorted by name (binary insertion, case-sensitive); the active layer is
// walked backwards from mark (null: from its last object). An object
// without a reference point is left out.
std::vector<LocationRow> FillLocationList(CPlotDoc* doc, bool allLayers, DisplayObject* mark);

// The ordered lists of the dialogs: adding skips a name equal to the last
// row's; every change ends with adjacent equal names merged.
class CLocationList {
 public:
  std::vector<LocationRow> rows;
  void Append(const LocationRow& row);
  void AppendSelected(const std::vector<LocationRow>& source);
  void AppendAll(const std::vector<LocationRow>& source);
  void RemoveSelected();
  void MoveSelectedToTop();
  void MoveSelectedUp();
  void MoveSelectedDown();
  void MoveSelectedToBottom();
  void RemoveAdjacentDuplicates();
  bool CanMoveUp() const;    // "Up" and "Upward"
  bool CanMoveDown() const;  // "DownWard" and "Down"
};

// --- closest neighbour ---------------------------------------------
// The nearest point with a non-empty PID on the searched layers (the active
// one, or every visible layer in order), hidden ones and the source never
// found; ties keep the first met. Null when none; *distance 1e300 then.
DisplayObject* FindClosestNeighbor(CPlotDoc* doc, DisplayObject* source, bool allLayers, double* distance,
                                   PlotLayer** layer);

// The candidates of the searches above gathered once, for a dialog that
// searches again and again over the same map: the same neighbour as
// FindClosestNeighbor as long as the points stay where they were.
class CNeighborIndex {
 public:
  void Build(CPlotDoc* doc, bool allLayers);
  bool IsBuiltFor(const CPlotDoc* doc, bool allLayers) const { return doc == m_doc && allLayers == m_allLayers; }
  void Reset() { m_doc = nullptr; }
  int Size() const { return m_index.Size(); }
  DisplayObject* Find(DisplayObject* source, double* distance, PlotLayer** layer) const;

 private:
  struct Candidate {
    DisplayObject* object;
    PlotLayer* layer;
    GPOINT map;
  };
  CPlotDoc* m_doc = nullptr;
  bool m_allLayers = false;
  int m_kind = -1;
  std::vector<Candidate> m_points;
  CPointIndex m_index;
};
