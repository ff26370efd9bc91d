/*
 * Splits a print job into pages and draws them. A typed tile list becomes a selection, and the map
 * area is cut into numbered, overlapping rectangles by one walk that serves both the outlines and
 * the printed tiles. The other methods compute a mapping for a single page. Both ways end in
 * PrintTilePage, which sends one page to the job's target, in bands if the printer asks for them,
 * and shares its mapping with DrawPrintTile through t_page. A cancel flag in the document is
 * checked along the way.
 */
#include "export/PrintTiles.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "document/LayerDraw.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "vazudur2/Gdi.h"
#include "view/DrawingContexts.h"
#include "win/crtformat.h"

const char* const kTileListFormatText =
    "Format not recognized. Use '-' for ranges, and separate tile numbers with ','. Eg., \"1,3,5-7,10\"";

// --- Tile list -------------------------------------------------------------------

namespace {
// A run of decimal digits at p (saturated); false when there is none.
bool ReadNumber(const char*& p, long long* value)
{
  if (!std::isdigit(static_cast<unsigned char>(*p)))
    return false;
  long long v = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    // The cap leaves room for one more digit without overflow. A capped number is still far above
    // any int n, so it ends as a range error and not as a small wrapped number.
    v = std::min<long long>(v * 10 + (*p - '0'), LLONG_MAX / 20);
    ++p;
  }
  *value = v;
  return true;
}
}  // namespace

// Tile k is kept at index k - 1: with n = 10, "1,3,5-7,10" marks the indices 0, 2, 4, 5, 6 and 9.
// After an error the selection holds just what was read before it. An item must start with a
// digit, so a space after a comma is a format error, while a comma at the end is accepted.
TileListError ParseTileListText(int n, const char* text, std::vector<bool>* selection)
{
  selection->assign(static_cast<size_t>(std::max(n, 0)), false);
  const char* p = text ? text : "";
  while (*p) {
    long long first = 0;
    if (!ReadNumber(p, &first))
      return TileListError::Format;
    if (first < 1 || first > n)
      return TileListError::Range;
    long long last = first;
    if (*p == '-') {
      ++p;
      if (!ReadNumber(p, &last))
        return TileListError::Format;
      if (last < 1 || last > n)
        return TileListError::Range;
    }
    // A range may run backwards: 7-5 marks the same tiles as 5-7.
    for (long long k = std::min(first, last); k <= std::max(first, last); ++k)
      (*selection)[static_cast<size_t>(k - 1)] = true;
    // the rest of the item is skipped
    while (*p && *p != ',')
      ++p;
    if (*p == ',')
      ++p;
  }
  return std::find(selection->begin(), selection->end(), true) == selection->end() ? TileListError::Empty
                                                                                    : TileListError::None;
}

// --- Tile layout -----------------------------------------------------------------

void TileSizes(const TileLayout& t, int* W, int* H, int* OX, int* OY)
{
  // If an inch had 1000 units, 4800 pixels at 600 dpi would cover 8000 units at scale 100 and 4000
  // at 200. The overlap is divided by the scale too, so it keeps its width on paper. A missing
  // resolution gives 0, which LayOutTiles refuses.
  const int L = g_logPerInch;
  const int scale = t.scale > 0 ? t.scale : 100;
  *W = t.dpiX > 0 ? MulDiv(MulDiv(t.printWidth, L, t.dpiX), 100, scale) : 0;
  *H = t.dpiY > 0 ? MulDiv(MulDiv(t.printHeight, L, t.dpiY), 100, scale) : 0;
  *OX = MulDiv(MulDiv(t.overlapX, L, 1000), 100, scale);
  *OY = MulDiv(MulDiv(t.overlapY, L, 1000), 100, scale);
}

