/*
 * Measures distances between map objects and builds trips, traces, reports, pick lists and
 * nearest-neighbour answers on them. An object is reduced to a page point, which is mapped and,
 * with a projection, inverted to longitude and latitude; MapPositionDistance then measures on the
 * plane or the sphere. Most searches compare cheaper keys that rank alike and compute a real
 * distance only for the winner. The route functions fill legs with map distances and a trace with
 * page points. A curve drawn from the trace is found again as the object after a mark, to be
 * removed or committed.
 */
#include "analysis/DistanceByListDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "afx/Exceptions.h"
#include "base/Units.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "document/LayerList.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/GeometryBuffers.h"
#include "objects/ObjectUndo.h"
#include "projection/Projection.h"

// The arctangent form stays accurate for very small and nearly opposite angles, where an arccosine
// loses digits. From (0, 0) to (90, 0), a is 1, b is 0 and the cosine term is 0, so atan2(1, 0)
// gives 90 degrees. Longitudes need no wrapping because only their sine and cosine are used.
double CentralAngleDegrees(double lon1, double lat1, double lon2, double lat2)
{
  if (std::fabs(lon1 - lon2) < 1e-6 && std::fabs(lat1 - lat2) < 1e-6) return 0;
  const double p1 = lat1 * kDegToRad, p2 = lat2 * kDegToRad;
  const double dl = std::fabs(lon1 * kDegToRad - lon2 * kDegToRad);
  const double s1 = std::sin(p1), c1 = std::cos(p1), s2 = std::sin(p2), c2 = std::cos(p2);
  const double sdl = std::sin(dl), cdl = std::cos(dl);
  const double a = c2 * sdl, b = c1 * s2 - s1 * c2 * cdl;
  return std::fabs(std::atan2(std::sqrt(a * a + b * b), s1 * s2 + c1 * c2 * cdl) * kRadToDeg);
}

// A negative kind means plain map coordinates and a planar distance in map units. Otherwise x and
// y must be longitude and latitude in degrees; an unknown unit leaves the result in degrees.
double MapPositionDistance(int coordKind, int unit, const GPOINT& a, const GPOINT& b)
{
  if (coordKind < 0) return std::hypot(a.x - b.x, a.y - b.y);
  const DistanceUnit* u = FindDistanceUnit(unit);
  return CentralAngleDegrees(a.x, a.y, b.x, b.y) * (u ? u->perDegree : 1.0);
}

// Areas and curves are represented by their centroid and have no reference point without one. In
// that case page is left untouched.
bool GetObjectReferencePoint(DisplayObject* object, GPOINT* page)
{
  if (object == nullptr) return false;
  if (object->m_kind == DOK_POINT) {
    object->GetCenter(page);
    return true;
  }
  if (object->m_kind == DOK_AREA || object->m_kind == DOK_CURVE) {
    GPOINT* c = object->CentroidRef();
    if (c == nullptr) return false;
    *page = *c;
    return true;
  }
  object->GetCenter(page);
  return true;
}

bool PageToStopPosition(const CPlotDoc& doc, const CProjection& cs, const GPOINT& page, const std::string& name,
                        GPOINT* map)
{
  // The result goes to a local first, so map keeps its old value when the inverse projection
  // fails. The name serves only for the error message.
  GPOINT m = page;
  doc.PageToMap(&page, &m, 1);
  if (cs.IsProjected()) {
    PROJPOINT p{m.x, m.y};
    if (cs.Inverse(&p, 1) <= 0) {
      ReportError(5143, (name + " is").c_str(), "");
      return false;
    }
    m = {p.x, p.y};
  }
  *map = m;
  return true;
}

// A non-empty PID label wins; otherwise the page position, cut to whole units and formatted like
// the cursor position, is put in braces. When false is returned, name is unchanged.
bool GetLocationName(DisplayObject* object, std::string& name)
{
  if (DL_Text* label = object->GetPIDLabel(); label && !label->m_text.IsEmpty()) {
    name = label->m_text.c_str();
    return true;
  }
  GPOINT p;
  if (!GetObjectReferencePoint(object, &p)) return false;
  char text[256];
  FormatCursorPosition(POINT{static_cast<LONG>(p.x), static_cast<LONG>(p.y)}, false, text);
  name = std::string("{") + text + "}";
  return true;
}

