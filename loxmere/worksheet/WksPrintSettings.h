// The print settings of a worksheet: the printer's device blocks, margins,
// scaling, centring, page order, what is printed besides the cells and the
// header and footer templates; their defaults, copies, the paper size and
// the checks the Page Setup pages make.
#pragma once

#include <cstdint>

#include "win/types.h"

struct DEVMODEA;

// options bits
constexpr uint32_t WKS_PRINT_MILLIMETRES = 0x001;
constexpr uint32_t WKS_PRINT_INCHES = 0x002;
constexpr uint32_t WKS_PRINT_FIT = 0x004;
constexpr uint32_t WKS_PRINT_CENTRE_H = 0x008;
constexpr uint32_t WKS_PRINT_CENTRE_V = 0x010;
constexpr uint32_t WKS_PRINT_DOWN_THEN_ACROSS = 0x020;
constexpr uint32_t WKS_PRINT_HEADINGS = 0x040;
constexpr uint32_t WKS_PRINT_GRIDLINES = 0x080;
constexpr uint32_t WKS_PRINT_COLOUR = 0x100;

// The device mode's field bit for a scale the driver applies.
constexpr DWORD WKS_DM_SCALE = 0x00000010;

struct WksPrintSettings {
  HGLOBAL hDevMode = nullptr;
  HGLOBAL hDevNames = nullptr;
  uint32_t options = 0x1C0;
  int32_t scalePercent = 100;
  int32_t pagesDown = 1;
  int32_t pagesAcross = 1;
  // tenths of a millimetre
  int32_t leftMargin = 254, topMargin = 318, rightMargin = 254, bottomMargin = 318;
  int32_t headerMargin = 191, footerMargin = 191;
  char header[200] = "<&><F>";
  char footer[200] = "<T><&><D><&>Page <P> of <C>";
};

// The defaults and the default printer's blocks; false (both handles null)
// when there is no printer.
bool InitWksPrintSettings(WksPrintSettings* record);
// Copies the record and duplicates both blocks; a failed duplication (a
// missing block counts) leaves the copy without blocks, reports 19001 and
// answers false.
bool CopyWksPrintSettings(WksPrintSettings* destination, const WksPrintSettings& source);
void FreeWksPrintSettings(WksPrintSettings* record);
// The library's own record, with the defaults on first use.
WksPrintSettings& LibraryWksPrintSettings();

// Portrait width and height of the paper in tenths of a millimetre: a custom
// size, else the size of the paper code among the printer's papers, a width
// or length field overriding it; 2159 × 2794 without any.
void GetWksPaperSize(const DEVMODEA* mode, int* width, int* height);

// The Margins page's check on a paper of W × H (exchanged in landscape):
// 0 when the margins fit, else the edit id that fails (103 left, 105 top,
// 107 right, 109 bottom, 111 header, 113 footer) after warning 19045.
int CheckWksMargins(const WksPrintSettings& settings, int paperWidth, int paperHeight, bool landscape);

// The Page page's scaling: adjust to percent (10..400) or fit to pages;
// a driver that scales (WKS_DM_SCALE) takes the percentage itself.
void SetWksPrintScaling(WksPrintSettings* settings, DEVMODEA* mode, bool fit, int percent, int across, int down);
