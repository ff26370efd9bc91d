// The gridding methods' option dialogs.
#include "maps/GridMethodDlgs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "afx/Controls.h"
#include "afx/PropSheet.h"
#include "base/Utilities.h"
#include "core/Messages.h"
#include "maps/GridDriver.h"
#include "maps/SearchEllipsePreview.h"
#include "meshcraft/DataMetrics.h"
#include "shell/DialogHelpers.h"
#include "win/messages.h"

namespace {

// Lets the user edit the GriddingOptions of each gridding method, in plain dialogs or in two-page
// property sheets. DoDataExchange works both ways: it fills the controls from the options, and on
// saving it checks each control and stores the results only after all checks have passed. The
// pages of a sheet write to one copy held by EditSearchMethodOptions, which reaches the caller's
// options only on OK. The ellipse previews read the controls directly, so they follow the typing
// and must be drawn after the controls are filled.
enum : int {
  IDC_MAXRESIDUAL = 2195, IDC_MAXITER = 2193, IDC_MAXITERSPIN = 2194, IDC_RELAX = 2198, IDC_INTTENSION = 2196,
  IDC_BNDTENSION = 2197, IDC_RATIO = 2157,
  // polynomial regression
  IDC_PLANAR = 2180, IDC_SADDLE = 2181, IDC_QUADRATIC = 2182, IDC_CUBIC = 2183, IDC_USER = 2184, IDC_POLYTEXT = 2185,
  IDC_XORDER = 2186, IDC_XSPIN = 2187, IDC_YORDER = 2188, IDC_YSPIN = 2189, IDC_TOTAL = 2190, IDC_TOTALSPIN = 2191,
};
// The limits are 2^-23 and 2^23, reciprocals of each other, so 1 / ratio, which the preview draws,
// stays within the same range.
constexpr double kMinRatio = 1.1920928955078125e-07, kMaxRatio = 8388608;
// The arrows beside an anisotropy ratio step it by 0.1 (from 0.1, the
// ratio's own lower limit being no tenth) and beside an angle by 5.
constexpr int kRatioSpin = 2158, kAngleSpin = 2105;
constexpr double kRatioStep = 0.1, kAngleStep = 5;

// As in MFC, Fail throws and does not return. The exchanges below rely on this: the statements
// after a failed check, above all the final store into the options, are not reached.
void Fail(CDataExchange* pDX, int id)
{
  pDX->PrepareEditCtrl(id);
  pDX->Fail();
}

// A number typed in a control, or the fallback when it reads as none.
double Typed(CWnd* dialog, int id, double fallback)
{
  // The previews call this while a number is half typed, so an empty or unreadable control has to
  // give a usable value.
  double v = fallback;
  return GetDlgItemDouble(dialog, id, v, 0, 0, 0) ? v : fallback;
}

// The preview control of a dialog that has one.
std::shared_ptr<CSearchEllipsePreview> AttachPreview(CWnd* dialog, int id)
{
  auto preview = std::make_shared<CSearchEllipsePreview>();
  // A null result is allowed: the Show functions below return at once without a preview.
  if (!preview->Attach(id, dialog)) return nullptr;
  return preview;
}

// The anisotropy preview: the ellipse 1 / ratio turned by the angle (the
// angle control given), one sector.
void ShowAnisotropy(CWnd* dialog, CSearchEllipsePreview* preview, int ratioId, int angleId)
{
  if (!preview) return;
  const double ratio = Typed(dialog, ratioId, 1);
  // A ratio of 4 gives a first axis of 0.25 against 1. Zero or a negative ratio draws a circle
  // instead of dividing by zero, and angleId 0 stands for a dialog without an angle control.
  preview->SetEllipse(ratio > 0 ? 1 / ratio : 1.0, angleId ? Typed(dialog, angleId, 0) : 0.0, 1);
}

// Two ranges and an angle: ranges of 1 when unreadable or not positive.
void ShowRanges(CWnd* dialog, CSearchEllipsePreview* preview, int range1Id, int range2Id, int angleId)
{
  if (!preview) return;
  double r1 = Typed(dialog, range1Id, 1), r2 = Typed(dialog, range2Id, 1);
  // One bad range resets both, so 5 and 0 are drawn as 1 and 1, not as 5 and 1.
  if (r1 <= 0 || r2 <= 0) r1 = r2 = 1;
  preview->SetEllipse(r1, r2, Typed(dialog, angleId, 0), 1);
}

constexpr int kPreview = 2106;

}  // namespace

// ---- Minimum curvature -------------------------------------------------------------

CMinCurvatureOptionsDlg::CMinCurvatureOptionsDlg(const GriddingOptions& options, double zRange, CWnd* parent)
    : CLXDialog(635, parent), m_options(options), m_zRange(zRange)
{
}

BOOL CMinCurvatureOptionsDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  // The preview is attached first and drawn last, because ShowAnisotropy takes the ratio from the
  // control that UpdateData fills.
  m_preview = AttachPreview(this, kPreview);
  UpdateData(FALSE);
  ShowAnisotropy(this, m_preview.get(), IDC_RATIO, 0);
  return TRUE;
}