bool MakeTravelStop(const CPlotDoc& doc, DisplayObject* point, TravelStop& stop)
{
  stop.object = point;
  point->GetCenter(&stop.page);
  // The name has to be set before the conversion, whose error message uses it. When the conversion
  // fails, the object, page point and name of the stop are filled in all the same.
  GetLocationName(point, stop.name);
  return PageToStopPosition(doc, doc.m_mapFrame.coordSystem, stop.page, stop.name, &stop.map);
}

bool GetObjectMapPosition(const CPlotDoc& doc, DisplayObject* object, GPOINT* map, const CProjection& cs)
{
  GPOINT page;
  if (!GetObjectReferencePoint(object, &page)) return false;
  // The mapped position is written straight to map, so after a failed inverse projection map holds
  // the projected coordinates and must not be used as longitude and latitude.
  doc.PageToMap(&page, map, 1);
  if (!cs.IsProjected()) return true;
  PROJPOINT p{map->x, map->y};
  if (cs.Inverse(&p, 1) > 0) {
    *map = {p.x, p.y};
    return true;
  }
  // Named only when it is reported.
  std::string name;
  GetLocationName(object, name);
  ReportError(5143, (name + " is").c_str(), "");
  return false;
}

namespace {

int CoordKind(const CPlotDoc& doc) { return doc.GetCoordSystemKind(); }

struct Vec3 {
  double x, y, z;
};

// Takes longitude in x and latitude in y, both in degrees, and gives the point on the unit sphere.
Vec3 UnitVector(const GPOINT& p)
{
  const double lon = p.x * kDegToRad, lat = p.y * kDegToRad;
  return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

// A key that orders positions by their distance from one position as the
// distance measure does: the squared planar distance, or the squared chord
// between unit vectors on the sphere (it grows with the central angle).
double DistanceKey(int kind, const GPOINT& from, const Vec3& fromVector, const GPOINT& to, const Vec3& toVector)
{
  if (kind < 0) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    return dx * dx + dy * dy;
  }
  // The same threshold as in CentralAngleDegrees, so positions that measure as zero apart also
  // rank as zero.
  if (std::fabs(to.x - from.x) < 1e-6 && std::fabs(to.y - from.y) < 1e-6) return 0;
  // The squared chord is 2 for 90 degrees and 4 for 180, so comparing keys gives the order of the
  // angles without trigonometry for each pair.
  const double dx = toVector.x - fromVector.x, dy = toVector.y - fromVector.y, dz = toVector.z - fromVector.z;
  return dx * dx + dy * dy + dz * dz;
}

// Distances from one position to many stops.
class StopMetric {
 public:
  // The stops are held by reference and must outlive the metric unchanged. Their unit vectors are
  // computed once, in the same order as the stops, and only for a spherical measure.
  StopMetric(const CPlotDoc& doc, const std::vector<TravelStop>& stops)
      : m_kind(CoordKind(doc)), m_unit(doc.GetDistanceUnit()), m_stops(stops)
  {
    if (m_kind >= 0) {
      m_vectors.reserve(stops.size());
      for (const TravelStop& s : stops) m_vectors.push_back(UnitVector(s.map));
    }
  }
  double Distance(const GPOINT& a, const GPOINT& b) const { return MapPositionDistance(m_kind, m_unit, a, b); }
  // The nearest of the remaining stops (ties: the earlier), -1 for none.
  int Nearest(const GPOINT& from, const std::vector<int>& remaining) const
  {
    const Vec3 v = m_kind >= 0 ? UnitVector(from) : Vec3{0, 0, 0};
    double best = 1e300;
    int index = -1;
    for (int i : remaining) {
      // For a planar measure the vector argument is ignored, so v merely fills the place.
      const double k = DistanceKey(m_kind, from, v, m_stops[static_cast<size_t>(i)].map,
                                   m_kind >= 0 ? m_vectors[static_cast<size_t>(i)] : v);
      if (k < best) {
        best = k;
        index = i;
      }
    }
    return index;
  }

 private:
  int m_kind, m_unit;
  const std::vector<TravelStop>& m_stops;
  std::vector<Vec3> m_vectors;
};

}  // namespace

