// Printers and their papers, as the window system's printing reports them
// (CUPS when it is present).
#pragma once

#include <vector>

#include "afx/CommonDialogs.h"

// The papers a printer reports, with their system paper codes and sizes in
// tenths of a millimetre (portrait); the four common ones (Letter, Legal,
// A3, A4) when the printer is not known or reports none.
std::vector<AfxPaperSize> AfxGetPrinterPaperSizes(const char* lpszDevice);
// The printer's paper of a size within tolerance (tenths of a millimetre,
// either way), or null.
const AfxPaperSize* AfxFindPaperSize(const std::vector<AfxPaperSize>& papers, long width, long length, long tolerance);
