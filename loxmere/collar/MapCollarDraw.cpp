/*
 * Turns a document's collar record into rectangles, ticks, labels and captions in page units,
 * sends them to a drawing context or only measures them, and stores the area they cover.
 * DrawMapCollar copies the record inside a model read scope, and a CollarDrawer works on that copy
 * after the scope has ended. Each tick set goes from unit values to page positions in Direction,
 * then to Tick, and on to Label for the ticks that carry one. A running extent grows along the
 * way, and the captions come last because they are placed above it.
 */
#include "collar/MapCollarDraw.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>

#include "base/Units.h"
#include "collar/MapCollar.h"
#include "core/Globals.h"
#include "document/LayerDraw.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "objects/DisplayList.h"
#include "view/DrawingContexts.h"

namespace {

// The extents written by the drawing threads.
std::mutex& ExtentLock()
{
  // Created on the first call, which the language makes safe between threads. One lock serves the
  // extents of all documents.
  static std::mutex lock;
  return lock;
}

// Thousandths of an inch to page units, rounded to the nearest integer.
double PageLength(int32_t thousandths)
{
  // With 1000 page units to the inch, a length of 350 comes out as 350 units; with 600 it would be
  // 210.
  return std::round(static_cast<double>(thousandths) * g_logPerInch / 1000.0);
}

// The font height is in points, 72 to the inch, so 12 points at 1000 page units per inch give
// about 166.7 units. The result is not rounded.
double FontSize(const FONTBUNDLE& font) { return double(g_logPerInch) * font.height / 72.0; }

// The corners may come in any order, as a tick can run up or left from its edge. Rounding goes
// outward, so the integer rectangle never cuts off part of the shape: 10.2 to 19.5 becomes 10 to
// 20.
RECT IntegerRect(double l, double t, double r, double b)
{
  return RECT{static_cast<LONG>(std::floor(std::min(l, r))), static_cast<LONG>(std::floor(std::min(t, b))),
              static_cast<LONG>(std::ceil(std::max(l, r))), static_cast<LONG>(std::ceil(std::max(t, b)))};
}

// An extent whose left exceeds its right holds nothing yet, so the first rectangle replaces it
// instead of being joined with its placeholder values.
void Merge(RECT* into, const RECT& r)
{
  if (into->left > into->right) {
    *into = r;
    return;
  }
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

// Without a clip rectangle everything passes. The comparisons include equality because a tick at a
// whole page position has bounds of no width or no height and must still count.
bool Meets(const RECT* clip, const RECT& r)
{
  return !clip || (r.left <= clip->right && r.right >= clip->left && r.top <= clip->bottom && r.bottom >= clip->top);
}

// A font centred both ways (bit 1 cleared, bits 0, 2 and 3 set).
FONTBUNDLE CentredFont(const FONTBUNDLE& font)
{
  FONTBUNDLE f;
  f.CopyFields(font);
  f.flags = static_cast<WORD>((f.flags & ~0x2) | 0x1 | 0x4 | 0x8);
  return f;
}

// A text placed with its box centred on an anchor and turned about it.
struct PlacedText {
  GPOINT origin{0, 0};  // where the text is written (before the turn)
  GPOINT corners[4];
  RECT bounds{0, 0, 0, 0};
  double width = 0, height = 0;  // of the turned box's page rectangle
};

// Works through one collar for one drawing call. Draw sets the record pointer that the tick
// methods read, so it has to be the entry point. Extent and pieces are gathered whether or not
// anything is sent to the context.
class CollarDrawer {
 public:
  // Drawing needs both a context and extentOnly off. The context is kept even when only measuring,
  // because Place asks it for the text bounds.
  CollarDrawer(CPlotDoc& doc, CProgressGDC* dc, const RECT* clip, bool extentOnly, std::vector<CollarPiece>* pieces)
      : m_doc(doc), m_dc(dc), m_clip(clip), m_draw(!extentOnly && dc), m_pieces(pieces)
  {
    RectSetEmpty(&m_extent);
  }

  // The order decides what lies on top: the fill goes first so that it covers neither ticks nor
  // labels, and the neatline follows the ticks so that it runs over their ends. The limits enter
  // the extent even when neither fill nor line is shown.
  RECT Draw(const MapCollarRecord& c)
  {
    m_c = &c;
    const GRECT& L = c.Limits;
    Merge(&m_extent, IntegerRect(L.left, L.top, L.right, L.bottom));
    const GPOINT box[5] = {{L.left, L.top}, {L.right, L.top}, {L.right, L.bottom}, {L.left, L.bottom}, {L.left, L.top}};
    if (c.CollarFill.pattern != -1) {
      // The fill is drawn without an outline, since the neatline is a separate piece sent after
      // the ticks. The copy changes only the line style.
      LINEBUNDLE none(c.CollarLine);
      none.style = 5;
      Rectangle(CollarPiece::Fill, box, none, c.CollarFill);
    }
    if (c.Inner.ShowTick)
      TickSet(c.Inner, true);
    if (c.Outer.ShowTick)
      TickSet(c.Outer, false);
    if (c.CollarLine.style != 5) {
      FILLBUNDLE none(c.CollarFill);
      none.pattern = -1;
      Rectangle(CollarPiece::Neatline, box, c.CollarLine, none);
    }
    if (c.ShowUnitName)
      Captions(c);
    return m_extent;
  }

 private:
  // The box has five points with the first repeated at the end: the polyline needs the repeat to
  // close, while the polygon takes four. Bounds come from the opposite corners 0 and 2. There is
  // no clip test here, unlike for ticks and texts.
  void Rectangle(CollarPiece::Kind kind, const GPOINT* box, const LINEBUNDLE& line, const FILLBUNDLE& fill)
  {
    CollarPiece piece;
    piece.kind = kind;
    piece.points.assign(box, box + 5);
    piece.bounds = IntegerRect(box[0].x, box[0].y, box[2].x, box[2].y);
    if (m_draw) {
      m_dc->SetLineBundle(&line, &m_doc.GetLineStyleTable());
      m_dc->SetFillBundle(&fill, &m_doc.GetFillPatternTable());
      if (kind == CollarPiece::Fill)
        m_dc->Polygon(box, 4);
      else
        m_dc->Polyline(box, 5);
      piece.sent = true;
    }
    Keep(std::move(piece));
  }

  static CollarPiece Piece(CollarPiece::Kind kind, bool inner, bool horizontal, int side, double value)
  {
    CollarPiece piece;
    piece.kind = kind;
    piece.inner = inner;
    piece.horizontal = horizontal;
    piece.side = side;
    piece.value = value;
    return piece;
  }

  // Takes over the piece, or drops it when the caller asked for none. Pieces outside the clip
  // arrive here too, with sent left false.
  void Keep(CollarPiece&& piece)
  {
    if (m_pieces)
      m_pieces->push_back(std::move(piece));
  }

  // One tick set: the ticks along the horizontal edges, then along the
  // vertical edges.
  void TickSet(const CollarTicks& t, bool inner)
  {
    // A unit type without a coordinate unit, or limits that cannot be converted, leaves out this
    // tick set only; the rest of the collar is still drawn.
    const int unit = CollarDistanceToCoordUnit(t.UnitType);
    if (unit == 0)
      return;
    GPOINT k[2];
    if (!CollarLimitsToUnit(m_doc, m_c->Limits, unit, k))
      return;
    // Each direction starts from the smaller of the two converted limits, whichever corner it
    // belongs to.
    Direction(t, unit, k, std::min(k[0].x, k[1].x), inner, true);
    Direction(t, unit, k, std::min(k[0].y, k[1].y), inner, false);
  }

  // Finds the first multiple of the spacing at or below the lower limit m, converts it and its
  // successor to the page, and steps on from there by the page distance between them. Columns run
  // right from the left edge, rows run up from the bottom, so values grow while page y shrinks.
  void Direction(const CollarTicks& t, int unit, const GPOINT* k, double m, bool inner, bool horizontal)
  {
    const double s = t.TickSpacing;
    if (!(s > 0) || !std::isfinite(m))
      return;
    // trunc rounds towards zero, so a negative limit can give a multiple above it, which the next
    // test moves down. With spacing 5, a limit of 7 gives 5, and a limit of -7 gives -5 and then
    // -10.
    double f = s * std::trunc(m / s);
    if (m < f)
      f -= s;
    // Both values are taken at the other coordinate of the first limit corner, so the page step is
    // the one measured along that edge.
    GPOINT v[2] = {horizontal ? GPOINT{f, k[0].y} : GPOINT{k[0].x, f},
                   horizontal ? GPOINT{f + s, k[0].y} : GPOINT{k[0].x, f + s}};
    CoordUnitsToMap(m_doc, unit, v, 2, false);
    MapToPage(m_doc, v, v, 2);
    const double h = horizontal ? v[0].x : v[0].y;
    const double p = std::fabs(horizontal ? v[1].x - v[0].x : v[1].y - v[0].y);
    // A page step of nothing (or a failed conversion) ends the walk.
    if (!(p > 0) || !std::isfinite(p) || !std::isfinite(h))
      return;
    const GRECT& L = m_c->Limits;
    const double lo = horizontal ? L.left : L.top, hi = horizontal ? L.right : L.bottom;
    // The edge where the values begin (left, or bottom) may carry a tick, the opposite edge may
    // not.
    const auto inside = [&](double w) { return horizontal ? (w >= lo && w < hi) : (w > lo && w <= hi); };
    const int n = t.NumSubDivisions;
    // far more ticks than a page can show end the walk too
    const double limit = (hi - lo) / p + 2;
    if (limit > 1e6)
      return;
    int index = 0;
    for (long u = 0;; ++u) {
      // Position and value are computed from the step number rather than added up, so rounding
      // errors do not grow along the edge.
      const double w = horizontal ? h + u * p : h - u * p;
      if (horizontal ? w >= hi : w <= lo)
        break;
      if (u > limit)
        break;
      const double value = f + u * s;
      // Only major ticks within the limits are counted, so the first visible one has index 0 and
      // is labelled at any label frequency.
      if (inside(w)) {
        for (int side = 0; side < 2; ++side)
          Tick(t.Major, inner, horizontal, side, value, w, index, true);
        ++index;
      }
      // Minor ticks are tried even when their major tick is outside. With limits from 7, spacing 5
      // and 5 subdivisions the walk starts at 5, which is skipped, yet 8 and 9 still get ticks.
      if (t.ShowMinorTick && n > 1) {
        for (int i = 1; i < n; ++i) {
          const double wi = horizontal ? w + i * p / n : w - i * p / n;
          if (!inside(wi))
            continue;
          for (int side = 0; side < 2; ++side)
            Tick(t.Minor, inner, horizontal, side, value + i * s / n, wi, i, false);
        }
      }
    }
  }

  // Builds one tick from its edge point a to its free end b, which becomes the starting anchor of
  // its label.
  void Tick(const CollarTickStyle& style, bool inner, bool horizontal, int side, double value, double w, int index,
            bool major)
  {
    const double len = PageLength(style.TickLength);
    const GRECT& L = m_c->Limits;
    GPOINT a, b;
    if (horizontal) {
      const double y = side == 0 ? L.top : L.bottom;
      const double dir = (side == 0) == inner ? 1 : -1;  // down into the collar at the top
      a = {w, y};
      b = {w, y + dir * len};
    } else {
      const double x = side == 0 ? L.right : L.left;
      const double dir = (side == 0) == inner ? -1 : 1;
      a = {x, w};
      b = {x + dir * len, w};
    }
    CollarPiece piece = Piece(CollarPiece::Tick, inner, horizontal, side, value);
    piece.major = major;
    piece.points = {a, b};
    piece.bounds = IntegerRect(a.x, a.y, b.x, b.y);
    // The extent grows before the clip test, so a partial repaint still records the area of the
    // whole collar.
    Merge(&m_extent, piece.bounds);
    if (m_draw && Meets(m_clip, piece.bounds)) {
      m_dc->SetLineBundle(&style.TickLine, &m_doc.GetLineStyleTable());
      const GPOINT pts[2] = {a, b};
      m_dc->Polyline(pts, 2);
      piece.sent = true;
    }
    Keep(std::move(piece));
    // A frequency of 0 or less counts as 1, which also keeps the remainder below from dividing by
    // zero.
    const int freq = std::max(1, style.LabFreq);
    if (style.TickShowLab && index % freq == 0)
      Label(style, inner, horizontal, side, value, b);
  }

  // Sets the font on the context (when there is one) and places the text
  // centred on the anchor, turned by degrees.
  PlacedText Place(const FONTBUNDLE& font, const char* text, const GPOINT& anchor, double degrees)
  {
    // Without a context or with a font of no size the box stays empty, and the placed text shrinks
    // to the anchor point.
    PlacedText placed;
    IMARECT box{0, 0, 0, 0};
    const double size = FontSize(font);
    if (m_dc && size > 0) {
      m_dc->SetFontAttributes(&font, &m_doc.GetFontTable(), size, (font.flags & vkc::FONT_BOLD) ? 7 : 4);
      m_dc->MTXGetTextBounds(text, &box);
    }
    const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    const double a = degrees * kDegToRad;
    const double c = std::cos(a), s = std::sin(a);
    // the origin whose turned text has its box's centre on the anchor
    placed.origin = {anchor.x - (c * cx + s * cy), anchor.y - (-s * cx + c * cy)};
    const GPOINT local[4] = {{box.left - cx, box.top - cy}, {box.right - cx, box.top - cy},
                             {box.right - cx, box.bottom - cy}, {box.left - cx, box.bottom - cy}};
    double l = DBL_MAX, t = DBL_MAX, r = -DBL_MAX, bt = -DBL_MAX;
    for (int i = 0; i < 4; ++i) {
      // counter-clockwise on the page (y down)
      const GPOINT q{anchor.x + c * local[i].x + s * local[i].y, anchor.y - s * local[i].x + c * local[i].y};
      placed.corners[i] = q;
      l = std::min(l, q.x), r = std::max(r, q.x), t = std::min(t, q.y), bt = std::max(bt, q.y);
    }
    placed.bounds = IntegerRect(l, t, r, bt);
    placed.width = r - l;
    placed.height = bt - t;
    return placed;
  }

  // Writes a placed text (with its background box when the font asks for
  // one), turned about its anchor by the context's text angle.
  void Write(const FONTBUNDLE& font, const char* text, double degrees, const PlacedText& placed)
  {
    // The four turned corners are filled before the text is written, so the background follows the
    // label's angle. The font itself is the one Place has just set, so Write must follow its Place
    // directly.
    if (font.flags & vkc::FONT_BACKGROUND) {
      LINEBUNDLE none;
      none.style = 5;
      FILLBUNDLE back;
      back.fgColor = back.bgColor = font.bkColor;
      back.pattern = -2;
      back.bkMode = 2;
      back.scale = 1;
      m_dc->SetLineBundle(&none, &m_doc.GetLineStyleTable());
      m_dc->SetFillBundle(&back, &m_doc.GetFillPatternTable());
      m_dc->Polygon(placed.corners, 4);
    }
    m_dc->SetTextAngle(degrees);
    m_dc->MTXTextOut(placed.origin.x, placed.origin.y, text, nullptr);
    // Reset so that the angle does not carry over to the texts measured and written next.
    m_dc->SetTextAngle(0);
  }

  // Places the text twice: first at the tick's end to learn the size of the turned box, then at
  // the shifted anchor.
  void Label(const CollarTickStyle& style, bool inner, bool horizontal, int side, double value, GPOINT a)
  {
    char text[256] = "";
    vkc::FormatNumber(&style.TickLabFormat, value, text, 255);
    const FONTBUNDLE font = CentredFont(style.TickLabFont);
    double degrees = style.LabAngle;
    if (horizontal && !style.SameLabOrient)
      degrees += 90;
    PlacedText placed = Place(font, text, a, degrees);
    // outward along the tick: towards the inside for inner ticks, away from
    // the collar for outer ones
    const double shift = (horizontal ? placed.height : placed.width) / 2 + PageLength(style.LabOffset);
    double dir = 0;
    if (horizontal)
      dir = (side == 0) == inner ? 1 : -1;  // y: down at the top inner edge
    else
      dir = (side == 0) == inner ? -1 : 1;  // x: left at the right inner edge
    if (horizontal)
      a.y += dir * shift;
    else
      a.x += dir * shift;
    placed = Place(font, text, a, degrees);
    CollarPiece piece = Piece(CollarPiece::Label, inner, horizontal, side, value);
    piece.text = text;
    piece.anchor = a;
    piece.angle = degrees;
    piece.bounds = placed.bounds;
    piece.points.assign(placed.corners, placed.corners + 4);
    Merge(&m_extent, placed.bounds);
    if (m_draw && FontSize(font) > 0 && Meets(m_clip, placed.bounds)) {
      Write(font, text, degrees, placed);
      piece.sent = true;
    }
    Keep(std::move(piece));
  }

  // Centres one untilted caption on the given point, in the label font of the major ticks even
  // when only the minor ones are labelled.
  void Caption(const CollarTicks& t, bool inner, const GPOINT& at)
  {
    const bool referenced = !m_doc.m_mapFrame.coordSystem.IsNone();
    const std::string text = std::string(inner ? "Inner ticks in " : "Outer ticks in ") +
                             GetLinearUnitName(referenced, t.UnitType);
    const FONTBUNDLE font = CentredFont(t.Major.TickLabFont);
    const PlacedText placed = Place(font, text.c_str(), at, 0);
    CollarPiece piece;
    piece.kind = CollarPiece::Caption;
    piece.inner = inner;
    piece.text = text;
    piece.anchor = at;
    piece.bounds = placed.bounds;
    Merge(&m_extent, placed.bounds);
    if (m_draw && FontSize(font) > 0 && Meets(m_clip, placed.bounds)) {
      Write(font, text.c_str(), 0, placed);
      piece.sent = true;
    }
    Keep(std::move(piece));
  }

  void Captions(const MapCollarRecord& c)
  {
    // The extent is read once, before any caption has widened it, so both captions share the same
    // middle.
    GPOINT at{double((m_extent.left + m_extent.right) / 2), double(m_extent.top)};
    const auto labelled = [](const CollarTicks& t) { return t.ShowTick && (t.Major.TickShowLab || t.Minor.TickShowLab); };
    if (labelled(c.Inner)) {
      // The point moves up and is kept for the outer caption, which is thereby stacked above the
      // inner one. With fonts of 100 units and offsets of 100, the inner centre lies 150 above the
      // extent and the outer one 350.
      at.y -= FontSize(c.Inner.Major.TickLabFont) / 2 + PageLength(c.Inner.Major.LabOffset);
      Caption(c.Inner, true, at);
    }
    if (labelled(c.Outer)) {
      at.y -= PageLength(c.Outer.Major.LabOffset) + FontSize(c.Outer.Major.TickLabFont);
      Caption(c.Outer, false, at);
    }
  }

  CPlotDoc& m_doc;
  CProgressGDC* m_dc;
  const RECT* m_clip;
  bool m_draw;
  std::vector<CollarPiece>* m_pieces;
  const MapCollarRecord* m_c = nullptr;
  RECT m_extent;
};

}  // namespace

bool DrawMapCollar(CPlotDoc* doc, CProgressGDC* dc, const RECT* clip, bool extentOnly, std::vector<CollarPiece>* pieces)
{
  if (!doc)
    return true;
  // The user-interface thread changes the record under the model's write
  // lock; the drawing works on a copy.
  MapCollarRecord c;
  {
    // The scope covers just the copy, so this function does not keep the model locked while it
    // draws.
    CModelReadScope read;
    c.CopyFrom(doc->m_mapFrame.collar);
  }
  RECT extent;
  RectSetEmpty(&extent);
  if (c.ShowCollar) {
    CollarDrawer drawer(*doc, dc, clip, extentOnly, pieces);
    extent = drawer.Draw(c);
  }
  // While a command changes the record (under the write lock) the extent
  // waits; drawings of several views write it one after the other.
  CModelReadScope read;
  // Taken after the model's read scope; code that needs both should keep that order. A hidden
  // collar stores the empty extent here and so clears the one from an earlier drawing.
  std::lock_guard<std::mutex> lock(ExtentLock());
  doc->m_mapFrame.collar.DrawnExtent = extent;
  return true;
}

RECT GetCollarDrawnExtent(const CPlotDoc& doc)
{
  std::lock_guard<std::mutex> lock(ExtentLock());
  return doc.m_mapFrame.collar.DrawnExtent;
}

// Reads the current hooks, replaces two and stores the set again, so the other hooks stay as they
// were.
void InstallMapCollarDrawing()
{
  DocDrawHooks hooks = GetDocDrawHooks();
  hooks.drawMapCollar = [](CPlotDoc* doc, CProgressGDC* dc, const RECT* rect, int mode) {
    return DrawMapCollar(doc, dc, rect, mode == 1);
  };
  hooks.getCollarExtent = [](const CPlotDoc* doc, RECT* out) {
    if (!doc || !out)
      return false;
    *out = GetCollarDrawnExtent(*doc);
    // An empty extent is still copied out but reported as false, so the result has to be checked
    // before the rectangle is used.
    return out->right >= out->left;
  };
  SetDocDrawHooks(hooks);
}
