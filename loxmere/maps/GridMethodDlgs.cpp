// The gridding methods' option dialogs.
#include "maps/GridMethodDlgs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "afx/Controls.h"
#include "core/Messages.h"
#include "maps/GridDriver.h"
#include "shell/DialogHelpers.h"
#include "win/messages.h"

namespace {

enum : int {
  IDC_MAXRESIDUAL = 2195, IDC_MAXITER = 2193, IDC_MAXITERSPIN = 2194, IDC_RELAX = 2198, IDC_INTTENSION = 2196,
  IDC_BNDTENSION = 2197, IDC_RATIO = 2157,
  // polynomial regression
  IDC_PLANAR = 2180, IDC_SADDLE = 2181, IDC_QUADRATIC = 2182, IDC_CUBIC = 2183, IDC_USER = 2184, IDC_POLYTEXT = 2185,
  IDC_XORDER = 2186, IDC_XSPIN = 2187, IDC_YORDER = 2188, IDC_YSPIN = 2189, IDC_TOTAL = 2190, IDC_TOTALSPIN = 2191,
};
constexpr double kMinRatio = 1.1920928955078125e-07, kMaxRatio = 8388608;

void Fail(CDataExchange* pDX, int id)
{
  pDX->PrepareEditCtrl(id);
  pDX->Fail();
}

}  // namespace

// ---- Minimum curvature -------------------------------------------------------------

CMinCurvatureOptionsDlg::CMinCurvatureOptionsDlg(const GriddingOptions& options, double zRange, CWnd* parent)
    : CLXDialog(635, parent), m_options(options), m_zRange(zRange)
{
}

BOOL CMinCurvatureOptionsDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_MAXITERSPIN));
  spin->SetRange32(1, 100000);
  UpdateData(FALSE);
  return TRUE;
}

void CMinCurvatureOptionsDlg::DoDataExchange(CDataExchange* pDX)
{
  GriddingOptions& o = m_options;
  if (!pDX->m_bSaveAndValidate) {
    SetDlgItemDouble(this, IDC_MAXRESIDUAL, "%.9lG", o.maxResidual);
    SetDlgItemIntSigned(this, IDC_MAXITER, o.maxIterations);
    SetDlgItemDouble(this, IDC_RELAX, "%.9lG", o.relaxation);
    SetDlgItemDouble(this, IDC_INTTENSION, "%.9lG", o.internalTension);
    SetDlgItemDouble(this, IDC_BNDTENSION, "%.9lG", o.boundaryTension);
    SetDlgItemDouble(this, IDC_RATIO, "%.9lG", o.anisotropyRatio);
    return;
  }
  GriddingOptions e = o;
  const double range = std::max(m_zRange, 0.0);
  if (!GetDlgItemDouble(this, IDC_MAXRESIDUAL, e.maxResidual, 4, range * std::ldexp(1.0, -52), range))
    Fail(pDX, IDC_MAXRESIDUAL);
  unsigned iterations = 0;
  if (!GetDlgItemRounded(this, IDC_MAXITER, iterations, 5, 1, 2147483647.0)) Fail(pDX, IDC_MAXITER);
  e.maxIterations = static_cast<int>(iterations);
  if (!GetDlgItemDouble(this, IDC_RELAX, e.relaxation, 7, 0, 2)) Fail(pDX, IDC_RELAX);
  if (!GetDlgItemDouble(this, IDC_INTTENSION, e.internalTension, 4, 0, 1)) Fail(pDX, IDC_INTTENSION);
  if (!GetDlgItemDouble(this, IDC_BNDTENSION, e.boundaryTension, 4, 0, 1)) Fail(pDX, IDC_BNDTENSION);
  if (!GetDlgItemDouble(this, IDC_RATIO, e.anisotropyRatio, 7, kMinRatio, kMaxRatio)) Fail(pDX, IDC_RATIO);
  o = e;
}

// ---- Polynomial regression ---------------------------------------------------------

CPolyRegressionOptionsDlg::CPolyRegressionOptionsDlg(const GriddingOptions& options, int dataCount, CWnd* parent)
    : CLXDialog(670, parent), m_options(options), m_n(std::max(1, dataCount))
{
}

