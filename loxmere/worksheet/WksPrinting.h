// The parts of worksheet printing that need no printer: the header and
// footer lines from their templates, counting the pages of a print area,
// the scale that fits it to a number of pages, and stepping from page to
// page.
#pragma once

#include <array>
#include <string>

#include "vkwks/WksEngine.h"
#include "win/types.h"

// What the codes of a header or footer expand to.
struct WksPrintTexts {
  std::string documentName, page, totalPages, date, time;
};
// The three sections (left, centre, right) of a template: "<F>" the
// document name, "<P>" the page, "<C>" the page count, "<D>" the date,
// "<T>" the time (the letter in either case), "<&>" ends a section; any
// other "<" is text. Text after a third "<&>" is not printed; each section
// holds at most 399 characters.
std::array<std::string, 3> ExpandWksPrintTemplate(const char* templ, const WksPrintTexts& texts);

// The pages across and down of a layout (its first row and column and the
// rows and columns left), and the fill of the last page of each in percent.
// False when a page could not be laid out.
bool CountWksPages(HWND sheet, const WksPageLayout& layout, int* across, int* fillAcross, int* down, int* fillDown);
// The scale that fits the area on across × down pages: 10 to 100; below 10
// it is 10 after warning 19046.
int FitWksPrintScale(HWND sheet, WksPageLayout layout, int across, int down);
// The next page, across then down (or down then across); false when there
// is none. A page that held no row or column is an internal error (19000).
bool NextWksPage(WksPageLayout* layout, const WksPageLayout& start, bool downThenAcross);

// --- print jobs -----------------------------------------------------------

class CWnd;
struct WksPrintSettings;

// jobFlags
constexpr uint32_t WKS_JOB_GRIDLINES = 0x00100;
constexpr uint32_t WKS_JOB_ROW_HEADINGS = 0x00200;
constexpr uint32_t WKS_JOB_COLUMN_HEADINGS = 0x00400;
constexpr uint32_t WKS_JOB_COLOUR = 0x00800;
constexpr uint32_t WKS_JOB_TEXT_AS_GRAPHICS = 0x01000;
constexpr uint32_t WKS_JOB_DOWN_THEN_ACROSS = 0x10000;
constexpr uint32_t WKS_JOB_FIT = 0x20000;
constexpr uint32_t WKS_JOB_CENTRE_H = 0x40000;
constexpr uint32_t WKS_JOB_CENTRE_V = 0x80000;
constexpr uint32_t WKS_JOB_TO_FILE = 0x100000;
constexpr uint32_t WKS_JOB_SELECTION = 0x200000;
constexpr uint32_t WKS_JOB_COLLATE = 0x400000;

// One print run. A null output context is made from the device blocks once
// the output file is known, and deleted after the run. Lengths in tenths of
// a millimetre.
struct WksPrintJob {
  HDC outputDC = nullptr;
  HDC spoolDC = nullptr;
  uint32_t jobFlags = 0;
  HGLOBAL hDevMode = nullptr;
  HGLOBAL hDevNames = nullptr;
  const char* documentName = nullptr;
  const char* outputFile = nullptr;  // null: the printer
  int32_t firstPage = 0, lastPage = 0;  // 0-based, inclusive
  int32_t copies = 1;
  int32_t scalePercent = 100, pagesAcross = 1, pagesDown = 1;
  int32_t leftMargin = 0, topMargin = 0, rightMargin = 0, bottomMargin = 0, headerMargin = 0, footerMargin = 0;
  char header[200] = "";
  char footer[200] = "";
};

// Prints the sheet (or its one selected range) after the print dialog, with
// the settings (null: the library's own) and the document name (null:
// GetWksDocumentName). True when printed.
bool PrintWorksheet(HWND sheet, CWnd* parent, WksPrintSettings* settings, const char* documentName);
// The job's option flags, scale, pages, margins, header and footer from
// print settings, as the Print command maps them.
void FillWksPrintJobSettings(const WksPrintSettings& settings, WksPrintJob* job);
// Runs a job: the file name for a printer that writes files, the progress
// dialog, the pages. True when printed; the scale a fit used is left in the
// job's scalePercent.
bool RunWksPrintJob(HWND sheet, CWnd* parent, WksPrintJob* job);
// The device context of a job's printer (the device blocks' device, paper
// and orientation) writing to its output file when it names one; null when
// the printer cannot be opened. A job given this context leaves it to its
// caller.
HDC CreateWksPrintJobDC(const WksPrintJob& job);
// Whether the device names' port is the system's "FILE:" (a printer that
// writes files asks for the file's name).
bool WksPrintPortIsFile(HGLOBAL devNames);
// The file-name part of the sheet's path, else "Veltmark Worksheet".
void GetWksDocumentName(HWND sheet, char* buffer, int size);
// The device can copy bitmaps, is a raster printer and the program's ini
// file asks for it ("Worksheet", "PrintTextAsGraphics").
bool IsPrintTextAsGraphics(HDC hdc);
// A job's progress dialog is open.
bool IsWksPrintJobRunning();
// What the running job's progress dialog does on its Cancel button.
void CancelWksPrintJob();
// Called with each status line the progress dialog shows (tests; null: none).
void SetWksPrintStatusObserver(void (*observer)(const char* status));

// The device of a page layout's context identifier, for the engine.
BOOL ResolveWksPrintDevice(uint32_t deviceContext, WksPageDevice* device);
// The identifier page layouts carry for a device context (registered on
// first use); ReleaseWksPrintDevice forgets it.
uint32_t WksPrintDeviceId(HDC hdc);
void ReleaseWksPrintDevice(HDC hdc);
