// The values of the thematic maps from the layers' linked worksheets: the
// object's row by its primary ID, the variable's cell; the columns the map
// dialogs list; and the refresh of thematic layers after their worksheet
// changed.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "afx/CommonDialogs.h"
#include "core/Messages.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "maps/FlowMap.h"
#include "maps/MapTypeProtocol.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/SharedRecords.h"
#include "worksheet/WksFileDialogs.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksLibrary.h"

namespace {

// True only for a cell the engine reports as WKS_NUMBER; text, an empty cell, a null sheet or an
// engine without wksGetCell give false. *out is written on success only, so callers must test the
// result before using it.
bool CellNumber(HWND sheet, int row, int col, double* out)
{
  double v = 0;
  if (!sheet || !g_wks.engine.wksGetCell || g_wks.engine.wksGetCell(sheet, row, col, &v, sizeof v) != WKS_NUMBER)
    return false;
  *out = v;
  return true;
}

// Reads the worksheet live at each call, and so belongs on the interface thread. The used row
// range is fixed in the constructor; rows added to the sheet later are not seen by an existing
// object.
class WorksheetValues : public MapValueSource {
 public:
  WorksheetValues(PlotLayer* layer, LXWksDoc* worksheet, int idColumn, int column)
      : m_layer(layer), m_worksheet(worksheet), m_idColumn(idColumn), m_column(column)
  {
    if (!m_worksheet)
      return;
    int fc, lc;
    // Without a used extent the range is made empty by putting the last row one before the first,
    // for example 0 and -1, which GetRowCount turns into 0.
    if (!GetUsedExtent(m_worksheet, &m_firstRow, &fc, &m_lastRow, &lc))
      m_lastRow = m_firstRow - 1;
    // A first row without a number in the column is its heading.
    double v;
    // With used rows 0 to 10 and text in row 0, the range becomes 1 to 10 and GetRowCount gives
    // 10. The test looks at this column only, so two columns of one sheet can start at different
    // rows.
    if (m_lastRow >= m_firstRow && !CellNumber(SheetOf(m_worksheet), m_firstRow, m_column, &v))
      ++m_firstRow;
  }
  // A layer without a worksheet still has data when its flags say that the values sit in the
  // objects or in a lookup table; GetObjectValue then takes that road.
  bool HasData() const override { return m_worksheet != nullptr || (m_layer->GetFlags() & (PLF_OBJECT_VALUES | PLF_LOOKUP_VALUES)); }
  CDisplayList* GetObjects() const override { return m_layer->GetDisplayList(); }
  bool GetObjectValue(DisplayObject* object, double* value) override
  {
    // Here the ID column and the row range play no part, as there is no sheet to search.
    if (!m_worksheet)
      return VariableValueFromObjectOrTable(object, m_column, value);
    return VariableValue(object, m_worksheet, m_idColumn, m_column, value, m_firstRow, m_lastRow);
  }
  int GetRowCount() override { return m_worksheet ? std::max(0, m_lastRow - m_firstRow + 1) : 0; }
  // Rows count from 0 at the first data row: with a heading in sheet row 0, row 0 here is sheet
  // row 1. The row is not checked against GetRowCount.
  bool GetRowValue(int row, double* value) override
  {
    return CellNumber(SheetOf(m_worksheet), m_firstRow + row, m_column, value);
  }
  std::string GetColumnLetters() const override
  {
    char letters[3];
    return ColumnNumberToLetters(m_column, letters);
  }
  std::string GetColumnCaption() const override
  {
    char label[256];
    ColumnLabel(m_worksheet, m_column, label);
    return label;
  }

