// The bar map.
#include "maps/BarMap.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VoDivUze3/ColorMix.h"
#include "VoDivUze3/LabelFormat.h"
#include "afx/Input.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/LayerDraw.h"
#include "document/LegendAppearance.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/BarLayout.h"
#include "maps/BarMapSheet.h"
#include "maps/ChartMapSupport.h"
#include "maps/MapTypeProtocol.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "thematic/ChartRecords.h"
#include "view/DrawingContexts.h"
#include "vkwks/WksEngine.h"

namespace {

// Counts the runs of ComputeBarDataRanges, failed ones included, because it is raised before any
// work is done.
std::atomic<int> g_computations{0};
// While this is null, EditBarMap opens the bar map sheet; once set, the runner takes the sheet's
// place.
BarSheetRunner g_runner = nullptr;

// The copy is created for the source's number of bars before the classes are copied into it. The
// caller owns the result.
BarMapData* CopyBar(const BarMapData& source)
{
  auto* copy = CreateBarMapData(source.numBars);
  copy->CopyWithClasses(source);
  return copy;
}

bool Flag(const BarMapData& r, WORD f) { return (r.flags & f) != 0; }

// Columns are listed in variable order, so that index i of a ChartValueSources built from them is
// variable i. GetObjectBarValues relies on this.
std::vector<int> ColumnsOf(const BarMapData& rec)
{
  std::vector<int> columns;
  for (int i = 0; i < rec.numBars; ++i)
    columns.push_back(rec.Bars()[i].column);
  return columns;
}

using DocTables = ChartDocTables;

ChartDocTables TablesOf(PlotLayer* layer) { return ChartTablesOf(layer); }

// Uses the document's number format when there is one. Otherwise %g keeps six significant digits,
// so 1234567 becomes 1.23457e+06.
std::string FormatValue(const DocTables& t, double v)
{
  if (t.number)
    return vkc::FormatNumberString(t.number, v);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Draws with whatever line and fill bundles are current, so the caller must set both first.
void FillRect(CProgressGDC* dc, const RECT& r)
{
  dc->Rectangle(r.left, r.top, r.right, r.bottom);
}

}  // namespace

// Cuts the rectangle into 1 to 32 strips, from top to bottom for horizontal bars and from left to
// right for vertical ones. A span of 0 still gives one strip.
std::vector<BarShadeBand> BarShadeBands(const RECT& r, bool horizontal, COLORREF from, COLORREF to)
{
  std::vector<BarShadeBand> bands;
  const int span = horizontal ? r.bottom - r.top : r.right - r.left;
  const int n = std::clamp(span, 1, 32);
  for (int i = 0; i < n; ++i) {
    // Both edges come from the same integer formula, so each strip begins exactly where the last
    // one ended. A span of 100 in 32 strips gives 0..3, 3..6 and at the end 96..100.
    const int a = span * i / n, b = span * (i + 1) / n;
    BarShadeBand band;
    band.rect = horizontal ? RECT{r.left, r.top + a, r.right, r.top + b} : RECT{r.left + a, r.top, r.left + b, r.bottom};
    // Dividing by n - 1 gives the first strip exactly the from colour and the last exactly the to
    // colour. A single strip would divide by zero, so it takes from.
    band.color = vkc::InterpolateColor(from, to, n == 1 ? 0.0 : static_cast<double>(i) / (n - 1));
    bands.push_back(band);
  }
  return bands;
}

namespace {

// The face shaded from the fill's foreground to its background across the
// bar, outlined with the bar line.
void DrawShadedFace(CProgressGDC* dc, const BarMapData& rec, const DocTables& t, const RECT& r, const FILLBUNDLE& fill)
{
  // The strips are drawn without a line, or each would show its own border inside the bar.
  LINEBUNDLE none;
  InitLineBundle(&none, 0, vkc::LS_INVISIBLE, 0);
  dc->SetLineBundle(&none, t.lines);
  for (const BarShadeBand& band : BarShadeBands(r, Flag(rec, BAR_HORIZONTAL), fill.fgColor, fill.bgColor)) {
    FILLBUNDLE f = fill;
    f.fgColor = band.color;
    f.pattern = vkc::FP_SOLID;
    dc->SetFillBundle(&f, t.fills);
    FillRect(dc, band.rect);
  }
  // The outline goes on last, around an unfilled rectangle, so the strips stay visible. It also
  // leaves the outline bundle selected, which the 3-D faces drawn next by DrawOneBar need.
  FILLBUNDLE hollow = fill;
  hollow.pattern = vkc::FP_NONE;
  dc->SetLineBundle(&rec.outline, t.lines);
  dc->SetFillBundle(&hollow, t.fills);
  FillRect(dc, r);
}

// Draws the front face, then the 3-D faces, then the increment marks. The outline must already be
// the current line bundle, since the unshaded path does not select it; it is selected again after
// the marks for the next bar.
void DrawOneBar(CProgressGDC* dc, const BarMapData& rec, const DocTables& t, const BarRect& bar, int base)
{
  const BarClass& v = rec.Bars()[bar.variable];
  FILLBUNDLE fill = v.fill;
  if (Flag(rec, BAR_SHADING)) {
    DrawShadedFace(dc, rec, t, bar.rect, fill);
  } else {
    dc->SetFillBundle(&fill, t.fills);
    FillRect(dc, bar.rect);
  }
  // The depth is truncated to whole units, so a small thickness can give 0 even for a 3-D map.
  // Such a bar gets no side faces, and its marks stay flat.
  int depth = Flag(rec, BAR_3D) ? BarDepthToPageUnits(v.thickness) : 0;
  if (Flag(rec, BAR_3D) && depth > 0) {
    FILLBUNDLE side = GetBarSideFill(rec, bar.variable);
    dc->SetFillBundle(&side, t.fills);
    POINT faces[9];
    MakeBarFaces3D(bar.rect, depth, faces);
    GPOINT points[9];
    for (int k = 0; k < 9; ++k)
      points[k] = GPOINT{static_cast<double>(faces[k].x), static_cast<double>(faces[k].y)};
    dc->Polygon(points, 9);
  }
  if (Flag(rec, BAR_MARKS)) {
    dc->SetLineBundle(&rec.baseline, t.lines);
    bool horizontal = Flag(rec, BAR_HORIZONTAL);
    for (int c : BarMarkCoordinates(rec, bar.variable, base, bar.rect)) {
      GPOINT line[3];
      if (!horizontal) {
        line[0] = GPOINT{static_cast<double>(bar.rect.left), static_cast<double>(c)};
        line[1] = GPOINT{static_cast<double>(bar.rect.right), static_cast<double>(c)};
      } else {
        // The line runs from bottom to top so that its second point lies on the edge where the top
        // face begins. The third point then continues from there.
        line[0] = GPOINT{static_cast<double>(c), static_cast<double>(bar.rect.bottom)};
        line[1] = GPOINT{static_cast<double>(c), static_cast<double>(bar.rect.top)};
      }
      // Carries the mark across the 3-D face, up and to the right by the depth. With depth 0 this
      // point equals the second and is not drawn.
      line[2] = GPOINT{line[1].x + depth, line[1].y - depth};
      dc->Polyline(line, depth > 0 ? 3 : 2);
    }
    dc->SetLineBundle(&rec.outline, t.lines);
  }
}

// Value texts: beside the bars' free ends (horizontal unstacked, vertical
// stacked) or in rows above the bars, each joined to its bar by a lead.
struct BarTextPlace {
  int variable = 0;
  std::string text;
  // In order: the point on the bar, the bend, and the end beside the text. Centred texts use only
  // the first two.
  GPOINT lead[3];
  int leadPoints = 0;  // 0: no lead
  GPOINT at{0.0, 0.0};  // the text's centre
  double width = 0.0, height = 0.0;
};

// Where each value text and its lead go; measure gives a text's width and
// height in page units.
std::vector<BarTextPlace> PlaceBarTexts(const BarMapData& rec, const DocTables& t, const std::vector<BarRect>& bars,
                                        const double* values, double textReference,
                                        const std::function<void(const std::string&, double*, double*)>& measure)
{
  std::vector<BarTextPlace> out;
  // The font height is in points, 72 to the inch, and becomes page units here.
  double height = g_logPerInch * rec.font.height / 72.0;
  double vert = BarLengthToPageUnits(rec.vertLead);
  double horz = BarLengthToPageUnits(rec.horzLead);
  double zero = 0.0, zh = 0.0;
  // Half the width of a "0" serves as the space between a lead's end and its text.
  measure("0", &zero, &zh);
  bool beside = (Flag(rec, BAR_HORIZONTAL) && !Flag(rec, BAR_STACKED)) ||
                (!Flag(rec, BAR_HORIZONTAL) && Flag(rec, BAR_STACKED));
  double columnX = 0.0;
  int row = 0;
  // the texts' side (rows above the bars only): 0 right, 2 left, 1 centred
  const int side = beside ? 0 : (rec.font.flags & 3);
  for (size_t k = 0; k < bars.size(); ++k) {
    // Rows are handed out from the last bar back, except for texts on the left, which start with
    // the first. With bars running left to right, the bar nearest the text column gets the lowest
    // row, so the leads of farther bars pass above it.
    const BarRect& b = bars[side == 2 ? k : bars.size() - 1 - k];
    const BarClass& v = rec.Bars()[b.variable];
    BarTextPlace place;
    place.variable = b.variable;
    place.text = FormatValue(t, values[b.variable]);
    if (place.text.size() > 255)
      place.text.resize(255);
    // Half the depth, added to x and taken from y, moves the lead's start to the middle of the 3-D
    // end face.
    double depth = Flag(rec, BAR_3D) ? BarDepthToPageUnits(v.thickness) / 2.0 : 0.0;
    GPOINT* points = place.lead;
    double w = 0.0, h = 0.0;
    measure(place.text, &w, &h);
    place.width = w;
    place.height = h;
    if (beside) {
      GPOINT from = Flag(rec, BAR_HORIZONTAL)
                        ? GPOINT{static_cast<double>(b.rect.right) + depth, (b.rect.top + b.rect.bottom) / 2.0 - depth}
                        : GPOINT{(b.rect.left + b.rect.right) / 2.0 + depth, static_cast<double>(b.rect.top) - depth};
      // Aligned texts all bend at one x measured from the group's text reference; otherwise each
      // lead bends a fixed distance past its own bar. With the bar ending at 300, vert 50 and horz
      // 100, an unaligned lead bends at 350 and ends at 450.
      double bend = Flag(rec, BAR_ALIGN_HORZ_TEXT) ? textReference + vert : from.x + vert;
      points[0] = from;
      points[1] = GPOINT{bend, from.y};
      points[2] = GPOINT{bend + horz, from.y};
      // When both ends coincide, as with unaligned leads of zero length, there is no lead to draw,
      // but the text is still placed.
      place.leadPoints = points[0] != points[2] ? 3 : 0;
      // The stored point is the text's centre, so half the text's width is added after the space.
      place.at = GPOINT{points[2].x + zero / 2.0 + w / 2.0, from.y};
    } else {
      GPOINT from{(b.rect.left + b.rect.right) / 2.0 + depth, static_cast<double>(b.rect.top) - depth};
      // Each row lies one font height above the previous one. With a reference of 1000, vert 50
      // and height 20, the rows are at 950, 930 and 910.
      double y = textReference - vert - row * height;
      if (side == 1) {
        // centred above its own bar, no sideways lead
        points[0] = from;
        points[1] = GPOINT{from.x, y};
        place.leadPoints = points[0] != points[1] ? 2 : 0;
        // Lifting the centre by half the text's height rests the text on the end of its lead.
        place.at = GPOINT{from.x, y - h / 2.0};
      } else {
        // Only the first bar visited sets the column, and the later rows reuse it, so the texts
        // line up. Changing the order of the walk therefore moves the whole column.
        if (row == 0)
          columnX = side == 2 ? from.x - horz : from.x + horz;
        points[0] = from;
        points[1] = GPOINT{from.x, y};
        points[2] = GPOINT{columnX, y};
        place.leadPoints = points[0] != points[2] ? 3 : 0;
        const double half = zero / 2.0 + w / 2.0;
        place.at = GPOINT{side == 2 ? columnX - half : columnX + half, y};
      }
      ++row;
    }
    out.push_back(std::move(place));
  }
  return out;
}

// The value texts' font: the label font centred on its point, and its
// height in page units.
FONTBUNDLE BarTextFont(const BarMapData& rec)
{
  // Works on a copy, because PlaceBarTexts still reads the record's own alignment bits to choose
  // the side of the texts.
  FONTBUNDLE font = rec.font;
  // The old alignment bits are cleared before the new ones are set, so the two cannot mix.
  // PlaceBarTexts gives centre points and depends on this alignment.
  font.flags = static_cast<WORD>((font.flags & ~vkc::FONT_HALIGN_MASK & ~vkc::FONT_VALIGN_MASK) | 0x000D);
  return font;
}
double BarTextHeight(const BarMapData& rec) { return g_logPerInch * rec.font.height / 72.0; }

void DrawBarTexts(CProgressGDC* dc, const BarMapData& rec, const DocTables& t, const std::vector<BarRect>& bars,
                  const double* values, double textReference)
{
  double height = BarTextHeight(rec);
  FONTBUNDLE font = BarTextFont(rec);
  // The font must be selected before the places are computed, because the measuring below uses the
  // context's current font.
  dc->SetFontAttributes(&font, t.fonts, height, 0);
  auto measure = [dc](const std::string& text, double* w, double* h) {
    *w = *h = 0.0;
    dc->GetTextExtent(text.c_str(), w, h);
  };
  for (const BarTextPlace& place : PlaceBarTexts(rec, t, bars, values, textReference, measure)) {
    const BarClass& v = rec.Bars()[place.variable];
    // A copy for each text, so that one bar's colour does not reach the record or the next lead.
    LINEBUNDLE lead = rec.leadLine;
    if (Flag(rec, BAR_LEAD_BAR_COLOR))
      lead.color = v.fill.fgColor;
    dc->SetLineBundle(&lead, t.lines);
    dc->SetTextColor(Flag(rec, BAR_TEXT_BAR_COLOR) ? v.fill.fgColor : rec.font.color);
    if (place.leadPoints)
      dc->Polyline(place.lead, place.leadPoints);
    dc->TextOutAt(place.at, place.text.c_str());
  }
}

// Draws the bars of one object: values, measure, anchor and rectangle first, then a clip test,
// then the painting. The order is bars beyond the baseline on the negative side, the baseline, the
// remaining bars, and the texts on top. The bars vector and the value sources belong to the
// caller, which passes the same ones for each object.
void DrawObjectBars(CProgressGDC* dc, const BarMapData& rec, const DocTables& t, PlotLayer* layer,
                    DisplayObject* object, const RECT* clip, std::vector<BarRect>& bars, ChartValueSources& sources)
{
  if ((dc->GetGDCType() == 5 && dc->GetOutputCaps(10014)) ||
      (object->IsHidden() && !(layer->GetFlags() & PLF_THEME_OF_HIDDEN)))
    return;
  double values[kMaxBarVariables];
  // An object without a single usable value gets no bars, and no baseline either.
  if (!GetObjectBarValues(object, rec, layer, values, &sources))
    return;
  GPOINT* centroid = object->CentroidRef();
  if (!centroid)
    return;
  BarGroupMeasure m = MeasureBarGroup(rec, values);
  GPOINT anchor;
  // An unknown offset type is reported, but drawing goes on with the centroid as the anchor.
  if (!ComputeBarGroupAnchor(rec, *centroid, m, &anchor)) {
    SET_ERRLOC();
    ReportError(5000);
  }
  BarGroupRect g = ComputeBarGroupRect(rec, anchor, m);
  // The margins are added to a copy used only for the clip test, because the baseline and the
  // texts still need the exact group rectangle.
  RECT test = g.rect;
  // Half the outline lies outside the rectangle; the half is rounded up, so a width of 3 adds 2.
  int half = (rec.outline.width + 1) / 2;
  test.left -= half;
  test.top -= half;
  test.right += half;
  test.bottom += half;
  if (Flag(rec, BAR_DATA_TEXT)) {
    // The texts have not been placed yet, so their reach is estimated from both lead lengths plus
    // eight font heights.
    int grow = BarLengthToPageUnits(rec.vertLead + rec.horzLead) + static_cast<int>(g_logPerInch * rec.font.height / 72.0 * 8);
    test.left -= grow;
    test.top -= grow;
    test.right += grow;
    test.bottom += grow;
  }
  // Without a clip rectangle the group is drawn regardless of its position.
  if (clip && !RectsIntersect(&test, clip))
    return;
  LayoutBars(rec, anchor, m, values, &bars);
  dc->SetLineBundle(&rec.outline, t.lines);
  bool horizontal = Flag(rec, BAR_HORIZONTAL);
  int base = static_cast<int>(BarBaseline(rec, anchor, m));
  // Page y grows downward, so a vertical bar is negative when its bottom lies below the baseline.
  // With the base at 500, a bar from 500 to 560 is negative and one from 440 to 500 is not.
  auto negative = [&](const BarRect& b) { return horizontal ? b.rect.left < base : b.rect.bottom > base; };
  // A bar painted later covers the 3-D faces of an earlier one, so the order matters. Where
  // stacked segments grow outward in vector order, the negative ones are painted from the
  // outermost inward, so each covers the face its outer neighbour turns toward it.
  bool reverse = Flag(rec, BAR_STACKED) || horizontal;
  for (size_t k = 0; k < bars.size(); ++k) {
    BarRect& b = bars[reverse ? bars.size() - 1 - k : k];
    if (negative(b)) {
      DrawOneBar(dc, rec, t, b, base);
      // The mark keeps the second pass from painting this bar again over the baseline.
      b.drawn = 1;
    }
  }
  // Drawn between the two passes, the baseline lies over the negative bars and under the others.
  if (Flag(rec, BAR_BASELINE)) {
    dc->SetLineBundle(&rec.baseline, t.lines);
    int maxDepth = static_cast<int>(std::lround(m.maxDepth));
    if (Flag(rec, BAR_3D) && maxDepth > 0) {
      // The front has no thickness, so only the receding faces form the slab. It is shortened by
      // the depth because those faces reach that much farther up and to the right.
      RECT slab = horizontal ? RECT{base, g.rect.top + maxDepth, base, g.rect.bottom}
                             : RECT{g.rect.left, base, g.rect.right - maxDepth, base};
      POINT faces[9];
      MakeBarFaces3D(slab, maxDepth, faces);
      GPOINT points[9];
      for (int k = 0; k < 9; ++k)
        points[k] = GPOINT{static_cast<double>(faces[k].x), static_cast<double>(faces[k].y)};
      dc->SetFillBundle(&rec.baselineFill, t.fills);
      dc->Polygon(points, 9);
    } else {
      GPOINT line[2];
      if (horizontal) {
        line[0] = GPOINT{static_cast<double>(base), static_cast<double>(g.rect.top)};
        line[1] = GPOINT{static_cast<double>(base), static_cast<double>(g.rect.bottom)};
      } else {
        line[0] = GPOINT{static_cast<double>(g.rect.left), static_cast<double>(base)};
        line[1] = GPOINT{static_cast<double>(g.rect.right), static_cast<double>(base)};
      }
      dc->Polyline(line, 2);
    }
    // The remaining bars expect the outline as the current line bundle.
    dc->SetLineBundle(&rec.outline, t.lines);
  }
  // Unlike the first pass, stacked bars go first to last here, so each outer segment covers the
  // face of the one nearer the baseline.
  bool reverseRest = horizontal && !Flag(rec, BAR_STACKED);
  for (size_t k = 0; k < bars.size(); ++k) {
    BarRect& b = bars[reverseRest ? bars.size() - 1 - k : k];
    if (!b.drawn) {
      DrawOneBar(dc, rec, t, b, base);
      b.drawn = 1;
    }
  }
  // Texts and leads come last, so no bar of this object covers them.
  if (Flag(rec, BAR_DATA_TEXT))
    DrawBarTexts(dc, rec, t, bars, values, g.textReference);
}


}  // namespace

int BarComputationCount() { return g_computations.load(); }

// Fills one entry per variable, with DBL_MAX for a missing or non-finite value, and returns true
// if at least one is usable. Without sources it builds its own for this one call; DrawBarMap
// shares a single set among its objects instead.
bool GetObjectBarValues(DisplayObject* object, const BarMapData& record, PlotLayer* layer, double* values,
                        ChartValueSources* sources)
{
  std::unique_ptr<ChartValueSources> own;
  if (!sources) {
    own = std::make_unique<ChartValueSources>(layer, ColumnsOf(record));
    sources = own.get();
  }
  bool any = false;
  for (int i = 0; i < record.numBars && i < kMaxBarVariables; ++i) {
    double v = 0.0;
    if (sources->Get(i, object, &v) && v != DBL_MAX && std::isfinite(v)) {
      // With this flag the bars measure the distance from the base value: 30 with a base of 50
      // becomes -20.
      if (Flag(record, BAR_NEGATIVE))
        v -= record.Bars()[i].baseValue;
      values[i] = v;
      any = true;
    } else {
      values[i] = DBL_MAX;
    }
  }
  return any;
}

// Computes the data range of each variable into the record. It stops at the first variable without
// usable data, and the classes before it are then already changed, so run it on a copy if a
// failure must leave the record intact. With quiet set, the failure is returned but not reported.
bool ComputeBarDataRanges(PlotLayer* layer, BarMapData* record, int idColumn, bool quiet,
                          std::vector<DataStatistics>* stats)
{
  ++g_computations;
  if (stats)
    stats->assign(record->numBars, DataStatistics{});
  for (int i = 0; i < record->numBars; ++i) {
    BarClass& bar = record->Bars()[i];
    std::unique_ptr<MapValueSource> source = MakeLayerValueSource(layer, idColumn, bar.column);
    StatisticsOptions options;
    options.kindMask = 7;
    options.global = Flag(*record, BAR_GLOBAL);
    DataStatistics s;
    double lo = 0.0, hi = 0.0;
    std::vector<double> sorted;
    int n = ComputeColumnStatistics(*source, options, &lo, &hi, &s, &sorted);
    if (n <= 0) {
      if (!quiet) {
        const std::string letters = source->GetColumnLetters();
        SET_ERRLOC();
        ReportError(5098, letters.c_str());
      }
      return false;
    }
    bar.dataMin = s.min;
    bar.dataMax = s.max;
    bar.dataExtra = DBL_MAX;
    // The extra value becomes the smallest distance of any value from the base, and the range is
    // shifted to be relative to it. Values 40, 55 and 80 with base 50 give 5 for the extra and -10
    // to 30 for the range.
    if (Flag(*record, BAR_NEGATIVE)) {
      for (double v : sorted)
        bar.dataExtra = std::min(bar.dataExtra, std::fabs(v - bar.baseValue));
      bar.dataMin -= bar.baseValue;
      bar.dataMax -= bar.baseValue;
    }
    // The caller gets the statistics in original data units, without the base value taken off.
    if (stats)
      (*stats)[i] = s;
  }
  return true;
}

// Refreshes the ranges for the layer's present id column. On failure the layer is turned back into
// a base map, so its former record must not be used afterwards.
bool RecomputeBarMapData(PlotLayer* layer, BarMapData* record)
{
  if (!ComputeBarDataRanges(layer, record, layer->m_idColumn, false)) {
    layer->ResetToBaseMap();
    return false;
  }
  // The common range is that of the first variable, unless proportional bars widen it to cover all
  // variables: ranges 0..10 and -5..8 give -5..10.
  record->rangeMin = record->Bars()[0].dataMin;
  record->rangeMax = record->Bars()[0].dataMax;
  if (Flag(*record, BAR_PROPORTIONAL) && record->numBars > 1)
    for (int i = 1; i < record->numBars; ++i) {
      record->rangeMin = std::min(record->rangeMin, record->Bars()[i].dataMin);
      record->rangeMax = std::max(record->rangeMax, record->Bars()[i].dataMax);
    }
  return true;
}

// Turns settings into a new bar map on the layer, working on a copy so the caller's settings stay
// as they were. Returns false for a bar count outside 1 to kMaxBarVariables or when a variable has
// no usable data.
bool ApplyBarMap(PlotLayer* layer, const BarMapData& settings, int idColumn)
{
  if (settings.numBars < 1 || settings.numBars > kMaxBarVariables)
    return false;
  CWaitCursor wait;
  std::unique_ptr<BarMapData> record(CopyBar(settings));
  for (int i = 0; i < record->numBars; ++i) {
    BarClass& b = record->Bars()[i];
    // Heights entered the wrong way round are exchanged, so the maximum is at least the minimum
    // from here on.
    if (b.maxHeight < b.minHeight)
      std::swap(b.maxHeight, b.minHeight);
  }
  // The old id column is kept so that a failed computation can put it back, leaving the layer with
  // its previous setting.
  const int oldId = layer->m_idColumn;
  layer->m_idColumn = idColumn;
  if (!ComputeBarDataRanges(layer, record.get(), idColumn, false)) {
    layer->m_idColumn = oldId;
    return false;
  }
  record->rangeMin = record->Bars()[0].dataMin;
  record->rangeMax = record->Bars()[0].dataMax;
  if (Flag(*record, BAR_PROPORTIONAL))
    for (int i = 1; i < record->numBars; ++i) {
      record->rangeMin = std::min(record->rangeMin, record->Bars()[i].dataMin);
      record->rangeMax = std::max(record->rangeMax, record->Bars()[i].dataMax);
    }
  // The columns must be read before the call below, since release() empties the pointer.
  std::vector<int> columns = ColumnsOf(*record);
  InstallChartMapRecord(layer, record.release(), MAP_BAR, columns);
  return true;
}

// Draws from a copy of the layer's record. The objects are drawn first, then a second walk over
// them adds charts and labels, so the bars lie on top of the map. A layer without a bar record is
// drawn as a plain display list.
bool DrawBarMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord*)
{
  CDisplayList* list = layer->GetDisplayList();
  std::unique_ptr<BarMapData> rec = CopyRecordForDrawing<BarMapData>(layer, MAPTYPE_BAR, CopyBar);
  if (!rec)
    return DrawDisplayList(list, dc, rect, selectedOnly);
  if (!list || !DrawObjectsWithoutLabels(list, dc, rect, selectedOnly))
    return true;
  DocTables tables = TablesOf(layer);
  std::vector<BarRect> bars;
  // Built once for the whole drawing, so the value sources are not set up again for each object.
  ChartValueSources sources(layer, ColumnsOf(*rec));
  DrawChartsAndLabels(list, dc, rect, selectedOnly,
                      [&](DisplayObject* o) { DrawObjectBars(dc, *rec, tables, layer, o, rect, bars, sources); });
  return true;
}

