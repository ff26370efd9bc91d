// What the map sheets with the shared "Data" page take from it: the
// variable's column, its flags (global data, user limits, absolute values)
// and user limits, and the statistics of the page's choices.
#pragma once

#include "maps/Classification.h"

class CDataPage;
struct VariableSpec;

// The page's column, flags and (with user limits) limits into the variable;
// true when any of them changed.
bool TakeDataPageVariable(const CDataPage& page, VariableSpec* variable);
// The statistics over the page's choices; limits[2] the smallest and largest
// value taken. False when no value is found, after 5098 (the column's
// letters) when report is set.
bool ComputeDataPageStatistics(const CDataPage& page, bool report, double limits[2], DataStatistics* out);