BOOL CMinCurvatureOptionsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) == IDC_RATIO) {
    ShowAnisotropy(this, m_preview.get(), IDC_RATIO, 0);
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

// Rounds to a whole number before stepping, then clamps. With minimum 1 and step 100, 250.4 goes
// up to 350, and 50 goes down to 1 rather than -50. An unreadable value counts as the minimum.
void CGridCountSpin::Step(int delta)
{
  double v = m_min;
  if (!GetValue(v)) v = m_min;
  WriteValue(std::clamp(std::round(v) + delta * m_step, m_min, m_max));
}

void CMinCurvatureOptionsDlg::DoDataExchange(CDataExchange* pDX)
{
  GriddingOptions& o = m_options;
  if (!pDX->m_bSaveAndValidate) {
    SetDlgItemDouble(this, IDC_MAXRESIDUAL, "%.9lG", o.maxResidual);
    SetDlgItemIntSigned(this, IDC_MAXITER, o.maxIterations);
    // The arrows stop at 100000, but a larger count can be typed; the save branch accepts up to
    // the largest int.
    vkc::DDX_Spin(pDX, IDC_MAXITERSPIN, m_iterationSpin, 1, 100000, 100, vkc::SPIN_CLAMP);
    SetDlgItemDouble(this, IDC_RELAX, "%.9lG", o.relaxation);
    SetDlgItemDouble(this, IDC_INTTENSION, "%.9lG", o.internalTension);
    SetDlgItemDouble(this, IDC_BNDTENSION, "%.9lG", o.boundaryTension);
    SetDlgItemDouble(this, IDC_RATIO, "%.9lG", o.anisotropyRatio);
    vkc::DDX_Spin(pDX, kRatioSpin, m_ratioSpin, kRatioStep, kMaxRatio, kRatioStep, vkc::SPIN_CLAMP);
    return;
  }
  // All values are read into a copy, so a bad ratio at the end does not leave a new residual or
  // iteration count behind in m_options.
  GriddingOptions e = o;
  // The residual is limited by the data's z range: a range of 100 allows about 2.2e-14 to 100. A
  // negative range is treated as 0.
  const double range = std::max(m_zRange, 0.0);
  if (!GetDlgItemDouble(this, IDC_MAXRESIDUAL, e.maxResidual, 4, range * std::ldexp(1.0, -52), range))
    Fail(pDX, IDC_MAXRESIDUAL);
  unsigned iterations = 0;
  // The upper limit is the largest int, so the conversion from unsigned below cannot overflow.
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

// Writes the polynomial as text, by rising total degree i and, within a degree, by falling power
// of x. Orders 1, 1 and total 2 give "z(x,y) = A + Bx + Cy + Dxy": the squares are skipped because
// each exceeds its own variable's order. With total 0 only A remains.
std::string CPolyRegressionOptionsDlg::PolynomialText(int xOrder, int yOrder, int totalOrder)
{
  static const char* const kPower[4] = {"", "", "\xC2\xB2", "\xC2\xB3"};
  std::string text = "z(x,y) = A";
  char letter = 'B';
  for (int i = 1; i <= totalOrder; ++i)
    for (int j = i; j >= 0; --j) {
      const int k = i - j;
      // Terms beyond the orders are skipped before the cut below, so orders 3 and 3 with total 6
      // are written in full, without dots.
      if (j > xOrder || k > yOrder) continue;
      // kPower ends at index 3, so a higher power has to leave here before it is used as an index.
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
  // The constructor keeps m_n at 1 or more, so no upper limit is negative. Five data points allow
  // orders up to 4 and a total up to 8.
  static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_XSPIN))->SetRange32(0, std::min(m_n - 1, 16));
  static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_YSPIN))->SetRange32(0, std::min(m_n - 1, 16));
  static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_TOTALSPIN))->SetRange32(0, std::min(2 * m_n - 2, 32));
  UpdateData(FALSE);
  return TRUE;
}

// Selects the radio button that matches the orders and rewrites the formula. The orders come from
// the options when the dialog is filled, and from the edits while the user types. An unreadable
// edit becomes -1, which matches no preset and clears the formula.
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
  // The five radio IDs are consecutive, from IDC_PLANAR to IDC_USER. CheckDlgButton sends no
  // click, so setting them does not run the preset code in OnCommand.
  for (int id = IDC_PLANAR; id <= IDC_USER; ++id) CheckDlgButton(id, id == radio ? 1 : 0);
  // The limits also bound the work: with small x and y orders, PolynomialText finds no power above
  // 3 to stop at, and its loops run through the whole total order.
  const bool show = x >= 0 && y >= 0 && t >= 0 && x <= 100 && y <= 100 && t <= 200;
  SetDlgItemText(IDC_POLYTEXT, show ? PolynomialText(x, y, t).c_str() : "");
}

