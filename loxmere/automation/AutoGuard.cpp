/*
 * Sets up the error and undo state a script's call runs in, and checks and converts the values
 * that pass between scripts and the program. A guard lives for the length of a call and puts the
 * global flags back at its end. Checks report a bad argument by throwing;
 * AutomationExceptionResult turns a caught exception into an HRESULT, and the registered hook
 * passes error text on to COM. Variant conversions return false when a value does not convert, and
 * throw only for one out of range. Page limits and lengths depend on the page unit, global or of a
 * document.
 */
#include "automation/AutoGuard.h"

#include <cmath>
#include <cstring>

#include "afx/Exceptions.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "mapview/DrawThread.h"

// The flags are saved before the body changes them, so guards can nest: an inner one restores the
// automation state that the outer one set.
AutomationCallGuard::AutomationCallGuard()
    : m_savedFlags(g_errFlags), m_savedNonInteractive(g_nonInteractive)
{
  g_errFlags = (m_savedFlags & ~(ERRF_DIALOG | ERRF_BEEP | ERRF_AUTO_ERROR_SET)) | ERRF_AUTOMATION;
  g_nonInteractive = 1;
  SuspendUndoRecording();
  RequestUndoHistoryDiscard();
  WaitForDrawThreads();
}

AutomationCallGuard::~AutomationCallGuard()
{
  ResumeUndoRecording();
  // The whole word is put back, so bits raised during the call, such as ERRF_AUTO_NO_THROW, do not
  // outlive the guard.
  g_errFlags = m_savedFlags;
  g_nonInteractive = m_savedNonInteractive;
}

HRESULT AutomationExceptionResult(void* classLibraryException)
{
  auto* e = static_cast<CException*>(classLibraryException);
  // Raised before the report so that ReportException already runs with it; nothing in this
  // function lowers it again.
  g_errFlags |= ERRF_AUTO_NO_THROW;
  ReportException(e, true);
  return DISP_E_EXCEPTION;
}

namespace {
void SetComErrorInfo(const char* description, unsigned helpContext, const char* helpFile)
{
  SetErrorInfoText(kAutomationSource, description ? description : "", helpContext, helpFile ? helpFile : "");
}
} // namespace

void InstallAutomationErrorHook() { SetAutomationErrorHook(&SetComErrorInfo); }

// The kind selects which ends of the range belong to it: with 0 and 10, kind 4 accepts both, 5
// only the 0, 6 only the 10 and 7 neither. Kinds 2 and 3 use low alone, 8 and 9 high alone, and 10
// forbids the single value low. The range tests are negated comparisons, so NaN fails them. An
// unlisted kind checks nothing.
void CheckNumericArgument(int position, double value, int kind, double low, double high)
{
  const int n = position + 1;
  switch (kind) {
    case 2:
      if (!(value >= low)) {
        SET_ERRLOC();
        ThrowError(5162, n, low);
      }
      break;
    case 3:
      if (!(value > low)) {
        SET_ERRLOC();
        ThrowError(5163, n, low);
      }
      break;
    case 4:
      if (!(value >= low && value <= high)) {
        SET_ERRLOC();
        ThrowError(5164, n, low, high);
      }
      break;
    case 5:
      if (!(value >= low && value < high)) {
        SET_ERRLOC();
        ThrowError(5165, n, low, high);
      }
      break;
    case 6:
      if (!(value > low && value <= high)) {
        SET_ERRLOC();
        ThrowError(5166, n, low, high);
      }
      break;
    case 7:
      if (!(value > low && value < high)) {
        SET_ERRLOC();
        ThrowError(5167, n, low, high);
      }
      break;
    case 8:
      if (!(value <= high)) {
        SET_ERRLOC();
        ThrowError(5168, n, high);
      }
      break;
    case 9:
      if (!(value < high)) {
        SET_ERRLOC();
        ThrowError(5169, n, high);
      }
      break;
    case 10:
      if (value == low) {
        SET_ERRLOC();
        ThrowError(5226, n, low);
      }
      break;
    default:
      break;
  }
}