std::string CPolyRegressionOptionsDlg::PolynomialText(int xOrder, int yOrder, int totalOrder)
{
  static const char* const kPower[4] = {"", "", "\xC2\xB2", "\xC2\xB3"};
  std::string text = "z(x,y) = A";
  char letter = 'B';
  for (int i = 1; i <= totalOrder; ++i)
    for (int j = i; j >= 0; --j) {
      const int k = i - j;
      if (j > xOrder || k > yOrder) continue;
      if (j > 3 || k > 3) return text + " + ...";
      text += " + ";
      text += letter;
      letter = letter == 'Z' ? 'a' : static_cast<char>(letter + 1);
      if (j >= 1) text += std::string("x") + kPower[j];
      if (k >= 1) text += std::string("y") + kPower[k];
    }
  return text;
}

BOOL CPolyRegressionOptionsDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_XSPIN))->SetRange32(0, std::min(m_n - 1, 16));
  static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_YSPIN))->SetRange32(0, std::min(m_n - 1, 16));
  static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_TOTALSPIN))->SetRange32(0, std::min(2 * m_n - 2, 32));
  UpdateData(FALSE);
  return TRUE;
}

void CPolyRegressionOptionsDlg::ShowOrders(bool fromEdits)
{
  int x = m_options.xOrder, y = m_options.yOrder, t = m_options.totalOrder;
  if (fromEdits) {
    unsigned v = 0;
    x = GetDlgItemRounded(this, IDC_XORDER, v, 0, 0, 0) ? static_cast<int>(v) : -1;
    y = GetDlgItemRounded(this, IDC_YORDER, v, 0, 0, 0) ? static_cast<int>(v) : -1;
    t = GetDlgItemRounded(this, IDC_TOTAL, v, 0, 0, 0) ? static_cast<int>(v) : -1;
  }
  static const int kPresets[4][4] = {{IDC_PLANAR, 1, 1, 1}, {IDC_SADDLE, 1, 1, 2}, {IDC_QUADRATIC, 2, 2, 2}, {IDC_CUBIC, 3, 3, 3}};
  int radio = IDC_USER;
  for (const auto& p : kPresets)
    if (x == p[1] && y == p[2] && t == p[3]) radio = p[0];
  for (int id = IDC_PLANAR; id <= IDC_USER; ++id) CheckDlgButton(id, id == radio ? 1 : 0);
  const bool show = x >= 0 && y >= 0 && t >= 0 && x <= 100 && y <= 100 && t <= 200;
  SetDlgItemText(IDC_POLYTEXT, show ? PolynomialText(x, y, t).c_str() : "");
}

void CPolyRegressionOptionsDlg::DoDataExchange(CDataExchange* pDX)
{
  GriddingOptions& o = m_options;
  if (!pDX->m_bSaveAndValidate) {
    m_guard = true;
    SetDlgItemIntSigned(this, IDC_XORDER, o.xOrder);
    SetDlgItemIntSigned(this, IDC_YORDER, o.yOrder);
    SetDlgItemIntSigned(this, IDC_TOTAL, o.totalOrder);
    m_guard = false;
    ShowOrders(false);
    return;
  }
  unsigned x = 0, y = 0, t = 0;
  if (!GetDlgItemRounded(this, IDC_XORDER, x, 4, 0, std::min(m_n - 1, 10))) Fail(pDX, IDC_XORDER);
  if (!GetDlgItemRounded(this, IDC_YORDER, y, 4, 0, std::min(m_n - 1, 10))) Fail(pDX, IDC_YORDER);
  if (!GetDlgItemRounded(this, IDC_TOTAL, t, 4, 0, std::min(2 * m_n - 2, 20))) Fail(pDX, IDC_TOTAL);
  if (t < x || t < y) {
    ReportControlError(GetSafeHwnd(), IDC_TOTAL, 5234);
    Fail(pDX, IDC_TOTAL);
  }
  if (CountRegressionTerms(static_cast<int>(x), static_cast<int>(y), static_cast<int>(t)) > m_n) {
    ReportControlError(GetSafeHwnd(), IDC_XORDER, 5235);
    Fail(pDX, IDC_XORDER);
  }
  o.xOrder = static_cast<int>(x);
  o.yOrder = static_cast<int>(y);
  o.totalOrder = static_cast<int>(t);
}