void CPolyRegressionOptionsDlg::DoDataExchange(CDataExchange* pDX)
{
  GriddingOptions& o = m_options;
  if (!pDX->m_bSaveAndValidate) {
    // Setting an edit sends EN_CHANGE at once. The guard keeps OnCommand from evaluating a
    // half-filled set of orders; ShowOrders then runs once for all three.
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
  // A total below a single order would cut off that variable's highest power: with x order 3 and
  // total 2, the cubic term of x could not appear.
  if (t < x || t < y) {
    ReportControlError(GetSafeHwnd(), IDC_TOTAL, 5234);
    Fail(pDX, IDC_TOTAL);
  }
  // The fit cannot have more coefficients than data points; a plane, A + Bx + Cy, already has
  // three.
  if (CountRegressionTerms(static_cast<int>(x), static_cast<int>(y), static_cast<int>(t)) > m_n) {
    ReportControlError(GetSafeHwnd(), IDC_XORDER, 5235);
    Fail(pDX, IDC_XORDER);
  }
  // The options are first written here, after the range, order and term checks, so no separate
  // copy is needed.
  o.xOrder = static_cast<int>(x);
  o.yOrder = static_cast<int>(y);
  o.totalOrder = static_cast<int>(t);
}

BOOL CPolyRegressionOptionsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED && id >= IDC_PLANAR && id <= IDC_CUBIC) {
    // The rows follow the radio IDs from IDC_PLANAR to IDC_CUBIC and must agree with kPresets in
    // ShowOrders, or a click would select a different button. A click on IDC_USER goes to the base
    // class and leaves the orders as they are.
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
  // Ask this before constructing the dialog: the constructor takes any other method for
  // triangulation.
  return method == GRID_METHOD_MODIFIED_SHEPARD || method == GRID_METHOD_MOVING_AVERAGE ||
         method == GRID_METHOD_NATURAL_NEIGHBOR || method == GRID_METHOD_NEAREST_NEIGHBOR ||
         method == GRID_METHOD_TRIANGULATION;
}

// One dialog serves five methods: the method picks the template and the m_fields table, and
// DoDataExchange then walks the table without knowing the method's options. A new option needs a
// row here and a control in the template.
CGridNumbersDlg::CGridNumbersDlg(int method, const GriddingOptions& options, int dataCount, CWnd* parent)
    : CLXDialog(method == GRID_METHOD_MODIFIED_SHEPARD    ? 629
                : method == GRID_METHOD_MOVING_AVERAGE    ? 634
                : method == GRID_METHOD_NATURAL_NEIGHBOR  ? 633
                : method == GRID_METHOD_NEAREST_NEIGHBOR  ? 632
                                                          : 671,
                parent),
      m_options(options), m_method(method), m_n(std::max(1, dataCount))
{
  using O = GriddingOptions;
  const double n = std::max(1, dataCount);
  // A row holds the control ID, a pointer to a double member or one to an int member, the check
  // kind and the limits. One of the two pointers is null, and that decides how the control is
  // shown and read.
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
      // The control IDs are those of the modified Shepard dialog, but the values go to the search
      // radii and search angle, not to radius1, radius2 and anisotropyAngle.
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
  m_preview = AttachPreview(this, m_method == GRID_METHOD_NEAREST_NEIGHBOR ? 2116 : kPreview);
  // Three neighbours are the minimum, so with one or two data points the range becomes 3 to 3
  // instead of running backwards.
  if (m_method == GRID_METHOD_MODIFIED_SHEPARD)
    for (int id : {2164, 2166}) static_cast<CSpinButtonCtrl*>(GetDlgItem(id))->SetRange32(3, std::max(3, m_n));
  if (m_method == GRID_METHOD_MOVING_AVERAGE) static_cast<CSpinButtonCtrl*>(GetDlgItem(2061))->SetRange32(1, m_n);
  UpdateData(FALSE);
  ShowPreview();
  return TRUE;
}

// The control IDs here must match those in the constructor's field tables. Natural neighbour and
// triangulation have a ratio instead of two ranges.
void CGridNumbersDlg::ShowPreview()
{
  switch (m_method) {
    case GRID_METHOD_MODIFIED_SHEPARD:
    case GRID_METHOD_MOVING_AVERAGE: ShowRanges(this, m_preview.get(), 2101, 2098, 2104); break;
    case GRID_METHOD_NEAREST_NEIGHBOR: ShowRanges(this, m_preview.get(), 2110, 2112, 2114); break;
    default: ShowAnisotropy(this, m_preview.get(), IDC_RATIO, 2104); break;
  }
}

BOOL CGridNumbersDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  // Any edit redraws the preview, even one that does not affect the ellipse, and the message still
  // goes on to the base class. Edits also change while the dialog is being filled; Typed covers
  // the controls that are still empty.
  if (HIWORD(wParam) == EN_CHANGE) ShowPreview();
  return CLXDialog::OnCommand(wParam, lParam);
}

