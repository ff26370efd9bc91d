/*
 * Moves crowded point objects, texts and ID labels to free places. Both workers gather records
 * from the layers RunLayers returns, keep them sorted from the top of the page down and walk them
 * once, trying candidate places for a record that is in conflict. A move changes what later
 * records are tested against, so the order decides which object gives way. Points look up their
 * neighbours through PointGrid, while texts scan the whole list with FirstConflict. JoinDirty sums
 * the changed areas and Finish repaints them once, after the undo scope has ended. The validators
 * stand apart: the workers do not call them.
 */
#include "analysis/DisperseDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "afx/Wnd.h"
#include "analysis/AnalysisGauge.h"
#include "base/Transform.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/ObjectUndo.h"
#include "win/crt.h"

// Touching rectangles, and those sharing a single unit, count as free, so an object can be set
// flush against another. With a from 0 to 10 across, a b that starts at 9 fails 9 + 1 < 10 and
// does not conflict; one that starts at 8 does, if the vertical test agrees.
bool RectsConflict(const RECT& a, const RECT& b)
{
  return a.left < b.right - 1 && b.left + 1 < a.right && a.top < b.bottom - 1 && b.top + 1 < a.bottom;
}

namespace {

constexpr double kTolerance = 1e-6;

// The product is formed in 64 bits so that it cannot overflow, and half the denominator is added
// away from zero before the truncating division: 5 / 2 gives (5 + 1) / 2 = 3, and -5 / 2 gives -3.
// The denominator must be positive.
int MulDivRounded(int value, int numerator, int denominator)
{
  const long long p = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(p >= 0 ? (p + half) / denominator : (p - half) / denominator);
}

// A rectangle is empty here only when it has neither width nor height, so the bounds of an exactly
// level or upright lead still count. An empty dirty is replaced instead of joined, because joining
// would stretch the area to the origin it was initialised with.
void JoinDirty(RECT& dirty, const RECT& r)
{
  if (r.left >= r.right && r.top >= r.bottom) return;
  if (dirty.left >= dirty.right && dirty.top >= dirty.bottom) {
    dirty = r;
    return;
  }
  dirty.left = std::min(dirty.left, r.left);
  dirty.top = std::min(dirty.top, r.top);
  dirty.right = std::max(dirty.right, r.right);
  dirty.bottom = std::max(dirty.bottom, r.bottom);
}

// The layers a run gathers from: the active one alone, or every visible,
// unlocked layer in order.
std::vector<PlotLayer*> RunLayers(CPlotDoc* doc, bool selectedOnly)
{
  std::vector<PlotLayer*> out;
  CLayerList& layers = doc->GetLayerList();
  for (POSITION pos = layers.GetHeadPosition(); pos;) {
    PlotLayer* layer = layers.GetNextLayer(pos);
    // The active layer must still pass the visibility and lock test below, so a selectedOnly run
    // can end up with no layer at all.
    if (selectedOnly && layer != layers.GetActiveLayer()) continue;
    if (layer->IsVisible() && !layer->IsLocked()) out.push_back(layer);
  }
  return out;
}

// A lead from one place to another in a list, drawn first when asked.
void MakeLead(CDisplayList* list, GPOINT from, GPOINT to, LINEBUNDLE line, const LINEENDSTYLE& ends,
              bool atBottom, RECT& dirty)
{
  auto* v = static_cast<GPOINT*>(std::malloc(2 * sizeof(GPOINT)));
  if (v == nullptr) AfxThrowMemoryException();
  v[0] = from;
  v[1] = to;
  DL_Curve* lead = CreateCurveObject(list, 0, 1.0, v, 2, &line, &ends, 1);
  if (lead == nullptr) return;
  JoinDirty(dirty, lead->m_bounds);
  // The head of the list is drawn first, so a lead put there lies beneath the other objects of its
  // list. The lead is taken out and reinserted before the current head; one that is already the
  // head needs no move.
  if (atBottom) {
    POSITION at = list->FindObject(lead);
    if (at != nullptr && at != list->GetHeadPosition()) {
      CModelWriteScope write;
      list->OnRemovePosition(at);
      list->RemoveAt(at, lead);
      list->InsertBefore(list->GetHeadPosition(), lead);
      list->MarkStale();
    }
  }
}

// A pure translation: the unit matrix with dx and dy. Both the area the object left and the one it
// now covers go into dirty, otherwise the old image would stay on screen.
void Translate(DisplayObject* o, double dx, double dy, RECT& dirty)
{
  const CAffine2D m{1, 0, 0, 1, dx, dy};
  RECT oldArea{0, 0, 0, 0}, newArea{0, 0, 0, 0};
  o->TransformBy(&oldArea, &newArea, nullptr, &m, 1.0, true, true);
  JoinDirty(dirty, oldArea);
  JoinDirty(dirty, newArea);
}

void Finish(CPlotDoc* doc, const RECT& dirty)
{
  if (!(dirty.left >= dirty.right && dirty.top >= dirty.bottom)) doc->InvalidateViews(&dirty);
}

// --- points ----------------------------------------------------------------

struct PointRecord {
  double x, y;
  CDisplayList* list;
  DisplayObject* object;
};

// Coordinates closer than the tolerance count as equal, so points of one row are ordered by x and
// not by rounding noise in y.
bool Before(const PointRecord& a, const PointRecord& b)
{
  if (std::fabs(a.y - b.y) >= kTolerance) return a.y < b.y;
  if (std::fabs(a.x - b.x) >= kTolerance) return a.x < b.x;
  return false;
}

// The records in a grid of cells at least as large as the conflict reach,
// so a conflict can only come from the 3 x 3 cells around a place.
class PointGrid {
 public:
  // The grid keeps a reference to records and stores indices into it, so the vector must be
  // complete and sorted by now and must not be resized or reordered later. The lower limit of 1
  // keeps the division in Cell valid when the reach is 0.
  PointGrid(std::vector<PointRecord>& records, bool rects, double reach)
      : m_records(records), m_rects(rects), m_cell(std::max(reach, 1.0))
  {
    for (int i = 0; i < static_cast<int>(records.size()); ++i) Insert(i);
  }
  // Call this after the record and its object have moved, with the centre that was read before the
  // move. That centre must lead to the bucket holding i, since the result of find is erased
  // without a test.
  void Move(int i, double oldX, double oldY)
  {
    auto& bucket = m_cells[Key(oldX, oldY)];
    bucket.erase(std::find(bucket.begin(), bucket.end(), i));
    Insert(i);
  }
  // Whether another record than self conflicts with the place.
  bool Conflicts(int self, double x, double y, const RECT& r, double checking) const
  {
    // Squares are compared to save the root, and a point exactly at the checking distance is free:
    // with checking 5, offsets of 3 and 4 give 25 < 25, which is false.
    const double checking2 = checking * checking;
    const double cx = m_rects ? (r.left + r.right) / 2.0 : x, cy = m_rects ? (r.top + r.bottom) / 2.0 : y;
    const long long ix = Cell(cx), iy = Cell(cy);
    for (long long dy = -1; dy <= 1; ++dy)
      for (long long dx = -1; dx <= 1; ++dx) {
        auto it = m_cells.find(Pack(ix + dx, iy + dy));
        if (it == m_cells.end()) continue;
        for (int j : it->second) {
          if (j == self) continue;
          const PointRecord& o = m_records[static_cast<size_t>(j)];
          if (m_rects) {
            if (RectsConflict(o.object->m_bounds, r)) return true;
          } else {
            const double dx = o.x - x, dy = o.y - y;
            if (dx * dx + dy * dy < checking2) return true;
          }
        }
      }
    return false;
  }
  // The position a record is filed under. Conflicts makes the same choice between rectangle middle
  // and point coordinates; if the two differed, it would search the wrong cells.
  double Centre(int i, bool yAxis) const
  {
    const PointRecord& p = m_records[static_cast<size_t>(i)];
    if (!m_rects) return yAxis ? p.y : p.x;
    const RECT& r = p.object->m_bounds;
    return yAxis ? (r.top + r.bottom) / 2.0 : (r.left + r.right) / 2.0;
  }