 private:
  PlotLayer* m_layer;
  LXWksDoc* m_worksheet;
  int m_idColumn;
  int m_column;
  int m_firstRow = 0;
  int m_lastRow = -1;
};

// What drawing threads read instead of the worksheet: the worksheet engine
// answers the interface thread only, so the values of a thematic layer's
// objects and the rows of its flows table are read there when its record is
// installed or rebuilt, and drawing threads take them from here.
std::thread::id g_interfaceThread;

// Filled by SnapshotLayerForDrawing and then published as a pointer to const, so readers need no
// lock for its contents. A change means a new snapshot in its place, never an edit of a published
// one. The object pointers serve as lookup keys.
struct DrawingSnapshot {
  // by (ID column, value column): each object's value
  std::map<std::pair<int, int>, std::unordered_map<const DisplayObject*, double>> values;
  std::map<std::pair<int, int>, std::string> captions;
  // by (start, end, value column): the rows of the flows table
  std::map<std::tuple<int, int, int>, std::vector<std::tuple<std::string, std::string, double>>> rows;
};
// Guards the map of snapshots, not what they hold; it is held just long enough to find, replace or
// erase an entry.
std::mutex g_snapshotMutex;
std::map<const PlotLayer*, std::shared_ptr<const DrawingSnapshot>> g_snapshots;

// Until InstallWorksheetValueSources has stored a thread, the id is the default one and every
// thread counts as the interface thread, so all reads go to the worksheet.
bool OnInterfaceThread()
{
  return g_interfaceThread == std::thread::id() || std::this_thread::get_id() == g_interfaceThread;
}

// The shared pointer is copied under the lock, so the caller keeps its snapshot alive even if the
// interface thread replaces it a moment later. Null when the layer has none.
std::shared_ptr<const DrawingSnapshot> SnapshotOf(const PlotLayer* layer)
{
  std::lock_guard<std::mutex> lock(g_snapshotMutex);
  auto it = g_snapshots.find(layer);
  return it == g_snapshots.end() ? nullptr : it->second;
}

// Stands in for WorksheetValues on a drawing thread. m_values points into the snapshot, so
// m_snapshot must be held as long as this object is used.
class SnapshotValues : public MapValueSource {
 public:
  SnapshotValues(PlotLayer* layer, int idColumn, int column)
      : m_layer(layer), m_snapshot(SnapshotOf(layer)), m_key(idColumn, column)
  {
    // A column pair that was never read leaves m_values null. HasData then reports false, which
    // MakeWorksheetValues uses to choose the other source.
    if (m_snapshot) {
      auto it = m_snapshot->values.find(m_key);
      m_values = it == m_snapshot->values.end() ? nullptr : &it->second;
    }
  }
  bool HasData() const override { return m_values != nullptr; }
  CDisplayList* GetObjects() const override { return m_layer->GetDisplayList(); }
  bool GetObjectValue(DisplayObject* object, double* value) override
  {
    if (!m_values)
      return false;
    auto it = m_values->find(object);
    if (it == m_values->end())
      return false;
    *value = it->second;
    return true;
  }
  // A snapshot keeps values by object, not by row, so row access is empty here; the rows of flow
  // maps come through SnapshotFlowRows.
  int GetRowCount() override { return 0; }
  bool GetRowValue(int, double*) override { return false; }
  std::string GetColumnLetters() const override
  {
    char letters[3];
    return ColumnNumberToLetters(m_key.second, letters);
  }
  std::string GetColumnCaption() const override
  {
    // The empty iterator only gives the conditional its type when there is no snapshot. The next
    // line tests m_snapshot first, so it is never compared.
    auto it = m_snapshot ? m_snapshot->captions.find(m_key) : decltype(m_snapshot->captions.end()){};
    return m_snapshot && it != m_snapshot->captions.end() ? it->second : "Column " + GetColumnLetters();
  }

