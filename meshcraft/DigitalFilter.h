// Digital filters of grids: every node is recomputed from the nodes of a
// rectangular window centred on it, as a weighted average (convolution) or as
// a statistic of the window. CDigitalFilter holds the kernel size, what the
// filter can do, and how the window is completed at the edges of the grid and
// at blank nodes; Apply runs the filter over a grid one or more times.
#pragma once

#include <vector>

namespace grd {

class CGrid;
class CWindowReader;


// Descriptor of a filter parameter (static, read-only). The range is shown to
// users; the filters do not clamp values to it.
struct CParamProp {
  const char* name;
  double minimum;
  double maximum;
  double reserved;  // 0 in every descriptor of the library
};

// One cell of a filter window.
struct CFilterCell {
  double value;
  bool present;
};
// nRow x nCol cells in row-major order; cell (kr, kc) stands for the node
// (r - nRow/2 + kr, c - nCol/2 + kc) of the node (r, c) being computed.
typedef std::vector<CFilterCell> CFilterWindow;

// Work arrays of one thread filtering rows.
struct CFilterRowScratch {
  std::vector<unsigned char> fast;
  std::vector<int> count;
  std::vector<const double*> rows;
  CFilterWindow window;
  bool badMethod = false;  // an unknown edge or blank method was met
  int countRow = -2;       // the output row whose window rows `count` covers
  bool unitAverage = false;
  // Column sums (hi + lo, blanks as 0) over the window rows of sumRow.
  std::vector<double> sumHi, sumLo;
  int sumRow = -2;
};

class CDigitalFilter {
 public:
  // Capability flags.
  enum {
    FILTER_LINEAR = 1,       // a weight per kernel cell (Weight get)
    FILTER_RESIZABLE = 2,    // Resize is meaningful
    FILTER_SET_WEIGHTS = 4,  // Weight set is meaningful
    FILTER_PARAM1 = 8,
    FILTER_PARAM2 = 0x10,
  };
  // Edge methods: how window cells outside the grid are obtained.
  enum { EDGE_BLANK = 0, EDGE_IGNORE = 1, EDGE_REPLICATE = 2, EDGE_MIRROR = 3, EDGE_WRAP = 4, EDGE_FILL = 5 };
  // Blank methods: how window cells without a value are treated.
  enum { BLANK_OUT = 0, BLANK_IGNORE = 1, BLANK_IGNORE_FILL = 2, BLANK_FILL_VALUE = 3 };

  // Kernel sizes are odd, 1 to 32767; other sizes are an internal error.
  CDigitalFilter(int nRow, int nCol);
  // Copies the size, flags and the edge and blank settings only.
  CDigitalFilter(const CDigitalFilter& other);
  CDigitalFilter& operator=(const CDigitalFilter& other);
  virtual ~CDigitalFilter();

  virtual void Weight(int row, int col, double w);
  virtual double Weight(int row, int col) const;
  virtual void Resize(int nRow, int nCol);
  virtual const CParamProp* Param1Prop() const;
  virtual void Param1(double value);
  virtual double Param1() const;
  virtual const CParamProp* Param2Prop() const;
  virtual void Param2(double value);
  virtual double Param2() const;
  // One output node from its window (which it may reorder); true when a value
  // was produced.
  virtual bool Evaluate(CFilterWindow& window, double& out) const = 0;

  int nRow() const { return m_nRow; }
  int nCol() const { return m_nCol; }
  int Flags() const { return m_flags; }
  int EdgeMethod() const { return m_edgeMethod; }
  void EdgeMethod(int method) { m_edgeMethod = method; }
  double EdgeFill() const { return m_edgeFill; }
  void EdgeFill(double value) { m_edgeFill = value; }
  int BlankMethod() const { return m_blankMethod; }
  void BlankMethod(int method) { m_blankMethod = method; }
  double BlankFill() const { return m_blankFill; }
  void BlankFill(double value) { m_blankFill = value; }

  // Filters input into output `passes` times, each pass filtering the result
  // of the previous one. The output holds a node block of the input's size;
  // its own blank value, faults and file data are kept. Writes nodes only (z
  // limits are the caller's). False when the user cancelled.
  bool Apply(const CGrid& input, CGrid& output, int passes) const;

  // A new built-in filter of the kind (0 to 63); the caller deletes it.
  static CDigitalFilter* New(int kind);

 protected:
  // Checks and stores a kernel size.
  void SetSize(int nRow, int nCol);
  // The nodes c0 <= c < c1 of one output row whose windows lie inside the
  // grid with a value in every cell: rows[k] is the input row of kernel row
  // k, indexed by column. out[c] receives what Evaluate gives for the
  // window, or `none` when it gives nothing. This one fills the window and
  // calls Evaluate; a filter may compute the same values more directly.
  virtual void EvaluateInterior(const double* const* rows, int c0, int c1, double none, double* out) const;
  // Carries the column sums of the scratch to the window rows of row r.
  void UpdateColumnSums(const double* nodes, int rows, int cols, double blank, int r,
                        CFilterRowScratch& scratch) const;
  // Moving averages of the nodes c0 <= c < c1 from the column sums.
  static void AverageRun(const CFilterRowScratch& scratch, int nRow, int nCol, int c0, int c1, double* out);
  // One output row of a pass over source.
  void FilterRow(const CGrid& source, int r, double targetBlank, const CWindowReader& reader,
                 CFilterRowScratch& scratch, double* outRow) const;

  int m_nRow;
  int m_nCol;
  int m_flags;
  int m_edgeMethod;
  double m_edgeFill;
  int m_blankMethod;
  double m_blankFill;
};

// Linear convolution: one weight per kernel cell, row-major.
class CConvolutionFilter : public CDigitalFilter {
 public:
  CConvolutionFilter(int nRow, int nCol, const double* weights);
  CConvolutionFilter(int nRow, int nCol);
  ~CConvolutionFilter() override;

  using CDigitalFilter::Weight;
  // The stored weight; a cell outside the kernel is an internal error.
  double Weight(int row, int col) const override;
  bool Evaluate(CFilterWindow& window, double& out) const override;

  // The convolution rule over the present cells of a window: false when no
  // present cell has a non-zero weight; normalised by the sum of the weights
  // used unless that sum is (nearly) zero.
  static bool Convolve(const CFilterWindow& window, const double* weights, double& out);

 protected:
  void EvaluateInterior(const double* const* rows, int c0, int c1, double none, double* out) const override;
  std::vector<double> m_weights;
};

// A convolution whose weights follow from the kernel size and parameters.
class CSizedConvolutionFilter : public CConvolutionFilter {
 public:
  CSizedConvolutionFilter(int nRow, int nCol);
  // New size, zero weights, then GenerateWeights.
  void Resize(int nRow, int nCol) override;
  virtual void GenerateWeights() = 0;
};

class CNonlinearFilter : public CDigitalFilter {
 public:
  CNonlinearFilter(int nRow, int nCol);
};

class CSizedNonlinearFilter : public CNonlinearFilter {
 public:
  CSizedNonlinearFilter(int nRow, int nCol);
  void Resize(int nRow, int nCol) override;
};

}  // namespace grd