void CGridNumbersDlg::DoDataExchange(CDataExchange* pDX)
{
  if (!pDX->m_bSaveAndValidate) {
    for (const Field& f : m_fields) {
      if (f.real) SetDlgItemDouble(this, f.id, "%.9lG", m_options.*f.real);
      else SetDlgItemIntSigned(this, f.id, m_options.*f.whole);
    }
    // These spin controls serve the radii, ratio and angle. The arrows beside whole numbers get
    // their ranges in OnInitDialog.
    switch (m_method) {
      case GRID_METHOD_NEAREST_NEIGHBOR:
        vkc::DDX_Spin(pDX, 2111, m_spins[0], FLT_MIN, FLT_MAX, m_distanceStep, vkc::SPIN_CLAMP);
        vkc::DDX_Spin(pDX, 2113, m_spins[1], FLT_MIN, FLT_MAX, m_distanceStep, vkc::SPIN_CLAMP);
        vkc::DDX_Spin(pDX, 2115, m_spins[2], -360, 360, kAngleStep, vkc::SPIN_CLAMP);
        break;
      case GRID_METHOD_MODIFIED_SHEPARD:
      case GRID_METHOD_MOVING_AVERAGE:
        vkc::DDX_Spin(pDX, 2102, m_spins[0], FLT_MIN, FLT_MAX, m_distanceStep, vkc::SPIN_CLAMP);
        vkc::DDX_Spin(pDX, 2099, m_spins[1], FLT_MIN, FLT_MAX, m_distanceStep, vkc::SPIN_CLAMP);
        vkc::DDX_Spin(pDX, kAngleSpin, m_spins[2], -360, 360, kAngleStep, vkc::SPIN_CLAMP);
        break;
      default:  // natural neighbour, triangulation
        vkc::DDX_Spin(pDX, kRatioSpin, m_spins[0], kRatioStep, kMaxRatio, kRatioStep, vkc::SPIN_CLAMP);
        vkc::DDX_Spin(pDX, kAngleSpin, m_spins[1], -360, 360, kAngleStep, vkc::SPIN_CLAMP);
        break;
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
  // The caller's optional check runs after every field has been read but before the store, so a
  // refusal leaves m_options unchanged.
  if (m_okCheck && !m_okCheck(this)) pDX->Fail();
  m_options = e;
}

// ---- Search methods ----------------------------------------------------------------

namespace {

enum : int {
  IDC_NOSEARCH = 2080, IDC_SECTORS = 2082, IDC_SECTORSPIN = 2083, IDC_MAXALL = 2085, IDC_MAXALLSPIN = 2086,
  IDC_MINDATA = 2088, IDC_MINSPIN = 2089, IDC_PERSECTOR = 2091, IDC_PERSPIN = 2092, IDC_EMPTY = 2094,
  IDC_EMPTYSPIN = 2095, IDC_RADIUS2 = 2098, IDC_RADIUS1 = 2101, IDC_ANGLE = 2104,
  IDC_POWER = 2160, IDC_SMOOTHING = 2162, IDC_KRIGTYPE = 2227, IDC_DRIFT = 2226, IDC_ORDER1 = 2063, IDC_ORDER3 = 2065,
  IDC_BASIS = 2179, IDC_RSQUARED = 2178,
};
// The position in each of these lists is the number stored in the options, so reordering the texts
// would change what a stored choice means.
const char* const kKrigingTypes[2] = {"Point", "Block"};
const char* const kDrifts[3] = {"None", "Linear", "Quadratic"};
const char* const kBases[5] = {"Inverse Multiquadric", "Multilog", "Multiquadric", "Natural Cubic Spline",
                               "Thin Plate Spline"};

// Computes a * b / c rounded to nearest for values that are not negative: 3 * 4 / 8 gives 2. The
// product is formed in 64 bits so that it cannot overflow, and a zero divisor gives 0.
int MulDivInt(int a, int b, int c) { return c ? static_cast<int>((static_cast<long long>(a) * b + c / 2) / c) : 0; }

void SpinRange(CWnd* w, int id, int lo, int hi) { static_cast<CSpinButtonCtrl*>(w->GetDlgItem(id))->SetRange32(lo, hi); }

}  // namespace

// The page keeps the pointer and writes to the options directly, so they must outlive it. The
// argument upper limits the total number of data a search may use.
CGridSearchPage::CGridSearchPage(GriddingOptions* options, int dataCount, int upper, bool allowNone)
    : CPropertyPage(630), m_options(options), m_n(std::max(1, dataCount)), m_upper(std::max(1, upper)),
      m_allowNone(allowNone)
{
}

BOOL CGridSearchPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  SpinRange(this, IDC_SECTORSPIN, 1, 32);
  SpinRange(this, IDC_MAXALLSPIN, 1, m_upper);
  SpinRange(this, IDC_PERSPIN, 1, m_n);
  SpinRange(this, IDC_MINSPIN, 1, m_n);
  SpinRange(this, IDC_EMPTYSPIN, 0, 32);
  m_preview = AttachPreview(this, kPreview);
  UpdateData(FALSE);
  ShowPreview();
  return TRUE;
}

void CGridSearchPage::ShowPreview()
{
  if (!m_preview) return;
  double r1 = Typed(this, IDC_RADIUS1, 1), r2 = Typed(this, IDC_RADIUS2, 1);
  if (r1 <= 0 || r2 < 0) r1 = r2 = 1;
  // Uses the last valid sector count rather than the edit's text, so the sectors stay drawn while
  // the edit is empty.
  m_preview->SetEllipse(r1, r2, Typed(this, IDC_ANGLE, 0), m_sectors);
}

void CGridSearchPage::Enable()
{
  GetDlgItem(IDC_NOSEARCH)->EnableWindow(m_allowNone);
  // The range starts just after IDC_NOSEARCH, so the check box stays usable while the other search
  // controls are greyed out.
  const bool on = !IsDlgButtonChecked(IDC_NOSEARCH);
  EnableDlgItemRange(this, 2081, 2106, on);
}

void CGridSearchPage::DoDataExchange(CDataExchange* pDX)
{
  GriddingOptions& o = *m_options;
  if (!pDX->m_bSaveAndValidate) {
    // The option reads opposite to its name: 1 means that a search is made, 0 that all data are
    // used, hence the inverted check box. Where a search is compulsory, the option is set to 1
    // before it is shown.
    if (!m_allowNone) o.noSearch = 1;
    CheckDlgButton(IDC_NOSEARCH, o.noSearch ? 0 : 1);
    // Must be set before the edit is filled. The EN_CHANGE that follows then finds the same count
    // in OnCommand and does not rescale the per-sector and empty-sector numbers.
    m_sectors = std::clamp(o.numSectors, 1, 32);
    SetDlgItemIntSigned(this, IDC_SECTORS, m_sectors);
    SetDlgItemIntSigned(this, IDC_MAXALL, o.maxData);
    SetDlgItemIntSigned(this, IDC_PERSECTOR, o.dataPerSector);
    SetDlgItemIntSigned(this, IDC_MINDATA, o.minData);
    SetDlgItemIntSigned(this, IDC_EMPTY, o.maxEmptySectors);
    SetDlgItemDouble(this, IDC_RADIUS1, "%.9lG", o.searchRadius1);
    SetDlgItemDouble(this, IDC_RADIUS2, "%.9lG", o.searchRadius2);
    SetDlgItemDouble(this, IDC_ANGLE, "%.9lG", o.searchAngle);
    vkc::DDX_Spin(pDX, 2102, m_radius1Spin, FLT_MIN, FLT_MAX, m_distanceStep, vkc::SPIN_CLAMP);
    vkc::DDX_Spin(pDX, 2099, m_radius2Spin, FLT_MIN, FLT_MAX, m_distanceStep, vkc::SPIN_CLAMP);
    vkc::DDX_Spin(pDX, 2105, m_angleSpin, -360, 360, 5, vkc::SPIN_CLAMP);
    Enable();
    return;
  }
  GriddingOptions e = o;
  e.noSearch = IsDlgButtonChecked(IDC_NOSEARCH) && m_allowNone ? 0 : 1;
  // Without a search, the greyed-out controls are not checked and their options keep the earlier
  // values.
  if (e.noSearch) {
    unsigned v = 0;
    if (!GetDlgItemRounded(this, IDC_SECTORS, v, 4, 1, 32)) Fail(pDX, IDC_SECTORS);
    e.numSectors = static_cast<int>(v);
    if (!GetDlgItemRounded(this, IDC_MAXALL, v, 4, 1, m_upper)) Fail(pDX, IDC_MAXALL);
    e.maxData = static_cast<int>(v);
    if (!GetDlgItemRounded(this, IDC_PERSECTOR, v, 2, 1, 0)) Fail(pDX, IDC_PERSECTOR);
    e.dataPerSector = static_cast<int>(v);
    if (!GetDlgItemRounded(this, IDC_MINDATA, v, 2, 1, 0)) Fail(pDX, IDC_MINDATA);
    e.minData = static_cast<int>(v);
    if (e.minData > e.maxData) {
      ReportControlError(GetSafeHwnd(), IDC_MINDATA, 5236);
      Fail(pDX, IDC_MINDATA);
    }
    // The limit is the sector count just read above, so the sectors must be read first.
    if (!GetDlgItemRounded(this, IDC_EMPTY, v, 4, 0, e.numSectors)) Fail(pDX, IDC_EMPTY);
    e.maxEmptySectors = static_cast<int>(v);
    if (!GetDlgItemDouble(this, IDC_RADIUS1, e.searchRadius1, 7, FLT_MIN, FLT_MAX)) Fail(pDX, IDC_RADIUS1);
    if (!GetDlgItemDouble(this, IDC_RADIUS2, e.searchRadius2, 7, FLT_MIN, FLT_MAX)) Fail(pDX, IDC_RADIUS2);
    const double ratio = e.searchRadius1 / e.searchRadius2;
    // Each radius can be valid while their ratio is not: 1e30 over 1e-30 is 1e60, beyond FLT_MAX.
    // The negated form also refuses a ratio that is not a number.
    if (!(ratio >= FLT_MIN && ratio <= FLT_MAX)) {
      ReportControlError(GetSafeHwnd(), IDC_RADIUS1, 5237);
      Fail(pDX, IDC_RADIUS1);
    }
    if (!GetDlgItemDouble(this, IDC_ANGLE, e.searchAngle, 4, -360, 360)) Fail(pDX, IDC_ANGLE);
  }
  o = e;
}

BOOL CGridSearchPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_NOSEARCH && code == BN_CLICKED) {
    Enable();
    return TRUE;
  }
  if (id == IDC_SECTORS && code == EN_CHANGE) {
    unsigned s = 0;
    // An empty or out-of-range edit changes nothing, so the numbers below are not scaled by a
    // count that is not valid yet.
    if (GetDlgItemRounded(this, IDC_SECTORS, s, 0, 0, 0) && s >= 1 && s <= 32 && static_cast<int>(s) != m_sectors) {
      unsigned per = 0, empty = 0;
      // Keeps the total over all sectors about the same: 16 per sector in 4 sectors becomes 8 per
      // sector in 8.
      if (GetDlgItemRounded(this, IDC_PERSECTOR, per, 0, 0, 0) && per)
        SetDlgItemIntSigned(this, IDC_PERSECTOR, MulDivInt(static_cast<int>(per), m_sectors, static_cast<int>(s)));
      // The allowed empty sectors grow with the count instead: 3 of 4 becomes 6 of 8.
      if (GetDlgItemRounded(this, IDC_EMPTY, empty, 0, 0, 0) && empty)
        SetDlgItemIntSigned(this, IDC_EMPTY, MulDivInt(static_cast<int>(empty), static_cast<int>(s), m_sectors));
      SpinRange(this, IDC_EMPTYSPIN, 0, static_cast<int>(s));
      // Updated only after both scalings, which need the old count, and before ShowPreview, which
      // draws the new one.
      m_sectors = static_cast<int>(s);
      ShowPreview();
    }
    return TRUE;
  }
  if ((id == IDC_RADIUS1 || id == IDC_RADIUS2 || id == IDC_ANGLE) && code == EN_CHANGE) {
    ShowPreview();
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// Any method other than the three named gets the radial basis template, including data metrics,
// for which EditSearchMethodOptions constructs this page but does not add it.
CGridGeneralPage::CGridGeneralPage(int method, GriddingOptions* options, double xyRange)
    : CPropertyPage(method == GRID_METHOD_INVERSE_DISTANCE   ? 628
                    : method == GRID_METHOD_KRIGING          ? 638
                    : method == GRID_METHOD_LOCAL_POLYNOMIAL ? 637
                                                             : 631),
      m_method(method), m_options(options), m_xyRange(xyRange)
{
}

BOOL CGridGeneralPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  GriddingOptions& o = *m_options;
  if (m_method == GRID_METHOD_KRIGING) {
    // Clamping selects a valid entry even if the stored number is out of range.
    FillComboBox(static_cast<CComboBox*>(GetDlgItem(IDC_KRIGTYPE)), kKrigingTypes, 2, std::clamp(o.krigingType, 0, 1));
    FillComboBox(static_cast<CComboBox*>(GetDlgItem(IDC_DRIFT)), kDrifts, 3, std::clamp(o.drift, 0, 2));
  } else if (m_method == GRID_METHOD_RADIAL_BASIS) {
    FillComboBox(static_cast<CComboBox*>(GetDlgItem(IDC_BASIS)), kBases, 5, std::clamp(o.basisFunction, 0, 4));
  }
  // For the other methods m_preview stays null, and ShowPreview then does nothing, so it can be
  // called without a test.
  if (m_method == GRID_METHOD_INVERSE_DISTANCE || m_method == GRID_METHOD_RADIAL_BASIS)
    m_preview = AttachPreview(this, kPreview);
  UpdateData(FALSE);
  ShowPreview();
  return TRUE;
}