// For an empty list the result is -1 with a distance of 1e300, and position is not written. Of
// equally distant stops the first is returned.
int NearestStop(const CPlotDoc& doc, const std::vector<TravelStop>& stops, const GPOINT& from, GPOINT* position,
                double* distance)
{
  *distance = 1e300;
  double best = 1e300;
  int index = -1;
  const int kind = CoordKind(doc), unit = doc.GetDistanceUnit();
  for (int i = 0; i < static_cast<int>(stops.size()); ++i) {
    const double d = MapPositionDistance(kind, unit, from, stops[static_cast<size_t>(i)].map);
    if (d < best) {
      best = d;
      index = i;
      *position = stops[static_cast<size_t>(i)].map;
    }
  }
  *distance = best;
  return index;
}

// The percent sign and the final letter are passed as arguments, so they come out literally: 3
// digits give "%.3f".
std::string DistanceNumberFormat(int digits)
{
  char f[32];
  std::snprintf(f, sizeof f, "%s%d%s", "%.", digits, "f");
  return f;
}

namespace {

// The format must hold exactly one conversion for a double, as DistanceNumberFormat makes it. Text
// beyond 399 characters is cut off.
std::string Format(const std::string& format, double v)
{
  char text[400];
  std::snprintf(text, sizeof text, format.c_str(), v);
  return text;
}

}  // namespace

// The x value comes first, which is the longitude in a referenced document. The escaped bytes are
// the degree sign in UTF-8.
std::string StopCoordinateText(bool referenced, const GPOINT& map, const std::string& format)
{
  const std::string x = Format(format, map.x), y = Format(format, map.y);
  return referenced ? " (" + x + "\xC2\xB0, " + y + "\xC2\xB0)" : " (" + x + ", " + y + ")";
}

// Goes from the start to the nearest stop not yet visited, again and again. This is a greedy
// route, not a proven shortest one. With stops at x = 0, 3 and 1 on a line and a start at 0, it
// visits 1 and then 3 for a total of 3; returning adds 3 more. A start out of range gives false
// with legs and trace empty.
bool CalculateShortestPath(const CPlotDoc& doc, const std::vector<TravelStop>& stops, int start, bool returnToStart,
                           bool appendCoordinates, const std::string& format, std::vector<TripLeg>& legs,
                           std::vector<GPOINT>& trace)
{
  legs.clear();
  trace.clear();
  if (start < 0 || start >= static_cast<int>(stops.size())) return false;
  const bool referenced = CoordKind(doc) >= 0;
  StopMetric metric(doc, stops);
  std::vector<int> remaining;
  for (int i = 0; i < static_cast<int>(stops.size()); ++i)
    if (i != start) remaining.push_back(i);
  const TravelStop& first = stops[static_cast<size_t>(start)];
  auto named = [&](const TravelStop& s) {
    return appendCoordinates ? s.name + StopCoordinateText(referenced, s.map, format) : s.name;
  };
  std::string routeName = named(first);
  GPOINT current = first.map;
  trace.push_back(first.page);
  double total = 0;
  while (!remaining.empty()) {
    const int k = metric.Nearest(current, remaining);
    if (k < 0) return false;
    const TravelStop& s = stops[static_cast<size_t>(k)];
    const double d = metric.Distance(current, s.map);
    total += d;
    trace.push_back(s.page);
    const std::string name = named(s);
    legs.push_back({routeName, name, d, total});
    current = s.map;
    routeName = name;
    // Erasing in place keeps the remaining stops in list order, on which the tie rule of Nearest
    // depends.
    remaining.erase(std::find(remaining.begin(), remaining.end(), k));
  }
  // A lone stop has no legs and therefore gets no return leg; its trace is a single point.
  if (returnToStart && !legs.empty()) {
    const double d = metric.Distance(current, first.map);
    total += d;
    trace.push_back(first.page);
    legs.push_back({routeName, named(first), d, total});
  }
  return true;
}

