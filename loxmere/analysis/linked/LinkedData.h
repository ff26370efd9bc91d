// Analysis commands over the worksheet linked to the active layer.
#pragma once

#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"

class CDisplayList;
class CWksDoc;
class DisplayObject;
class PlotLayer;

// --- tabulated distance ------------------------------------------------------
struct LocationEntry {
  DisplayObject* object = nullptr;
  std::string name;
};
// A new worksheet of the distances between the header-column entries (rows)
// and the header-row entries (columns) in the document's distance unit (map
// units without a coordinate system), 0 on the same object; shown when
// complete. Null when a position failed (message 5143 for one outside the
// projection) or no worksheet could be made; the unfinished one is closed.
CWksDoc* BuildTabulatedDistanceSheet(const std::vector<LocationEntry>& headerRow,
                                     const std::vector<LocationEntry>& headerColumn, bool show = true);

// --- weighted mean centre ----------------------------------------------------
// One point at the weighted mean position of the selected areas, curves and
// points of the active layer, the weights from the data column of the
// linked worksheet (rows found by the PID column); negative weights are
// skipped, or made absolute with bit 0 of flags. On the target layer (null:
// a new layer) in one undo step "Creation". Messages 5233, 5207 and 5256;
// weights that sum to 0 give 5256 too, never a point at an undefined place.
DisplayObject* CreateWeightedMeanCenter(int pidColumn, int dataColumn, int flags, PlotLayer* target,
                                        const MARKERBUNDLE* symbol);

// --- sorting -------------------------------------------------------------------
// Sorts the drawing order of the list's objects by a key (0 object type, 1
// PID, 2 SID, 3 Attribute 1, 4 Attribute 2, 5 vertex count, 6 perimeter, 7
// area, 8 ring direction, 9 number of rings, 10 hyperlink, 11 the linked
// data column) in one undo step "Order Change". Objects without the key and
// ID labels keep their places; the objects with the key are sorted stably
// into the places they held. false (nothing changed) when no object has the
// key; a type outside 0..11 is the internal error.
bool SortObjects(CDisplayList* list, int type, bool ascending, bool ignoreCase, CWksDoc* worksheet, int idColumn,
                 int dataColumn, bool labelInFirstRow, bool absoluteValues);
