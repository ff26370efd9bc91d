// The symbol map: sizes, placement and angles of the symbols, drawing from a
// private copy of the record, the symbol rectangle, legend entries, data
// ranges, refresh and defaults.
#include "maps/SymbolMap.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "VoDivUze3/LabelFormat.h"
#include "afx/Input.h"
#include "attributes/Attributes.h"
#include "base/Rounding.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/LayerDraw.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/MapTypeProtocol.h"
#include "maps/SymbolMapSheet.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "thematic/SymbolRecords.h"
#include "view/DrawingContexts.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// When set, EditSymbolMap calls this instead of RunSymbolMapSheet.
bool (*g_symbolDialog)(PlotLayer*, const char*) = nullptr;

// The caller owns the new record.
SymbolMapData* CopySymbol(const SymbolMapData& source)
{
  auto* copy = new SymbolMapData;
  copy->CopyFrom(source);
  return copy;
}

const SymbolMapData* LayerSymbolRecord(PlotLayer* layer)
{
  return static_cast<const SymbolMapData*>(GetLayerRecordOfType(layer, MAPTYPE_SYMBOL));
}

// NaN compares unequal to everything, kNoDataValue included, so it needs a test of its own.
bool IsNoValue(double v) { return v == kNoDataValue || std::isnan(v); }

bool ObjectValue(MapValueSource& values, DisplayObject* object, double* v)
{
  return values.GetObjectValue(object, v) && !IsNoValue(*v);
}

// The symbol's size and rectangle for an object's (absolute) value; false
// when the value lies outside the user limits.
bool PlaceSymbol(const SymbolMapData& rec, DisplayObject* object, double v, int* size, RECT* box)
{
  // The limits themselves are inside: a value equal to userMin or userMax still gets its symbol.
  if ((rec.variable.options & VAR_USER_LIMITS) && (v < rec.variable.userMin || v > rec.variable.userMax))
    return false;
  const GPOINT* centroid = object->CentroidRef();
  if (!centroid)
    return false;
  *size = SymbolSizeOfValue(rec, v);
  GPOINT anchor = *centroid;
  // The offset needs the size first: half of it puts the edge of a centred symbol on the centroid,
  // so a size of 100 moves the anchor by 50.
  ApplySymbolOffset(*size / 2.0, rec, &anchor);
  *box = SymbolRectAt(rec, anchor, *size);
  return true;
}

// An object's symbol as drawn: its centre, size, angle and colours.
struct PlacedSymbol {
  GPOINT centre;
  double size = 0;
  double angle = 0;
  bool negative = false;
};

