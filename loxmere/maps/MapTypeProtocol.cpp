// The shared parts of the thematic map types.
#include "maps/MapTypeProtocol.h"

#include <algorithm>
#include <map>
#include <string>

#include "VoDivUze3/TableCtl.h"
#include "afx/Exceptions.h"
#include "afx/Input.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "base/UndoEntries.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/LayerUndo.h"
#include "document/PlotLayer.h"
#include "link/WorksheetLinks.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "shell/DefaultSettings.h"
#include "core/Messages.h"
#include "view/DrawingContexts.h"
#include "thematic/MapTypeData.h"

namespace {

// Hooks that other parts of the program install. Each is null until then, and the functions below
// fall back to a default of their own.
LayerValueSourceFactory g_valueFactory = nullptr;
LayerColumnsHook g_columns = nullptr;
PrepareLayerHook g_prepare = nullptr;
PrepareLayerHook g_prepareAreas = nullptr;
void (*g_legendRefresh)(PlotLayer*) = nullptr;

// A layer without linked data.
class NoValues : public MapValueSource {
 public:
  // Answers every question with "nothing", so callers run into their usual no-value branches and
  // need no null test.
  bool HasData() const override { return false; }
  CDisplayList* GetObjects() const override { return nullptr; }
  bool GetObjectValue(DisplayObject*, double*) override { return false; }
  int GetRowCount() override { return 0; }
  bool GetRowValue(int, double*) override { return false; }
  std::string GetColumnLetters() const override { return {}; }
};

}  // namespace

// Hands back the previous factory, so that a caller can put it back afterwards; the other setters
// that return a hook work the same way.
LayerValueSourceFactory SetLayerValueSourceFactory(LayerValueSourceFactory factory)
{
  const LayerValueSourceFactory old = g_valueFactory;
  g_valueFactory = factory;
  return old;
}

// Never returns null: without a factory, or when the factory gives none, the source is an empty
// one.
std::unique_ptr<MapValueSource> MakeLayerValueSource(PlotLayer* layer, int idColumn, int variableColumn)
{
  if (g_valueFactory)
    if (std::unique_ptr<MapValueSource> source = g_valueFactory(layer, idColumn, variableColumn))
      return source;
  return std::make_unique<NoValues>();
}

namespace {
LinkedDataCheck g_linkedDataCheck = nullptr;
}  // namespace

LinkedDataCheck SetLinkedDataCheck(LinkedDataCheck check)
{
  const LinkedDataCheck old = g_linkedDataCheck;
  g_linkedDataCheck = check;
  return old;
}

// Checks that at least one object of the wanted kind has a value in the column, and reports the
// message with the column's letters otherwise. A null worksheet means the layer's own data.
bool RequireLinkedData(PlotLayer* layer, LXWksDoc* worksheet, int idColumn, int column, LinkedObjects objects,
                       int message)
{
  CWaitCursor wait;
  std::unique_ptr<MapValueSource> values = worksheet ? MakeSheetValueSource(layer, worksheet, idColumn, column)
                                                     : MakeLayerValueSource(layer, idColumn, column);
  bool found = false;
  // An installed check decides alone; the value source is then needed only for the column letters
  // in the message.
  if (g_linkedDataCheck) {
    found = g_linkedDataCheck(layer, worksheet, idColumn, column, objects);
  } else if (CDisplayList* list = layer ? layer->GetDisplayList() : nullptr) {
    // One object with a value is enough, so the walk stops at the first.
    for (POSITION pos = list->GetHeadPosition(); pos && !found;) {
      DisplayObject* o = list->GetNextObject(pos);
      const bool examined = objects == LinkedObjects::Areas    ? o->m_kind == DOK_AREA
                            : objects == LinkedObjects::Curves ? o->m_kind == DOK_CURVE
                                                               : o->IsBoundaryObject();
      double v;
      found = examined && values->GetObjectValue(o, &v);
    }
  }
  if (found)
    return true;
  const std::string letters = values->GetColumnLetters();
  SET_ERRLOC();
  ReportError(message, letters.c_str());
  return false;
}

// Null stands for the layer's own worksheet, the form in which MakeChosenValueSource and
// GetChosenColumns expect the choice. Without a layer the result is null too.
LXWksDoc* ChosenWorksheet(PlotLayer* layer, LXWksDoc* pageWorksheet)
{
  return layer && pageWorksheet != layer->GetLinkedWorksheet() ? pageWorksheet : nullptr;
}

std::unique_ptr<MapValueSource> MakeChosenValueSource(PlotLayer* layer, LXWksDoc* chosen, int idColumn,
                                                      int variableColumn)
{
  return chosen ? MakeSheetValueSource(layer, chosen, idColumn, variableColumn)
                : MakeLayerValueSource(layer, idColumn, variableColumn);
}

