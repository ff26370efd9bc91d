// Map variables and the object-to-row link: a map object's primary ID (the
// text of its PID label) finds its row in the layer's worksheet, and the row
// gives the value of a map variable (a worksheet column). Rows and columns
// are 0-based. Every cell access goes through the worksheet engine's table.
//
// IDs are compared on the cell's display text (at most 255 characters),
// trimmed of spaces and tabs, without regard to case. The search order is
// the object's cached row, then the program-wide next-row hint (the row
// after the last one found), then a binary search (for sheets sorted by
// their ID column), then a linear scan (over a column read once for the
// sheet's state, answered by an index of its IDs); so a walk over a layer
// in sheet order costs about one cell read per object, and one in another
// order a hashed look-up.
#pragma once

#include <cfloat>

#include "win/types.h"

class CWksDoc;
class DisplayObject;
class LXWksDoc;
class PlotLayer;

// The value of no value.
constexpr double kNoValue = DBL_MAX;
// Lookup-block values above this count as no value.
constexpr double kLookupValueLimit = 2147483647.0;

// The next-row hint (initially -1); tests reset it.
int GetNextRowHint();
void SetNextRowHint(int row);

// Searches of one state of a sheet read its column once and then compare in
// memory (when the engine keeps change stamps); off, every search asks the
// engine cell by cell. The rows found are the same; tests compare the two.
void SetColumnTextReading(bool on);
// The scans of a read column answered by an index of its IDs (the first
// matching row of the range, as the scan from the top finds); off, the
// texts are compared row after row. The rows found are the same; tests and
// benchmarks compare the two.
void SetIdIndexLookup(bool on);

// Row search: the row, or -1. The ID text is trimmed for the search only;
// the caller's text is the same afterwards. lastRow -1: the used rows.
int FindWorksheetRowByID(char* id, int cachedRow, int idColumn, CWksDoc* worksheet, int firstRow, int lastRow);
int FindWorksheetRowBinary(char* id, int idColumn, CWksDoc* worksheet, int firstRow, int lastRow, int cachedRow);
int FindWorksheetRowByText(char* text, int cachedRow, int column, CWksDoc* worksheet, int firstRow, int lastRow);

// Object-level operations.
int FindWorksheetRowOfObject(DisplayObject* object, CWksDoc* worksheet, int idColumn, int firstRow, int lastRow);
bool ObjectVariableText(DisplayObject* object, CWksDoc* worksheet, int idColumn, int column, char* buffer,
                        int firstRow, int lastRow);
bool VariableValue(DisplayObject* object, CWksDoc* worksheet, int idColumn, int valueColumn, double* out,
                   int firstRow, int lastRow);
bool VariableValueFromObjectOrTable(DisplayObject* object, int valueColumn, double* out);
bool ObjectVariableValues(DisplayObject* object, PlotLayer* layer, int count, const WORD* columns, double* out);
bool ObjectHasVariableValue(DisplayObject* object, PlotLayer* layer);
bool ObjectVariableValueByID(DisplayObject* object, CWksDoc* worksheet, int idColumn, int valueColumn, double* out,
                             int firstRow, int lastRow);
bool ObjectVariableValueByID2(DisplayObject* object, CWksDoc* worksheet, int idColumn, int valueColumn, double* out,
                              int firstRow, int lastRow);

// Linked-data checks: true as soon as one object of the layer's list that
// passes the filter has a number in the value column.
class CDisplayList;
bool ObjectsHaveLinkedData(int valueColumn, CDisplayList* list, CWksDoc* worksheet, int idColumn);
bool CurvesHaveLinkedData(int valueColumn, CDisplayList* list, CWksDoc* worksheet, int idColumn);
bool ObjectHasLinkedData(int valueColumn, CDisplayList* list, CWksDoc* worksheet, int idColumn);
bool CurvesOrPointsHaveLinkedData(int valueColumn, CDisplayList* list, CWksDoc* worksheet, int idColumn);

// --- Columns --------------------------------------------------------------------
// 0..25 one letter, 26..701 two (AA..ZZ); above 701 an empty text. buffer: 3 bytes.
const char* ColumnNumberToLetters(int column, char* buffer);
// One or two letters in any case; -1 otherwise.
int LettersToColumnNumber(const char* text);
// The used extent; false without a worksheet or for an empty sheet.
bool GetUsedExtent(CWksDoc* worksheet, int* firstRow, int* firstCol, int* lastRow, int* lastCol);
// "Column " + letters [+ ": " + the header text]; buffer of 256 bytes.
void ColumnLabel(CWksDoc* worksheet, int column, char* buffer);
int FirstNumericColumn(CWksDoc* worksheet);
// Drops the columns outside the used ones; an emptied list gets one entry.
bool ValidateColumnList(CWksDoc* worksheet, WORD* count, WORD* columns);
// Message 5142 with the limit when a list of variables would grow past 20.
constexpr int kMaxVariables = 20;

// The worksheet engine's sheet window of a document (null for none).
HWND SheetOf(CWksDoc* worksheet);
