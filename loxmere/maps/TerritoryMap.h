// The territory map (map type 1091, record TerritoryMapData): the boundary
// objects of a layer grouped into numbered territories, each with a name, a
// fill and statistics of chosen worksheet columns. An object's territory is
// the 0-based index held in its value slot; user-visible numbers are
// 1-based and "None" stands for no territory.
//
// Here: the territory number of an object, the territory and class arrays,
// interpolated fills, statistics and their texts, assignment by M x N grid
// cells and by data classes, the drawing of the layer and of one object, the
// legend entries, the symbol rectangle, the update after a data change and
// the commands that move selected objects into a territory or select a
// territory's objects.
#pragma once

#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "win/types.h"

class CDisplayList;
class CPlotDoc;
class CProgressGDC;
class DisplayObject;
class PlotLayer;
class TerritoryMapData;
struct InsetRecord;
struct LegendLayout;
struct TerritoryClass;

// Territory flags (TerritoryMapData::flags).
enum : WORD {
  TF_GLOBAL_DATA = 0x1,       // classes from all rows of the class column
  TF_USER_LIMITS = 0x2,       // values outside [user minimum, maximum] get no class
  TF_GEO_SUMMARY = 0x4,       // the geographical summary in lists and outputs
  TF_GEO_AFTER_STATS = 0x8,   // the summary after the statistics
  TF_MARK_OUTSIDE = 0x10,     // outside objects take allOthersFill; "All Others" legend row
  TF_BY_CLASSES = 0x20,       // territories are the classes of the class column
};
// Draw types.
enum : WORD { TER_DRAW_AREA = 0, TER_DRAW_CIRCLE = 1, TER_DRAW_SQUARE = 2 };
// Statistic kinds (TerritoryMapData::statsShown).
enum : WORD {
  TER_STAT_SUM = 0, TER_STAT_SUM_PERCENT = 1, TER_STAT_MIN = 2, TER_STAT_MAX = 3, TER_STAT_RANGE = 4,
  TER_STAT_MEAN = 5, TER_STAT_STDDEV = 6,
};
constexpr int kTerritoryStatKinds = 7;
constexpr int kGeoSummaryValues = 8;
// At most this many classes, as many as there may be territories.
constexpr int kMaxTerritoryClasses = 1000;

// Caption of a statistic kind ("Sum" ... "Std Dev"); "" for another.
const char* TerritoryStatCaption(int kind);
// Caption of summary value i ("Left Limit" ... "Total Area").
const char* TerritoryGeoCaption(int i);

// ---- Territory number of an object -------------------------------------------

// The territory a value slot names among count territories, -1 for none:
// below -2^31 none; else truncated to an int (clamped), valid in 0..count-1.
int TerritoryOfValue(double value, int count);
// The object's territory (-1: none, or not a boundary object).
int GetObjectTerritory(DisplayObject* object, int count);
// Writes n (-1.0 for none) into the object's value slot, its old value
// recorded for undo when recordUndo is set; false without a slot.
bool SetObjectTerritory(DisplayObject* object, int n, bool recordUndo);

// ---- Records -------------------------------------------------------------------

// The defaults of a new map: from the settings, or the fixed values while an
// automation call runs (no flags, one "Sum", blue to red spectra).
void LoadTerritoryDefaults(TerritoryMapData* data);
// Rebuilds the territory array with count records (1..1000; another count
// is an internal error), skipping the removed index (-1: none); kept
// records copy everything, new ones are "Territory %d" with the spectra's
// colours at j / count. An out-of-range active territory becomes -1.
void InitTerritoryRecords(TerritoryMapData* data, int count, int removed);
// Every territory i of n takes the base fill with the spectra's colours at
// i / (n - 1) (0 for one territory).
bool InterpolateTerritoryFills(TerritoryMapData* data);
// The class array resized to count (1..100): kept classes stay, new ones
// are "Class %d" with limits 0 (user-defined classes: the stored limits).
void InitTerritoryClasses(TerritoryMapData* data, int count);
// The stored limits of a class ("Class%dMinMax" in "Territory Classes").
bool ReadClassMinMaxSetting(int index, double* minimum, double* maximum);
bool WriteClassMinMaxSetting(int index, double minimum, double maximum);
// The stored fill of a territory ("Fill%d" in "Territory Classes", the
// text form over the document's fill patterns); false when none is stored
// or it cannot be read.
bool ReadTerritoryFillSetting(CPlotDoc* doc, int index, FILLBUNDLE* fill);
bool WriteTerritoryFillSetting(CPlotDoc* doc, int index, const FILLBUNDLE& fill);
// The chosen statistics' kinds, slot by slot ("Stats%d", all seven slots).
void WriteTerritoryStatsSetting(const TerritoryMapData& data);

// ---- The objects a sheet works on ------------------------------------------------

// The layer's boundary objects (visible ones only unless the layer shows
// the theme of hidden objects), with the union of their bounds.
struct TerritorySnapshot {
  std::vector<DisplayObject*> objects;
  RECT bounds = {0, 0, 0, 0};
  bool empty = true;  // no bounds
};
TerritorySnapshot TakeTerritorySnapshot(PlotLayer* layer);
// Every object's value slot, in snapshot order, and back.
std::vector<double> SaveTerritoryNumbers(const TerritorySnapshot& snapshot);
void RestoreTerritoryNumbers(const TerritorySnapshot& snapshot, const std::vector<double>& saved);

// ---- Statistics ----------------------------------------------------------------

