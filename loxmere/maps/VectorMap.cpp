// The vector map: grids of aspect and gradient, the arrows on the nodes,
// clipping to the areas, legend entries, refresh and the load branch.
#include "maps/VectorMap.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "VoDivUze3/LabelFormat.h"
#include "afx/Exceptions.h"
#include "afx/Input.h"
#include "base/MD5.h"
#include "base/Rounding.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/ClipPolygon.h"
#include "document/LayerDraw.h"
#include "document/LegendAppearance.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/ChartMapSupport.h"
#include "maps/GridDriver.h"
#include "maps/MapTypeProtocol.h"
#include "maps/VectorClasses.h"
#include "meshcraft/Data.h"
#include "meshcraft/GridCalculus.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "thematic/GridMapRecords.h"
#include "view/DrawingContexts.h"

namespace {

constexpr double kPi = 3.1415926535898;
// The gridding step used by UpdateVectorMap and EditVectorMap. It is never null, because
// SetVectorGriddingHook puts the default back for a null hook.
VectorGriddingHook g_gridding = GridVectorMapFromLayer;
// Null until a runner is set; EditVectorMap then returns false instead of opening a dialog.
bool (*g_vectorDialog)(PlotLayer*, const char*) = nullptr;

// The caller owns the copy. Drawing and refresh both work on such copies, so the layer's own
// record is not touched by them.
VectorMapData* CopyVector(const VectorMapData& source)
{
  auto* copy = new VectorMapData;
  copy->CopyFrom(source);
  return copy;
}

const VectorMapData* LayerVectorRecord(PlotLayer* layer)
{
  return static_cast<const VectorMapData*>(GetLayerRecordOfType(layer, MAPTYPE_VECTOR));
}

// Derives one grid from the surface: operation 1 gives the aspect, any other value the gradient.
// An exception from the calculation is turned into false, so callers have one kind of failure to
// handle.
bool Calculus(grd::CGrid& source, grd::CGrid& target, int operation)
{
  if (!source.GetData() || !target.GetData()) {
    SET_ERRLOC();
    ReportError(5000);
    return false;
  }
  try {
    grd::CGridCalculus calculus(source, target);
    return operation == 1 ? calculus.ComputeTerrainAspect(1e-30) : calculus.ComputeGradientOperator();
  } catch (...) {
    return false;
  }
}


}  // namespace

// Collects the area objects of a layer as contours of one clip polygon. A null layer or one
// without a display list adds nothing, and areas with fewer than three vertices are skipped
// because they enclose nothing.
void AddLayerAreas(PlotLayer* layer, CImaPolygon* polygon)
{
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list)
    return;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind != DOK_AREA)
      continue;
    auto* area = static_cast<DL_Area*>(o);
    if (!area->m_pVertices || area->m_nVertices < 3)
      continue;
    // With several rings the vertices lie one ring after another and the ring counts say where
    // each ends. Otherwise the whole vertex array is a single contour.
    if (area->m_nRings > 1 && area->m_pRingCounts) {
      polygon->AddContours(area->m_pVertices, area->m_pRingCounts, area->m_nRings);
    } else {
      const int count = area->m_nVertices;
      polygon->AddContours(area->m_pVertices, &count, 1);
    }
  }
}

// Turns the boundary objects of the layer into data points at their centroids, with the value of
// the variable's column as z, and sets the limits of the grid source. Returns false when there are
// no boundary objects or no usable values.
bool ReadVectorGridData(PlotLayer* layer, int idColumn, const VariableSpec& variable, GridSource* source,
                        grd::CData* data)
{
  data->ResetData();
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, idColumn, variable.column);
  CDisplayList* list = layer->GetDisplayList();
  if (!list || !values)
    return false;
  RECT bounds{0, 0, 0, 0};
  bool any = false;
  int id = 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o->IsBoundaryObject())
      continue;
    // The bounds grow with each boundary object, also one without a value, so the limits cover the
    // whole base map and not just the part with data.
    if (any)
      RectUnion(&bounds, &o->m_bounds);
    else
      bounds = o->m_bounds;
    any = true;
    double v = 0.0;
    const GPOINT* c = o->CentroidRef();
    if (!c || !values->GetObjectValue(o, &v) || std::isnan(v) || v == kNoDataValue)
      continue;
    // User limits are tested on the value as stored, before the absolute value is taken. With
    // limits 0 to 10 a value of -5 is dropped and does not come back as 5.
    if ((variable.options & VAR_USER_LIMITS) && (v < variable.userMin || v > variable.userMax))
      continue;
    if ((variable.options & VAR_ABSOLUTE) && v < 0)
      v = -v;
    data->AddDatum(c->x, c->y, v, id++);
  }
  if (!any || data->nActive() == 0)
    return false;
  source->limits = bounds;
  // Centroids closer than the tolerances are one place: the first of them
  // is kept, as for the other gridded maps (kriging, among others, refuses
  // data that were never filtered).
  const double xTolerance = RoundDownSignificant(data->XRange() * 1.1920928955078125e-07, 2);
  // The tolerance is a tiny share of the data's extent: for a range of 1000 it is about 0.00012
  // before rounding. It therefore scales with the map's coordinates.
  const double yTolerance = RoundDownSignificant(data->YRange() * 1.1920928955078125e-07, 2);
  bool filtered = false;
  return ApplyDuplicateFilter(data, 2, xTolerance, yTolerance, &filtered, true);
}

