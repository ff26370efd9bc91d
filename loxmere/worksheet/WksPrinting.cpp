/*
 * Prints a worksheet, from the print dialog to the spooler. PrintWorksheet turns the dialog's
 * answers and the settings record into a job, RunWksPrintJob supplies the device context and the
 * progress dialog, and Spool fixes the scale, counts the pages and walks them in order. A page
 * layout carries the position from page to page: the engine fills in how many rows and columns a
 * page took, and NextWksPage moves on by that much. The global progress pointer marks a running
 * job and gives the abort procedure its cancel flag. Layouts name device contexts by ids from a
 * shared map, and these are released before a context made here is deleted.
 */
#include "worksheet/WksPrinting.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include "afx/CommonDialogs.h"
#include "afx/Wnd.h"
#include "shell/DialogHelpers.h"
#include "vazudur2/Gdc.h"
#include "vazudur2/Gdi.h"
#include "worksheet/WksDialogs.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksPrintSettings.h"

namespace {

const WksEngineTable& E() { return g_wks.engine; }

// The most characters one section of a header or footer keeps; the rest is cut off.
constexpr size_t kSectionSize = 399;

// Lays out pages along one direction from the layout; the count and the
// last page's fill.
bool CountAlong(HWND sheet, WksPageLayout l, bool columns, int* count, int* fill)
{
  // The layout came in by value, so measuring with this flag and moving the position below leave
  // the caller's layout alone.
  l.flags |= WKS_LAYOUT_ONLY;
  *count = 1;
  *fill = 0;
  for (;;) {
    if (!E().wksPaginate(sheet, &l))
      return false;
    int extent = columns ? l.areaRight - l.areaLeft : l.areaBottom - l.areaTop;
    // The fill is the used part of the page in percent: 600 used of an extent of 1200 gives 50.
    // Each round overwrites it, so the last page's value remains.
    int used = columns ? l.usedRight - l.usedLeft : l.usedBottom - l.usedTop;
    *fill = extent > 0 ? MulDiv(used, 100, extent) : 0;
    int taken = columns ? l.pageColumns : l.pageRows;
    // A page that takes no row or column would leave the remainder unchanged and the loop endless.
    if (taken < 1)
      return false;
    if (columns) {
      l.firstColumn += taken;
      l.columnsLeft -= taken;
      if (l.columnsLeft < 1)
        return true;
    } else {
      l.firstRow += taken;
      l.rowsLeft -= taken;
      if (l.rowsLeft < 1)
        return true;
    }
    ++*count;
  }
}

}  // namespace

// Splits the template into left, middle and right sections at each <&> and replaces the field
// codes in either case. "<T><&><D><&>Page <P> of <C>" gives the time, the date and a text such as
// "Page 1 of 3". A null template gives three empty sections, and a third <&> ends the expansion.
std::array<std::string, 3> ExpandWksPrintTemplate(const char* templ, const WksPrintTexts& t)
{
  std::array<std::string, 3> out;
  size_t section = 0;
  auto add = [&](const std::string& text) {
    std::string& s = out[section];
    // Takes just what still fits: with 390 characters present, 20 more are cut to 9, and a full
    // section takes none.
    s += text.substr(0, kSectionSize - std::min(kSectionSize, s.size()));
  };
  for (const char* p = templ ? templ : ""; *p && section < 3; ++p) {
    if (p[0] == '<' && p[1] && p[2] == '>') {
      char code = static_cast<char>(std::toupper(static_cast<unsigned char>(p[1])));
      const std::string* text = nullptr;
      switch (code) {
        case 'F': text = &t.documentName; break;
        case 'P': text = &t.page; break;
        case 'C': text = &t.totalPages; break;
        case 'D': text = &t.date; break;
        case 'T': text = &t.time; break;
        case '&':
          ++section;
          // Skips two characters here and the third in the loop's own step.
          p += 2;
          continue;
        default: break;
      }
      if (text) {
        add(*text);
        p += 2;
        continue;
      }
    }
    // An unknown code lands here too: its "<" is kept as plain text and the scan goes on with the
    // next character.
    add(std::string(1, *p));
  }
  return out;
}

// Measures the two directions separately, each from the layout's starting position. If the columns
// fail, the rows are not measured and their results stay as they were.
bool CountWksPages(HWND sheet, const WksPageLayout& layout, int* across, int* fillAcross, int* down, int* fillDown)
{
  return CountAlong(sheet, layout, true, across, fillAcross) && CountAlong(sheet, layout, false, down, fillDown);
}

