// The territory statistics as worksheet cells and data files, and the
// territory assignments written back into the linked worksheet.
#include "maps/TerritoryOutputs.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Input.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "link/WorksheetIdIndex.h"
#include "link/WorksheetLinks.h"
#include "link/WorksheetWindows.h"
#include "maps/MapTypeProtocol.h"
#include "maps/TerritoryMap.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksLibrary.h"
#include "shell/DialogHelpers.h"

namespace {

// One cell of a layer's linked worksheet as it was, for the undo journal:
// its place, kind and number, then its text (NUL-terminated).
struct LinkedCellRecord {
  // The text begins sizeof(LinkedCellRecord) bytes into the journal data. Writer and reader both
  // take that offset from sizeof head, so a new field moves both together.
  int32_t row, column, type;
  double number;
};

// Declared ahead because the two functions need each other: the recorder registers
// ReplayLinkedCell as its callback, and the callback calls the recorder to make the entry for the
// opposite direction.
bool RecordUndoLinkedCell(PlotLayer* layer, HWND cells, int row, int column);

// Undo and redo of a cell: the cell as it is now is recorded first, then
// the recorded one put back. Without a linked worksheet nothing is done.
bool ReplayLinkedCell(int code, void* target, void* data)
{
  // Any other code is answered with success and leaves the cell and the journal alone.
  if (code != 1)
    return true;
  auto* layer = static_cast<PlotLayer*>(target);
  CWksDoc* linked = layer ? layer->GetLinkedWorksheet() : nullptr;
  const HWND cells = linked ? SheetOf(linked) : nullptr;
  if (!cells)
    return true;
  LinkedCellRecord head;
  std::memcpy(&head, data, sizeof head);
  // This has to come before the cell is overwritten, since it reads the present content that a
  // redo will need. If the journal refuses, the cell keeps its present value.
  if (!RecordUndoLinkedCell(layer, cells, head.row, head.column))
    return false;
  // The pointer is valid for numbers and empty cells too, because their records also end in a NUL
  // with an empty text before it.
  const char* text = static_cast<const char*>(data) + sizeof head;
  if (head.type == WKS_NUMBER)
    g_wks.engine.wksSetCell(cells, head.row, head.column, &head.number, WKS_NUMBER);
  else if (head.type == WKS_TEXT)
    g_wks.engine.wksSetCell(cells, head.row, head.column, text, WKS_TEXT);
  else
    g_wks.engine.wksSetCell(cells, head.row, head.column, nullptr, WKS_EMPTY);
  linked->SetModifiedFlag(true);
  return true;
}

// Records the cell for the open undo transaction; false only when the
// journal could not take it (without a transaction nothing is recorded).
bool RecordUndoLinkedCell(PlotLayer* layer, HWND cells, int row, int column)
{
  // The record starts out as an empty cell and becomes a number or a text only once the matching
  // read has succeeded, so a failed read never leaves a kind without its value.
  LinkedCellRecord head{row, column, WKS_EMPTY, 0.0};
  std::string text;
  const int type = g_wks.engine.wksGetCellType ? g_wks.engine.wksGetCellType(cells, row, column) : WKS_EMPTY;
  if (type == WKS_NUMBER && g_wks.engine.wksGetCell(cells, row, column, &head.number, sizeof head.number) == WKS_NUMBER) {
    head.type = WKS_NUMBER;
  } else if (type == WKS_TEXT) {
    // The text length is not known beforehand, so the read is repeated with a larger buffer until
    // it answers WKS_TEXT: 4096, 65536, 1048576 and at last 16777216 bytes, which is the 1 << 24
    // limit.
    for (size_t size = 4096; size <= (size_t{1} << 24) && head.type != WKS_TEXT; size *= 16) {
      std::vector<char> buffer(size);
      if (g_wks.engine.wksGetCell(cells, row, column, buffer.data(), static_cast<int>(size)) == WKS_TEXT) {
        text = buffer.data();
        head.type = WKS_TEXT;
      }
    }
  }
  // The extra byte is the NUL that the replay relies on to find the end of the text. For "Lot" the
  // room is sizeof head plus 4 bytes.
  void* room = RecordUndoCallback(layer, static_cast<int>(sizeof head + text.size() + 1), ReplayLinkedCell);
  if (!room)
    return false;
  std::memcpy(room, &head, sizeof head);
  std::memcpy(static_cast<char*>(room) + sizeof head, text.c_str(), text.size() + 1);
  return true;
}

// A null sheet answers false and leaves the four outputs as they were, so a caller that carries on
// after false must set them beforehand, as TerritoryStatisticsHeaders does.
bool UsedRange(CWksDoc* sheet, int* firstRow, int* firstCol, int* lastRow, int* lastCol)
{
  return sheet && GetUsedExtent(sheet, firstRow, firstCol, lastRow, lastCol);
}

// Only a non-empty text cell counts as a caption. A number in the first used row is taken for
// data, and the column is then named by its letters.
std::string ColumnCaption(CWksDoc* linked, int firstRow, int column)
{
  char text[256] = {};
  const HWND cells = SheetOf(linked);
  if (cells && g_wks.engine.wksGetCell &&
      g_wks.engine.wksGetCell(cells, firstRow, column, text, sizeof text) == WKS_TEXT && text[0])
    return text;
  char letters[3];
  return std::string("Column ") + ColumnNumberToLetters(column, letters);
}

bool Summary(const TerritoryMapData& d) { return (d.flags & TF_GEO_SUMMARY) != 0; }
// The placement flag means nothing by itself: without TF_GEO_SUMMARY there is no summary on either
// side. Callers get "before" by testing Summary and not SummaryAfter.
bool SummaryAfter(const TerritoryMapData& d) { return Summary(d) && (d.flags & TF_GEO_AFTER_STATS); }

// Clamped to 0..kTerritoryVariables, so a negative count gives no columns and an excessive one
// stops at the limit.
int StatColumns(const TerritoryMapData& d) { return std::min(std::max(d.numVariables, 0), kTerritoryVariables); }
int StatOptions(const TerritoryMapData& d) { return std::min<int>(d.statsOption, kTerritoryStats); }

// The object count is read from the first statistics entry and stands for the whole territory. The
// index is not checked here, so callers test the array and the range first.
int Count(const TerritoryMapData& d, int t) { return d.territories[t].stats[0].objectCount; }

}  // namespace

