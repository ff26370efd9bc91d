// The flow map.
#include "maps/FlowMap.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <optional>
#include <strings.h>
#include <thread>
#include <unordered_map>

#include "VoDivUze3/LabelFormat.h"
#include "VoDivUze3/TextForms.h"
#include "core/ProgramContext.h"
#include "afx/Input.h"
#include "base/Geometry.h"
#include "core/ProgressGauge.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/LayerDraw.h"
#include "document/LegendAppearance.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/Classification.h"
#include "maps/FlowMapDlg.h"
#include "maps/MapTypeProtocol.h"
#include "objects/DisplayList.h"
#include "objects/DL_Text.h"
#include "objects/DisplayObject.h"
#include "objects/TensionSpline.h"
#include "thematic/ClassedAreaRecords.h"
#include "view/DrawingContexts.h"

namespace {

// Draws thematic lines whose style or width follows a column's values, either between the
// centroids of paired objects or along existing curves. Registration at the end hooks drawing,
// legend, symbol rectangle, editing and refresh into the map type tables. Classification fills the
// class table in the layer's record; drawing then turns a value into a class and line bundle, and
// for paired objects also builds the path and label. The row source factory held here is shared
// state: centroid lines need it set, and without it they are skipped.
FlowRowSourceFactory g_rows = nullptr;

// The caller owns the returned record. It doubles as the copy callback for drawing and as the
// working copy in UpdateFlowMap, so neither changes the layer's own record in place.
FlowMapData* CopyFlow(const FlowMapData& source)
{
  auto* copy = new FlowMapData;
  copy->CopyFrom(source);
  return copy;
}

// Seeds the box from the first point instead of from extreme values, so the list must hold at
// least one point.
GRECT BoundsOf(const std::vector<GPOINT>& pts)
{
  GRECT r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (const GPOINT& p : pts) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
  }
  return r;
}

// The result lies in 0 to 2 pi with both ends allowed: exactly 2 pi stays as it is and is not
// folded to 0.
double Wrap2Pi(double a)
{
  while (a < 0)
    a += 2 * kPi;
  while (a > 2 * kPi)
    a -= 2 * kPi;
  return a;
}

// Grows r in place and has no notion of an empty rectangle: uniting with an all-zero one would
// stretch the result to the origin. Callers therefore start from a real box.
void Unite(RECT* r, const RECT& o)
{
  r->left = std::min(r->left, o.left);
  r->top = std::min(r->top, o.top);
  r->right = std::max(r->right, o.right);
  r->bottom = std::max(r->bottom, o.bottom);
}


}  // namespace

// Hands back the previous factory so that a caller can put it back later. A null factory switches
// centroid flow lines off.
FlowRowSourceFactory SetFlowRowSourceFactory(FlowRowSourceFactory factory)
{
  const FlowRowSourceFactory old = g_rows;
  g_rows = factory;
  return old;
}

// Gives null when no factory is set, so callers must test the result before reading rows.
std::unique_ptr<FlowRowSource> MakeFlowRowSource(PlotLayer* layer, int startColumn, int endColumn, int valueColumn)
{
  return g_rows ? g_rows(layer, startColumn, endColumn, valueColumn) : nullptr;
}

// ---- Classes and widths -------------------------------------------------------

int FindFlowClass(double v, const FlowMapData& rec)
{
  for (int i = 0; i < rec.numClasses; ++i) {
    const FlowClass& c = rec.classes[i];
    // Classes are half open, except that the last also takes its upper limit. With classes 0 to 10
    // and 10 to 20, the value 10 falls in the second and so does 20, while 20.5 gives -1. Values
    // in a gap between classes, and NaN, also give -1.
    if (c.min <= v && (v < c.max || (i == rec.numClasses - 1 && v == c.max)))
      return i;
  }
  return -1;
}

// Returns the class index and fills in the line to draw with, or returns -1 and leaves the line
// untouched. Proportional maps use class 0 for the whole range, so their result is 0 whenever a
// class exists.
int FlowLineForValue(double v, const FlowMapData& rec, LINEBUNDLE* line)
{
  if (rec.numClasses <= 0 || !rec.classes)
    return -1;
  if (rec.dataMethod == FLOW_BIN_CLASSES) {
    const int i = FindFlowClass(v, rec);
    if (i >= 0)
      line->CopyFields(rec.classes[i].line);
    return i;
  }
  const FlowClass& c = rec.classes[0];
  line->CopyFields(c.line);
  double width = rec.minWidth;
  // Linear interpolation across the range of class 0. With widths 100 to 500 and a range of 0 to
  // 100, the value 25 gives 100 + 400 * 25 / 100 = 200. A range of zero length would divide by
  // zero, so it keeps the smallest width.
  if (c.max != c.min)
    width = rec.minWidth + (rec.maxWidth - rec.minWidth) * (v - c.min) / (c.max - c.min);
  // Values outside the class range extrapolate past the two widths, and this clamp is what bounds
  // them. The second clamp keeps the cast to SHORT in range whatever the global limits are.
  width = std::clamp(std::trunc(width), static_cast<double>(g_logSpaceMin), static_cast<double>(g_logSpaceMax));
  line->width = static_cast<SHORT>(std::clamp(width, -32768.0, 32767.0));
  return 0;
}

// Changes the value as well as testing it: with FLOW_ABSOLUTE set, -5 becomes 5 and is usable.
// Range tests and class lookup must therefore come after this call. DBL_MAX and NaN count as no
// value.
bool FlowValueUsable(const FlowMapData& rec, double* v)
{
  if (*v == DBL_MAX || std::isnan(*v))
    return false;
  if (*v < 0) {
    if (!(rec.flags & FLOW_ABSOLUTE))
      return false;
    *v = -*v;
  }
  return true;
}

// ---- Geometry -------------------------------------------------------------------