// Estimates the scale from the size at 100 percent, then corrects it by counting again, since
// whole rows and columns do not divide evenly over pages. The answer lies between 10 and 100.
int FitWksPrintScale(HWND sheet, WksPageLayout l, int across, int down)
{
  l.scaleX = l.scaleY = 100;
  int na = 1, fa = 0, nd = 1, fd = 0;
  CountWksPages(sheet, l, &na, &fa, &nd, &fd);
  // a last page with no fill makes a divisor of 0: MulDiv answers -1, which
  // ends below the least scale
  int sx = MulDiv(100 * across, 100, 100 * na + fa - 100);
  // The divisor is the length in hundredths of a page: 3 pages with the last half full make 300 +
  // 50 - 100 = 250, so fitting onto one page gives 40 percent.
  int sy = MulDiv(100 * down, 100, 100 * nd + fd - 100);
  int scale = std::min(sx, sy);
  // Fitting only shrinks: a sheet with room to spare stays at 100.
  if (scale > 100)
    scale = 100;
  if (scale < 10) {
    WKS_PLACE("Print");
    ReportWksError(WKS_REPORT_WARNING, 19046, 10);
    return 10;
  }
  // At most three corrections, which bounds the number of times the whole sheet is paginated.
  if (scale < 100 && sx >= 10 && sy >= 10) {
    for (int round = 0; round < 3; ++round) {
      l.scaleX = l.scaleY = scale;
      if (!CountWksPages(sheet, l, &na, &fa, &nd, &fd))
        break;
      // The larger need of the two directions, in percent of the pages allowed. Three pages filled
      // to 20 for 2 allowed give 220 / 2 = 110, and a scale of 40 then drops to 36.
      int n = std::max(MulDiv(100 * na + fa - 100, 1, across), MulDiv(100 * nd + fd - 100, 1, down));
      if (n <= 100)
        break;
      scale = std::max(10, MulDiv(scale, 100, n));
    }
  }
  return scale;
}

// Moves the layout to the next page and answers false after the last. The page must have been laid
// out or printed first, because the step is the number of rows and columns it took.
bool NextWksPage(WksPageLayout* l, const WksPageLayout& start, bool downThenAcross)
{
  if (l->pageRows < 1 || l->pageColumns < 1) {
    WKS_PLACE("Print");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return false;
  }
  if (!downThenAcross) {
    l->firstColumn += l->pageColumns;
    l->columnsLeft -= l->pageColumns;
    if (l->columnsLeft >= 1)
      return true;
    // The row of pages is done: the columns go back to the start, and the rows move on by what the
    // page just finished took.
    l->firstColumn = start.firstColumn;
    l->columnsLeft = start.columnsLeft;
    l->firstRow += l->pageRows;
    l->rowsLeft -= l->pageRows;
    return l->rowsLeft >= 1;
  }
  l->firstRow += l->pageRows;
  l->rowsLeft -= l->pageRows;
  if (l->rowsLeft >= 1)
    return true;
  // The same with the directions exchanged: back to the first row, then on to the next columns.
  l->firstRow = start.firstRow;
  l->rowsLeft = start.rowsLeft;
  l->firstColumn += l->pageColumns;
  l->columnsLeft -= l->pageColumns;
  return l->columnsLeft >= 1;
}

// --- print jobs -----------------------------------------------------------

namespace {

#ifndef PHYSICALOFFSETX
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#endif
#ifndef RC_BITBLT
#define RC_BITBLT 0x0001
#endif

constexpr UINT kProgressDialog = 19166;
constexpr UINT WM_WKS_PRINT_STATUS = 1124;

// The contexts by the ids that page layouts carry in place of handles. WksPrintDeviceId adds
// entries, ReleaseWksPrintDevice removes them.
std::map<uint32_t, HDC>& Devices()
{
  static std::map<uint32_t, HDC> devices;
  return devices;
}

void (*g_statusObserver)(const char*) = nullptr;

// The modeless progress dialog: the job's marker while it runs.
class CWksPrintProgress : public CWLDialog {
 public:
  CWksPrintProgress() : CWLDialog(kProgressDialog, nullptr) {}
  bool cancelled = false;
  void SetStatus(const char* text)
  {
    // Both direct calls and the status message end up here, so the observer sees the same text as
    // the dialog.
    SetDlgItemText(100, text);
    if (g_statusObserver)
      g_statusObserver(text);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM) override
  {
    (void)wParam;
    cancelled = true;  // any command of the dialog: its Cancel
    return TRUE;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == WM_WKS_PRINT_STATUS) {
      // The text belongs to the sender and is used before the message returns.
      SetStatus(reinterpret_cast<const char*>(lParam));
      return 0;
    }
    return CWLDialog::WindowProc(message, wParam, lParam);
  }
};
// Points at a local of RunWksPrintJob, so it is cleared before that function returns.
CWksPrintProgress* g_progress = nullptr;

BOOL WksPrintAbortProc(HDC, int)
{
  // other windows stay responsive while the pages go out
  if (g_progress && !g_progress->cancelled)
    AfxPumpMessages();
  // Read again after pumping, because the Cancel command may have arrived in those very messages.
  // FALSE tells GDI to stop the job.
  return g_progress && !g_progress->cancelled ? TRUE : FALSE;
}

