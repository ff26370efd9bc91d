// What every thematic map type shares: where a layer's values come from,
// the lock that lets a drawing thread copy a layer's parameter record while
// the user-interface thread replaces it, and the legend layout the map types
// add their legend items to.
#pragma once

#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "afx/Exceptions.h"
#include "base/Undo.h"
#include "geom/Rect.h"
#include "maps/Classification.h"
#include "win/win.h"

class CWnd;
class PlotLayer;
class MapTypeData;

// ---- Values of a layer's variable -----------------------------------------

// Makes the value source of a layer's variable: the object's row found by
// its ID in the ID column, the cell of the variable column. Installed by the
// data-linking side; without one a layer has no data.
using LayerValueSourceFactory = std::unique_ptr<MapValueSource> (*)(PlotLayer* layer, int idColumn,
                                                                    int variableColumn);
LayerValueSourceFactory SetLayerValueSourceFactory(LayerValueSourceFactory factory);
// Never null: a source without data when nothing is installed.
std::unique_ptr<MapValueSource> MakeLayerValueSource(PlotLayer* layer, int idColumn, int variableColumn);

// The columns of the layer's worksheet as the map dialogs list them: column
// numbers with their labels ("Column A: Name"), and whether the column holds
// numbers; installed by the data-linking side (none without it).
struct LayerColumn {
  int column = 0;
  std::string label;
  bool numeric = false;
};
using LayerColumnsHook = std::vector<LayerColumn> (*)(PlotLayer* layer);
LayerColumnsHook SetLayerColumnsHook(LayerColumnsHook hook);
std::vector<LayerColumn> GetLayerColumns(PlotLayer* layer);

// The same from a worksheet the layer does not link yet (the one a map
// dialog picked, which the layer takes only when the dialog applies): the
// values of the layer's objects found in it, and its columns.
class LXWksDoc;
std::unique_ptr<MapValueSource> MakeSheetValueSource(PlotLayer* layer, LXWksDoc* worksheet, int idColumn,
                                                     int variableColumn);
std::vector<LayerColumn> GetSheetColumns(LXWksDoc* worksheet);
// A sheet's view of the two: `chosen` is the worksheet its data page took
// when the layer does not link that one yet, else null (the layer's).
LXWksDoc* ChosenWorksheet(PlotLayer* layer, LXWksDoc* pageWorksheet);
std::unique_ptr<MapValueSource> MakeChosenValueSource(PlotLayer* layer, LXWksDoc* chosen, int idColumn,
                                                      int variableColumn);
std::vector<LayerColumn> GetChosenColumns(PlotLayer* layer, LXWksDoc* chosen);
// "Global data" asks that some object of the layer has a number in the
// column: any boundary object, the areas only or the curves only, the rows
// of the worksheet (null: the layer's) found through the ID column. Without
// one the message (5098 or 5122, with the column's letters) and false. The
// data-linking side installs the linked-data checks of the worksheets (two
// passes, shown in the status bar); without them the values the layer's
// value source gives.
enum class LinkedObjects { Boundaries, Areas, Curves };
using LinkedDataCheck = bool (*)(PlotLayer* layer, LXWksDoc* worksheet, int idColumn, int column,
                                 LinkedObjects objects);
LinkedDataCheck SetLinkedDataCheck(LinkedDataCheck check);
bool RequireLinkedData(PlotLayer* layer, LXWksDoc* worksheet, int idColumn, int column, LinkedObjects objects,
                       int message = 5098);
// After another data file: the ID column and the variable stay when the
// new columns hold them; else the ID column is the first column and the
// variable the first numeric one other than the ID column (the first column
// when none is numeric).
void KeepColumnsOf(const std::vector<LayerColumn>& columns, int* idColumn, int* variable);

// The step every map type takes before its dialog (boundaries imported and
// data linked): 1 ready, 0 failed, -1 cancelled. Installed by the import
// side; without it a layer with objects is ready.
using PrepareLayerHook = int (*)(PlotLayer* layer);
PrepareLayerHook SetPrepareLayerHook(PrepareLayerHook hook);
int PrepareLayerForMap(PlotLayer* layer);
// The same for the map types that need areas.
PrepareLayerHook SetPrepareAreaLayerHook(PrepareLayerHook hook);
int PrepareAreaLayerForMap(PlotLayer* layer);

// Values and columns from the layers' linked worksheets, and the refresh of
// thematic layers when their worksheet changes (the program's sources).
void InstallWorksheetValueSources();