std::vector<std::string> TerritoryStatisticsHeaders(const TerritoryMapData& d, CWksDoc* linked)
{
  std::vector<std::string> out;
  // With these starting values the captions are looked up in row 0 if the linked sheet is null.
  int fr = 0, fc = 0, lr = -1, lc = -1;
  UsedRange(linked, &fr, &fc, &lr, &lc);
  if (Summary(d) && !SummaryAfter(d))
    for (int i = 0; i < kGeoSummaryValues; ++i)
      out.push_back(TerritoryGeoCaption(i));
  // Variables run outside and statistics inside: two columns A and B with two statistics give
  // first(A), second(A), first(B), second(B). The row and text functions below must keep this
  // nesting, or values land under the wrong headers.
  for (int j = 0; j < StatColumns(d); ++j) {
    const std::string caption = ColumnCaption(linked, fr, d.columns[j]);
    for (int k = 0; k < StatOptions(d); ++k)
      out.push_back(std::string(TerritoryStatCaption(d.statsShown[k])) + "(" + caption + ")");
  }
  if (SummaryAfter(d))
    for (int i = 0; i < kGeoSummaryValues; ++i)
      out.push_back(TerritoryGeoCaption(i));
  return out;
}

std::vector<double> TerritoryStatisticsRow(PlotLayer* layer, const TerritoryMapData& d, int t)
{
  std::vector<double> out;
  // The count test comes last because it indexes the territory array, which the earlier tests have
  // shown to exist and to cover t.
  if (!d.territories || t < 0 || t >= d.numTerritories || Count(d, t) == 0)
    return out;
  double geo[kGeoSummaryValues] = {};
  // Computed once ahead of the variables, whichever side of them the summary goes on.
  if (Summary(d))
    TerritoryGeoSummary(layer, d, t, geo);
  if (Summary(d) && !SummaryAfter(d))
    out.insert(out.end(), geo, geo + kGeoSummaryValues);
  for (int j = 0; j < StatColumns(d); ++j)
    for (int k = 0; k < StatOptions(d); ++k)
      out.push_back(TerritoryStatValue(d, t, k, j));
  if (SummaryAfter(d))
    out.insert(out.end(), geo, geo + kGeoSummaryValues);
  return out;
}

