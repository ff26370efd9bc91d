// The gridding methods' option dialogs: each edits copies of its method's
// fields of a gridding block and writes them back only on OK.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VoDivUze3/SpinCtrls.h"
#include "attributes/DialogBases.h"
#include "thematic/GridMapRecords.h"

class CSearchEllipsePreview;

// "Minimum Curvature Options" (dialog 635): maximum residual (within
// [Z range x 2^-52, Z range]), maximum iterations, relaxation factor in
// (0, 2), internal and boundary tension in [0, 1] and the anisotropy ratio.
// Arrows that add their step to the whole number in their edit (an
// unreadable one counts as the minimum), kept in their range.
class CGridCountSpin : public vkc::CSpinIntCtrl {
 public:
  void Step(int delta) override;
};

class CMinCurvatureOptionsDlg : public CLXDialog {
 public:
  CMinCurvatureOptionsDlg(const GriddingOptions& options, double zRange, CWnd* parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  GriddingOptions m_options;

 private:
  double m_zRange;
  CGridCountSpin m_iterationSpin;
  vkc::CSpinDoubleCtrl m_ratioSpin;
  std::shared_ptr<CSearchEllipsePreview> m_preview;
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

// The option dialogs that are a list of numbers: Modified Shepard's Method
// (629), Moving Average (634), Natural Neighbor (633), Nearest Neighbor
// (632) and Triangulation (671). Each number is read with its check and
// reported on its control; OK keeps them all or none.
class CGridNumbersDlg : public CLXDialog {
 public:
  // For method 5, 6, 7, 8 or 11; dataCount bounds the counts of data.
  CGridNumbersDlg(int method, const GriddingOptions& options, int dataCount, CWnd* parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Whether the method has such a dialog.
  static bool Handles(int method);
  // The step of the arrows beside the distances.
  void SetDistanceStep(double step) { m_distanceStep = step; }
  // A last check of OK, after the numbers are read: false keeps the dialog
  // open.
  void SetOkCheck(std::function<bool(CWnd*)> check) { m_okCheck = std::move(check); }

  GriddingOptions m_options;

 private:
  void ShowPreview();
  std::function<bool(CWnd*)> m_okCheck;
  int m_method;
  int m_n = 1;
  double m_distanceStep = 1;
  vkc::CSpinDoubleCtrl m_spins[3];
  std::shared_ptr<CSearchEllipsePreview> m_preview;
  struct Field {
    int id;
    double GriddingOptions::*real;
    int GriddingOptions::*whole;
    int kind;
    double min, max;
  };
  std::vector<Field> m_fields;
};

// The "Search" page (dialog 630) of the search methods' option sheets: no
// search, sectors, the data per sector and in all, the minimum, empty
// sectors, the ellipse's radii and angle.
class CGridSearchPage : public CPropertyPage {
 public:
  // upper: the most data to use in all; allowNone: "No search" may be chosen.
  CGridSearchPage(GriddingOptions* options, int dataCount, int upper, bool allowNone);
  // The step of the arrows beside the radii.
  void SetDistanceStep(double step) { m_distanceStep = step; }
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  const CSearchEllipsePreview* Preview() const { return m_preview.get(); }

 private:
  void Enable();
  void ShowPreview();
  GriddingOptions* m_options;
  int m_n, m_upper;
  bool m_allowNone;
  int m_sectors = 1;
  double m_distanceStep = 1;
  vkc::CSpinDoubleCtrl m_radius1Spin, m_radius2Spin, m_angleSpin;
  std::shared_ptr<CSearchEllipsePreview> m_preview;
};

// The general page of a search method: Inverse Distance (628), Kriging
// (638), Local Polynomial (637) or Radial Basis (631).
class CGridGeneralPage : public CPropertyPage {
 public:
  CGridGeneralPage(int method, GriddingOptions* options, double xyRange);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowPreview();
  int m_method;
  GriddingOptions* m_options;
  double m_xyRange;
  vkc::CSpinDoubleCtrl m_powerSpin, m_ratioSpin, m_angleSpin;
  std::shared_ptr<CSearchEllipsePreview> m_preview;
};

// The general page of the data metrics (636): the metric chosen in the tree
// of Meshcraft's catalogue, its description shown below it.
class CDataMetricsPage : public CPropertyPage {
 public:
  explicit CDataMetricsPage(GriddingOptions* options);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  void ShowChoice();
  GriddingOptions* m_options;
  int m_metric = 0;
};

// The options sheet of a search method (0, 1, 2, 3 or 10): its general page
// and the search page over a copy of the options; true on OK with the copy
// taken.
// distanceStep: the step of the arrows beside the search radii.
bool EditSearchMethodOptions(CWnd* parent, int method, GriddingOptions* options, int dataCount, double xyRange,
                             double distanceStep = 1);
// The step of the arrows beside distances for data of these ranges: a nice
// fiftieth of their diagonal.
double GridDistanceStep(double xRange, double yRange);