// Fills out only after every test has passed. Hidden objects (unless the layer's flag admits
// them), missing values, values outside the limits, sizes of zero or less and boxes clear of the
// clip rectangle all give false.
bool PlaceObjectSymbol(const SymbolMapData& rec, CProgressGDC* dc, DisplayObject* object, PlotLayer* layer,
                       MapValueSource& values, MapValueSource* angles, const RECT* clip, PlacedSymbol* out)
{
  if (dc->GetGDCType() == 5 && dc->GetOutputCaps(10014))
    return false;
  if (object->IsHidden() && !(layer->GetFlags() & PLF_THEME_OF_HIDDEN))
    return false;
  double v = 0.0;
  if (!ObjectValue(values, object, &v))
    return false;
  bool negative = false;
  // The sign is noted before the absolute value is taken, since it is lost afterwards. With both
  // options on, -5 is sized as 5 and drawn in the negative colours.
  if (v < 0) {
    negative = (rec.flags & SYM_NEGATIVE_COLORS) != 0;
    if (rec.variable.options & VAR_ABSOLUTE)
      v = -v;
  }
  int size = 0;
  RECT box;
  if (!PlaceSymbol(rec, object, v, &size, &box) || size <= 0)
    return false;
  if (clip && !RectsIntersect(&box, clip))
    return false;
  out->centre = GPOINT{(box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0};
  out->size = box.right - box.left;
  out->negative = negative;
  double angle = WrapSymbolAngle(rec.angle);
  // A column of angles replaces the fixed angle. An object without an angle value is passed on as
  // such, and SymbolAngleOfValue decides what it gets.
  if (angles) {
    double a = 0.0;
    const bool has = ObjectValue(*angles, object, &a);
    angle = SymbolAngleOfValue(rec, has, a);
  }
  out->angle = angle;
  return true;
}

// The symbols of a pass, drawn together while their colours stay the same
// (the context draws markers that do not meet in one path).
class SymbolBatch {
 public:
  SymbolBatch(const SymbolMapData& rec, CProgressGDC* dc, const vkc::CFontTable* fonts) : m_rec(rec), m_dc(dc), m_fonts(fonts)
  {
  }
  // Draws the symbols still waiting when the pass ends. Flush reads the record through a
  // reference, so the record must outlive the batch.
  ~SymbolBatch() { Flush(); }
  void Add(const PlacedSymbol& s)
  {
    // One marker bundle serves a whole batch, so a change of colours has to send out the waiting
    // symbols while m_negative still describes them.
    if (!m_points.empty() && s.negative != m_negative)
      Flush();
    m_negative = s.negative;
    m_points.push_back(IMAPOINT{s.centre.x, s.centre.y});
    m_sizes.push_back(s.size);
    m_angles.push_back(s.angle);
    m_turned = m_turned || s.angle != 0.0;
  }
  void Flush()
  {
    if (m_points.empty())
      return;
    MARKERBUNDLE marker;
    marker.CopyFields(m_rec.symbol);
    if (m_negative) {
      marker.fillColor = m_rec.negativeFillColor;
      marker.lineColor = m_rec.negativeEdgeColor;
    }
    // The bundle is set with the size of the first symbol; DrawMarkers receives the size of each
    // one.
    m_dc->SetMarkerBundle(&marker, m_fonts, m_sizes.front());
    // One turned symbol is enough to pass the angles of the whole batch; when all of them are 0,
    // null is passed instead.
    m_dc->DrawMarkers(m_points.data(), m_sizes.data(), m_turned ? m_angles.data() : nullptr,
                      static_cast<int>(m_points.size()));
    m_points.clear();
    m_sizes.clear();
    m_angles.clear();
    m_turned = false;
  }

 private:
  const SymbolMapData& m_rec;
  CProgressGDC* m_dc;
  const vkc::CFontTable* m_fonts;
  bool m_negative = false;
  bool m_turned = false;
  std::vector<IMAPOINT> m_points;
  std::vector<double> m_sizes, m_angles;
};

bool SkipObject(DisplayObject* o, bool selectedOnly)
{
  return !o || o->m_kind == DOK_LEGEND || o->m_kind == DOK_SCALE || (selectedOnly && !o->IsSelected());
}

// Carries the size variable's options over to the statistics, so that with VAR_ABSOLUTE the range
// is taken from absolute values, just as the drawing sizes them.
StatisticsOptions SizeOptions(const SymbolMapData& rec)
{
  StatisticsOptions o;
  o.kindMask = 7;
  o.global = (rec.variable.options & VAR_GLOBAL) != 0;
  o.limits = (rec.variable.options & VAR_USER_LIMITS) != 0;
  o.lower = rec.variable.userMin;
  o.upper = rec.variable.userMax;
  o.negativeMode = (rec.variable.options & VAR_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_USE;
  return o;
}

}  // namespace

// ---- Geometry ---------------------------------------------------------------------

int SymbolSizeOfValue(const SymbolMapData& rec, double v)
{
  const double lo = rec.variable.userMin;
  const double hi = rec.variable.userMax;
  double f = 1.0;
  // Equal limits leave f at 1, which avoids a division by zero and gives the symbols the largest
  // size.
  if (lo != hi) {
    // Here the scale starts at zero instead of at the smallest value: with limits 20 and 100, a
    // value of 50 gives 0.5, where the other branch gives 0.375.
    if ((rec.variable.options & VAR_ABSOLUTE) && (rec.flags & SYM_MIN_SIZE_AT_ZERO))
      f = hi != 0.0 ? v / hi : 1.0;
    else
      f = (v - lo) / (hi - lo);
  }
  // The root spreads out the small values: a quarter of the range gets half of the size step. A
  // value below the lower limit makes f negative, and fabs keeps the root from giving NaN.
  if (rec.flags & SYM_SQUARE_ROOT)
    f = std::sqrt(std::fabs(f));
  // Sizes are held in thousandths of an inch. With sizes 250 and 1000 and f = 0.5 the result is
  // 625, or 0.625 inch, converted to page units.
  return ClampToCoordRange((f * (rec.maxSize - rec.minSize) + rec.minSize) * g_logPerInch / 1000.0);
}

void ApplySymbolOffset(double half, const SymbolMapData& rec, GPOINT* p)
{
  switch (rec.offsetType) {
    case SYM_OFFSET_CENTER:
      break;
    case SYM_OFFSET_LEFT:
      p->x -= half;
      break;
    case SYM_OFFSET_RIGHT:
      p->x += half;
      break;
    // Page y grows downward, so moving up subtracts.
    case SYM_OFFSET_ABOVE:
      p->y -= half;
      break;
    case SYM_OFFSET_BELOW:
      p->y += half;
      break;
    case SYM_OFFSET_USER:
      // User offsets are thousandths of an inch and ignore the symbol's size; a positive offsetY
      // moves the symbol up.
      p->x += MulDiv(rec.offsetX, g_logPerInch, 1000);
      p->y -= MulDiv(rec.offsetY, g_logPerInch, 1000);
      break;
    default:
      // An unknown offset type is reported and the anchor stays where it is.
      SET_ERRLOC();
      ReportError(5000);
      break;
  }
}

RECT SymbolRectAt(const SymbolMapData& rec, const GPOINT& anchor, int size)
{
  RECT r;
  // The origin is the percentage of the symbol lying left of and above the anchor: 50 centres it,
  // 0 puts its left or top edge there. Right and bottom are derived from the size, so rounding
  // never changes the width or height.
  r.left = RoundToCoordRange(anchor.x) - MulDiv(size, rec.originX, 100);
  r.top = RoundToCoordRange(anchor.y) - MulDiv(size, rec.originY, 100);
  r.right = r.left + size;
  r.bottom = r.top + size;
  return r;
}

// Brings an angle into the range from 0 up to but not including 360; infinities and NaN become 0.
// For -90.5 the whole part -90 and the fraction -0.5 add up to -90.5, and 360 more gives 269.5.
double WrapSymbolAngle(double a)
{
  if (!std::isfinite(a))
    return 0.0;
  const double w = std::trunc(a);
  double out = std::fmod(w, 360.0) + (a - w);
  if (out < 0)
    out += 360.0;
  // A tiny negative angle such as -1e-20 rounds to exactly 360 when 360 is added, so it is taken
  // back to 0 here.
  if (out >= 360.0)
    out -= 360.0;
  return out;
}

double SymbolAngleOfValue(const SymbolMapData& rec, bool hasValue, double value)
{
  // A missing value counts as the data value 0, which proportional scaling may still turn into
  // another angle.
  double a = hasValue ? value : 0.0;
  if (rec.flags & SYM_PROPORTIONAL_ANGLE) {
    // Data from 0 to 50 and angles from 0 to 90 turn the value 25 into 45. Equal data limits give
    // minAngle. Values outside the limits are not clamped: they run past the angle limits and are
    // then wrapped.
    const double t = rec.angleDataMin == rec.angleDataMax
                         ? 0.0
                         : (a - rec.angleDataMin) / (rec.angleDataMax - rec.angleDataMin);
    a = t * (rec.maxAngle - rec.minAngle) + rec.minAngle;
  }
  return WrapSymbolAngle(a);
}

double GetSymbolAngle(PlotLayer* layer, const SymbolMapData& rec, DisplayObject* object)
{
  if (!(rec.flags & SYM_ANGLE_FROM_COLUMN))
    return WrapSymbolAngle(rec.angle);
  // Makes a value source for this one object, whereas DrawSymbolMap keeps a single source for its
  // whole pass.
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, rec.angleColumn);
  double v = 0.0;
  const bool has = ObjectValue(*values, object, &v);
  return SymbolAngleOfValue(rec, has, v);
}