// Finds the area an object's bars cover by repeating the layout steps of DrawObjectBars, so a
// change to the layout there must be made here too. Returns false for objects that are not
// boundaries or have no centroid or no values.
bool GetBarMapSymbolRect(PlotLayer* layer, DisplayObject* object, RECT* out)
{
  const auto* rec = static_cast<const BarMapData*>(GetLayerRecordOfType(layer, MAPTYPE_BAR));
  if (!rec || !object->IsBoundaryObject() || !object->CentroidRef())
    return false;
  double values[kMaxBarVariables];
  if (!GetObjectBarValues(object, *rec, layer, values))
    return false;
  BarGroupMeasure m = MeasureBarGroup(*rec, values);
  GPOINT anchor;
  // The result can be ignored, because for an unknown offset type the anchor is still set, to the
  // centroid.
  ComputeBarGroupAnchor(*rec, *object->CentroidRef(), m, &anchor);
  const BarGroupRect g = ComputeBarGroupRect(*rec, anchor, m);
  *out = g.rect;
  int half = (rec->outline.width + 1) / 2;
  out->left -= half;
  out->top -= half;
  out->right += half;
  out->bottom += half;
  if (!Flag(*rec, BAR_DATA_TEXT))
    return true;
  // the value texts and their leads, measured on the reference context
  // with the label font as the drawing sets it
  std::vector<BarRect> bars;
  LayoutBars(*rec, anchor, m, values, &bars);
  const double height = BarTextHeight(*rec);
  const FONTBUNDLE font = BarTextFont(*rec);
  const DocTables tables = TablesOf(layer);
  std::vector<BarTextPlace> places;
  // The same placement routine as in drawing is used, here with the reference context's
  // measurements, so no drawing context is needed.
  MeasureOnReferenceContext(font, tables.fonts, height, [&](const ChartTextMeasure& measure) {
    places = PlaceBarTexts(*rec, tables, bars, values, g.textReference, measure);
  });
  // The box grows in fractional units and is rounded outward only at the end, so 10.4 to 20.2
  // becomes 10 to 21.
  GRECT box{static_cast<double>(out->left), static_cast<double>(out->top), static_cast<double>(out->right),
            static_cast<double>(out->bottom)};
  auto take = [&box](double x, double y) {
    box.left = std::min(box.left, x);
    box.top = std::min(box.top, y);
    box.right = std::max(box.right, x);
    box.bottom = std::max(box.bottom, y);
  };
  const double leadHalf = rec->leadLine.style == 5 ? 0.0 : rec->leadLine.width / 2.0;
  for (const BarTextPlace& place : places) {
    for (int i = 0; i < place.leadPoints; ++i) {
      take(place.lead[i].x - leadHalf, place.lead[i].y - leadHalf);
      take(place.lead[i].x + leadHalf, place.lead[i].y + leadHalf);
    }
    // The place is the text's centre, so half its size goes to each side.
    take(place.at.x - place.width / 2.0, place.at.y - place.height / 2.0);
    take(place.at.x + place.width / 2.0, place.at.y + place.height / 2.0);
  }
  *out = RECT{static_cast<LONG>(std::floor(box.left)), static_cast<LONG>(std::floor(box.top)),
              static_cast<LONG>(std::ceil(box.right)), static_cast<LONG>(std::ceil(box.bottom))};
  return true;
}

