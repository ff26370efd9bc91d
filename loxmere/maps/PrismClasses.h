// The colour classes of a prism map and its legend entries: the class
// table's layout, which class a value falls in, classifying by the five
// methods, counting members, checking user-defined limits, and the legend
// rows of colour classes or of interpolated height colours.
#pragma once

#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "win/types.h"

class LXWksDoc;
class PlotLayer;
class PrismMapData;
struct ClassTable;
struct LegendLayout;
struct ValueClass;

// A value is in class i when min <= v < max; the last class also takes
// v = max. The first such class, -1 for none.
int FindPrismClass(const ValueClass* classes, int count, double value);

// Rebuilds the class array with count classes: existing classes are kept,
// new ones get limits 0, the spectrum's colour at i / (count - 1) and the
// name "Class %d", then the remembered colour and (user-defined method)
// limits of their index. Without keep the table becomes one zeroed "User
// Defined" class. A count outside 1..100 with keep is an internal error.
void InitPrismClasses(ClassTable* table, int count, bool keep);

// The class's remembered colour ("Class%dColor" of the profile section
// "Prism Classes": a colour name in double quotes) and limits
// ("Class%dMinMax"); false when none is stored, it cannot be read or the
// colour's name is unknown.
bool LoadPrismClassColor(int index, COLORREF* colour);
bool LoadPrismClassLimits(int index, double* lower, double* upper);
void SavePrismClassColor(int index, COLORREF colour);
void SavePrismClassLimits(int index, double lower, double upper);

// Counts and percentages of the layer's boundary objects whose class value
// is found (and, with the class user limits, lies within min..max). With a
// worksheet, the values come from it instead of the layer's linked one (a
// data file chosen in the sheet, linked on Apply); so for the classes.
void CountPrismClassMembers(PlotLayer* layer, const PrismMapData& record, double min, double max,
                            LXWksDoc* worksheet = nullptr);

// User-defined classes in order: each minimum at or above the running
// bound (the class user minimum with user limits, else the first class's
// minimum) and at most its maximum; with user limits the last maximum at
// most the user maximum. The first offence is reported with 5071 and its
// class number; false then.
bool ValidatePrismClasses(const ClassTable& table, bool userLimits, double userMin, double userMax);

// Classifies the layer's class variable by the table's method (0 equal
// number, 1 equal intervals, 2 user defined, 3 standard deviation, 4
// natural breaks) over min..max, then counts the members; false when no
// values were found.
// The statistics of the class variable and the equal-interval width go to
// the outputs when given.
struct DataStatistics;
bool ClassifyPrismMap(PlotLayer* layer, PrismMapData* record, double min, double max, bool recount,
                      DataStatistics* stats = nullptr, double* interval = nullptr, LXWksDoc* worksheet = nullptr);

// A limit of class row edited in a class table (maximum: its upper limit):
// the classes stay contiguous, the neighbouring class taking the same
// value; at the ends, with user limits, the user minimum or maximum.
template <class Class>
void SetContiguousClassLimit(Class* classes, int count, int row, bool maximum, double value, bool userLimits,
                             double* userMin, double* userMax)
{
  if (!classes || row < 0 || row >= count) return;
  if (!maximum) {
    classes[row].min = value;
    if (row > 0)
      classes[row - 1].max = value;
    else if (userLimits && userMin)
      *userMin = value;
  } else {
    classes[row].max = value;
    if (row + 1 < count)
      classes[row + 1].min = value;
    else if (userLimits && userMax)
      *userMax = value;
  }
}

// True when every boundary object with a prism has a class value within
// the first class's minimum and the last class's maximum.
bool AllPrismValuesInClasses(PlotLayer* layer, const PrismMapData& record);

// The rows of the interpolated-colour legend: rows values from dataMin to
// dataMax (whole steps when the step is above 10 and not whole, the last
// row dataMax), each with the colour the top of a prism of that value shows.
struct PrismLegendRow {
  double value = 0.0;
  COLORREF color = 0;
};
std::vector<PrismLegendRow> ComputeInterpolatedPrismLegendRows(const PrismMapData& record, int rows);

// The map type's legend entry: header texts, then one square and label per
// colour class (and "All Others") or per interpolated height step.
bool BuildPrismMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont);
