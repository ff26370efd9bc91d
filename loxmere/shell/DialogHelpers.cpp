/*
 * Moves numbers, page lengths, check boxes and lists between program variables and dialog
 * controls, and checks what the user typed. Reading a number goes from the control's text through
 * ScanNumber and PassesCheck; a failure goes to ReportCheckFailure, which picks the message from a
 * table indexed by check kind. Internal page lengths are thousandths of an inch, converted on the
 * way in and out by the unit GetCurrentPageUnits gives. The DDX and DDV functions wrap the same
 * steps for a data exchange and stop it with Fail.
 */
#include "shell/DialogHelpers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "afx/Dialog.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "core/Globals.h"
#include "core/Messages.h"

namespace dlghelp {
namespace {
struct KindRow {
  int message;
  int limits;  // 0 none, 1 min, 2 max, 3 both
};
// Indexed by kind, so the row order must match the cases of PassesCheck; limits says which bounds
// are passed on as message arguments.
const KindRow kKinds[11] = {{0, 0},    {5042, 0}, {5045, 1}, {5044, 1}, {5051, 3}, {5050, 3},
                            {5049, 3}, {5048, 3}, {5047, 2}, {5046, 2}, {5043, 1}};
}  // namespace

int CheckKindMessage(int kind) { return kind >= 0 && kind <= 10 ? kKinds[kind].message : 0; }

// Kinds 0 and 1 both accept any number; they differ only in that a failed read is silent with 0
// and reported with 1. Kind 10 means "not equal to lo".
bool PassesCheck(int kind, double v, double lo, double hi) {
  switch (kind) {
    case 0:
    case 1: return true;
    case 2: return v >= lo;
    case 3: return v > lo;
    case 4: return v >= lo && v <= hi;
    case 5: return v >= lo && v < hi;
    case 6: return v > lo && v <= hi;
    case 7: return v > lo && v < hi;
    case 8: return v <= hi;
    case 9: return v < hi;
    case 10: return v != lo;
    default: return false;
  }
}

bool ReportCheckFailure(int kind, double lo, double hi, CWnd* dialog, int controlId) {
  // Kind 0 ends here without a message, which leaves the reporting to the caller, as
  // DDX_PageLength does.
  if (kind < 1 || kind > 10) return false;
  const KindRow& k = kKinds[kind];
  HWND h = dialog ? dialog->GetSafeHwnd() : nullptr;
  switch (k.limits) {
    case 1: return h ? ReportControlError(h, controlId, k.message, lo) : ReportError(k.message, lo);
    case 2: return h ? ReportControlError(h, controlId, k.message, hi) : ReportError(k.message, hi);
    case 3: return h ? ReportControlError(h, controlId, k.message, lo, hi) : ReportError(k.message, lo, hi);
    default: return h ? ReportControlError(h, controlId, k.message) : ReportError(k.message);
  }
}

bool ScanNumber(const char* text, double& value) {
  size_t n = text ? std::strlen(text) : 0;
  // Callers read into 80-byte buffers, so text of 79 characters may have been cut off and is
  // refused rather than read as a different number.
  if (n < 1 || n > 78) return false;
  double v;
  // Text after the number is ignored, so "2.54 cm" gives 2.54 and a length shown with its unit
  // suffix can be read back.
  if (std::sscanf(text, "%lf", &v) != 1) return false;
  value = v;
  return true;
}
}  // namespace dlghelp

// On failure value keeps its old content. Text that is no number gets the same message as a number
// outside the limits of the kind.
bool GetDlgItemDouble(CWnd* dialog, int id, double& value, int kind, double min, double max) {
  if (kind < 0 || kind > 10) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  char buf[80] = {0};
  dialog->GetDlgItemText(id, buf, 80);
  double v = 0;
  if (!dlghelp::ScanNumber(buf, v) || !dlghelp::PassesCheck(kind, v, min, max)) {
    dlghelp::ReportCheckFailure(kind, min, max, dialog, id);
    return false;
  }
  value = v;
  return true;
}

// The limits are tested before rounding: 0.4 passes "greater than 0" and is stored as 0. Halves
// round up (2.5 gives 3), and results outside the unsigned range are clamped.
bool GetDlgItemRounded(CWnd* dialog, int id, unsigned& value, int kind, double min, double max) {
  double v;
  if (!GetDlgItemDouble(dialog, id, v, kind, min, max)) return false;
  double r = std::floor(v + 0.5);
  if (r < 0) r = 0;
  if (r > 4294967295.0) r = 4294967295.0;
  value = static_cast<unsigned>(r);
  return true;
}