std::vector<LayerColumn> GetChosenColumns(PlotLayer* layer, LXWksDoc* chosen)
{
  return chosen ? GetSheetColumns(chosen) : GetLayerColumns(layer);
}

LayerColumnsHook SetLayerColumnsHook(LayerColumnsHook hook)
{
  const LayerColumnsHook old = g_columns;
  g_columns = hook;
  return old;
}

std::vector<LayerColumn> GetLayerColumns(PlotLayer* layer)
{
  return g_columns ? g_columns(layer) : std::vector<LayerColumn>();
}

// Keeps each column the new list still has and replaces the others. Both stay as they are when the
// list is empty.
void KeepColumnsOf(const std::vector<LayerColumn>& columns, int* idColumn, int* variable)
{
  const auto has = [&](int column) {
    return std::any_of(columns.begin(), columns.end(), [&](const LayerColumn& c) { return c.column == column; });
  };
  if (columns.empty())
    return;
  // The ID column is settled first, because the search for a variable must avoid it.
  if (!has(*idColumn))
    *idColumn = columns.front().column;
  if (has(*variable))
    return;
  *variable = columns.front().column;
  // Takes the first numeric column that is not the ID, else the first column of all. With columns
  // 0 (text), 1 and 2 (numeric) and neither old column present, the ID becomes 0 and the variable
  // 1.
  for (const LayerColumn& c : columns)
    if (c.numeric && c.column != *idColumn) {
      *variable = c.column;
      break;
    }
}

PrepareLayerHook SetPrepareLayerHook(PrepareLayerHook hook)
{
  const PrepareLayerHook old = g_prepare;
  g_prepare = hook;
  return old;
}

// Without a hook a layer counts as ready, 1, when it has at least one object, and gives -1
// otherwise.
int PrepareLayerForMap(PlotLayer* layer)
{
  if (g_prepare)
    return g_prepare(layer);
  return layer && layer->GetDisplayList() && !layer->GetDisplayList()->IsEmpty() ? 1 : -1;
}

PrepareLayerHook SetPrepareAreaLayerHook(PrepareLayerHook hook)
{
  const PrepareLayerHook old = g_prepareAreas;
  g_prepareAreas = hook;
  return old;
}

int PrepareAreaLayerForMap(PlotLayer* layer)
{
  if (g_prepareAreas)
    return g_prepareAreas(layer);
  if (!layer || !layer->GetDisplayList())
    return -1;
  // For maps of areas other objects are not enough: the list must hold an area.
  return layer->GetDisplayList()->FindArea(false) ? 1 : -1;
}

// Callers cast the result to the record class of the type, so a record with another typeId must
// come back as null.
const MapTypeData* GetLayerRecordOfType(PlotLayer* layer, int typeCode)
{
  const MapTypeData* record = layer ? layer->GetMapTypeData() : nullptr;
  return record && record->typeId == typeCode ? record : nullptr;
}

LayerDrawingKeys ReadLayerDrawingKeys(PlotLayer* layer)
{
  // One shared lock covers the three reads, so they belong together even while another thread
  // changes the layer under the same mutex.
  std::shared_lock<std::shared_mutex> lock(MapRecordMutex());
  LayerDrawingKeys keys;
  keys.idColumn = layer->m_idColumn;
  keys.valueMin = layer->m_valueMin;
  keys.valueMax = layer->m_valueMax;
  return keys;
}

// Takes over the record, so callers pass a released pointer. The old record and the old map type
// go into the open undo step before they are replaced.
void InstallLayerRecord(PlotLayer* layer, MapTypeData* record, int mapType)
{
  {
    MapDataAutomationScope automation(layer->MapTypeDataSlot(), layer);
    MapRecordWriteScope lock;
    // Recorded also when the slot is empty, so that undo takes the new
    // record out again.
    MapTypeData** slot = layer->MapTypeDataSlot();
    // When the call returns false, the slot is emptied here before SetMapTypeData receives the new
    // record.
    if (!UndoableDeleteOwnedRecord(slot))
      *slot = nullptr;
    layer->SetMapTypeData(record);
    // Recorded before SetMapType overwrites it, so the step holds the old type.
    RecordUndoValue(&layer->m_mapType);
    layer->SetMapType(static_cast<WORD>(mapType));
  }
  // Taken only after the block, when the write scope has ended and both the record and the map
  // type are in place.
  SnapshotLayerForDrawing(layer);
}