// The same walk as CalculateShortestPath, but summing lengths only. The return to the start is not
// counted, and start must be a valid index.
double GreedyTourLength(const CPlotDoc& doc, const std::vector<TravelStop>& stops, int start)
{
  StopMetric metric(doc, stops);
  std::vector<int> remaining;
  for (int i = 0; i < static_cast<int>(stops.size()); ++i)
    if (i != start) remaining.push_back(i);
  GPOINT current = stops[static_cast<size_t>(start)].map;
  double total = 0;
  while (!remaining.empty()) {
    const int k = metric.Nearest(current, remaining);
    if (k < 0) return 0;
    total += metric.Distance(current, stops[static_cast<size_t>(k)].map);
    current = stops[static_cast<size_t>(k)].map;
    remaining.erase(std::find(remaining.begin(), remaining.end(), k));
  }
  return total;
}

// Runs the greedy walk once from each stop, so the work grows with the cube of the number of
// stops. On a tie the earlier stop wins, and an empty list gives -1.
int OptimalStartingStop(const CPlotDoc& doc, const std::vector<TravelStop>& stops)
{
  double best = 1e300;
  int index = -1;
  for (int i = 0; i < static_cast<int>(stops.size()); ++i) {
    const double length = GreedyTourLength(doc, stops, i);
    if (length < best) {
      best = length;
      index = i;
    }
  }
  return index;
}

// Follows the objects in the given order without rearranging them. When a position cannot be
// converted the result is false, and the legs gathered up to then stay in the output.
bool CalculateTravelDistance(const CPlotDoc& doc, const std::vector<DisplayObject*>& objects,
                             const std::vector<std::string>& names, bool appendCoordinates,
                             const std::string& format, std::vector<TripLeg>& legs, std::vector<GPOINT>& trace)
{
  legs.clear();
  trace.clear();
  // A copy of the coordinate system with its own library handle for the run.
  CProjection cs(doc.m_mapFrame.coordSystem);
  if (cs.IsProjected()) cs.CreateHandle();
  const bool referenced = !cs.IsNone();
  const int kind = CoordKind(doc), unit = doc.GetDistanceUnit();
  GPOINT previous{0, 0};
  std::string previousName;
  double total = 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    GPOINT page;
    if (!GetObjectReferencePoint(objects[i], &page)) continue;
    std::string name = i < names.size() ? names[i] : std::string();
    GPOINT map;
    trace.push_back(page);
    if (!PageToStopPosition(doc, cs, page, name, &map)) return false;
    // Coordinates are appended only after the conversion, so its error message shows the plain
    // name.
    if (appendCoordinates) name += StopCoordinateText(referenced, map, format);
    if (i > 0) {
      const double d = MapPositionDistance(kind, unit, previous, map);
      total += d;
      legs.push_back({previousName, name, d, total});
    }
    previous = map;
    previousName = name;
  }
  return true;
}

namespace {

DisplayObject* MakeTrace(CDisplayList* list, const std::vector<GPOINT>& trace, const std::string& text)
{
  // A line needs two points, so a trip of one stop has no trace.
  if (list == nullptr || trace.size() < 2) return nullptr;
  auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * trace.size()));
  if (v == nullptr) {
    ReportError(5001);
    return nullptr;
  }
  std::copy(trace.begin(), trace.end(), v);
  LINEBUNDLE line;
  InitLineBundle(&line, RGB(255, 0, 0), 2, 0);
  DL_Curve* curve = CreateCurveObject(list, 0, 1.0, v, static_cast<int>(trace.size()), &line, nullptr, 3);
  if (curve == nullptr) return nullptr;
  {
    // Labelling is kept out of the undo record because the trace is still provisional;
    // CommitTravelTrace records the insertion later.
    CUndoSuspendScope noUndo;
    SetIDLabel(nullptr, curve, text.c_str(), false, false, nullptr);
  }
  return curve;
}

}  // namespace

DisplayObject* FormatTravelTrace(CDisplayList* list, const std::vector<GPOINT>& trace, const std::string& start,
                                 const std::string& end, const std::string& total, const std::string& unit)
{
  // Long names are cut off at 1023 characters by snprintf, which still ends the text properly.
  char text[1024];
  std::snprintf(text, sizeof text, "Trace of travel originated from %s and ended at %s with total distance of %s %s",
                start.c_str(), end.c_str(), total.c_str(), unit.c_str());
  return MakeTrace(list, trace, text);
}