void SetDlgItemDouble(CWnd* dialog, int id, const char* format, double value) {
  char buf[80];
  std::snprintf(buf, sizeof buf, format ? format : "%.14lG", value);
  dialog->SetDlgItemText(id, buf);
}

// TRUE makes the control read the UINT as signed again, so -5 is shown as -5 and not as
// 4294967291.
void SetDlgItemIntSigned(CWnd* dialog, int id, int value) { dialog->SetDlgItemInt(id, static_cast<UINT>(value), TRUE); }

bool FillComboBox(CComboBox* combo, const char* const* strings, int count, int selection) {
  combo->ResetContent();
  // AddString returns a negative code on failure; the box then keeps the strings added so far and
  // no selection is set.
  for (int i = 0; i < count; ++i)
    if (combo->AddString(strings[i]) < 0) return false;
  combo->SetCurSel(selection);
  return true;
}

void EnableDlgItemRange(CWnd* dialog, int firstId, int lastId, bool enable) {
  // Both ends are included, and ids without a control are skipped, so the range may have gaps.
  for (int id = firstId; id <= lastId; ++id)
    if (CWnd* c = dialog->GetDlgItem(id)) c->EnableWindow(enable);
}

void ShowDlgItemRange(CWnd* dialog, int firstId, int lastId, int showCommand) {
  for (int id = firstId; id <= lastId; ++id)
    if (CWnd* c = dialog->GetDlgItem(id)) c->ShowWindow(showCommand);
}

void FocusDlgItem(CWnd* dialog, int id) {
  CWnd* c = dialog->GetDlgItem(id);
  if (!c) return;
  c->SetFocus();
  // The class name is checked before the cast; selecting the whole text lets typing replace it.
  if (c->GetWindowClassName().CompareNoCase("Edit") == 0) static_cast<CEdit*>(c)->SetSel(0, -1);
}

// ---------------------------------------------------------------------------
// Page lengths
namespace {
// While set, it takes precedence over g_pageUnits.
PageUnitsHook g_pageUnitsHook = nullptr;

[[noreturn]] void BadPageUnits() {
  SET_ERRLOC();
  ThrowError(-1);
}
}  // namespace

// Returns the previous hook so that a caller can put it back afterwards.
PageUnitsHook SetPageUnitsHook(PageUnitsHook hook) {
  PageUnitsHook old = g_pageUnitsHook;
  g_pageUnitsHook = hook;
  return old;
}

int GetCurrentPageUnits() { return g_pageUnitsHook ? g_pageUnitsHook() : static_cast<int>(g_pageUnits); }

namespace dlghelp {
double InternalToPage(double internal) {
  switch (GetCurrentPageUnits()) {
    case 1: return internal * 0.001;
    // 0.00254 cm is a thousandth of an inch: 1000 gives 2.54.
    case 2: return internal * 0.00254;
    default: BadPageUnits();
  }
}

int PageToInternal(double page) {
  double v;
  switch (GetCurrentPageUnits()) {
    case 1: v = page * 1000; break;
    case 2: v = page / 0.00254; break;
    default: BadPageUnits();
  }
  // Only NaN differs from itself; it must go before the cast, which is undefined for it.
  if (!(v == v)) return 0;
  // Rounds halves away from zero, so 0.5 gives 1 and -0.5 gives -1.
  v = v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5);
  if (v < -2147483648.0) return INT32_MIN;
  if (v > 2147483647.0) return INT32_MAX;
  return static_cast<int>(v);
}

const char* PageUnitSuffix() {
  switch (GetCurrentPageUnits()) {
    case 1: return " in";
    case 2: return " cm";
    default: BadPageUnits();
  }
}
}  // namespace dlghelp

bool GetDlgItemPageLength(CWnd* dialog, int id, int& value, int kind, double min, double max) {
  double v;
  // min and max are internal lengths, converted so that the check and its message use the unit the
  // user types in: 500 becomes 0.5 in inches.
  if (!GetDlgItemDouble(dialog, id, v, kind, dlghelp::InternalToPage(min), dlghelp::InternalToPage(max)))
    return false;
  value = dlghelp::PageToInternal(v);
  return true;
}

void SetDlgItemPageLength(CWnd* dialog, int id, double internal, int decimals) {
  if (decimals < 0 || decimals > 9) decimals = 2;
  char buf[80];
  // With 2 decimals, 1500 is shown as "1.50 in" or "3.81 cm".
  std::snprintf(buf, sizeof buf, "%.*f%s", decimals, dlghelp::InternalToPage(internal), dlghelp::PageUnitSuffix());
  dialog->SetDlgItemText(id, buf);
}

