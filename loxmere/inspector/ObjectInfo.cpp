/*
 * Builds the text of object reports: the two header lines and one row per object for a
 * tab-separated table, a small name and value table from the linked worksheet, and the lookup of
 * an object by its primary ID. The header and row functions share the kind order of kKinds and the
 * caller's widths vector, which collects the longest text of a column as lines are appended. Both
 * go through Raise and EndLine, so they agree on tabs, line ends and widths. The header call
 * advances column by 11, while the row call takes it by value, so a caller keeps the start column
 * for its rows.
 */
#include "inspector/ObjectInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/DistanceByListDlg.h"
#include "base/Units.h"
#include "document/PageCoordinates.h"
#include "link/MapVariables.h"
#include "objects/DL_Text.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/ObjectDocument.h"

namespace {
// The table's info kinds in column order.
constexpr int kKinds[11] = {0, 1, 2, 3, 4, 8, 9, 10, 11, 12, 13};
// The titles stand at the same indexes as kKinds. "Polygon" and "Sub-" are first halves whose
// second halves come from the second header line.
const char* const kTitles[11] = {"Object", "PID", "SID/Text", "Attribute 1", "Attribute 2", "Vertices",
                                 "Length", "Area", "Polygon", "Sub-", "Hyperlink"};
// The texts quoted with the quote flag: PID, SID/Text, the attributes and
// the hyperlink.
bool IsQuotedKind(int kind) { return (kind >= 1 && kind <= 4) || kind == 13; }

// Grows the array as needed and keeps the larger value, so a width never shrinks. With 11 widths
// and column 12, the array becomes 13 long and the skipped column 11 gets 0.
void Raise(std::vector<int>& widths, size_t column, int length)
{
  if (widths.size() <= column)
    widths.resize(column + 1, 0);
  widths[column] = std::max(widths[column], length);
}

// Turns "A\tB\t" into "A\tB\r\n". One tab at most is removed, so an empty last cell still leaves
// the tab that separates it from its neighbour.
void EndLine(CString& text)
{
  // The last tab becomes the line end (in place: tables grow long).
  const int n = text.GetLength();
  if (n > 0 && text[n - 1] == '\t')
    text.Truncate(n - 1);
  text += "\r\n";
}
}  // namespace

void AppendObjectInfoText(CString& text, std::vector<int>& widths, int& column)
{
  const CObjectDocument& doc = CurrentObjectDocumentOrDefault();
  // The unit names depend on whether the document has a coordinate system; a kind of -1 means it
  // has none.
  const bool referenced = doc.GetCoordSystemKind() != -1;
  for (int i = 0; i < 11; ++i) {
    text += kTitles[i];
    text += "\t";
    Raise(widths, static_cast<size_t>(column + i), static_cast<int>(std::strlen(kTitles[i])));
  }
  EndLine(text);
  // The leading tabs move the second line past the columns before this table. They are added here
  // because the first line continues text the caller has already begun.
  CString second;
  for (int i = 0; i < column; ++i)
    second += "\t";
  CString length, area;
  length.Format("(%s)", GetLinearUnitName(referenced, doc.GetDistanceUnit()));
  area.Format("(%s)", GetAreaUnitName(referenced, doc.GetAreaUnit()));
  // Five empty columns, Vertices, the units, "Direction" and "polygons".
  const CString cells[10] = {"", "", "", "", "", "", length, area, "Direction", "polygons"};
  // There are ten cells for eleven titles: Hyperlink, the last title, has no second half. Cell 8
  // puts "Direction" under "Polygon" and cell 9 puts "polygons" under "Sub-".
  for (int i = 0; i < 10; ++i) {
    second += cells[i];
    second += "\t";
    Raise(widths, static_cast<size_t>(column + i), cells[i].GetLength());
  }
  EndLine(second);
  text += second;
  column += 11;
}