BOOL CPolyRegressionOptionsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED && id >= IDC_PLANAR && id <= IDC_CUBIC) {
    static const int kOrders[4][3] = {{1, 1, 1}, {1, 1, 2}, {2, 2, 2}, {3, 3, 3}};
    const int* o = kOrders[id - IDC_PLANAR];
    m_guard = true;
    SetDlgItemIntSigned(this, IDC_XORDER, o[0]);
    SetDlgItemIntSigned(this, IDC_YORDER, o[1]);
    SetDlgItemIntSigned(this, IDC_TOTAL, o[2]);
    m_guard = false;
    ShowOrders(true);
    return TRUE;
  }
  if (code == EN_CHANGE && (id == IDC_XORDER || id == IDC_YORDER || id == IDC_TOTAL) && !m_guard) {
    ShowOrders(true);
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

// ---- Dialogs of numbers ------------------------------------------------------------

bool CGridNumbersDlg::Handles(int method)
{
  return method == GRID_METHOD_MODIFIED_SHEPARD || method == GRID_METHOD_MOVING_AVERAGE ||
         method == GRID_METHOD_NATURAL_NEIGHBOR || method == GRID_METHOD_NEAREST_NEIGHBOR ||
         method == GRID_METHOD_TRIANGULATION;
}

CGridNumbersDlg::CGridNumbersDlg(int method, const GriddingOptions& options, int dataCount, CWnd* parent)
    : CLXDialog(method == GRID_METHOD_MODIFIED_SHEPARD    ? 629
                : method == GRID_METHOD_MOVING_AVERAGE    ? 634
                : method == GRID_METHOD_NATURAL_NEIGHBOR  ? 633
                : method == GRID_METHOD_NEAREST_NEIGHBOR  ? 632
                                                          : 671,
                parent),
      m_options(options)
{
  using O = GriddingOptions;
  const double n = std::max(1, dataCount);
  const Field angle{2104, &O::anisotropyAngle, nullptr, 4, -360, 360};
  switch (method) {
    case GRID_METHOD_MODIFIED_SHEPARD:
      m_fields = {{2162, &O::smoothing, nullptr, 5, 0, FLT_MAX},
                  {2163, nullptr, &O::quadraticNeighbours, 4, 3, 32767},
                  {2165, nullptr, &O::weightNeighbours, 4, 3, 32767},
                  {2101, &O::radius1, nullptr, 7, FLT_MIN, FLT_MAX},
                  {2098, &O::radius2, nullptr, 7, FLT_MIN, FLT_MAX},
                  angle};
      break;
    case GRID_METHOD_MOVING_AVERAGE:
      m_fields = {{2060, nullptr, &O::minData, 4, 1, n},
                  {2101, &O::searchRadius1, nullptr, 7, FLT_MIN, FLT_MAX},
                  {2098, &O::searchRadius2, nullptr, 7, FLT_MIN, FLT_MAX},
                  {2104, &O::searchAngle, nullptr, 4, -360, 360}};
      break;
    case GRID_METHOD_NEAREST_NEIGHBOR:
      m_fields = {{2110, &O::radius1, nullptr, 7, FLT_MIN, FLT_MAX},
                  {2112, &O::radius2, nullptr, 7, FLT_MIN, FLT_MAX},
                  {2114, &O::anisotropyAngle, nullptr, 4, -360, 360}};
      break;
    default:  // natural neighbour, triangulation
      m_fields = {{IDC_RATIO, &O::anisotropyRatio, nullptr, 7, kMinRatio, kMaxRatio}, angle};
      break;
  }
}

BOOL CGridNumbersDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  UpdateData(FALSE);
  return TRUE;
}

void CGridNumbersDlg::DoDataExchange(CDataExchange* pDX)
{
  if (!pDX->m_bSaveAndValidate) {
    for (const Field& f : m_fields) {
      if (f.real) SetDlgItemDouble(this, f.id, "%.9lG", m_options.*f.real);
      else SetDlgItemIntSigned(this, f.id, m_options.*f.whole);
    }
    return;
  }
  GriddingOptions e = m_options;
  for (const Field& f : m_fields) {
    if (f.real) {
      if (!GetDlgItemDouble(this, f.id, e.*f.real, f.kind, f.min, f.max)) Fail(pDX, f.id);
    } else {
      unsigned v = 0;
      if (!GetDlgItemRounded(this, f.id, v, f.kind, f.min, f.max)) Fail(pDX, f.id);
      e.*f.whole = static_cast<int>(v);
    }
  }
  m_options = e;
}