// Default gridding hook: fills the surface grid of the record from the layer. The reader supplies
// the points and leaves the gridding itself to GridData. ComputeVectorGrids must follow to get
// from the surface to directions and magnitudes.
bool GridVectorMapFromLayer(PlotLayer* layer, VectorMapData* rec)
{
  GridDataReader reader = [&](GridSource* s, grd::CData* data) {
    if (!ReadVectorGridData(layer, layer->m_idColumn, rec->variable, s, data))
      return false;
    // A grid size already chosen is kept; defaults come in when there are fewer than two rows or
    // columns.
    if (s->rows < 2 || s->columns < 2)
      ComputeDefaultGridParameters(s, data, true);
    return true;
  };
  grd::CData data;
  bool stale = true;
  return GridData(&rec->source, &data, reader, true, &stale);
}

// ---- Grids ---------------------------------------------------------------------------

bool ComputeVectorGrids(VectorMapData* rec)
{
  // A reference into the record, so clearing it further down empties the record's own surface. A
  // second call without gridding again finds no data and returns false.
  grd::CGrid& surface = rec->source.grid;
  if (!surface.GetData())
    return false;
  // Both targets get the geometry and blank value of the surface. CollectVectorNodes relies on
  // this when it reads the same row and column from both and takes positions from the first.
  for (CMapGrid* target : {&rec->grid1, &rec->grid2}) {
    *target = CMapGrid();
    target->Allocate(surface.GetNRow(), surface.GetNCol());
    // An allocation that did not give the wanted size shows up here, before the calculation uses
    // the grid.
    if (target->GetNRow() != surface.GetNRow() || target->GetNCol() != surface.GetNCol()) {
      SET_ERRLOC();
      ReportError(5000);
      return false;
    }
    target->SetBlankVal(surface.GetBlankVal());
    target->SetXMin(surface.GetXMin());
    target->SetXMax(surface.GetXMax());
    target->SetYMin(surface.GetYMin());
    target->SetYMax(surface.GetYMax());
  }
  if (!Calculus(surface, rec->grid1, 1) || !Calculus(surface, rec->grid2, 2))
    return false;
  // The surface is dropped once both grids are derived from it; drawing and legend need just those
  // two.
  surface = CMapGrid();
  // The range of magnitudes drives the symbol scale, the filter in CollectVectorNodes and the
  // legend samples.
  rec->scaleValue1 = rec->grid2.GetZMin();
  rec->scaleValue2 = rec->grid2.GetZMax();
  // The spectrum spans the magnitudes (the record's last word: the
  // spectrum follows the magnitudes) unless a script runs.
  ColorMap& spectrum = rec->classes.classColors;
  spectrum.refMin = 0.0;
  spectrum.refMax = 1.0;
  // When the condition fails, the data range of the spectrum stays as it was.
  if (rec->spectrumFollowsMagnitudes && !g_nonInteractive) {
    spectrum.dataMin = rec->scaleValue1;
    spectrum.dataMax = rec->scaleValue2;
  }
  return true;
}