 private:
  PlotLayer* m_layer;
  std::shared_ptr<const DrawingSnapshot> m_snapshot;
  std::pair<int, int> m_key;
  const std::unordered_map<const DisplayObject*, double>* m_values = nullptr;
};

// The installed LayerValueSourceFactory. The interface thread always gets live values; another
// thread gets the snapshot if it holds this pair of ID and value columns.
std::unique_ptr<MapValueSource> MakeWorksheetValues(PlotLayer* layer, int idColumn, int column)
{
  if (!OnInterfaceThread()) {
    auto snapshot = std::make_unique<SnapshotValues>(layer, idColumn, column);
    if (snapshot->HasData())
      return snapshot;
    // a column nothing read for drawing (a map type that installs its
    // record otherwise): read as before
  }
  return std::make_unique<WorksheetValues>(layer, layer->GetLinkedWorksheet(), idColumn, column);
}

std::vector<LayerColumn> WorksheetColumns(PlotLayer* layer)
{
  return GetSheetColumns(layer ? layer->GetLinkedWorksheet() : nullptr);
}

// The rows of a flows table: start ID, end ID and value cells of the used
// rows (a heading row without a number in the value column left out).
class WorksheetFlowRows : public FlowRowSource {
 public:
  // Finds the rows as WorksheetValues does, with the heading test on the value column: the ID
  // columns may hold text in every row and would tell nothing.
  WorksheetFlowRows(LXWksDoc* worksheet, int start, int end, int value)
      : m_sheet(SheetOf(worksheet)), m_start(start), m_end(end), m_value(value)
  {
    int fc, lc;
    if (!GetUsedExtent(worksheet, &m_first, &fc, &m_last, &lc))
      m_last = m_first - 1;
    double v;
    if (m_last >= m_first && !CellNumber(m_sheet, m_first, m_value, &v))
      ++m_first;
  }
  int GetRowCount() override { return std::max(0, m_last - m_first + 1); }
  // False when either ID text cannot be read or the value cell holds no number. The strings may
  // already have been overwritten by then, so a caller may use the outputs only after true.
  bool GetRow(int row, std::string* a, std::string* b, double* value) override
  {
    char text[257];
    const int r = m_first + row;
    if (!g_wks.engine.wksGetCellText || !g_wks.engine.wksGetCellText(m_sheet, r, m_start, text, sizeof text))
      return false;
    *a = text;
    if (!g_wks.engine.wksGetCellText(m_sheet, r, m_end, text, sizeof text))
      return false;
    *b = text;
    return CellNumber(m_sheet, r, m_value, value);
  }

 private:
  HWND m_sheet;
  int m_start, m_end, m_value;
  int m_first = 0, m_last = -1;
};

// The flows rows a drawing thread reads: the snapshot's.
class SnapshotFlowRows : public FlowRowSource {
 public:
  // The rows pointer leads into the snapshot, which is why the shared pointer is taken along and
  // kept.
  SnapshotFlowRows(std::shared_ptr<const DrawingSnapshot> snapshot,
                   const std::vector<std::tuple<std::string, std::string, double>>* rows)
      : m_snapshot(std::move(snapshot)), m_rows(rows)
  {
  }
  int GetRowCount() override { return static_cast<int>(m_rows->size()); }
  bool GetRow(int row, std::string* a, std::string* b, double* value) override
  {
    // No range check: the row must lie from 0 to GetRowCount() - 1.
    const auto& r = (*m_rows)[static_cast<size_t>(row)];
    *a = std::get<0>(r);
    *b = std::get<1>(r);
    *value = std::get<2>(r);
    return true;
  }