// A class table as a worksheet file: the headings ">=Minimum", "<Maximum",
// "Percentage", "Count", "Name", then one row per class (map types 1081,
// 1086, 1087, 1089, 1091, 1094; another is an internal error). An empty
// path becomes the map type's default name ("HatchMapClasses.dat" ...); the
// worksheet's "Save As" asks for the file and format unless an automation
// call runs. False for no classes, when no worksheet can be made, when the
// dialog is cancelled and when the file could not be written.
bool SaveClassTableToWorksheet(int mapType, const void* classes, int count, std::string* path, CWnd* parent);
// A windowless sheet written under the path: during an automation call in
// the format of the path's extension (delimited data when it names none),
// else through the worksheet's "Save As" with the path proposed, which
// gives back the path chosen. False when cancelled or not written.
bool SaveMapWorksheetFile(HWND cells, std::string* path, CWnd* parent);
// The map types' entries, the program's value sources and the map commands
// (1080 base map, 1081 hatch map, 1082 dot density map) of the map window;
// once.
void InstallMapTypes();

// ---- The steps every map type shares ---------------------------------------

// The two halves of a map edit's undo step "Map": opened with the layer's
// extent and ID column; then the map type and data columns of the layer.
void BeginMapUndoStep(PlotLayer* layer);
void RecordMapClassesForUndo(PlotLayer* layer);

// The load branch of a map type's create-or-edit entry: the layer's record
// must be of the type's class (false otherwise); it gets its type code, the
// layer its data file linked and its data columns the record's variable.
bool RebuildLoadedMapRecord(PlotLayer* layer, MapTypeData* record, int typeCode, int variableColumn,
                            const char* dataPath);

// The dialog road of a map command: undo step, preparation (prepare), the
// dialog, Apply on OK, the step kept only when Apply succeeded, the views
// invalidated; a step left open by an exception is dropped. Dialog:
// BeginUndoStep, RecordClassesForUndo, DoModal, AppliedOnOK, Apply.
template <class Dialog>
bool RunMapDialogRoad(Dialog& dialog, PlotLayer* layer, int (*prepare)(PlotLayer*));
void EndMapDialogRoad(PlotLayer* layer, bool keep);
// After an Apply that changed the layer: the views are redrawn, the step
// ends kept and the next one begins, so that the dialog's later changes
// are an undo step of their own.
void ContinueMapUndoStep(PlotLayer* layer);
// The cell a click notice of a dialog's class table (the table control of
// that id) names, row -1 for a heading; false for any other notice.
bool ClassTableClick(LPARAM notice, int tableId, int* row, int* column, UINT* keys);

// ---- Records read by drawing threads ---------------------------------------

// The records' lock (document/LayerDraw.h, where the document takes it for
// the map type's dispatch and for undo): drawing threads hold it shared
// while they copy a layer's record; the user-interface thread holds it
// exclusively while it installs or releases one (MapRecordWriteScope).
std::shared_mutex& MapRecordMutex();
class MapRecordWriteScope {
 public:
  MapRecordWriteScope() : m_lock(MapRecordMutex()) {}

 private:
  std::unique_lock<std::shared_mutex> m_lock;
};

// What a drawing pass reads of the layer besides its record: the ID column
// and the layer's value limits, read under the shared lock.
struct LayerDrawingKeys {
  int idColumn = 0;
  double valueMin = 0.0;
  double valueMax = 0.0;
};
LayerDrawingKeys ReadLayerDrawingKeys(PlotLayer* layer);
// Runs f with the records' lock held exclusively: the interface thread
// changing what drawing threads read (a layer's ID column, value limits).
template <class F>
void WithMapRecordsLocked(F f)
{
  MapRecordWriteScope lock;
  f();
}

// The layer's record when it is of the type code, else null.
const MapTypeData* GetLayerRecordOfType(PlotLayer* layer, int typeCode);

