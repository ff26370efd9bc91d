/*
 * Copies the choices of a Data page into a map's variable and computes statistics over those
 * choices, with an optional error report when there is nothing to compute from.
 */
#include "mapsheets/DataPageVariable.h"

#include "core/Messages.h"
#include "link/MapVariables.h"
#include "linkcommands/DataPage.h"
#include "thematic/SharedRecords.h"
#include "worksheet/LXWorksheet.h"

namespace {
constexpr WORD kPageFlags = DPF_GLOBAL | DPF_USER_LIMITS | DPF_ABSOLUTE;
}  // namespace

bool TakeDataPageVariable(const CDataPage& page, VariableSpec* v)
{
  // Only the three page flags are replaced; the variable's other option bits survive.
  const WORD options = static_cast<WORD>((v->options & ~kPageFlags) | (page.m_flags & kPageFlags));
  const bool user = (page.m_flags & DPF_USER_LIMITS) != 0;
  // Compared before the assignments below, which would hide a change. Differing limits count only
  // while user limits are on.
  const bool changed = v->column != page.m_valueColumn || v->options != options ||
                       (user && (v->userMin != page.m_userMin || v->userMax != page.m_userMax));
  v->column = page.m_valueColumn;
  v->options = options;
  if (user) {
    v->userMin = page.m_userMin;
    v->userMax = page.m_userMax;
  }
  return changed;
}

bool ComputeDataPageStatistics(const CDataPage& page, bool report, double limits[2], DataStatistics* out)
{
  if (ComputePageColumnStatistics(page, limits, out))
    return true;
  if (report) {
    char letters[3];
    SET_ERRLOC();
    ReportError(5098, ColumnNumberToLetters(page.m_valueColumn, letters));
  }
  return false;
}