 private:
  std::shared_ptr<const DrawingSnapshot> m_snapshot;
  const std::vector<std::tuple<std::string, std::string, double>>* m_rows;
};

// Unlike MakeWorksheetValues this can return null, namely when neither a snapshot table for the
// three columns nor a linked worksheet is found.
std::unique_ptr<FlowRowSource> MakeWorksheetFlowRows(PlotLayer* layer, int start, int end, int value)
{
  if (!OnInterfaceThread()) {
    std::shared_ptr<const DrawingSnapshot> snapshot = SnapshotOf(layer);
    auto it = snapshot ? snapshot->rows.find({start, end, value}) : decltype(snapshot->rows.end()){};
    if (snapshot && it != snapshot->rows.end())
      return std::make_unique<SnapshotFlowRows>(snapshot, &it->second);
  }
  LXWksDoc* worksheet = layer ? layer->GetLinkedWorksheet() : nullptr;
  if (!worksheet)
    return nullptr;
  return std::make_unique<WorksheetFlowRows>(worksheet, start, end, value);
}

// Called after a worksheet change. Both roads run the document's dispatch; the result tells
// whether the layer had a map to rebuild.
bool RefreshThematicLayer(PlotLayer* layer, const WksRange* range)
{
  const MapTypeEntries* entries = FindMapTypeEntries(layer->GetMapType());
  // Left out are map types without an update entry, layers still loading, and layers being edited,
  // except that in non-interactive mode an edited layer is refreshed too.
  if (!entries || !entries->update || IsLoadingMapLayer(layer) || (IsEditingMapLayer(layer) && !g_nonInteractive)) {
    // no map to rebuild: the dispatch still shows the changed row in the
    // data manager
    UpdateMapForWorksheetChange(layer, range);
    return false;
  }
  // the map, its legends and the modified mark as the document's dispatch
  // does them after a worksheet change
  UpdateMapForWorksheetChange(layer, range);
  // a client's map object reads its classes from its own copy, which takes
  // the changed values too (during automation calls only: its guard drops
  // the undo history)
  if ((g_errFlags & ERRF_AUTOMATION) && layer->GetMapTypeData() && layer->GetMapTypeData()->automationObject) {
    layer->GetMapTypeData()->automationObject->ApplyEdit();
    // The dispatch above ran before ApplyEdit, so the legend entries are refreshed again after it.
    RefreshLayerLegendEntries(layer);
  }
  return true;
}

// The cells of one class row: lower, upper, percentage, count, name.
struct ClassRow {
  double lower, upper, percentage, count;
  std::string name;
};

// Fits any class record with min, max, percentage, count and a name that is a char array, since
// sizeof must give its full length. The buffer is zeroed and one byte longer, so a name that fills
// the array without a terminator still ends properly.
template <class Class>
ClassRow RowOf(const Class& c)
{
  char name[sizeof c.name + 1] = {};
  std::memcpy(name, c.name, sizeof c.name);
  return {c.min, c.max, static_cast<double>(c.percentage), static_cast<double>(c.count), name};
}

// Null marks a map type without a class table. The list must agree with the switch in
// SaveClassTableToWorksheet, whose default case takes what is left, 1091, as TerritoryClass.
const char* DefaultClassFileName(int mapType)
{
  switch (mapType) {
    case 1081: return "HatchMapClasses.dat";
    case 1086: return "PrismMapClasses.dat";
    case 1087: return "PinMapClasses.dat";
    case 1089: return "FlowMapClasses.dat";
    case 1091: return "TerritoryMapClasses.dat";
    case 1094: return "VectorMapClasses.dat";
    default: return nullptr;
  }
}

}  // namespace

// Skips the thread test of MakeWorksheetValues and always reads live, so it is for the interface
// thread. A null worksheet is allowed and leads to the object or lookup values.
std::unique_ptr<MapValueSource> MakeSheetValueSource(PlotLayer* layer, LXWksDoc* worksheet, int idColumn,
                                                     int variableColumn)
{
  return std::make_unique<WorksheetValues>(layer, worksheet, idColumn, variableColumn);
}