// Recomputes every territory's statistics of the record's columns over the
// layer's boundary objects (values by the PID column; -1: the layer's), its
// bounds and the sums of its objects' length and area information values.
// The result: the sum over territories of the largest value count among its
// columns. 0 with columns and not quiet reports 5098 for the first column.
int ComputeTerritoryStatistics(PlotLayer* layer, int pidColumn, TerritoryMapData* data, bool quiet);
// The value of chosen statistic optionIndex for a territory and column.
double TerritoryStatValue(const TerritoryMapData& data, int territory, int optionIndex, int column);
// Its text: "Sum %" as "%.2f" with a leading "0" below 10, else "%.14lG".
std::string FormatTerritoryStatValue(int optionIndex, int territory, int column, const TerritoryMapData& data);
// The 8 summary values of a territory in the document's coordinate display
// units (summary corners through the layer's document).
void TerritoryGeoSummary(PlotLayer* layer, const TerritoryMapData& data, int territory, double out[8]);
// "%.14lG" of a summary value.
std::string FormatTerritoryNumber(double value);

// ---- Assignment ----------------------------------------------------------------------

// M x N grid cells over the snapshot's bounds: column c the largest k with
// left + w k <= x (0 left of the bounds), row r from the top likewise, the
// territory c + M r. Clears TF_BY_CLASSES and rebuilds the territories.
void AssignTerritoriesToGridCells(const TerritorySnapshot& snapshot, int columns, int rows, TerritoryMapData* data);
// The class of v (-1: none): min <= v < max, the last class also v = max.
int FindTerritoryClass(const TerritoryMapData& data, double v);
// One object's territory from its class-column value (PID column and the
// layer's worksheet); -1 and false without a value, outside the user limits
// or without a class.
bool AssignTerritoryByClass(PlotLayer* layer, int pidColumn, TerritoryMapData* data, DisplayObject* object,
                            bool recordUndo);
// Counts objects per class (hidden ones included) within [minimum, maximum]
// with user limits; percentages of the total.
void CountObjectsInTerritoryClasses(PlotLayer* layer, int pidColumn, double minimum, double maximum,
                                    TerritoryMapData* data);
// Classes of classVarColumn by the record's method; with user limits the
// first minimum and last maximum become the limits; then the counts. True
// when the method found data. adjustCount lets the standard-deviation
// method change the class count.
bool ClassifyTerritoryMap(PlotLayer* layer, int pidColumn, TerritoryMapData* data, double minimum,
                          double maximum, bool adjustCount, bool quiet, double* interval = nullptr,
                          struct DataStatistics* stats = nullptr);
// User-defined classes in order and inside the user limits (with
// TF_USER_LIMITS); else message 5071 with the class number (the class count
// for the user maximum) and false.
bool ValidateUserClasses(const TerritoryMapData& data, double userMin, double userMax);
// Sets TF_BY_CLASSES, makes one territory per class and assigns every
// snapshot object by its class; the statistics result.
int AssignTerritoriesByClasses(PlotLayer* layer, int pidColumn, TerritoryMapData* data,
                               const TerritorySnapshot& snapshot);
// Re-assigns the layer's objects from the worksheet (data: the layer's
// record or an edit copy) with undo recording; false (and the layer a base
// map) when re-classification failed.
bool AssignTerritoriesFromWorksheet(PlotLayer* layer, TerritoryMapData* data);
// Takes out territory `removed` of the layer's objects (number -1) and moves
// the numbers above it down by one, recorded for undo.
void RenumberObjectsAfterDelete(PlotLayer* layer, int removed);

// ---- Protocol entries ------------------------------------------------------------------

bool EditTerritoryMap(bool load, PlotLayer* layer, const char* dataPath);
bool DrawTerritoryMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
                      const InsetRecord* inset);
bool BuildTerritoryMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont);
bool GetTerritoryMapSymbolRect(PlotLayer* layer, DisplayObject* object, RECT* out);
bool UpdateTerritoryMap(PlotLayer* layer, const void* changedRange);
// One object of a territory layer; false when it was drawn as itself.
void DrawTerritoryObject(PlotLayer* layer, DisplayObject* object, const TerritoryMapData& data, CProgressGDC* dc);
void DrawTerritorySymbol(DisplayObject* object, CProgressGDC* dc, const TerritoryMapData& data,
                         const FILLBUNDLE& fill);
// The layer's territory record, or null.
TerritoryMapData* GetTerritoryData(PlotLayer* layer);

// The interactive branch of EditTerritoryMap (the sheet installs it).
void SetTerritoryMapDialogRunner(bool (*run)(PlotLayer* layer, const char* dataPath));
// What the territory manager does when a territory layer changes (the
// manager installs it): refresh for a document and mark stale.
struct TerritoryManagerHooks {
  void (*refresh)(bool update) = nullptr;
  void (*markStale)() = nullptr;
  void (*show)() = nullptr;  // first territory map: the manager is shown
};
TerritoryManagerHooks SetTerritoryManagerHooks(const TerritoryManagerHooks& hooks);
const TerritoryManagerHooks& GetTerritoryManagerHooks();
// Sets statsStale of the current document's active territory layer.
void MarkTerritoryStatisticsStale();
void RegisterTerritoryMap();
// The territory commands of the map window (once).
void InstallTerritoryCommands();

// ---- Commands 1275 and 1279 ------------------------------------------------------------

// The selected boundary objects of the current document's active territory
// layer go into the territory (one undo step "Map"); false when nothing
// changed.
bool AddSelectedObjectsToTerritory(int territory);
// Selects every boundary object of the territory; the number selected.
int SelectObjectsInTerritory(int territory);
// Commands 1277 (Add: one more territory) and 1276 (Delete: the active
// territory, or the last one when none is active; its objects leave, those
// above move down), one undo step "Map"; false when nothing changed.
bool AddOrDeleteTerritory(bool add);
// The active layer's territory record when commands 1275 and 1279 apply.
TerritoryMapData* ActiveTerritoryData(bool forEditing);
