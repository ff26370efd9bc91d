/*
 * Turns selected objects of the active layer into objects of another kind. Most conversions first
 * read the outlines of the sources into vectors and only then open an undo scope, create the new
 * objects, place them in the display list and retire the sources; the spline conversion instead
 * changes its objects in place. The list position of a source anchors what replaces it, so placing
 * has to come before retiring. A dirty rectangle gathers the changed bounds on the way and is used
 * once at the end, when the undo step is closed. The shared border command adds a planning stage
 * that works on coordinates alone, so a failed plan leaves the map untouched.
 */
#include "analysis/areaConversions.h"

#include <algorithm>
#include <set>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "afx/Exceptions.h"
#include "analysis/AnalysisGauge.h"
#include "analysis/Neighbors.h"
#include "analysis/ResultLayer.h"
#include "analysis/SetOpIdOptions.h"
#include "base/Geometry.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/GeometryBuffers.h"
#include "objects/ObjectUndo.h"
#include "shell/FrameServices.h"

namespace {

// Copies a vector into a malloc block for the object creation calls; the callers here keep no
// pointer to it and never free it. The elements are assigned into raw memory, so T has to be a
// plain type such as GPOINT.
template <class T>
T* Block(const std::vector<T>& v)
{
  // An empty vector still asks for room for one element, because malloc(0) may return null and
  // would then look like a lack of memory.
  auto* b = static_cast<T*>(std::malloc(sizeof(T) * (v.empty() ? 1 : v.size())));
  if (b == nullptr) AfxThrowMemoryException();
  std::copy(v.begin(), v.end(), b);
  return b;
}

// The selected objects of the kinds, from the one drawn last to the first.
std::vector<DisplayObject*> SelectedFromTail(CDisplayList* list, const std::function<bool(int)>& kind)
{
  // Collecting into a vector first lets the callers insert into and remove from the list while
  // they go through the result.
  std::vector<DisplayObject*> out;
  // The object is fetched before GetPrev moves pos on to the previous one.
  for (POSITION pos = list->GetTailPosition(); pos;) {
    DisplayObject* o = list->GetObjectAt(pos);
    list->GetPrev(pos);
    if (o->IsSelected() && kind(o->m_kind)) out.push_back(o);
  }
  return out;
}

// The active layer's list of the current document, unless it is locked.
CDisplayList* ActiveList(CPlotDoc** doc, PlotLayer** layer)
{
  *doc = GetCurrentPlotDoc();
  *layer = *doc ? (*doc)->GetActiveLayer() : nullptr;
  // The layer pointer can be set even when the list comes back null, so callers have to test the
  // returned list.
  if (*layer == nullptr || RefuseLockedLayer(*layer)) return nullptr;
  return (*layer)->GetDisplayList();
}

// Puts a new object (made in no list) directly after its source, selected,
// with the source's texts (and its transform when the new object was made
// of the untransformed vertices).
void PlaceAfter(CDisplayList* list, DisplayObject* source, DisplayObject* object, RECT* dirty,
                bool withTransform = false)
{
  // The transform is copied by value into the new object's own, so the two objects share nothing
  // when the source is retired.
  if (withTransform && source->m_pTransform != nullptr) *object->EnsureTransform() = *source->m_pTransform;
  // The source must still be in the list here. Several objects placed after one source end up in
  // reverse: rings 0, 1, 2 give source, 2, 1, 0.
  list->InsertAfter(list->FindObject(source), object);
  RecordUndoObjectInsertion(object);
  // The bounds have to be worked out before they are added to the dirty rectangle at the end.
  object->UpdateBounds(false, true, true, true, true, true);
  object->Select(0, false, false);
  std::string text;
  // Text 0 goes with the flag true and text 1 with false; the two calls must keep this pairing or
  // the labels change places.
  if (GetIdentifierText(source, 0, text)) SetIDLabel(nullptr, object, text.c_str(), true, false, dirty);
  if (GetIdentifierText(source, 1, text)) SetIDLabel(nullptr, object, text.c_str(), false, false, dirty);
  if (!source->GetAttrib1().IsEmpty()) object->AssignAttrib1(source->GetAttrib1().c_str());
  if (!source->GetAttrib2().IsEmpty()) object->AssignAttrib2(source->GetAttrib2().c_str());
  if (!source->GetHyperlink().IsEmpty()) object->AssignHyperlink(source->GetHyperlink().c_str());
  UnionRect(dirty, dirty, &object->m_bounds);
}

// Removes a source as part of the open undo step. It looks up the position itself, so it must run
// after everything that was to be placed behind the source.
void Retire(CDisplayList* list, DisplayObject* source, RECT* dirty)
{
  source->RemoveUndoable(dirty, list->FindObject(source));
}

// The end of a conversion: the step kept when something was converted,
// the dependent layers, the views and the panes brought up to date.
bool Finish(CUndoScope& undo, CPlotDoc* doc, PlotLayer* layer, CDisplayList* list, RECT* dirty, bool done,
            size_t converted = 0)
{
  // Undo of a large conversion redraws the views once instead of per object.
  if (done && converted > 200) RecordUndoRedrawMarker();
  // Done even when nothing was converted, since the selection may have been touched before the
  // failure.
  list->MarkSelectionStale();
  // Runs while the undo scope is still open; the dirty rectangle must be complete by now.
  if (done) doc->RefreshAffectedLayers(layer, false, false, false, dirty, false, false, false, false);
  // With false the scope ends without keeping a step, so a command that did nothing leaves no
  // entry for the user to undo.
  undo.End(done);
  if (done) doc->InvalidateViews(nullptr);
  if (GetFrameServices() != nullptr) GetFrameServices()->RefreshPanes(false, 0);
  return done;
}

// The object's own line, or the document's default line for an object that has none to give.
LINEBUNDLE LineOf(DisplayObject* o, const CPlotDoc* doc)
{
  LINEBUNDLE line;
  if (!o->GetLineBundle(&line)) doc->GetDefaultLine(&line);
  return line;
}

}  // namespace