double ComputeArcCenter(double bulge, double chord, const GPOINT& p1, GPOINT* centre, const GPOINT& p2)
{
  // The height of the arc above its chord, as a share of half the chord. A chord of 8 with bulge
  // 0.5 gives s = 2 and r = 64 / 16 + 1 = 5, with the centre r - s = 3 from the midpoint, which
  // fits the 3-4-5 triangle.
  const double s = chord / 2 * bulge;
  if (s == 0 || chord == 0)
    return 0;
  const double r = chord * chord / (8 * s) + s / 2;
  const GPOINT m{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
  // Steps from the midpoint at right angles to the chord. A negative bulge makes both r and r - s
  // negative, which puts the centre on the other side; swapping p1 and p2 does the same. Callers
  // take the absolute value of the returned radius, and a return of 0 means the centre was not
  // set.
  centre->x = m.x + (r - s) * (-(p2.y - p1.y) / chord);
  centre->y = m.y + (r - s) * ((p2.x - p1.x) / chord);
  return r;
}

// Gives 40 points along the arc, or just the two ends when the bulge or chord is zero. The chord
// passed in must belong to the points passed in, because the centre is derived from both.
int BuildFlowArc(double bulge, double chord, GRECT* bounds, const GPOINT& p2, std::vector<GPOINT>* points,
                 const GPOINT& p1)
{
  points->clear();
  GPOINT c;
  const double r = ComputeArcCenter(bulge, chord, p1, &c, p2);
  if (r == 0) {
    *points = {p1, p2};
  } else {
    // The minor arc between the rays to the two points, from p1 to p2.
    const double a1 = std::atan2(p1.y - c.y, p1.x - c.x);
    double delta = std::atan2(p2.y - c.y, p2.x - c.x) - a1;
    // Brings the sweep into the range above -pi up to pi, so the short way round is taken. From
    // 170 to -170 degrees the raw difference is -340, which becomes 20.
    while (delta > kPi)
      delta -= 2 * kPi;
    while (delta <= -kPi)
      delta += 2 * kPi;
    const double radius = std::fabs(r);
    for (int i = 0; i < 40; ++i) {
      // Dividing by 39 makes the 40 points span the full sweep, with i = 0 on the first end and i
      // = 39 on the last.
      const double a = a1 + delta * i / 39.0;
      points->push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
    }
    // Puts back the exact end points, which the sine and cosine round trip may have shifted
    // slightly.
    points->front() = p1;
    points->back() = p2;
  }
  *bounds = BoundsOf(*points);
  return static_cast<int>(points->size());
}

// Finds the point on the circle halfway between the directions to the two ends. The centre is
// computed with the points swapped, so the arc is taken as running from p2 to p1. On false, the
// output point is not written.
bool ArcLabelPoint(double bulge, double chord, const GPOINT& p1, const GPOINT& p2, GPOINT* out)
{
  GPOINT c;
  const double r = ComputeArcCenter(bulge, chord, p2, &c, p1);
  if (r == 0 || (c.x == p1.x && c.y == p1.y) || (c.x == p2.x && c.y == p2.y))
    return false;
  // Mirrors both angles before wrapping, so the comparison and the final conversion back to page
  // coordinates use the same sense of rotation.
  const double alpha = Wrap2Pi(2 * kPi - VectorAngle(p2.x - c.x, p2.y - c.y));
  const double beta = Wrap2Pi(2 * kPi - VectorAngle(p1.x - c.x, p1.y - c.y));
  const double g = std::fabs(beta - alpha);
  double direction;
  // The small tolerance keeps a half circle in this branch when rounding lifts the gap just above
  // pi. For a wider gap the plain average points the wrong way: 10 and 350 degrees average 180,
  // and adding half a turn gives 360, which lies between them.
  if (g < kPi + 1e-13)
    direction = bulge > 0 ? alpha - g / 2 : alpha + g / 2;
  else
    direction = (alpha + beta) / 2 + kPi;
  // Angles run counter-clockwise on the page, whose y axis points down.
  out->x = c.x + std::fabs(r) * std::cos(2 * kPi - direction);
  out->y = c.y - std::fabs(r) * std::sin(2 * kPi - direction);
  return true;
}

int BuildFlowSCurve(double bulge, double chord, std::vector<GPOINT>* points, GRECT* bounds, const GPOINT& p1,
                    const GPOINT& p2)
{
  const GPOINT m{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
  GPOINT apex1, apex2;
  // Both halves are taken in the direction of travel, p1 to m and m to p2, with opposite bulge
  // signs, so they turn to opposite sides. If either apex cannot be found, the flow becomes a
  // straight line.
  if (!ArcLabelPoint(bulge, chord / 4, m, p1, &apex1) || !ArcLabelPoint(-bulge, chord / 4, p2, m, &apex2)) {
    *points = {p1, p2};
    *bounds = BoundsOf(*points);
    return 2;
  }
  const GPOINT chain[5] = {p1, apex1, m, apex2, p2};
  // Thirty points along a loose spline: the S bends through both apexes.
  std::vector<GPOINT> spline(30);
  // The count goes in as the room in the buffer and comes back as the number of points produced.
  // Only that many are copied out, and fewer than two falls back to a straight line.
  int count = static_cast<int>(spline.size());
  if (!TensionSplineCurve(chain, 5, false, spline.data(), &count, 0.01) || count < 2)
    *points = {p1, p2};
  else
    points->assign(spline.begin(), spline.begin() + count);
  *bounds = BoundsOf(*points);
  return static_cast<int>(points->size());
}

// Moves both ends inward along the line and returns the length that is left. For points 100 apart
// and an offset of 20, each end moves by 20 and the result is 60. Coincident points are not moved.
double FlowEndPoints(GPOINT* p1, GPOINT* p2, double offset)
{
  const double dx = p2->x - p1->x, dy = p2->y - p1->y;
  const double d = std::hypot(dx, dy);
  if (d > 2 * offset) {
    if (offset > 0) {
      p1->x += dx / d * offset;
      p1->y += dy / d * offset;
      p2->x -= dx / d * offset;
      p2->y -= dy / d * offset;
    }
    return d - 2 * offset;
  }
  // The offsets would meet or cross, so the ends collapse to a tiny diagonal around the midpoint.
  // For a distance of 30 and an offset of 20 the result is -10; DrawFlowLines takes a length that
  // is not positive as a sign to draw straight.
  if (d > 0) {
    const GPOINT m{(p1->x + p2->x) / 2, (p1->y + p2->y) / 2};
    *p1 = {m.x - 1, m.y - 1};
    *p2 = {m.x + 1, m.y + 1};
  }
  return d - 2 * offset;
}

double FlowLabelAngle(const std::vector<GPOINT>& pts)
{
  const size_t n = pts.size();
  GPOINT a = pts.front(), b = pts.back();
  // With enough points, the direction near the middle is used instead of the end-to-end line. An
  // arc of 40 points takes points 18 and 21, so the label follows the curve where it sits. The
  // list must not be empty.
  if (n >= 5) {
    a = pts[n / 2 - 2];
    b = pts[n / 2 + 1];
  }
  double angle = VectorAngle(b.x - a.x, b.y - a.y);
  // Turns angles on the left half by half a turn so the text never reads upside down: 135 degrees
  // becomes 315, and 200 becomes 20.
  if (angle > kPi / 2 && angle <= kPi)
    angle += kPi;
  else if (angle > kPi && angle <= 3 * kPi / 2)
    angle -= kPi;
  return angle;
}

// ---- Drawing --------------------------------------------------------------------

namespace {
// The thread the program's windows run on: the one that starts it.
const std::thread::id g_interfaceThread = std::this_thread::get_id();
}  // namespace

// Walks the rows and draws or measures a line for each usable pair of objects. False means the
// user or the context stopped the pass; a missing factory, list or row source returns true with
// nothing done. When measuring, dc may be null and boundsOut is left unwritten if no row
// qualifies.
bool DrawFlowLines(CProgressGDC* dc, PlotLayer* layer, const FlowMapData& rec, const RECT* rect, bool selectedOnly,
                   bool measureOnly, RECT* boundsOut)
{
  if (selectedOnly || (!measureOnly && dc && dc->GetGDCType() == 5 && dc->GetOutputCaps(10014)))
    return true;
  CDisplayList* list = layer->GetDisplayList();
  if (!g_rows || !list)
    return true;
  const LayerDrawingKeys keys = ReadLayerDrawingKeys(layer);
  std::unique_ptr<FlowRowSource> rows = g_rows(layer, keys.idColumn, rec.endColumnPID, rec.varColumn);
  if (!rows)
    return true;
  CPlotDoc* doc = layer->GetDocument();
  const bool hiddenThemes = (layer->GetFlags() & PLF_THEME_OF_HIDDEN) != 0;
  bool haveBounds = false;
  // The objects by PID text, the first in display order for each (what
  // CDisplayList::FindByPID finds), built once a pass: rows need not be
  // sorted by their IDs.
  const std::unordered_map<std::string, DisplayObject*> byPid = IndexObjectsByPID(list);
  const auto find = [&byPid](const std::string& id) -> DisplayObject* {
    auto it = byPid.find(id);
    return it == byPid.end() ? nullptr : it->second;
  };
  // Remembers the last pair of IDs, so runs of rows sharing a start or an end skip the lookup. An
  // ID that was not found leaves a null object and is looked up again on the next row.
  std::string lastStart, lastEnd;
  DisplayObject* start = nullptr;
  DisplayObject* end = nullptr;
  const int n = rows->GetRowCount();
  // The pass's gauge, on the interface thread (a drawing thread answers to
  // its context's progress), advanced per hundredth of the rows; Esc stops it.
  std::optional<CProgressGauge> gauge;
  if (!measureOnly && std::this_thread::get_id() == g_interfaceThread)
    gauge.emplace("Draw flow lines...", 100);
  // At least 1, so the remainder below never divides by zero. Integer division can make the steps
  // run past the end: 250 rows give a step of 2 and a quotient of up to 124, which is why it is
  // capped at 100.
  const int hundredth = std::max(1, n / 100);
  for (int row = 0; row < n; ++row) {
    if (gauge && row % hundredth == 0 && !gauge->Step(std::min(100, row / hundredth)))
      return false;
    std::string a, b;
    double v;
    if (!rows->GetRow(row, &a, &b, &v) || !FlowValueUsable(rec, &v))
      continue;
    // Tested after the sign change above, so under FLOW_ABSOLUTE the limits apply to the
    // magnitude.
    if ((rec.flags & FLOW_USER_LIMITS) && (v < keys.valueMin || v > keys.valueMax))
      continue;
    if (dc && !measureOnly && dc->CallProgress())
      return false;
    a = TrimIdText(a);
    b = TrimIdText(b);
    if (!start || strcasecmp(a.c_str(), lastStart.c_str()) != 0) {
      start = find(a);
      lastStart = a;
    }
    if (!end || strcasecmp(b.c_str(), lastEnd.c_str()) != 0) {
      end = find(b);
      lastEnd = b;
    }
    // A flow needs two different objects that both have a centroid, so rows that link an object to
    // itself draw nothing.
    if (!start || !end || start == end || !start->CentroidRef() || !end->CentroidRef())
      continue;
    if (!hiddenThemes && (start->IsHidden() || end->IsHidden()))
      continue;
    LINEBUNDLE line;
    const int cls = FlowLineForValue(v, rec, &line);
    if (cls < 0)
      continue;
    const FlowClass& c = rec.classes[cls];
    // Copies, because FlowEndPoints moves them and the objects' own centroids must stay put.
    GPOINT p1 = *start->CentroidRef();
    GPOINT p2 = *end->CentroidRef();
    // The end offset is in thousandths of an inch: 250 pulls each end in by a quarter of an inch.
    const double chord = FlowEndPoints(&p1, &p2, c.endOffset * static_cast<double>(g_logPerInch) / 1000.0);
    std::vector<GPOINT> pts;
    GRECT box;
    // The curve builders divide by the chord, so a length that offsets have used up goes to the
    // straight line below.
    if (c.shape == FLOW_BENT && c.bulge != 0 && chord > 0)
      BuildFlowArc(c.bulge, chord, &box, p2, &pts, p1);
    else if (c.shape == FLOW_S_CURVE && c.bulge != 0 && (p1.x != p2.x || p1.y != p2.y) && chord > 0)
      BuildFlowSCurve(c.bulge, chord, &pts, &box, p1, p2);
    else {
      pts = {p1, p2};
      box = BoundsOf(pts);
    }
    // Half the line width, in thousandths of an inch, plus a twentieth of an inch per unit of line
    // end scale. Width 100 with scale 1 grows the box by 0.05 + 0.05 = 0.1 inch. Rounding outward
    // keeps fractions from being cut off.
    const double grow = line.width * g_logPerInch / 2000.0 + c.lineEnds.scale * g_logPerInch / 20.0;
    RECT r{static_cast<LONG>(std::floor(box.left - grow)), static_cast<LONG>(std::floor(box.top - grow)),
           static_cast<LONG>(std::ceil(box.right + grow)), static_cast<LONG>(std::ceil(box.bottom + grow))};
    // The two objects' boxes are included, so a row is also drawn when just one of its objects
    // touches the rectangle.
    Unite(&r, start->m_bounds);
    Unite(&r, end->m_bounds);
    if (measureOnly) {
      if (boundsOut) {
        // The first box is assigned rather than united, since the caller's rectangle may hold
        // anything on entry.
        if (!haveBounds)
          *boundsOut = r;
        else
          Unite(boundsOut, r);
      }
      haveBounds = true;
      continue;
    }
    if (rect && !RectsIntersect(&r, rect))
      continue;
    dc->SetLineBundle(&line, doc ? &doc->GetLineStyleTable() : nullptr);
    dc->Polyline(pts.data(), static_cast<int>(pts.size()));
    if (rec.flags & FLOW_LABEL) {
      std::string text;
      char buf[64];
      // Type 0 shows the two IDs, type 1 the value and other types both, as in "A - B: 12".
      // Classed maps show the limits of the class, such as "10 - 20", instead of the row's own
      // value.
      if (rec.labelType == 0) {
        text = a + " - " + b;
      } else {
        std::string value;
        if (rec.dataMethod == FLOW_BIN_CLASSES) {
          std::snprintf(buf, sizeof buf, "%g - %g", c.min, c.max);
          value = buf;
        } else {
          value = vkc::FormatNumberString(doc ? doc->GetNumberFormat() : nullptr, v);
        }
        text = rec.labelType == 1 ? value : a + " - " + b + ": " + value;
      }
      // A bent line is labelled at its middle point, which lies off the chord. An S curve passes
      // through the midpoint of its ends, so the halfway point serves it as well as a straight
      // line.
      GPOINT anchor = (c.shape == FLOW_BENT && pts.size() > 2)
                          ? pts[pts.size() / 2]
                          : GPOINT{(pts.front().x + pts.back().x) / 2, (pts.front().y + pts.back().y) / 2};
      const double angle = FlowLabelAngle(pts);
      if (c.textOffset != 0) {
        const double off = c.textOffset * static_cast<double>(g_logPerInch) / 1000.0;
        // Shifts the label at right angles to its text. At angle 0 the shift is (0, -off), which
        // is up on a page whose y axis points down; as the angle is kept upright, a positive
        // offset stays on the upper side of the text.
        anchor.x += -std::sin(angle) * off;
        anchor.y += -std::cos(angle) * off;
      }
      dc->SetFontAttributes(&c.font, doc ? &doc->GetFontTable() : nullptr, c.font.height * g_logPerInch / 72.0,
                            c.font.flags);
      // The rotation is about the anchor and is undone by the matching pop; without the pair it
      // would carry over to the next row's line.
      dc->PushCTM();
      dc->RotateCTM(angle * 180.0 / kPi, anchor.x, anchor.y);
      dc->TextOutAt(anchor, text.c_str());
      dc->PopCTM();
    }
  }
  return true;
}

// Handles both flow methods: lines between centroids over the normal display list, or curves
// redrawn in their flow style. It works on a copy of the record for the whole pass. False means a
// nested draw or the progress call asked to stop.
bool DrawFlowMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord*)
{
  CDisplayList* list = layer->GetDisplayList();
  std::unique_ptr<FlowMapData> rec = CopyRecordForDrawing<FlowMapData>(layer, MAPTYPE_FLOW, CopyFlow);
  if (!rec) {
    // A layer without a flow record is drawn as a plain list. If the record exists but no copy
    // could be had, the pass ends as complete without drawing.
    if (!GetLayerRecordOfType(layer, MAPTYPE_FLOW))
      return DrawDisplayList(list, dc, rect, selectedOnly);
    return true;
  }
  if (!list)
    return true;
  if (rec->flowMethod == FLOW_CONNECT_CENTROIDS) {
    if (!DrawDisplayList(list, dc, rect, selectedOnly))
      return false;
    if (!DrawFlowLines(dc, layer, *rec, rect, selectedOnly, false, nullptr))
      return false;
    // ID labels are drawn a second time because the flow lines have just been laid over them.
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->IsIDLabel() && (!rect || RectsIntersect(&o->m_bounds, rect)))
        o->Draw(dc);
    }
    return true;
  }
  std::unique_ptr<MapValueSource> values =
      MakeLayerValueSource(layer, ReadLayerDrawingKeys(layer).idColumn, rec->varColumn);
  const bool hiddenThemes = (layer->GetFlags() & PLF_THEME_OF_HIDDEN) != 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o || o->m_kind == DOK_LEGEND || o->m_kind == DOK_SCALE || (selectedOnly && !o->IsSelected()))
      continue;
    if (o->m_kind != DOK_CURVE) {
      if (!rect || RectsIntersect(&o->m_bounds, rect))
        o->Draw(dc);
    } else if (!o->IsHidden() || hiddenThemes) {
      double v = 0;
      LINEBUNDLE line;
      int cls = -1;
      // The value must be usable before it is classified, and the call may flip its sign. If
      // either test fails, the class stays -1 and the curve keeps its own look.
      if (values->GetObjectValue(o, &v) && FlowValueUsable(*rec, &v))
        cls = FlowLineForValue(v, *rec, &line);
      if ((rec->flags & FLOW_USER_LIMITS) && rec->numClasses > 0 &&
          (v < rec->classes[0].min || v > rec->classes[rec->numClasses - 1].max))
        cls = -1;
      // A curve without a class draws itself, but not when it is hidden: the layer flag for hidden
      // objects reveals just those that get a flow line.
      if (cls < 0) {
        if (!o->IsHidden() && (!rect || RectsIntersect(&o->m_bounds, rect)))
          o->Draw(dc);
      } else if (!rect || RectsIntersect(&o->m_bounds, rect)) {
        // The curve's points with the flow line; the curve itself is not touched.
        GPOINT* pts = nullptr;
        const int count = o->GetVertices(&pts);
        if (count > 1) {
          CPlotDoc* doc = layer->GetDocument();
          dc->SetLineBundle(&line, doc ? &doc->GetLineStyleTable() : nullptr);
          dc->Polyline(pts, count);
        }
      }
    }
    if (dc->CallProgress())
      return false;
  }
  return true;
}