DisplayObject* FormatShortestPathTrace(CDisplayList* list, const std::vector<GPOINT>& trace,
                                       const std::string& start, const std::string& total, const std::string& unit)
{
  char text[1024];
  std::snprintf(text, sizeof text, "Trace of shortest path originated from %s with total distance of %s %s",
                start.c_str(), total.c_str(), unit.c_str());
  return MakeTrace(list, trace, text);
}

namespace {

// Gives the position right after the mark, or the head when there is no mark. It is null when the
// mark is not in the list or is its last object, which callers take as no trace present.
POSITION AfterMark(CDisplayList* list, DisplayObject* mark)
{
  if (mark == nullptr) return list->GetHeadPosition();
  POSITION pos = list->FindObject(mark);
  if (pos == nullptr) return nullptr;
  list->GetNextObject(pos);
  return pos;
}

}  // namespace

// The object right after the mark must be the trace, so call this only while one is shown.
void RemoveTravelTrace(CPlotDoc* doc, CDisplayList* list, DisplayObject* mark)
{
  POSITION pos = AfterMark(list, mark);
  if (pos == nullptr) return;
  DisplayObject* trace = list->GetObjectAt(pos);
  // The area is collected before the deletion, since neither the trace nor its label may be read
  // afterwards. It includes the label so that its text is erased too.
  RECT r = trace->m_bounds;
  if (DL_Text* label = trace->GetSIDLabel()) {
    r.left = std::min(r.left, label->m_bounds.left);
    r.top = std::min(r.top, label->m_bounds.top);
    r.right = std::max(r.right, label->m_bounds.right);
    r.bottom = std::max(r.bottom, label->m_bounds.bottom);
  }
  DeleteDisplayObject(trace);
  if (doc) doc->InvalidateViews(&r);
}

// Turns the provisional trace into a lasting one. The trace and its label are taken out of the
// list without a record and added again with one, so a single undo removes both. An object after
// the mark that is not a curve is left alone.
void CommitTravelTrace(CDisplayList* list, DisplayObject* mark)
{
  POSITION pos = AfterMark(list, mark);
  if (pos == nullptr) return;
  DisplayObject* trace = list->GetObjectAt(pos);
  if (trace->m_kind != DOK_CURVE) return;
  DisplayObject* label = trace->GetSIDLabel();
  CUndoScope undo(7312);
  {
    CModelWriteScope write;
    for (DisplayObject* o : {trace, label}) {
      if (o == nullptr) continue;
      POSITION at = list->FindObject(o);
      list->OnRemovePosition(at);
      list->RemoveAt(at, o);
    }
  }
  list->AddObject(trace);
  RecordUndoObjectInsertion(trace);
  if (label) {
    list->AddObject(label);
    RecordUndoObjectInsertion(label);
  }
  undo.End(true);
}

std::string TripReportText(const std::vector<TripLeg>& legs, const std::string& format, const std::string& units,
                           std::vector<int>& widths)
{
  std::string text = "From  \tTo  \tTrip Distance\tRunning Total\n\n";
  // The starting widths are the lengths of the first three headings, so a column is never narrower
  // than its title. The last column needs no width.
  widths = {6, 4, 13};
  for (const TripLeg& leg : legs) {
    const std::string d = Format(format, leg.distance), t = Format(format, leg.total);
    text += leg.from + "\t" + leg.to + "\t" + d + "\t" + t + "\n";
    widths[0] = std::max<int>(widths[0], static_cast<int>(leg.from.size()));
    widths[1] = std::max<int>(widths[1], static_cast<int>(leg.to.size()));
    widths[2] = std::max<int>(widths[2], static_cast<int>(d.size()));
  }
  const std::string entire = legs.empty() ? std::string() : Format(format, legs.back().total);
  text += "\nEntire trip:      \t" + entire + "\nDistance units: \t" + units + "\n";
  // Widths become running sums because each tab stop is measured from the left edge: columns of
  // 10, 8 and 13 characters give stops at 10, 18 and 31.
  widths = {widths[0], widths[0] + widths[1], widths[0] + widths[1] + widths[2]};
  return text;
}

// ---------------------------------------------------------------------------
// Location lists