// Turns the four corners about the centre and returns the whole-unit rectangle around them,
// rounded outward. A square from 0 to 100 turned by 45 degrees reaches from -20.7 to 120.7 and so
// gives -21 to 121.
RECT RotatedRectBounds(const RECT& r, double degrees)
{
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  const double t = degrees * kPi / 180.0, c = std::cos(t), s = std::sin(t);
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  const double xs[] = {static_cast<double>(r.left), static_cast<double>(r.right)};
  const double ys[] = {static_cast<double>(r.top), static_cast<double>(r.bottom)};
  for (double x : xs)
    for (double y : ys) {
      // Page y grows downward: counter-clockwise on the page.
      const double dx = x - cx, dy = y - cy;
      const double px = cx + dx * c + dy * s;
      const double py = cy - dx * s + dy * c;
      minX = std::min(minX, px);
      maxX = std::max(maxX, px);
      minY = std::min(minY, py);
      maxY = std::max(maxY, py);
    }
  constexpr double eps = 1e-9;  // a quarter turn gives its corners back exactly
  return RECT{static_cast<LONG>(std::floor(minX + eps)), static_cast<LONG>(std::floor(minY + eps)),
              static_cast<LONG>(std::ceil(maxX - eps)), static_cast<LONG>(std::ceil(maxY - eps))};
}