// ---- Symbol rectangle -----------------------------------------------------------

bool GetFlowMapSymbolRect(PlotLayer* layer, DisplayObject* object, RECT* out)
{
  const auto* rec = static_cast<const FlowMapData*>(GetLayerRecordOfType(layer, MAPTYPE_FLOW));
  if (!rec || rec->flowMethod == FLOW_CONNECT_CENTROIDS || !object || object->m_kind != DOK_CURVE)
    return false;
  std::unique_ptr<MapValueSource> values =
      MakeLayerValueSource(layer, ReadLayerDrawingKeys(layer).idColumn, rec->varColumn);
  double v = 0;
  if (!values || !values->GetObjectValue(object, &v) || !FlowValueUsable(*rec, &v))
    return false;
  if ((rec->flags & FLOW_USER_LIMITS) && rec->numClasses > 0 &&
      (v < rec->classes[0].min || v > rec->classes[rec->numClasses - 1].max))
    return false;
  LINEBUNDLE line;
  const int cls = FlowLineForValue(v, *rec, &line);
  if (cls < 0)
    return false;
  GPOINT* pts = nullptr;
  const int count = object->GetVertices(&pts);
  // BoundsOf reads the first point unconditionally, so an object without vertices has to leave
  // here.
  if (count < 1 || !pts)
    return false;
  GRECT box = BoundsOf(std::vector<GPOINT>(pts, pts + count));
  // the flow line's half width and the class's line ends
  const double grow = line.width * g_logPerInch / 2000.0 + rec->classes[cls].lineEnds.scale * g_logPerInch / 20.0;
  out->left = static_cast<LONG>(std::floor(box.left - grow));
  out->top = static_cast<LONG>(std::floor(box.top - grow));
  out->right = static_cast<LONG>(std::ceil(box.right + grow));
  out->bottom = static_cast<LONG>(std::ceil(box.bottom + grow));
  return true;
}

