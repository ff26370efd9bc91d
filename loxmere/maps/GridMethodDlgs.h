// The gridding methods' option dialogs: each edits copies of its method's
// fields of a gridding block and writes them back only on OK.
#pragma once

#include <string>

#include "attributes/DialogBases.h"
#include "thematic/GridMapRecords.h"

// "Minimum Curvature Options" (dialog 635): maximum residual (within
// [Z range x 2^-52, Z range]), maximum iterations, relaxation factor in
// (0, 2), internal and boundary tension in [0, 1] and the anisotropy ratio.
class CMinCurvatureOptionsDlg : public CLXDialog {
 public:
  CMinCurvatureOptionsDlg(const GriddingOptions& options, double zRange, CWnd* parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  GriddingOptions m_options;

 private:
  double m_zRange;
};

// "Polynomial Regression Options" (dialog 670): the X, Y and total orders,
// the surface presets and the polynomial's terms shown as text.
class CPolyRegressionOptionsDlg : public CLXDialog {
 public:
  CPolyRegressionOptionsDlg(const GriddingOptions& options, int dataCount, CWnd* parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // "z(x,y) = A + Bx + Cy ..." for the orders; " + ..." at the first term
  // with an exponent above 3.
  static std::string PolynomialText(int xOrder, int yOrder, int totalOrder);

  GriddingOptions m_options;

 private:
  void ShowOrders(bool fromEdits);
  int m_n;
  bool m_guard = false;
};