// ---- Legend samples ------------------------------------------------------------------

std::vector<SymbolLegendSample> ComputeSymbolLegendSamples(const SymbolMapData& rec, int count)
{
  std::vector<SymbolLegendSample> out;
  if (count <= 0)
    return out;
  const double lo = rec.variable.userMin, hi = rec.variable.userMax;
  const int n = count - 1;
  double step = n > 0 ? (hi - lo) / n : 0.0;
  double start = lo, last = hi, e = n;
  // Large uneven steps are cut to whole numbers so that the legend shows rounder values. For 0 to
  // 100 with four samples the step 33.33 becomes 33 and the values are 0, 33, 66 and 100. Then e
  // is 100 / 33, so m / e gives 0.33 and 0.66, the true places of those values in the range.
  if (step > 10 && step != std::floor(step)) {
    step = std::floor(step);
    start = std::ceil(lo);
    last = std::floor(hi);
    e = (hi - lo) / step;
  }
  for (int m = 0; m < count; ++m) {
    SymbolLegendSample s;
    // The last sample is pinned to the upper end, because a shortened step would stop before it. A
    // single sample therefore shows the upper limit at full size.
    const bool top = m == count - 1;
    s.value = top ? last : start + m * step;
    s.fraction = (rec.minSize == rec.maxSize || top || e == 0) ? 1.0 : m / e;
    if (rec.flags & SYM_SQUARE_ROOT)
      s.fraction = std::sqrt(std::fabs(s.fraction));
    out.push_back(s);
  }
  return out;
}

// ---- Drawing -------------------------------------------------------------------------

bool DrawSymbolMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord*)
{
  CDisplayList* list = layer->GetDisplayList();
  std::unique_ptr<SymbolMapData> rec = CopyRecordForDrawing<SymbolMapData>(layer, MAPTYPE_SYMBOL, CopySymbol);
  if (!rec) {
    // A layer without a symbol record still shows its plain objects, which sets it apart from a
    // record that could not be copied.
    if (!LayerSymbolRecord(layer))
      return DrawDisplayList(list, dc, rect, selectedOnly);
    return true;  // the copy failed: nothing this pass
  }
  if (!list)
    return true;
  // The objects without their ID labels; a stop ends the pass.
  if (!DrawObjectsWithoutLabels(list, dc, rect, selectedOnly))
    return true;
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, rec->variable.column);
  // The angle column's values, read through one source for the pass.
  std::unique_ptr<MapValueSource> angles;
  // A null source tells PlaceObjectSymbol to use the record's fixed angle.
  if (rec->flags & SYM_ANGLE_FROM_COLUMN)
    angles = MakeLayerValueSource(layer, layer->m_idColumn, rec->angleColumn);
  // Symbols, and the labels above the symbols drawn before them.
  CPlotDoc* doc = layer->GetDocument();
  SymbolBatch batch(*rec, dc, doc ? &doc->GetFontTable() : nullptr);
  // The symbols go out in batches of this many at most, so that a stop is
  // seen soon.
  constexpr int kBatch = 4096;
  int pending = 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    // Moves pos on before any test, so skipping an object cannot stall the loop.
    DisplayObject* o = list->GetNextObject(pos);
    if (SkipObject(o, selectedOnly))
      continue;
    if (o->IsBoundaryObject()) {
      PlacedSymbol placed;
      if (PlaceObjectSymbol(*rec, dc, o, layer, *values, angles.get(), rect, &placed)) {
        batch.Add(placed);
        ++pending;
      }
    } else if (o->IsIDLabel() && !o->IsHidden() && (!rect || RectsIntersect(&o->m_bounds, rect))) {
      // The waiting symbols belong beneath this label and must go out before it is drawn; symbols
      // of later objects may still cover it.
      batch.Flush();
      pending = 0;
      o->Draw(dc);
    }
    if (pending >= kBatch) {
      batch.Flush();
      pending = 0;
    }
    // After a stop the batch's destructor still draws the symbols collected so far.
    if (dc->CallProgress())
      break;
  }
  return true;
}