void CheckGlobalPagePositionArgument(int position, double value, int kind, double low, double high)
{
  // Limits are passed in inches. In unit 2, centimetres, a limit of 10 becomes 25.4, and an error
  // message shows the scaled number.
  const double f = g_pageUnits == 2 ? 2.54 : 1.0;
  CheckNumericArgument(position, value, kind, low * f, high * f);
}

void CheckPagePositionArgument(int position, double value, int kind, double low, double high, const CPlotDoc* doc)
{
  // The document's own unit decides; the global one is used only when doc is null.
  const double f = (doc ? doc->GetPageUnits() : g_pageUnits) == 2 ? 2.54 : 1.0;
  CheckNumericArgument(position, value, kind, low * f, high * f);
}

POINT CheckPagePointArgument(int position, double x, double y, const CPlotDoc* doc)
{
  GPOINT p{x, y};
  // Without a document the coordinates are taken as logical already and are only checked and
  // rounded.
  if (doc)
    doc->PageToLogicalPoints(&p, &p, 1);
  const double v[2] = {p.x, p.y};
  LONG out[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    // The test comes before the cast to LONG, and NaN fails it as well. The message counts x as
    // position + 1 and y as position + 2.
    if (!(v[i] >= g_logSpaceMin && v[i] <= g_logSpaceMax)) {
      SET_ERRLOC();
      ThrowError(5161, position + 1 + i);
    }
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
    out[i] = static_cast<LONG>(v[i] < 0 ? -std::floor(-v[i] + 0.5) : std::floor(v[i] + 0.5));
  }
  return POINT{out[0], out[1]};
}

RECT CheckPageRectArgument(int position, double left, double top, double right, double bottom, const CPlotDoc* doc)
{
  const POINT a = CheckPagePointArgument(position, left, top, doc);
  // The second corner starts two arguments later: with position 0, a bad bottom is reported as
  // argument 4. The corners are not sorted.
  const POINT b = CheckPagePointArgument(position + 2, right, bottom, doc);
  return RECT{a.x, a.y, b.x, b.y};
}

int PageUnitsToInternal(double length)
{
  double v;
  if (g_pageUnits == 1) {
    v = length * 1000.0;
  } else if (g_pageUnits == 2) {
    // An internal unit is a thousandth of an inch, or 0.00254 cm, so 2.54 cm and 1 inch both give
    // 1000.
    v = length / 0.00254;
  } else {
    SET_ERRLOC();
    ThrowError(-1);
  }
  v = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
  // Values outside int are clamped, since casting them would be undefined. The negated test sends
  // NaN to INT32_MIN too.
  if (!(v >= -2147483648.0))
    return INT32_MIN;
  if (v > 2147483647.0)
    return INT32_MAX;
  return static_cast<int>(v);
}

double InternalToPageUnits(double internal)
{
  if (g_pageUnits == 1)
    return internal * 0.001;
  if (g_pageUnits == 2)
    return internal * 0.00254;
  SET_ERRLOC();
  ThrowError(-1);
}

VARTYPE GetVariantType(const VARIANT& v)
{
  // One level of reference is followed. The mask then drops the array and by-reference bits, so an
  // array of doubles reports VT_R8.
  if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal)
    return v.pvarVal->vt & 0xFFF;
  return v.vt & 0xFFF;
}

bool VariantToBool(const VARIANT& v, bool* out)
{
  VARIANT c;
  if (VariantChangeType(&c, &v, 0, VT_BOOL) < 0)
    return false;
  *out = c.boolVal != 0;
  return true;
}

bool VariantToLong(const VARIANT& v, LONG* out)
{
  VARIANT c;
  if (VariantChangeType(&c, &v, 0, VT_I4) < 0)
    return false;
  *out = c.lVal;
  return true;
}

bool VariantToDouble(const VARIANT& v, double* out)
{
  VARIANT c;
  if (VariantChangeType(&c, &v, 0, VT_R8) < 0)
    return false;
  *out = c.dblVal;
  return true;
}

bool VariantToString(const VARIANT& v, std::string* out)
{
  VARIANT c;
  if (VariantChangeType(&c, &v, 0, VT_BSTR) < 0)
    return false;
  *out = c.bstrVal;
  return true;
}