void CGridGeneralPage::ShowPreview() { ShowAnisotropy(this, m_preview.get(), IDC_RATIO, IDC_ANGLE); }

BOOL CGridGeneralPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (HIWORD(wParam) == EN_CHANGE && (LOWORD(wParam) == IDC_RATIO || LOWORD(wParam) == IDC_ANGLE)) {
    ShowPreview();
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- Data metrics ------------------------------------------------------------------

namespace {
enum : int { IDC_METRICTREE = 2118, IDC_METRICTEXT = 2119 };
}

CDataMetricsPage::CDataMetricsPage(GriddingOptions* options) : CPropertyPage(636), m_options(options) {}

BOOL CDataMetricsPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  m_metric = m_options->dataMetric;
  auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(IDC_METRICTREE));
  // Each row a child of the one before it when deeper, else of the node
  // (previous depth - depth + 1) levels above the one before it.
  HTREEITEM last = TVI_ROOT, current = nullptr;
  int depth = 0;
  // The table is in depth-first order and ends at a row with a negative depth.
  for (const grd::CDataMetricsTreeNode* row = grd::CDataMetricsTreeNode::TreeRoot(); row->depth >= 0; ++row) {
    HTREEITEM parent = last;
    // For depths 0, 1, 1, 0 the second row goes under the first, the third climbs one level and
    // becomes its sibling, and the fourth climbs two levels to the root. The climb stops at
    // TVI_ROOT.
    if (row->depth <= depth)
      for (int up = depth - row->depth + 1; up > 0 && parent && parent != TVI_ROOT; --up) {
        HTREEITEM above = tree->GetParentItem(parent);
        parent = above ? above : TVI_ROOT;
      }
    last = tree->InsertItem(row->name, parent);
    // The item stores the row's index in the table, which ShowChoice adds to TreeRoot to get the
    // row back.
    tree->SetItemData(last, static_cast<DWORD_PTR>(row - grd::CDataMetricsTreeNode::TreeRoot()));
    // If a metric occurs in several rows, the first one is selected. Groups have a negative metric
    // and are never matched.
    if (row->metric == m_metric && row->metric >= 0 && !current) current = last;
    depth = row->depth;
  }
  if (current) {
    if (HTREEITEM parent = tree->GetParentItem(current)) tree->Expand(parent, 2 /* expand */);
    tree->SelectItem(current);
  }
  // Needed when no row matches the metric: nothing is selected then, and no selection message
  // fills in the description.
  ShowChoice();
  return TRUE;
}