std::vector<LayerColumn> GetSheetColumns(LXWksDoc* worksheet)
{
  std::vector<LayerColumn> out;
  int fr, fc, lr, lc;
  if (!worksheet || !GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return out;
  // The first used row may hold headings, so the second decides whether a column is numeric: rows
  // 0 to 10 probe row 1, a single row 0 probes itself. One cell speaks for the whole column.
  const int probe = lr > fr ? fr + 1 : fr;
  for (int c = fc; c <= lc; ++c) {
    LayerColumn column;
    column.column = c;
    char label[256];
    ColumnLabel(worksheet, c, label);
    column.label = label;
    double v;
    column.numeric = CellNumber(SheetOf(worksheet), probe, c, &v);
    out.push_back(column);
  }
  return out;
}

bool SaveClassTableToWorksheet(int mapType, const void* classes, int count, std::string* path, CWnd* parent)
{
  if (count <= 0 || !classes)
    return false;
  const char* defaultName = DefaultClassFileName(mapType);
  // Tested before the classes are cast and before a worksheet exists, so an unknown type leaves
  // nothing to release.
  if (!defaultName) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  std::vector<ClassRow> rows;
  for (int i = 0; i < count; ++i) {
    // The array arrives untyped and the map type alone picks the record class, whose size sets the
    // step from one element to the next. The caller must pass an array of the matching class.
    switch (mapType) {
      case 1081: rows.push_back(RowOf(static_cast<const HatchClass*>(classes)[i])); break;
      case 1086:
      case 1094: rows.push_back(RowOf(static_cast<const ValueClass*>(classes)[i])); break;
      case 1087: rows.push_back(RowOf(static_cast<const MarkerClass*>(classes)[i])); break;
      case 1089: rows.push_back(RowOf(static_cast<const FlowClass*>(classes)[i])); break;
      default: rows.push_back(RowOf(static_cast<const TerritoryClass*>(classes)[i])); break;
    }
  }
  LXWksDoc* sheet = CreateWorksheetDocument();
  if (!sheet)
    return false;
  // The reference is held until ReleaseWorksheet below. The save result is therefore kept in a
  // variable first, so that the sheet is released after a failure as well.
  AddWorksheetRef(sheet);
  const HWND cells = SheetOf(sheet);
  const char* headings[] = {">=Minimum", "<Maximum", "Percentage", "Count", "Name"};
  for (int c = 0; c < 5; ++c)
    g_wks.engine.wksSetCell(cells, 0, c, headings[c], WKS_TEXT);
  for (size_t r = 0; r < rows.size(); ++r) {
    // The order must match the headings. Class r goes to sheet row r + 1 because row 0 holds the
    // headings: three classes fill rows 1 to 3.
    const double numbers[] = {rows[r].lower, rows[r].upper, rows[r].percentage, rows[r].count};
    for (int c = 0; c < 4; ++c)
      g_wks.engine.wksSetCell(cells, static_cast<int>(r) + 1, c, &numbers[c], WKS_NUMBER);
    g_wks.engine.wksSetCell(cells, static_cast<int>(r) + 1, 4, rows[r].name.c_str(), WKS_TEXT);
  }
  // This changes the caller's string, and the default name stays in it even when the save then
  // fails.
  if (path->empty())
    *path = defaultName;
  // A cancelled dialog or a failed save (reported by the worksheet library)
  // is no success: the caller, an automation client too, learns that no
  // file was written.
  const bool saved = SaveMapWorksheetFile(cells, path, parent);
  ReleaseWorksheet(sheet);
  return saved;
}

bool SaveMapWorksheetFile(HWND cells, std::string* path, CWnd* parent)
{
  // No dialog may appear here, so the path is used exactly as given and the extension chooses the
  // format.
  if (g_nonInteractive) {
    int format = GetExportFormatFromExtension(path->c_str());
    if (format <= 0)
      format = 1;
    return SaveWorksheetFile(cells, path->c_str(), format, "");
  }
  // Path and format are set before the dialog opens, as the dialog works on the sheet's own
  // settings.
  if (g_wks.engine.wksSetPath)
    g_wks.engine.wksSetPath(cells, path->c_str());
  if (g_wks.engine.wksSetFileFormat)
    g_wks.engine.wksSetFileFormat(cells, 1);
  if (!SaveWorksheetAs(cells, parent, true))
    return false;
  // The user may have chosen another name, so the path is read back from the sheet. If the engine
  // gives none, the caller's path stays as proposed.
  char chosen[512] = "";
  if (g_wks.engine.wksGetPath && g_wks.engine.wksGetPath(cells, chosen, sizeof chosen) && chosen[0])
    *path = chosen;
  return true;
}

// Does its reading without the snapshot lock and takes it only to publish, so drawing threads wait
// for a pointer swap and not for the worksheet. On any other thread it does nothing.
void SnapshotLayerForDrawing(PlotLayer* layer)
{
  if (!layer || !OnInterfaceThread())
    return;
  LXWksDoc* worksheet = layer->GetLinkedWorksheet();
  CDisplayList* list = layer->GetDisplayList();
  // With the entry gone, drawing threads fall back to WorksheetValues, which without a worksheet
  // takes the values from the objects or the lookup table.
  if (!worksheet || !list || layer->GetMapType() == MAP_BASE) {
    std::lock_guard<std::mutex> lock(g_snapshotMutex);
    g_snapshots.erase(layer);
    return;
  }
  // the columns read before stay (undo may bring their record back)
  auto snapshot = std::make_shared<DrawingSnapshot>();
  // A full copy, because drawing threads may still be reading the published one.
  if (std::shared_ptr<const DrawingSnapshot> old = SnapshotOf(layer))
    *snapshot = *old;
  const int idColumn = layer->m_idColumn;
  // The second bound keeps the loop inside the array should the count be larger than its capacity.
  for (int i = 0; i < layer->m_nDataColumns && i < static_cast<int>(sizeof layer->m_dataColumns / sizeof(WORD)); ++i) {
    const int column = layer->m_dataColumns[i];
    WorksheetValues values(layer, layer->GetLinkedWorksheet(), idColumn, column);
    auto& byObject = snapshot->values[{idColumn, column}];
    // The entry may come from the old snapshot; without clearing, an object that lost its value
    // would go on being drawn with the former one.
    byObject.clear();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      double v;
      // areas, curves and points: the objects the map types give values
      if (o->m_kind <= DOK_POINT && values.GetObjectValue(o, &v))
        byObject[o] = v;
    }
    snapshot->captions[{idColumn, column}] = values.GetColumnCaption();
  }
  // The layer's ID column serves as the start column. The key must be the same three columns that
  // MakeWorksheetFlowRows is asked for, or a drawing thread will not find the table.
  if (const auto* flow = dynamic_cast<const FlowMapData*>(layer->GetMapTypeData())) {
    WorksheetFlowRows rows(worksheet, idColumn, flow->endColumnPID, flow->varColumn);
    auto& table = snapshot->rows[{idColumn, flow->endColumnPID, flow->varColumn}];
    table.clear();
    // Unreadable rows are left out, so positions close up: if sheet rows 1 to 5 are read and row 3
    // has no number, entry 2 of the table is sheet row 4.
    for (int r = 0; r < rows.GetRowCount(); ++r) {
      std::string a, b;
      double v;
      if (rows.GetRow(r, &a, &b, &v))
        table.emplace_back(a, b, v);
    }
  }
  std::lock_guard<std::mutex> lock(g_snapshotMutex);
  g_snapshots[layer] = std::move(snapshot);
}