 private:
  long long Cell(double v) const { return static_cast<long long>(std::floor(v / m_cell)); }
  // The x cell fills the upper 32 bits and the y cell the lower. Without the mask, the sign bits
  // of a negative y would spill into the x half.
  static long long Pack(long long x, long long y) { return (x << 32) ^ (y & 0xFFFFFFFFll); }
  long long Key(double x, double y) const { return Pack(Cell(x), Cell(y)); }
  void Insert(int i)
  {
    m_cells[Key(Centre(i, false), Centre(i, true))].push_back(i);
  }

  std::vector<PointRecord>& m_records;
  bool m_rects;
  double m_cell;
  std::unordered_map<long long, std::vector<int>> m_cells;
};

// Right and bottom are derived from left and top, so the size stays exact for odd widths too: x =
// 10 with w = 5 gives 8 to 13.
RECT CentredRect(int x, int y, int w, int h)
{
  RECT r;
  r.left = x - w / 2;
  r.top = y - h / 2;
  r.right = r.left + w;
  r.bottom = r.top + h;
  return r;
}

}  // namespace

bool DispersePoints(const DisperseOptions& o)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (doc == nullptr) return false;
  const int maximum = MulDivRounded(o.maximumDistance, g_logPerInch, 1000);
  const int increment = MulDivRounded(o.distanceIncrement, g_logPerInch, 1000);
  const double checking = g_logPerInch * o.checkingDistance / 1000.0;
  std::vector<PointRecord> records;
  CAnalysisGauge gauge("Preparing points...", false);
  const std::vector<PlotLayer*> layers = RunLayers(doc, o.selectedOnly);
  long layerCount = 0;
  for (PlotLayer* layer : layers) {
    gauge.Step(++layerCount, static_cast<long>(layers.size()));
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* obj = list->GetNextObject(pos);
      // In a selectedOnly run the unselected points are left out altogether, so they are not
      // obstacles either.
      if (obj->m_kind != DOK_POINT || obj->IsHidden() || (o.selectedOnly && !obj->IsSelected())) continue;
      GPOINT c;
      obj->GetCenter(&c);
      PointRecord rec{c.x, c.y, list, obj};
      // Inserting at the upper bound keeps the records sorted during gathering, and points that
      // compare equal stay in the order they were found.
      records.insert(std::upper_bound(records.begin(), records.end(), rec, Before), rec);
      for (DL_Text* label : {obj->GetPIDLabel(), obj->GetSIDLabel()})
        if (label && label->IsSelected()) label->Deselect(false, false);
    }
  }
  // A single point has nothing to conflict with. The run counts as done, without a message and
  // before an undo scope is opened.
  if (records.size() < 2) return true;
  // The centres of two overlapping rectangles lie less than the largest side apart on either axis,
  // so a cell of maxSide + 2 is wide enough for the 3 x 3 search.
  int maxSide = 1;
  for (const PointRecord& r : records)
    maxSide = std::max({maxSide, static_cast<int>(r.object->m_bounds.right - r.object->m_bounds.left),
                        static_cast<int>(r.object->m_bounds.bottom - r.object->m_bounds.top)});
  PointGrid grid(records, o.onlyOverlapped, o.onlyOverlapped ? maxSide + 2.0 : checking);
  RECT dirty{0, 0, 0, 0};
  bool moved = false, failed = false;
  gauge.SetMessage("Dispersing points...");
  CUndoScope undo(7302);
  for (int i = 0; i < static_cast<int>(records.size()); ++i) {
    gauge.Step(i + 1, static_cast<long>(records.size()));
    PointRecord& rec = records[static_cast<size_t>(i)];
    // The test uses the places the others have now. Of two points on one spot the first moves
    // away, and the second then finds itself free and stays.
    if (!grid.Conflicts(i, rec.x, rec.y, rec.object->m_bounds, checking)) continue;
    const int x0 = static_cast<int>(rec.x), y0 = static_cast<int>(rec.y);
    const int w = rec.object->m_bounds.right - rec.object->m_bounds.left;
    const int h = rec.object->m_bounds.bottom - rec.object->m_bounds.top;
    bool found = false;
    int cx = 0, cy = 0;
    if (o.method == 0) {
      const int step = std::max(1, o.angleIncrement);
      // The guard on increment matters because a value of 0 would repeat the same ring for ever.
      // An increment of 500 units with a maximum of 1000 and a step of 60 degrees gives two rings
      // of six places each.
      for (int d = increment; !found && increment > 0 && increment <= maximum && d <= maximum; d += increment) {
        // Rounding up can shorten the offset by less than 1.5 units in all, so the extra 2 units
        // keep a place at least d away from (x0, y0).
        const double r = d + 2;
        for (int a = 0; !found && a < 360; a += step) {
          const double t = a * M_PI / 180.0;
          const int x = x0 + static_cast<int>(std::ceil(r * std::cos(t)));
          // The y axis runs down the page, so subtracting the sine makes the angles run
          // anticlockwise, starting at the right.
          const int y = y0 - static_cast<int>(std::ceil(r * std::sin(t)));
          if (!grid.Conflicts(i, x, y, CentredRect(x, y, w, h), checking)) {
            found = true;
            cx = x;
            cy = y;
          }
        }
      }
    } else {
      CrtRandom random(1);
      const int R = maximum;
      for (int k = 0; !found && k < 100 && R > 0; ++k) {
        // The random number, at most 32767, is scaled to 0 to 2R, which gives a place in the
        // square around the old one. The corners outside the circle of radius R are dropped below,
        // and such a miss still uses up one of the 100 tries.
        const int x = x0 - R + static_cast<int>(random.Next() * (2.0 * R) / 32767);
        const int y = y0 - R + static_cast<int>(random.Next() * (2.0 * R) / 32767);
        if (std::hypot(double(x - x0), double(y - y0)) > R) continue;
        if (!grid.Conflicts(i, x, y, CentredRect(x, y, w, h), checking)) {
          found = true;
          cx = x;
          cy = y;
        }
      }
    }
    // A point without a free place stays where it is and remains an obstacle for the rest.
    if (!found) {
      failed = true;
      continue;
    }
    // The lead is made before the move, while rec still holds the old centre. It does not join the
    // records, so later points may be placed across it.
    if (o.createLead) {
      LINEBUNDLE line = o.leadLine;
      if (o.useEdgeColour) {
        MARKERBUNDLE marker;
        if (rec.object->GetMarkerBundle(&marker)) line.color = marker.lineColor;
      }
      MakeLead(rec.list, {rec.x, rec.y}, {double(cx), double(cy)}, line, o.leadEnds, o.leadAtBottom, dirty);
    }
    // This has to be read before Translate, because in rectangle mode Centre looks at the live
    // bounds of the object.
    const double oldCx = grid.Centre(i, false), oldCy = grid.Centre(i, true);
    Translate(rec.object, cx - rec.x, cy - rec.y, dirty);
    // The centre is read back from the object so that the record and the grid agree with what the
    // transformation really did.
    GPOINT c;
    rec.object->GetCenter(&c);
    rec.x = c.x;
    rec.y = c.y;
    grid.Move(i, oldCx, oldCy);
    moved = true;
  }
  undo.End(true);
  Finish(doc, dirty);
  // A point that could not be moved is reported in preference to the case where nothing moved, so
  // at most one message appears.
  if (!g_nonInteractive) {
    if (failed)
      ShowWarning(0, "Unable to move all point objects within moving limits.");
    else if (!moved)
      ShowWarning(0, o.onlyOverlapped ? "No point objects are overlapped." : "No point objects are within checking distance.");
  }
  return true;
}