// Reads one string of the device names block: 0 is the driver, 1 the device, any other value the
// output port. A null handle or a failed lock gives an empty text.
std::string DevNamesText(HGLOBAL names, int which)
{
  if (!names)
    return "";
  auto* dn = static_cast<const DEVNAMES*>(GlobalLock(names));
  if (!dn)
    return "";
  const char* base = reinterpret_cast<const char*>(dn);
  WORD offset = which == 0 ? dn->wDriverOffset : which == 1 ? dn->wDeviceOffset : dn->wOutputOffset;
  // Copied while the block is still locked, since the pointer is not valid for use after the
  // unlock.
  std::string text = base + offset;
  GlobalUnlock(names);
  return text;
}

// Spooler results that are not positive: the message they call for.
void ReportSpoolerError(int result, bool cancelled)
{
  if (result == 0)
    return;
  // After a cancel, the spooler's failure is a consequence of it, so it is turned into an abort,
  // which shows no message.
  if (cancelled)
    result = SP_APPABORT;
  WKS_PLACE("Print");
  switch (result) {
    case SP_OUTOFMEMORY: ReportWksError(WKS_REPORT_ERROR, 19044); break;
    case SP_OUTOFDISK: ReportWksError(WKS_REPORT_ERROR, 19043); break;
    case -3:
    case SP_APPABORT: break;
    default: ReportWksSystemError(WKS_REPORT_ERROR, static_cast<int>(GetLastError())); break;
  }
}

// Tenths of a millimetre to device pixels and back.
int ToPixels(int tenths, int dpi) { return MulDiv(tenths, dpi, 254); }
// One inch is 254 tenths: at 600 dots per inch, 300 pixels are 127 tenths. A resolution of 0 gives
// 0 and avoids the division.
int ToTenths(int pixels, int dpi) { return dpi > 0 ? MulDiv(pixels, 254, dpi) : 0; }

// What DrawPrintLine needs for both lines of each page. The positions are device pixels from the
// corner of the printable area, not of the paper; the page number in the texts is renewed for each
// page.
struct HeaderFooter {
  HDC dc = nullptr;
  double fontHeight = 0;
  int headerTop = 0, footerBottom = 0, left = 0, right = 0;
  std::string header, footer;
  WksPrintTexts texts;
};

// One header or footer line in its band; false when it could not be drawn.
bool DrawPrintLine(const HeaderFooter& hf, const std::string& templ, int top, int bottom)
{
  CGDC dc;
  dc.SetHGDC(g_imaFnTab.CreateHdcDevice(hf.dc));
  if (!dc.GetHGDC())
    return false;
  dc.SetTextFace("");
  dc.SetTextPitchFamily(0x20);  // Swiss family
  dc.SetTextHeight(hf.fontHeight);
  dc.SetTextColor(RGB(0, 0, 0));
  dc.SetTextBkMode(IMA_TRANSPARENT);
  const std::array<std::string, 3> sections = ExpandWksPrintTemplate(templ.c_str(), hf.texts);
  // The left edge of the space still free. It moves past each section drawn, and the clip starts
  // there, so a long earlier text is not painted over by a later one.
  int bandLeft = hf.left;
  const int middle = (hf.left + hf.right) / 2;
  for (int i = 0; i < 3; ++i) {
    const std::string& text = sections[i];
    if (text.empty() || bandLeft >= hf.right || top >= bottom)
      continue;
    double cx = 0, cy = 0;
    dc.GetTextExtent(text.c_str(), &cx, &cy);
    IMARECT band{double(bandLeft), double(top), double(hf.right), double(bottom)};
    dc.SetClipRect(&band);
    // In a band from 0 to 6000, a middle text 800 wide starts at 2600 and a right text 500 wide at
    // 5500.
    double x = i == 0 ? bandLeft : i == 1 ? middle - cx / 2 : hf.right - cx;
    dc.SetTextAlign(IMA_TA_LEFT | IMA_TA_TOP);
    dc.TextOut(x, top, text.c_str());
    dc.ClearClip();
    if (i == 0)
      bandLeft += static_cast<int>(cx);
    else if (i == 1)
      bandLeft = std::max(bandLeft, static_cast<int>(middle + cx / 2));
  }
  return true;
}

std::string NowText(const char* format, size_t size)
{
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string text(size, '\0');
  // Cuts the buffer to the length written. A result that does not fit has length 0 and gives an
  // empty text.
  text.resize(std::strftime(text.data(), size, format, &local));
  return text;
}