// ---- Legend ---------------------------------------------------------------------

bool BuildFlowMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont)
{
  const auto* rec = static_cast<const FlowMapData*>(GetLayerRecordOfType(layer, MAPTYPE_FLOW));
  if (!rec || rec->numClasses <= 0)
    return false;
  const int textHeight = LegendTextHeight(itemFont);
  auto measure = [&](const std::string& text) { return layout->MeasureText(text, textHeight); };
  int y = layout->start.y;
  const int x = layout->start.x;
  if (!layout->hideCaption) {
    if (!AddLegendColumnCaption(layout, layer, rec->varColumn, x, y, textHeight))
      return false;
    y += textHeight + static_cast<int>(g_logPerInch * 50 / 1000);
  }
  const bool ascending = (layout->options & LEG_ASCEND) != 0;
  const int sampleLength = static_cast<int>(g_logPerInch * 0.6);
  auto addEntry = [&](const LINEBUNDLE& line, const std::string& text, int rowHeight) {
    LegendItem sample;
    sample.kind = LegendItem::LINE;
    sample.line.CopyFields(line);
    // Top and bottom are equal, so the sample is a horizontal line through the middle of its row.
    sample.rect = RECT{x, y + rowHeight / 2, x + sampleLength, y + rowHeight / 2};
    layout->Add(sample);
    LegendItem label;
    label.kind = LegendItem::TEXT;
    label.text = text;
    label.rect = RECT{x + sampleLength + layout->gap, y, x + sampleLength + layout->gap + measure(text), y + textHeight};
    layout->Add(label);
    y += rowHeight + static_cast<int>(g_logPerInch * 50 / 1000);
  };
  if (rec->dataMethod == FLOW_BIN_CLASSES) {
    for (int k = 0; k < rec->numClasses; ++k) {
      // Without LEG_ASCEND the highest class comes first: three classes are listed as 2, 1, 0.
      const FlowClass& c = rec->classes[ascending ? k : rec->numClasses - 1 - k];
      std::string text = (layout->options & LEG_CLASS_NAME)
                             ? std::string(c.name)
                             : vkc::FormatNumberString(&layout->numberFormat, c.min) + " - " +
                                   vkc::FormatNumberString(&layout->numberFormat, c.max);
      if (layout->options & LEG_CLASS_HITS)
        text += " (" + std::to_string(c.count) + ")";
      const int thick = static_cast<int>(c.line.width * g_logPerInch / 1000.0);
      // A row is as tall as the thicker of line and text, so wide samples do not run into their
      // neighbours.
      addEntry(c.line, text, std::max(thick, textHeight));
    }
    return true;
  }
  // "Proportion": N samples from the largest width down; a single sample
  // shows the largest (no division by N - 1 = 0).
  const FlowClass& c = rec->classes[0];
  const int n = std::max(1, layout->samples);
  for (int k = 0; k < n; ++k) {
    const int i = ascending ? k : n - 1 - k;
    const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 1.0;
    LINEBUNDLE line;
    line.CopyFields(c.line);
    // Width and value use the same index, so each sample shows the width FlowLineForValue
    // interpolates for that value, before its clamps. Widths 100 to 500 over a range of 0 to 100
    // with five samples give 100, 200, 300, 400, 500 beside 0, 25, 50, 75, 100.
    line.width = static_cast<SHORT>(rec->minWidth + (n > 1 ? (rec->maxWidth - rec->minWidth) * i / (n - 1)
                                                           : rec->maxWidth - rec->minWidth));
    const double value = c.min + (c.max - c.min) * t;
    addEntry(line, vkc::FormatNumberString(&layout->numberFormat, value),
             std::max(static_cast<int>(line.width * g_logPerInch / 1000.0), textHeight));
  }
  return true;
}

