/*
 * Draws a random subset of the data as validation points, separates the evaluated points into
 * successes and failures, and turns them into statistics, a text file and a report.
 * LoadRandomSubset fills m_Results; before any output, each point needs either a positive count of
 * data used or a failure code from Deactivate. WriteToFile and ComputeStatistics both start with
 * PartitionResults, which moves the failures to m_Blanked, so m_Results then holds successes only.
 * GenerateReport runs ComputeStatistics itself and prints the members it has set.
 */
#include "meshcraft/CrossValidation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "meshcraft/Data.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GrdFile.h"
#include "meshcraft/GrdFormat.h"
#include "meshcraft/GrdReport.h"
#include "win/crt.h"

namespace grd {
namespace {

// Words for the codes that Deactivate accepts, and null for other numbers, on which WriteToFile
// throws. A new code needs a case here and a wider range check in Deactivate.
const char* FailureWords(int n) {
  switch (n) {
    case -1: return "Out of bounds";
    case -2: return "Search failure";
    case -3: return "Data failure";
    case -4: return "Interpolation failure";
    default: return nullptr;
  }
}

// Compares the ID alone; results with equal IDs keep their order only because the callers use a
// stable sort.
bool ByID(const CResult& a, const CResult& b) { return a.ID() < b.ID(); }

}  // namespace

// The failure code shares m_N with the count of data used: a positive number is a success, -1 to
// -4 a failure. Other codes are refused, since they could pass for a count or would have no words
// in the file.
void CResult::Deactivate(int code) {
  if (code < -4 || code > -1) GRD_THROW(-1);
  m_N = code;
}

// Replaces the results by at most m_nPoints active data within the X, Y and Z limits, picked at
// random and sorted by ID. Returns false when no point was taken. Invalid rules throw before the
// old results are cleared.
bool CResults::LoadRandomSubset(const CData& data, const CCrossValidationRules& rules) {
  if (!rules.IsValid()) GRD_THROW(-1);
  m_Results.clear();
  m_Blanked.clear();
  m_Rules = rules;
  const std::vector<CDatum>& active = data.Active();
  std::vector<int> candidates;
  for (size_t i = 0; i < active.size(); ++i) {
    const CDatum& d = active[i];
    // The limits are inclusive. A NaN coordinate fails the comparisons and is left out.
    if (rules.m_XMin <= d.X() && d.X() <= rules.m_XMax && rules.m_YMin <= d.Y() && d.Y() <= rules.m_YMax &&
        rules.m_ZMin <= d.Z() && d.Z() <= rules.m_ZMax)
      candidates.push_back(static_cast<int>(i));
  }
  const std::uint64_t c = candidates.size();
  // A shuffle is needed only when some candidates must be left out; otherwise all are taken and no
  // random number is drawn.
  if (static_cast<std::uint64_t>(rules.m_nPoints) < c) {
    // Fisher-Yates shuffle: each candidate k changes places with one at a random position from 0
    // to k. The loop must run to the end and not stop at the number wanted, or later candidates
    // could never reach the front.
    for (std::uint64_t k = 1; k < c; ++k) {
      const std::uint64_t i = k + 1;
      std::uint64_t r = static_cast<std::uint64_t>(lx_rand() & 0x7FFF), g = 0x7FFF;
      // g is the largest value r can have. One draw gives 15 bits, and another 15 are appended
      // while g is below i: at i = 32768, g grows from 32767 to 1073741823. With single draws,
      // positions above 32767 could not be chosen.
      while (g < i) {
        g = g * 0x8000 + 0x7FFF;
        r = (r * 0x8000) | static_cast<std::uint64_t>(lx_rand() & 0x7FFF);
      }
      // The remainder lies between 0 and k, so a candidate may also stay where it is.
      std::swap(candidates[k], candidates[r % i]);
    }
  }
  const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(rules.m_nPoints), c);
  m_Results.reserve(n);
  for (std::uint64_t k = 0; k < n; ++k) {
    const CDatum& d = active[candidates[k]];
    // The last argument is the index within data.Active(), which is meaningful only while that
    // list keeps its order.
    m_Results.emplace_back(d.X(), d.Y(), d.Z(), d.ID(), candidates[k]);
  }
  // Replaces the shuffled order by one that follows the IDs.
  std::stable_sort(m_Results.begin(), m_Results.end(), ByID);
  return !m_Results.empty();
}

