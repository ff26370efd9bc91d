// Legend entries of pin maps.
#include "maps/PinLegend.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "VoDivUze3/LabelFormat.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/LegendAppearance.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PinLocations.h"
#include "maps/VectorClasses.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "vazudur2/Gdc.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

// Fills a legend layout with pairs of symbol and text for a pin map, and reads marker symbols from
// worksheet cells. BuildPinMapLegend makes one entry per class, or hands over to
// BuildPinSymbolLegend, which makes one per distinct symbol found in the rows; both gather entries
// and pass them to LayOut. SetSymbolFromData also serves the creation of pins, so map and legend
// read a symbol cell the same way. The index of the last font found is shared between calls to
// speed up the search.
struct Entry {
  MARKERBUNDLE marker;
  std::string text;
  double angle = 0.0;  // degrees
  // The rows that share this symbol; from 2 on the symbol legend adds "(etc.)" to the text.
  int rows = 1;
};

// Lays the entries out in columns: rows per column, the widest text of each
// column, symbols in their cells and texts beside them.
void LayOut(LegendLayout* layout, const std::vector<Entry>& entries, int rowHeight, int cell, int textHeight)
{
  const std::vector<int> columns = SplitLegendColumns(static_cast<int>(entries.size()), layout->columns);
  const bool textFirst = (layout->options & LEG_TEXT_LEFT_OF_SAMPLE) != 0;
  int x0 = layout->start.x;
  size_t at = 0;
  for (int inColumn : columns) {
    // Each column is measured by itself before it is placed, since the texts' width decides where
    // its symbols or the next column start.
    int w = 0;
    for (int k = 0; k < inColumn; ++k)
      w = std::max(w, layout->MeasureText(entries[at + static_cast<size_t>(k)].text, textHeight));
    // The vertical centre of the row; symbol and text are both centred on it.
    int y = layout->start.y + rowHeight / 2;
    for (int k = 0; k < inColumn; ++k, ++at, y += rowHeight) {
      const Entry& e = entries[at];
      LegendItem symbol;
      symbol.kind = LegendItem::SYMBOL;
      symbol.marker.CopyFields(e.marker);
      // With x0 0, text width 300, gap 50 and cell 200, text first puts the symbol's centre at 450
      // and its cell from 350 to 550; symbol first gives a cell from 0 to 200 with the text from
      // 250. The next column starts at 600 either way.
      const int cx = textFirst ? x0 + w + layout->gap + cell / 2 : x0 + cell / 2;
      // The right and bottom edges are reckoned from the left and top, so an odd cell size is not
      // cut by the halving.
      symbol.rect = RECT{cx - cell / 2, y - cell / 2, cx - cell / 2 + cell, y - cell / 2 + cell};
      LegendItem text;
      text.kind = LegendItem::TEXT;
      text.text = e.text;
      const int width = layout->MeasureText(e.text, textHeight);
      if (textFirst) {
        text.rightAligned = true;
        text.rect = RECT{x0 + w - width, y - textHeight / 2, x0 + w, y - textHeight / 2 + textHeight};
      } else {
        const int left = x0 + cell + layout->gap;
        text.rect = RECT{left, y - textHeight / 2, left + width, y - textHeight / 2 + textHeight};
      }
      layout->Add(symbol);
      layout->Add(text);
    }
    x0 += w + 2 * layout->gap + cell;
  }
}

// The first used row, or -1 without a sheet, without the engine's call or when the sheet is empty;
// callers test for a negative row.
int FirstUsedRow(CWksDoc* sheet)
{
  int first = 0, fc = 0, last = -1, lc = 0;
  if (!sheet || !g_wks.engine.wksGetUsedRange || !g_wks.engine.wksGetUsedRange(sheet->GetSheetWindow(), &first, &fc, &last, &lc) ||
      last < first)
    return -1;
  return first;
}

// A hint and no more: FindSymbolFont checks its range and name again before using it, and -1 fails
// that check.
int g_lastSymbolFont = -1;

}  // namespace

