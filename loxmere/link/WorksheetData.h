// Worksheet data made from the map and the map's use of a worksheet: counts
// of each unique value of a column, counts of the points within each area,
// the rows of the selected objects in a new worksheet, the rows no linked
// object uses and their deletion.
#pragma once

class CWksDoc;
class DisplayObject;
class LXWksDoc;
class PlotLayer;

// The row's ID-column text equals (with case, untrimmed) the text of one of
// the layer's PID labels, the worksheet being the layer's data worksheet.
bool RowHasMatchingObject(const LXWksDoc* worksheet, PlotLayer* layer, int row);
// RowHasMatchingObject for any layer of any map document linking the worksheet.
bool IsRowLinked(LXWksDoc* worksheet, int row);
// Rows below a header row (a first used row without numbers) that no
// object of the layer (or, for all, of any linking layer) uses.
int CountUnlinkedRows(LXWksDoc* worksheet, PlotLayer* layer);
int CountAllUnlinkedRows(LXWksDoc* worksheet);

// Counts of each unique value of the input column written beside each row
// into the output column: numbers equal when their values are, texts equal
// without case; a text is never equal to a number. With label, the first
// used row is the title row. False when the column holds no value.
bool CountUniqueValues(CWksDoc* worksheet, int inputColumn, int outputColumn, bool label);
// The point objects whose centre lies inside the area (its rings as
// drawn): of every visible layer of the area's document, or only of the
// active layer.
int CountPointsInArea(DisplayObject* area, bool allVisibleLayers);
// For each area of the layer with a PID label, the points within it into
// the output column of its row; an area without a row gets a new row below
// the others with its PID in the ID column.
bool CountPointsInAreas(CWksDoc* worksheet, PlotLayer* layer, bool allVisibleLayers, int idColumn,
                        int outputColumn, bool label);
enum CreateDataKind { CREATE_DATA_UNIQUE_VALUES = 0, CREATE_DATA_POINTS_IN_AREAS = 1 };
bool CreateWorksheetData(CWksDoc* worksheet, PlotLayer* layer, int kind, bool label, bool allVisibleLayers,
                         int idColumn, int inputColumn, int outputColumn);
// What the Create Data command and its automation member ask for: the
// column written into the active layer's linked worksheet in one undo
// transaction "Data File", the layers linking the worksheet told of it.
// False after message 5233 (no worksheet or an empty one), or when nothing
// was written.
struct CreateDataOptions {
  int kind = CREATE_DATA_UNIQUE_VALUES;
  int inputColumn = 0;
  int pidColumn = 0;
  int outputColumn = 0;
  bool firstRowLabel = true;
  bool allVisibleLayers = true;
};
bool CreateWorksheetData(const CreateDataOptions& options);

// The rows of the layer's selected objects (with the header row) in a new
// worksheet; null without a linked worksheet or a selection.
LXWksDoc* CopySelectedRowsToNewWorksheet(PlotLayer* layer);
// Deletes the rows no linked object uses, keeping a header row, in one
// engine action "Delete"; false when a row could not be moved (5095).
bool DeleteUnlinkedData(LXWksDoc* worksheet);

// Find in a worksheet. options: bit 0 whole words only, bit 1 match case;
// kind 0 a column, 1 a row, 2 the entire worksheet (any other kind is an
// internal error). Starts after the current cell (the active cell of the
// worksheet's first window when the program is interactive) and wraps to
// the beginning once; the match becomes the active cell of the worksheet's
// windows and the current cell. False when nothing matches.
enum WorksheetFindKind { FIND_IN_COLUMN = 0, FIND_IN_ROW = 1, FIND_IN_SHEET = 2 };
bool FindWorksheetText(LXWksDoc* worksheet, const char* text, int options, int kind, int columnOrRow, int* row,
                       int* column);