// Keeps results with a positive count and moves the others, a count of 0 included, to the end of
// m_Blanked, preserving the order within both groups. A repeated call finds nothing left to move.
void CResults::PartitionResults() {
  auto middle = std::stable_partition(m_Results.begin(), m_Results.end(), [](const CResult& r) { return r.N() > 0; });
  // The copy has to come before the erase, which destroys these results.
  m_Blanked.insert(m_Blanked.end(), middle, m_Results.end());
  m_Results.erase(middle, m_Results.end());
}

// Writes the successes and then the failures, each group sorted by ID. The lists are split and
// sorted even when the file cannot be opened; that case is reported and returns false.
bool CResults::WriteToFile(const char* path) {
  PartitionResults();
  std::stable_sort(m_Results.begin(), m_Results.end(), ByID);
  std::stable_sort(m_Blanked.begin(), m_Blanked.end(), ByID);
  CGrdStdioFile file;
  if (!file.Open(path, GRD_FILE_CREATE | GRD_FILE_WRITE)) {
    GRD_REPORT(25004, path);
    return false;
  }
  file.WriteString("\"X\", \"Y\", \"Z\", \"ID\", \"Estimate\", \"Residual\", \"nData\"\n");
  char line[512];
  for (const CResult& r : m_Results) {
    detail::GrdSnprintf(line, sizeof line, "%.14G, %.14G, %.14G, %d, %.14G, %.14G, %d\n", r.X(), r.Y(), r.Z(), r.ID(),
                        r.E(), r.R(), r.N());
    file.WriteString(line);
  }
  // Failed points keep their coordinates and ID, show N/A for the three computed columns and end
  // with the reason as an eighth field.
  for (const CResult& r : m_Blanked) {
    const char* words = FailureWords(r.N());
    // Reached by a point with count 0, one that was neither evaluated nor deactivated. The rows
    // before it have already been handed to the file.
    if (words == nullptr) GRD_THROW(-1);
    detail::GrdSnprintf(line, sizeof line, "%.14G, %.14G, %.14G, %d, \"N/A\", \"N/A\", \"N/A\", \"%s\"\n", r.X(),
                        r.Y(), r.Z(), r.ID(), words);
    file.WriteString(line);
  }
  file.Close();
  return true;
}