// --- text ----------------------------------------------------------------

namespace {

bool IsTextKind(const DisplayObject* o) { return o->m_kind == DOK_TEXT || o->m_kind == DOK_PID || o->m_kind == DOK_SID; }

// The first other record whose rectangle conflicts with r; -1 for none.
int FirstConflict(const std::vector<DisplayObject*>& records, int self, const RECT& r)
{
  // Current bounds are read, so texts moved earlier in the run count at their new places. The
  // lowest index wins, which also fixes the obstacle the four-direction method starts from.
  for (int j = 0; j < static_cast<int>(records.size()); ++j)
    if (j != self && RectsConflict(records[static_cast<size_t>(j)]->m_bounds, r)) return j;
  return -1;
}

RECT Shifted(const RECT& r, int left, int top)
{
  return RECT{left, top, left + (r.right - r.left), top + (r.bottom - r.top)};
}

// The low four font flags, or 0 for an object without a font. The four-direction method uses 1 and
// 2 for sideways shifts and 4 and 8 for vertical ones.
WORD TextAlignment(DisplayObject* o)
{
  FONTBUNDLE font;
  return o->GetFontBundle(&font) ? static_cast<WORD>(font.flags & 0xF) : 0;
}

}  // namespace

bool RearrangeOverlappingText(const RearrangeTextOptions& o)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (doc == nullptr) return false;
  const int maximum = MulDivRounded(o.maximumDistance, g_logPerInch, 1000);
  const int increment = MulDivRounded(o.distanceIncrement, g_logPerInch, 1000);
  std::vector<DisplayObject*> records;
  auto before = [](const DisplayObject* a, const DisplayObject* b) {
    return a->m_bounds.top != b->m_bounds.top ? a->m_bounds.top < b->m_bounds.top
                                              : a->m_bounds.left < b->m_bounds.left;
  };
  std::vector<CDisplayList*> lists;
  CAnalysisGauge gauge("Preparing text...", false);
  const std::vector<PlotLayer*> layers = RunLayers(doc, o.selectedOnly);
  long layerCount = 0;
  for (PlotLayer* layer : layers) {
    gauge.Step(++layerCount, static_cast<long>(layers.size()));
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* obj = list->GetNextObject(pos);
      if (obj->IsHidden()) continue;
      // Points take part only as obstacles, and do so even when unselected in a selectedOnly run.
      // Unselected texts are left out of such a run and do not block a place.
      const bool take = (obj->m_kind == DOK_POINT && !o.okToOverlapPoints) ||
                        (IsTextKind(obj) && (!o.selectedOnly || obj->IsSelected()));
      if (take) records.insert(std::upper_bound(records.begin(), records.end(), obj, before), obj);
    }
  }
  if (records.size() < 2) return true;
  RECT dirty{0, 0, 0, 0};
  bool moved = false, failed = false;
  gauge.SetMessage("Auto arranging text...");
  CUndoScope undo(7302);
  for (int i = 0; i < static_cast<int>(records.size()); ++i) {
    gauge.Step(i + 1, static_cast<long>(records.size()));
    DisplayObject* text = records[static_cast<size_t>(i)];
    if (!IsTextKind(text)) continue;
    // This is a copy because the lead and the final shift are measured from the old place.
    const RECT r = text->m_bounds;
    const int k0 = FirstConflict(records, i, r);
    if (k0 < 0) continue;
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int cx = r.left + w / 2, cy = r.top + h / 2;
    bool found = false;
    RECT place{};
    if (o.method == 0) {
      const int step = std::max(1, o.angleIncrement);
      // SID labels are tried clockwise and the other texts anticlockwise, both starting at the
      // right.
      const double sense = text->m_kind == DOK_SID ? -1 : 1;
      for (int d = increment; !found && increment > 0 && increment <= maximum && d <= maximum; d += increment)
        for (int a = 0; !found && a < 360; a += step) {
          const double t = sense * a * M_PI / 180.0;
          const RECT c = Shifted(r, cx + static_cast<int>(d * std::cos(t)) - w / 2,
                                 cy - static_cast<int>(d * std::sin(t)) - h / 2);
          if (FirstConflict(records, i, c) < 0) {
            found = true;
            place = c;
          }
        }
    } else if (o.method == 1) {
      const WORD align = TextAlignment(text);
      int bestDisplacement = 0;
      // In each direction the text is set flush against the obstacle and, if it then hits another
      // record, flush against that one. Going down, an obstacle ending at 60 puts the top of the
      // text at 60, and a next one ending at 85 moves it to 85. The smallest displacement of the
      // four directions wins, the earlier direction on a tie.
      for (int dir = 0; dir < 4; ++dir) {
        int k = k0;
        for (int hops = 0; hops <= static_cast<int>(records.size()); ++hops) {
          const RECT& kr = records[static_cast<size_t>(k)]->m_bounds;
          RECT c;
          int displacement = 0;
          if (dir == 0) {  // below
            c = Shifted(r, r.left, kr.bottom);
            // The shift is reduced by an allowance from the alignment: a text 20 high that moves
            // down by 35 counts as 15 with flag 8, as 25 with flag 4 and as 35 with neither.
            displacement = std::abs(c.top - r.top) - ((align & 8) ? h : (align & 4) ? h / 2 : 0);
          } else if (dir == 1) {  // above
            c = Shifted(r, r.left, kr.top - h);
            displacement = std::abs(c.top - r.top) - ((align & 12) ? h / 2 : 0);
          } else if (dir == 2) {  // right
            c = Shifted(r, kr.right, r.top);
            displacement = std::abs(c.left - r.left) - ((align & 2) ? w : (align & 1) ? w / 2 : 0);
          } else {  // left
            c = Shifted(r, kr.left - w, r.top);
            displacement = std::abs(c.left - r.left) - ((align & 1) ? w / 2 : 0);
          }
          const int next = FirstConflict(records, i, c);
          if (next < 0) {
            if (!found || displacement < bestDisplacement) {
              found = true;
              bestDisplacement = displacement;
              place = c;
            }
            break;
          }
          if (displacement > maximum) break;
          k = next;
        }
      }
    } else {
      CrtRandom random(1);
      const int R = maximum;
      for (int k = 0; !found && k < 100 && R > 0; ++k) {
        const int x = cx - R + static_cast<int>(random.Next() * (2.0 * R) / 32767);
        const int y = cy - R + static_cast<int>(random.Next() * (2.0 * R) / 32767);
        if (std::hypot(double(x - cx), double(y - cy)) > R) continue;
        const RECT c = Shifted(r, x - w / 2, y - h / 2);
        if (FirstConflict(records, i, c) < 0) {
          found = true;
          place = c;
        }
      }
    }
    if (!found) {
      failed = true;
      continue;
    }
    // Short moves get no lead. For a text 40 wide and 10 high, a shift of 18 across and 4 down has
    // none, while 6 down is enough for one.
    if (o.createLead && (std::abs(place.left - r.left) > w / 2 || std::abs(place.top - r.top) > h / 2)) {
      GPOINT anchor{double(cx), double(cy)};
      // The lead of an ID label starts at the object it names: the centre of a point, or the
      // centroid of another owner. Without either it starts at the old middle of the label, as for
      // a plain text.
      if (text->m_kind != DOK_TEXT) {
        if (DisplayObject* owner = static_cast<DL_Text*>(text)->m_pOwner) {
          if (owner->m_kind == DOK_POINT)
            owner->GetCenter(&anchor);
          else if (GPOINT* c = owner->CentroidRef())
            anchor = *c;
        }
      }
      GPOINT end;
      // On each axis the lead ends at the nearer edge, or at the middle when the anchor lies
      // within the span. For a place from 80 to 120, an anchor at 50 ends at 80 and one at 90 ends
      // at 100.
      end.x = anchor.x < place.left ? place.left : anchor.x > place.right ? place.right : (place.left + place.right) / 2.0;
      end.y = anchor.y < place.top ? place.top : anchor.y > place.bottom ? place.bottom : (place.top + place.bottom) / 2.0;
      LINEBUNDLE line = o.leadLine;
      if (o.useTextColour) {
        FONTBUNDLE font;
        if (text->GetFontBundle(&font)) line.color = font.color;
      }
      MakeLead(text->m_pList, anchor, end, line, o.leadEnds, o.leadAtBottom, dirty);
    }
    Translate(text, place.left - r.left, place.top - r.top, dirty);
    moved = true;
  }
  undo.End(true);
  Finish(doc, dirty);
  if (!g_nonInteractive) {
    if (failed)
      AskOkCancel(0, "This method cannot move all text within the limit");
    else if (!moved)
      ShowWarning(0, "There are no overlapped text objects.");
  }
  return true;
}