// Converts an aspect in degrees, measured clockwise from the y axis, into the usual angle measured
// counterclockwise from the x axis. Aspect 0 gives (0, magnitude), and aspect 90 gives angle 0 and
// so (magnitude, 0).
void VectorOfAspect(double aspect, double magnitude, double* dx, double* dy)
{
  double angle = kPi / 2 - aspect * kPi / 180;
  // Aspects from 0 to 360 give angles between a quarter turn and minus three quarters, so this
  // reduction concerns values outside that range only.
  if (angle < -2 * kPi || angle > 2 * kPi)
    angle = std::fmod(angle, 2 * kPi);
  *dx = magnitude * std::cos(angle);
  *dy = magnitude * std::sin(angle);
}

// Picks the nodes that get a symbol and computes their place, magnitude and direction. False means
// invalid frequencies or a cancelled run; an empty list with true means there is nothing to draw.
bool CollectVectorNodes(const VectorMapData& rec, std::vector<VectorNode>* nodes, CProgressGDC* dc)
{
  nodes->clear();
  // The frequencies are the loop steps below, and a step of zero would never end.
  if (rec.xFrequency < 1 || rec.yFrequency < 1) {
    SET_ERRLOC();
    ReportError(5000);
    return false;
  }
  const CMapGrid& aspect = rec.grid1;
  const CMapGrid& gradient = rec.grid2;
  if (!aspect.GetData() || !gradient.GetData() || aspect.GetNRow() != gradient.GetNRow() ||
      aspect.GetNCol() != gradient.GetNCol())
    return true;
  // On a surface with one gradient everywhere, rounding could put nodes just outside the tiny
  // range. They are all set to the upper value, so the range test keeps them.
  const bool flat = std::fabs(rec.scaleValue2 - rec.scaleValue1) < 1e-14;
  const double dxNode = aspect.GetXSize(), dyNode = aspect.GetYSize();
  // Starting at half the frequency centres the symbols within their blocks of nodes: a frequency
  // of 3 takes rows 1, 4, 7, a frequency of 1 takes each row from 0.
  for (int row = rec.yFrequency / 2; row < aspect.GetNRow(); row += rec.yFrequency) {
    if (dc && dc->CallProgress())
      return false;
    for (int col = rec.xFrequency / 2; col < aspect.GetNCol(); col += rec.xFrequency) {
      const double a = aspect.GetNode(row, col);
      double m = gradient.GetNode(row, col);
      // A node needs both a direction and a magnitude, so a blank in either grid leaves it out.
      if (a >= aspect.GetBlankVal() || m >= gradient.GetBlankVal())
        continue;
      if (flat)
        m = rec.scaleValue2;
      if (m < rec.scaleValue1 || m > rec.scaleValue2)
        continue;
      VectorNode node;
      node.anchor = GPOINT{col * dxNode + aspect.GetXMin(), row * dyNode + aspect.GetYMin()};
      node.magnitude = m;
      VectorOfAspect(a, m, &node.dx, &node.dy);
      // Only the direction is turned round. The magnitude stays positive, so colour and class are
      // the same as without the option.
      if (rec.reverse) {
        node.dx = -node.dx;
        node.dy = -node.dy;
      }
      nodes->push_back(node);
    }
  }
  return true;
}

// Map and legend both get their scale from here, which keeps the legend samples the same size as
// the symbols on the map.
VectorSymbolScale MakeVectorRecordScale(const VectorMapData& r)
{
  return MakeVectorSymbolScale(r.scaleMethod, r.scaleValue1, r.scaleValue2, r.minShaft, r.maxShaft, r.minHead,
                               r.maxHead, r.minWidth, r.maxWidth);
}

// Relies on the order of the colour methods: those up to VECCOLOR_BOTH_CLASS look up a class,
// later ones the spectrum. The callers handle the uniform method before coming here.
COLORREF VectorColourOfMagnitude(const VectorMapData& r, double m)
{
  if (r.colorMethod <= VECCOLOR_BOTH_CLASS) {
    int colour = 0;
    // Without a class table the count passed is 0, so no class is found and the colour for all
    // other magnitudes applies.
    if (FindClassColor(r.classes.classes, r.classes.classes ? r.classes.numClasses : 0, m, &colour))
      return static_cast<COLORREF>(colour);
    return r.undefinedColor;
  }
  return r.classes.classColors.GetColorForValue(m);
}

// ---- Drawing -------------------------------------------------------------------------

