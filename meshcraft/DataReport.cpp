// The data report: counts, statistics, regression, neighbour statistics and
// the listings of the filtered points.
#include <algorithm>

#include "meshcraft/Data.h"
#include "meshcraft/GrdReport.h"

namespace grd {
namespace {

// Writes a data set's report as running text into a CGrdReport, taking the figures from CData's
// accessors and the listings from its point lists. GenerateReport runs from the counts through
// statistics, regression and nearest neighbours to the three filter sections, and the small
// helpers give those parts the same headings, rules and columns. Tab spacing is set on the report
// object, so a helper that sets it has to run before the tabbed lines that rely on it. The
// exclusion and breakline listings read m_Removed, while the duplicate listing joins it with the
// retained points in m_Data.
void Tabs(CGrdReport& r, int a) { r.SetTabSpacing(a, 18, 10); }
void Rule(CGrdReport& r, int w) { r.ReportLine(w, true); }

// Leaves the tab setting at 23 for label and value lines, so a listing later in the same section
// must set its own afterwards, as ListingHeader does.
void Section(CGrdReport& r, const char* title) {
  r.AppendText("\n\n");
  r.Heading(2, title);
  r.AppendText("\n");
  Tabs(r, 23);
}

// Ends after the rule below the column header. The caller writes the rows and then the closing
// rule, with the same width w, and the header text must bring its own newline.
void Table(CGrdReport& r, int a, const char* title, int w, const char* header) {
  r.AppendText("\n\n");
  r.SetTabSpacing(a, 18, 10);
  r.Heading(2, title);
  r.AppendText("\n");
  Rule(r, w);
  r.AppendText(header);
  Rule(r, w);
}

// Like Table, but with a level 3 heading and a single newline before it, for tables that sit under
// a level 2 heading already written. Here too the caller closes the table with a rule.
void SubTable(CGrdReport& r, int a, const char* title, int w, const char* header) {
  r.SetTabSpacing(a, 18, 10);
  r.AppendText("\n");
  r.Heading(3, title);
  Rule(r, w);
  r.AppendText(header);
  Rule(r, w);
}

// Replaces the 23 set by Section with 15, which suits the 14-character number fields of PointRow.
// The five titles follow PointRow's field order, so change both together.
void ListingHeader(CGrdReport& r) {
  r.SetTabSpacing(15, 18, 10);
  r.AppendText("\n");
  Rule(r, 44);
  r.AppendText("X\tY\tZ\tID\tStatus\n");
  Rule(r, 44);
}

// The status text comes from the caller and is not read from the point, so the caller must have
// selected the point by the matching state.
void PointRow(CGrdReport& r, const CDatum& d, const char* status) {
  r.Printf("%-14.8G\t%-14.8G\t%-14.8G\t%-10d\t%s\n", d.X(), d.Y(), d.Z(), d.ID(), status);
}

// Lists the points of one filter with at most `rows` rows.
template <class Pred>
void ListRemoved(CGrdReport& r, const std::vector<CDatum>& removed, Pred pred, int rows, const char* status) {
  int written = 0;
  for (const CDatum& d : removed) {
    if (!pred(d)) continue;
    // Tested after the predicate, so the "More ..." line needs a further matching point. With rows
    // = 2, three matches give two rows and "More ...", while two matches give just the two rows.
    // With rows = 0 the first match gives "More ..." alone.
    if (written >= rows) {
      r.AppendText("More ...\n");
      break;
    }
    PointRow(r, d, status);
    ++written;
  }
}

}  // namespace

// The three row arguments limit the listings, not the counts printed above them. Although const,
// the method can reorder m_Removed, so positions in that list must not be kept across a call.
void CData::GenerateReport(CGrdReport& r, int excludedRows, int duplicateRows, int supersededRows) const {
  // 1-2: counts.
  r.SetTextColor(0);
  Tabs(r, 23);
  // Written out by hand instead of through Section, which would start the report with two empty
  // lines.
  r.Heading(2, "Data Counts");
  r.AppendText("\n");
  r.Printf("Active Data:\t%d\n", nActive());
  r.AppendText("\n");
  r.Printf("Original Data:\t%d\n", nOriginal());
  r.Printf("Excluded Data:\t%d\n", nExcluded());
  r.Printf("Deleted Duplicates:\t%d\n", nDeleted());
  r.Printf("Retained Duplicates:\t%d\n", nRetained());
  r.Printf("Artificial Data:\t%d\n", nArtificial());
  r.Printf("Superseded Data:\t%d\n", nSuperseded());

  // 3-4: univariate statistics.
  Section(r, "Univariate Statistics");
  Rule(r, 44);
  r.AppendText("                          \tX\tY\tZ\n");
  Rule(r, 44);
  r.Printf("Minimum:                  \t%.14G\t%.14G\t%.14G\n", XMinimum(), YMinimum(), ZMinimum());
  r.Printf("25%%-tile:                \t%.14G\t%.14G\t%.14G\n", XLowerQuartile(), YLowerQuartile(), ZLowerQuartile());
  r.Printf("Median:                   \t%.14G\t%.14G\t%.14G\n", XMedian(), YMedian(), ZMedian());
  r.Printf("75%%-tile:                \t%.14G\t%.14G\t%.14G\n", XUpperQuartile(), YUpperQuartile(), ZUpperQuartile());
  r.Printf("Maximum:                  \t%.14G\t%.14G\t%.14G\n", XMaximum(), YMaximum(), ZMaximum());
  r.AppendText("\n");
  r.Printf("Midrange:                 \t%.14G\t%.14G\t%.14G\n", XMidrange(), YMidrange(), ZMidrange());
  r.Printf("Range:                    \t%.14G\t%.14G\t%.14G\n", XRange(), YRange(), ZRange());
  r.Printf("Interquartile Range:      \t%.14G\t%.14G\t%.14G\n", XInterQuartileRange(), YInterQuartileRange(),
           ZInterQuartileRange());
  r.Printf("Median Abs. Deviation:    \t%.14G\t%.14G\t%.14G\n", XMedianAbsDev(), YMedianAbsDev(), ZMedianAbsDev());
  r.AppendText("\n");
  r.Printf("Mean:                     \t%.14G\t%.14G\t%.14G\n", XMean(), YMean(), ZMean());
  r.Printf("Trim Mean (10%%):         \t%.14G\t%.14G\t%.14G\n", XTrimMean(), YTrimMean(), ZTrimMean());
  r.Printf("Standard Deviation:       \t%.14G\t%.14G\t%.14G\n", XStandardDeviation(), YStandardDeviation(),
           ZStandardDeviation());
  r.Printf("Variance:                 \t%.14G\t%.14G\t%.14G\n", XVariance(), YVariance(), ZVariance());
  r.AppendText("\n");
  // The three tabs skip the X and Y columns, since these two coefficients are reported for Z
  // alone. A variation of -1 is the marker Compute stores when the ratio is not usable, for
  // example for a mean of zero or below.
  r.Printf("Coef. of Variation:       \t\t\t%.14G\n", ZCoefVariation());
  r.Printf("Coef. of Skewness:        \t\t\t%.14G\n", ZCoefSkewness());
  Rule(r, 44);

  // 5-6: correlation and covariance.
  Table(r, 5, "Inter-Variable Correlation", 28, "\tX\tY\tZ\n");
  // Just the upper triangle is printed, with extra tabs stepping over the cells below the
  // diagonal. The diagonal is a literal 1.0, so it shows 1.000 even for a variable without spread.
  r.Printf("X:\t%-6.3lf\t%-6.3lf\t%-6.3lf\n", 1.0, XYCorrelation(), XZCorrelation());
  r.Printf("Y:\t\t%-6.3lf\t%-6.3lf\n", 1.0, YZCorrelation());
  r.Printf("Z:\t\t\t%-6.3lf\n", 1.0);
  Rule(r, 28);
  Table(r, 5, "Inter-Variable Covariance", 32, "\tX\tY\tZ\n");
  // The diagonal takes the univariate variances. They fit beside the covariances because both are
  // divided by n, not n - 1.
  r.Printf("X:\t%.14G\t%.14G\t%.14G\n", XVariance(), XYCovariance(), XZCovariance());
  r.Printf("Y:\t\t%.14G\t%.14G\n", YVariance(), YZCovariance());
  r.Printf("Z:\t\t\t%.14G\n", ZVariance());
  Rule(r, 32);
  r.AppendText("\n\n");

  // 7-9: planar regression.
  r.Heading(2, "Planar Regression: Z = AX+BY+C");
  SubTable(r, 23, "Fitted Parameters", 44, "                    \tA\tB\tC\n");
  r.Printf("Parameter Value:    \t%.14G\t%.14G\t%.14G\n", A(), B(), C());
  r.Printf("Standard Error:     \t%.14G\t%.14G\t%.14G\n", AStdDev(), BStdDev(), CStdDev());
  Rule(r, 44);
  SubTable(r, 5, "Inter-Parameter Correlations", 28, "\tA\tB\tC\n");
  r.Printf("A:\t%-6.3lf\t%-6.3lf\t%-6.3lf\n", 1.0, ABCorrelation(), ACCorrelation());
  r.Printf("B:\t\t%-6.3lf\t%-6.3lf\n", 1.0, BCCorrelation());
  r.Printf("C:\t\t\t%-6.3lf\n", 1.0);
  Rule(r, 28);
  SubTable(r, 15, "ANOVA Table", 44, "Source \tdf \tSum of Squares \tMean Square\tF \n");
  const int n = static_cast<int>(m_Data.size());
  r.Printf("Regression:\t%d\t%.14G\t%.14G\t%.5G\n", 2, SSR(), MSR(), F());
  // Three fitted parameters leave n - 3 degrees of freedom, and the rows add up: for 10 points, 2
  // + 7 = 9. When the plane could not be fitted, the sums and mean squares show the marker -1,
  // while these degrees of freedom still come from n.
  r.Printf("Residual:  \t%d\t%.14G\t%.14G    \n", n - 3, SSE(), MSE());
  r.Printf("Total:     \t%d\t%.14G        \n", n - 1, SST());
  Rule(r, 44);
  r.AppendText("\n");
  r.Printf("Coefficient of Multiple Determination (R^2):   %.14G\n", R2());

  // 10-11: nearest neighbours.
  Table(r, 23, "Nearest Neighbor Statistics", 33, "                          \tSeparation\t|Delta Z|\n");
  // The left column is the XY distance from a point to its nearest neighbour, the right one the
  // absolute Z difference of that same pair.
  r.Printf("Minimum:                  \t%.14G\t%.14G\n", SMinimum(), DMinimum());
  r.Printf("25%%-tile:                \t%.14G\t%.14G\n", SLowerQuartile(), DLowerQuartile());
  r.Printf("Median:                   \t%.14G\t%.14G\n", SMedian(), DMedian());
  r.Printf("75%%-tile:                \t%.14G\t%.14G\n", SUpperQuartile(), DUpperQuartile());
  r.Printf("Maximum:                  \t%.14G\t%.14G\n", SMaximum(), DMaximum());
  r.AppendText("\n");
  r.Printf("Midrange:                 \t%.14G\t%.14G\n", SMidrange(), DMidrange());
  r.Printf("Range:                    \t%.14G\t%.14G\n", SRange(), DRange());
  r.Printf("Interquartile Range:      \t%.14G\t%.14G\n", SInterQuartileRange(), DInterQuartileRange());
  r.Printf("Median Abs. Deviation:    \t%.14G\t%.14G\n", SMedianAbsDev(), DMedianAbsDev());
  r.AppendText("\n");
  r.Printf("Mean:                     \t%.14G\t%.14G\n", SMean(), DMean());
  r.Printf("Trim Mean (10%%):         \t%.14G\t%.14G\n", STrimMean(), DTrimMean());
  r.Printf("Standard Deviation:       \t%.14G\t%.14G\n", SStandardDeviation(), DStandardDeviation());
  r.Printf("Variance:                 \t%.14G\t%.14G\n", SVariance(), DVariance());
  r.AppendText("\n");
  r.Printf("Coef. of Variation:       \t%.14G\t%.14G\n", SCoefVariation(), DCoefVariation());
  r.Printf("Coef. of Skewness:        \t%.14G\t%.14G\n", SCoefSkewness(), DCoefSkewness());
  r.AppendText("\n");
  r.Printf("Root Mean Square:         \t%.14G\t%.14G\n", SRootMeanSquare(), DRootMeanSquare());
  r.Printf("Mean Square:              \t%.14G\t%.14G\n", SMeanSquare(), DMeanSquare());
  Rule(r, 33);
  r.AppendText("\n");
  r.Heading(3, "Complete Spatial Randomness");
  r.AppendText("\n");
  Tabs(r, 23);
  // These three are -1 when the X or Y range is zero, as no area can then be formed, and 0 with
  // fewer than two points.
  r.Printf("Lambda:                   \t%.14G\n", Lambda());
  r.Printf("Clark and Evans:          \t%.14G\n", ClarkEvans());
  r.Printf("Skellam:                  \t%.14G\n", Skellam());

  // 12: the first K removed points in ascending ID order.
  {
    auto byID = [](const CDatum& a, const CDatum& b) { return a.ID() < b.ID(); };
    // Negative limits count as 0, since a negative sum cast to size_t would become huge. The cap
    // at the list size on the next line keeps the end iterator inside m_Removed.
    size_t k = static_cast<size_t>(std::max(0, excludedRows) + std::max(0, duplicateRows) + std::max(0, supersededRows));
    k = std::min(k, m_Removed.size());
    auto end = m_Removed.begin() + static_cast<std::ptrdiff_t>(k);
    if (!std::is_sorted(m_Removed.begin(), end, byID)) std::partial_sort(m_Removed.begin(), end, m_Removed.end(), byID);
  }

  // 14: exclusions.
  Section(r, "Exclusion Filtering");
  if (m_Filters.empty()) {
    r.Printf("Exclusion Filter String:\t%-s\n", "Not In Use");
  } else {
    for (const std::string& f : m_Filters) r.Printf("Exclusion Filter String:\t\"%-s\"\n", f.c_str());
  }
  // The count and the listing use the same IsExcluded test, so a positive count means the table
  // has something to show.
  if (nExcluded() > 0) {
    r.AppendText("\n");
    r.Printf("Excluded Data:\t%d\n", nExcluded());
    ListingHeader(r);
    ListRemoved(r, m_Removed, [](const CDatum& d) { return d.IsExcluded(); }, excludedRows, "Excluded");
    Rule(r, 44);
  } else {
    r.AppendText("\n");
    r.AppendText("No excluded data were found.\n");
  }

  // 15: duplicates. A rule outside the table acts as "None" and is named so.
  Section(r, "Duplicate Filtering");
  if (m_DupRule == 0) {
    r.Printf("Duplicate Filtering:\t%-s\n", "Not In Use");
  } else {
    // Index 0 was handled above, so the valid rules here run from 1 to s_DuplicateRuleCount - 1. A
    // value such as -2 falls back to entry 1 and cannot index outside the table.
    const int rule = (m_DupRule > 0 && m_DupRule < s_DuplicateRuleCount) ? m_DupRule : 1;
    r.Printf("Duplicate Points to Keep:\t%-s\n", s_DuplicateRuleString[rule]);
    r.Printf("X Duplicate Tolerance:\t%-14.8G\n", m_XDupTol);
    r.Printf("Y Duplicate Tolerance:\t%-14.8G\n", m_YDupTol);
  }
  // The highest group number found among the removed points, so the loop below can address the
  // groups as 1 to groups.
  const int groups = nDupGroup();
  if (groups > 0) {
    r.AppendText("\n");
    r.Printf("Deleted Duplicates:\t%d\n", nDeleted());
    r.Printf("Retained Duplicates:\t%d\n", nRetained());
    r.Printf("Artificial Data:\t%d\n", nArtificial());
    ListingHeader(r);
    int j = 0;
    // j counts the rows of all groups together, retained and deleted alike. With duplicateRows =
    // 2, a group of one retained and two deleted points prints two rows, then "More ..." raises j
    // to 3, which ends both loops and keeps that line from appearing twice.
    for (int g = 1; g <= groups && j <= duplicateRows; ++g) {
      if (g > 1) r.AppendText("\n");
      // Takes the first point of m_Data that carries the group number. A group without one still
      // lists its deleted points.
      auto kept = std::find_if(m_Data.begin(), m_Data.end(), [g](const CDatum& d) { return d.GetGroup() == g; });
      if (kept != m_Data.end()) {
        if (j < duplicateRows) {
          // An artificial point has a negative ID, so the word takes the place of the number in
          // the ID column.
          if (kept->IsArtificial()) {
            r.Printf("%-14.8G\t%-14.8G\t%-14.8G\t%s\t%s\n", kept->X(), kept->Y(), kept->Z(), "Artificial", "Retained");
          } else {
            PointRow(r, *kept, "Retained");
          }
        } else if (j == duplicateRows) {
          r.AppendText("More ...\n");
        }
        ++j;
      }
      // Scans the whole removed list for each group, so the work grows with groups times removed
      // points until the row limit stops it.
      for (const CDatum& d : m_Removed) {
        if (d.GetGroup() != g) continue;
        if (j > duplicateRows) break;
        if (j < duplicateRows) {
          PointRow(r, d, "Deleted");
        } else {
          r.AppendText("More ...\n");
        }
        ++j;
      }
    }
    Rule(r, 44);
  } else {
    r.AppendText("\n");
    r.AppendText("No duplicate data were found.\n");
  }

  // 16: breaklines.
  Section(r, "Breakline Filtering");
  if (!m_BreakLineFiltered) {
    r.Printf("Breakline Filtering:\t%-s\n", "Not In Use");
  } else {
    r.Printf("Anisotropy Angle:\t%-14.8G\n", m_BreakLineAngle);
    r.Printf("Anisotropy Ratio:\t%-14.8G\n", m_BreakLineRatio);
    r.Printf("X Tolerance:\t%-14.8G\n", m_BreakLineXTol);
    r.Printf("Y Tolerance:\t%-14.8G\n", m_BreakLineYTol);
  }
  if (nSuperseded() > 0) {
    r.AppendText("\n");
    r.Printf("Superseded Data:\t%d\n", nSuperseded());
    ListingHeader(r);
    // Superseded points share m_Removed with the excluded and deleted ones, and the predicate
    // picks them out.
    ListRemoved(r, m_Removed, [](const CDatum& d) { return d.IsSuperseded(); }, supersededRows, "Superseded");
    Rule(r, 44);
  } else {
    r.AppendText("\n");
    r.AppendText("No superseded data were found.");
  }
}

}  // namespace grd