void SetDlgItemPageLengthInt(CWnd* dialog, int id, int internal, int decimals) {
  SetDlgItemPageLength(dialog, id, static_cast<double>(internal), decimals);
}

void SetDlgItemPageLength2Dec(CWnd* dialog, int id, double logical) {
  // Here the length is in logical units; without a positive resolution 1000000 per inch is
  // assumed, so 500000 shows as "0.50 in".
  const double perInch = g_logPerInch > 0 ? g_logPerInch : 1000000;
  double v;
  switch (GetCurrentPageUnits()) {
    case 1: v = logical / perInch; break;
    case 2: v = logical * 2.54 / perInch; break;
    default: BadPageUnits();
  }
  char buf[80];
  std::snprintf(buf, sizeof buf, "%.2f%s", v, dlghelp::PageUnitSuffix());
  dialog->SetDlgItemText(id, buf);
}

void DDX_PageLength(CDataExchange* pDX, int id, int& internal, int decimals) {
  // Preparing the control first lets Fail return the focus to it, also for a DDV call that follows
  // directly.
  pDX->PrepareEditCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    double v;
    // Kind 0 keeps the read silent, so 5042 below is the only message.
    if (!GetDlgItemDouble(pDX->m_pDlgWnd, id, v, 0, 0, 0)) {
      ReportControlError(pDX->m_pDlgWnd->GetSafeHwnd(), id, 5042);
      pDX->Fail();
    }
    internal = dlghelp::PageToInternal(v);
  } else {
    SetDlgItemPageLengthInt(pDX->m_pDlgWnd, id, internal, decimals);
  }
}

void DDV_PageLengthRange(CDataExchange* pDX, int internal, int kind, double min, double max) {
  DDV_DoubleRange(pDX, dlghelp::InternalToPage(internal), kind, dlghelp::InternalToPage(min),
                  dlghelp::InternalToPage(max));
}

// A button in the indeterminate state also counts as checked and stores 1.
void DDX_CheckBool(CDataExchange* pDX, int id, unsigned char& value) {
  pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate)
    value = pDX->m_pDlgWnd->IsDlgButtonChecked(id) ? 1 : 0;
  else
    pDX->m_pDlgWnd->CheckDlgButton(id, value ? 1u : 0u);
}

void DDX_Double(CDataExchange* pDX, int id, double& value) {
  pDX->PrepareEditCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    if (!GetDlgItemDouble(pDX->m_pDlgWnd, id, value, 1, 0, 0)) pDX->Fail();
  } else {
    SetDlgItemDouble(pDX->m_pDlgWnd, id, "%.14lG", value);
  }
}

void DDX_Int(CDataExchange* pDX, int id, int& value) {
  pDX->PrepareEditCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    double v;
    if (!GetDlgItemDouble(pDX->m_pDlgWnd, id, v, 1, 0, 0)) pDX->Fail();
    double r = std::floor(v + 0.5);
    // Tested after rounding and before the cast, so 2147483647.4 is still accepted.
    if (r < -2147483648.0 || r > 2147483647.0) {
      // outside what an int holds: the same message as for a non-number
      ReportControlError(pDX->m_pDlgWnd->GetSafeHwnd(), id, 5042);
      pDX->Fail();
    }
    value = static_cast<int>(r);
  } else {
    SetDlgItemIntSigned(pDX->m_pDlgWnd, id, value);
  }
}

void DDV_DoubleRange(CDataExchange* pDX, double value, int kind, double min, double max) {
  if (kind < 0 || kind > 10) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  if (dlghelp::PassesCheck(kind, value, min, max)) return;
  // No dialog is passed, so the message names no control.
  dlghelp::ReportCheckFailure(kind, min, max, nullptr, 0);
  pDX->Fail();
}

void DDV_IntRange(CDataExchange* pDX, int value, int kind, double min, double max) {
  DDV_DoubleRange(pDX, static_cast<double>(value), kind, min, max);
}

CDialog* g_zoneRecordsDlg = nullptr;

void DestroyModelessDialog(CDialog* dialog) {
  if (!dialog) return;
  // forgotten first: the dialog may delete itself with its window
  if (dialog == g_zoneRecordsDlg) g_zoneRecordsDlg = nullptr;
  dialog->DestroyWindow();
}

void EnsureProgramDialogs() {
  static bool done = false;
  if (done) return;
  // Only a successful registration is remembered; after a failure the next call tries again.
  done = RegisterProgramDialogs();
}