void CDataMetricsPage::ShowChoice()
{
  auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(IDC_METRICTREE));
  HTREEITEM item = tree->GetSelectedItem();
  // Without a selection the description comes from the current metric; if that has no row either,
  // the text is cleared.
  const grd::CDataMetricsTreeNode* row =
      item ? grd::CDataMetricsTreeNode::TreeRoot() + tree->GetItemData(item) : grd::CDataMetricsTreeNode::FromMetric(m_metric);
  SetDlgItemText(IDC_METRICTEXT, row ? row->description : "");
  // A group names no metric: the one chosen stays.
  if (row && row->metric >= 0) m_metric = row->metric;
}

BOOL CDataMetricsPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->idFrom == IDC_METRICTREE && header->code == TVN_SELCHANGED) {
    ShowChoice();
    return TRUE;
  }
  return CPropertyPage::OnNotify(wParam, lParam, pResult);
}

void CDataMetricsPage::DoDataExchange(CDataExchange* pDX)
{
  // Only saving is handled, since OnInitDialog loads the metric and ShowChoice keeps m_metric up
  // to date with the tree.
  if (pDX->m_bSaveAndValidate) m_options->dataMetric = m_metric;
}

// Shows and reads only the options that belong to the method, so those of other methods pass
// through the copy unchanged.
void CGridGeneralPage::DoDataExchange(CDataExchange* pDX)
{
  GriddingOptions& o = *m_options;
  const bool anisotropy = m_method == GRID_METHOD_INVERSE_DISTANCE || m_method == GRID_METHOD_RADIAL_BASIS;
  if (!pDX->m_bSaveAndValidate) {
    if (m_method == GRID_METHOD_INVERSE_DISTANCE || m_method == GRID_METHOD_LOCAL_POLYNOMIAL) {
      SetDlgItemDouble(this, IDC_POWER, "%.9lG", o.power);
      vkc::DDX_Spin(pDX, 2161, m_powerSpin, 0, 20, 1, vkc::SPIN_CLAMP);
    }
    if (m_method == GRID_METHOD_INVERSE_DISTANCE) SetDlgItemDouble(this, IDC_SMOOTHING, "%.9lG", o.smoothing);
    // The three radio IDs are consecutive, so order 2 checks IDC_ORDER1 + 1. The save branch
    // reverses this.
    if (m_method == GRID_METHOD_LOCAL_POLYNOMIAL)
      CheckRadioButton(IDC_ORDER1, IDC_ORDER3, IDC_ORDER1 + std::clamp(o.localPolynomialOrder, 1, 3) - 1);
    if (m_method == GRID_METHOD_RADIAL_BASIS) SetDlgItemDouble(this, IDC_RSQUARED, "%.9lG", o.rSquared);
    if (anisotropy) {
      SetDlgItemDouble(this, IDC_RATIO, "%.9lG", o.anisotropyRatio);
      SetDlgItemDouble(this, IDC_ANGLE, "%.9lG", o.anisotropyAngle);
      vkc::DDX_Spin(pDX, kRatioSpin, m_ratioSpin, kRatioStep, kMaxRatio, kRatioStep, vkc::SPIN_CLAMP);
      vkc::DDX_Spin(pDX, kAngleSpin, m_angleSpin, -360, 360, kAngleStep, vkc::SPIN_CLAMP);
    }
    return;
  }
  GriddingOptions e = o;
  if (m_method == GRID_METHOD_INVERSE_DISTANCE || m_method == GRID_METHOD_LOCAL_POLYNOMIAL)
    if (!GetDlgItemDouble(this, IDC_POWER, e.power, 4, FLT_MIN, 20)) Fail(pDX, IDC_POWER);
  // The smoothing limit grows with the data's extent: an xy range of 50 allows up to 50000, and a
  // negative range allows only 0.
  if (m_method == GRID_METHOD_INVERSE_DISTANCE &&
      !GetDlgItemDouble(this, IDC_SMOOTHING, e.smoothing, 4, 0, 1000 * std::max(m_xyRange, 0.0)))
    Fail(pDX, IDC_SMOOTHING);
  if (m_method == GRID_METHOD_KRIGING) {
    // GetCurSel gives -1 when nothing is selected; max turns that into the first entry.
    e.krigingType = std::max(0, static_cast<CComboBox*>(GetDlgItem(IDC_KRIGTYPE))->GetCurSel());
    e.drift = std::max(0, static_cast<CComboBox*>(GetDlgItem(IDC_DRIFT))->GetCurSel());
  }
  if (m_method == GRID_METHOD_LOCAL_POLYNOMIAL) {
    const int checked = GetCheckedRadioButton(IDC_ORDER1, IDC_ORDER3);
    // If no radio button is checked the result is 0, and the earlier order is kept.
    if (checked) e.localPolynomialOrder = checked - IDC_ORDER1 + 1;
  }
  if (m_method == GRID_METHOD_RADIAL_BASIS) {
    e.basisFunction = std::max(0, static_cast<CComboBox*>(GetDlgItem(IDC_BASIS))->GetCurSel());
    if (!GetDlgItemDouble(this, IDC_RSQUARED, e.rSquared, 2, 0, 0)) Fail(pDX, IDC_RSQUARED);
  }
  if (anisotropy) {
    if (!GetDlgItemDouble(this, IDC_RATIO, e.anisotropyRatio, 7, kMinRatio, kMaxRatio)) Fail(pDX, IDC_RATIO);
    if (!GetDlgItemDouble(this, IDC_ANGLE, e.anisotropyAngle, 4, -360, 360)) Fail(pDX, IDC_ANGLE);
  }
  o = e;
}