bool GetSymbolMapSymbolRect(PlotLayer* layer, DisplayObject* object, RECT* out)
{
  const SymbolMapData* rec = LayerSymbolRecord(layer);
  if (!rec || !object || !object->IsBoundaryObject())
    return false;
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, rec->variable.column);
  double v = 0.0;
  if (!ObjectValue(*values, object, &v))
    return false;
  // Takes the absolute value as the drawing does, so that the rectangle matches the symbol drawn.
  if (v < 0 && (rec->variable.options & VAR_ABSOLUTE))
    v = -v;
  int size = 0;
  RECT box;
  if (!PlaceSymbol(*rec, object, v, &size, &box))
    return true;  // outside the limits: the rectangle stays as it was
  // A size of zero or less shrinks the rectangle to its top left point, and the result is still
  // true.
  if (size <= 0) {
    box.right = box.left;
    box.bottom = box.top;
  }
  const double angle = GetSymbolAngle(layer, *rec, object);
  *out = angle != 0.0 && size > 0 ? RotatedRectBounds(box, angle) : box;
  return true;
}

// ---- Legend --------------------------------------------------------------------------

namespace {

// The state shared by the legend's passes. AddSymbolLegendRows moves x or y along, so a second
// call continues where the first one ended.
struct LegendRun {
  const SymbolMapData* rec;
  LegendLayout* layout;
  const std::vector<SymbolLegendSample>* samples;
  int textWidth;
  int textHeight;
  int x, y;
};

// Adds a symbol and a label for each sample, stacked downward or set side by side. A negative pass
// reuses the same samples with a minus sign and the negative colours.
void AddSymbolLegendRows(LegendRun& run, bool negative, bool ascending)
{
  const SymbolMapData& rec = *run.rec;
  LegendLayout& layout = *run.layout;
  const int count = static_cast<int>(run.samples->size());
  const int cell = MulDiv(rec.maxSize, g_logPerInch, 1000);
  const bool vertical = (layout.options & LEG_VERT_SAMPLES) != 0;
  const bool textLeft = (layout.options & LEG_TEXT_LEFT_OF_SAMPLE) != 0;
  const bool verticalLabels = (layout.options & LEG_VERT_SAMPLE_LABEL) != 0;
  const int gap = layout.gap;
  const double fixedAngle = (rec.flags & SYM_ANGLE_FROM_COLUMN) ? 0.0 : WrapSymbolAngle(rec.angle);
  for (int i = 0; i < count; ++i) {
    const int m = ascending ? i : count - 1 - i;
    const SymbolLegendSample& sample = (*run.samples)[static_cast<size_t>(m)];
    // Zero is left to the positive pass, or it would appear twice.
    if (negative && sample.value == 0.0)
      continue;
    LegendItem symbol;
    symbol.kind = LegendItem::SYMBOL;
    symbol.marker.CopyFields(rec.symbol);
    // The marker keeps its size in thousandths of an inch, while s below is the same size in page
    // units for the layout.
    symbol.marker.size = ClampToCoordRange((rec.maxSize - rec.minSize) * sample.fraction + rec.minSize);
    if (negative) {
      symbol.marker.fillColor = rec.negativeFillColor;
      symbol.marker.lineColor = rec.negativeEdgeColor;
    }
    const int s = ClampToCoordRange(symbol.marker.size * g_logPerInch / 1000.0);
    std::string text = vkc::FormatNumberString(&layout.numberFormat, sample.value);
    // The minus sign counts towards the limit of 80 characters.
    if (negative)
      text = "-" + text.substr(0, 79);
    else
      text = text.substr(0, 80);
    LegendItem label;
    label.kind = LegendItem::TEXT;
    label.text = text;
    const int width = layout.MeasureText(text, run.textHeight);
    POINT at;
    int column = 0;
    if (vertical) {
      if (textLeft) {
        // Centring in a cell as wide as the largest symbol keeps symbols of different sizes on one
        // vertical line.
        at = POINT{run.x + gap + run.textWidth + cell / 2, run.y + s / 2};
        label.rightAligned = true;
        label.rect = RECT{run.x + run.textWidth - width, at.y - run.textHeight / 2, run.x + run.textWidth,
                          at.y - run.textHeight / 2 + run.textHeight};
      } else {
        at = POINT{run.x + cell / 2, run.y + s / 2};
        label.rect = RECT{run.x + cell + gap, at.y - run.textHeight / 2, run.x + cell + gap + width,
                          at.y - run.textHeight / 2 + run.textHeight};
      }
    } else {
      const int measure = verticalLabels ? run.textHeight : width;
      // The column is as wide as the wider of symbol and label, which keeps neighbouring samples
      // apart.
      column = std::max(s, measure);
      at = POINT{run.x + column / 2, run.y + cell / 2};
      const int top = run.y + cell + gap;
      if (verticalLabels) {
        // The label is turned by a quarter, so its text height becomes the rectangle's width and
        // its text width the height.
        label.rect = RECT{at.x - run.textHeight / 2, top, at.x - run.textHeight / 2 + run.textHeight, top + width};
        label.angle = -90.0;
      } else {
        label.rect = RECT{at.x - width / 2, top, at.x - width / 2 + width, top + run.textHeight};
      }
    }
    // Adding s after the halving keeps odd sizes exact: for s = 25 the edges lie at -12 and +13,
    // still 25 apart.
    symbol.rect = RECT{at.x - s / 2, at.y - s / 2, at.x - s / 2 + s, at.y - s / 2 + s};
    // The rectangle grows to hold the turned symbol, and the step to the next row below takes that
    // into account.
    if (fixedAngle != 0.0 && s > 0)
      symbol.rect = RotatedRectBounds(symbol.rect, fixedAngle);
    layout.Add(symbol);
    layout.Add(label);
    if (vertical)
      run.y = std::max(label.rect.bottom, symbol.rect.bottom) + gap;
    else
      run.x += gap + column;
  }
}

}  // namespace