// Works in two passes: the rings of each area are read first, then the curves are made. An area
// whose outline cannot be read gets no job and stays as it is.
bool ConvertAreasToCurves()
{
  CPlotDoc* doc;
  PlotLayer* layer;
  CDisplayList* list = ActiveList(&doc, &layer);
  if (list == nullptr || list->GetSelectedCountOfKind(DOK_AREA) == 0) return false;
  struct Job {
    DisplayObject* area;
    std::vector<std::vector<GPOINT>> rings;
  };
  std::vector<Job> jobs;
  for (DisplayObject* o : SelectedFromTail(list, [](int k) { return k == DOK_AREA; })) {
    std::vector<GPOINT> pts;
    std::vector<int> counts;
    if (!GetObjectOutline(o, pts, counts, false)) continue;
    Job job{o, {}};
    // Start of the current ring in the flat vertex list. With counts 5 and 4 the rings are the
    // vertices 0 to 4 and 5 to 8.
    size_t at = 0;
    for (int c : counts) {
      job.rings.emplace_back(pts.begin() + static_cast<long>(at), pts.begin() + static_cast<long>(at + c));
      at += static_cast<size_t>(c);
    }
    jobs.push_back(std::move(job));
  }
  CAnalysisRunScope windows(list->GetSelectedCount(), 200);
  CUndoScope undo(7323);
  RECT dirty{0, 0, 0, 0};
  for (Job& job : jobs) {
    const LINEBUNDLE line = LineOf(job.area, doc);
    for (const auto& ring : job.rings) {
      DL_Curve* c = CreateCurveObject(nullptr, 0, 1.0, Block(ring), static_cast<int>(ring.size()), &line, nullptr, 0);
      // The outline was read with false as its last argument, so its vertices are untransformed
      // and the area's transform has to go along with each curve.
      if (c != nullptr) PlaceAfter(list, job.area, c, &dirty, true);
    }
    // The area goes only after its last ring, because each curve is inserted relative to it.
    Retire(list, job.area, &dirty);
  }
  return Finish(undo, doc, layer, list, &dirty, !jobs.empty(), jobs.size());
}

// Prepares a closed, counter-clockwise ring for each usable curve, then replaces the curves one by
// one. A curve that is unusable, or for which no area can be created, stays in the list.
bool ConvertCurvesToAreas()
{
  CPlotDoc* doc;
  PlotLayer* layer;
  CDisplayList* list = ActiveList(&doc, &layer);
  if (list == nullptr || list->GetSelectedCountOfKind(DOK_CURVE) == 0) return false;
  struct Job {
    DisplayObject* curve;
    std::vector<GPOINT> ring;
  };
  std::vector<Job> jobs;
  for (DisplayObject* o : SelectedFromTail(list, [](int k) { return k == DOK_CURVE; })) {
    std::vector<GPOINT> pts;
    std::vector<int> counts;
    if (!GetObjectOutline(o, pts, counts, false) || pts.size() <= 2) continue;
    // The comparison is exact on purpose of closure: ends that differ by the smallest amount still
    // get a closing vertex, so the last vertex equals the first.
    if (pts.back().x != pts.front().x || pts.back().y != pts.front().y) pts.push_back(pts.front());
    // The sign gives the direction, positive being counter-clockwise. The ring (0,0), (0,1),
    // (1,1), (0,0) has -0.5 and is reversed to (0,0), (1,1), (0,1), (0,0).
    const double s = PolygonSignedArea(pts.data(), static_cast<int>(pts.size()));
    if (s == 0) continue;  // along a line: it stays a curve
    if (s < 0) std::reverse(pts.begin(), pts.end());
    jobs.push_back({o, std::move(pts)});
  }
  // Leaves before an undo scope exists, so there is nothing to finish.
  if (jobs.empty()) return false;
  CAnalysisRunScope windows(list->GetSelectedCount(), 200);
  CUndoScope undo(7324);
  RECT dirty{0, 0, 0, 0};
  FILLBUNDLE fill;
  // Curves bring no fill of their own, so the new areas all get the document's default one.
  doc->GetDefaultFill(&fill);
  for (Job& job : jobs) {
    const LINEBUNDLE line = LineOf(job.curve, doc);
    DL_Area* a = CreateAreaObject(nullptr, 0, 0, 1.0, Block(job.ring), static_cast<int>(job.ring.size()), nullptr, 1,
                                  &line, &fill, 0);
    // Skipping here also skips Retire, which keeps the curve when there is nothing to replace it.
    if (a == nullptr) continue;
    PlaceAfter(list, job.curve, a, &dirty, true);
    Retire(list, job.curve, &dirty);
  }
  return Finish(undo, doc, layer, list, &dirty, true, jobs.size());
}