bool ApplyGridMapClip(CProgressGDC* dc, PlotLayer* layer, bool allLayers, bool limitToAreas, const RECT& gridRect,
                      ClipPolygon* clip)
{
  // Without the limit to areas the rectangle of the grid is the clip. Otherwise the clip is built
  // from the areas of this layer or of all layers in the document.
  if (!limitToAreas)
    return clip->ApplyRect(dc, GRECT{static_cast<double>(gridRect.left), static_cast<double>(gridRect.top),
                                     static_cast<double>(gridRect.right), static_cast<double>(gridRect.bottom)});
  CImaPolygon polygon;
  CPlotDoc* doc = layer->GetDocument();
  if (allLayers && doc) {
    for (PlotLayer* l = doc->m_layers.GetFirstLayer(); l; l = doc->m_layers.NextLayer(l))
      AddLayerAreas(l, &polygon);
  } else {
    AddLayerAreas(layer, &polygon);
  }
  // With no areas to limit to, the result is false and DrawVectorMap draws no symbols, rather than
  // drawing them unclipped.
  if (polygon.GetNumContours() == 0)
    return false;
  return clip->ApplyToDC(dc, polygon);
}

bool DrawVectorSymbols(const VectorMapData& rec, PlotLayer* layer, CProgressGDC* dc)
{
  const VectorSymbolScale scale = MakeVectorRecordScale(rec);
  CPlotDoc* doc = layer->GetDocument();
  LINEBUNDLE line;
  // Copies, because the colours change from symbol to symbol while the record is const.
  line.CopyFields(rec.symbolLine);
  FILLBUNDLE fill;
  fill.CopyFields(rec.symbolFill);
  const int method = rec.colorMethod;
  // These two flags decide which part follows the magnitude. A coloured part gives up the record's
  // own line style and width or fill pattern; a part that is not coloured keeps them.
  const bool colourLine = method == VECCOLOR_LINE_CLASS || method == VECCOLOR_BOTH_CLASS ||
                          method == VECCOLOR_LINE_SPECTRUM || method == VECCOLOR_BOTH_SPECTRUM;
  const bool colourFill = method == VECCOLOR_FILL_CLASS || method == VECCOLOR_BOTH_CLASS ||
                          method == VECCOLOR_FILL_SPECTRUM || method == VECCOLOR_BOTH_SPECTRUM;
  if (colourLine) {
    line.style = 0;
    line.width = 0;
  }
  if (method == VECCOLOR_BOTH_CLASS || method == VECCOLOR_BOTH_SPECTRUM || colourFill)
    fill.pattern = -2;
  std::vector<VectorNode> nodes;
  // The nodes are collected completely first, so cancelling at this stage leaves no partly drawn
  // set of symbols.
  if (!CollectVectorNodes(rec, &nodes, dc))
    return false;
  for (const VectorNode& n : nodes) {
    if (method != VECCOLOR_UNIFORM) {
      const COLORREF c = VectorColourOfMagnitude(rec, n.magnitude);
      if (colourLine)
        line.color = c;
      if (colourFill)
        fill.fgColor = c;
    }
    dc->SetLineBundle(&line, doc ? &doc->GetLineStyleTable() : nullptr);
    dc->SetFillBundle(&fill, doc ? &doc->GetFillPatternTable() : nullptr);
    DrawVectorSymbol(dc, n.anchor, n.dx, n.dy, rec.symbol, rec.symbolOrigin, scale);
  }
  return true;
}

// Draws the layer's objects first and the symbols over them, from a copy of the record. A request
// for the selected objects ends after the objects, since the symbols are not objects that can be
// selected.
bool DrawVectorMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord*)
{
  CDisplayList* list = layer->GetDisplayList();
  std::unique_ptr<VectorMapData> rec = CopyRecordForDrawing<VectorMapData>(layer, MAPTYPE_VECTOR, CopyVector);
  // Two cases give no copy: a layer without a vector record is drawn as a plain base map, while a
  // layer that has one but yields no copy is left undrawn without an error.
  if (!rec) {
    if (!LayerVectorRecord(layer))
      return DrawDisplayList(list, dc, rect, selectedOnly);
    return true;
  }
  if (list && !DrawDisplayList(list, dc, rect, selectedOnly))
    return false;
  if (selectedOnly)
    return true;
  // Must live until the symbols are drawn, so it is declared outside the condition. HasBounds is
  // asked only after a clip was applied.
  ClipPolygon clip;
  if (ApplyGridMapClip(dc, layer, rec->source.allLayers != 0, (rec->flags & VEC_LIMIT_TO_AREAS) != 0,
                       rec->source.limits, &clip) &&
      clip.HasBounds())
    DrawVectorSymbols(*rec, layer, dc);
  return true;
}