// ---- Classification -------------------------------------------------------------

namespace {

constexpr char kFlowSection[] = "Flow Classes";

// The key is the name followed by the class index, such as "Line0". A missing entry comes back as
// an empty string, which the readers below take as a cue to keep their defaults.
CString StoredClassValue(const char* name, int index)
{
  char key[40];
  std::snprintf(key, sizeof key, "%s%d", name, index);
  return ProgramContext().GetVersionedProfileString(kFlowSection, key, "");
}

// Builds its key the same way as StoredClassValue; a change to one without the other would lose
// the stored settings.
void WriteClassValue(const char* name, int index, const char* text)
{
  char key[40];
  std::snprintf(key, sizeof key, "%s%d", name, index);
  ProgramContext().WriteVersionedProfileString(kFlowSection, key, text);
}

// "start end size" of a line end; the defaults when the text does not parse.
LINEENDSTYLE StoredLineEnds(const char* name, int index)
{
  LINEENDSTYLE ends;
  ends.start = 0;
  ends.end = 0;
  ends.scale = 1.0;
  const CString text = StoredClassValue(name, index);
  int a = 0, b = 0;
  double size = 1.0;
  // The text is taken as a whole or not at all: "2 0 1.5" is accepted, while "300 0 1" leaves all
  // three defaults because 300 does not fit a byte.
  if (std::sscanf(text, "%d %d %lf", &a, &b, &size) == 3 && a >= 0 && a <= 255 && b >= 0 && b <= 255 &&
      std::isfinite(size)) {
    ends.start = static_cast<BYTE>(a);
    ends.end = static_cast<BYTE>(b);
    ends.scale = size;
  }
  return ends;
}

// A stored whole number, or def when it is missing or outside lo..hi (then
// replacement).
int StoredInt(const char* name, int index, int def, int lo, int hi, int replacement)
{
  const CString text = StoredClassValue(name, index);
  if (text.IsEmpty())
    return def;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Text that does not start with a number counts as missing, but trailing text is ignored, so
  // "12abc" reads as 12.
  if (end == static_cast<const char*>(text))
    return def;
  return v < lo || v > hi ? replacement : static_cast<int>(v);
}

// Null when no document is current; the bundle conversions are still called then, without a table.
vkc::CLineStyleTable* CurrentLineStyles()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  return doc ? &doc->GetLineStyleTable() : nullptr;
}