std::vector<std::string> TerritoryStatisticsTexts(PlotLayer* layer, const TerritoryMapData& d, int t)
{
  std::vector<std::string> out;
  if (!d.territories || t < 0 || t >= d.numTerritories || Count(d, t) == 0)
    return out;
  double geo[kGeoSummaryValues] = {};
  if (Summary(d))
    TerritoryGeoSummary(layer, d, t, geo);
  auto summary = [&] {
    for (double v : geo)
      out.push_back(FormatTerritoryNumber(v));
  };
  if (Summary(d) && !SummaryAfter(d))
    summary();
  // Mind the argument order: this call takes statistic, territory, variable, whereas
  // TerritoryStatValue takes territory, statistic, variable. All are ints, so a swap would
  // compile.
  for (int j = 0; j < StatColumns(d); ++j)
    for (int k = 0; k < StatOptions(d); ++k)
      out.push_back(FormatTerritoryStatValue(k, t, j, d));
  if (SummaryAfter(d))
    summary();
  return out;
}

bool WriteTerritoryStatisticsToWorksheet(HWND target, PlotLayer* layer, const TerritoryMapData& d, CWksDoc* linked)
{
  int fr, fc, lr, lc;
  // The range values are not used further here. The call serves as the test that the linked sheet
  // can be read, which the column captions depend on.
  if (!target || !UsedRange(linked, &fr, &fc, &lr, &lc) || !g_wks.engine.wksSetCell)
    return false;
  auto text = [&](int row, int col, const std::string& s) { g_wks.engine.wksSetCell(target, row, col, s.c_str(), WKS_TEXT); };
  auto number = [&](int row, int col, double v) { g_wks.engine.wksSetCell(target, row, col, &v, WKS_NUMBER); };
  text(0, 0, "Name");
  text(0, 1, "Counts");
  const std::vector<std::string> headers = TerritoryStatisticsHeaders(d, linked);
  // Columns 0 and 1 hold the name and the count, so headers[0] goes to column 2.
  for (size_t i = 0; i < headers.size(); ++i)
    text(0, static_cast<int>(i) + 2, headers[i]);
  // Territory 0 goes to row 1, below the headers. A null territory array leaves a sheet with the
  // header row alone.
  for (int t = 0; d.territories && t < d.numTerritories; ++t) {
    const TerritoryRecord& r = d.territories[t];
    // The name is a fixed-size field that may be full without a NUL, so its length is bounded by
    // the field.
    text(t + 1, 0, std::string(r.name, strnlen(r.name, sizeof r.name)));
    number(t + 1, 1, Count(d, t));
    // A territory without objects gives an empty row here: its name and a count of 0 are written,
    // and its cells from column 2 on are left untouched.
    const std::vector<double> row = TerritoryStatisticsRow(layer, d, t);
    for (size_t i = 0; i < row.size(); ++i)
      number(t + 1, static_cast<int>(i) + 2, row[i]);
  }
  return true;
}

LXWksDoc* ReportTerritoryStatistics(PlotLayer* layer, const TerritoryMapData& d, CWksDoc* linked)
{
  if (!linked)
    return nullptr;
  CWaitCursor wait;
  LXWksDoc* sheet = CreateLinkedWorksheet(false);
  if (!sheet)
    return nullptr;
  // A failed write gives the new sheet back before anything visible happens, so the zone records
  // dialog stays open and no window appears.
  if (!WriteTerritoryStatisticsToWorksheet(SheetOf(sheet), layer, d, linked)) {
    ReleaseWorksheet(sheet);
    return nullptr;
  }
  // the zone's records no longer stand beside the map's statistics
  if (g_zoneRecordsDlg)
    DestroyModelessDialog(g_zoneRecordsDlg);
  sheet->SetTitle("Territory Statistics");
  GetWorksheetWindows().Show(sheet, true);
  return sheet;
}