// The layout of the first page and the print area, from the job and the
// device; false after reporting when the area cannot be found.
bool SetUpLayout(HWND sheet, const WksPrintJob& job, WksPageLayout* l)
{
  const int dpiX = std::max(1, GetDeviceCaps(job.outputDC, LOGPIXELSX));
  const int dpiY = std::max(1, GetDeviceCaps(job.outputDC, LOGPIXELSY));
  const int offX = ToTenths(GetDeviceCaps(job.outputDC, PHYSICALOFFSETX), dpiX);
  const int offY = ToTenths(GetDeviceCaps(job.outputDC, PHYSICALOFFSETY), dpiY);
  const int width = ToTenths(GetDeviceCaps(job.outputDC, PHYSICALWIDTH), dpiX);
  const int height = ToTenths(GetDeviceCaps(job.outputDC, PHYSICALHEIGHT), dpiY);
  *l = WksPageLayout{};
  // Without a separate spool context, both fields get the same id, since a known context keeps its
  // id.
  l->outputDC = WksPrintDeviceId(job.outputDC);
  l->spoolDC = WksPrintDeviceId(job.spoolDC ? job.spoolDC : job.outputDC);
  // Margins count from the paper's edge, but the device's origin is the corner of the printable
  // area, so the offset is taken off both sides. With width 2159, margins of 254 and an offset of
  // 60, the area runs from 194 to 1845.
  l->areaLeft = job.leftMargin - offX;
  l->areaTop = job.topMargin - offY;
  l->areaRight = width - job.rightMargin - offX;
  l->areaBottom = height - job.bottomMargin - offY;
  l->scaleX = l->scaleY = std::max(1, job.scalePercent);
  l->flags = 0x0F00;
  if (job.jobFlags & WKS_JOB_GRIDLINES)
    l->flags |= WKS_LAYOUT_GRIDLINES;
  if (job.jobFlags & WKS_JOB_ROW_HEADINGS)
    l->flags |= WKS_LAYOUT_ROW_HEADINGS | WKS_LAYOUT_COLUMN_HEADINGS;
  if (job.jobFlags & WKS_JOB_COLOUR)
    l->flags |= WKS_LAYOUT_COLOUR;
  if (job.jobFlags & WKS_JOB_TEXT_AS_GRAPHICS)
    l->flags |= WKS_LAYOUT_TEXT_AS_GRAPHICS;

  int r0 = 0, c0 = 0, r1 = 0, c1 = 0, u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  const bool used = E().wksGetUsedRange(sheet, &u0, &v0, &u1, &v1) != FALSE;
  // An empty sheet still prints its first cell, so there is one page.
  if (!used)
    u1 = v1 = 0;
  if (job.jobFlags & WKS_JOB_SELECTION) {
    if (E().wksGetSelectionCount(sheet) > 0) {
      if (!E().wksGetSelection(sheet, 0, &r0, &c0, &r1, &c1)) {
        ReportWksEngineError(sheet);
        return false;
      }
      // A negative bound makes the columns run from the first to the last used one; the rows below
      // are treated likewise.
      if (c0 < 0 || c1 < 0) {
        c0 = 0;
        c1 = v1;
      }
      if (r0 < 0 || r1 < 0) {
        r0 = 0;
        r1 = u1;
      }
    } else {
      if (!E().wksGetActiveCell(sheet, &r0, &c0)) {
        ReportWksEngineError(sheet);
        return false;
      }
      // Without a selection, the active cell alone is printed.
      r1 = r0;
      c1 = c0;
    }
  } else {
    // The start stays at row 0 and column 0 even if the used range begins later, so leading empty
    // cells are printed as well.
    r1 = u1;
    c1 = v1;
  }
  l->firstRow = r0;
  l->firstColumn = c0;
  l->lastRow = r1;
  // Both ends are included: rows 0 to 9 are 10 rows.
  l->rowsLeft = r1 - r0 + 1;
  l->columnsLeft = c1 - c0 + 1;
  return true;
}

// Lays out the page at its position only, to find its used extents.
bool LayOutOnly(HWND sheet, WksPageLayout* l)
{
  // Works on a copy and takes over just the measured fields, so the measuring flag does not reach
  // the caller's layout.
  WksPageLayout probe = *l;
  probe.flags |= WKS_LAYOUT_ONLY;
  if (!E().wksPaginate(sheet, &probe))
    return false;
  l->usedLeft = probe.usedLeft;
  l->usedTop = probe.usedTop;
  l->usedRight = probe.usedRight;
  l->usedBottom = probe.usedBottom;
  l->pageRows = probe.pageRows;
  l->pageColumns = probe.pageColumns;
  return true;
}