vkc::CFontTable* CurrentFonts()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  return doc ? &doc->GetFontTable() : nullptr;
}

// A new class i from the stored values, or the defaults.
void InitNewFlowClass(FlowClass* c, int i, bool userDefined)
{
  c->min = 0.0;
  c->max = 0.0;
  // Stored limits matter just for user-defined classes. Other methods compute their breaks later,
  // so their classes start at 0 to 0.
  if (userDefined) {
    double lo = 0.0, hi = 0.0;
    if (std::sscanf(StoredClassValue("MinMax", i), "%lG %lG", &lo, &hi) == 2 && std::isfinite(lo) &&
        std::isfinite(hi)) {
      c->min = lo;
      c->max = hi;
    }
  }
  std::snprintf(c->name, sizeof c->name, "Class %d", i + 1);
  c->percentage = 0.0;
  c->count = 0;
  InitLineBundle(&c->line, 0, 0, 0);
  const CString line = StoredClassValue("Line", i);
  if (!line.IsEmpty())
    vkc::AsciiToLineBundle(CurrentLineStyles(), line, &c->line);
  c->lineEnds = StoredLineEnds("LineES", i);
  c->leadLine = c->line;
  InitLineBundle(&c->leadLine, 0, 0, 0);
  const CString lead = StoredClassValue("Lead", i);
  if (!lead.IsEmpty())
    vkc::AsciiToLineBundle(CurrentLineStyles(), lead, &c->leadLine);
  c->leadEnds = StoredLineEnds("LeadES", i);
  c->font.font = 0;
  c->font.flags = 13;
  c->font.height = 10.0;
  c->font.color = RGB(0, 0, 0);
  c->font.bkColor = RGB(255, 255, 255);
  const CString font = StoredClassValue("Font", i);
  if (!font.IsEmpty())
    vkc::TextToFontBundle(CurrentFonts(), font, &c->font);
  c->endOffset = StoredInt("EndOffset", i, 0, 0, 10000, 0);
  // Missing and out-of-range values differ here: no entry gives 0, while a stored 20000 gives 250.
  c->textOffset = StoredInt("TextOffset", i, 0, -10000, 10000, 250);
  c->shape = StoredInt("Shape", i, 0, 0, 2, 0);
  c->bulge = 0.1;
  const CString bulge = StoredClassValue("Bulge", i);
  if (!bulge.IsEmpty()) {
    char* end = nullptr;
    const double b = std::strtod(bulge, &end);
    // Text that is not a number keeps 0.1, while a number outside -1 to 1, or one that is not
    // finite, becomes 0.2. At 1 the arc is as high as half its chord, which is a half circle.
    if (end != static_cast<const char*>(bulge))
      c->bulge = std::isfinite(b) && b >= -1.0 && b <= 1.0 ? b : 0.2;
  }
}

}  // namespace

// Replaces the class table with one of the given size. Going from 3 to 5 keeps classes 0 to 2 and
// sets up 3 and 4 from the stored defaults; shrinking drops the tail. Pointers into the old table
// are dead afterwards.
void ResizeFlowClasses(FlowMapData* rec, int count)
{
  if (!rec)
    return;
  // A proportional map has one class covering the whole range, whatever count was asked for.
  if (rec->dataMethod == FLOW_PROPORTION) {
    rec->classMethod = CLASS_USER_DEFINED;
    count = 1;
  }
  count = std::clamp(count, 1, kMaxClassCount);
  auto* table = static_cast<FlowClass*>(std::calloc(static_cast<size_t>(count), sizeof(FlowClass)));
  // Thrown before the record's table is touched, so the old classes and their count survive a
  // failed allocation.
  if (!table)
    AfxThrowMemoryException();
  for (int i = 0; i < count; ++i) {
    new (&table[i]) FlowClass;
    if (i < rec->numClasses && rec->classes)
      table[i].CopyFrom(rec->classes[i]);
    else
      InitNewFlowClass(&table[i], i, rec->classMethod == CLASS_USER_DEFINED);
  }
  // Takes over the old table once its classes have been copied, and releases it when the function
  // returns.
  FlowMapData old;
  old.classes = rec->classes;
  old.numClasses = rec->numClasses;  // freed with the old record's destructor
  rec->classes = table;
  rec->numClasses = static_cast<WORD>(count);
  // The old limits may belong to another method, so the range starts empty until classification
  // fills it in.
  if (rec->dataMethod == FLOW_PROPORTION) {
    table[0].min = table[0].max = 0.0;
    table[0].percentage = 0.0;
    table[0].count = 0;
  }
}

