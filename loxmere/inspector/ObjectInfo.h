// Map objects as text for the reports: the header and rows of the
// tab-separated object tables (lines end in CR LF; the width array gets the
// longest text of each column, for the report window's tab stops), and the
// search for an object by its primary ID.
#pragma once

#include <vector>

#include "afx/CString.h"

class CPlotDoc;
class DisplayObject;
class PlotLayer;

// The two header lines of the eleven columns (Object, PID, SID/Text,
// Attribute 1, Attribute 2, Vertices, Length, Area, Polygon Direction,
// Sub-polygons, Hyperlink); the second line begins with one tab per column
// before column. column advances by 11.
void AppendObjectInfoText(CString& text, std::vector<int>& widths, int& column);

// One row: each column the object supplies, its text and a tab (quote:
// the ID, attribute and hyperlink texts in double quotes); the last tab
// becomes CR LF. Widths of the columns from column on are raised.
void AppendObjectAttributeInfo(const DisplayObject* object, bool quote, CString& text, std::vector<int>& widths,
                               int column);

// The first object whose primary ID label's text is id, in the active layer
// or (allLayers) in every layer in layer order; hidden layers are skipped.
// Null when none.
DisplayObject* FindObjectById(CPlotDoc* doc, const char* id, bool allLayers, int matchOption);

// The two-column table of the object's row in the layer's linked worksheet
// ("Data Column\tData Value" and one line per column first..last: the
// header row's text, else "Column " and the letters, a tab, the cell), and
// the name column's width (at least 11) appended to widths. False, the text
// unchanged, for a hidden object, one without a primary ID label, or an ID
// without a row.
bool AppendObjectDataInfo(PlotLayer* layer, int firstColumn, int headerRow, int lastColumn, DisplayObject* object,
                          CString& text, std::vector<int>& widths);

// The text of the object's primary ID label, else its reference point as
// the status bar writes positions, in braces; false without either.
bool GetObjectIdOrPositionText(DisplayObject* object, CString& text);