bool BuildSymbolMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont)
{
  const SymbolMapData* rec = LayerSymbolRecord(layer);
  if (!rec)
    return false;
  const int fh = LegendTextHeight(itemFont);
  // At least one sample is made, even if the layout asks for none.
  const std::vector<SymbolLegendSample> samples = ComputeSymbolLegendSamples(*rec, std::max(1, layout->samples));
  LegendRun run{rec, layout, &samples, 0, fh, layout->start.x, layout->start.y};
  if (!(layout->options & LEG_COLOR_DESC_ONLY) && !layout->hideCaption) {
    if (!AddLegendColumnCaption(layout, layer, rec->variable.column, run.x, run.y, fh))
      return false;
    run.y += fh + layout->gap;
  }
  // Negative rows make sense only when sizes come from absolute values, as -50 and 50 then share
  // one size and differ in colour.
  const bool pair = (rec->variable.options & VAR_ABSOLUTE) && (rec->flags & SYM_NEGATIVE_COLORS);
  const bool vertical = (layout->options & LEG_VERT_SAMPLES) != 0;
  const bool verticalLabels = (layout->options & LEG_VERT_SAMPLE_LABEL) != 0;
  // The widest label must be known before any row is placed, since labels left of the symbols are
  // aligned to it. Paired legends measure with the minus sign, the longer form.
  for (const SymbolLegendSample& s : samples) {
    if (pair && s.value == 0.0)
      continue;
    const std::string text = vkc::FormatNumberString(&layout->numberFormat, s.value);
    const int measure = !vertical && verticalLabels ? fh : layout->MeasureText(pair ? "-" + text : text, fh);
    run.textWidth = std::max(run.textWidth, measure);
  }
  const bool ascending = (layout->options & LEG_ASCEND) != 0;
  // Both orders read as one continuous scale. With samples 0, 50 and 100, ascending gives -100,
  // -50, 0, 50, 100, and the other order gives the reverse.
  if (ascending) {
    if (pair)
      AddSymbolLegendRows(run, true, false);
    AddSymbolLegendRows(run, false, true);
  } else {
    AddSymbolLegendRows(run, false, false);
    if (pair)
      AddSymbolLegendRows(run, true, true);
  }
  return true;
}

// ---- Data ranges -------------------------------------------------------------------

namespace {

bool RangeOf(PlotLayer* layer, LXWksDoc* worksheet, int pid, int column, const StatisticsOptions& options,
             bool quiet, double* lo, double* hi)
{
  std::unique_ptr<MapValueSource> values = MakeChosenValueSource(layer, worksheet, pid, column);
  DataStatistics stats;
  // No usable value in the column counts as failure, which is reported with the column's letters
  // unless quiet is set.
  if (ComputeColumnStatistics(*values, options, lo, hi, &stats, nullptr) > 0)
    return true;
  if (!quiet) {
    const std::string letters = values->GetColumnLetters();
    SET_ERRLOC();
    ReportError(5098, letters.c_str());
  }
  return false;
}

}  // namespace