void LegendLayout::Add(const LegendItem& item)
{
  // The first item sets the bounds instead of joining them. Otherwise the empty rectangle would
  // count as a point: an item from 100 to 200 would give bounds from 0 to 200.
  if (items.empty() && bounds.left == bounds.right && bounds.top == bounds.bottom) {
    bounds = item.rect;
  } else {
    bounds.left = std::min(bounds.left, item.rect.left);
    bounds.top = std::min(bounds.top, item.rect.top);
    bounds.right = std::max(bounds.right, item.rect.right);
    bounds.bottom = std::max(bounds.bottom, item.rect.bottom);
  }
  items.push_back(item);
}

// Without a measuring function the width is estimated at 0.6 of the height for each character: 6
// characters at height 100 give 360.
int LegendLayout::MeasureText(const std::string& text, int height) const
{
  return measureText ? measureText(text.c_str(), height) : static_cast<int>(0.6 * height * static_cast<double>(text.size()));
}

// Converts points to page units, 72 to the inch, with 10 points when there is no font: a 12 point
// font gives a sixth of g_logPerInch.
int LegendTextHeight(const FONTBUNDLE* itemFont)
{
  return static_cast<int>(g_logPerInch * (itemFont ? itemFont->height : 10.0) / 72.0);
}

// Adds nothing and returns false when the layer has no linked data; the line graph legend gives up
// on that.
bool AddLegendColumnCaption(LegendLayout* layout, PlotLayer* layer, int variableColumn, int x, int y, int textHeight)
{
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, variableColumn);
  if (!values->HasData())
    return false;
  LegendItem caption;
  caption.kind = LegendItem::CAPTION;
  caption.text = values->GetColumnCaption();
  caption.rect = RECT{x, y, x + layout->MeasureText(caption.text, textHeight), y + textHeight};
  layout->Add(caption);
  return true;
}

void SetLegendRefreshHook(void (*hook)(PlotLayer* layer)) { g_legendRefresh = hook; }

void RefreshLayerLegends(PlotLayer* layer)
{
  if (g_legendRefresh)
    g_legendRefresh(layer);
}

// Leaves the undo step open. EndMapDialogRoad or ContinueMapUndoStep closes it, and the extent and
// ID column must be recorded before the dialog changes them.
void BeginMapUndoStep(PlotLayer* layer)
{
  BeginUndo(7328);  // "Map"
  RecordUndoValue(&layer->m_extent);
  RecordUndoValue(&layer->m_idColumn);
}

namespace {

// The data link of a layer as its map dialog opened (or last applied): the
// pages of some sheets link another data file at once, which a dialog left
// without applying gives back. The worksheet keeps one reference meanwhile.
struct DialogLink {
  LXWksDoc* worksheet = nullptr;
  DWORD connection[2] = {0, 0};
  std::string path, sheet;
  int idColumn = 0;
};
// An entry lives from RecordMapClassesForUndo until EndMapDialogRoad; each holds one worksheet
// reference that ForgetDialogLink gives back.
std::map<const PlotLayer*, DialogLink> g_dialogLinks;

void ForgetDialogLink(const PlotLayer* layer)
{
  auto it = g_dialogLinks.find(layer);
  if (it == g_dialogLinks.end())
    return;
  // The pointer is copied out first, since erasing the entry destroys the link it is read from.
  LXWksDoc* worksheet = it->second.worksheet;
  g_dialogLinks.erase(it);
  ReleaseWorksheet(worksheet);
}

void RememberDialogLink(PlotLayer* layer)
{
  // Drops an earlier entry of the same layer, whose worksheet reference would otherwise never be
  // released.
  ForgetDialogLink(layer);
  DialogLink& link = g_dialogLinks[layer];
  link.worksheet = layer->GetLinkedWorksheet();
  AddWorksheetRef(link.worksheet);
  link.connection[0] = layer->m_dbConnection[0];
  link.connection[1] = layer->m_dbConnection[1];
  link.path = layer->m_dataPath;
  link.sheet = layer->m_sheetName;
  link.idColumn = layer->m_idColumn;
}

// A dialog that did not apply: the layer's data link as it was.
void RestoreDialogLink(PlotLayer* layer)
{
  auto it = g_dialogLinks.find(layer);
  if (it == g_dialogLinks.end())
    return;
  const DialogLink& link = it->second;
  // Links again only when the worksheet or the data path differs from what was remembered.
  if (layer->GetLinkedWorksheet() != link.worksheet || link.path != layer->m_dataPath) {
    // This second reference goes to the layer with the link; the entry's own is released
    // separately by ForgetDialogLink.
    AddWorksheetRef(link.worksheet);  // the layer's
    layer->SetLinkedWorksheet(link.worksheet, link.connection[0], link.connection[1], link.sheet.c_str(),
                              link.path.c_str(), true);
    layer->m_idColumn = link.idColumn;
  }
}

}  // namespace