// Lays out the legend with a moving position x, y: for each variable a caption, the sample bars
// with their labels, then the notes on the base value. The right edge reached so far is tracked
// because variables set side by side start from it. If a caption cannot be added it returns false,
// and items of earlier variables stay in the layout.
bool BuildBarMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont)
{
  const auto* rec = static_cast<const BarMapData*>(GetLayerRecordOfType(layer, MAPTYPE_BAR));
  if (!rec)
    return false;
  const int textHeight = LegendTextHeight(itemFont);
  const int gap = layout->gap;
  // The arrangement: samples one below the other (their texts after the
  // bars, or before them right-aligned) or side by side in columns;
  // variables one below the other or side by side.
  const bool samplesStacked = (layout->options & LEG_VERT_SAMPLES) != 0;
  const bool varsStacked = (layout->options & LEG_VERT_VARS) != 0;
  const bool textLeft = (layout->options & LEG_TEXT_LEFT_OF_SAMPLE) != 0;
  const bool turned = (layout->options & LEG_VERT_SAMPLE_LABEL) != 0;
  const int top = layout->start.y;
  // Moved in by half the outline, so the line of the first bar does not stick out past the start.
  int x = layout->start.x + rec->outline.width / 2;
  int y = top;
  int right = x;
  const bool horizontal = Flag(*rec, BAR_HORIZONTAL);
  for (int i = 0; i < rec->numBars; ++i) {
    const BarClass& v = rec->Bars()[i];
    if (!AddLegendColumnCaption(layout, layer, v.column, x, y, textHeight))
      return false;
    right = std::max<int>(right, layout->bounds.right);
    y += textHeight + gap;
    std::vector<BarLegendSample> samples = BarLegendSamples(*rec, i, layout->samples);
    if (!(layout->options & LEG_ASCEND))
      std::reverse(samples.begin(), samples.end());
    const int width = BarLengthToPageUnits(v.width);
    std::vector<std::string> labels;
    int widestLabel = 0, longest = 0;
    for (const BarLegendSample& s : samples) {
      labels.push_back(s.prefix + vkc::FormatNumberString(&layout->numberFormat, s.value));
      widestLabel = std::max(widestLabel, layout->MeasureText(labels.back(), textHeight));
      longest = std::max(longest, std::max(0, s.length));
    }
    // Side by side: one column width for the samples, the labels on one
    // line a spacing below the tallest bar.
    const int depth = Flag(*rec, BAR_3D) ? BarDepthToPageUnits(v.thickness) : 0;
    // Turned labels need only a text height across; upright ones need the widest label. The column
    // must also hold the bar with its depth, so a label of 60 and a bar of 40 with depth 10 give
    // 60.
    int column = turned ? textHeight : widestLabel;
    column = std::max(column, (horizontal ? longest : width) + depth);
    // With y 100, a tallest vertical bar of 80, depth 10 and gap 5, the labels start at 195. The
    // bars then stand on 190, the tallest front begins at 110, and the 10 above it hold its top
    // face.
    const int labelLine = y + (horizontal ? width : longest) + depth + gap;
    int cx = x;
    for (size_t n = 0; n < samples.size(); ++n) {
      const int length = std::max(0, samples[n].length);
      const int textWidth = layout->MeasureText(labels[n], textHeight);
      LegendItem bar;
      bar.kind = LegendItem::BOX;
      bar.fill = v.fill;
      bar.line = rec->outline;
      LegendItem label;
      label.kind = LegendItem::TEXT;
      label.text = labels[n];
      if (samplesStacked) {
        const int bx = textLeft ? x + widestLabel + gap : x;
        const int by = y + depth;  // room for the top face
        bar.rect = horizontal ? RECT{bx, by, bx + length, by + width} : RECT{bx, by, bx + width, by + length};
        if (textLeft) {
          label.rect = RECT{x + widestLabel - textWidth, by, x + widestLabel, by + textHeight};
          label.rightAligned = true;
        } else {
          const int lx = bar.rect.right + depth + gap;
          label.rect = RECT{lx, by, lx + textWidth, by + textHeight};
        }
        // A row is as high as the taller of its text and its bar with the top face, so small bars
        // do not make the labels overlap.
        y += std::max(textHeight, static_cast<int>(bar.rect.bottom - bar.rect.top) + depth) + gap;
      } else {
        const int mid = cx + column / 2;
        // All bars end one gap above the label line, so they share a common foot. Adding the full
        // size to the left edge keeps odd sizes exact: 5 around 100 gives 98 to 103.
        bar.rect = horizontal ? RECT{mid - length / 2, labelLine - gap - width, mid - length / 2 + length, labelLine - gap}
                              : RECT{mid - width / 2, labelLine - gap - length, mid - width / 2 + width, labelLine - gap};
        // A turned label swaps its sides: its text width becomes the height of the rectangle.
        label.rect = turned ? RECT{mid - textHeight / 2, labelLine, mid + textHeight / 2, labelLine + textWidth}
                            : RECT{mid - textWidth / 2, labelLine, mid - textWidth / 2 + textWidth, labelLine + textHeight};
        if (turned)
          label.angle = -90.0;
        cx += column + gap;
      }
      layout->Add(bar);
      if (depth > 0) {
        // the top and right faces, rising up and to the right
        POINT faces[9];
        MakeBarFaces3D(bar.rect, depth, faces);
        LegendItem side;
        side.kind = LegendItem::AREA;
        for (const POINT& p : faces)
          side.points.push_back(GPOINT{double(p.x), double(p.y)});
        // The item's rectangle must take in the faces, which extend past the front by the depth at
        // the top and right.
        side.rect = RECT{bar.rect.left, bar.rect.top - depth, bar.rect.right + depth, bar.rect.bottom};
        side.fill = GetBarSideFill(*rec, i);
        side.line = rec->outline;
        layout->Add(side);
      }
      layout->Add(label);
      right = std::max<int>(right, std::max<int>(bar.rect.right + depth, label.rect.right));
    }
    // The loop above does not move y for samples side by side, so the whole row is passed here,
    // labels included.
    if (!samplesStacked)
      y = labelLine + (turned ? widestLabel : textHeight) + gap;
    // The range already has the base taken off, so this tests for data on both sides of the base.
    // Data from 40 to 80 with base 50 are stored as -10 to 30 and get the note.
    if (Flag(*rec, BAR_NEGATIVE) && v.baseValue != 0.0 && v.dataMin < 0.0 && v.dataMax > 0.0) {
      LegendItem note;
      note.kind = LegendItem::TEXT;
      note.text = "(in magnitude from the base)";
      note.rect = RECT{x, y, x + layout->MeasureText(note.text, textHeight), y + textHeight};
      layout->Add(note);
      right = std::max<int>(right, note.rect.right);
      y += textHeight + gap;
    }
    if (Flag(*rec, BAR_NEGATIVE) && v.baseValue != 0.0) {
      LegendItem base;
      base.kind = LegendItem::TEXT;
      base.text = "Base value: " + vkc::FormatNumberString(&layout->numberFormat, v.baseValue);
      base.rect = RECT{x, y, x + layout->MeasureText(base.text, textHeight), y + textHeight};
      layout->Add(base);
      right = std::max<int>(right, base.rect.right);
      y += textHeight + gap;
    }
    if (varsStacked) {
      y += gap;
    } else {
      // The next variable at the first one's height, two spacings right of
      // everything made so far.
      x = right + 2 * gap;
      y = top;
    }
  }
  return true;
}

