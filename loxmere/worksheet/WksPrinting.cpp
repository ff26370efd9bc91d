#include "worksheet/WksPrinting.h"

#include <algorithm>
#include <cctype>

#include "worksheet/WksErrors.h"
#include "worksheet/WksLibrary.h"

namespace {

const WksEngineTable& E() { return g_wks.engine; }

constexpr size_t kSectionSize = 399;

// Lays out pages along one direction from the layout; the count and the
// last page's fill.
bool CountAlong(HWND sheet, WksPageLayout l, bool columns, int* count, int* fill)
{
  l.flags |= WKS_LAYOUT_ONLY;
  *count = 1;
  *fill = 0;
  for (;;) {
    if (!E().wksPaginate(sheet, &l))
      return false;
    int extent = columns ? l.areaRight - l.areaLeft : l.areaBottom - l.areaTop;
    int used = columns ? l.usedRight - l.usedLeft : l.usedBottom - l.usedTop;
    *fill = extent > 0 ? MulDiv(used, 100, extent) : 0;
    int taken = columns ? l.pageColumns : l.pageRows;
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

std::array<std::string, 3> ExpandWksPrintTemplate(const char* templ, const WksPrintTexts& t)
{
  std::array<std::string, 3> out;
  size_t section = 0;
  auto add = [&](const std::string& text) {
    std::string& s = out[section];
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
    add(std::string(1, *p));
  }
  return out;
}

bool CountWksPages(HWND sheet, const WksPageLayout& layout, int* across, int* fillAcross, int* down, int* fillDown)
{
  return CountAlong(sheet, layout, true, across, fillAcross) && CountAlong(sheet, layout, false, down, fillDown);
}

int FitWksPrintScale(HWND sheet, WksPageLayout l, int across, int down)
{
  l.scaleX = l.scaleY = 100;
  int na = 1, fa = 0, nd = 1, fd = 0;
  CountWksPages(sheet, l, &na, &fa, &nd, &fd);
  // a last page with no fill makes a divisor of 0: MulDiv answers -1, which
  // ends below the least scale
  int sx = MulDiv(100 * across, 100, 100 * na + fa - 100);
  int sy = MulDiv(100 * down, 100, 100 * nd + fd - 100);
  int scale = std::min(sx, sy);
  if (scale > 100)
    scale = 100;
  if (scale < 10) {
    WKS_PLACE("Print");
    ReportWksError(WKS_REPORT_WARNING, 19046, 10);
    return 10;
  }
  if (scale < 100 && sx >= 10 && sy >= 10) {
    for (int round = 0; round < 3; ++round) {
      l.scaleX = l.scaleY = scale;
      if (!CountWksPages(sheet, l, &na, &fa, &nd, &fd))
        break;
      int n = std::max(MulDiv(100 * na + fa - 100, 1, across), MulDiv(100 * nd + fd - 100, 1, down));
      if (n <= 100)
        break;
      scale = std::max(10, MulDiv(scale, 100, n));
    }
  }
  return scale;
}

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
  l->firstRow = start.firstRow;
  l->rowsLeft = start.rowsLeft;
  l->firstColumn += l->pageColumns;
  l->columnsLeft -= l->pageColumns;
  return l->columnsLeft >= 1;
}