std::vector<LocationRow> FillLocationList(CPlotDoc* doc, bool allLayers, DisplayObject* mark)
{
  std::vector<LocationRow> rows;
  if (doc == nullptr) return rows;
  CLayerList& layers = doc->GetLayerList();
  PlotLayer* active = layers.GetActiveLayer();
  for (POSITION lp = layers.GetHeadPosition(); lp;) {
    PlotLayer* layer = layers.GetNextLayer(lp);
    if ((!allLayers && layer != active) || !layer->IsVisible()) continue;
    CDisplayList* list = layer->GetDisplayList();
    // The list is walked from its end to its head. In the active layer the walk starts at the
    // mark, so objects added after it, such as a trace, do not appear. A mark that is not in that
    // list leaves the layer out.
    POSITION pos = layer == active && mark != nullptr ? list->FindObject(mark) : list->GetTailPosition();
    while (pos) {
      DisplayObject* o = static_cast<DisplayObject*>(list->GetPrev(pos));
      if (o->m_kind != DOK_AREA && o->m_kind != DOK_CURVE && o->m_kind != DOK_POINT) continue;
      LocationRow row;
      row.object = o;
      // An object without a reference point has no place in the list.
      if (!GetLocationName(o, row.name)) continue;
      // Rows are kept sorted by name, and equal names stay in the order they were met.
      auto at = std::upper_bound(rows.begin(), rows.end(), row,
                                 [](const LocationRow& a, const LocationRow& b) { return a.name < b.name; });
      rows.insert(at, row);
    }
  }
  return rows;
}

// Only a repeat of the last name is refused. The same place may come again later, as a trip can
// pass it twice.
void CLocationList::Append(const LocationRow& row)
{
  if (!rows.empty() && rows.back().name == row.name) return;
  rows.push_back({row.name, row.object, false});
}

void CLocationList::AppendSelected(const std::vector<LocationRow>& source)
{
  for (const LocationRow& r : source)
    if (r.selected) Append(r);
  RemoveAdjacentDuplicates();
}

void CLocationList::AppendAll(const std::vector<LocationRow>& source)
{
  for (const LocationRow& r : source) Append(r);
  RemoveAdjacentDuplicates();
}

void CLocationList::RemoveSelected()
{
  int lowest = -1;
  // Going backwards keeps the lower indices valid while rows are erased, and lowest ends as the
  // topmost removed index. With B and C removed from A, B, C, D it is 1, so D becomes the selected
  // row; past the end, the last row is taken.
  for (int i = static_cast<int>(rows.size()) - 1; i >= 0; --i)
    if (rows[static_cast<size_t>(i)].selected) {
      rows.erase(rows.begin() + i);
      lowest = i;
    }
  if (lowest >= 0 && !rows.empty()) rows[static_cast<size_t>(std::min<int>(lowest, rows.size() - 1))].selected = true;
  RemoveAdjacentDuplicates();
}

void CLocationList::MoveSelectedToTop()
{
  if (rows.size() < 2) return;
  int top = 0;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    // a selected first row stays and takes no top place
    if (!rows[static_cast<size_t>(i)].selected || i == 0) continue;
    LocationRow r = rows[static_cast<size_t>(i)];
    rows.erase(rows.begin() + i);
    // Counting top up keeps the moved rows in their order: A, B, C, D with B and D selected
    // becomes B, A, C, D and then B, D, A, C.
    rows.insert(rows.begin() + top++, r);
  }
  RemoveAdjacentDuplicates();
}

void CLocationList::MoveSelectedUp()
{
  if (rows.size() < 2) return;
  // Going from the top down moves a selected block as a whole: A, B, C with B and C selected
  // becomes B, A, C and then B, C, A. The opposite direction would carry one row past several
  // others.
  for (size_t i = 1; i < rows.size(); ++i)
    if (rows[i].selected) std::swap(rows[i], rows[i - 1]);
  RemoveAdjacentDuplicates();
}

void CLocationList::MoveSelectedDown()
{
  if (rows.size() < 2) return;
  // The mirror image of moving up: starting at the bottom, each selected row steps over the one
  // below it before its upper neighbour follows.
  for (int i = static_cast<int>(rows.size()) - 2; i >= 0; --i)
    if (rows[static_cast<size_t>(i)].selected) std::swap(rows[static_cast<size_t>(i)], rows[static_cast<size_t>(i) + 1]);
  RemoveAdjacentDuplicates();
}

