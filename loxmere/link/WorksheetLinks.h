// The links between map layers and worksheet documents: the reference
// count of a linked worksheet, attaching and detaching it, finding the
// layers and documents that use it, the update of linked layers when its
// cells change, and the layer data files (link, relink from a search
// folder, reload, unlink).
//
// A layer's data worksheet and location worksheet each hold one reference.
// A worksheet a layer no longer holds is closed when nothing else holds it.
// A link change is recorded for undo; Undo links the recorded file again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

class CPlotDoc;
class CWnd;
class LXWksDoc;
class PlotLayer;
struct WksRange;

// --- References -------------------------------------------------------------------
int GetWorksheetRefCount(const LXWksDoc* worksheet);
void AddWorksheetRef(LXWksDoc* worksheet);
// Drops one reference; at 0 a worksheet without windows is deleted and one
// with windows has its frames closed (a modified sheet is offered for saving
// first).
void ReleaseWorksheet(LXWksDoc* worksheet);

// A new worksheet document (through the program's worksheet windows,
// WorksheetWindows.h), without a window.
LXWksDoc* CreateWorksheetDocument();
// A new worksheet with one reference, shown in a window on request.
LXWksDoc* CreateLinkedWorksheet(bool show);
// The worksheet documents open now (the template's and this library's own).
std::vector<LXWksDoc*> OpenWorksheets();

// --- Layers and documents ---------------------------------------------------------
std::vector<CPlotDoc*> OpenMapDocuments();
int CountWorksheetLinks(const LXWksDoc* worksheet);
// The layer whose data worksheet it is: in the document (null: each map
// document in turn, the active layer first); with a layer given only it.
PlotLayer* FindDataLayerOfWorksheet(CPlotDoc* doc, const LXWksDoc* worksheet, PlotLayer* layer);
PlotLayer* FindLocationLayerOfWorksheet(CPlotDoc* doc, const LXWksDoc* worksheet);
// The first map document one of whose layers links the worksheet, else the
// first whose undo or redo journal refers to it (a removed layer that Undo
// gives back with its worksheet).
CPlotDoc* FindWorksheetDocument(const LXWksDoc* worksheet);
// Whether any map document's undo or redo journal refers to the worksheet.
bool IsReferencedByUndo(const LXWksDoc* worksheet);

// Makes the worksheet the layer's data worksheet (one more reference; the
// previous one released; recorded for undo) and updates the layer.
void AttachWorksheetToLayer(LXWksDoc* worksheet, PlotLayer* layer, const char* dataPath, const char* sheetName);
// Removes the worksheet from the layer; a data link makes the layer a base map.
bool DetachWorksheetFromLayer(LXWksDoc* worksheet, PlotLayer* layer);
// Detaches it from every layer of every map document, each document in one
// undo step "Data File".
void DetachFromAllLayers(LXWksDoc* worksheet);

// --- Updates after a change of cells -----------------------------------------------
// What rebuilds a layer's thematic map after its worksheet changed (the map
// types install it); true when it changed something. Null: nothing changes.
using WorksheetChangeHandler = bool (*)(PlotLayer* layer, const WksRange* range);
void SetWorksheetChangeHandler(WorksheetChangeHandler handler);
// Updates the unlocked layers linked to the worksheet in every map
// document, each document's changes in one undo step "Map".
void NotifyLinkedLayers(LXWksDoc* worksheet, const WksRange* range);
void UpdateLayerFromWorksheet(PlotLayer* layer);

// --- Data files -------------------------------------------------------------------
// Reads a data file into a worksheet with import options ("Sheet=...") in
// the format given (-3: by its extension, else by its content), replacing
// its cells only on success; false when it cannot be read. The worksheet
// files' reader unless another is installed (null: that one again).
using DataFileReadFn = bool (*)(LXWksDoc* worksheet, const char* path, const char* options, int format);
void SetDataFileReader(DataFileReadFn reader);
DataFileReadFn GetDataFileReader();
// Reads the file into the worksheet (its cells replaced only when the read
// succeeds), stores its path with the sheet and makes the file name the title.
bool ReadDataFileWithOptions(LXWksDoc* worksheet, const char* path, const char* options, int format = -3);
// Before a user's read of one data file: its format settled (by its
// extension, else by its content, else the user names it in "Import File
// Types"), the sheet of a workbook picked, and the import options of the
// format asked ("Data Import Options" for a text file whose extension does
// not name a text form), with "Sheet=" and the sheet appended. A database
// file needs none of it. False when the user refused a question.
bool SettleDataFileImport(CWnd* parent, const char* path, int* format, char* sheetName, int sheetSize,
                          char* options, int optionsSize);
