// The statistics of a worksheet column over the objects of the zone (the
// region objects of the active layer) and over an area's neighbourhood.
#pragma once

#include <string>
#include <vector>

class DisplayObject;
class PlotLayer;

// 1 with the number of the object's row in the column of the layer's
// linked worksheet (rows found by PID); 0 for a hidden object, one without
// a PID, or no row; else the cell kind (2 text).
int GetLinkedColumnValue(PlotLayer* layer, DisplayObject* object, int column, double* value);

// The members of the active layer's zone: not hidden, not region objects,
// meeting a region (partly, with partial). Empty without regions.
std::vector<DisplayObject*> ZoneMembers(PlotLayer* layer, bool partial);

// The statistics texts ("Record List:" with each counted PID as trailer).
std::string ComputeZoneStatistics(PlotLayer* layer, int column, const char* title, bool partial);
std::string ComputeNeighborhoodStatistics(PlotLayer* layer, const std::vector<DisplayObject*>& objects, int column,
                                          const char* title);
