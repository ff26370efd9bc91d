// Map objects as text for the reports: the header and rows of the
// tab-separated object tables (lines end in CR LF; the width array gets the
// longest text of each column, for the report window's tab stops), and the
// search for an object by its primary ID.
#pragma once

#include <vector>

#include "afx/CString.h"

class CPlotDoc;
class DisplayObject;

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