bool SaveTerritoryInfoToDataFile(PlotLayer* layer, CWksDoc* linked, const TerritoryMapData& d, std::string* path,
                                 CWnd* parent)
{
  int fr, fc, lr, lc;
  // Unlike the worksheet report, a map without territories is refused here, so no file with
  // headers alone is made.
  if (!d.territories || d.numTerritories < 1 || !UsedRange(linked, &fr, &fc, &lr, &lc))
    return false;
  LXWksDoc* sheet = CreateWorksheetDocument();
  if (!sheet)
    return false;
  // This reference keeps the sheet alive while it is filled and saved. The release at the end
  // balances it on success and failure alike, so there must be no return in between.
  AddWorksheetRef(sheet);
  const HWND cells = SheetOf(sheet);
  bool ok = WriteTerritoryStatisticsToWorksheet(cells, layer, d, linked);
  // The path is the caller's own string, so the caller sees the default name afterwards, even when
  // writing the sheet failed.
  if (path->empty())
    *path = "Territories.dat";
  if (ok)
    ok = SaveMapWorksheetFile(cells, path, parent);
  ReleaseWorksheet(sheet);
  return ok;
}

bool SaveTerritoryAssignments(PlotLayer* layer, const TerritoryMapData& d, CWksDoc* linked, bool saveNumber,
                              bool saveName, int pidColumn, int numberColumn, int nameColumn)
{
  int fr, fc, lr, lc;
  const HWND cells = SheetOf(linked);
  // A range whose last row lies above its first is treated like an unreadable one.
  if (!layer || !cells || !UsedRange(linked, &fr, &fc, &lr, &lc) || lr < fr) {
    SET_ERRLOC();
    ReportError(5233);
    return false;
  }
  // Each cell written is recorded for the command's undo step first.
  auto put = [&](int row, int column, const void* value, int type) {
    // The undo record reads the cell's old content, so it must precede the write below.
    RecordUndoLinkedCell(layer, cells, row, column);
    g_wks.engine.wksSetCell(cells, row, column, value, type);
  };
  // The headings replace whatever the first used row holds in the chosen columns.
  if (saveNumber)
    put(fr, numberColumn, "Territory Number", WKS_TEXT);
  if (saveName)
    put(fr, nameColumn, "Territory Name", WKS_TEXT);
  const int count = d.territories ? d.numTerritories : 0;
  // one pass over the ID column, not one search of it per object
  WorksheetIdIndex rows(linked, pidColumn, fr, lr);
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o || !o->IsBoundaryObject())
      continue;
    DL_Text* label = o->GetPIDLabel();
    const int n = GetObjectTerritory(o, count);
    if (!label || label->m_text.IsEmpty() || n < 0)
      continue;
    const char* id = static_cast<const char*>(label->m_text);
    int row = rows.Find(id);
    // An unknown ID is appended and also entered in the index. With a last row of 20 it gets row
    // 21; without the Add, a second object with the same ID would not find that row and would
    // append row 22.
    if (row < 0) {
      row = ++lr;
      put(row, pidColumn, id, WKS_TEXT);
      rows.Add(id, row);
    }
    if (saveNumber) {
      // Territory index 0 is written as 1. The value needs a variable of its own because put takes
      // a pointer to it.
      const double number = n + 1;
      put(row, numberColumn, &number, WKS_NUMBER);
    }
    if (saveName) {
      const TerritoryRecord& r = d.territories[n];
      const std::string name(r.name, strnlen(r.name, sizeof r.name));
      put(row, nameColumn, name.c_str(), WKS_TEXT);
    }
  }
  linked->SetModifiedFlag(true);
  return true;
}