// Prints one page: the header, the footer and the cells; *result is the
// spooler's answer of the page calls.
bool PrintPage(HWND sheet, const WksPrintJob& job, WksPageLayout* l, const HeaderFooter& hf, int* result)
{
  *result = StartPage(job.spoolDC);
  if (*result <= 0)
    return false;
  // Centring shifts the area for this page alone. The copy brings it back, otherwise the shifts
  // would add up from page to page.
  const WksPageLayout saved = *l;
  if (job.jobFlags & (WKS_JOB_CENTRE_H | WKS_JOB_CENTRE_V)) {
    if (!LayOutOnly(sheet, l)) {
      *l = saved;
      return false;
    }
    // Half of the unused width: an area of 1651 with 1251 used moves right by 200.
    if (job.jobFlags & WKS_JOB_CENTRE_H)
      l->areaLeft += ((l->areaRight - l->areaLeft) - (l->usedRight - l->usedLeft)) / 2;
    if (job.jobFlags & WKS_JOB_CENTRE_V)
      l->areaTop += ((l->areaBottom - l->areaTop) - (l->usedBottom - l->usedTop)) / 2;
  }
  const int line = static_cast<int>(std::lround(hf.fontHeight));
  DrawPrintLine(hf, hf.header, hf.headerTop, hf.headerTop + line);
  const bool footer = DrawPrintLine(hf, hf.footer, hf.footerBottom - line, hf.footerBottom);
  l->flags &= ~WKS_LAYOUT_ONLY;
  const bool cells = E().wksPaginate(sheet, l) != FALSE;
  const WksPageLayout drawn = *l;
  *l = saved;
  // The restored layout still needs what the engine just measured, because NextWksPage moves on by
  // these counts.
  l->pageRows = drawn.pageRows;
  l->pageColumns = drawn.pageColumns;
  l->usedLeft = drawn.usedLeft;
  l->usedTop = drawn.usedTop;
  l->usedRight = drawn.usedRight;
  l->usedBottom = drawn.usedBottom;
  *result = EndPage(job.spoolDC);
  return footer && cells && *result > 0;
}

bool Spool(HWND sheet, WksPrintJob* job, CWksPrintProgress* progress)
{
  WksPageLayout start;
  if (!SetUpLayout(sheet, *job, &start))
    return false;
  // Comes before the page count, which depends on the scale. The result also goes into the job,
  // from where PrintWorksheet stores it in the settings.
  if (job->jobFlags & WKS_JOB_FIT) {
    start.scaleX = start.scaleY = FitWksPrintScale(sheet, start, job->pagesAcross, job->pagesDown);
    job->scalePercent = start.scaleX;
  }
  const bool collate = (job->jobFlags & WKS_JOB_COLLATE) != 0;
  const int copies = std::max(1, job->copies);
  // Three collated copies repeat the whole run, pages 1 2 3 1 2 3; without collation each page is
  // repeated in place, 1 1 1 2 2 2.
  const int outer = collate ? copies : 1, perPage = collate ? 1 : copies;
  const bool selection = (job->jobFlags & WKS_JOB_SELECTION) != 0;
  // A selection ignores the page range. The high limit leaves it to NextWksPage to end the loop.
  const int first = selection ? 0 : job->firstPage, last = selection ? INT32_MAX : job->lastPage;
  const bool downThenAcross = (job->jobFlags & WKS_JOB_DOWN_THEN_ACROSS) != 0;

  int across = 1, fa = 0, down = 1, fd = 0;
  if (!CountWksPages(sheet, start, &across, &fa, &down, &fd)) {
    ReportWksEngineError(sheet);
    return false;
  }
  const int total = across * down;
  HeaderFooter hf;
  hf.dc = job->outputDC;
  const int dpiX = std::max(1, GetDeviceCaps(job->outputDC, LOGPIXELSX));
  const int dpiY = std::max(1, GetDeviceCaps(job->outputDC, LOGPIXELSY));
  const int offY = GetDeviceCaps(job->outputDC, PHYSICALOFFSETY);
  // Eleven points in device pixels: 92 at 600 dots per inch.
  hf.fontHeight = MulDiv(11, dpiY, 72);
  // The header margin counts from the paper's edge, so the unprintable strip is taken off: 191
  // tenths at 600 dots per inch are 451 pixels, and an offset of 100 leaves 351.
  hf.headerTop = ToPixels(job->headerMargin, dpiY) - offY;
  hf.footerBottom = GetDeviceCaps(job->outputDC, PHYSICALHEIGHT) - ToPixels(job->footerMargin, dpiY) - offY;
  // The layout's area already has the offset taken off, so it is not subtracted again here.
  hf.left = ToPixels(start.areaLeft, dpiX);
  hf.right = ToPixels(start.areaRight, dpiX);
  hf.header = job->header;
  hf.footer = job->footer;
  char name[256] = "";
  if (job->documentName)
    std::snprintf(name, sizeof name, "%s", job->documentName);
  else
    GetWksDocumentName(sheet, name, sizeof name);
  hf.texts.documentName = name;
  hf.texts.totalPages = std::to_string(total);
  hf.texts.date = NowText("%m/%d/%Y", 80);
  hf.texts.time = NowText("%H:%M", 40);

  // Installed before the document starts, so that Cancel is heeded while the pages are spooled.
  int result = SetAbortProc(job->spoolDC, WksPrintAbortProc);
  if (result <= 0) {
    ReportSpoolerError(result, progress->cancelled);
    return false;
  }
  DOCINFOA info{sizeof(DOCINFOA), name, job->outputFile, nullptr, 0};
  result = StartDoc(job->spoolDC, &info);
  if (result <= 0) {
    ReportSpoolerError(result, progress->cancelled);
    return false;
  }
  bool ok = true;
  for (int copy = 0; ok && copy < outer; ++copy) {
    // Each collated copy starts again at the first page.
    WksPageLayout l = start;
    for (int i = 0; ok && i <= last; ++i) {
      if (i < first) {
        // Pages before the range are measured without printing, since their row and column counts
        // are needed to find where the next one begins.
        ok = LayOutOnly(sheet, &l);
        if (!ok)
          ReportWksEngineError(sheet);
      } else {
        hf.texts.page = std::to_string(i + 1);
        for (int k = 0; ok && k < perPage; ++k) {
          char status[128];
          if (copies == 1)
            std::snprintf(status, sizeof status, "Printing page %d of %d", i + 1, total);
          else if (outer > 1)
            std::snprintf(status, sizeof status, "Printing page %d of %d (copy %d of %d)", i + 1, total, copy + 1,
                          outer);
          else
            std::snprintf(status, sizeof status, "Printing page %d of %d (copy %d of %d)", i + 1, total, k + 1,
                          perPage);
          // Sent, not posted: the text is a local buffer and must be used before this call
          // returns.
          progress->SendMessage(WM_WKS_PRINT_STATUS, 0, reinterpret_cast<LPARAM>(status));
          if (progress->cancelled) {
            ok = false;
            result = SP_APPABORT;
            break;
          }
          // PrintPage puts the position and area back, so repeated copies of a page start from the
          // same layout.
          ok = PrintPage(sheet, *job, &l, hf, &result);
        }
      }
      if (ok && !NextWksPage(&l, start, downThenAcross))
        break;
    }
  }
  if (ok) {
    result = EndDoc(job->spoolDC);
    if (result <= 0) {
      ReportSpoolerError(result, progress->cancelled);
      return false;
    }
    return true;
  }
  ReportSpoolerError(result <= 0 ? result : 0, progress->cancelled);
  AbortDoc(job->spoolDC);
  return false;
}

}  // namespace