// Recomputes all figures from m_Results. The resets come before the return for n == 0, so an empty
// set does not keep the figures of an earlier run.
void CResults::ComputeStatistics() {
  PartitionResults();
  m_nRequested = m_Rules.m_nPoints;
  m_nActive = static_cast<int>(m_Results.size());
  m_nBlanked = static_cast<int>(m_Blanked.size());
  m_XStats.Reset();
  m_YStats.Reset();
  m_ZStats.Reset();
  m_EStats.Reset();
  m_RStats.Reset();
  m_NStats.Reset();
  m_Regression = CResidualRegression();
  m_Correlations = CResultCorrelations();
  m_RankCorrelations = CResultRankCorrelations();
  const int n = m_nActive;
  if (n == 0) return;

  // One array per variable, all in the order of m_Results. The sums and correlations below pair
  // entries by index, so this order must not change.
  std::vector<double> X(n), Y(n), Z(n), E(n), R(n), N(n);
  for (int i = 0; i < n; ++i) {
    const CResult& r = m_Results[i];
    X[i] = r.X();
    Y[i] = r.Y();
    Z[i] = r.Z();
    E[i] = r.E();
    R[i] = r.R();
    N[i] = r.N();
  }
  {
    // Compute reorders its values: hand it copies.
    std::vector<double> x = X, y = Y, z = Z, e = E, res = R, cnt = N;
    m_XStats.Compute(x);
    m_YStats.Compute(y);
    m_ZStats.Compute(z);
    m_EStats.Compute(e);
    m_RStats.Compute(res);
    m_NStats.Compute(cnt);
  }

  // The plane R = AX + BY + C.
  double Sx = 0, Sy = 0, Sr = 0, Sxx = 0, Syy = 0, Srr = 0, Sxy = 0, Sxr = 0, Syr = 0;
  for (int i = 0; i < n; ++i) {
    Sx += X[i];
    Sy += Y[i];
    Sr += R[i];
    Sxx += X[i] * X[i];
    Syy += Y[i] * Y[i];
    Srr += R[i] * R[i];
    Sxy += X[i] * Y[i];
    Sxr += X[i] * R[i];
    Syr += Y[i] * R[i];
  }
  const double dn = n;
  // Determinant of the normal equations, with rows (Sxx, Sxy, Sx), (Sxy, Syy, Sy) and (Sx, Sy, n).
  // It is 0 when the points lie on one line: (0,0), (1,1), (2,2), (3,3) give 14 * 20 - 14 * 20 + 6
  // * 0.
  const double det = Sxx * (dn * Syy - Sy * Sy) - Sxy * (dn * Sxy - Sy * Sx) + Sx * (Sxy * Sy - Sx * Syy);
  // Three fitted parameters leave n - 3 degrees of freedom, so at least four results are needed
  // for a positive divisor in MSE. If the test fails, m_Regression stays as constructed.
  if (n >= 4 && !(std::fabs(det) < GRD_TINY2)) {
    CResidualRegression& g = m_Regression;
    // Cramer's rule: for A, B and C in turn, the first, second or third column of the matrix is
    // replaced by (Sxr, Syr, Sr).
    g.A = (Sxr * (dn * Syy - Sy * Sy) - Sxy * (dn * Syr - Sr * Sy) + Sx * (Syr * Sy - Sr * Syy)) / det;
    g.B = (Sxx * (dn * Syr - Sr * Sy) - Sxr * (dn * Sxy - Sy * Sx) + Sx * (Sr * Sxy - Syr * Sx)) / det;
    g.C = (Sxx * (Sr * Syy - Syr * Sy) - Sxy * (Sr * Sxy - Syr * Sx) + Sxr * (Sxy * Sy - Sx * Syy)) / det;
    // The normal equations allow this short form, which needs no second pass over the residuals.
    // It holds only for the fitted A, B and C.
    g.SSE = Srr - (g.B * Syr + g.A * Sxr + g.C * Sr);
    g.SST = Srr - Sr * Sr / dn;
    g.SSR = g.SST - g.SSE;
    // -1 marks an R2 that cannot be formed because the residuals have no spread.
    g.R2 = g.SST > DBL_MIN ? 1 - g.SSE / g.SST : -1;
    g.MSE = g.SSE / (dn - 3);
    // Each variance is MSE times a diagonal element of the inverse matrix, that is, a cofactor
    // divided by det.
    const double va = g.MSE * (dn * Syy - Sy * Sy) / det, vb = g.MSE * (dn * Sxx - Sx * Sx) / det,
                 vc = g.MSE * (Sxx * Syy - Sxy * Sxy) / det;
    // Rounding can leave a variance at or slightly below 0, where a root would be NaN; the error
    // is then given as 0.
    g.AStdDev = va > DBL_MIN ? std::sqrt(va) : 0;
    g.BStdDev = vb > DBL_MIN ? std::sqrt(vb) : 0;
    g.CStdDev = vc > DBL_MIN ? std::sqrt(vc) : 0;
  }

  // Correlations between the variables.
  auto correlation = [n](const std::vector<double>& u, const CUnivariateStats& su, const std::vector<double>& v,
                         const CUnivariateStats& sv) {
    // A variable that hardly varies gets the correlation 0, which also avoids dividing by 0.
    // Written as a negation, the test catches NaN deviations too.
    if (!(su.StandardDeviation() > GRD_TINY && sv.StandardDeviation() > GRD_TINY)) return 0.0;
    double s = 0;
    for (int i = 0; i < n; ++i) s += (u[i] - su.Mean()) * (v[i] - sv.Mean());
    // The factor n fits standard deviations with divisor n; with n - 1 a perfect correlation would
    // come out as (n - 1) / n.
    return s / (n * su.StandardDeviation() * sv.StandardDeviation());
  };
  CResultCorrelations& c = m_Correlations;
  c.XY = correlation(X, m_XStats, Y, m_YStats);
  c.XZ = correlation(X, m_XStats, Z, m_ZStats);
  c.XE = correlation(X, m_XStats, E, m_EStats);
  c.XR = correlation(X, m_XStats, R, m_RStats);
  c.YZ = correlation(Y, m_YStats, Z, m_ZStats);
  c.YE = correlation(Y, m_YStats, E, m_EStats);
  c.YR = correlation(Y, m_YStats, R, m_RStats);
  c.ZE = correlation(Z, m_ZStats, E, m_EStats);
  c.ZR = correlation(Z, m_ZStats, R, m_RStats);
  c.ER = correlation(E, m_EStats, R, m_RStats);

  // Rank correlations (equal values take consecutive ranks in list order).
  auto ranks = [n](const std::vector<double>& v) {
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // order[k] is the index of the k-th smallest value, and the loop below inverts it: the values
    // 30, 10, 20 give the order 1, 2, 0 and the ranks 2, 0, 1.
    std::stable_sort(order.begin(), order.end(), [&v](int a, int b) { return v[a] < v[b]; });
    std::vector<double> rank(n);
    for (int k = 0; k < n; ++k) rank[order[k]] = k;
    return rank;
  };
  std::vector<double> rz = ranks(Z), re = ranks(E), rr = ranks(R);
  // Mean of the ranks 0 to n - 1. Each ranking is a permutation of these numbers, so all have the
  // same sum of squares, and zz can divide all three products. For n = 5, m is 2 and zz is 10;
  // opposite orders give -10 / 10 = -1.
  const double m = (dn - 1) / 2;
  double zz = 0, ze = 0, zr = 0, er = 0;
  for (int i = 0; i < n; ++i) {
    const double dz = rz[i] - m, de = re[i] - m, dr = rr[i] - m;
    zz += dz * dz;
    ze += dz * de;
    zr += dz * dr;
    er += de * dr;
  }
  // A single result gives zz = 0, and the rank correlations then stay as constructed.
  if (zz > DBL_MIN) {
    m_RankCorrelations.ZE = ze / zz;
    m_RankCorrelations.ZR = zr / zz;
    m_RankCorrelations.ER = er / zz;
  }
}

