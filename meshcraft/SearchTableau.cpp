/*
 * Divides the active data into a table of cells so that the data near a point can be found by
 * index range. Build chooses the dividers in transformed coordinates and reorders the active list
 * itself, so that each cell is one contiguous stretch of it. Locate and Cell then answer from the
 * dividers and ranges alone, without the data. The ranges hold only as long as the list keeps the
 * order Build gave it.
 */
#include "meshcraft/SearchTableau.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

#include "meshcraft/Data.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GrdReport.h"

namespace grd {
namespace {

const double kInfinity = std::numeric_limits<double>::infinity();

// The integer part of a count estimate, 1 below 2 (and for a NaN).
int CountOf(double value) {
  if (!(value >= 2)) return 1;
  // Clamped first, because converting a double outside the range of int is undefined.
  if (value >= 2147483647.0) return 2147483647;
  return static_cast<int>(value);
}

}  // namespace

// Sorts the caller's active list in place, so positions or pointers into it taken earlier no
// longer refer to the same data.
void CSearchTableau::Build(const CAnisotropy& anisotropy, CData& data) {
  std::fesetround(FE_TONEAREST);
  CGrdProgress progress("Initializing the search engine...", 2, 300);
  std::vector<CDatum>& list = data.Active();
  const int n = static_cast<int>(list.size());
  m_Anisotropy = anisotropy;
  const CAnisotropy& a = m_Anisotropy;
  // Sorting, dividers and range cuts all go through these two functions, so equal coordinates
  // compare equal throughout.
  auto u = [&a](const CDatum& d) { return a.Transform(RPoint(d.X(), d.Y())).x; };
  auto v = [&a](const CDatum& d) { return a.Transform(RPoint(d.X(), d.Y())).y; };

  double uMin = kInfinity, uMax = -kInfinity, vMin = kInfinity, vMax = -kInfinity;
  for (const CDatum& d : list) {
    const RPoint t = a.Transform(RPoint(d.X(), d.Y()));
    uMin = std::min(uMin, t.x);
    uMax = std::max(uMax, t.x);
    vMin = std::min(vMin, t.y);
    vMax = std::max(vMax, t.y);
  }

  // Aims at four data per cell and roughly square cells. For 400 data spread over 4 by 1, h is
  // 100, s is 20, and the rows come to 400 / 80 = 5, making each cell 0.2 by 0.2 for evenly spread
  // data.
  const double h = 0.25 * n;
  const double s = std::sqrt((uMax - uMin) * h / (vMax - vMin));
  // Coincident data give 0 / 0 and an empty list gives infinity times 0, both NaN and so one
  // column. Data on a horizontal line make s infinite, and h caps it.
  m_nColumns = std::isnan(s) ? 1 : CountOf(std::min(s, h));
  m_nRows = CountOf(static_cast<double>(n) / (4.0 * m_nColumns));
  m_Cells.assign(static_cast<size_t>(m_nRows) * static_cast<size_t>(m_nColumns), Range{0, 0});
  m_ColumnDividers.assign(static_cast<size_t>(m_nColumns) + 1, 0.0);
  m_RowDividers.assign(static_cast<size_t>(m_nRows) + 1, 0.0);

  // Needs the list sorted by key. Dividers are data values at equal steps of rank, so dense areas
  // get narrower cells; 10 data in 3 parts use positions 3 and 6. The infinite ends give every
  // point a cell.
  auto quantiles = [n, &list](std::vector<double>& dividers, int count, auto key) {
    dividers[0] = -kInfinity;
    for (int k = 1; k < count; ++k) {
      // The product is formed in 64 bits since k * n can exceed the range of int.
      const std::int64_t at = static_cast<std::int64_t>(k) * n / count;
      dividers[static_cast<size_t>(k)] = key(list[static_cast<size_t>(at)]);
    }
    dividers[static_cast<size_t>(count)] = kInfinity;
  };

  progress.SetText("Initializing the search engine (horizontal sizing)...");
  std::sort(list.begin(), list.end(), [&u](const CDatum& p, const CDatum& q) { return u(p) < u(q); });
  quantiles(m_ColumnDividers, m_nColumns, u);

  progress.SetText("Initializing the search engine (vertical sizing)...");
  // This sort comes second because the filling below needs the list ordered by v.
  std::sort(list.begin(), list.end(), [&v](const CDatum& p, const CDatum& q) { return v(p) < v(q); });
  quantiles(m_RowDividers, m_nRows, v);

  progress.SetText("Initializing the search engine (filling the hash table)...");
  auto begin = list.begin();
  int j = 0;
  for (int r = 0; r < m_nRows; ++r) {
    progress.SetProgress(r, m_nRows);
    const double top = m_RowDividers[static_cast<size_t>(r) + 1];
    // The row takes the data from j up to the first with v at or above its upper divider, so a
    // datum on a divider belongs to the row above. The last divider is infinite, so the last row
    // takes the rest.
    const int m = static_cast<int>(
        std::lower_bound(begin + j, list.end(), top, [&v](const CDatum& d, double t) { return v(d) < t; }) - begin);
    // Sorting by u inside the row does not disturb the rows after it, whose data all lie beyond m.
    std::sort(begin + j, begin + m, [&u](const CDatum& p, const CDatum& q) { return u(p) < u(q); });
    for (int c = 0; c < m_nColumns; ++c) {
      const double right = m_ColumnDividers[static_cast<size_t>(c) + 1];
      const int p = static_cast<int>(
          std::lower_bound(begin + j, begin + m, right, [&u](const CDatum& d, double t) { return u(d) < t; }) -
          begin);
      // Half-open and stored row by row. Each range starts where the previous one ended; repeated
      // dividers just leave an empty cell with j equal to p.
      m_Cells[static_cast<size_t>(r) * static_cast<size_t>(m_nColumns) + static_cast<size_t>(c)] = Range{j, p};
      j = p;
    }
    j = m;
  }
  data.ClearSortedMark();
}

// Takes the last divider not above the value, the same side Build chose for data on a divider.
// With dividers -inf, 2, 5 and +inf, the value 2 falls in cell 1. The clamp keeps an infinite
// value inside the table.
CTableauCell CSearchTableau::Locate(const RPoint& p) const {
  auto index = [](const std::vector<double>& dividers, double value) {
    const int i = static_cast<int>(std::upper_bound(dividers.begin(), dividers.end(), value) - dividers.begin()) - 1;
    return std::clamp(i, 0, static_cast<int>(dividers.size()) - 2);
  };
  return Cell(index(m_RowDividers, p.y), index(m_ColumnDividers, p.x));
}

// Row and column are not checked, so callers must keep them within the table. Cells at the border
// have infinite sides.
CTableauCell CSearchTableau::Cell(int row, int column) const {
  CTableauCell cell;
  const Range& range = m_Cells[static_cast<size_t>(row) * static_cast<size_t>(m_nColumns) + static_cast<size_t>(column)];
  cell.m_First = range.first;
  cell.m_Last = range.last;
  cell.m_Rect = RRect(m_ColumnDividers[static_cast<size_t>(column)], m_RowDividers[static_cast<size_t>(row)],
                      m_ColumnDividers[static_cast<size_t>(column) + 1], m_RowDividers[static_cast<size_t>(row) + 1]);
  cell.m_Row = row;
  cell.m_Column = column;
  // A placeholder until the search sets the priority for its own centre.
  cell.m_Priority = kInfinity;
  return cell;
}

// Expects the data that Build sorted, in the same order, because the printed ranges index that
// list.
void CSearchTableau::GenerateReport(CGrdReport& report, const CData& data) const {
  auto divider = [&report](double d) {
    if (d == -kInfinity)
      report.AppendText("-inf \t");
    else if (d == kInfinity)
      report.AppendText("+inf \t");
    else
      report.Printf("%10.2lf\t", d);
  };
  auto cell = [this](int r, int c) -> const Range& {
    return m_Cells[static_cast<size_t>(r) * static_cast<size_t>(m_nColumns) + static_cast<size_t>(c)];
  };
  const int rule = (m_nColumns + 1) * 6;

  report.SetTabSpacing(10, 10, 20);
  report.AppendText("\n\n");
  report.Heading(1, "Search Tableau Report");
  report.AppendText("\n");

  report.Heading(2, "Dividing Rows");
  report.Printf("# of rows: %10d\n", m_nRows);
  for (double d : m_RowDividers) divider(d);
  report.AppendText("\n");
  report.AppendText("\n");

  report.Heading(2, "Dividing Columns");
  report.Printf("# of columns: %10d\n", m_nColumns);
  for (double d : m_ColumnDividers) divider(d);
  report.AppendText("\n");
  report.AppendText("\n");

  report.Heading(2, "Tableau Cell Sizes");
  // Runs from the last row down, so that larger v is printed at the top as on a map.
  for (int r = m_nRows - 1; r >= 0; --r) {
    for (int c = 0; c < m_nColumns; ++c) report.Printf("%10d\t", cell(r, c).last - cell(r, c).first);
    report.AppendText("\n");
  }
  report.AppendText("\n");

  report.Heading(2, "Search List");
  report.ReportLine(rule, true);
  // The two heading lines give each column's left and right dividers: inner dividers 2 and 5 print
  // as -inf, 2, 5 above 2, 5, +inf.
  report.AppendText("\t-inf\t");
  for (int c = 1; c < m_nColumns; ++c) report.Printf("%10.2lf\t", m_ColumnDividers[static_cast<size_t>(c)]);
  report.AppendText("\n");
  report.AppendText("\t");
  for (int c = 1; c < m_nColumns; ++c) report.Printf("%10.2lf\t", m_ColumnDividers[static_cast<size_t>(c)]);
  report.AppendText("+inf\n");
  report.ReportLine(rule, true);

  for (int r = m_nRows - 1; r >= 0; --r) {
    report.AppendText("\n");
    if (r == m_nRows - 1)
      report.AppendText("+inf\t");
    else
      report.Printf("%10.2lf\t", m_RowDividers[static_cast<size_t>(r) + 1]);
    // Each row also takes two lines, the first positions beside its upper divider and the end
    // positions beside its lower one.
    for (int c = 0; c < m_nColumns; ++c) report.Printf("%10d\t", cell(r, c).first);
    report.AppendText("\n");
    if (r == 0)
      report.AppendText("-inf\t");
    else
      report.Printf("%10.2lf\t", m_RowDividers[static_cast<size_t>(r)]);
    for (int c = 0; c < m_nColumns; ++c) report.Printf("%10d\t", cell(r, c).last);
    report.AppendText("\n");
  }
  report.ReportLine(rule, true);
  report.ReportLine(19, true);
  report.AppendText("\n\n");

  report.Heading(2, "Active Data \n(in transformed coordinates)");
  report.ReportLine(19, true);
  const std::vector<CDatum>& list = data.Active();
  // The index printed first is the position that the cell ranges above refer to.
  for (size_t i = 0; i < list.size(); ++i) {
    const RPoint t = m_Anisotropy.Transform(RPoint(list[i].X(), list[i].Y()));
    report.Printf("%10d\t%10d\t%10.2lf\t%10.2lf\n", static_cast<int>(i), list[i].ID(), t.x, t.y);
  }
  report.ReportLine(19, true);
}

}  // namespace grd