// Reports the first broken rule only. Each minimum must not exceed its maximum, and at both ends
// of the range the shaft must be at least as long as the head and the width. Shafts of 5 to 20
// with heads of 6 to 10 give 5276, because 5 is below 6.
bool ValidateVectorSymbolLengths(const VectorMapData& r)
{
  int message = 0;
  if (r.minShaft > r.maxShaft)
    message = 5274;
  else if (r.minHead > r.maxHead)
    message = 5273;
  else if (r.minWidth > r.maxWidth)
    message = 5275;
  else if (r.minShaft < r.minHead || r.minShaft < r.minWidth || r.maxShaft < r.maxHead || r.maxShaft < r.maxWidth)
    message = 5276;
  if (!message)
    return true;
  SET_ERRLOC();
  ReportError(message);
  return false;
}

// ---- Legend ----------------------------------------------------------------------------

bool AddVectorSymbolObjects(LegendLayout* layout, const VectorSymbolOutline& outline, int style, const LINEBUNDLE& line,
                            const FILLBUNDLE& fill)
{
  // A symbol may consist of several pieces, and each becomes a legend item of its own with the
  // same line and fill.
  const std::vector<VectorSymbolPiece> pieces = VectorSymbolPieces(outline, style);
  if (pieces.empty())
    return false;
  for (const VectorSymbolPiece& piece : pieces) {
    LegendItem item;
    item.line.CopyFields(line);
    item.fill.CopyFields(fill);
    GRECT b = piece.circle;
    switch (piece.kind) {
      case VectorSymbolPiece::CIRCLE:
        item.kind = LegendItem::CIRCLE;
        break;
      case VectorSymbolPiece::POLYGON:
        item.kind = LegendItem::AREA;
        item.points = piece.points;
        break;
      case VectorSymbolPiece::POLYLINE:
        item.kind = LegendItem::LINE;
        item.points = piece.points;
        break;
    }
    if (piece.kind != VectorSymbolPiece::CIRCLE) {
      // Starts inverted, so the first point sets all four sides and later ones can only widen
      // them. A circle brings its rectangle with it.
      b = GRECT{1e300, 1e300, -1e300, -1e300};
      for (const GPOINT& p : piece.points) {
        b.left = std::min(b.left, p.x);
        b.top = std::min(b.top, p.y);
        b.right = std::max(b.right, p.x);
        b.bottom = std::max(b.bottom, p.y);
      }
    }
    // Rounded outwards so that the whole-number rectangle encloses the piece: 10.2 to 19.7 becomes
    // 10 to 20.
    item.rect = RECT{static_cast<LONG>(std::floor(b.left)), static_cast<LONG>(std::floor(b.top)),
                     static_cast<LONG>(std::ceil(b.right)), static_cast<LONG>(std::ceil(b.bottom))};
    layout->Add(item);
  }
  return true;
}