// Walks the rows from the bottom of the area upwards, each from left to right, and numbers the
// tiles from 1. The first tile starts one overlap outside the area. When the callback returns
// false the walk ends with Stopped.
TileLayoutResult LayOutTiles(const TileLayout& t, const std::function<bool(const PrintTile&)>& tile)
{
  if (t.printWidth <= 0 || t.printHeight <= 0 || t.dpiX <= 0 || t.dpiY <= 0 || t.scale <= 0)
    return TileLayoutResult::BadSetup;
  int W, H, OX, OY;
  TileSizes(t, &W, &H, &OX, &OY);
  if (W <= 0 || H <= 0 || OX < 0 || OY < 0)
    return TileLayoutResult::BadSetup;
  // Each next tile starts one overlap before the previous tile's end: a
  // tile no larger than its overlap would never advance.
  if (W <= OX || H <= OY)
    return TileLayoutResult::OverlapTooLarge;
  // Count first, so that a huge area is refused before anything prints.
  const long long stepX = static_cast<long long>(W) - OX, stepY = static_cast<long long>(H) - OY;
  // For an area from 0 to 2500, tiles 1000 wide and an overlap of 100, the step is 900 and 2600 /
  // 900 + 1 gives 3 columns, starting at -100, 800 and 1700. The count can be higher than the real
  // one but not lower.
  const long long width = static_cast<long long>(t.area.right) - t.area.left + OX;
  const long long height = static_cast<long long>(t.area.bottom) - t.area.top + OY;
  const long long columns = width < 0 ? 1 : width / stepX + 1, rows = height < 0 ? 1 : height / stepY + 1;
  if (columns * rows > kMaxPrintTiles)
    return TileLayoutResult::TooManyTiles;

  int number = 0;
  long long bottom = static_cast<long long>(t.area.bottom) + OY;
  for (;;) {
    const long long top = bottom - H;
    long long left = static_cast<long long>(t.area.left) - OX;
    for (;;) {
      PrintTile pt{};
      pt.deviceWidth = t.printWidth;
      long long right = left + W;
      bool last = right > t.area.right;
      // A tile that would pass the int range is cut there, and its device width shrinks in
      // proportion to keep the scale: with 400 of 1000 units left it takes 40 % of the print
      // width.
      if (right > INT_MAX) {
        right = INT_MAX;
        pt.deviceWidth = MulDiv(t.printWidth, static_cast<int>(INT_MAX - left), W);
        last = true;
      }
      pt.rect = {static_cast<LONG>(left), static_cast<LONG>(std::max<long long>(top, INT_MIN)),
                 static_cast<LONG>(right), static_cast<LONG>(std::min<long long>(bottom, INT_MAX))};
      pt.number = ++number;
      if (!tile(pt))
        return TileLayoutResult::Stopped;
      if (last)
        break;
      left = right - OX;
    }
    if (top < t.area.top)
      break;
    bottom = top + OY;
  }
  return TileLayoutResult::Done;
}

TileLayoutResult LayOutTileRects(const TileLayout& layout, std::vector<RECT>* tiles)
{
  tiles->clear();
  TileLayoutResult r = LayOutTiles(layout, [&](const PrintTile& t) {
    tiles->push_back(t.rect);
    return true;
  });
  if (r != TileLayoutResult::Done)
    tiles->clear();
  return r;
}

// Null for Done and Stopped. After a stop PrintTilePage has already dealt with the failure or
// cancel, so PrintTiles must not report it again.
const char* TileLayoutMessage(TileLayoutResult result)
{
  switch (result) {
    case TileLayoutResult::OverlapTooLarge:
      return "The tile overlap is as large as a tile. Choose a smaller overlap or a smaller scale.";
    case TileLayoutResult::TooManyTiles:
      return "The map would need too many tiles at this scale. Choose a smaller scale.";
    case TileLayoutResult::BadSetup:
      return "The printer reports no printable area.";
    default:
      return nullptr;
  }
}

// --- Spooler errors --------------------------------------------------------------

int PrintErrorMessage(int code, int step, bool cancelled, std::string* text)
{
  text->clear();
  // Bit 0x4000 is SP_NOTREPORTED: when it is clear, the user has already been told or the code is
  // 0. Negative codes such as SP_ERROR (-1) have it set.
  if ((code & 0x4000) == 0 || cancelled || code == SP_APPABORT)
    return 0;
  int id = 5035;
  if (code == SP_OUTOFMEMORY)
    id = 5034;
  else if (code == SP_OUTOFDISK)
    id = 5033;
  const char* format = LoadStringText(id);
  if (!format)
    format = "";
  *text = id == 5035 ? lxwin::CrtFormat(format, code, step) : lxwin::CrtFormat(format, step);
  return id;
}

