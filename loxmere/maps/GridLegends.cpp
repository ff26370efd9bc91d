// The legends of the contour and gradient maps.
#include "maps/GridLegends.h"

#include <algorithm>

#include "VoDivUze3/LabelFormat.h"
#include "attributes/Attributes.h"
#include "base/Rounding.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/LegendAppearance.h"
#include "document/PlotLayer.h"
#include "maps/ContourMap.h"
#include "maps/ContourTrace.h"
#include "maps/GradientMap.h"
#include "maps/GridDriver.h"
#include "maps/MapTypeProtocol.h"
#include "maps/VectorClasses.h"
#include "thematic/GridMapRecords.h"

namespace {

// Builds the sample boxes and labels of the contour and gradient map legends. Both builders fetch
// the layer's map record, get the box side and row pitch from Sizes, place the caption, gather
// Entry rows and hand them to LayOut, which measures the texts and adds box and text items to the
// LegendLayout. The caption moves the start down by one pitch, so it must be placed before the
// rows. A record of another map type gives false before anything is added.
struct Entry {
  std::string text;
  LINEBUNDLE line;
  FILLBUNDLE fill;
};

// Lays the entries out in the layout's columns from (x, y): a box of side
// s ending on each row's end, the text beside it (left of it with
// LEG_TEXT_LEFT_OF_SAMPLE), rows p apart.
bool LayOut(LegendLayout* layout, const std::vector<Entry>& entries, int x, int y, int s, int p, int h)
{
  // Each element is one column's row count; next runs on across the columns, so the counts must
  // not add up to more than the number of entries.
  const std::vector<int> columns = SplitLegendColumns(static_cast<int>(entries.size()), layout->columns);
  if (columns.empty()) {
    SET_ERRLOC();
    ReportError(5000);
    return false;
  }
  const bool textLeft = (layout->options & LEG_TEXT_LEFT_OF_SAMPLE) != 0;
  size_t next = 0;
  int colX = x;
  for (int inColumn : columns) {
    int widest = 0;
    // Widths are measured before any item is placed, because with the text on the left the boxes
    // start beyond the column's widest text.
    for (int i = 0; i < inColumn; ++i) widest = std::max(widest, layout->MeasureText(entries[next + i].text, h));
    int rowEnd = y;
    for (int i = 0; i < inColumn; ++i, ++next) {
      const Entry& e = entries[next];
      rowEnd += p;
      LegendItem box;
      box.kind = LegendItem::BOX;
      box.line = e.line;
      box.fill = e.fill;
      const int boxX = textLeft ? colX + widest + layout->gap : colX;
      box.rect = RECT{boxX, rowEnd - s, boxX + s, rowEnd};
      layout->Add(box);
      LegendItem text;
      text.kind = LegendItem::TEXT;
      text.text = e.text;
      const int width = layout->MeasureText(e.text, h);
      // The text is centred half a pitch above the row's end, and h - h / 2 keeps odd heights
      // whole: rowEnd 120, p 20 and h 11 give 105 to 116.
      const int middle = rowEnd - p / 2;
      if (textLeft) {
        text.rightAligned = true;
        text.rect = RECT{colX + widest - width, middle - h / 2, colX + widest, middle + h - h / 2};
      } else {
        const int left = colX + s + layout->gap;
        text.rect = RECT{left, middle - h / 2, left + width, middle + h - h / 2};
      }
      layout->Add(text);
    }
    // One gap lies between box and text, the other between this column and the next.
    colX += s + widest + 2 * layout->gap;
  }
  return true;
}

// Box side and row pitch for the text height.
void Sizes(const LegendLayout& layout, int h, int* s, int* p)
{
  // Text-sized boxes leave no space between rows: h = 15 gives 16 for both. Otherwise the side is
  // 0.2 inch and the pitch adds 0.05 inch to the larger of box and text.
  if (layout.boxesByText || (layout.options & LEG_NO_SPACE)) {
    *s = *p = static_cast<int>(1.1 * h);
  } else {
    *s = MulDiv(g_logPerInch, 200, 1000);
    *p = std::max(*s, h) + MulDiv(g_logPerInch, 50, 1000);
  }
}

}  // namespace

// A grid with a single row or column has no node in the tested range and gives false. The
// tolerance is absolute, whatever the size of the data.
bool GridHasNodesOutside(const grd::CGrid& grid, double a, double b)
{
  for (int i = 0; i + 1 < grid.GetNRow(); ++i)
    for (int j = 0; j + 1 < grid.GetNCol(); ++j) {
      const double z = grid.GetNode(i, j);
      if (z < a - 1e-6 || z > b + 1e-6) return true;
    }
  return false;
}