// Lays out an optional caption, then columns of sample symbols with their magnitudes, then one row
// per class when a class method colours the symbols. Returns false for a layer without a vector
// record.
bool BuildVectorMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont)
{
  const VectorMapData* rec = LayerVectorRecord(layer);
  if (!rec)
    return false;
  const int h = LegendTextHeight(itemFont);
  // The larger of the text height and a fifth of an inch plus a tenth of the text, with a
  // twentieth of an inch between rows. At 96 units per inch and a text height of 16 this is 19 +
  // 1.6 + 5 = 25.6.
  double rowHeight = std::max<double>(h, MulDiv(g_logPerInch, 200, 1000) + h / 10.0) + MulDiv(g_logPerInch, 50, 1000);
  const int x = layout->start.x;
  int y = layout->start.y;
  const bool captions = !(layout->options & LEG_COLOR_DESC_ONLY);
  if (captions) {
    if (!AddLegendColumnCaption(layout, layer, rec->variable.column, x, y, h))
      return false;
    y += static_cast<int>(rowHeight);
    LegendItem title;
    title.kind = LegendItem::TEXT;
    title.text = "Magnitude:";
    const int top = static_cast<int>(y + rowHeight / 2 - h / 2.0);
    title.rect = RECT{x, top, x + layout->MeasureText(title.text, h), top + h};
    layout->Add(title);
    y += static_cast<int>(rowHeight / 2) + h;
  }
  // Samples.
  const VectorSymbolScale scale = MakeVectorRecordScale(*rec);
  const double wmax = scale.widthMax;
  // Room is kept for the longer of head and shaft, so no sample reaches into its label.
  const double lmax = std::max(scale.headMax, scale.shaftMax);
  rowHeight = std::max(rowHeight, wmax);
  // At least one sample, which also keeps the division for the shaft step below from dividing by
  // zero.
  const int count = std::max(1, layout->samples);
  const std::vector<double> samples = VectorLegendSamples(rec->scaleValue1, rec->scaleValue2, count);
  const std::vector<int> columns = SplitLegendColumns(count, layout->columns);
  if (columns.empty()) {
    SET_ERRLOC();
    ReportError(5000);
    return false;
  }
  // The growth of the shaft from one sample to the next: sample j is taken as j * k + shaftMin
  // long, so the last one reaches shaftMax.
  const double k = (scale.shaftMax - scale.shaftMin) / count;
  const bool ascending = (layout->options & LEG_ASCEND) != 0;
  const bool textLeft = (layout->options & LEG_TEXT_LEFT_OF_SAMPLE) != 0;
  LINEBUNDLE sampleLine;
  sampleLine.CopyFields(rec->symbolLine);
  FILLBUNDLE sampleFill;
  sampleFill.CopyFields(rec->symbolFill);
  switch (rec->colorMethod) {
    case VECCOLOR_LINE_CLASS:
    case VECCOLOR_LINE_SPECTRUM:
      sampleLine.style = 0;
      sampleLine.width = 0;
      break;
    case VECCOLOR_BOTH_CLASS:
    case VECCOLOR_BOTH_SPECTRUM:
      sampleLine.style = 0;
      sampleLine.width = 0;
      sampleFill.pattern = -2;
      break;
    case VECCOLOR_FILL_CLASS:
    case VECCOLOR_FILL_SPECTRUM:
      sampleFill.pattern = -2;
      break;
    default:
      break;
  }
  int colX = x;
  int taken = 0;
  const int firstY = static_cast<int>(y + rowHeight / 2);
  for (int inColumn : columns) {
    std::vector<int> order;
    // Holds sample numbers from 1. Five samples in columns of 3 and 2 read 1, 2, 3 and 4, 5 when
    // ascending, else 5, 4, 3 and 2, 1; taken carries the position from column to column.
    for (int i = 0; i < inColumn; ++i)
      order.push_back(ascending ? taken + i + 1 : count - taken - i);
    // The widest label of the column sets its text width, so the labels can be aligned and the
    // next column starts clear of them.
    int tw = 0;
    for (int j : order)
      tw = std::max(tw, layout->MeasureText(vkc::FormatNumberString(&layout->numberFormat,
                                                                    samples[static_cast<size_t>(j - 1)]), h));
    double rowY = firstY;
    for (int j : order) {
      const double value = samples[static_cast<size_t>(j - 1)];
      double startX;
      LegendItem label;
      label.kind = LegendItem::TEXT;
      label.text = vkc::FormatNumberString(&layout->numberFormat, value);
      const int width = layout->MeasureText(label.text, h);
      if (textLeft) {
        label.rightAligned = true;
        label.rect = RECT{colX + tw - width, static_cast<int>(rowY) - h / 2, colX + tw, static_cast<int>(rowY) + h - h / 2};
        // A head longer than the shaft reaches back beyond the start point, so the symbol is moved
        // right by the difference to stay off the text.
        startX = colX + tw + layout->gap + std::max(0.0, scale.headMax - scale.shaftMax);
      } else {
        // Shifts each start so that the samples end on one line at colX + lmax. With shafts of 10
        // to 30 and 4 samples, k is 5: the first starts 15 before that line, the last 30.
        startX = colX + lmax - (j * k + scale.shaftMin);
        const int left = static_cast<int>(colX + lmax + layout->gap);
        label.rect = RECT{left, static_cast<int>(rowY) - h / 2, left + width, static_cast<int>(rowY) + h - h / 2};
      }
      // The sample's colour into the line, the fill or both by the method.
      LINEBUNDLE line = sampleLine;
      FILLBUNDLE fill = sampleFill;
      const int method = rec->colorMethod;
      if (method >= VECCOLOR_LINE_CLASS && method <= VECCOLOR_BOTH_SPECTRUM) {
        const COLORREF c = VectorColourOfMagnitude(*rec, value);
        if (method != VECCOLOR_FILL_CLASS && method != VECCOLOR_FILL_SPECTRUM)
          line.color = c;
        if (method != VECCOLOR_LINE_CLASS && method != VECCOLOR_LINE_SPECTRUM)
          fill.fgColor = c;
      }
      VectorSymbolOutline outline;
      // The label is added whether or not an outline could be computed, so the row stays in the
      // legend.
      if (ComputeVectorSymbolOutline(GPOINT{startX, rowY}, value, 0, rec->symbol, VECORG_SAMPLE, scale, &outline))
        AddVectorSymbolObjects(layout, outline, rec->symbol, line, fill);
      layout->Add(label);
      rowY += rowHeight;
    }
    taken += inColumn;
    // A column takes its widest label, the longest symbol and two gaps.
    colX += static_cast<int>(tw + lmax + 2 * layout->gap);
  }
  // Class rows.
  if (rec->colorMethod > VECCOLOR_BOTH_CLASS || !rec->classes.classes)
    return true;
  // Starts below what the layout holds so far, as the sample columns may differ in length.
  int rowTop = static_cast<int>(layout->bounds.bottom + rowHeight);
  if (captions) {
    LegendItem caption;
    caption.kind = LegendItem::CAPTION;
    caption.text = "Line color classes:";
    caption.rect = RECT{x, rowTop, x + layout->MeasureText(caption.text, h), rowTop + h};
    layout->Add(caption);
    rowTop = static_cast<int>(layout->bounds.bottom + rowHeight);
  }
  // With this option the rows follow the text height alone, with a tenth added: 17 for a height of
  // 16. Otherwise they use the sample row height and the largest symbol width.
  const bool byFont = (layout->options & LEG_NO_SPACE) != 0;
  const int step = byFont ? h + h / 10 : static_cast<int>(rowHeight);
  const int box = byFont ? h + h / 10 : static_cast<int>(wmax);
  const ValueClass* c = rec->classes.classes;
  const int n = rec->classes.numClasses;
  // The extra row appears when the gradient grid reaches below the first class or above the last.
  // The test of n comes first because both ends of the class array are read after it.
  const bool others = n > 0 && (rec->grid2.GetData() && (rec->grid2.GetZMin() < c[0].min || rec->grid2.GetZMax() > c[n - 1].max));
  // Adds one box with its label and moves down. The part of the symbol coloured by class takes the
  // colour, the other part keeps the record's own line or fill, so the box looks like the symbols
  // on the map.
  auto row = [&](COLORREF colour, const std::string& text) {
    LegendItem sample;
    sample.kind = LegendItem::BOX;
    InitFillBundle(&sample.fill, 0, RGB(255, 255, 255), 2, -2, 1.0, 2);
    InitLineBundle(&sample.line, 0, 0, 0);
    if (rec->colorMethod != VECCOLOR_FILL_CLASS)
      sample.line.color = colour;
    else
      sample.line.CopyFields(rec->symbolLine);
    if (rec->colorMethod != VECCOLOR_LINE_CLASS)
      sample.fill.fgColor = colour;
    else
      sample.fill.CopyFields(rec->symbolFill);
    sample.rect = RECT{x, rowTop, x + box, rowTop + box};
    LegendItem label;
    label.kind = LegendItem::TEXT;
    label.text = text;
    label.rect = RECT{x + box + layout->gap, rowTop, x + box + layout->gap + layout->MeasureText(text, h), rowTop + h};
    layout->Add(sample);
    layout->Add(label);
    rowTop += step;
  };
  for (int i = 0; i < n; ++i) {
    // The classes run in the same direction as the samples above them.
    const int at = ascending ? i : n - 1 - i;
    row(static_cast<COLORREF>(c[at].reserved), vkc::FormatNumberString(&layout->numberFormat, c[at].min) + " - " +
                                                   vkc::FormatNumberString(&layout->numberFormat, c[at].max));
  }
  if (others)
    row(rec->undefinedColor, "All Others");
  return true;
}