bool ComputeSymbolSizeRange(PlotLayer* layer, SymbolMapData* rec, int idColumn, bool quiet, LXWksDoc* worksheet)
{
  double lo = 0.0, hi = 0.0;
  // A negative idColumn stands for the layer's own. The options are read from the record before
  // its limits are overwritten, so with user limits on, the old limits still restrict the values
  // searched; on failure they remain unchanged.
  if (!RangeOf(layer, worksheet, idColumn >= 0 ? idColumn : layer->m_idColumn, rec->variable.column, SizeOptions(*rec), quiet,
               &lo, &hi))
    return false;
  rec->variable.userMin = lo;
  rec->variable.userMax = hi;
  return true;
}

bool ComputeSymbolAngleRange(PlotLayer* layer, SymbolMapData* rec, int idColumn, bool quiet, LXWksDoc* worksheet)
{
  // SizeOptions is not used here, so the user limits and the absolute option of the size variable
  // have no bearing on the angles.
  StatisticsOptions o;
  o.kindMask = 7;
  double lo = 0.0, hi = 0.0;
  if (!RangeOf(layer, worksheet, idColumn >= 0 ? idColumn : layer->m_idColumn, rec->angleColumn, o, quiet, &lo, &hi))
    return false;
  rec->angleDataMin = lo;
  rec->angleDataMax = hi;
  return true;
}

bool ComputeSymbolRanges(PlotLayer* layer, SymbolMapData* rec, int idColumn, bool quiet, bool angle)
{
  if (!ComputeSymbolSizeRange(layer, rec, idColumn, quiet))
    return false;
  // The angle's data range matters only when column values are scaled to angles. If this step
  // fails, the new size range is already in the record.
  if (angle && (rec->flags & SYM_ANGLE_FROM_COLUMN) && (rec->flags & SYM_PROPORTIONAL_ANGLE))
    return ComputeSymbolAngleRange(layer, rec, idColumn, quiet);
  return true;
}

bool ComputeSymbolDataRange(PlotLayer* layer, SymbolMapData* rec)
{
  // Without a usable range the layer goes back to a base map; the map objects are updated only on
  // success.
  if (!ComputeSymbolRanges(layer, rec, -1, false, true)) {
    layer->ResetToBaseMap();
    return false;
  }
  UpdateLayerMapObjects(layer, false, false);
  return true;
}

// ---- Defaults ------------------------------------------------------------------------

void LoadSymbolDefaults(SymbolMapData* r)
{
  // These fixed values stand in full for non-interactive runs, which return before the stored
  // settings are read. Otherwise the settings below replace most of them.
  r->variable.options = 0;
  r->variable.userMin = r->variable.userMax = 0.0;
  r->flags = SYM_SQUARE_ROOT;
  r->minSize = 250;
  r->maxSize = 1000;
  r->originX = r->originY = 50;
  r->offsetType = SYM_OFFSET_CENTER;
  r->offsetX = r->offsetY = 0;
  r->angle = 0;
  r->angleColumn = 0;
  r->minAngle = 0;
  r->maxAngle = 0;
  r->negativeFillColor = 0;
  r->negativeEdgeColor = 0;
  if (g_nonInteractive) {
    InitMarkerBundle(&r->symbol, -1, 0, 50, 0, 0);
    return;
  }
  InitDefaultMarkerBundle(&r->symbol);
  // The flags and the offset type are narrower than the integer the settings call fills, so both
  // pass through v.
  int32_t v = 0;
  GetDefSetInt(DS_symFlags, 1, v, DSCHECK_GE_LE, 0, 91);
  r->flags = static_cast<BYTE>(v);
  GetDefSetInt(DS_symMinSize, 250, r->minSize, DSCHECK_GE_LE, 0, 10000);
  GetDefSetInt(DS_symMaxSize, 1000, r->maxSize, DSCHECK_GE_LE, 0, 10000);
  GetDefSetInt(DS_symOrgX, 50, r->originX, DSCHECK_GE_LE, 0, 100);
  GetDefSetInt(DS_symOrgY, 50, r->originY, DSCHECK_GE_LE, 0, 100);
  GetDefSetInt(DS_symOffsetType, 0, v, DSCHECK_GE_LE, 0, 5);
  r->offsetType = static_cast<WORD>(v);
  GetDefSetInt(DS_symOffsetX, 0, r->offsetX, DSCHECK_GE_LE, -10000, 10000);
  GetDefSetInt(DS_symOffsetY, 0, r->offsetY, DSCHECK_GE_LE, -10000, 10000);
  MARKERBUNDLE def;
  // The symbol is both the default and the target of the next call, so the default is read from a
  // separate copy.
  def.CopyFields(r->symbol);
  GetDefSetMarker(DS_symSymbol, &def, &r->symbol);
  GetDefSetInt(DS_symAngle, 0, r->angle, DSCHECK_ANY, 0, 0);
  GetDefSetInt(DS_symAngleCol, 1, r->angleColumn, DSCHECK_ANY, 0, 0);
  GetDefSetInt(DS_symMinAngle, 0, r->minAngle, DSCHECK_GE_LE, 0, 359);
  GetDefSetInt(DS_symMaxAngle, 90, r->maxAngle, DSCHECK_GE_LE, 0, 359);
  GetDefSetColor(DS_symFillClr4Neg, "Black", r->negativeFillColor);
  GetDefSetColor(DS_symEdgeClr4Neg, "Black", r->negativeEdgeColor);
}

