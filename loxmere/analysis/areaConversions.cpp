#include "analysis/areaConversions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "afx/Exceptions.h"
#include "analysis/ResultLayer.h"
#include "analysis/SetOpIdOptions.h"
#include "base/Geometry.h"
#include "base/Undo.h"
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

template <class T>
T* Block(const std::vector<T>& v)
{
  auto* b = static_cast<T*>(std::malloc(sizeof(T) * (v.empty() ? 1 : v.size())));
  if (b == nullptr) AfxThrowMemoryException();
  std::copy(v.begin(), v.end(), b);
  return b;
}

// The selected objects of the kinds, from the one drawn last to the first.
std::vector<DisplayObject*> SelectedFromTail(CDisplayList* list, const std::function<bool(int)>& kind)
{
  std::vector<DisplayObject*> out;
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
  if (*layer == nullptr || RefuseLockedLayer(*layer)) return nullptr;
  return (*layer)->GetDisplayList();
}

// Puts a new object (made in no list) directly after its source, selected,
// with the source's texts.
void PlaceAfter(CDisplayList* list, DisplayObject* source, DisplayObject* object, RECT* dirty)
{
  list->InsertAfter(list->FindObject(source), object);
  RecordUndoObjectInsertion(object);
  object->UpdateBounds(false, true, true, true, true, true);
  object->Select(0, false, false);
  std::string text;
  if (GetIdentifierText(source, 0, text)) SetIDLabel(nullptr, object, text.c_str(), true, false, dirty);
  if (GetIdentifierText(source, 1, text)) SetIDLabel(nullptr, object, text.c_str(), false, false, dirty);
  if (!source->GetAttrib1().IsEmpty()) object->AssignAttrib1(source->GetAttrib1().c_str());
  if (!source->GetAttrib2().IsEmpty()) object->AssignAttrib2(source->GetAttrib2().c_str());
  if (!source->GetHyperlink().IsEmpty()) object->AssignHyperlink(source->GetHyperlink().c_str());
  UnionRect(dirty, dirty, &object->m_bounds);
}

void Retire(CDisplayList* list, DisplayObject* source, RECT* dirty)
{
  source->RemoveUndoable(dirty, list->FindObject(source));
}

// The end of a conversion: the step kept when something was converted,
// the dependent layers, the views and the panes brought up to date.
bool Finish(CUndoScope& undo, CPlotDoc* doc, PlotLayer* layer, CDisplayList* list, RECT* dirty, bool done)
{
  list->MarkSelectionStale();
  if (done) doc->RefreshAffectedLayers(layer, false, false, false, dirty, false, false, false, false);
  undo.End(done);
  if (done) doc->InvalidateViews(nullptr);
  if (GetFrameServices() != nullptr) GetFrameServices()->RefreshPanes(false, 0);
  return done;
}