// The second half of the undo step that BeginMapUndoStep opened. It also remembers the data link,
// so it has to run before a page of the dialog can link another file.
void RecordMapClassesForUndo(PlotLayer* layer)
{
  RecordUndoValue(&layer->m_mapType);
  RecordUndoValue(&layer->m_nDataColumns);
  // The whole array is saved as bytes, not just the columns m_nDataColumns counts.
  RecordUndoBytes(layer->m_dataColumns, static_cast<int>(sizeof layer->m_dataColumns));
  RememberDialogLink(layer);
}

void EndMapDialogRoad(PlotLayer* layer, bool keep)
{
  // the map's automation object belonged to the map before the dialog
  if (keep)
    DropAutomationObject(layer->GetMapTypeData());
  else
    RestoreDialogLink(layer);
  // Only after RestoreDialogLink, which reads the entry this removes.
  ForgetDialogLink(layer);
  EndUndo(keep);
  if (CPlotDoc* doc = layer->GetDocument())
    doc->InvalidateViews(nullptr);
}

// Closes the step of an Apply and opens the next one for the dialog that stays open. The data link
// is remembered anew, so leaving the dialog later goes back to the applied state and not to the
// one it opened with.
void ContinueMapUndoStep(PlotLayer* layer)
{
  DropAutomationObject(layer->GetMapTypeData());
  if (CPlotDoc* doc = layer->GetDocument())
    doc->InvalidateViews(nullptr);
  EndUndo(true);
  BeginMapUndoStep(layer);
  RecordMapClassesForUndo(layer);
}

// Accepts cell and heading clicks of the given table; a heading click comes out as row -1. For
// other notices it returns false and leaves the outputs unset.
bool ClassTableClick(LPARAM lParam, int tableId, int* row, int* column, UINT* keys)
{
  const auto* notice = reinterpret_cast<const vkc::NMTABLECELL*>(lParam);
  if (!notice || notice->hdr.idFrom != static_cast<UINT_PTR>(tableId) ||
      (notice->hdr.code != vkc::TCN_CELLCLICK && notice->hdr.code != vkc::TCN_COLUMNCLICK))
    return false;
  *row = notice->hdr.code == vkc::TCN_COLUMNCLICK ? -1 : notice->row;
  *column = notice->column;
  *keys = notice->keys;
  return true;
}

bool RebuildLoadedMapRecord(PlotLayer* layer, MapTypeData* record, int typeCode, int variableColumn,
                            const char* dataPath)
{
  if (!record)
    return false;
  // Set before the data is linked, so GetLayerRecordOfType finds the record by its type even when
  // linking fails.
  record->typeId = typeCode;
  if (!EnsureLayerDataLinked(layer, dataPath))
    return false;
  // The layer's own column list is rebuilt from the record, which here has a single variable.
  layer->m_nDataColumns = 1;
  layer->m_dataColumns[0] = static_cast<WORD>(variableColumn);
  SnapshotLayerForDrawing(layer);
  return true;
}

// An argument of 0 or more wins, and negative means "choose". The variable then falls back to the
// layer's first data column, and after that to the first numeric column other than the ID; it
// stays -1 when there is none.
void ChooseNewMapColumns(PlotLayer* layer, int idColumn, int variableColumn, int* pid, int* variable)
{
  // The layer's column is the value when the program runs non-interactively, and the default
  // handed to the settings lookup otherwise.
  int32_t id = layer->m_idColumn;
  if (idColumn >= 0)
    id = idColumn;
  else if (!g_nonInteractive)
    GetDefSetInt(DS_datPID, layer->m_idColumn, id, DSCHECK_GE, 0, 0);
  *pid = id;
  int v = variableColumn;
  if (v < 0) {
    v = layer->m_nDataColumns > 0 ? layer->m_dataColumns[0] : -1;
    if (v < 0)
      for (const LayerColumn& c : GetLayerColumns(layer))
        if (c.numeric && c.column != id) {
          v = c.column;
          break;
        }
  }
  *variable = v;
}

// False only when the progress call asks to stop, so the caller can leave out the rest of its
// pass; a missing list counts as drawn.
bool DrawObjectsWithoutLabels(CDisplayList* list, CProgressGDC* dc, const RECT* rect, bool selectedOnly)
{
  if (!list)
    return true;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    // Legends, scales and ID labels are left out. The rectangle test uses the object's bounds, and
    // a null rectangle lets every position through.
    if (!o || o->m_kind == DOK_LEGEND || o->m_kind == DOK_SCALE || o->IsIDLabel() || (selectedOnly && !o->IsSelected()) ||
        (rect && !RectsIntersect(&o->m_bounds, rect)))
      continue;
    o->Draw(dc);
    // Asked after each object drawn, so a long list can be stopped midway; skipped objects do not
    // ask.
    if (dc->CallProgress())
      return false;
  }
  return true;
}
