#include "shell/DialogHelpers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "afx/Dialog.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "shell/Messages.h"

namespace dlghelp {
namespace {
struct KindRow {
  int message;
  int limits;  // 0 none, 1 min, 2 max, 3 both
};
const KindRow kKinds[11] = {{0, 0},    {5042, 0}, {5045, 1}, {5044, 1}, {5051, 3}, {5050, 3},
                            {5049, 3}, {5048, 3}, {5047, 2}, {5046, 2}, {5043, 1}};
}  // namespace

int CheckKindMessage(int kind) { return kind >= 0 && kind <= 10 ? kKinds[kind].message : 0; }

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
  if (n < 1 || n > 78) return false;
  double v;
  if (std::sscanf(text, "%lf", &v) != 1) return false;
  value = v;
  return true;
}
}  // namespace dlghelp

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

void SetDlgItemIntSigned(CWnd* dialog, int id, int value) { dialog->SetDlgItemInt(id, static_cast<UINT>(value), TRUE); }

bool FillComboBox(CComboBox* combo, const char* const* strings, int count, int selection) {
  combo->ResetContent();
  for (int i = 0; i < count; ++i)
    if (combo->AddString(strings[i]) < 0) return false;
  combo->SetCurSel(selection);
  return true;
}

void EnableDlgItemRange(CWnd* dialog, int firstId, int lastId, bool enable) {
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
  if (c->GetWindowClassName().CompareNoCase("Edit") == 0) static_cast<CEdit*>(c)->SetSel(0, -1);
}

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
  dlghelp::ReportCheckFailure(kind, min, max, nullptr, 0);
  pDX->Fail();
}

void DDV_IntRange(CDataExchange* pDX, int value, int kind, double min, double max) {
  DDV_DoubleRange(pDX, static_cast<double>(value), kind, min, max);
}

void EnsureProgramDialogs() {
  static bool done = false;
  if (done) return;
  done = RegisterProgramDialogs();
}