// Gives a context its id, adding it on first use; 0 stands for no context. The counter goes on
// after a release, so an old id is not handed to the next device.
uint32_t WksPrintDeviceId(HDC hdc)
{
  if (!hdc)
    return 0;
  static uint32_t next = 0;
  for (const auto& [id, dc] : Devices())
    if (dc == hdc)
      return id;
  uint32_t id = ++next;
  Devices()[id] = hdc;
  return id;
}

void ReleaseWksPrintDevice(HDC hdc)
{
  for (auto it = Devices().begin(); it != Devices().end();)
    it = it->second == hdc ? Devices().erase(it) : std::next(it);
}

// Turns a layout's id back into a painter and resolution. An id that is unknown or already
// released gives FALSE and leaves the output untouched.
BOOL ResolveWksPrintDevice(uint32_t id, WksPageDevice* device)
{
  auto it = Devices().find(id);
  if (it == Devices().end() || !device)
    return FALSE;
  device->painter = GetPrinterPainter(it->second);
  device->dpiX = GetDeviceCaps(it->second, LOGPIXELSX);
  device->dpiY = GetDeviceCaps(it->second, LOGPIXELSY);
  return device->painter != nullptr;
}

// Takes the part of the sheet's path after the last slash, or a fixed name when there is no path
// or it ends in a slash. A name too long for the buffer is cut and still terminated.
void GetWksDocumentName(HWND sheet, char* buffer, int size)
{
  if (!buffer || size < 1)
    return;
  char path[1024] = "";
  std::string name;
  if (E().wksGetPath && E().wksGetPath(sheet, path, sizeof path) && path[0]) {
    const char* slash = std::strrchr(path, '/');
    name = slash ? slash + 1 : path;
  }
  if (name.empty())
    name = "Veltmark Worksheet";
  std::snprintf(buffer, static_cast<size_t>(size), "%s", name.c_str());
}

bool IsPrintTextAsGraphics(HDC hdc)
{
  if (!(GetDeviceCaps(hdc, RASTERCAPS) & RC_BITBLT) || GetDeviceCaps(hdc, TECHNOLOGY) != DT_RASPRINTER)
    return false;
  // The setting counts just for raster printers that can copy bitmaps; without a settings file the
  // answer is false.
  return !g_wks.iniFile.empty() &&
         GetPrivateProfileIntA("Worksheet", "PrintTextAsGraphics", 0, g_wks.iniFile.c_str()) != 0;
}

bool IsWksPrintJobRunning() { return g_progress != nullptr; }
void CancelWksPrintJob()
{
  // Only raises the flag. The job itself stops when the abort procedure or the check before the
  // next page sees it.
  if (g_progress)
    g_progress->cancelled = true;
}
void SetWksPrintStatusObserver(void (*observer)(const char*)) { g_statusObserver = observer; }

bool WksPrintPortIsFile(HGLOBAL devNames) { return strcasecmp(DevNamesText(devNames, 2).c_str(), "FILE:") == 0; }