namespace {

// Prints one line per statistic for the three variables a, b and c. The table pairs a format with
// the getter called on each, so a new format must take exactly three doubles. A null format gives
// an empty line and must be tested before the getter is used.
void UnivariateRows(CGrdReport& report, const CUnivariateStats& a, const CUnivariateStats& b,
                    const CUnivariateStats& c) {
  struct Row {
    const char* format;
    double (CUnivariateStats::*value)() const;
  };
  static const Row rows[] = {
      {"Minimum:                  \t%.14G\t%.14G\t%.14G\n", &CUnivariateStats::Minimum},
      {"25%%-tile:                \t%.14G\t%.14G\t%.14G\n", &CUnivariateStats::LowerQuartile},
      {"Median:                   \t%.14G\t%.14G\t%.14G\n", &CUnivariateStats::Median},
      {"75%%-tile:                \t%.14G\t%.14G\t%.14G\n", &CUnivariateStats::UpperQuartile},
      {"Maximum:                  \t%.14G\t%.14G\t%.14G\n", &CUnivariateStats::Maximum},
      {nullptr, nullptr},
      {"Midrange:                 \t%.14G\t%.14G\t%.14G\n", &CUnivariateStats::Midrange},
      {"Range:                    \t%.14G\t%.14G\t%.14G\n", &CUnivariateStats::Range},
      {"Interquartile Range:      \t%.14G\t%.14G\t%.14G\n", &CUnivariateStats::InterQuartileRange},
      {"Median Abs. Deviation:    \t%.14G\t%.14G\t%.14G\n", &CUnivariateStats::MedianAbsDev},
      {nullptr, nullptr},
      {"Mean:                     \t%.14G\t%.14G\t%.14G\n", &CUnivariateStats::Mean},
      {"Trim Mean (10%%):         \t%.14G\t%.14G\t%.14G\n", &CUnivariateStats::TrimMean},
      {"Standard Deviation:       \t%.14G\t%.14G\t%.14G\n", &CUnivariateStats::StandardDeviation},
      {"Variance:                 \t%.14G\t%.14G\t%.14G\n", &CUnivariateStats::Variance},
      {nullptr, nullptr},
  };
  for (const Row& row : rows) {
    if (row.format == nullptr)
      report.AppendText("\n");
    else
      report.Printf(row.format, (a.*row.value)(), (b.*row.value)(), (c.*row.value)());
  }
}

// Prints each result that has the given residual, ties included. The exact comparison needs the
// unrounded extreme of the same R values, so m_Results must not change between ComputeStatistics
// and this call.
void ExtremeRows(CGrdReport& report, const std::vector<CResult>& results, double residual) {
  for (const CResult& r : results) {
    if (r.R() != residual) continue;
    report.Printf("\tX = %.14G\tY = %.14G\tZ = %.14G\t\n", r.X(), r.Y(), r.Z());
    if (r.ID() < 0)
      report.Printf("\tE = %.14G\tID = Artificial\n", r.E());
    else
      report.Printf("\tE = %.14G\tID = %d\n", r.E(), r.ID());
  }
}

}  // namespace

