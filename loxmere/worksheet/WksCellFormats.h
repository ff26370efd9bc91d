// Cell formats over selections: the common format of a region and the
// fields in which it is mixed, applying a format (whole or in part) to every
// cell, row and column a region covers, column widths and row heights, and
// the Column Width and Row Height commands (dialog 19156).
#pragma once

#include <cstdint>

#include "vkwks/WksEngine.h"
#include "win/types.h"

class CWnd;
struct WksRegion;

// Field bits: the mixed mask of a scan and the keep mask of an application.
constexpr uint32_t WKS_FMT_NUMERIC_TYPE = 0x01;
constexpr uint32_t WKS_FMT_DIGITS = 0x02;
constexpr uint32_t WKS_FMT_THOUSANDS = 0x04;
constexpr uint32_t WKS_FMT_FLAG1 = 0x08;
constexpr uint32_t WKS_FMT_ALIGNMENT = 0x10;
constexpr uint32_t WKS_FMT_BACK_COLOR = 0x20;
constexpr uint32_t WKS_FMT_ATTRIBUTE = 0x40;

enum { WKSN_FORMATS_CHANGED = 10002, WKSN_COLUMN_WIDTH = 10017, WKSN_ROW_HEIGHT = 10018 };

void CompareWksFormat(const WksFormat& record, const WksFormat& reference, uint32_t* mask);
// The target with every field whose keep bit is clear taken from the new
// record; the date and time bytes always from the new record.
void MergeWksFormat(const WksFormat& newRecord, uint32_t keepMask, WksFormat* target);

BOOL GetWksRegionFormat(HWND sheet, const WksRegion* region, WksFormat* format, uint32_t* mixed);
BOOL GetWksRangeFormat(HWND sheet, int firstRow, int firstCol, int lastRow, int lastCol, WksFormat* format,
                       uint32_t* mixed);
BOOL ApplyWksRegionFormat(HWND sheet, const WksRegion* region, const WksFormat& format, uint32_t keepMask);
BOOL ApplyWksRangeFormat(HWND sheet, int firstRow, int firstCol, int lastRow, int lastCol, const WksFormat& format,
                         uint32_t keepMask);

BOOL SetWksColumnWidths(HWND sheet, const WksRegion* region, int twips);
BOOL SetWksRowHeights(HWND sheet, const WksRegion* region, int twips);
BOOL GetWksColumnWidth(HWND sheet, const WksRegion* region, int* twips);
BOOL GetWksRowHeight(HWND sheet, const WksRegion* region, int* twips);

bool WksColumnWidthCommand(HWND sheet, CWnd* parent);
bool WksRowHeightCommand(HWND sheet, CWnd* parent);

// The time the mixed-format and common-size scans may take (1000 ms; tests
// shorten it).
void SetWksFormatScanLimit(int milliseconds);
