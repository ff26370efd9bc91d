// The magnitude classes of vector maps and the samples of their legend.
#include "maps/VectorClasses.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "VoDivUze3/Tables.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "maps/Classification.h"
#include "meshcraft/Grid.h"
#include "thematic/GridMapRecords.h"
#include "thematic/SharedRecords.h"
#include "win/crtformat.h"

namespace {

constexpr char kSection[] = "Vector Classes";

// The format must take exactly one int: "Class%dColor" with index 2 gives "Class2Color".
std::string Key(const char* format, int index)
{
  char key[40];
  std::snprintf(key, sizeof key, format, index);
  return key;
}

// The nodes of a grid as the rows of a variable.
class GridNodes : public MapValueSource {
 public:
  // The grid is held by reference and must outlive this object.
  explicit GridNodes(const grd::CGrid& grid) : m_grid(grid) {}
  bool HasData() const override { return m_grid.GetData() != nullptr; }
  CDisplayList* GetObjects() const override { return nullptr; }
  bool GetObjectValue(DisplayObject*, double*) override { return false; }
  // Nodes are numbered straight through the data array: a grid of 3 rows and 4 columns has rows 0
  // to 11. Without data the count is 0, so GetRowValue is not reached by a loop over it.
  int GetRowCount() override { return m_grid.GetData() ? m_grid.GetNRow() * m_grid.GetNCol() : 0; }
  bool GetRowValue(int row, double* value) override
  {
    const double v = m_grid.GetData()[row];
    // Written as a negated "less than" so that NaN is rejected along with the blank value and
    // anything above it.
    if (!(v < m_grid.GetBlankVal()))
      return false;
    *value = v;
    return true;
  }
  std::string GetColumnLetters() const override { return "Z"; }

 private:
  const grd::CGrid& m_grid;
};

}  // namespace

// A class includes its lower limit and excludes its upper one, except that the last class includes
// both. With classes 0 to 10 and 10 to 20, the value 10 is in class 1, 20 is also in class 1, and
// 21 gives -1.
int FindVectorClass(const ValueClass* classes, int count, double v)
{
  for (int i = 0; i < count; ++i) {
    const bool last = i == count - 1;
    if (classes[i].min <= v && (v < classes[i].max || (last && v == classes[i].max)))
      return i;
  }
  return -1;
}

bool FindClassColor(const ValueClass* classes, int count, double value, int* colour)
{
  // The class colour is kept in the field named reserved. Without a matching class the caller's
  // colour stays unchanged.
  const int i = FindVectorClass(classes, count, value);
  if (i < 0)
    return false;
  *colour = classes[i].reserved;
  return true;
}

void ComputeStdDevClassLimits(double minimum, double maximum, const DataStatistics& stats, VectorClassTable* t)
{
  const int n = t->numClasses;
  if (n <= 0 || !t->classes)
    return;
  const double w = stats.stdDev * t->sdIncrement;
  // The first choice centres a class on the mean. If limits laid out that way do not give n
  // classes, a limit is put on the mean itself.
  double h = stats.mean - w / 2;
  if (CountIntervalLevels(h, w, minimum, maximum) != n)
    h = stats.mean;
  ValueClass* c = t->classes;
  // With no spread, or a NaN width, the division below would be meaningless, so every class gets
  // the whole range.
  if (!(w > 0)) {
    for (int i = 0; i < n; ++i) {
      c[i].min = minimum;
      c[i].max = maximum;
    }
    return;
  }
  // u is the number of steps from h down to the minimum. For a minimum of 0, h = 4 and w = 2 it is
  // 2, so the first class ends at 2 and the next at 4, 6 and so on. The 1e-10 keeps a quotient a
  // hair above 2 from becoming 3.
  const int u = static_cast<int>(std::ceil((h - minimum) / w - 1e-10));
  c[0].min = minimum;
  c[0].max = std::min(h - w * (u - 1), maximum);
  for (int i = 1; i < n; ++i) {
    // Starting at the previous upper limit leaves no gaps, and capping at the maximum makes
    // surplus classes empty instead of letting them run past the data.
    c[i].min = std::min(c[i - 1].max, maximum);
    c[i].max = std::min(c[i].min + w, maximum);
  }
  // Set outright so that the largest value falls in the last class whatever rounding did to the
  // sums.
  c[n - 1].max = maximum;
}