// The stored path of the worksheet's sheet ("" none).
void GetWorksheetPath(const LXWksDoc* worksheet, char* buffer, int size);
// An open worksheet showing the file (path compared without case; the sheet
// name too when given).
LXWksDoc* FindOpenWorksheetByPath(const char* path, const char* sheetName);

// Links a known data file (or location file) to the layer: an open
// worksheet of that path is shared, a file missing at its path is looked
// for in the search folder, else the user is asked for a new path (5139).
// path: 256 characters, may be changed.
// options and format: those a user's settling gave (null, -3: "Sheet=" and
// the sheet name, the format by the file).
bool LinkDataFileToLayer(PlotLayer* layer, CWnd* parent, char* path, const char* sheetName,
                         const char* searchFolder, bool location, const char* options = nullptr,
                         int format = -3);
// After Yes to 5139: the user names the file again (the program's data-file
// dialog and the column dialog); true when the layer was linked to it.
// path (256, emptied) gets the new path. Null: no new path can be chosen.
using NewDataPathFn = bool (*)(PlotLayer* layer, CWnd* parent, char* path, bool location);
void SetNewDataPathHandler(NewDataPathFn handler);
// The layer's data worksheet read again from the sheet's stored path (or
// the layer's data path when that is gone); linked layers are updated.
bool ReloadLayerData(PlotLayer* layer);
// "Unlink Data": the layer becomes a base map in one undo step "Data File".
bool DetachLayerDataFile(PlotLayer* layer);
// "WorkSheet": the layer's worksheet shown (a new one when it has none,
// filled with the objects' IDs and attributes when empty).
int ShowLayerWorksheet(PlotLayer* layer);
void WriteObjectAttributesToWorksheet(PlotLayer* layer);

// The location columns of a layer (its location ID, X and Y columns).
enum LocationColumn { LOCATION_ID = 0, LOCATION_X = 1, LOCATION_Y = 2 };
int32_t& LayerLocationColumn(PlotLayer* layer, LocationColumn which);
// Sorts the rows below a header row (a first used row without numbers) by
// the location ID column, over all used columns, and clears the modified
// flag: the binary search of the row lookup relies on this order.
bool SortLocationWorksheet(LXWksDoc* worksheet, int idColumn);

// Fills the layer services and the save hook of the document library.
void InstallLinkServices();

// Merges the files one below the other into the worksheet at (row, col):
// they are read into a sheet of their own first, so that a file that cannot
// be read leaves the worksheet as it was; the merged block then overwrites
// the cells under it and leaves the others. Linked layers are updated.
// With takePath the worksheet stores the last file's path.
// options and format: of a single file the user's settling gave.
bool MergeDataFiles(LXWksDoc* worksheet, const std::vector<std::string>& paths, int row, int col, bool takePath,
                    const char* options = "", int format = -3);

// Reads data files into a worksheet the user has open (the Open command in
// its window): the worksheet a layer links is never changed in place: the
// layer gets a new worksheet (so that Undo gives the old one back); a
// worksheet no layer links is read into itself. An open worksheet of the
// file is shared instead of read. Several files are merged one below the
// other. With merge, the files' block goes in at the sheet's active cell
// and the cells the worksheet held stay where they were (those the block
// covers excepted). False when nothing could be read (the links as they
// were).
// window: the worksheet's window whose active cell takes the block (null:
// the worksheet's sheet).
bool ReadIntoWorksheet(LXWksDoc* worksheet, const std::vector<std::string>& paths, bool merge = false,
                       HWND window = nullptr);
// Copies the cells (fr, fc)-(lr, lc) of one sheet, empty ones included, to
// another with (fr, fc) at (row, col), as one engine action of the target.
bool CopySheetBlock(HWND from, HWND to, int fr, int fc, int lr, int lc, int row, int col);
