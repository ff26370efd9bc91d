/*
 * Collects a printer's papers through Qt, in tenths of a millimetre, and finds one by size.
 */
#include "afx/Printing.h"

#include <QPageSize>
#include <QPrinterInfo>
#include <QSizeF>

#include <cmath>
#include <cstdlib>

std::vector<AfxPaperSize> AfxGetPrinterPaperSizes(const char* lpszDevice)
{
  std::vector<AfxPaperSize> out;
  if (lpszDevice && *lpszDevice) {
    QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromUtf8(lpszDevice));
    if (!info.isNull())
      for (const QPageSize& page : info.supportedPageSizes()) {
        int id = page.windowsId();
        QSizeF mm = page.size(QPageSize::Millimeter);
        // Papers without a positive code that fits a short cannot be named in a device mode and
        // are left out.
        if (id <= 0 || id > 0x7FFF || mm.width() <= 0 || mm.height() <= 0)
          continue;
        // Sorting the sides makes a sheet of 297 by 210 mm into 2100 by 2970; checking the longer
        // one then covers both.
        double w = std::min(mm.width(), mm.height()) * 10, h = std::max(mm.width(), mm.height()) * 10;
        if (h > 32767)
          continue;
        out.push_back({static_cast<short>(id), static_cast<short>(std::lround(w)), static_cast<short>(std::lround(h))});
      }
  }
  if (out.empty())
    out = AfxGetPaperSizes();
  return out;
}

// The first match in list order wins. The result points into papers, so it lasts only as long as
// that vector is unchanged.
const AfxPaperSize* AfxFindPaperSize(const std::vector<AfxPaperSize>& papers, long width, long length, long tolerance)
{
  for (const AfxPaperSize& p : papers)
    if (std::labs(p.width - width) < tolerance && std::labs(p.length - length) < tolerance)
      return &p;
  return nullptr;
}
