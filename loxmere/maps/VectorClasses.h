// The magnitude classes of vector maps: standard-deviation class limits,
// membership counts over the nodes of a grid, the colour of a magnitude,
// the check of user-defined limits, the class values remembered between
// runs ("Vector Classes"), and the samples and columns of the legend.
#pragma once

#include <vector>

#include "win/types.h"

struct ValueClass;
struct VectorClassTable;
struct DataStatistics;
namespace grd {
class CGrid;
}

// A magnitude is in class i when lower <= v < upper, the last class also
// v = upper; the first such class. -1 for none.
int FindVectorClass(const ValueClass* classes, int count, double value);
// The colour of the value's class; false when no class holds it (the
// caller takes the colour for all other magnitudes).
bool FindClassColor(const ValueClass* classes, int count, double value, int* colour);

// Standard-deviation classes over minimum..maximum: width sd x increment,
// a class centred on the mean, or a boundary on the mean when the centred
// layout does not give the table's class count.
void ComputeStdDevClassLimits(double minimum, double maximum, const DataStatistics& stats, VectorClassTable* table);

// Counts and percentages of the classes over node values (values at or
// above blank are not counted).
void CountVectorClassMembers(VectorClassTable* table, const double* values, int count, double blank);

// User-defined limits in order, gaps allowed: a lower limit below the
// previous upper one or an upper below its own lower gives 5071 with the
// class number (from 1) and false.
bool ValidateVectorClasses(const VectorClassTable& table);

// The class's remembered colour ("Class%dColor", a colour name in double
// quotes) and limits ("Class%dMinMax"); false when none is stored or it
// cannot be read.
bool LoadVectorClassColor(int index, COLORREF* colour);
bool LoadVectorClassMinMax(int index, double* lower, double* upper);
void SaveVectorClassColor(int index, COLORREF colour);
void SaveVectorClassMinMax(int index, double lower, double upper);
// New classes for count (keep: the existing ones stay) with the remembered
// limits (user-defined method) and colours of the new ones.
void ResizeVectorClasses(VectorClassTable* table, int count, bool keep);

// The classes of the table over the nodes of a grid by the table's method
// (0 equal number, 1 equal intervals with its width into *interval, 2 the
// limits kept, 3 standard deviations: the count from the increment with
// countFollowsIncrement, else the increment fitted to the count; with
// fromIncrement the limits are laid out from the increment as it is,
// 4 natural breaks), then the counts. False for a grid without nodes or
// when nothing could be classified. A table without classes gets 5.
bool ClassifyVectorMap(const grd::CGrid& grid, VectorClassTable* table, bool fromIncrement, double* interval,
                       bool countFollowsIncrement);

// ---- Legend -------------------------------------------------------------------

// The magnitudes of the N legend samples: minimum + j d for j = 1..N (the
// last exactly the maximum), whole steps when the step is above 10.
std::vector<double> VectorLegendSamples(double minimum, double maximum, int count);
// The rows of each legend column (vector samples, pin classes): count /
// columns each, the first count % columns one more; empty for fewer than
// one column.
std::vector<int> SplitLegendColumns(int count, int columns);