// Returns true if the layer was changed, including when the new data are unusable and it fell back
// to a base map. False means it has no bar record or the change does not touch its columns.
bool UpdateBarMap(PlotLayer* layer, const void* changedRange)
{
  const auto* current = static_cast<const BarMapData*>(GetLayerRecordOfType(layer, MAPTYPE_BAR));
  if (!current)
    return false;
  // The value arrays used in drawing have kMaxBarVariables entries, so a record with more bars
  // must not get any further.
  if (current->numBars > kMaxBarVariables)
  {
    SET_ERRLOC();
    ThrowError(-1);
  }
  if (!ChangedRangeConcerns(layer, ColumnsOf(*current), changedRange))
    return false;
  CWaitCursor wait;
  // The new ranges go into a copy, and the layer keeps its current record until that copy is
  // complete and installed.
  std::unique_ptr<BarMapData> rec(CopyBar(*current));
  if (!RecomputeBarMapData(layer, rec.get()))
    return true;  // the layer is a base map now
  InstallLayerRecord(layer, rec.release(), MAP_BAR);
  // the objects' bounds take in their new symbols
  UpdateLayerMapObjects(layer, false, false);
  return true;
}

// With load set, completes a record that was just read from a document; otherwise lets the user
// edit the map through the runner or the sheet. The data path is not passed to the runner.
bool EditBarMap(bool load, PlotLayer* layer, const char* dataPath)
{
  if (!load)
    return g_runner ? RunChartMapRoad(layer, PrepareLayerForMap, g_runner) : RunBarMapSheet(layer, dataPath);
  // The cast gives null when the layer has no record or one of another map type, and the load is
  // then refused.
  auto* rec = dynamic_cast<BarMapData*>(layer->GetMapTypeData());
  if (!rec)
    return false;
  return RebuildLoadedChartRecord(layer, rec, MAPTYPE_BAR, ColumnsOf(*rec), dataPath);
}

// Passing null brings back the normal sheet.
void SetBarMapSheetRunner(BarSheetRunner run) { g_runner = run; }

// Makes the bar map known to the map type dispatch. The drawing function is passed on its own,
// while the other operations travel in the entries.
void RegisterBarMap()
{
  MapTypeEntries entries;
  entries.edit = EditBarMap;
  entries.legend = BuildBarMapLegend;
  entries.symbolRect = GetBarMapSymbolRect;
  entries.update = UpdateBarMap;
  RegisterChartMapType(MAP_BAR, DrawBarMap, entries);
}