int FindSymbolFont(const std::string& face, std::string* listFace)
{
  const int n = g_imaFnTab.GetFontCount ? g_imaFnTab.GetFontCount() : 0;
  auto matches = [&](int i) {
    unsigned char item[36] = {};
    if (i < 0 || i >= n || !g_imaFnTab.GetFontItem(i, item))
      return false;
    // The name is read from the first 32 bytes at most, so a name that fills them without a
    // closing zero is still bounded.
    const std::string name(reinterpret_cast<const char*>(item), strnlen(reinterpret_cast<const char*>(item), 32));
    if (strcasecmp(name.c_str(), face.c_str()) != 0)
      return false;
    // The caller gets the font table's own spelling, because the comparison ignores case.
    if (listFace)
      *listFace = name;
    return true;
  };
  if (matches(g_lastSymbolFont))
    return g_lastSymbolFont;
  for (int i = 0; i < n; ++i)
    if (matches(i))
      return i;
  return -1;
}

// Reads a face name, a colon and a code. "Default Symbols:12" gives font -1 and symbol 12; another
// face with code 65 gives that font's place in the document's font table and symbol 33.
bool ParseSymbolText(const std::string& text, MARKERBUNDLE* marker)
{
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos)
    return false;
  const size_t colon = text.find(':', start);
  if (colon == std::string::npos)
    return false;
  const std::string face = text.substr(start, colon - start);
  short code = 0;
  if (std::sscanf(text.c_str() + colon + 1, "%hd", &code) != 1)
    return false;
  int font = -1;
  if (face != "Default Symbols") {
    CPlotDoc* doc = GetCurrentPlotDoc();
    if (face.empty() || !doc)
      return false;
    // The face must be one of the system's fonts.
    std::string listFace;
    const int index = FindSymbolFont(face, &listFace);
    if (index < 0)
      return false;
    // Symbols of a font are counted from the blank, character 32, so codes below 32 are refused
    // here.
    code = static_cast<short>(code - 32);
    if (code < 0 || code > 255)
      return false;
    vkc::FONTITEM item;
    std::snprintf(item.face, sizeof item.face, "%s", listFace.c_str());
    font = doc->GetFontTable().Add(item);
    if (font < 0)
      return false;
    g_lastSymbolFont = index;
  }
  if (code < 0 || code > 255)
    return false;
  // The marker is written after the last test, so a text that is refused leaves it as it was.
  marker->font = static_cast<SHORT>(font);
  marker->symbol = code;
  return true;
}

void SetSymbolFromData(CWksDoc* data, const PinMapData& rec, int row, MARKERBUNDLE* marker)
{
  double v = 0;
  if (PinCellNumber(data, row, rec.symbolColumn, &v)) {
    // The fraction is dropped, and a number outside 0 to 254 keeps the marker's symbol. A cell of
    // 65 gives symbol 65 in the built-in set (font -1) and 33 when the marker has a font.
    if (v >= 0 && v <= 254)
      marker->symbol = static_cast<SHORT>(static_cast<int>(v) - (marker->font != -1 ? 32 : 0));
    return;
  }
  const std::string text = PinCellText(data, row, rec.symbolColumn);
  if (!text.empty())
    ParseSymbolText(text, marker);
}

bool BuildPinSymbolLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont, int rowHeight,
                          int markerSize, int cell, const PinMapData& rec)
{
  CWksDoc* data = layer->GetLinkedWorksheet();
  PinLookup lookup;
  if (!rec.classes || rec.numClasses < 1 || !PreparePinLookup(data, nullptr, rec, &lookup))
    return false;
  const PinCondition condition = PreparePinCondition(rec);
  // A frequency of 3 looks at each third row from the first data row; values outside 1 to 100 are
  // brought to the nearer end, so the loop advances.
  const int step = std::clamp(rec.frequency, 1, 100);
  std::map<long, Entry> byKey;
  for (int row = lookup.firstDataRow; row <= lookup.lastDataRow; row += step) {
    GPOINT p;
    int cls = 0;
    if (!CheckPinRecord(data, row, lookup, rec, condition, &p, &cls, false))
      continue;
    MARKERBUNDLE marker;
    // The first class's marker is the base for each row, so entries differ in symbol and font but
    // not in colour or size.
    marker.CopyFields(rec.classes[0].marker);
    marker.size = markerSize;
    SetSymbolFromData(data, rec, row, &marker);
    // Font above, symbol in the low 16 bits: font 2 with symbol 33 gives 131105. Rows with the
    // same key share one entry, whose text and angle come from the first of them.
    const long key = (static_cast<long>(marker.font) << 16) | static_cast<unsigned short>(marker.symbol);
    auto found = byKey.find(key);
    if (found != byKey.end()) {
      ++found->second.rows;
      continue;
    }
    Entry e;
    e.marker.CopyFields(marker);
    if (rec.flags & PIN_SHOW_LABELS)
      e.text = PinCellText(data, row, rec.labelColumn);
    // An empty label cell, or a map without labels, falls back to the row's ID text.
    if (e.text.empty())
      e.text = PinIdText(data, row, layer->m_idColumn);
    double angle = rec.symbolAngle;
    if ((rec.flags & PIN_ANGLE_FROM_COLUMN) && !PinCellNumber(data, row, rec.symbolAngleColumn, &angle))
      angle = 0;
    e.angle = angle;
    byKey.emplace(key, e);
  }
  if (byKey.empty())
    return false;
  std::vector<Entry> entries;
  for (auto& [key, e] : byKey)
    entries.push_back(e);
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.text < b.text; });
  if (!(layout->options & LEG_ASCEND))
    std::reverse(entries.begin(), entries.end());
  // Added after the sort, so the suffix has no part in the order.
  for (Entry& e : entries)
    if (e.rows >= 2)
      e.text += " (etc.)";
  if (layout->columns < 1) {
    SET_ERRLOC();
    ReportError(5000);
    return false;
  }
  LayOut(layout, entries, rowHeight, cell, LegendTextHeight(itemFont));
  return true;
}