// ---- Refresh and load -------------------------------------------------------------------

bool UpdateVectorMap(PlotLayer* layer, const void* changedRange)
{
  const VectorMapData* current = LayerVectorRecord(layer);
  if (!current)
    return false;
  // A change of the worksheet outside the ID and data columns leaves the
  // grids as they are.
  if (!ChangedRangeConcerns(layer, {current->variable.column}, changedRange))
    return false;
  CWaitCursor wait;
  // The refresh works on a copy that replaces the layer's record only at the end. If gridding
  // fails, the old map stays and the copy is freed.
  std::unique_ptr<VectorMapData> rec(CopyVector(*current));
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, rec->variable.column);
  StatisticsOptions o;
  o.kindMask = 7;
  o.global = (rec->variable.options & VAR_GLOBAL) != 0;
  o.limits = (rec->variable.options & VAR_USER_LIMITS) != 0;
  o.lower = rec->variable.userMin;
  o.upper = rec->variable.userMax;
  o.negativeMode = (rec->variable.options & VAR_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_USE;
  double lo = 0, hi = 0;
  DataStatistics stats;
  // Just the number of usable values matters here; the limits and statistics are not used further.
  // With none, the layer goes back to a base map, and a message names the column if there are
  // boundary objects that could have had values.
  if (ComputeColumnStatistics(*values, o, &lo, &hi, &stats, nullptr) <= 0) {
    CDisplayList* list = layer->GetDisplayList();
    bool boundary = false;
    if (list)
      for (POSITION pos = list->GetHeadPosition(); pos && !boundary;)
        boundary = list->GetNextObject(pos)->IsBoundaryObject();
    if (boundary) {
      const std::string letters = values->GetColumnLetters();
      SET_ERRLOC();
      ReportError(5098, letters.c_str());
    }
    layer->ResetToBaseMap();
    return false;
  }
  // The order is fixed: gridding fills the surface that ComputeVectorGrids reads and then
  // discards.
  if (!g_gridding(layer, rec.get()) || !ComputeVectorGrids(rec.get()))
    return false;
  // The layer takes over the record, hence release.
  InstallLayerRecord(layer, rec.release(), MAP_VECTOR);
  return true;
}