bool BuildContourMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont)
{
  const auto* rec = dynamic_cast<const ContourMapData*>(layer->GetMapTypeData());
  if (!rec) return false;
  const int h = LegendTextHeight(itemFont);
  int s = 0, p = 0;
  Sizes(*layout, h, &s, &p);
  int y = layout->start.y;
  if (!layout->hideCaption && !(layout->options & LEG_COLOR_DESC_ONLY)) {
    if (!AddLegendColumnCaption(layout, layer, rec->variable.column, layout->start.x, y, h)) return false;
    y += p;
  }
  const FILLBUNDLE hollow = HollowFill();
  const bool fill = (rec->flags & CONTOUR_FILL) != 0;
  const int n = rec->levels.GetCount();
  const bool ascending = (layout->options & LEG_ASCEND) != 0;
  std::vector<Entry> entries;
  for (int k = 0; k < n; ++k) {
    // Without LEG_ASCEND the index runs backwards: three levels come out as 2, 1, 0.
    const LevelRecord& level = rec->levels[ascending ? k : n - 1 - k];
    entries.push_back({vkc::FormatNumberString(&layout->numberFormat, level.value).substr(0, 80), level.line,
                       fill ? level.fill : hollow});
  }
  bool blank = false;
  // One line at the blank level is enough, if it is not flagged as a blank edge and has at least
  // two points to draw.
  if (rec->contents && rec->contents->lines)
    for (const ContourLine& line : *rec->contents->lines)
      blank = blank || (line.level == CONTOUR_BLANK_LEVEL && !(line.flags & CONTOUR_LINE_BLANK_EDGE) &&
                        line.points.size() >= 2);
  if (blank) entries.push_back({"Blank", rec->blankStyle.line, rec->blankStyle.fill});
  // A map without levels is a success; returning here keeps LayOut from reporting an error over an
  // empty column split.
  if (entries.empty()) return true;
  return LayOut(layout, entries, layout->start.x, y, s, p, h);
}

bool BuildGradientMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont)
{
  const auto* rec = dynamic_cast<const GradientMapData*>(layer->GetMapTypeData());
  if (!rec) return false;
  const int h = LegendTextHeight(itemFont);
  int s = 0, p = 0;
  Sizes(*layout, h, &s, &p);
  int y = layout->start.y;
  if (!layout->hideCaption && !(layout->options & LEG_COLOR_DESC_ONLY)) {
    if (!AddLegendColumnCaption(layout, layer, rec->variable.column, layout->start.x, y, h)) return false;
    y += p;
  }
  LINEBUNDLE line;
  InitLineBundle(&line, RGB(0, 0, 0), (layout->options & LEG_NO_EDGE) ? 5 : 0, 0);
  FILLBUNDLE fill;
  InitFillBundle(&fill, RGB(255, 255, 255), RGB(255, 255, 255), 2, -2, 1.0, 2);
  const double cMin = rec->colors.dataMin, cMax = rec->colors.dataMax;
  const int n = std::max(1, layout->samples);
  std::vector<Entry> entries;
  for (double v : GradientLegendValues(cMin, cMax, n, (layout->options & LEG_ASCEND) != 0)) {
    Entry e{vkc::FormatNumberString(&layout->numberFormat, v).substr(0, 128), line, fill};
    // The spectrum takes a position from 0 to 1: with a range of 10 to 30, the value 15 gives
    // 0.25. A range of zero width takes position 0 instead of dividing by zero.
    e.fill.fgColor = rec->colors.GetColor(cMax == cMin ? 0.0 : (v - cMin) / (cMax - cMin));
    entries.push_back(e);
  }
  const grd::CGrid& grid = rec->source.grid;
  bool blanks = false;
  for (int i = 0; i < grid.GetNRow() && !blanks; ++i)
    for (int j = 0; j < grid.GetNCol() && !blanks; ++j) blanks = grid.IsBlanked(i, j);
  const bool method12 = rec->source.method == GRID_METHOD_BORDER_COLOR;
  // The border method gets this entry whatever the grid holds. With colour method 1, nodes outside
  // the range do not add it; only blanked nodes do.
  if (method12 || blanks || (rec->colorMethod != 1 && GridHasNodesOutside(grid, cMin, cMax))) {
    Entry e{method12 ? "Undefined/border" : "Undefined", line, fill};
    e.fill.fgColor = rec->cornerColor;
    entries.push_back(e);
  }
  return LayOut(layout, entries, layout->start.x, y, s, p, h);
}