bool BuildPinMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont)
{
  const auto* rec = static_cast<const PinMapData*>(GetLayerRecordOfType(layer, MAPTYPE_PIN));
  if (!rec)
    return false;
  CWksDoc* data = layer->GetLinkedWorksheet();
  const int firstRow = FirstUsedRow(data);
  if (rec->numClasses <= 1 && rec->classMethod == 2 && firstRow < 0)
    return false;
  const int lpi = g_logPerInch;
  const int cell = lpi * 200 / 1000;
  const int t = LegendTextHeight(itemFont);
  // With 1000 units to the inch the cell is 200 and the row 250 + 50 = 300, unless the text is
  // taller than 250.
  const int rowHeight = std::max(t, static_cast<int>(1.25 * cell)) + MulDiv(lpi, 50, 1000);
  if (rec->pinMethod == PIN_SYMBOL_COLUMN)
    return BuildPinSymbolLegend(layer, layout, itemFont, rowHeight, 200, cell, *rec);
  if (layout->columns < 1) {
    SET_ERRLOC();
    ReportError(5000);
    return false;
  }
  const int n = rec->classes ? rec->numClasses : 0;
  if (n <= 0)
    return false;
  const bool ascending = (layout->options & LEG_ASCEND) != 0;
  std::vector<Entry> entries;
  for (int j = 0; j < n; ++j) {
    // The classes are stored in one order and read backwards for a descending legend: of three
    // classes the first entry is then class 2.
    const MarkerClass& c = rec->classes[ascending ? j : n - 1 - j];
    Entry e;
    e.marker.CopyFields(c.marker);
    e.marker.size = 200;
    // An angle that differs from row to row has no single value for a class, so 0 stands in.
    e.angle = (rec->flags & PIN_ANGLE_FROM_COLUMN) ? 0 : rec->symbolAngle;
    if (rec->pinMethod == PIN_UNIFORM) {
      const int column = (rec->flags & PIN_SHOW_LABELS) ? rec->labelColumn : layer->m_idColumn;
      double number = 0;
      // A text in the first used row serves as the column's title. A number there is taken for
      // data, and the entry then reads "Column" with the column's letters.
      if (firstRow >= 0 && !PinCellNumber(data, firstRow, column, &number))
        e.text = PinCellText(data, firstRow, column);
      if (e.text.empty()) {
        char letters[16] = "";
        e.text = std::string("Column ") + ColumnNumberToLetters(column, letters);
      }
    } else if ((layout->options & LEG_CLASS_NAME) || rec->pinMethod == PIN_TEXT_CLASSES) {
      e.text = c.name;
    } else {
      e.text = vkc::FormatNumberString(&layout->numberFormat, c.min) + " - " +
               vkc::FormatNumberString(&layout->numberFormat, c.max);
      // The count follows limits, as in "0 - 10 (12)"; entries that show a class name go without
      // it.
      if (layout->options & LEG_CLASS_HITS) {
        char count[32];
        std::snprintf(count, sizeof count, " (%d)", c.count);
        e.text += count;
      }
    }
    entries.push_back(e);
  }
  LayOut(layout, entries, rowHeight, cell, t);
  return true;
}