LINEBUNDLE LineOf(DisplayObject* o, const CPlotDoc* doc)
{
  LINEBUNDLE line;
  if (!o->GetLineBundle(&line)) doc->GetDefaultLine(&line);
  return line;
}

}  // namespace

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
    if (!GetObjectOutline(o, pts, counts)) continue;
    Job job{o, {}};
    size_t at = 0;
    for (int c : counts) {
      job.rings.emplace_back(pts.begin() + static_cast<long>(at), pts.begin() + static_cast<long>(at + c));
      at += static_cast<size_t>(c);
    }
    jobs.push_back(std::move(job));
  }
  CUndoScope undo(7323);
  RECT dirty{0, 0, 0, 0};
  for (Job& job : jobs) {
    const LINEBUNDLE line = LineOf(job.area, doc);
    for (const auto& ring : job.rings) {
      DL_Curve* c = CreateCurveObject(nullptr, 0, 1.0, Block(ring), static_cast<int>(ring.size()), &line, nullptr, 0);
      if (c != nullptr) PlaceAfter(list, job.area, c, &dirty);
    }
    Retire(list, job.area, &dirty);
  }
  return Finish(undo, doc, layer, list, &dirty, !jobs.empty());
}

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
    if (!GetObjectOutline(o, pts, counts) || pts.size() <= 2) continue;
    if (pts.back().x != pts.front().x || pts.back().y != pts.front().y) pts.push_back(pts.front());
    const double s = PolygonSignedArea(pts.data(), static_cast<int>(pts.size()));
    if (s == 0) continue;  // along a line: it stays a curve
    if (s < 0) std::reverse(pts.begin(), pts.end());
    jobs.push_back({o, std::move(pts)});
  }
  if (jobs.empty()) return false;
  CUndoScope undo(7324);
  RECT dirty{0, 0, 0, 0};
  FILLBUNDLE fill;
  doc->GetDefaultFill(&fill);
  for (Job& job : jobs) {
    const LINEBUNDLE line = LineOf(job.curve, doc);
    DL_Area* a = CreateAreaObject(nullptr, 0, 0, 1.0, Block(job.ring), static_cast<int>(job.ring.size()), nullptr, 1,
                                  &line, &fill, 0);
    if (a == nullptr) continue;
    PlaceAfter(list, job.curve, a, &dirty);
    Retire(list, job.curve, &dirty);
  }
  return Finish(undo, doc, layer, list, &dirty, true);
}

bool ConvertSplinesToRegular()
{
  CPlotDoc* doc;
  PlotLayer* layer;
  CDisplayList* list = ActiveList(&doc, &layer);
  if (list == nullptr || list->GetSelectedCountOfKind(DOK_AREA) + list->GetSelectedCountOfKind(DOK_CURVE) == 0)
    return false;
  CUndoScope undo(7379);
  RECT dirty{0, 0, 0, 0};
  int converted = 0;
  for (DisplayObject* o : SelectedFromTail(list, [](int) { return true; })) {
    if (!o->IsSpline() || !o->ConvertSplineToRegular()) continue;
    ++converted;
    UnionRect(&dirty, &dirty, &o->m_bounds);
  }
  return Finish(undo, doc, layer, list, &dirty, converted > 0);
}

std::vector<GPOINT> ShapeOutlineVertices(int kind, const GRECT& r)
{
  std::vector<GPOINT> out;
  const double L = std::min(r.left, r.right), R = std::max(r.left, r.right);
  const double B = std::min(r.top, r.bottom), T = std::max(r.top, r.bottom);
  const double w = R - L, h = T - B;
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
      const double rx = std::min(g_logPerInch * 0.125, w / 2), ry = std::min(g_logPerInch * 0.125, h / 2);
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
      out.back() = out.front();
      break;
    default: return {};
  }
  if (PolygonSignedArea(out.data(), static_cast<int>(out.size())) <= 0) {
    ReportError(5116);
    return {};
  }
  return out;
}