void CountFlowClassValues(const std::vector<double>& sorted, FlowMapData* rec)
{
  if (!rec || !rec->classes)
    return;
  // Cleared first, so an empty value list leaves zeros and not the results of an earlier run.
  for (int i = 0; i < rec->numClasses; ++i) {
    rec->classes[i].count = 0;
    rec->classes[i].percentage = 0.0;
  }
  if (sorted.empty())
    return;
  std::vector<int> counts(rec->numClasses, 0);
  for (double v : sorted) {
    const int k = FindFlowClass(v, *rec);
    if (k >= 0)
      ++counts[static_cast<size_t>(k)];
  }
  for (int i = 0; i < rec->numClasses; ++i) {
    // The stored count is a WORD and stops at 65535, but the percentage uses the full count: 70000
    // out of 140000 is stored as 65535 and 50 percent. Values outside the classes still count in
    // the total, so the percentages can add up to less than 100.
    rec->classes[i].count = static_cast<WORD>(std::min(counts[static_cast<size_t>(i)], 0xFFFF));
    rec->classes[i].percentage = counts[static_cast<size_t>(i)] * 100.0 / static_cast<double>(sorted.size());
  }
}

int ComputeFlowStatistics(PlotLayer* layer, const FlowMapData& rec, bool userLimits, double lower, double upper,
                          DataStatistics* stats, std::vector<double>* sorted, double* low, double* high)
{
  std::unique_ptr<MapValueSource> source = MakeLayerValueSource(layer, layer->m_idColumn, rec.varColumn);
  StatisticsOptions options;
  options.kindMask = rec.flowMethod == FLOW_OVERLAY_CURVES ? 2 : 7;
  options.global = true;
  options.limits = userLimits;
  options.lower = lower;
  options.upper = upper;
  // Matches FlowValueUsable, so the classes are computed from negatives treated the way drawing
  // treats them.
  options.negativeMode = (rec.flags & FLOW_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_SKIP;
  return ComputeColumnStatistics(*source, options, low, high, stats, sorted);
}

// Collects the values, sets the class limits by the chosen method and then counts the hits. It
// returns false, with an error report unless quiet, when no value qualifies. With deriveCount, a
// standard deviation map may end up with a different number of classes.
bool ClassifyFlowMap(PlotLayer* layer, FlowMapData* rec, double lower, double upper, bool deriveCount, bool quiet,
                     DataStatistics* statsOut, std::vector<double>* sortedOut)
{
  if (!layer || !rec)
    return false;
  // The break functions write into an existing table, so there has to be at least one class.
  // Proportional records are always reset to their single class here.
  if (rec->numClasses < 1 || !rec->classes || rec->dataMethod == FLOW_PROPORTION)
    ResizeFlowClasses(rec, rec->numClasses);
  const bool userLimits = (rec->flags & FLOW_USER_LIMITS) != 0;
  DataStatistics local;
  DataStatistics* stats = statsOut ? statsOut : &local;
  std::vector<double> values;
  double low = 0.0, high = 0.0;
  const int n = ComputeFlowStatistics(layer, *rec, userLimits, lower, upper, stats, &values, &low, &high);
  if (n == 0 && !quiet) {
    std::unique_ptr<MapValueSource> source = MakeLayerValueSource(layer, layer->m_idColumn, rec->varColumn);
    const std::string letters = source->GetColumnLetters();
    SET_ERRLOC();
    ReportError(rec->flowMethod == FLOW_OVERLAY_CURVES ? 5122 : 5098, letters.c_str());
  }
  if (n <= 0)
    return false;
  if (!userLimits) {
    // The value list is sorted, so its ends are the range. With user limits, the range reported by
    // the statistics is kept instead.
    low = values.front();
    high = values.back();
  }
  const int k = rec->numClasses;
  switch (rec->classMethod) {
    case CLASS_EQUAL_NUMBER:
      ComputeEqualNumberBreaks(1089, rec->classes, k, values.data(), n, false);
      break;
    case CLASS_EQUAL_INTERVALS:
      ComputeEqualIntervalBreaks(1089, rec->classes, k, low, high, nullptr, false);
      break;
    case CLASS_STD_DEVIATION: {
      double factor = rec->sdIncrement;
      // Either the interval is given and the class count follows from it, or the count is fixed
      // and the interval is fitted to it. The interval actually used is stored in the record both
      // ways.
      if (deriveCount) {
        const int count = AdjustLevelInterval(false, &factor, low, high, stats->stdDev, stats->mean, true);
        rec->sdIncrement = factor;
        if (count != rec->numClasses)
          ResizeFlowClasses(rec, count);
      } else {
        factor = FitIntervalToClassCount(k, low, high, stats->stdDev, stats->mean);
        rec->sdIncrement = factor;
      }
      // Reads the table and count from the record again, because the resize above may have
      // replaced both; k would be out of date.
      BuildIntervalClasses(1089, rec->classes, rec->numClasses, factor, low, high, *stats);
      break;
    }
    case CLASS_NATURAL_BREAKS:
      ComputeNaturalBreaks(1089, rec->classes, k, low, high, values.data(), n, false);
      break;
    default:
      // User-defined classes keep the limits they have. A proportional map takes the smallest and
      // largest value as its range.
      if (rec->dataMethod == FLOW_PROPORTION) {
        rec->classes[0].min = values.front();
        rec->classes[0].max = values.back();
      }
      break;
  }
  // Widens or narrows the outer classes to the limits the user gave. This comes before the
  // counting, which depends on the final limits.
  if (userLimits) {
    rec->classes[0].min = lower;
    rec->classes[rec->numClasses - 1].max = upper;
  }
  CountFlowClassValues(values, rec);
  // Moved last, since the counting above still needs the values.
  if (sortedOut)
    *sortedOut = std::move(values);
  return true;
}

// Writes the settings under the keys that InitNewFlowClass reads, so names and formats must stay
// in step. Entries for higher indexes are not removed: saving three classes after five leaves
// those of 3 and 4 in place. A bundle that fails to convert keeps its earlier entry.
void StoreFlowClassDefaults(const FlowMapData& rec)
{
  char text[vkc::ASCII_BUNDLE_SIZE];
  for (int i = 0; i < rec.numClasses; ++i) {
    const FlowClass& c = rec.classes[i];
    if (vkc::LineBundleToAscii(CurrentLineStyles(), &c.line, text, sizeof text))
      WriteClassValue("Line", i, text);
    std::snprintf(text, sizeof text, "%d %d %lf", c.lineEnds.start, c.lineEnds.end, c.lineEnds.scale);
    WriteClassValue("LineES", i, text);
    if (vkc::LineBundleToAscii(CurrentLineStyles(), &c.leadLine, text, sizeof text))
      WriteClassValue("Lead", i, text);
    std::snprintf(text, sizeof text, "%d %d %lf", c.leadEnds.start, c.leadEnds.end, c.leadEnds.scale);
    WriteClassValue("LeadES", i, text);
    if (vkc::FontBundleToText(CurrentFonts(), &c.font, text, sizeof text))
      WriteClassValue("Font", i, text);
    std::snprintf(text, sizeof text, "%.14lG %.14lG", c.min, c.max);
    WriteClassValue("MinMax", i, text);
    std::snprintf(text, sizeof text, "%d", c.endOffset);
    WriteClassValue("EndOffset", i, text);
    std::snprintf(text, sizeof text, "%d", c.textOffset);
    WriteClassValue("TextOffset", i, text);
    std::snprintf(text, sizeof text, "%d", c.shape);
    WriteClassValue("Shape", i, text);
    std::snprintf(text, sizeof text, "%.14lG", c.bulge);
    WriteClassValue("Bulge", i, text);
  }
}

// ---- Refresh and load -------------------------------------------------------------

bool UpdateFlowMap(PlotLayer* layer, const void*)
{
  const auto* current = static_cast<const FlowMapData*>(GetLayerRecordOfType(layer, MAPTYPE_FLOW));
  if (!current)
    return false;
  CWaitCursor wait;
  // Changes go into a copy that the early returns free, so the layer's own record stays whole
  // until the new one is installed.
  std::unique_ptr<FlowMapData> rec(CopyFlow(*current));
  if (rec->numClasses <= 0) {
    layer->ResetToBaseMap();
    return false;
  }
  std::vector<double> values;
  double low = DBL_MAX, high = -DBL_MAX;
  // Centroid flows measure the values through the linked rows unless FLOW_GLOBAL is set; other
  // cases go through the column itself. A failure in either branch clears the list, so one test
  // below covers both.
  if (rec->flowMethod == FLOW_CONNECT_CENTROIDS && g_rows && !(rec->flags & FLOW_GLOBAL)) {
    std::unique_ptr<FlowRowSource> rows = g_rows(layer, layer->m_idColumn, rec->endColumnPID, rec->varColumn);
    StatisticsOptions options;
    options.negativeMode = (rec->flags & FLOW_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_SKIP;
    DataStatistics stats;
    if (!rows ||
        ComputeLinkedColumnStatistics(*rows, layer->GetDisplayList(), options, &low, &high, &stats, &values) <= 0)
      values.clear();
  } else {
    std::unique_ptr<MapValueSource> source = MakeLayerValueSource(layer, layer->m_idColumn, rec->varColumn);
    StatisticsOptions options;
    options.kindMask = rec->flowMethod == FLOW_OVERLAY_CURVES ? 2 : 7;
    options.global = (rec->flags & FLOW_GLOBAL) != 0;
    options.negativeMode = (rec->flags & FLOW_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_SKIP;
    DataStatistics stats;
    if (ComputeColumnStatistics(*source, options, &low, &high, &stats, &values) <= 0)
      values.clear();
  }
  if (values.empty()) {
    std::unique_ptr<MapValueSource> source = MakeLayerValueSource(layer, layer->m_idColumn, rec->varColumn);
    const std::string letters = source->GetColumnLetters();
    SET_ERRLOC();
    ReportError(5098, letters.c_str());
    layer->ResetToBaseMap();
    return false;
  }
  // Just the outer limits follow the data. Classes 0 to 10 and 10 to 20 with data from 2 to 35
  // become 2 to 10 and 10 to 35.
  if (!(rec->flags & FLOW_USER_LIMITS)) {
    rec->classes[0].min = low;
    rec->classes[rec->numClasses - 1].max = high;
  }
  // Ownership of the copy passes to the layer here, so rec must not be used afterwards.
  InstallLayerRecord(layer, rec.release(), MAP_FLOW);
  UpdateLayerMapObjects(layer, false, false);
  return true;
}

bool EditFlowMap(bool load, PlotLayer* layer, const char* dataPath)
{
  if (!load)
    return RunFlowMapDialog(layer, dataPath);
  // Null when the layer's data is of another type; the rebuild is then called with a null record
  // and column 0.
  auto* rec = dynamic_cast<FlowMapData*>(layer->GetMapTypeData());
  return RebuildLoadedMapRecord(layer, rec, MAPTYPE_FLOW, rec ? rec->varColumn : 0, dataPath);
}

// Has to run before a flow layer is drawn or edited through the type tables. The draw procedure is
// registered on its own, apart from the other entries.
void RegisterFlowMap()
{
  SetMapTypeDrawProc(MAP_FLOW, DrawFlowMap);
  MapTypeEntries entries;
  entries.edit = EditFlowMap;
  entries.legend = BuildFlowMapLegend;
  entries.symbolRect = GetFlowMapSymbolRect;
  entries.update = UpdateFlowMap;
  SetMapTypeEntries(MAP_FLOW, entries);
}