void AppendObjectAttributeInfo(const DisplayObject* object, bool quote, CString& text, std::vector<int>& widths,
                               int column)
{
  auto* o = const_cast<DisplayObject*>(object);
  for (int i = 0; i < 11; ++i) {
    CString value;
    if (o->GetInfoValue(kKinds[i], value, nullptr) != 0)
      continue;
    // The quotes are added before the width is taken, so a five-character ID counts as 7.
    if (quote && IsQuotedKind(kKinds[i]))
      value = "\"" + value + "\"";
    text += value;
    text += "\t";
    Raise(widths, static_cast<size_t>(column + i), value.GetLength());
  }
  EndLine(text);
}

DisplayObject* FindObjectById(CPlotDoc* doc, const char* id, bool allLayers, int matchOption)
{
  if (!doc || !id)
    return nullptr;
  std::vector<PlotLayer*> layers;
  if (allLayers) {
    for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;)
      layers.push_back(doc->m_layers.GetNextLayer(pos));
  } else if (PlotLayer* active = doc->GetActiveLayer()) {
    layers.push_back(active);
  }
  for (PlotLayer* layer : layers) {
    if (!layer->IsVisible() || !layer->GetDisplayList())
      continue;
    // The layer is made the active one while its list is searched; the scope ends with each pass,
    // also when a hit returns early.
    ActiveLayerScope scope(&doc->m_layers, layer);
    if (DisplayObject* hit = layer->GetDisplayList()->FindByPID(id, matchOption))
      return hit;
  }
  return nullptr;
}

// Finds the worksheet row by the text of the object's primary ID label, then lists the cells of
// that row. The table is built in a local string and assigned at the end, so a failed lookup
// leaves text and widths as they were. On success it replaces the text rather than adding to it.
bool AppendObjectDataInfo(PlotLayer* layer, int firstColumn, int headerRow, int lastColumn, DisplayObject* object,
                          CString& text, std::vector<int>& widths)
{
  if (!layer || !object || object->IsHidden())
    return false;
  DL_Text* pid = object->GetPIDLabel();
  LXWksDoc* ws = layer->GetLinkedWorksheet();
  if (!pid || !ws || pid->m_text.IsEmpty())
    return false;
  // The search gets at most 255 characters of the label; a longer text is cut by snprintf.
  char id[256];
  std::snprintf(id, sizeof id, "%s", pid->m_text.GetString());
  // The search starts below the header row, so a header text equal to the ID cannot be taken for
  // the object's row.
  const int row = FindWorksheetRowByID(id, object->GetIDNumber(), layer->m_idColumn, ws, headerRow + 1, -1);
  if (row < 0)
    return false;
  HWND sheet = ws->GetSheetWindow();
  CString table = "Data Column\tData Value\r\n";
  // 11 is the length of "Data Column", the least width the name column can have.
  int nameWidth = 11;
  for (int column = firstColumn; column <= lastColumn; ++column) {
    // Both buffers start zeroed and are one byte longer than the limit passed to the worksheet
    // calls.
    char title[257] = "";
    char cell[257] = "";
    // a header cell that holds text names the column, else its letters
    if (g_wks.engine.wksGetCell(sheet, headerRow, column, title, 256) != 2 || !title[0]) {
      char letters[16] = "";
      std::snprintf(title, sizeof title, "Column %s", ColumnNumberToLetters(column, letters));
    }
    g_wks.engine.wksGetCellText(sheet, row, column, cell, 256);
    table += title;
    table += "\t";
    table += cell;
    table += "\r\n";
    nameWidth = std::max(nameWidth, static_cast<int>(std::strlen(title)));
  }
  text = table;
  widths.push_back(nameWidth);
  return true;
}

bool GetObjectIdOrPositionText(DisplayObject* object, CString& text)
{
  std::string name;
  if (!object || !GetLocationName(object, name))
    return false;
  text = name.c_str();
  return true;
}
