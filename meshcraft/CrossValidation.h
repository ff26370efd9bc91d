// Records of cross-validation: which data are chosen as validation points
// and left out of their own estimates, the result of each point, the
// statistics of the results, the results file and the report.
#pragma once

#include <cfloat>
#include <climits>
#include <vector>

#include "meshcraft/DataStats.h"

namespace grd {

class CData;
class CGrdReport;

class CCrossValidationRules {
 public:
  double m_XTol = DBL_MIN;
  double m_YTol = DBL_MIN;
  double m_XMin = -DBL_MAX;
  double m_XMax = DBL_MAX;
  double m_YMin = -DBL_MAX;
  double m_YMax = DBL_MAX;
  double m_ZMin = -DBL_MAX;
  double m_ZMax = DBL_MAX;
  int m_nPoints = INT_MAX;

  bool IsValid() const {
    return m_XTol >= 0 && m_YTol >= 0 && m_XMax >= m_XMin && m_YMax >= m_YMin && m_ZMax >= m_ZMin && m_nPoints > 0;
  }
};

class CResult {
 public:
  CResult() = default;
  CResult(double x, double y, double z, int id, int index) : m_X(x), m_Y(y), m_Z(z), m_ID(id), m_Index(index) {}

  double X() const { return m_X; }
  double Y() const { return m_Y; }
  double Z() const { return m_Z; }
  double E() const { return m_E; }
  double R() const { return m_R; }
  int ID() const { return m_ID; }
  int N() const { return m_N; }
  int Index() const { return m_Index; }
  void X(double v) { m_X = v; }
  void Y(double v) { m_Y = v; }
  void Z(double v) { m_Z = v; }
  void E(double v) { m_E = v; }
  void R(double v) { m_R = v; }
  void ID(int v) { m_ID = v; }
  void N(int v) { m_N = v; }
  void Index(int v) { m_Index = v; }

  bool IsActive() const { return m_N > 0; }
  bool IsArtificial() const { return m_ID < 0; }
  int Status() const { return m_N <= 0 ? m_N : 1; }
  // Failure codes: -1 out of bounds, -2 search, -3 data, -4 interpolation.
  void Deactivate(int code);

 private:
  double m_X = 0;
  double m_Y = 0;
  double m_Z = 0;
  double m_E = DBL_MAX;
  double m_R = DBL_MAX;
  int m_ID = 0;
  int m_N = 0;
  int m_Index = INT_MIN;
};

// The plane R = AX + BY + C fitted to the residuals.
struct CResidualRegression {
  double A = 0, AStdDev = 0, B = 0, BStdDev = 0, C = 0, CStdDev = 0, SSE = 0, SST = 0, SSR = 0, MSE = 0, R2 = 0;
};

struct CResultCorrelations {
  double XY = 0, XZ = 0, XE = 0, XR = 0, YZ = 0, YE = 0, YR = 0, ZE = 0, ZR = 0, ER = 0;
};

struct CResultRankCorrelations {
  double ZE = 0, ZR = 0, ER = 0;
};

class CResults {
 public:
  // Chooses the validation points among the data's active points; true when
  // at least one was chosen.
  bool LoadRandomSubset(const CData& data, const CCrossValidationRules& rules);
  // The results file (comma-separated); false when it cannot be opened.
  bool WriteToFile(const char* path);
  void ComputeStatistics();
  void GenerateReport(CGrdReport& report);

  std::vector<CResult>& Results() { return m_Results; }
  const std::vector<CResult>& Results() const { return m_Results; }
  const std::vector<CResult>& Blanked() const { return m_Blanked; }
  const CCrossValidationRules& Rules() const { return m_Rules; }
  int nRequested() const { return m_nRequested; }
  int nActive() const { return m_nActive; }
  int nBlanked() const { return m_nBlanked; }
  const CUnivariateStats& XStats() const { return m_XStats; }
  const CUnivariateStats& YStats() const { return m_YStats; }
  const CUnivariateStats& ZStats() const { return m_ZStats; }
  const CUnivariateStats& EStats() const { return m_EStats; }
  const CUnivariateStats& RStats() const { return m_RStats; }
  const CUnivariateStats& NStats() const { return m_NStats; }
  const CResidualRegression& Regression() const { return m_Regression; }
  const CResultCorrelations& Correlations() const { return m_Correlations; }
  const CResultRankCorrelations& RankCorrelations() const { return m_RankCorrelations; }

 private:
  void PartitionResults();

  std::vector<CResult> m_Results;
  CCrossValidationRules m_Rules;
  std::vector<CResult> m_Blanked;
  int m_nRequested = 0;
  int m_nActive = 0;
  int m_nBlanked = 0;
  CUnivariateStats m_XStats, m_YStats, m_ZStats, m_EStats, m_RStats, m_NStats;
  CResidualRegression m_Regression;
  CResultCorrelations m_Correlations;
  CResultRankCorrelations m_RankCorrelations;
};

class CGridGeom {
 public:
  CGridGeom(int nRow_, int nCol_, double xMin_, double xMax_, double yMin_, double yMax_)
      : nRow(nRow_), nCol(nCol_), xMin(xMin_), xMax(xMax_), yMin(yMin_), yMax(yMax_) {}
  int nRow;
  int nCol;
  double xMin;
  double xMax;
  double yMin;
  double yMax;
};

}  // namespace grd
