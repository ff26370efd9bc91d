// Printing a map document: the tile layout of a print area over printer
// pages, the tile list the user types, the spooler's error messages, and
// one printed page (in bands on printers that band), drawn by the
// document's own drawing routine.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win/win.h"

class CPlotDoc;
class CProgressGDC;

// --- Tile list ("1,3,5-7,10") ------------------------------------------------
enum class TileListError {
  None,    // accepted: at least one tile selected
  Format,  // an item does not begin with a number, or a range lacks its end
  Range,   // a number outside 1..n
  Empty,   // nothing selected (refused without a message)
};
// Parses the list for n tiles into selection (n bits, bit k = tile k + 1).
TileListError ParseTileListText(int n, const char* text, std::vector<bool>* selection);
// The format message's text.
extern const char* const kTileListFormatText;

// --- Tile layout -------------------------------------------------------------
struct TileLayout {
  RECT area{0, 0, 0, 0};              // page units, y growing downward
  int printWidth = 0, printHeight = 0;  // printable size in device pixels
  int dpiX = 0, dpiY = 0;             // device pixels per inch
  int scale = 100;                    // printed size, percent
  int overlapX = 250, overlapY = 250;  // thousandths of an inch
};
struct PrintTile {
  RECT rect;        // page units: left, top = bottom - H, right, bottom
  int deviceWidth;  // the printer pixels the tile's width takes
  int number;       // 1, 2, ... from the bottom row, left to right
};
enum class TileLayoutResult {
  Done,
  OverlapTooLarge,  // a tile is not wider (higher) than its overlap
  TooManyTiles,     // more than kMaxPrintTiles
  Stopped,          // the tile callback answered false
  BadSetup,         // no printable area, resolution or scale
};
constexpr int kMaxPrintTiles = 10000;
// The tile width W and height H and the overlaps OX, OY in page units.
void TileSizes(const TileLayout& layout, int* W, int* H, int* OX, int* OY);
// Calls tile for every tile in order; stops when it answers false.
TileLayoutResult LayOutTiles(const TileLayout& layout, const std::function<bool(const PrintTile&)>& tile);
// The tile rectangles alone (an empty list unless Done).
TileLayoutResult LayOutTileRects(const TileLayout& layout, std::vector<RECT>* tiles);
// The message for a layout that cannot be made (0 for Done and Stopped),
// reported with 5249 "%s".
const char* TileLayoutMessage(TileLayoutResult result);

// --- Spooler errors ----------------------------------------------------------
// The message a failed spooler step reports: its id (0: nothing reported)
// and text. Codes without the not-yet-reported bit 0x4000, an application
// abort (-2) and a cancelled job report nothing.
int PrintErrorMessage(int code, int step, bool cancelled, std::string* text);
// Reports it (ReportError); false.
bool ReportPrintError(int code, int step, bool cancelled);

// --- The printer as the page loop drives it ----------------------------------
class CPrintTarget {
 public:
  virtual ~CPrintTarget() = default;
  virtual HDC GetDC() const = 0;
  virtual int StartPage() = 0;
  virtual int EndPage() = 0;
  virtual int AbortDoc() = 0;
  // Printers that band (raster capability 0x2) hand out the page in bands;
  // NextBand gives the next one in device pixels, an empty one ends the page.
  virtual bool Bands() const { return false; }
  virtual int NextBand(RECT* band) { (void)band; return -1; }
};
// The printer context of the graphics layer.
class CHdcPrintTarget : public CPrintTarget {
 public:
  explicit CHdcPrintTarget(HDC hdc) : m_hdc(hdc) {}
  HDC GetDC() const override { return m_hdc; }
  int StartPage() override;
  int EndPage() override;
  int AbortDoc() override;
  bool Bands() const override;

 private:
  HDC m_hdc;
};

// The sheet of paper the printable area lies on, in device pixels: the
// printable area's offset from the sheet's left and top edges and the
// sheet's size (0: as large as the printable area).
struct PrintSheet {
  int offsetX = 0, offsetY = 0;
  int width = 0, height = 0;
};

// One print job of a document.
struct PrintJob {
  CPlotDoc* doc = nullptr;
  CPrintTarget* target = nullptr;
  int printWidth = 0, printHeight = 0;
  // The document's page (page units) and the sheet it prints on: Truncate
  // puts the page's centre on the sheet's centre, as the window shows the
  // map on its page. An empty page: the print area from the top left.
  RECT page{0, 0, 0, 0};
  PrintSheet sheet;
  bool selectionOnly = false;
  // Which tiles print: 0 all, 1 from..to, 2 the tiles of the selection.
  int rangeMode = 0;
  int from = 1, to = 1;
  std::vector<bool> selection;
  // Answers true while the job may go on (the abort procedure).
  std::function<bool()> keepGoing;
  int pagesPrinted = 0;
  bool aborted = false;  // the job was aborted (cancelled or failed)
};

// Draws the document into the device rectangle of the page with the page's
// mapping; the tile rectangle (page units) clips it when given.
bool DrawPrintTile(PrintJob& job, CProgressGDC* dc, const RECT& deviceRect, const RECT* tile);
// Prints one page mapped from the window (page units) onto the viewport
// (device pixels). False after a spooler error or when the job was
// cancelled (the job is aborted then, and nothing more prints).
bool PrintTilePage(PrintJob& job, POINT windowOrg, SIZE windowExt, POINT viewportOrg, SIZE viewportExt,
                   const RECT* tile);
// The Tiles method: lays out and prints the chosen tiles, one page each.
// The layout's message is reported when no layout can be made.
bool PrintTiles(PrintJob& job, const TileLayout& layout);
// The other methods: 0 Truncate (the document's page at the scale, its
// centre on the sheet's centre; without a page the area's top left corner
// at the printable area's top left), 1 Fit to page (the whole area,
// centred), 3 View (the rectangle given, fitted like Fit to page). One page.
bool PrintSinglePage(PrintJob& job, int method, const RECT& area, int scale, int dpiX, int dpiY);
// The window and viewport of Truncate with a page: the page's centre on the
// sheet's centre, one page unit printing as large as on the page at the
// scale.
void TruncatedPageMapping(const RECT& page, int scale, int printWidth, int printHeight, const PrintSheet& sheet,
                          int dpiX, int dpiY, POINT* windowOrg, SIZE* windowExt, POINT* viewportOrg,
                          SIZE* viewportExt);
// The window and viewport of those methods.
void SinglePageMapping(int method, const RECT& area, int scale, int printWidth, int printHeight, int dpiX,
                       int dpiY, POINT* windowOrg, SIZE* windowExt, POINT* viewportOrg, SIZE* viewportExt);

// The abort procedure of the print jobs: dispatches waiting input until
// none is left or the current job's document is cancelled; false then.
BOOL PrintAbortProc(HDC hdc, int code);
// The document whose job the abort procedure watches (null: none).
void SetPrintAbortDocument(CPlotDoc* doc);
// How waiting input is dispatched (the program's message loop installs it);
// answers whether it dispatched anything.
void SetPrintInputPump(bool (*pump)());
bool HasPrintInputPump();