// Converts in place: no object is inserted or retired, so drawing order, labels and selection need
// no copying. The count is not passed to Finish, so no redraw marker is recorded.
bool ConvertSplinesToRegular()
{
  CPlotDoc* doc;
  PlotLayer* layer;
  CDisplayList* list = ActiveList(&doc, &layer);
  if (list == nullptr || list->GetSelectedCountOfKind(DOK_AREA) + list->GetSelectedCountOfKind(DOK_CURVE) == 0)
    return false;
  CAnalysisRunScope windows(list->GetSelectedCount(), 200);
  CUndoScope undo(7379);
  RECT dirty{0, 0, 0, 0};
  int converted = 0;
  // The filter lets every kind through, because IsSpline decides in the loop; it is asked first so
  // that ConvertSplineToRegular runs on splines only.
  for (DisplayObject* o : SelectedFromTail(list, [](int) { return true; })) {
    if (!o->IsSpline() || !o->ConvertSplineToRegular()) continue;
    ++converted;
    UnionRect(&dirty, &dirty, &o->m_bounds);
  }
  return Finish(undo, doc, layer, list, &dirty, converted > 0);
}

// Builds the ring counter-clockwise, starting at the bottom side, bottom right corner or rightmost
// point depending on the kind. The caller gets an empty vector for a kind not handled here,
// without a message, and for a shape without area, with one.
std::vector<GPOINT> ShapeOutlineVertices(int kind, const GRECT& r)
{
  std::vector<GPOINT> out;
  // The rectangle may come with its sides in either order; sorting them makes w and h zero or more
  // and fixes the direction of the ring.
  const double L = std::min(r.left, r.right), R = std::max(r.left, r.right);
  const double B = std::min(r.top, r.bottom), T = std::max(r.top, r.bottom);
  const double w = R - L, h = T - B;
  // Adds n + 1 points, both ends included. From 270 to 360 degrees with n = 8 that is 9 points,
  // 11.25 degrees apart.
  auto arc = [&out](double cx, double cy, double rx, double ry, double from, double to, int n) {
    for (int i = 0; i <= n; ++i) {
      const double a = (from + (to - from) * i / n) * M_PI / 180;
      out.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
  };
  switch (kind) {
    case DOK_RECT:
    case DOK_SQUARE: out = {{L, B}, {R, B}, {R, T}, {L, T}, {L, B}}; break;
    case DOK_ROUNDRECT: {
      // The cap at half a side keeps opposite corners from overlapping. A shape 0.2 inch wide gets
      // rx = 0.1 inch instead of 0.125, while ry depends on the height alone.
      const double rx = std::min(g_logPerInch * 0.125, w / 2), ry = std::min(g_logPerInch * 0.125, h / 2);
      // The order of the corners matters: the straight sides arise only from the jump between the
      // end of one arc and the start of the next. Four arcs of 9 points and the closing one make
      // 37 vertices.
      arc(R - rx, B + ry, rx, ry, 270, 360, 8);
      arc(R - rx, T - ry, rx, ry, 0, 90, 8);
      arc(L + rx, T - ry, rx, ry, 90, 180, 8);
      arc(L + rx, B + ry, rx, ry, 180, 270, 8);
      out.push_back(out.front());
      break;
    }
    case DOK_ELLIPSE:
    case DOK_CIRCLE:
      arc((L + R) / 2, (B + T) / 2, w / 2, h / 2, 0, 360, 72);
      // The cosine and sine at 360 degrees do not come out exactly as at 0, so the last of the 73
      // points is overwritten to close the ring exactly.
      out.back() = out.front();
      break;
    default: return {};
  }
  // Catches a rectangle without width or height, whose ring folds back on itself and has area 0.
  if (PolygonSignedArea(out.data(), static_cast<int>(out.size())) <= 0) {
    ReportError(5116);
    return {};
  }
  return out;
}

// Computes the outlines of all shapes before the first change, so a single shape that encloses
// nothing stops the command with the map untouched.
bool ConvertShapesToAreas()
{
  CPlotDoc* doc;
  PlotLayer* layer;
  CDisplayList* list = ActiveList(&doc, &layer);
  if (list == nullptr) return false;
  // Relies on the shape kinds having consecutive values from DOK_RECT to DOK_CIRCLE; a new kind
  // put between them would be picked up here.
  auto isShape = [](int k) { return k >= DOK_RECT && k <= DOK_CIRCLE; };
  const std::vector<DisplayObject*> shapes = SelectedFromTail(list, isShape);
  if (shapes.empty()) return false;
  std::vector<std::vector<GPOINT>> outlines;
  for (DisplayObject* o : shapes) {
    auto* s = static_cast<DL_Solid*>(o);
    std::vector<GPOINT> ring = ShapeOutlineVertices(s->m_kind, s->m_rect);
    if (ring.empty()) return false;  // said so; nothing is converted
    outlines.push_back(std::move(ring));
  }
  CAnalysisRunScope windows(list->GetSelectedCount(), 200);
  CUndoScope undo(7368);
  RECT dirty{0, 0, 0, 0};
  for (size_t i = 0; i < shapes.size(); ++i) {
    auto* s = static_cast<DL_Solid*>(shapes[i]);
    const bool region = (s->m_flags & DOF_REGION) != 0;
    // Line and fill come from the shape itself, not from the document's defaults. outlines[i]
    // belongs to shapes[i], as both vectors were filled in the same order.
    DL_Area* a = CreateAreaObject(nullptr, 0, 0, 1.0, Block(outlines[i]), static_cast<int>(outlines[i].size()),
                                  nullptr, 1, &s->m_line, &s->m_fill, 0);
    if (a == nullptr) continue;
    if (region) a->m_flags |= DOF_REGION;
    PlaceAfter(list, s, a, &dirty, true);
    Retire(list, s, &dirty);
  }
  return Finish(undo, doc, layer, list, &dirty, true, shapes.size());
}

// Joins the points in the order SelectedFromTail gives them, so the point drawn last becomes the
// first vertex. The curve takes its place, texts and attributes from the point drawn first.
bool ConvertPointsToCurve()
{
  CPlotDoc* doc;
  PlotLayer* layer;
  CDisplayList* list = ActiveList(&doc, &layer);
  if (list == nullptr || list->GetSelectedCountOfKind(DOK_POINT) < 2) return false;
  const std::vector<DisplayObject*> points = SelectedFromTail(list, [](int k) { return k == DOK_POINT; });
  std::vector<GPOINT> vertices;
  for (DisplayObject* p : points) {
    std::vector<GPOINT> v;
    std::vector<int> c;
    GPOINT at;
    // A point without a usable outline still contributes a vertex, its centre, so there are as
    // many vertices as points.
    if (GetObjectOutline(p, v, c) && !v.empty())
      at = v.front();
    else
      p->GetCenter(&at);
    vertices.push_back(at);
  }
  // The list was walked from the tail, so the last entry is the one drawn first.
  DisplayObject* lowest = points.back();
  LINEBUNDLE line;
  doc->GetDefaultLine(&line);
  vkc::InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
  MARKERBUNDLE marker;
  // Only the colour is taken over from the marker, and only if the point has one.
  if (lowest->GetMarkerBundle(&marker)) line.color = marker.fillColor;
  CAnalysisRunScope windows(list->GetSelectedCount(), 200);
  CUndoScope undo(7373);
  RECT dirty{0, 0, 0, 0};
  DL_Curve* c = CreateCurveObject(nullptr, 0, 1.0, Block(vertices), static_cast<int>(vertices.size()), &line, nullptr, 0);
  // Nothing has been inserted or removed yet, so the scope ends without a step and the points
  // remain.
  if (c == nullptr) return Finish(undo, doc, layer, list, &dirty, false);
  PlaceAfter(list, lowest, c, &dirty);
  // The points go after the curve is in place, because the lowest of them was its anchor.
  for (DisplayObject* p : points) Retire(list, p, &dirty);
  return Finish(undo, doc, layer, list, &dirty, true, points.size());
}

// Collects the new points per curve first and then swaps each curve for its points. Curves are
// taken from the tail, so a vertex shared by two curves goes to the one drawn later and takes that
// curve's texts and attributes.
bool ConvertCurvesToPoints()
{
  CPlotDoc* doc;
  PlotLayer* layer;
  CDisplayList* list = ActiveList(&doc, &layer);
  if (list == nullptr || list->GetSelectedCountOfKind(DOK_CURVE) == 0) return false;
  const std::vector<DisplayObject*> curves = SelectedFromTail(list, [](int k) { return k == DOK_CURVE; });
  MARKERBUNDLE marker;
  marker.font = -1;
  marker.symbol = 0;
  marker.size = 200;
  marker.fillColor = 0;
  marker.lineColor = 0;
  // One vertex set for the whole command, ordered by y then x: a vertex
  // shared by curves (within 1e-6 in x and in y) is one point.
  auto byYThenX = [](const GPOINT& a, const GPOINT& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); };
  std::multiset<GPOINT, decltype(byYThenX)> seen(byYThenX);
  // Looks only at stored vertices whose y lies within 1e-6 of the new one; the x of minus infinity
  // makes the search start at the first of them. With (2, 5) stored, (2.0000004, 5.0000003)
  // differs by less than the limit in both directions and is refused. The repeated end vertex of a
  // closed curve is dropped the same way.
  auto insertNew = [&seen](const GPOINT& p) {
    for (auto k = seen.lower_bound(GPOINT{-HUGE_VAL, p.y - 1e-6}); k != seen.end() && k->y < p.y + 1e-6; ++k)
      if (std::fabs(k->y - p.y) < 1e-6 && std::fabs(k->x - p.x) < 1e-6) return false;
    seen.insert(p);
    return true;
  };
  struct Job {
    DisplayObject* curve;
    std::vector<GPOINT> points;
  };
  std::vector<Job> jobs;
  for (DisplayObject* c : curves) {
    std::vector<GPOINT> v;
    std::vector<int> counts;
    if (!GetObjectOutline(c, v, counts)) continue;
    Job job{c, {}};
    for (const GPOINT& p : v)
      if (insertNew(p)) job.points.push_back(p);
    // The job is added even when all its vertices were taken by earlier curves; such a curve
    // leaves no points of its own but is still retired.
    jobs.push_back(std::move(job));
  }
  CAnalysisRunScope windows(list->GetSelectedCount(), 200);
  CUndoScope undo(7372);
  RECT dirty{0, 0, 0, 0};
  for (Job& job : jobs) {
    // Each point directly behind the curve (the last vertex's drawn first).
    for (const GPOINT& p : job.points) {
      // The vertices were read without the false argument used for untransformed outlines, so no
      // transform is handed to the point.
      DL_Point* point = CreatePointObject(nullptr, p, &marker, 0, 0, 0, job.curve->GetIDNumber());
      if (point == nullptr) continue;
      // Inserting each point right behind the curve reverses them: vertices 0, 1, 2 give curve, 2,
      // 1, 0.
      list->InsertAfter(list->FindObject(job.curve), point);
      RecordUndoObjectInsertion(point);
      point->UpdateBounds(false, true, true, true, true, true);
      point->Select(0, false, false);
      std::string text;
      if (GetIdentifierText(job.curve, 0, text)) SetIDLabel(nullptr, point, text.c_str(), true, false, &dirty);
      if (GetIdentifierText(job.curve, 1, text)) SetIDLabel(nullptr, point, text.c_str(), false, false, &dirty);
      if (!job.curve->GetAttrib1().IsEmpty()) point->AssignAttrib1(job.curve->GetAttrib1().c_str());
      if (!job.curve->GetAttrib2().IsEmpty()) point->AssignAttrib2(job.curve->GetAttrib2().c_str());
      UnionRect(&dirty, &dirty, &point->m_bounds);
    }
    Retire(list, job.curve, &dirty);
  }
  return Finish(undo, doc, layer, list, &dirty, !jobs.empty(), jobs.size());
}