bool ConvertShapesToAreas()
{
  CPlotDoc* doc;
  PlotLayer* layer;
  CDisplayList* list = ActiveList(&doc, &layer);
  if (list == nullptr) return false;
  auto isShape = [](int k) { return k >= DOK_RECT && k <= DOK_CIRCLE; };
  const std::vector<DisplayObject*> shapes = SelectedFromTail(list, isShape);
  if (shapes.empty()) return false;
  std::vector<std::vector<GPOINT>> outlines;
  for (DisplayObject* o : shapes) {
    auto* s = static_cast<DL_Solid*>(o);
    std::vector<GPOINT> ring = ShapeOutlineVertices(s->m_kind, s->m_rect);
    if (ring.empty()) return false;  // said so; nothing is converted
    GPOINT* p = ring.data();
    CAutoBuffer buffer;
    if (!s->TransformVertices(&p, static_cast<int>(ring.size()), &buffer)) return false;
    ring.assign(p, p + ring.size());
    if (PolygonSignedArea(ring.data(), static_cast<int>(ring.size())) < 0) std::reverse(ring.begin(), ring.end());
    outlines.push_back(std::move(ring));
  }
  CUndoScope undo(7368);
  RECT dirty{0, 0, 0, 0};
  for (size_t i = 0; i < shapes.size(); ++i) {
    auto* s = static_cast<DL_Solid*>(shapes[i]);
    const bool region = (s->m_flags & DOF_REGION) != 0;
    DL_Area* a = CreateAreaObject(nullptr, 0, 0, 1.0, Block(outlines[i]), static_cast<int>(outlines[i].size()),
                                  nullptr, 1, &s->m_line, &s->m_fill, 0);
    if (a == nullptr) continue;
    if (region) a->m_flags |= DOF_REGION;
    PlaceAfter(list, s, a, &dirty);
    Retire(list, s, &dirty);
  }
  return Finish(undo, doc, layer, list, &dirty, true);
}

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
    if (GetObjectOutline(p, v, c) && !v.empty())
      at = v.front();
    else
      p->GetCenter(&at);
    vertices.push_back(at);
  }
  DisplayObject* lowest = points.back();
  LINEBUNDLE line;
  doc->GetDefaultLine(&line);
  vkc::InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
  MARKERBUNDLE marker;
  if (lowest->GetMarkerBundle(&marker)) line.color = marker.fillColor;
  CUndoScope undo(7373);
  RECT dirty{0, 0, 0, 0};
  DL_Curve* c = CreateCurveObject(nullptr, 0, 1.0, Block(vertices), static_cast<int>(vertices.size()), &line, nullptr, 0);
  if (c == nullptr) return Finish(undo, doc, layer, list, &dirty, false);
  PlaceAfter(list, lowest, c, &dirty);
  for (DisplayObject* p : points) Retire(list, p, &dirty);
  return Finish(undo, doc, layer, list, &dirty, true);
}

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
  // One vertex set for the whole command: a vertex shared by curves is one point.
  std::vector<GPOINT> seen;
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
    for (const GPOINT& p : v) {
      const bool known = std::any_of(seen.begin(), seen.end(), [&](const GPOINT& k) {
        return std::fabs(k.y - p.y) < 1e-6 && std::fabs(k.x - p.x) < 1e-6;
      });
      if (known) continue;
      seen.push_back({p.x, p.y});
      job.points.push_back(p);
    }
    jobs.push_back(std::move(job));
  }
  CUndoScope undo(7372);
  RECT dirty{0, 0, 0, 0};
  for (Job& job : jobs) {
    // Placed one after another behind the curve, in vertex order.
    DisplayObject* after = job.curve;
    for (const GPOINT& p : job.points) {
      DL_Point* point = CreatePointObject(nullptr, p, &marker, 0, 0, 0, job.curve->GetIDNumber());
      if (point == nullptr) continue;
      list->InsertAfter(list->FindObject(after), point);
      RecordUndoObjectInsertion(point);
      point->UpdateBounds(false, true, true, true, true, true);
      point->Select(0, false, false);
      std::string text;
      if (GetIdentifierText(job.curve, 0, text)) SetIDLabel(nullptr, point, text.c_str(), true, false, &dirty);
      if (GetIdentifierText(job.curve, 1, text)) SetIDLabel(nullptr, point, text.c_str(), false, false, &dirty);
      if (!job.curve->GetAttrib1().IsEmpty()) point->AssignAttrib1(job.curve->GetAttrib1().c_str());
      if (!job.curve->GetAttrib2().IsEmpty()) point->AssignAttrib2(job.curve->GetAttrib2().c_str());
      UnionRect(&dirty, &dirty, &point->m_bounds);
      after = point;
    }
    Retire(list, job.curve, &dirty);
  }
  return Finish(undo, doc, layer, list, &dirty, !jobs.empty());
}
