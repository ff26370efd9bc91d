// The steps the chart and cartogram map types share: the command's road
// through their sheet or dialog, the installation of a new record, the two
// drawing passes (the objects without their ID labels, then each boundary
// object's chart with the labels), and the test of a changed column range.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win/types.h"

class CDisplayList;
class CProgressGDC;
class CWnd;
class DisplayObject;
class MapTypeData;
class PlotLayer;

// The undo step "Map", the layer's preparation, then the runner (the sheet
// or dialog): the step is kept when it applied.
bool RunChartMapRoad(PlotLayer* layer, int (*prepare)(PlotLayer*), bool (*runner)(PlotLayer*));

// After an "&Apply" of a sheet or dialog that applied: the views redrawn,
// the open step kept and the next one opened as the command opened it.
void NextChartUndoStep(PlotLayer* layer);

// The data file of the pie and bar sheets' "Data file:" box: asks for a
// new data file and links it to the layer (in the sheet's open undo step);
// false when cancelled or unreadable, the layer then as it was. The
// program installs the data-file road of its data-link commands.
using ChartDataFileOpener = bool (*)(PlotLayer* layer, CWnd* parent);
void SetChartDataFileOpener(ChartDataFileOpener opener);
bool OpenChartDataFile(PlotLayer* layer, CWnd* parent);
// The data file of the density and cartogram dialogs' "Data file:" box:
// the data-file dialog starting at path; the worksheet chosen replaces the
// one held (its reference released) and path becomes its file. The layer
// takes it only when the dialog applies (LinkChosenWorksheet). False when
// cancelled or unreadable. The program installs its data-file dialog.
class LXWksDoc;
using MapDataFileChooser = bool (*)(CWnd* parent, std::string& path, LXWksDoc** worksheet);
void SetMapDataFileChooser(MapDataFileChooser chooser);
bool ChooseMapDataFile(CWnd* parent, std::string& path, LXWksDoc** worksheet);
// The dialog's "Data file:" box made an edit with its Open File button,
// showing the layer's data file and sheet.
class CFileNameEdit;
void ShowMapDataFileBox(CWnd* dialog, int boxId, std::unique_ptr<CFileNameEdit>* box, PlotLayer* layer);
// The box's Open File button: ChooseMapDataFile started at the held
// worksheet's file (else the layer's); the box then shows the file chosen.
bool ChooseDialogDataFile(CWnd* dialog, int boxId, PlotLayer* layer, LXWksDoc** worksheet);
// The combo box's selection at column's place in columns (none when absent).
void SelectColumnEntry(CWnd* dialog, int comboId, const std::vector<int>& columns, int column);
// The layer linked to the worksheet a dialog chose, with its file and no
// sheet name (recorded for undo; the layer gains a reference).
void LinkChosenWorksheet(PlotLayer* layer, LXWksDoc* worksheet);
// After a new data file: the columns of the chosen variables that the new
// worksheet holds too (its first column when it holds none of them), and
// the ID column kept when the worksheet holds it, else the layer's.
std::vector<int> ColumnsKeptByNewDataFile(PlotLayer* layer, const std::vector<int>& chosen, int* idColumn);
// The layer's data file and sheet as the box shows them ("path!sheet").
std::string ChartDataFileText(PlotLayer* layer);

// The record becomes the layer's (the old one to the undo journal), the
// data columns the given ones; objects, legends and the modified flag follow.
void InstallChartMapRecord(PlotLayer* layer, MapTypeData* record, int mapType, const std::vector<int>& columns);

// After DrawObjectsWithoutLabels (maps/MapTypeProtocol.h): every boundary
// object's chart and the ID labels, in list order.
void DrawChartsAndLabels(CDisplayList* list, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
                         const std::function<void(DisplayObject*)>& draw);

// The load branch: the record gets its type code, the layer its data file
// linked and its data columns the record's variables.
bool RebuildLoadedChartRecord(PlotLayer* layer, MapTypeData* record, int typeCode, const std::vector<int>& columns,
                              const char* dataPath);

// Installs a chart map type's drawing and protocol entries.
struct MapTypeEntries;
using ChartDrawProc = bool (*)(PlotLayer*, CProgressGDC*, const RECT*, bool, const struct InsetRecord*);
void RegisterChartMapType(int mapType, ChartDrawProc draw, const MapTypeEntries& entries);

// The current document's tables a chart draws with (null without one).
namespace vkc {
class CLineStyleTable;
class CFillPatternTable;
class CFontTable;
struct LABELFORMAT;
struct FONTBUNDLE;
}  // namespace vkc
struct ChartDocTables {
  const vkc::CLineStyleTable* lines = nullptr;
  const vkc::CFillPatternTable* fills = nullptr;
  const vkc::CFontTable* fonts = nullptr;
  const vkc::LABELFORMAT* number = nullptr;
};
ChartDocTables ChartTablesOf(PlotLayer* layer);

// The value sources of a chart's variables, made once for a drawing pass.
class MapValueSource;
class ChartValueSources {
 public:
  ChartValueSources(PlotLayer* layer, const std::vector<int>& columns);
  ~ChartValueSources();
  // Variable i's value for the object; false without one.
  bool Get(int i, DisplayObject* object, double* value);

 private:
  std::vector<std::unique_ptr<MapValueSource>> m_sources;
};

// True without a range, or when the range's columns hold one of the columns
// or the layer's ID column.
bool ChangedRangeConcerns(PlotLayer* layer, const std::vector<int>& columns, const void* changedRange);

// Texts measured on the program's reference context (the screen's) with
// the font as the drawing sets it: `font` at `height` logical units, the
// measure handed to `work` giving a text's width and height. Without the
// context, or where it cannot answer, a text is 0.6 of the height wide per
// character and the height high. The context is the program's one: one
// measurement at a time, from whichever thread.
using ChartTextMeasure = std::function<void(const std::string&, double*, double*)>;
void MeasureOnReferenceContext(const vkc::FONTBUNDLE& font, const vkc::CFontTable* fonts, double height,
                               const std::function<void(const ChartTextMeasure&)>& work);