// ---- A curve closed against the border of an area ------------------------------------------

namespace {

// The tolerance holds for each axis separately and is strict: a difference of exactly 1e-6 counts
// as apart.
bool Near(const GPOINT& a, const GPOINT& b) { return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6; }

// Compares with the last point only, so a ring may still return to an earlier vertex, as it must
// when it closes.
void PushDistinct(std::vector<GPOINT>& out, const GPOINT& p)
{
  if (out.empty() || !Near(out.back(), p)) out.push_back(p);
}

// The outline of the area the new one borders, in page coordinates.
struct Border {
  // All rings one after the other, each with its closing vertex repeated; counts holds their
  // lengths in the same order.
  std::vector<GPOINT> points;
  std::vector<int> counts;

  // Positive inside, 0 on the border, negative outside. The trimming and planning below depend on
  // these signs.
  int Locate(const GPOINT& p) const
  {
    return PointInPolyPolygon(points.data(), static_cast<int>(points.size()), counts.data(),
                              static_cast<int>(counts.size()), -1, p);
  }
  // Where the segment from a towards b meets the border first, a itself
  // left out.
  bool Crossing(const GPOINT& a, const GPOINT& b, GPOINT* out) const
  {
    bool found = false;
    double best = 0;
    size_t first = 0;
    for (int count : counts) {
      // Stops one vertex short of the ring's end, so no segment is made from one ring to the next.
      // With counts 5 and 4, k runs over 0 to 3 and 5 to 7.
      for (size_t k = first; k + 1 < first + static_cast<size_t>(count); ++k) {
        GPOINT x;
        // Without leaving out a, a curve that starts on the border would meet it at its own start
        // again and again.
        if (!SegmentsIntersect(a, b, points[k], points[k + 1], &x) || Near(x, a)) continue;
        // The squared distance is enough, as it is only compared.
        const double d = PointDistanceSq(a, x);
        if (!found || d < best) {
          found = true;
          best = d;
          *out = x;
        }
      }
      first += static_cast<size_t>(count);
    }
    return found;
  }
};

// Cuts the curve's last end back to the border: walking back from the end
// while its vertex is inside (or outside), the first segment that meets the
// border ends the curve at that point.
void TrimEnd(std::vector<GPOINT>& c, const Border& border, bool whileInside)
{
  // The curve must not be empty, or the start index would wrap around. If no segment meets the
  // border, the loop ends with the curve unchanged, since it is shortened only at a crossing.
  for (size_t i = c.size() - 1; i > 0; --i) {
    const int rc = border.Locate(c[i]);
    // The walk has reached a vertex on the border or on the other side, so there is nothing to cut
    // at this end.
    if (whileInside ? rc <= 0 : rc >= 0) return;
    GPOINT x;
    if (border.Crossing(c[i], c[i - 1], &x)) {
      // Keeps the vertices before i and ends at the crossing. With 6 vertices and a crossing
      // between 3 and 2, vertices 0 to 2 stay and x becomes the fourth.
      c.resize(i);
      c.push_back(x);
      return;
    }
  }
}

// Leaves the curve reversed, so callers have to read its first and last vertex again afterwards.
void TrimBothEnds(std::vector<GPOINT>& c, const Border& border, bool whileInside)
{
  TrimEnd(c, border, whileInside);
  std::reverse(c.begin(), c.end());
  TrimEnd(c, border, whileInside);
}

// One end inside, the other outside: at each crossing the shorter part of
// the curve goes (the part after the crossing on a tie).
void CutAtCrossings(std::vector<GPOINT>& c, const Border& border)
{
  // A bound on the steps in case rounding keeps producing crossings: 5 curve vertices and 11
  // border vertices allow 4 * 16 + 8 = 72.
  const size_t limit = 4 * (c.size() + border.points.size()) + 8;
  size_t i = 0;
  for (size_t steps = 0; i + 1 < c.size() && steps < limit; ++steps) {
    GPOINT x;
    if (!border.Crossing(c[i], c[i + 1], &x)) {
      ++i;
      continue;
    }
    std::vector<GPOINT> before(c.begin(), c.begin() + static_cast<long>(i) + 1);
    before.push_back(x);
    std::vector<GPOINT> after{x};
    after.insert(after.end(), c.begin() + static_cast<long>(i) + 1, c.end());
    const double lb = PolylineLength(before.data(), static_cast<int>(before.size()));
    const double la = PolylineLength(after.data(), static_cast<int>(after.size()));
    // With 2 units before the crossing and 5 after it, the later part stays and the walk starts
    // again from x, which Crossing leaves out. In the other case the part kept has already been
    // walked, so the work is over.
    if (lb < la) {
      c = std::move(after);
      i = 0;
    } else {
      c = std::move(before);
      return;
    }
  }
}

// A border segment (its start index within the whole vertex list) and the
// point that goes on it.
struct BorderPoint {
  // Segment k runs from vertex k to vertex k + 1 of the flat list.
  size_t segment;
  GPOINT at;
};

// The two points put into a vertex list of rings at their segments (the
// lower segment first; on one segment, nearer its start first), skipping a
// point that is already a vertex there; the ring holding the first segment
// grows by what was put in.
void InsertBorderPoints(std::vector<GPOINT>& pts, std::vector<int>& counts, BorderPoint p, BorderPoint q)
{
  // The lower segment must come first, because inserting its point shifts the index of the other
  // one.
  if (p.segment > q.segment) std::swap(p, q);
  const bool same = p.segment == q.segment;
  if (same && PointDistanceSq(pts[p.segment], q.at) < PointDistanceSq(pts[p.segment], p.at)) std::swap(p, q);
  // Copies, not references: the insertions below move the vertices and may reallocate the vector.
  const GPOINT i0 = pts[p.segment], i1 = pts[p.segment + 1];
  const GPOINT j0 = pts[q.segment], j1 = pts[q.segment + 1];
  int added = 0;
  size_t firstAt = p.segment;
  if (!Near(p.at, i0) && !Near(p.at, i1)) {
    pts.insert(pts.begin() + static_cast<long>(p.segment) + 1, p.at);
    // On a shared segment the second point has to follow the first, so its place is counted from
    // here.
    firstAt = p.segment + 1;
    ++added;
  }
  if (same) {
    if (!Near(q.at, p.at) && !Near(q.at, i1) && !Near(q.at, i0)) {
      pts.insert(pts.begin() + static_cast<long>(firstAt) + 1, q.at);
      ++added;
    }
  } else if (!Near(q.at, j0) && !Near(q.at, j1)) {
    // The first insertion has pushed this segment up by added. For segments 2 and 5, the first
    // point lands at index 3 and the second at 5 + 1 + 1 = 7.
    pts.insert(pts.begin() + static_cast<long>(q.segment + static_cast<size_t>(added)) + 1, q.at);
    ++added;
  }
  size_t first = 0;
  for (int& count : counts) {
    // Both segments have to lie in the same ring, as only one count is raised. With counts 5 and
    // 4, segment 6 and one point added, the counts become 5 and 5.
    if (p.segment < first + static_cast<size_t>(count)) {
      count += added;
      return;
    }
    first += static_cast<size_t>(count);
  }
}

// The segment of the rings equal to a-b (either way round); its start index.
bool FindSegment(const std::vector<GPOINT>& pts, const std::vector<int>& counts, size_t ringFirst, int ringCount,
                 const GPOINT& a, const GPOINT& b, size_t* out)
{
  // Searches a single ring. Both directions are tried because neighbouring outlines can run along
  // their common border in opposite ways.
  for (size_t k = ringFirst; k + 1 < ringFirst + static_cast<size_t>(ringCount); ++k)
    if ((Near(pts[k], a) && Near(pts[k + 1], b)) || (Near(pts[k], b) && Near(pts[k + 1], a))) {
      *out = k;
      return true;
    }
  (void)counts;
  return false;
}

double SignOf(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// The ring of the new area and the two points where it meets the border.
struct SharedBorderPlan {
  std::vector<GPOINT> ring;
  GPOINT v0{0, 0}, v1{0, 0};  // segment v of the border, where F0 goes
  GPOINT b0{0, 0}, b1{0, 0};  // segment B, where F1 goes
  // The points of the border nearest to the curve's first and last vertex, after trimming.
  GPOINT f0{0, 0}, f1{0, 0};
  size_t ringFirst = 0;  // of the followed ring in the area's list
  size_t v = 0, b = 0;   // within that ring
};

// Trims the curve to one side of the border, then closes it along the border in both possible ways
// and keeps the better ring. The curve comes by value, so the caller's vertices survive the
// trimming. After false the plan may be partly filled and must not be used.
bool PlanSharedBorder(const Border& border, std::vector<GPOINT> c, SharedBorderPlan& plan)
{
  const int rc0 = border.Locate(c.front()), rc1 = border.Locate(c.back());
  auto anyVertex = [&](auto test) {
    return std::any_of(c.begin(), c.end(), [&](const GPOINT& p) { return test(border.Locate(p)); });
  };
  // Both ends are inside or on the border: if the curve also goes outside, the inner ends are cut
  // away and the outer stretch remains.
  if (rc0 >= 0 && rc1 >= 0) {
    if (anyVertex([](int rc) { return rc < 0; })) TrimBothEnds(c, border, true);
  } else if ((rc0 > 0 && rc1 < 0) || (rc1 > 0 && rc0 < 0)) {
    CutAtCrossings(c, border);
  } else if (anyVertex([](int rc) { return rc > 0; })) {
    // Neither end is inside, but some vertex is: here the outer ends are cut and the inner stretch
    // remains.
    TrimBothEnds(c, border, false);
  }
  if (c.size() < 2) return false;
  // Taken only now, since trimming changes the ends and may reverse the curve.
  const GPOINT P0 = c.front(), P1 = c.back();
  const int total = static_cast<int>(border.points.size()), rings = static_cast<int>(border.counts.size());
  double d0 = 0, d1 = 0;
  int v = NearestSegmentOfParts(border.points.data(), total, border.counts.data(), rings, P0, &d0);
  int B = NearestSegmentOfParts(border.points.data(), total, border.counts.data(), rings, P1, &d1);
  if (v < 0 || B < 0) return false;
  // The ring to follow holds the nearer end's segment.
  const int along = d1 <= d0 ? B : v;
  size_t first = 0;
  int m = 0;
  for (int count : border.counts) {
    if (static_cast<size_t>(along) < first + static_cast<size_t>(count)) {
      m = count;
      break;
    }
    first += static_cast<size_t>(count);
  }
  // A closed ring needs at least 4 vertices, a triangle with its first vertex repeated.
  if (m < 4) return false;
  const GPOINT* r = border.points.data() + first;
  // Both ends have to meet the same ring, and v and B have to count from that ring's start. With
  // one ring both already hold, because first is 0.
  if (rings > 1) {
    v = NearestSegment(r, m, P0, &d0);
    B = NearestSegment(r, m, P1, &d1);
  }
  GPOINT F0, F1;
  NearestPointOnSegment(P0, r[v], r[v + 1], &F0);
  NearestPointOnSegment(P1, r[B], r[B + 1], &F1);

  // Each candidate runs along the curve to F1, then over border vertices to F0 and back to the
  // curve's start.
  auto start = [&]() {
    std::vector<GPOINT> out;
    for (const GPOINT& p : c) PushDistinct(out, p);
    PushDistinct(out, F1);
    return out;
  };
  auto close = [&](std::vector<GPOINT>& out) {
    PushDistinct(out, F0);
    PushDistinct(out, out.front());
  };
  // The first candidate stays between the two segments and does not pass the ring's closing
  // vertex. B = 5 and v = 2 give r[5], r[4], r[3]; B = 1 and v = 4 give r[2], r[3], r[4]; equal
  // segments give none.
  std::vector<GPOINT> one = start();
  if (B < v)
    for (int k = B + 1; k <= v; ++k) PushDistinct(one, r[k]);
  else if (B > v)
    for (int k = B; k >= v + 1; --k) PushDistinct(one, r[k]);
  close(one);

  // The second candidate goes the other way round. When both ends lie on one segment the indices
  // no longer tell the direction, so it is taken from the orientations.
  bool forward = B > v;
  if (B == v) {
    std::vector<GPOINT> closed = c;
    PushDistinct(closed, closed.front());
    const bool enclosing =
        PointsInPolygon(r, m, closed.data(), static_cast<int>(closed.size()), false, true);
    const double ac = SignOf(PolygonSignedArea(closed.data(), static_cast<int>(closed.size())));
    const double ar = SignOf(PolygonSignedArea(r, m));
    // The path must leave F1 away from F0. Take a counter-clockwise ring and a curve bulging out
    // below its bottom side from left to right: closed, it is counter-clockwise too, so the path
    // goes forward past the right corner. A curve around the whole ring with the same ends is
    // clockwise, hence the opposite test.
    forward = enclosing ? ac != ar : ac == ar;
  }
  std::vector<GPOINT> two = start();
  if (forward) {
    for (int k = B + 1; k <= m - 1; ++k) PushDistinct(two, r[k]);
    // Starts at 1 because r[m - 1] repeats r[0]. With m = 7, B = 5 and v = 2 this gives r[6],
    // r[1], r[2], just the vertices the first candidate left out.
    for (int k = 1; k <= v; ++k) PushDistinct(two, r[k]);
  } else {
    for (int k = B; k >= 1; --k) PushDistinct(two, r[k]);
    for (int k = m - 1; k >= v + 1; --k) PushDistinct(two, r[k]);
  }
  close(two);

  auto selfCrossing = [](const std::vector<GPOINT>& ring) {
    return PolyPolygonSelfIntersects(ring.data(), static_cast<int>(ring.size()), nullptr, 1);
  };
  auto area = [](const std::vector<GPOINT>& ring) {
    return PolygonSignedArea(ring.data(), static_cast<int>(ring.size()));
  };
  const bool x1 = selfCrossing(one), x2 = selfCrossing(two);
  // A ring that does not cross itself wins over one that does; if they are alike in this, the
  // smaller area wins. Areas 3 and 10, neither crossing, keep the first; equal areas keep the
  // second.
  const bool keepOne = (x1 == x2 && std::fabs(area(two)) > std::fabs(area(one))) || (!x1 && x2);
  plan.ring = keepOne ? std::move(one) : std::move(two);
  if (plan.ring.size() < 4 || area(plan.ring) == 0) return false;
  if (area(plan.ring) < 0) std::reverse(plan.ring.begin(), plan.ring.end());
  // The end coordinates serve to find the same segments in other objects, the indices to find them
  // in the area's own list.
  plan.v0 = r[v];
  plan.v1 = r[v + 1];
  plan.b0 = r[B];
  plan.b1 = r[B + 1];
  plan.f0 = F0;
  plan.f1 = F1;
  plan.ringFirst = first;
  plan.v = static_cast<size_t>(v);
  plan.b = static_cast<size_t>(B);
  return true;
}

// An object that gets the two border points, with its new outline.
struct BorderNeighbour {
  DisplayObject* object;
  std::vector<GPOINT> points;
  std::vector<int> counts;
};

}  // namespace

// Plans everything on copies of the outlines, including the new outlines of the neighbours, and
// only then opens the undo scope. The curve is replaced by the new area; the old area and its
// neighbours keep their identity and get new vertices.
bool CurveToAreaWithSharedBorder()
{
  CPlotDoc* doc;
  PlotLayer* layer;
  CDisplayList* list = ActiveList(&doc, &layer);
  if (list == nullptr) return false;
  list->MarkSelectionStale();
  if (list->GetSelectedCount() != 2 || list->GetSelectedCountOfKind(DOK_AREA) != 1 ||
      list->GetSelectedCountOfKind(DOK_CURVE) != 1) {
    ReportError(5230);
    return false;
  }
  // Taking the front is valid because exactly one object of each kind was just counted.
  DisplayObject* curve = SelectedFromTail(list, [](int k) { return k == DOK_CURVE; }).front();
  DisplayObject* area = SelectedFromTail(list, [](int k) { return k == DOK_AREA; }).front();
  Border border;
  std::vector<GPOINT> c;
  std::vector<int> curveCounts;
  if (!GetObjectOutline(area, border.points, border.counts) || !GetObjectOutline(curve, c, curveCounts) ||
      c.size() < 2) {
    ReportError(5229);
    return false;
  }
  SharedBorderPlan plan;
  if (!PlanSharedBorder(border, c, plan)) {
    ReportError(5229);
    return false;
  }
  // The border points go into every outline that holds both border
  // segments, the area's own last; everything is worked out before the
  // map changes.
  std::vector<BorderNeighbour> neighbours;
  // A foot at the start of its segment is already a vertex, so with both there no outline needs a
  // change.
  if (!area->IsSpline() && (!Near(plan.f0, plan.v0) || !Near(plan.f1, plan.b0))) {
    auto add = [&](DisplayObject* o, std::vector<GPOINT> pts, std::vector<int> counts) {
      size_t first = 0;
      for (int count : counts) {
        size_t i = 0, j = 0;
        // Both segments must be found in one and the same ring, as InsertBorderPoints requires; an
        // object sharing only one of them is left alone.
        if (FindSegment(pts, counts, first, count, plan.b0, plan.b1, &i) &&
            FindSegment(pts, counts, first, count, plan.v0, plan.v1, &j)) {
          InsertBorderPoints(pts, counts, {i, plan.f1}, {j, plan.f0});
          neighbours.push_back({o, std::move(pts), std::move(counts)});
          return;
        }
        first += static_cast<size_t>(count);
      }
    };
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o == area || o == curve || (o->m_kind != DOK_AREA && o->m_kind != DOK_CURVE) || o->IsSpline()) continue;
      RECT meet;
      RECT a = area->m_bounds, b = o->m_bounds;
      // IntersectRect reports nothing for rectangles that only touch along an edge, which is just
      // how neighbours can lie; one unit more on each side lets them through.
      InflateRect(&a, 1, 1);
      if (!IntersectRect(&meet, &a, &b)) continue;
      std::vector<GPOINT> pts;
      std::vector<int> counts;
      if (GetObjectOutline(o, pts, counts)) add(o, std::move(pts), std::move(counts));
    }
    std::vector<GPOINT> own = border.points;
    std::vector<int> ownCounts = border.counts;
    // The plan counts from the start of the followed ring, so ringFirst is added to get indices in
    // the whole list.
    InsertBorderPoints(own, ownCounts, {plan.ringFirst + plan.b, plan.f1}, {plan.ringFirst + plan.v, plan.f0});
    neighbours.push_back({area, std::move(own), std::move(ownCounts)});
  }

  CAnalysisRunScope windows(list->GetSelectedCount(), 200);
  CUndoScope undo(7324);
  RECT dirty{0, 0, 0, 0};
  FILLBUNDLE fill;
  doc->GetDefaultFill(&fill);
  // Read while the curve is still in the list; it is retired further down.
  const LINEBUNDLE line = LineOf(curve, doc);
  DL_Area* made = CreateAreaObject(nullptr, 0, 0, 1.0, Block(plan.ring), static_cast<int>(plan.ring.size()),
                                   nullptr, 1, &line, &fill, 0);
  if (made == nullptr) return Finish(undo, doc, layer, list, &dirty, false);
  // No transform is passed on, because the ring is already in page coordinates.
  PlaceAfter(list, curve, made, &dirty);
  Retire(list, curve, &dirty);
  for (BorderNeighbour& n : neighbours) {
    // The bounds are added before and after the change, so that both the old and the new extent
    // get redrawn.
    UnionRect(&dirty, &dirty, &n.object->m_bounds);
    ReplaceOutlineUndoable(n.object, n.points, n.counts);
    UnionRect(&dirty, &dirty, &n.object->m_bounds);
  }
  return Finish(undo, doc, layer, list, &dirty, true);
}