void CountVectorClassMembers(VectorClassTable* t, const double* values, int count, double blank)
{
  if (!t->classes) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  for (int i = 0; i < t->numClasses; ++i)
    t->classes[i].count = 0;
  int total = 0;
  for (int k = 0; k < count; ++k) {
    const double v = values[k];
    // Blank nodes and NaN count neither in a class nor in the total.
    if (!(v < blank))
      continue;
    // Values outside all classes still count in the total, so percentages can add up to less than
    // 100: with 6 of 8 values in classes, they add up to 75.
    ++total;
    const int i = FindVectorClass(t->classes, t->numClasses, v);
    if (i >= 0)
      ++t->classes[i].count;
  }
  for (int i = 0; i < t->numClasses; ++i)
    t->classes[i].percentage = total > 0 ? t->classes[i].count * 100.0 / total : 0.0;
}

bool ValidateVectorClasses(const VectorClassTable& t)
{
  for (int i = 0; i < t.numClasses; ++i) {
    const ValueClass& c = t.classes[i];
    // Gaps between classes and classes of zero width pass; overlaps and reversed limits do not.
    // For 0 to 10 followed by 9 to 20, class 2 is reported, and checking stops there.
    if ((i > 0 && c.min < t.classes[i - 1].max) || c.max < c.min) {
      SET_ERRLOC();
      ReportError(5071, i + 1);
      return false;
    }
  }
  return true;
}

bool LoadVectorClassColor(int index, COLORREF* colour)
{
  const CString text = ProgramContext().GetVersionedProfileString(kSection, Key("Class%dColor", index).c_str(), "");
  const std::string s = static_cast<const char*>(text);
  // The colour name is what stands between the first two quotation marks. Without both marks, or
  // with an unknown name, the caller keeps its colour.
  const size_t open = s.find('"');
  if (open == std::string::npos)
    return false;
  const size_t close = s.find('"', open + 1);
  if (close == std::string::npos)
    return false;
  const COLORREF c = vkc::GetGlobalColorTable().LookupName(s.substr(open + 1, close - open - 1).c_str());
  if (c == vkc::BAD_COLOR)
    return false;
  *colour = c;
  return true;
}

bool LoadVectorClassMinMax(int index, double* lower, double* upper)
{
  const CString text = ProgramContext().GetVersionedProfileString(kSection, Key("Class%dMinMax", index).c_str(), "");
  double a = 0, b = 0;
  int used = 0;
  // The %n does not add to sscanf's result, so 2 means that both numbers were read. The outputs
  // are set only then, never one without the other.
  if (text.IsEmpty() || std::sscanf(text, "%lf %lf%n", &a, &b, &used) != 2)
    return false;
  *lower = a;
  *upper = b;
  return true;
}

void SaveVectorClassColor(int index, COLORREF colour)
{
  // The quotation marks are part of the stored text because LoadVectorClassColor looks for them.
  const std::string name = "\"" + vkc::GetGlobalColorTable().LookupRGB(colour) + "\"";
  ProgramContext().WriteVersionedProfileString(kSection, Key("Class%dColor", index).c_str(), name.c_str());
}

void SaveVectorClassMinMax(int index, double lower, double upper)
{
  // The two numbers are separated by a space, as LoadVectorClassMinMax reads them: 0.5 and 12
  // become "0.5 12".
  ProgramContext().WriteVersionedProfileString(kSection, Key("Class%dMinMax", index).c_str(),
                                               lxwin::CrtFormat("%.14lG %.14lG", lower, upper).c_str());
}

void ResizeVectorClasses(VectorClassTable* t, int count, bool keep)
{
  // Taken before InitVectorClasses changes the count. Growing from 3 to 5 classes with keep fills
  // just classes 3 and 4 from the profile; without keep all are filled.
  const int old = keep && t->classes ? t->numClasses : 0;
  InitVectorClasses(t, count, keep);
  if (g_nonInteractive)
    return;
  for (int i = old; i < t->numClasses; ++i) {
    ValueClass& c = t->classes[i];
    // Saved limits matter for user-defined classes alone. A missing entry leaves the limits as
    // InitVectorClasses set them.
    if (t->classMethod == CLASS_USER_DEFINED)
      LoadVectorClassMinMax(i, &c.min, &c.max);
    COLORREF colour;
    if (LoadVectorClassColor(i, &colour))
      c.reserved = static_cast<int>(colour);
  }
}