void CLocationList::MoveSelectedToBottom()
{
  if (rows.size() < 2) return;
  int bottom = static_cast<int>(rows.size()) - 1;
  for (int i = static_cast<int>(rows.size()) - 1; i >= 0; --i) {
    // a selected last row stays and takes no bottom place
    if (!rows[static_cast<size_t>(i)].selected || i == static_cast<int>(rows.size()) - 1) continue;
    LocationRow r = rows[static_cast<size_t>(i)];
    rows.erase(rows.begin() + i);
    // Filling from the bottom upwards keeps the order of the moved rows: A, B, C, D with A and C
    // selected becomes A, B, D, C and then B, D, A, C.
    rows.insert(rows.begin() + bottom--, r);
  }
  RemoveAdjacentDuplicates();
}

// Names are compared, not objects, and the first row of a run is kept: A, A, B, A becomes A, B, A.
// Moves and removals can bring equal names together, which is why each editing method ends with
// this.
void CLocationList::RemoveAdjacentDuplicates()
{
  if (rows.size() < 2) return;
  std::vector<LocationRow> kept{rows[0]};
  for (size_t i = 1; i < rows.size(); ++i)
    if (rows[i].name != kept.back().name) kept.push_back(rows[i]);
  rows.swap(kept);
}

// Decided by the last selected row alone: if it is row 0, no other row is selected and nothing can
// rise.
bool CLocationList::CanMoveUp() const
{
  for (int i = static_cast<int>(rows.size()) - 1; i >= 0; --i)
    if (rows[static_cast<size_t>(i)].selected) return i != 0;
  return false;
}

// Decided by the first selected row alone: if it is the last row, nothing can sink.
bool CLocationList::CanMoveDown() const
{
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].selected) return i + 1 != rows.size();
  return false;
}

// ---------------------------------------------------------------------------
// Closest neighbour and range

namespace {

// The points a closest-neighbour search looks at, in the order of a search:
// the searched layers (the active one, or every visible layer in list
// order), their points that are not hidden and not the source, each with
// its map position (longitude/latitude with a projection; a point outside
// the projection is skipped without a message).
template <class Visit>
void ForEachNeighborCandidate(CPlotDoc* doc, bool allLayers, DisplayObject* source, Visit&& visit)
{
  const CProjection& cs = doc->m_mapFrame.coordSystem;
  const GRECT& pr = doc->m_mapFrame.pageMapRect;
  const GRECT& mr = doc->m_mapFrame.mapRect;
  // A page frame without width or height would divide by zero, so that coordinate becomes 0 below.
  // With a frame from 100 to 300 showing map values 0 to 50, a page x of 200 gives 25.
  const double pw = pr.right - pr.left, ph = pr.bottom - pr.top;
  CLayerList& layers = doc->GetLayerList();
  PlotLayer* active = layers.GetActiveLayer();
  for (POSITION lp = layers.GetHeadPosition(); lp;) {
    PlotLayer* layer = layers.GetNextLayer(lp);
    // Visibility counts only when all layers are searched; the active layer is searched even when
    // hidden.
    if (allLayers ? !layer->IsVisible() : layer != active) continue;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->m_kind != DOK_POINT || o->IsHidden() || o == source) continue;
      GPOINT page, map;
      o->GetCenter(&page);
      // The page-to-map mapping of the document, inline (as PageToMap).
      map.x = pw != 0 ? mr.left + (mr.right - mr.left) * (page.x - pr.left) / pw : 0;
      map.y = ph != 0 ? mr.top + (mr.bottom - mr.top) * (page.y - pr.top) / ph : 0;
      if (cs.IsProjected()) {
        PROJPOINT p{map.x, map.y};
        if (cs.Inverse(&p, 1) <= 0) continue;
        map = {p.x, p.y};
      }
      visit(o, layer, map);
    }
  }
}

bool HasPidText(DisplayObject* o)
{
  DL_Text* pid = o->GetPIDLabel();
  return pid != nullptr && !pid->m_text.IsEmpty();
}

}  // namespace