namespace {

// The given worksheet goes before the layer's linked one, so a dialog can test a sheet the layer
// has not taken yet. The last return is reached only by a value outside the enum.
bool WorksheetHasLinkedData(PlotLayer* layer, LXWksDoc* worksheet, int idColumn, int column, LinkedObjects objects)
{
  CWksDoc* sheet = worksheet ? worksheet : (layer ? layer->GetLinkedWorksheet() : nullptr);
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  switch (objects) {
    case LinkedObjects::Boundaries: return ObjectHasLinkedData(column, list, sheet, idColumn);
    case LinkedObjects::Areas: return ObjectsHaveLinkedData(column, list, sheet, idColumn);
    case LinkedObjects::Curves: return CurvesHaveLinkedData(column, list, sheet, idColumn);
  }
  return false;
}

}  // namespace

void InstallWorksheetValueSources()
{
  SetLinkedDataCheck(WorksheetHasLinkedData);
  // Must run on the interface thread and before drawing threads start, since the id is a plain
  // variable read without a lock. From here on OnInterfaceThread tells the threads apart.
  g_interfaceThread = std::this_thread::get_id();
  SetLayerValueSourceFactory(MakeWorksheetValues);
  SetLayerColumnsHook(WorksheetColumns);
  SetFlowRowSourceFactory(MakeWorksheetFlowRows);
  SetWorksheetChangeHandler(RefreshThematicLayer);
}
