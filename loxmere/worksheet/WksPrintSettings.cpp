/*
 * Looks after the records that hold a worksheet's print settings and answers questions about
 * paper, margins and scale. Each record owns its two global memory blocks, so a copy duplicates
 * them and the free function clears the handles after releasing them. The shared record is filled
 * on first use, while the paper size is worked out from a locked device mode that the caller
 * supplies.
 */
#include "worksheet/WksPrintSettings.h"

#include <cstring>

#include "afx/CommonDialogs.h"
#include "afx/Printing.h"
#include "win/memory.h"
#include "worksheet/WksErrors.h"

namespace {

// A null or empty block gives null, which CopyWksPrintSettings treats as a failure.
HGLOBAL Duplicate(HGLOBAL block)
{
  SIZE_T size = block ? GlobalSize(block) : 0;
  if (!size)
    return nullptr;
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!copy)
    return nullptr;
  std::memcpy(GlobalLock(copy), GlobalLock(block), size);
  GlobalUnlock(block);
  GlobalUnlock(copy);
  return copy;
}

}  // namespace

bool InitWksPrintSettings(WksPrintSettings* record)
{
  *record = WksPrintSettings{};
  CPrintDialog dlg(TRUE);
  if (!dlg.GetDefaults() || !dlg.m_pd.hDevMode || !dlg.m_pd.hDevNames)
    return false;
  record->hDevMode = dlg.m_pd.hDevMode;
  record->hDevNames = dlg.m_pd.hDevNames;
  dlg.m_pd.hDevMode = dlg.m_pd.hDevNames = nullptr;  // the record takes them
  return true;
}

void FreeWksPrintSettings(WksPrintSettings* record)
{
  if (record->hDevMode)
    GlobalFree(record->hDevMode);
  if (record->hDevNames)
    GlobalFree(record->hDevNames);
  record->hDevMode = record->hDevNames = nullptr;
}

bool CopyWksPrintSettings(WksPrintSettings* dst, const WksPrintSettings& src)
{
  *dst = src;
  // The assignment above also copied the source's handles. Both are replaced before the failure
  // check, so freeing the copy cannot release the source's blocks.
  dst->hDevMode = Duplicate(src.hDevMode);
  dst->hDevNames = Duplicate(src.hDevNames);
  if (!dst->hDevMode || !dst->hDevNames) {
    FreeWksPrintSettings(dst);
    WKS_PLACE("PageSetup");
    ReportWksError(WKS_REPORT_ERROR, 19001);
    return false;
  }
  return true;
}

WksPrintSettings& LibraryWksPrintSettings()
{
  static WksPrintSettings record;
  static bool made = false;
  if (!made) {
    // Set before the attempt, so a missing printer is not looked for again on each call.
    made = true;
    InitWksPrintSettings(&record);
  }
  return record;
}

void GetWksPaperSize(const DEVMODEA* mode, int* width, int* height)
{
  *width = 2159;
  *height = 2794;
  if (!mode)
    return;
  if (mode->dmPaperSize == DMPAPER_USER && (mode->dmFields & DM_PAPERLENGTH) && (mode->dmFields & DM_PAPERWIDTH)) {
    *width = mode->dmPaperWidth;
    *height = mode->dmPaperLength;
    return;
  }
  if (mode->dmFields & DM_PAPERSIZE)
    for (const AfxPaperSize& p : AfxGetPrinterPaperSizes(mode->dmDeviceName))
      if (p.id == mode->dmPaperSize) {
        *width = p.width;
        *height = p.length;
      }
  // These come after the lookup so that an explicit field wins over the listed paper.
  if (mode->dmFields & DM_PAPERWIDTH)
    *width = mode->dmPaperWidth;
  if (mode->dmFields & DM_PAPERLENGTH)
    *height = mode->dmPaperLength;
}

int CheckWksMargins(const WksPrintSettings& s, int w, int h, bool landscape)
{
  if (landscape)
    std::swap(w, h);
  // The single ranges come before the sums. On a width of 2159, left 1500 and right 700 pass
  // alone, but 1500 is not below 1459, so 107 is returned.
  struct Test {
    bool ok;
    int control;
  } tests[] = {
      {s.leftMargin >= 0 && s.leftMargin < w, 103},
      {s.topMargin >= 0 && s.topMargin < h, 105},
      {s.rightMargin >= 0 && s.rightMargin < w, 107},
      {s.bottomMargin >= 0 && s.bottomMargin < h, 109},
      {s.headerMargin >= 0 && s.headerMargin < h, 111},
      {s.footerMargin >= 0 && s.footerMargin < h, 113},
      {s.leftMargin < w - s.rightMargin, 107},
      {s.topMargin < h - s.bottomMargin, 109},
      {s.headerMargin < h - s.footerMargin, 113},
  };
  for (const Test& t : tests)
    if (!t.ok) {
      WKS_PLACE("PageSetup");
      ReportWksError(WKS_REPORT_WARNING, 19045);
      return t.control;
    }
  return 0;
}

void SetWksPrintScaling(WksPrintSettings* s, DEVMODEA* mode, bool fit, int percent, int across, int down)
{
  // The percentage is applied in one place: if the driver takes 80, the record keeps 100,
  // otherwise the page would be scaled twice.
  bool driverScales = mode && (mode->dmFields & WKS_DM_SCALE);
  s->scalePercent = percent;
  if (!fit && driverScales) {
    mode->dmScale = static_cast<short>(percent);
    s->scalePercent = 100;
  } else if (fit && driverScales) {
    mode->dmScale = 100;
  }
  s->pagesAcross = across;
  s->pagesDown = down;
  if (fit)
    s->options |= WKS_PRINT_FIT;
  else
    s->options &= ~WKS_PRINT_FIT;
}