// The outputs are reset first, so a null result comes with a distance of 1e300 and no layer. Equal
// keys keep the candidate met first.
DisplayObject* FindClosestNeighbor(CPlotDoc* doc, DisplayObject* source, bool allLayers, double* distance,
                                   PlotLayer** layerOut)
{
  *distance = 1e300;
  if (layerOut) *layerOut = nullptr;
  if (doc == nullptr || source == nullptr) return nullptr;
  TravelStop from;
  if (!MakeTravelStop(*doc, source, from)) return nullptr;
  const int kind = doc->GetCoordSystemKind(), unit = doc->GetDistanceUnit();
  double bestKey = 1e300;
  GPOINT bestMap{0, 0};
  const Vec3 v = kind >= 0 ? UnitVector(from.map) : Vec3{0, 0, 0};
  DisplayObject* result = nullptr;
  ForEachNeighborCandidate(doc, allLayers, source, [&](DisplayObject* o, PlotLayer* layer, const GPOINT& map) {
    const double key = DistanceKey(kind, from.map, v, map, kind >= 0 ? UnitVector(map) : v);
    // Only points with a PID are candidates (looked at only when nearer).
    if (key < bestKey && HasPidText(o)) {
      bestKey = key;
      bestMap = map;
      result = o;
      if (layerOut) *layerOut = layer;
    }
  });
  if (result) *distance = MapPositionDistance(kind, unit, from.map, bestMap);
  return result;
}

// Collects the candidates once so that many sources can be looked up quickly. The index keeps
// object pointers and positions as they are now, so it must be built again after objects are
// moved, added or deleted.
void CNeighborIndex::Build(CPlotDoc* doc, bool allLayers)
{
  m_doc = doc;
  m_allLayers = allLayers;
  m_points.clear();
  std::vector<CPointIndex::Entry> entries;
  if (doc == nullptr) {
    m_index.Build({});
    return;
  }
  m_kind = doc->GetCoordSystemKind();
  ForEachNeighborCandidate(doc, allLayers, nullptr, [&](DisplayObject* o, PlotLayer* layer, const GPOINT& map) {
    if (!HasPidText(o)) return;
    CPointIndex::Entry e;
    if (m_kind >= 0) {
      const Vec3 u = UnitVector(map);
      e.p[0] = u.x, e.p[1] = u.y, e.p[2] = u.z;
    } else {
      e.p[0] = map.x, e.p[1] = map.y;
    }
    // The index refers back to its candidate through this number, the place the candidate takes in
    // m_points on the next lines.
    e.order = static_cast<int>(m_points.size());
    entries.push_back(e);
    m_points.push_back({o, layer, map});
  });
  m_index.Build(std::move(entries), m_kind >= 0 ? 3 : 2);
}

DisplayObject* CNeighborIndex::Find(DisplayObject* source, double* distance, PlotLayer** layerOut) const
{
  *distance = 1e300;
  if (layerOut) *layerOut = nullptr;
  if (m_doc == nullptr || source == nullptr) return nullptr;
  TravelStop from;
  if (!MakeTravelStop(*m_doc, source, from)) return nullptr;
  // The query must use the same coordinates as the entries: a unit vector on the sphere, or plain
  // map x and y on the plane.
  const Vec3 v = m_kind >= 0 ? UnitVector(from.map) : Vec3{from.map.x, from.map.y, 0};
  const double q[3] = {v.x, v.y, v.z};
  const int found = m_index.Nearest(q, [&](int i) {
    const CPointIndex::Entry& e = m_index.At(i);
    const Candidate& c = m_points[static_cast<size_t>(e.order)];
    // No source was excluded when the index was built, so the source itself may turn up here; the
    // huge key keeps it from being its own nearest neighbour.
    if (c.object == source) return 1e300;
    return DistanceKey(m_kind, from.map, v, c.map, Vec3{e.p[0], e.p[1], e.p[2]});
  });
  if (found < 0) return nullptr;
  const Candidate& c = m_points[static_cast<size_t>(m_index.At(found).order)];
  if (layerOut) *layerOut = c.layer;
  *distance = MapPositionDistance(m_kind, m_doc->GetDistanceUnit(), from.map, c.map);
  return c.object;
}
