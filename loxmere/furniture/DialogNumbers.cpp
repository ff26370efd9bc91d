/*
 * Parses a dialog control's text as a whole or a real number; both public readers go through
 * ReadNumber, and the caller's variable stays untouched when they return false.
 */
#include "furniture/DialogNumbers.h"

#include <cstdlib>

#include "afx/Wnd.h"

namespace {

bool ReadNumber(CWnd* dlg, int id, double* out, bool whole)
{
  CString text;
  dlg->GetDlgItemText(id, text);
  char* end = nullptr;
  const double v = whole ? static_cast<double>(std::strtol(text.c_str(), &end, 10)) : std::strtod(text.c_str(), &end);
  // Nothing was parsed, as with an empty control.
  if (end == text.c_str())
    return false;
  while (*end == ' ')
    ++end;
  // "12 mm" stops at the m and is refused.
  if (*end)
    return false;
  *out = v;
  return true;
}

}  // namespace

bool ReadDialogInt(CWnd* dialog, int id, int* out)
{
  double v = 0;
  if (!ReadNumber(dialog, id, &v, true))
    return false;
  *out = static_cast<int>(v);
  return true;
}

bool ReadDialogDouble(CWnd* dialog, int id, double* out) { return ReadNumber(dialog, id, out, false); }