HDC CreateWksPrintJobDC(const WksPrintJob& job)
{
  // The size used when there is no device mode to read; divided by 254 it is 8.5 by 11 inches.
  // Landscape is passed on separately, with the portrait width and height unchanged.
  int w = 2159, h = 2794;
  bool landscape = false;
  if (job.hDevMode)
    if (auto* mode = static_cast<DEVMODEA*>(GlobalLock(job.hDevMode))) {
      GetWksPaperSize(mode, &w, &h);
      landscape = mode->dmOrientation == DMORIENT_LANDSCAPE;
      GlobalUnlock(job.hDevMode);
    }
  return CreatePrinterDC(DevNamesText(job.hDevNames, 1).c_str(), job.outputFile, w / 254.0, h / 254.0, landscape, 1);
}

// Runs one job at a time and returns when it has ended. A context the caller supplies stays the
// caller's; one made here is deleted here, and the job's output name is put back in either case.
bool RunWksPrintJob(HWND sheet, CWnd* parent, WksPrintJob* job)
{
  if (g_progress) {
    WKS_PLACE("Print");
    ReportWksError(WKS_REPORT_WARNING, 19041);
    return false;
  }
  const std::string device = DevNamesText(job->hDevNames, 1), port = DevNamesText(job->hDevNames, 2);
  // The job may point at the local file name below for a while, so the caller's pointer is
  // restored before that string goes away.
  const char* savedOutput = job->outputFile;
  std::string chosen;
  const bool toFile = (job->jobFlags & WKS_JOB_TO_FILE) || WksPrintPortIsFile(job->hDevNames);
  if (toFile && (!job->outputFile || !job->outputFile[0])) {
    CFileDialog dlg(FALSE, "prn", "Output.prn", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "Printer Files (*.prn)|*.prn|All Files (*.*)|*.*||", parent);
    dlg.m_ofn.lpstrTitle = "Print to File";
    if (dlg.DoModal() != IDOK)
      return false;
    chosen = dlg.GetPathName().c_str();
    job->outputFile = chosen.c_str();
  }
  // the job's own context, made now that the output is known
  bool ownDC = false;
  if (!job->outputDC) {
    job->outputDC = CreateWksPrintJobDC(*job);
    if (!job->outputDC) {
      job->outputFile = savedOutput;
      WKS_PLACE("Print");
      ReportWksError(WKS_REPORT_ERROR, 19044);
      return false;
    }
    job->spoolDC = job->outputDC;
    ownDC = true;
  }
  if (!job->spoolDC)
    job->spoolDC = job->outputDC;

  CWnd* owner = parent ? parent : CWnd::FromHandle(g_wks.mainWindow);
  // The abort procedure pumps messages during the job, so the owner is disabled to keep the user
  // from working in it meanwhile.
  if (owner)
    owner->EnableWindow(FALSE);
  EnsureProgramDialogs();
  CWksPrintProgress progress;
  // Set before spooling, because the abort procedure stops the job when there is no progress
  // dialog.
  g_progress = &progress;
  bool ok = false;
  // If the dialog cannot be created, nothing is printed, but the clean-up below still runs.
  if (progress.Create(kProgressDialog, owner)) {
    progress.SetWindowText(g_wks.applicationName.c_str());
    char name[256] = "";
    if (job->documentName)
      std::snprintf(name, sizeof name, "%s", job->documentName);
    else
      GetWksDocumentName(sheet, name, sizeof name);
    char text[600];
    std::snprintf(text, sizeof text, "'%s' on the", name);
    progress.SetDlgItemText(101, text);
    if (!job->hDevNames)
      std::snprintf(text, sizeof text, "Unknown device");
    else if (job->outputFile && job->outputFile[0])
      std::snprintf(text, sizeof text, "%s to '%s'", device.c_str(), job->outputFile);
    else if (!port.empty())
      std::snprintf(text, sizeof text, "%s on %s", device.c_str(), port.c_str());
    else
      std::snprintf(text, sizeof text, "%s", device.c_str());
    progress.SetDlgItemText(102, text);
    progress.ShowWindow(SW_SHOW);
    ok = Spool(sheet, job, &progress);
    progress.DestroyWindow();
  }
  g_progress = nullptr;
  if (owner)
    owner->EnableWindow(TRUE);
  // Done before the context is deleted: Windows may reuse a handle's value, and a new context
  // would then be taken for the old entry.
  ReleaseWksPrintDevice(job->outputDC);
  ReleaseWksPrintDevice(job->spoolDC);
  if (ownDC) {
    if (!ok)
      AbortDoc(job->outputDC);  // nothing of a failed job stays behind
    DeleteDC(job->outputDC);
    // Cleared so that the job does not keep a deleted context and a later run makes its own.
    job->outputDC = job->spoolDC = nullptr;
  }
  job->outputFile = savedOutput;
  return ok;
}