bool ValidateDisperseOptions(const DisperseOptions& o)
{
  // The options are in thousandths of an inch but the messages speak of inches, so 10000 is shown
  // as 10. The first failed test ends the check.
  if (o.maximumDistance < 1 || o.maximumDistance > 10000)
    return ReportError(0, "Value must be >= %lG and <= %lG", 0.001, 10.0);
  // Negating the accepted range also refuses a checking distance that is not a number.
  if (!(o.distanceIncrement > 0 && o.distanceIncrement <= 5000) || !(o.checkingDistance > 0 && o.checkingDistance <= 5000))
    return ReportError(0, "Value must be > %lG and <= %lG", 0.0, 5.0);
  // Points on one spot must move at least the checking distance to be free of each other, so it
  // has to stay below the limit. Overlap mode does not use the distance and skips this test.
  if (!o.onlyOverlapped && !(o.checkingDistance < o.maximumDistance))
    return ReportError(0, "Value must be > %lG", o.checkingDistance / 1000.0);
  if (o.distanceIncrement < 1 || o.distanceIncrement > o.maximumDistance)
    return ReportError(0, "Value must be > %lG and <= %lG", 0.0, o.maximumDistance / 1000.0);
  if (o.angleIncrement < 1 || o.angleIncrement > 90) return ReportError(0, "Value must be >= %lG and <= %lG", 1.0, 90.0);
  return true;
}

// No checking distance appears here because texts are tested by the overlap of their rectangles
// alone.
bool ValidateRearrangeTextOptions(const RearrangeTextOptions& o)
{
  if (o.maximumDistance < 1 || o.maximumDistance > 10000)
    return ReportError(0, "Value must be >= %lG and <= %lG", 0.001, 10.0);
  if (!(o.distanceIncrement > 0 && o.distanceIncrement <= 5000) || o.distanceIncrement > o.maximumDistance)
    return ReportError(0, "Value must be > %lG and <= %lG", 0.0, o.maximumDistance / 1000.0);
  if (o.angleIncrement < 1 || o.angleIncrement > 90) return ReportError(0, "Value must be >= %lG and <= %lG", 1.0, 90.0);
  return true;
}