bool ReportPrintError(int code, int step, bool cancelled)
{
  std::string text;
  const int id = PrintErrorMessage(code, step, cancelled, &text);
  if (id == 5035)
    ReportError(id, code, step);
  else if (id)
    ReportError(id, step);
  return false;
}

// --- Printer target ----------------------------------------------------------------

int CHdcPrintTarget::StartPage() { return ::StartPage(m_hdc); }
int CHdcPrintTarget::EndPage() { return ::EndPage(m_hdc); }
int CHdcPrintTarget::AbortDoc() { return ::AbortDoc(m_hdc); }
bool CHdcPrintTarget::Bands() const { return (GetDeviceCaps(m_hdc, RASTERCAPS) & RC_BANDING) != 0; }

// --- One page ----------------------------------------------------------------------

namespace {
struct PageMapping {
  POINT windowOrg;
  SIZE windowExt;
  POINT viewportOrg;
  SIZE viewportExt;
};
// Points at a local of PrintTilePage while a page is printed. When it is null, DrawPrintTile keeps
// the mapping that dc already has.
thread_local const PageMapping* t_page = nullptr;

bool CancelledCallback(CProgressGDC*, void* argument)
{
  auto* job = static_cast<PrintJob*>(argument);
  return job->doc && job->doc->m_printingCancelled;
}

bool Cancelled(const PrintJob& job) { return job.doc && job.doc->m_printingCancelled; }
}  // namespace

bool DrawPrintTile(PrintJob& job, CProgressGDC* dc, const RECT& deviceRect, const RECT* tile)
{
  if (t_page) {
    dc->SetMapMode(IMA_MM_ISOTROPIC);
    dc->SetWindowOrg(t_page->windowOrg.x, t_page->windowOrg.y);
    dc->SetWindowExt(t_page->windowExt.cx, t_page->windowExt.cy);
    dc->SetViewportOrg(t_page->viewportOrg.x, t_page->viewportOrg.y);
    dc->SetViewportExt(t_page->viewportExt.cx, t_page->viewportExt.cy);
  }
  IMAPOINT corners[2] = {{double(deviceRect.left), double(deviceRect.top)},
                         {double(deviceRect.right), double(deviceRect.bottom)}};
  dc->DPtoLP(corners, 2);
  // The axes may be flipped, so the corners are sorted; they are rounded outwards so that nothing
  // on the edge between two bands is missed.
  RECT band{static_cast<LONG>(std::floor(std::min(corners[0].x, corners[1].x))),
            static_cast<LONG>(std::floor(std::min(corners[0].y, corners[1].y))),
            static_cast<LONG>(std::ceil(std::max(corners[0].x, corners[1].x))),
            static_cast<LONG>(std::ceil(std::max(corners[0].y, corners[1].y)))};
  if (tile) {
    IMARECT clip{double(tile->left), double(tile->top), double(tile->right), double(tile->bottom)};
    dc->SetClipRect(&clip);
    band.left = std::max(band.left, tile->left);
    band.top = std::max(band.top, tile->top);
    band.right = std::min(band.right, tile->right);
    band.bottom = std::min(band.bottom, tile->bottom);
  } else {
    dc->ClearClip();
  }
  if (band.left >= band.right || band.top >= band.bottom || !job.doc)
    return true;
  if (!job.selectionOnly)
    return job.doc->Draw(dc, &band, false);
  PlotLayer* layer = job.doc->GetActiveLayer();
  return !layer || DrawLayer(layer, dc, &band, true, nullptr);
}