// A private copy of the layer's record for one drawing pass, made by copy
// (record -> new copy) under the shared lock; null when the layer has no
// record of the type or the copy failed. The copy must not touch the undo
// journal (it runs on a drawing thread).
template <class T, class CopyFn>
std::unique_ptr<T> CopyRecordForDrawing(PlotLayer* layer, int typeCode, CopyFn copy)
{
  std::shared_lock<std::shared_mutex> lock(MapRecordMutex());
  const auto* record = static_cast<const T*>(GetLayerRecordOfType(layer, typeCode));
  if (!record)
    return nullptr;
  try {
    return std::unique_ptr<T>(copy(*record));
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  return nullptr;
}

// Installs a new record on the layer for its map type: the old one goes to
// the undo journal (or is freed without an open transaction), the layer's
// map type becomes mapType.
void InstallLayerRecord(PlotLayer* layer, MapTypeData* record, int mapType);

// Reads, on the interface thread, what the layer's map type will draw from
// its worksheet (its objects' values of the layer's data columns, a flow
// map's rows), for the drawing threads: the worksheet engine answers the
// interface thread only. Done by InstallLayerRecord and after loading;
// nothing without the worksheet sources (InstallWorksheetValueSources).
void SnapshotLayerForDrawing(PlotLayer* layer);

// ---- Legends ----------------------------------------------------------------

struct LegendItem {
  enum Kind { CAPTION, BOX, CIRCLE, TEXT, SYMBOL, LINE, AREA } kind = TEXT;
  RECT rect = {0, 0, 0, 0};  // page units
  std::vector<GPOINT> points;  // areas: the closed outline (page units)
  FILLBUNDLE fill;           // boxes and circles
  LINEBUNDLE line;           // their outline
  MARKERBUNDLE marker;       // symbols (drawn at the rectangle's centre)
  std::string text;          // captions and texts
  bool rightAligned = false;
  // Texts: degrees counter-clockwise. A text turned by -90 reads downward
  // from the middle of the rectangle's top, by 90 upward from the middle of
  // its bottom (left-aligned, centred across); other turns are about the
  // rectangle's centre.
  double angle = 0.0;
};

// The layout the map types' legend entries fill: the legend's options (the
// LEG_ bits of the layer's legend appearance), sample and column counts and
// number format, the start position, the gap, and the bounds the items
// enlarge.
struct LegendLayout {
  WORD options = 0;
  int columns = 1;
  int samples = 3;
  LABELFORMAT numberFormat;
  bool boxesByText = false;  // box size and row step from the text height
  bool hideCaption = false;  // no caption line naming the variable
  POINT start = {0, 0};
  int gap = 0;
  RECT bounds = {0, 0, 0, 0};
  std::vector<LegendItem> items;
  // The width of a text in page units at the item height (null: an
  // estimate of 0.6 of the height a character).
  int (*measureText)(const char* text, int height) = nullptr;

  // Adds an item and grows the bounds by its rectangle.
  void Add(const LegendItem& item);
  // The width of a text at the height.
  int MeasureText(const std::string& text, int height) const;
};

// The height of legend texts in page units: the item font's points.
int LegendTextHeight(const FONTBUNDLE* itemFont);
// The caption line naming the variable's column at (x, y); false when the
// layer has no data.
bool AddLegendColumnCaption(LegendLayout* layout, PlotLayer* layer, int variableColumn, int x, int y, int textHeight);

// The legends of the layer are rebuilt (the legend object's own issue);
// installed by it, nothing until then.
void SetLegendRefreshHook(void (*hook)(PlotLayer* layer));
void RefreshLayerLegends(PlotLayer* layer);

// The ID and variable columns of a new map: the given ones, else the stored
// ID column (datPID, unless an automation call runs) and the layer's first
// data column or its first numeric column other than the ID column.
void ChooseNewMapColumns(PlotLayer* layer, int idColumn, int variableColumn, int* pid, int* variable);

// The objects of the list other than legends, scales and ID labels (kinds
// 10 and 11) that meet rect, only selected ones with selectedOnly; false
// when the progress callback stopped the drawing.
class CDisplayList;
class CProgressGDC;
bool DrawObjectsWithoutLabels(CDisplayList* list, CProgressGDC* dc, const RECT* rect, bool selectedOnly);

template <class Dialog>
bool RunMapDialogRoad(Dialog& dialog, PlotLayer* layer, int (*prepare)(PlotLayer*))
{
  CUndoStepGuard guard;
  dialog.BeginUndoStep();
  const int ready = prepare(layer);
  bool result = ready == -1;
  bool keep = false;
  if (ready >= 1) {
    dialog.RecordClassesForUndo();
    if (dialog.DoModal() == IDOK && dialog.AppliedOnOK()) {
      result = dialog.Apply();
      keep = result;
    } else {
      result = true;
    }
  }
  EndMapDialogRoad(layer, keep);
  return result;
}
