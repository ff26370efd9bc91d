// The classes of pin maps: the class array made for a count (or one class
// per distinct text of the class column), classified by method over the
// class column's rows, counted, and checked.
#pragma once

#include "VoDivUze3/Attrib.h"

class CWksDoc;
class PinMapData;
class PlotLayer;
struct DataStatistics;

// The default marker of class i (39 built-in symbols and colours in turn,
// size 200, outlined in their colour).
void DefaultPinClassMarker(int index, MARKERBUNDLE* marker);
// A new class array of count classes (numeric: the classes that stay are
// copied; not numeric: the user-defined method and one class). Text classes
// (pin method 3) get one class per distinct text of the class column below
// a title row, named by it, with its row count and share.
void InitPinClasses(CWksDoc* data, PinMapData* record, int count, bool numeric);
// Counts and shares of the classes over the class column's numbers (within
// minimum..maximum with user limits).
void CountPinClassMembers(CWksDoc* data, double minimum, double maximum, PinMapData* record);
// The classes of pin method 1 by the record's method over the class column
// of the layer's data; true at once for other pin methods. With user limits
// the first minimum and last maximum are the limits. The statistics of the
// class column and the interval width of equal intervals are given back
// where asked for.
bool ClassifyPinMap(PlotLayer* layer, CWksDoc* data, PinMapData* record, double minimum, double maximum, bool adjust,
                    DataStatistics* statistics = nullptr, double* interval = nullptr);
// Standard-deviation classes of the class column (within minimum..maximum
// with user limits): with adjust the increment is fitted to at most 100
// classes (the array rebuilt for their count), else to the record's count;
// the classes are intervals of increment standard deviations with the mean
// at a class centre. The number of values (0 after 5098 unless silent).
int ComputePinStdDevClasses(PlotLayer* layer, int idColumn, double minimum, double maximum, bool silent, bool adjust,
                            CWksDoc* data, PinMapData* record, DataStatistics* statistics);
// Limits in order from the first minimum (the user minimum with user
// limits), a last maximum not above the user maximum; 5071 otherwise.
bool ValidatePinClasses(const PinMapData& record, double userMin, double userMax);