// Computes the statistics afresh, so it needs no earlier call of ComputeStatistics, but it does
// move failed points out of m_Results.
void CResults::GenerateReport(CGrdReport& report) {
  ComputeStatistics();
  report.SetTextColor(0);
  report.SetTabSpacing(23, 18, 10);
  report.Heading(2, "Data Counts at Validation Points");
  report.AppendText("\n");
  report.Printf("Active Results:\t%d\n", m_nActive);
  report.Printf("Blanked Results:\t%d\n", m_nBlanked);
  // Can be lower than the requested number: with 100 requested and 60 candidates inside the
  // limits, 60 are attempted.
  report.Printf("Attempted Results:\t%d\n", m_nActive + m_nBlanked);
  report.Printf("Requested Results:\t%d\n", m_nRequested);
  report.AppendText("\n\n");
  // The counts are printed even without a success; the tables below need at least one.
  if (m_nActive <= 0) {
    report.ReportError(1, "No available statistics.\n\n");
    return;
  }

  report.Heading(2, "Univariate Data Statistics");
  report.AppendText("\n");
  report.SetTabSpacing(23, 18, 10);
  report.ReportLine(44, true);
  report.AppendText("                          \tX\tY\tZ\n");
  report.ReportLine(44, true);
  UnivariateRows(report, m_XStats, m_YStats, m_ZStats);
  // The empty tabs leave the X and Y columns blank, as these two coefficients are printed for Z
  // alone.
  report.Printf("Coef. of Variation:       \t\t\t%.14G\n", m_ZStats.CoefVariation());
  report.Printf("Coef. of Skewness:        \t\t\t%.14G\n", m_ZStats.CoefSkewness());
  report.ReportLine(44, true);

  report.AppendText("\n\n");
  report.Heading(2, "Univariate Cross-Validation Statistics");
  report.AppendText("\n");
  report.SetTabSpacing(23, 18, 10);
  report.ReportLine(40, true);
  report.AppendText("                          \tEstimated Z\tResidual Z\tData Used\n");
  report.ReportLine(40, true);
  UnivariateRows(report, m_EStats, m_RStats, m_NStats);
  report.Printf("Coef. of Variation:       \t%.14G\t%.14G\t%.14G\n", m_EStats.CoefVariation(), m_RStats.CoefVariation(),
                m_NStats.CoefVariation());
  report.Printf("Coef. of Skewness:        \t%.14G\t%.14G\t%.14G\n", m_EStats.CoefSkewness(), m_RStats.CoefSkewness(),
                m_NStats.CoefSkewness());
  report.AppendText("\n");
  report.Printf("Root Mean Square:         \t%.14G\t%.14G\t%.14G\n", m_EStats.RootMeanSquare(),
                m_RStats.RootMeanSquare(), m_NStats.RootMeanSquare());
  report.Printf("Mean Square:              \t%.14G\t%.14G\t%.14G\n", m_EStats.MeanSquare(), m_RStats.MeanSquare(),
                m_NStats.MeanSquare());
  report.ReportLine(40, true);

  report.SetTabSpacing(5, 20, 10);
  report.AppendText("\n");
  report.AppendText("Most under-estimated data: \n");
  // The labels read a residual as estimate minus data value, so the smallest one is the strongest
  // under-estimate.
  ExtremeRows(report, m_Results, m_RStats.Minimum());
  report.AppendText("\n");
  report.AppendText("Most over-estimated data: \n");
  ExtremeRows(report, m_Results, m_RStats.Maximum());

  const CResidualRegression& g = m_Regression;
  report.AppendText("\n\n");
  report.Heading(2, "Residual Regression at Validation Points: R = AX+BY+C");
  report.AppendText("\n");
  report.SetTabSpacing(23, 18, 10);
  report.Heading(3, "Fitted Parameters");
  report.ReportLine(44, true);
  report.AppendText("                    \tA\tB\tC\n");
  report.ReportLine(44, true);
  report.Printf("Parameter Value:    \t%.14G\t%.14G\t%.14G\n", g.A, g.B, g.C);
  report.Printf("Standard Error:     \t%.14G\t%.14G\t%.14G\n", g.AStdDev, g.BStdDev, g.CStdDev);
  report.ReportLine(44, true);

  // With three results or fewer there is no residual degree of freedom and
  // the sums of squares are 0: the mean squares and F are shown as 0.
  const int n = m_nActive;
  // The slopes A and B give the regression 2 degrees of freedom, hence the factor 0.5.
  const double msr = g.SSR * 0.5;
  const double mse = n > 3 ? g.SSE / (n - 3) : 0.0;
  // Equals msr / mse. With SSR 8, SSE 4 and 13 results, msr is 4, mse 0.4 and F is 2 * 10 * 0.5 =
  // 10. An SSE of 0 would divide by 0 and is shown as F = 0.
  const double f = (n > 3 && g.SSE != 0) ? (g.SSR / g.SSE) * (n - 3) * 0.5 : 0.0;
  report.SetTabSpacing(15, 18, 10);
  report.AppendText("\n");
  report.Heading(3, "ANOVA Table");
  report.ReportLine(44, true);
  report.AppendText("Source \tdf \tSum of Squares \tMean Square\tF \n");
  report.ReportLine(44, true);
  report.Printf("Regression:\t%d\t%.14G\t%.14G\t%.5G\n", 2, g.SSR, msr, f);
  report.Printf("Residual:  \t%d\t%.14G\t%.14G       \n", n - 3, g.SSE, mse);
  report.Printf("Total:     \t%d\t%.14G              \n", n - 1, g.SST);
  report.ReportLine(44, true);
  report.AppendText("\n");
  report.SetTabSpacing(23, 18, 10);
  report.Printf("Coefficient of Multiple Determination (R^2): \t%.14G\n", g.R2);

  const CResultCorrelations& c = m_Correlations;
  report.AppendText("\n\n");
  report.SetTabSpacing(5, 15, 20);
  report.Heading(2, "Inter-Variable Correlation at Validation Points");
  report.AppendText("\n");
  report.ReportLine(44, true);
  report.AppendText("\tX\tY\tZ\tEstimated Z\tResidual Z\n");
  report.ReportLine(44, true);
  // Only the upper triangle is printed, since the matrix is symmetric; each row starts with one
  // more tab to stay under its headings. The 1.0 on the diagonal is a constant, not a computed
  // value.
  report.Printf("X:\t%-6.3lf\t%-6.3lf\t%-6.3lf\t%-6.3lf\t%-6.3lf\n", 1.0, c.XY, c.XZ, c.XE, c.XR);
  report.Printf("Y:\t\t%-6.3lf\t%-6.3lf\t%-6.3lf\t%-6.3lf\n", 1.0, c.YZ, c.YE, c.YR);
  report.Printf("Z:\t\t\t%-6.3lf\t%-6.3lf\t%-6.3lf\n", 1.0, c.ZE, c.ZR);
  report.Printf("E:\t\t\t\t%-6.3lf\t%-6.3lf\n", 1.0, c.ER);
  report.Printf("R:\t\t\t\t\t%-6.3lf\n", 1.0);
  report.ReportLine(44, true);

  const CResultRankCorrelations& k = m_RankCorrelations;
  report.AppendText("\n\n");
  report.SetTabSpacing(5, 15, 20);
  report.Heading(2, "Rank Correlation at Validation Points");
  report.AppendText("\n");
  report.ReportLine(27, true);
  report.AppendText("\tZ\tEstimated Z\tResidual Z\n");
  report.ReportLine(27, true);
  // Laid out like the table above, but for Z, E and R only, the variables that ComputeStatistics
  // ranks.
  report.Printf("Z:\t%-6.3lf\t%-6.3lf\t%-6.3lf\n", 1.0, k.ZE, k.ZR);
  report.Printf("E:\t\t%-6.3lf\t%-6.3lf\n", 1.0, k.ER);
  report.Printf("R:\t\t\t%-6.3lf\n", 1.0);
  report.ReportLine(27, true);
}

}  // namespace grd