bool PrintTilePage(PrintJob& job, POINT windowOrg, SIZE windowExt, POINT viewportOrg, SIZE viewportExt,
                   const RECT* tile)
{
  if (job.aborted || !job.target)
    return false;
  const PageMapping page{windowOrg, windowExt, viewportOrg, viewportExt};
  const PageMapping* outer = t_page;
  t_page = &page;
  // Puts the former mapping back on every way out, as t_page must not outlive the local page.
  struct Restore {
    const PageMapping* outer;
    ~Restore() { t_page = outer; }
  } restore{outer};

  CPrintTarget& target = *job.target;
  // Reports the failure, unless the job was cancelled, and aborts the document. Setting
  // job.aborted tells RunPrintJob not to abort it a second time.
  auto fail = [&](int code, int step) {
    ReportPrintError(code, step, Cancelled(job));
    job.aborted = true;
    target.AbortDoc();
    return false;
  };
  int r = target.StartPage();
  if (r <= 0)
    return fail(r, 930);
  {
    CDeviceGDC dc(target.GetDC(), GDC_PRINTER, CancelledCallback, &job);
    if (target.Bands()) {
      RECT band{};
      r = target.NextBand(&band);
      if (r <= 0)
        return fail(r, 939);
      // An empty band marks the end of the page. keepGoing runs after each drawn band, so that
      // input is read and Cancel can take effect within a page.
      while (band.right > band.left && band.bottom > band.top && !Cancelled(job)) {
        DrawPrintTile(job, &dc, band, tile);
        if (job.keepGoing && !job.keepGoing())
          break;
        r = target.NextBand(&band);
        if (r <= 0)
          return fail(r, 950);
      }
    } else {
      DrawPrintTile(job, &dc, RECT{0, 0, job.printWidth, job.printHeight}, tile);
      if (job.keepGoing)
        job.keepGoing();
    }
  }
  r = target.EndPage();
  // A failed EndPage after a cancel is not reported; it is handled by the branch below.
  if (r <= 0 && !Cancelled(job))
    return fail(r, target.Bands() ? 953 : 963);
  // A cancelled job is aborted here; the page loop must not go on with it.
  if (Cancelled(job) || r <= 0) {
    job.aborted = true;
    target.AbortDoc();
    return false;
  }
  ++job.pagesPrinted;
  return true;
}

bool PrintTiles(PrintJob& job, const TileLayout& layout)
{
  // H is used instead of the rectangle's height, which may have been cut at the int limits. The
  // width can come from the rectangle, because deviceWidth was cut in the same proportion.
  int W, H, OX, OY;
  TileSizes(layout, &W, &H, &OX, &OY);
  bool ok = true;
  TileLayoutResult r = LayOutTiles(layout, [&](const PrintTile& t) {
    const size_t k = static_cast<size_t>(t.number - 1);
    const bool chosen = job.rangeMode == 0 || (job.rangeMode == 1 && job.from <= t.number && t.number <= job.to) ||
                        (job.rangeMode == 2 && k < job.selection.size() && job.selection[k]);
    // A tile that is not chosen returns true, so the walk and its numbering go on.
    if (!chosen)
      return true;
    ok = PrintTilePage(job, POINT{t.rect.left, t.rect.bottom}, SIZE{t.rect.right - t.rect.left, H},
                       POINT{0, layout.printHeight - 1}, SIZE{t.deviceWidth, layout.printHeight - 1}, &t.rect);
    return ok;
  });
  if (const char* message = TileLayoutMessage(r)) {
    ReportError(5249, message);
    return false;
  }
  return ok && r == TileLayoutResult::Done;
}

void SinglePageMapping(int method, const RECT& area, int scale, int printWidth, int printHeight, int dpiX,
                       int dpiY, POINT* windowOrg, SIZE* windowExt, POINT* viewportOrg, SIZE* viewportExt)
{
  const int aw = std::max<int>(1, area.right - area.left), ah = std::max<int>(1, area.bottom - area.top);
  if (method == 0) {
    // Truncate: the page shows what it holds at the scale, from the top left.
    *windowOrg = {area.left, area.top};
    *windowExt = {MulDiv(MulDiv(printWidth, g_logPerInch, dpiX), 100, std::max(scale, 1)),
                  MulDiv(MulDiv(printHeight, g_logPerInch, dpiY), 100, std::max(scale, 1))};
    *viewportOrg = {0, 0};
    *viewportExt = {printWidth, printHeight};
    return;
  }
  // Fit: the whole area as large as the page holds it, centred.
  const double sx = double(printWidth) / aw * g_logPerInch / dpiX;
  // At 600 dpi and 1000 units to the inch, an area of 4000 by 10000 on 4800 by 6000 pixels gives
  // sx = 2 and sy = 1. So s is 1, and the map takes 2400 by 6000 pixels, starting at x = 1200.
  const double sy = double(printHeight) / ah * g_logPerInch / dpiY;
  const double s = std::min(sx, sy);  // page units of the page per page unit of the map
  const int w = static_cast<int>(std::lround(aw * s * dpiX / g_logPerInch));
  const int h = static_cast<int>(std::lround(ah * s * dpiY / g_logPerInch));
  *windowOrg = {area.left, area.top};
  *windowExt = {aw, ah};
  *viewportOrg = {(printWidth - w) / 2, (printHeight - h) / 2};
  *viewportExt = {std::max(w, 1), std::max(h, 1)};
}