// Writes the same settings that LoadSymbolDefaults reads, so a setting added to one belongs in the
// other too. The size variable's options and limits are not stored.
void StoreSymbolDefaults(const SymbolMapData& r)
{
  SetDefSetInt(DS_symFlags, r.flags);
  SetDefSetMarker(DS_symSymbol, &r.symbol);
  SetDefSetInt(DS_symMinSize, r.minSize);
  SetDefSetInt(DS_symMaxSize, r.maxSize);
  SetDefSetInt(DS_symOrgX, r.originX);
  SetDefSetInt(DS_symOrgY, r.originY);
  SetDefSetInt(DS_symOffsetType, r.offsetType);
  SetDefSetInt(DS_symOffsetX, r.offsetX);
  SetDefSetInt(DS_symOffsetY, r.offsetY);
  SetDefSetInt(DS_symAngleCol, r.angleColumn);
  SetDefSetInt(DS_symAngle, r.angle);
  SetDefSetInt(DS_symMinAngle, r.minAngle);
  SetDefSetInt(DS_symMaxAngle, r.maxAngle);
  SetDefSetColor(DS_symFillClr4Neg, r.negativeFillColor);
  SetDefSetColor(DS_symEdgeClr4Neg, r.negativeEdgeColor);
}

// ---- Refresh and load -------------------------------------------------------------------

bool UpdateSymbolMap(PlotLayer* layer, const void*)
{
  auto* rec = dynamic_cast<SymbolMapData*>(layer->GetMapTypeData());
  if (!rec || rec->typeId != MAPTYPE_SYMBOL)
    return false;
  CWaitCursor wait;
  // The ranges are computed in a copy, so a failure halfway leaves the installed record whole.
  std::unique_ptr<SymbolMapData> copy(CopySymbol(*rec));
  if (!ComputeSymbolRanges(layer, copy.get(), -1, false, true)) {
    layer->ResetToBaseMap();
    // True here means that the layer was a symbol map and has been dealt with; false is kept for
    // layers of another type.
    return true;
  }
  // Ownership of the copy passes on here, and the map objects are updated only once the new record
  // is in place.
  InstallLayerRecord(layer, copy.release(), MAP_SYMBOL);
  UpdateLayerMapObjects(layer, false, false);
  return true;
}

bool EditSymbolMap(bool load, PlotLayer* layer, const char* dataPath)
{
  if (!load)
    return g_symbolDialog ? g_symbolDialog(layer, dataPath) : RunSymbolMapSheet(layer, dataPath);
  auto* rec = dynamic_cast<SymbolMapData*>(layer->GetMapTypeData());
  // The record may be null at this point, in which case column 0 is passed along with it.
  return RebuildLoadedMapRecord(layer, rec, MAPTYPE_SYMBOL, rec ? rec->variable.column : 0, dataPath);
}

void SetSymbolMapDialogRunner(bool (*run)(PlotLayer* layer, const char* dataPath)) { g_symbolDialog = run; }

void RegisterSymbolMap()
{
  // The draw procedure is registered on its own; the other four functions go in together through
  // the entries.
  SetMapTypeDrawProc(MAP_SYMBOL, DrawSymbolMap);
  MapTypeEntries entries;
  entries.edit = EditSymbolMap;
  entries.legend = BuildSymbolMapLegend;
  entries.symbolRect = GetSymbolMapSymbolRect;
  entries.update = UpdateSymbolMap;
  SetMapTypeEntries(MAP_SYMBOL, entries);
}