// A value that does not convert returns false and one out of range throws; out keeps its old value
// in both cases.
bool VariantToLongChecked(int position, const VARIANT& v, LONG* out, int kind, double low, double high)
{
  LONG value;
  if (!VariantToLong(v, &value))
    return false;
  CheckNumericArgument(position, value, kind, low, high);
  *out = value;
  return true;
}

bool VariantToDoubleChecked(int position, const VARIANT& v, double* out, int kind, double low, double high)
{
  double value;
  if (!VariantToDouble(v, &value))
    return false;
  CheckNumericArgument(position, value, kind, low, high);
  *out = value;
  return true;
}

namespace {
// Locks the array for its reading; unlocked on every path.
struct ArrayLock {
  SAFEARRAY* a;
  explicit ArrayLock(SAFEARRAY* array) : a(array) { SafeArrayLock(a); }
  ~ArrayLock() { SafeArrayUnlock(a); }
};
} // namespace

int SafeArrayToLongs(SAFEARRAY* array, std::vector<int32_t>* out)
{
  out->clear();
  if (!array)
    return 0;
  // The elements are copied as raw bytes below, so their size must match int32_t exactly.
  if (SafeArrayGetElemsize(array) != 4 || SafeArrayGetDim(array) != 1) {
    SET_ERRLOC();
    ThrowError(5170, "long");
  }
  ULONG n = SafeArrayTotalCount(array);
  // An empty array is an error here, unlike a null one, which returns 0.
  if (n < 1) {
    SET_ERRLOC();
    ThrowError(5192);
  }
  ArrayLock lock(array);
  out->resize(n);
  std::memcpy(out->data(), array->bytes.data(), size_t(n) * 4);
  return static_cast<int>(n);
}

int SafeArrayToPoints(SAFEARRAY* array, std::vector<std::pair<double, double>>* out, bool close)
{
  out->clear();
  if (!array)
    return 0;
  if (SafeArrayGetElemsize(array) != 8 || array->vt == VT_VARIANT || array->vt == VT_BSTR) {
    SET_ERRLOC();
    ThrowError(5170, "double");
  }
  ArrayLock lock(array);
  ULONG doubles = SafeArrayTotalCount(array);
  // Values pair up as x, y in storage order, and a last one without a partner is dropped: 7
  // doubles give 3 points.
  ULONG points = doubles / 2;
  if (points < 1)
    return 0;
  const auto* d = reinterpret_cast<const double*>(array->bytes.data());
  for (ULONG i = 0; i < points; ++i)
    out->emplace_back(d[2 * i], d[2 * i + 1]);
  // The comparison is exact. Three different points come back as four, while a single point equals
  // itself and is not repeated.
  if (close && (out->front().first != out->back().first || out->front().second != out->back().second))
    out->push_back(out->front());
  return static_cast<int>(out->size());
}

int SafeArrayToStrings(SAFEARRAY* array, std::vector<std::string>* out)
{
  out->clear();
  if (!array)
    return 0;
  if (array->vt != VT_VARIANT || SafeArrayGetDim(array) != 1) {
    SET_ERRLOC();
    ThrowError(5170, "VARIANT");
  }
  ULONG n = SafeArrayTotalCount(array);
  if (n < 1) {
    SET_ERRLOC();
    ThrowError(5192);
  }
  ArrayLock lock(array);
  out->assign(n, std::string());
  // One element that does not convert makes the result 0, but out still has n entries, so callers
  // must go by the return value.
  for (ULONG i = 0; i < n; ++i)
    if (!VariantToString(array->variants[i], &(*out)[i]))
      return 0;
  return static_cast<int>(n);
}

SAFEARRAY* ArrayToSafeArray(VARTYPE vt, int count, const void* data)
{
  if (vt != VT_I4 && vt != VT_R8) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // A negative count gives an empty array, and data is read only for a positive one, so it may be
  // null otherwise.
  SAFEARRAY* a = SafeArrayCreateVector(vt, 0, static_cast<ULONG>(count < 0 ? 0 : count));
  if (!a) {
    SET_ERRLOC();
    ThrowError(5001);
  }
  if (count > 0)
    std::memcpy(a->bytes.data(), data, size_t(count) * a->cbElements);
  return a;
}