void TruncatedPageMapping(const RECT& page, int scale, int printWidth, int printHeight, const PrintSheet& sheet,
                          int dpiX, int dpiY, POINT* windowOrg, SIZE* windowExt, POINT* viewportOrg,
                          SIZE* viewportExt)
{
  scale = std::max(scale, 1);
  *windowExt = {std::max(1, MulDiv(MulDiv(printWidth, g_logPerInch, dpiX), 100, scale)),
                std::max(1, MulDiv(MulDiv(printHeight, g_logPerInch, dpiY), 100, scale))};
  *viewportOrg = {0, 0};
  *viewportExt = {std::max(printWidth, 1), std::max(printHeight, 1)};
  // the sheet's centre in the printable area's pixels
  const int sheetWidth = sheet.width > 0 ? sheet.width : printWidth;
  const int sheetHeight = sheet.height > 0 ? sheet.height : printHeight;
  // Pixels count from the printable area, not from the paper's edge: a sheet 5100 wide with an
  // offset of 150 has its centre at pixel 2400. If 4800 pixels cover 8000 units, that is 4000
  // units, and a page centred on 4250 gets its window origin at 250.
  const int cx = sheetWidth / 2 - sheet.offsetX, cy = sheetHeight / 2 - sheet.offsetY;
  const LONG px = page.left + (page.right - page.left) / 2, py = page.top + (page.bottom - page.top) / 2;
  *windowOrg = {static_cast<LONG>(px - MulDiv(cx, windowExt->cx, viewportExt->cx)),
                static_cast<LONG>(py - MulDiv(cy, windowExt->cy, viewportExt->cy))};
}

bool PrintSinglePage(PrintJob& job, int method, const RECT& area, int scale, int dpiX, int dpiY)
{
  POINT wo, vo;
  SIZE we, ve;
  if (method == 0 && job.page.right > job.page.left && job.page.bottom > job.page.top) {
    TruncatedPageMapping(job.page, scale, job.printWidth, job.printHeight, job.sheet, dpiX, dpiY, &wo, &we, &vo,
                         &ve);
    return PrintTilePage(job, wo, we, vo, ve, nullptr);
  }
  SinglePageMapping(method, area, scale, job.printWidth, job.printHeight, dpiX, dpiY, &wo, &we, &vo, &ve);
  if (method == 0)
    return PrintTilePage(job, wo, we, vo, ve, nullptr);
  // Fitting leaves margins where the proportions differ, and this clip keeps objects beyond the
  // area out of them. Truncate passes null, so whatever falls on the sheet is drawn.
  const RECT fitted{area.left, area.top, area.right, area.bottom};
  return PrintTilePage(job, wo, we, vo, ve, &fitted);
}

// --- Abort procedure -------------------------------------------------------------

namespace {
CPlotDoc* g_abortDoc = nullptr;
bool (*g_pump)() = nullptr;
}  // namespace

void SetPrintAbortDocument(CPlotDoc* doc) { g_abortDoc = doc; }
void SetPrintInputPump(bool (*pump)()) { g_pump = pump; }
bool HasPrintInputPump() { return g_pump != nullptr; }

BOOL PrintAbortProc(HDC, int)
{
  // A pump that returns true is called again, up to 10000 times, so endless input cannot hold up
  // the job. FALSE tells the caller to stop; without a document the answer is TRUE.
  for (int guard = 0; guard < 10000; ++guard) {
    if (g_abortDoc && g_abortDoc->m_printingCancelled)
      break;
    if (!g_pump || !g_pump())
      break;
  }
  return g_abortDoc && g_abortDoc->m_printingCancelled ? FALSE : TRUE;
}