// Serves two cases: without load it runs the dialog, with load it brings a record read from a
// document back into use and grids again only where needed.
bool EditVectorMap(bool load, PlotLayer* layer, const char* dataPath)
{
  if (!load)
    return g_vectorDialog ? g_vectorDialog(layer, dataPath) : false;
  auto* rec = dynamic_cast<VectorMapData*>(layer->GetMapTypeData());
  if (!RebuildLoadedMapRecord(layer, rec, MAPTYPE_VECTOR, rec ? rec->variable.column : 0, dataPath))
    return false;
  // Without a data file there is nothing to compare, so the loaded record is used as it stands.
  if (!layer->m_dataPath[0])
    return true;
  // The stored grids are reused when both have nodes and the digest of the data file still matches
  // the one kept in the layer. This saves gridding again on each load.
  if (rec->grid1.HasNodes() && rec->grid2.HasNodes()) {
    std::string digest;
    try {
      digest = GetFileMD5(layer->m_dataPath);
    } catch (CException* e) {
      // A file that cannot be read leaves the digest empty, which counts as changed data. The
      // exception object belongs to the handler and has to be deleted.
      e->Delete();
    }
    if (!digest.empty() && digest == static_cast<const char*>(layer->m_dataFileDigest))
      return true;
  }
  // The data changed (or the grids are missing): grid again.
  if (!g_gridding(layer, rec))
    return false;
  return ComputeVectorGrids(rec);
}

// Returns the previous hook so a caller can put it back later. Passing null selects the default
// gridding.
VectorGriddingHook SetVectorGriddingHook(VectorGriddingHook hook)
{
  const VectorGriddingHook old = g_gridding;
  g_gridding = hook ? hook : GridVectorMapFromLayer;
  return old;
}

void SetVectorMapDialogRunner(bool (*run)(PlotLayer* layer, const char* dataPath)) { g_vectorDialog = run; }

// Connects the vector map type to this code. Until it has run, drawing, editing, legend and
// refresh of such layers do not reach the functions above through the map type tables.
void RegisterVectorMap()
{
  SetMapTypeDrawProc(MAP_VECTOR, DrawVectorMap);
  MapTypeEntries entries;
  entries.edit = EditVectorMap;
  entries.legend = BuildVectorMapLegend;
  entries.update = UpdateVectorMap;
  SetMapTypeEntries(MAP_VECTOR, entries);
}