// Flags are only added, so those already set in the job stay; a job used again would keep options
// the record has since turned off.
void FillWksPrintJobSettings(const WksPrintSettings& s, WksPrintJob* job)
{
  if (s.options & WKS_PRINT_GRIDLINES)
    job->jobFlags |= WKS_JOB_GRIDLINES;
  if (s.options & WKS_PRINT_HEADINGS)
    job->jobFlags |= WKS_JOB_ROW_HEADINGS | WKS_JOB_COLUMN_HEADINGS;
  if (s.options & WKS_PRINT_COLOUR)
    job->jobFlags |= WKS_JOB_COLOUR;
  if (s.options & WKS_PRINT_DOWN_THEN_ACROSS)
    job->jobFlags |= WKS_JOB_DOWN_THEN_ACROSS;
  if (s.options & WKS_PRINT_FIT)
    job->jobFlags |= WKS_JOB_FIT;
  if (s.options & WKS_PRINT_CENTRE_H)
    job->jobFlags |= WKS_JOB_CENTRE_H;
  if (s.options & WKS_PRINT_CENTRE_V)
    job->jobFlags |= WKS_JOB_CENTRE_V;
  job->scalePercent = s.scalePercent;
  job->pagesAcross = s.pagesAcross;
  job->pagesDown = s.pagesDown;
  job->leftMargin = s.leftMargin;
  job->topMargin = s.topMargin;
  job->rightMargin = s.rightMargin;
  job->bottomMargin = s.bottomMargin;
  job->headerMargin = s.headerMargin;
  job->footerMargin = s.footerMargin;
  std::snprintf(job->header, sizeof job->header, "%s", s.header);
  std::snprintf(job->footer, sizeof job->footer, "%s", s.footer);
}

bool PrintWorksheet(HWND sheet, CWnd* parent, WksPrintSettings* settings, const char* documentName)
{
  WksPrintSettings& s = settings ? *settings : LibraryWksPrintSettings();
  DWORD flags = PD_ALLPAGES | PD_RETURNDC | PD_USEDEVMODECOPIES;
  // The dialog offers printing the selection when there is exactly one.
  if (E().wksGetSelectionCount(sheet) != 1)
    flags |= PD_NOSELECTION;
  CPrintDialog dlg(FALSE, flags, parent);
  dlg.m_pd.hDevMode = s.hDevMode;
  dlg.m_pd.hDevNames = s.hDevNames;
  dlg.m_pd.nFromPage = dlg.m_pd.nToPage = 1;
  dlg.m_pd.nMinPage = 1;
  dlg.m_pd.nMaxPage = 65535;
  dlg.m_pd.nCopies = 1;
  dlg.m_bOwnsBlocks = FALSE;
  const INT_PTR answer = dlg.DoModal();
  // Read back before the answer is tested, because the dialog may have replaced the blocks even
  // when it is cancelled.
  s.hDevMode = dlg.m_pd.hDevMode;
  s.hDevNames = dlg.m_pd.hDevNames;
  if (answer != IDOK)
    return false;

  WksPrintJob job;
  FillWksPrintJobSettings(s, &job);
  if (dlg.m_pd.Flags & PD_PRINTTOFILE)
    job.jobFlags |= WKS_JOB_TO_FILE;
  if (dlg.PrintSelection())
    job.jobFlags |= WKS_JOB_SELECTION;
  if (dlg.m_pd.Flags & PD_COLLATE)
    job.jobFlags |= WKS_JOB_COLLATE;
  job.hDevMode = s.hDevMode;
  job.hDevNames = s.hDevNames;
  char name[256];
  if (!documentName) {
    GetWksDocumentName(sheet, name, sizeof name);
    documentName = name;
  }
  job.documentName = documentName;
  // The dialog counts pages from 1 and the job from 0, so pages 2 to 4 become 1 to 3.
  if (dlg.PrintRange()) {
    job.firstPage = dlg.GetFromPage() - 1;
    job.lastPage = dlg.GetToPage() - 1;
  } else {
    job.firstPage = dlg.m_pd.nMinPage - 1;
    job.lastPage = dlg.m_pd.nMaxPage - 1;
  }
  job.copies = dlg.GetCopies();

  const bool ok = RunWksPrintJob(sheet, parent, &job);
  // The callback hears of successful jobs alone. Its bounds stay at -1 unless a selection was
  // printed, and the structure lasts just for the call.
  if (ok) {
    struct {
      const WksPrintJob* job;
      int firstRow, firstColumn, lastRow, lastColumn;
    } printed{&job, -1, -1, -1, -1};
    if (job.jobFlags & WKS_JOB_SELECTION)
      E().wksGetSelection(sheet, 0, &printed.firstRow, &printed.firstColumn, &printed.lastRow, &printed.lastColumn);
    WksNotifyCallback(sheet, 10008, &printed);
  }
  // Keeps the scale that Spool found for the fit in the record.
  if (job.jobFlags & WKS_JOB_FIT)
    s.scalePercent = job.scalePercent;
  if (s.hDevMode)
    if (auto* mode = static_cast<DEVMODEA*>(GlobalLock(s.hDevMode))) {
      // The record keeps this block for the next print, so the copy count of this job is not
      // carried over.
      mode->dmCopies = 1;
      GlobalUnlock(s.hDevMode);
    }
  return ok;
}