double GridDistanceStep(double xRange, double yRange)
{
  // Ranges of 3 and 4 give a diagonal of 5, for which NiceInterval is asked for 50 intervals. The
  // FLT_MIN floor keeps the span positive when all points coincide. The interval's ends, lo and
  // hi, are not used.
  const double diagonal = std::max(std::hypot(xRange, yRange), static_cast<double>(FLT_MIN));
  double lo = 0, hi = 0;
  return NiceInterval(0, diagonal, 50, &lo, &hi);
}

bool EditSearchMethodOptions(CWnd* parent, int method, GriddingOptions* options, int dataCount, double xyRange,
                             double distanceStep)
{
  const char* caption = method == GRID_METHOD_DATA_METRICS       ? "Data Metrics Options"
                        : method == GRID_METHOD_INVERSE_DISTANCE ? "Inverse Distance Options"
                        : method == GRID_METHOD_KRIGING          ? "Kriging Options"
                        : method == GRID_METHOD_LOCAL_POLYNOMIAL ? "Local Polynomial Options"
                                                                 : "Radial Basis Options";
  GriddingOptions copy = *options;
  const bool limited = method == GRID_METHOD_KRIGING || method == GRID_METHOD_RADIAL_BASIS;
  // Kriging and radial basis use at most 750 data at a time: 2000 points give a limit of 750,
  // while 300 points give 300.
  const int upper = limited ? std::min(dataCount, 750) : dataCount;
  // Using all the data at once is therefore allowed for these two methods only up to 750 points.
  // Local polynomial is not listed and always searches.
  const bool allowNone = method == GRID_METHOD_DATA_METRICS || method == GRID_METHOD_INVERSE_DISTANCE ||
                         (limited && dataCount <= 750);
  // The pages are declared before the sheet, so they are destroyed after it and outlive its use of
  // them. All of them work on the same copy.
  CGridGeneralPage general(method, &copy, xyRange);
  CDataMetricsPage metrics(&copy);
  CGridSearchPage search(&copy, dataCount, upper, allowNone);
  search.SetDistanceStep(distanceStep);
  CPropertySheet sheet(caption, parent);
  // There is no Apply button, so the caller sees the changes only after OK; any other way out
  // returns false and leaves *options untouched.
  sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
  sheet.m_psh.dwFlags &= ~static_cast<DWORD>(PSH_HASHELP);
  if (method == GRID_METHOD_DATA_METRICS) sheet.AddPage(&metrics);
  else sheet.AddPage(&general);
  sheet.AddPage(&search);
  if (sheet.DoModal() != IDOK) return false;
  *options = copy;
  return true;
}