bool ClassifyVectorMap(const grd::CGrid& grid, VectorClassTable* t, bool fromIncrement, double* interval,
                       bool countFollowsIncrement)
{
  if (!grid.GetData())
    return false;
  if (!t->classes || t->numClasses == 0)
    ResizeVectorClasses(t, 5, true);
  GridNodes nodes(grid);
  StatisticsOptions options;
  options.global = true;
  DataStatistics stats;
  int n = 0;
  switch (t->classMethod) {
    case CLASS_EQUAL_NUMBER:
      n = ClassifyEqualNumber(nodes, 1094, t->classes, t->numClasses, options, true, &stats);
      break;
    case CLASS_EQUAL_INTERVALS: {
      double width = 0;
      n = ClassifyEqualIntervals(nodes, 1094, t->classes, t->numClasses, options, true, &width, &stats);
      if (interval)
        *interval = width;
      break;
    }
    case CLASS_USER_DEFINED:
      // User-defined limits are left alone; the statistics serve to tell whether the grid has
      // values.
      n = ComputeColumnStatistics(nodes, options, nullptr, nullptr, &stats, nullptr);
      break;
    case CLASS_STD_DEVIATION: {
      double lo = 0, hi = 0;
      n = ComputeColumnStatistics(nodes, options, &lo, &hi, &stats, nullptr);
      if (n <= 0)
        break;
      // With fromIncrement the increment and the class count both stand. Otherwise either the
      // count is adapted to the increment, or the increment is fitted to the count.
      if (!fromIncrement) {
        if (countFollowsIncrement) {
          double factor = t->sdIncrement;
          const int k = AdjustLevelInterval(false, &factor, lo, hi, stats.stdDev, stats.mean, true);
          t->sdIncrement = factor;
          if (k != t->numClasses && k >= 1) {
            // Resizing comes first, since the colours are written into the resized array. All k
            // classes are coloured anew, so the kept ones match the added ones.
            ResizeVectorClasses(t, k, true);
            std::vector<COLORREF> colours(static_cast<size_t>(k));
            AssignClassColors(t->classColors, k, colours.data());
            for (int i = 0; i < k; ++i)
              t->classes[i].reserved = static_cast<int>(colours[static_cast<size_t>(i)]);
          }
        } else {
          t->sdIncrement = FitIntervalToClassCount(t->numClasses, lo, hi, stats.stdDev, stats.mean);
        }
      }
      // Needs the final class count and increment, so it follows all the adjustments above.
      ComputeStdDevClassLimits(lo, hi, stats, t);
      break;
    }
    case CLASS_NATURAL_BREAKS:
      n = ClassifyNaturalBreaks(nodes, 1094, t->classes, t->numClasses, options, true, &stats);
      break;
    default:
      SET_ERRLOC();
      ThrowError(-1);
  }
  // Counting here, after the switch, applies the limit rules of FindVectorClass to every method
  // alike.
  CountVectorClassMembers(t, grid.GetData(), grid.GetNRow() * grid.GetNCol(), grid.GetBlankVal());
  return n > 0;
}

std::vector<double> VectorLegendSamples(double minimum, double maximum, int count)
{
  std::vector<double> out;
  if (count <= 0)
    return out;
  double d = (maximum - minimum) / count;
  double first = minimum, last = maximum;
  // Steps above 10 are rounded to whole numbers. From 0.5 to 100.7 with 4 samples the step 25.05
  // becomes 25, and the samples are 26, 51, 76 and 100.
  if (d > 10) {
    d = std::floor(d);
    first = std::ceil(minimum);
    last = std::floor(maximum);
  }
  // The minimum itself is not a sample. The last one is taken directly from the upper end, so
  // rounding of the step cannot shift it.
  for (int j = 1; j <= count; ++j)
    out.push_back(j == count ? last : first + j * d);
  return out;
}

std::vector<int> SplitLegendColumns(int count, int columns)
{
  std::vector<int> out;
  if (columns < 1)
    return out;
  // The remainder goes to the first columns one by one: 10 entries in 3 columns give 4, 3 and 3,
  // and 2 entries give 1, 1 and 0.
  for (int i = 0; i < columns; ++i)
    out.push_back(count / columns + (i < count % columns ? 1 : 0));
  return out;
}
